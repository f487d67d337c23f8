/*
 * Runs the zones editor's two columns between the riders' zone lists and the rows on the page.
 * displayZones fills a column from its rider; key and delete events mark a list changed and let
 * updateSaveState set the save marker; btZonesSaveClick reads changed lists back into the rider,
 * and leaveTab does the same with storing for columns still marked. A reset either drops the
 * rider's own list at once or asks a question, whose answer returns through the router to
 * answerReset. init comes first, as it sets the unit in which paces are filled and read.
 */
#include "app/settings/zones/zones_form.h"

#include "app/shell/answer_router.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/platform_zones.h"
#include "model/rider/rider.h"
#include "model/training/level_counter_list.h"

#include <algorithm>

namespace {

bool zonesRunner(const TRider& rider) { return rider.typeStr.toLower() == QLatin1String("run"); }

// Empty once white space and control characters are gone.
bool zonesBlank(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace() || c.unicode() < 0x20; });
}

QString powerTitle() { return translation::get(1824, "Power-Zones"); }
QString bpmTitle() { return translation::get(1825, "Heartrate-Zones"); }

// Whether the rider has platform zones of the kind.
bool hasPlatformList(const TRider& rider, bool heartRate) {
  // One guard spans the null check and the read, so no other holder of this lock can replace the
  // platform zones in between.
  TRiderGuard guard(TRiderLock::mutex());
  if (!rider.platformZones) return false;
  return heartRate ? rider.platformZones->bpmZoneList != nullptr
                   : rider.platformZones->wattZoneList != nullptr;
}

QString platformName(const TRider& rider) {
  TRiderGuard guard(TRiderLock::mutex());
  return rider.platformZones ? rider.platformZones->source : QString();
}

}  // namespace

TfZones::TfZones(TGeometryStore& store, TZonesPorts ports)
    : store(store), ports(std::move(ports)), layout_(store) {}

void TfZones::init(bool metricSystem) { metric = metricSystem; }

void TfZones::displayZones(TRider* rider, bool isRider1, bool resetSaveButton, float xwidthV,
                           float xheightV) {
  if (xwidthV > -1) xwidth = xwidthV;
  if (xheightV > -1) xheight = xheightV;
  TZonesColumn& col = column(isRider1 ? 1 : 2);
  col.shown = rider != nullptr;
  col.rider = rider;
  // The rows are filled anew from the rider below, so edits not yet applied are dropped and no
  // longer count as changes.
  col.power.changed = col.bpm.changed = false;
  if (resetSaveButton) col.saveEnabled = false;
  if (rider) {
    col.runner = zonesRunner(*rider);
    col.name = rider->name;
    TLevelCounterList power;
    power.fillWithWattDefaults(rider, col.runner);
    if (rider->pwrZones) {
      col.power.resetShown = true;
      col.power.header = powerTitle() + " (" + rider->pwrZones->source + ")";
    } else {
      col.power.resetShown = hasPlatformList(*rider, false);
      col.power.header = powerTitle() + " (" + translation::get(1841, "based on") +
                         (col.runner ? " FTPa " : " FTP ") + QString::number(rider->getFTP(0)) + ")";
    }
    if (rider->bpmZones) {
      col.bpm.resetShown = true;
      col.bpm.header = bpmTitle() + " (" + rider->bpmZones->source + ")";
    } else {
      col.bpm.resetShown = hasPlatformList(*rider, true);
      col.bpm.header = bpmTitle() + " (" + translation::get(1841, "based on") + " BPM (max) " +
                       QString::number(rider->getMaxBPM(0)) + ")";
    }
    col.power.fill(power, col.runner, metric);
    TLevelCounterList bpm;
    bpm.fillWithBPMDefaults(rider);
    col.bpm.fill(bpm, false, metric);
  }
  // Arranged once the names are in: their widths can widen the arrangement.
  if (!isRider1) arrange();
  else layout_.placeHeaders();
  if (ports.changed) ports.changed();
}

void TfZones::tiZonesClick(TRider* rider1, TRider* rider2, float pageWidth, float pageHeight) {
  // Rider 1 goes first and without a size: only the second column's turn arranges, and by then the
  // names of both columns are in to be measured.
  displayZones(rider1, true, true, -1, -1);
  displayZones(rider2, false, true, pageWidth, pageHeight);
}

void TfZones::relayout(float pageWidth, float pageHeight) {
  xwidth = pageWidth;
  xheight = pageHeight;
  arrange();
}

void TfZones::arrange() {
  float widest = 0;
  if (layout_.nameWidth)
    for (int r = 1; r <= 2; ++r) {
      // A column without a rider still holds its old names, which must not widen the arrangement.
      if (!column(r).shown) continue;
      for (const bool heartRate : {false, true})
        for (const TZoneRow& row : column(r).list(heartRate).rows)
          if (row.nameShown && !row.name.isEmpty()) widest = std::max(widest, layout_.nameWidth(row.name));
    }
  layout_.namesWidth = widest;
  layout_.arrange(xwidth, xheight, column(2).shown);
  layout_.placeHeaders();
}

void TfZones::leaveTab() {
  for (int r = 1; r <= 2; ++r)
    if (column(r).saveEnabled) btZonesSaveClick(r, true);
}

void TfZones::keyUp(int rider, bool heartRate) {
  column(rider).list(heartRate).changed = true;
  updateSaveState(rider);
}

bool TfZones::hasEmptyField(const TZonesColumn& col) const {
  for (int i = 0; i < kZoneRows - 1; ++i) {
    const TZoneRow& power = col.power.rows[size_t(i)];
    if (power.nameShown && zonesBlank(power.name)) return true;
    if (power.upperWattShown && zonesBlank(power.upperWatt)) return true;
    if (power.upperPaceShown && zonesBlank(power.upperPace)) return true;
    const TZoneRow& bpm = col.bpm.rows[size_t(i)];
    if (bpm.upperWattShown && zonesBlank(bpm.upperWatt)) return true;
  }
  return false;
}

void TfZones::updateSaveState(int rider) {
  TZonesColumn& col = column(rider);
  // A blank field holds the marker off although the list is changed, so leaveTab passes the column
  // over until the field is filled.
  col.saveEnabled = !hasEmptyField(col) && (col.power.changed || col.bpm.changed);
  if (col.power.changed) col.power.resetShown = true;
  if (col.bpm.changed) col.bpm.resetShown = true;
  if (ports.changed) ports.changed();
}

void TfZones::addZone(int rider, bool heartRate) {
  column(rider).list(heartRate).add();
  if (ports.changed) ports.changed();
}

void TfZones::deleteZone(int rider, bool heartRate, int row) {
  // The page counts rows from 1, remove counts from 0.
  column(rider).list(heartRate).remove(row - 1);
  updateSaveState(rider);
}

// Applies each changed list on its own, so an unreadable bound in the power list does not hold
// back the heart-rate list. Without storeToo the save marker is left as it is, so leaveTab still
// writes the riders later although displayZones has cleared the changed flags.
void TfZones::btZonesSaveClick(int rider, bool storeToo) {
  TZonesColumn& col = column(rider);
  if (!col.rider) return;
  TRider& who = *col.rider;
  bool applied = false;
  bool refused = false;
  const QString source = translation::get(1842, "individual");
  for (bool heartRate : {false, true}) {
    TZoneListEdit& list = col.list(heartRate);
    if (!list.changed) continue;
    std::unique_ptr<TRiderZoneList> zones = list.read(col.runner, metric, source);
    if (!zones) {
      // The rider keeps his list; the typed rows stay for him to correct.
      refused = true;
      continue;
    }
    if (ports.setSendRiderXMLNext) ports.setSendRiderXMLNext(rider);
    (heartRate ? who.bpmZones : who.pwrZones) = std::move(zones);
    // Set here because displayZones, which would also write it, is skipped when the other list is
    // refused.
    list.header = (heartRate ? bpmTitle() : powerTitle()) + " (" + source + ")";
    applied = true;
    if (storeToo) list.changed = false;
  }
  if (storeToo) {
    // A refused list keeps its changed flag and the marker, so the next time the tab is left it is
    // read again.
    col.saveEnabled = refused;
    if (ports.saveConnections) ports.saveConnections();
  }
  // Refilling would overwrite the rows the rider still has to correct, so it is done only when
  // nothing was refused.
  if (applied && !refused) displayZones(col.rider, rider == 1, false, -1, -1);
  else if (ports.changed) ports.changed();
}

void TfZones::btResetZonesClick(int rider, bool heartRate) {
  TZonesColumn& col = column(rider);
  if (!col.rider) return;
  TRider& who = *col.rider;
  // With platform zones the rider's list stays untouched until the question is answered; without
  // them there is nothing to choose and his own list goes at once.
  if (hasPlatformList(who, heartRate)) {
    const QString text =
        (heartRate ? translation::get(3147, "Should we import your heartrate-zones from")
                   : translation::get(3146, "Should we import your power-zones from")) +
        " " + platformName(who) + " " +
        translation::get(3148, "or use the Spindora-Standard-Settings?");
    const int code = heartRate ? 127 : 126;
    // The ID travels with the question instead of the pointer, as the rider may be gone when the
    // answer comes.
    if (ports.showQuestion) ports.showQuestion(text, code, code, who.riderID);
  } else {
    (heartRate ? who.bpmZones : who.pwrZones).reset();
    col.list(heartRate).changed = false;
    displayZones(col.rider, rider == 1, false, -1, -1);
  }
  if (ports.saveConnections) ports.saveConnections();
}

void TfZones::answerReset(const QString& riderID, bool power, bool yes) {
  TRider* rider = ports.findRider ? ports.findRider(riderID) : nullptr;
  if (!rider) {
    mlog::info("Zones question " + QString::number(power ? 126 : 127) + ": rider no longer there");
    return;
  }
  const bool isRider1 = ports.isRider1 && ports.isRider1(*rider);
  if (yes) {
    if (ports.applyPlatformZones) ports.applyPlatformZones(*rider, isRider1, power ? 1 : 2);
    displayZones(rider, isRider1, false, -1, -1);
    return;
  }
  (power ? rider->pwrZones : rider->bpmZones).reset();
  // The rows now match the rider again, so the save marker is cleared too, and the dropped list is
  // stored right away.
  displayZones(rider, isRider1, true, -1, -1);
  if (ports.saveConnections) ports.saveConnections();
}

void TfZones::registerAnswers(TAnswerRouter& router) {
  for (int code : {126, 127}) {
    const bool power = code == 126;
    for (bool yes : {true, false}) {
      // The handlers keep this, so the form must outlive their use by the router. The flags are
      // copied, giving each of the four handlers its own pair.
      auto row = [this, power, yes](TAnswer& answer) {
        // The pointer form gives null for a missing or different type instead of throwing.
        const QString* id = std::any_cast<QString>(&answer.object);
        if (!id) {
          mlog::error("Question " + QString::number(answer.yesCode) + ": no rider attached");
          return;
        }
        // Copied first, because id points into answer.object and the reset destroys what it points
        // to.
        const QString riderID = *id;
        answer.object.reset();
        answerReset(riderID, power, yes);
      };
      yes ? router.setYes(code, row) : router.setNo(code, row);
    }
  }
}
