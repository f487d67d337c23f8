/*
 * Checks what is typed into the profile edits of rider 1 and 2, keeps their thresholds, and
 * creates, deletes and assigns rider profiles to the two panels. Typing marks an edit as pending;
 * leaving it runs a check that stores the number, tells the running training and may ask about the
 * rider's zones. A grid click or start-page choice is only noted and the grid disabled; the
 * worker's row 54 later carries it out. Delete and zone questions come back through the answer
 * router. Riders are numbered 1 and 2 here, while the page's panels count from 0. Hooks may be
 * unset, so each is tested before its call.
 */
#include "app/connections/rider_profiles.h"

#include "app/connections/connections_page.h"
#include "app/connections/profile_values.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/answer_router.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "ui/bitmap_container.h"
#include "ui/event_watch.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUuid>

#include <functional>
#include <utility>

#include <algorithm>

namespace {

// The grid's column numbers are also the codes processProfile accepts: 2, 3 and 4 mean as Profile
// 1, as Profile 2 and Delete. Column 5 carries the rider's list index and gets width 0.
constexpr int kColName = 0, kColType = 1, kColProfile1 = 2, kColProfile2 = 3, kColDelete = 4,
              kColIndex = 5;

// Typed characters outside the set are dropped; a text set by code is not
// checked here (the exit reports it).
QValidator* charsValidator(const QString& allowed, QObject* parent) {
  // The escape matters for sets with a hyphen: unescaped, "9-." in the birthday set would read as
  // a range running backwards and make the pattern invalid. The star lets an empty edit pass. The
  // parent owns the validator.
  return new QRegularExpressionValidator(
      QRegularExpression("[" + QRegularExpression::escape(allowed) + "]*"), parent);
}

QString riderTag(int rider) { return "(Rider " + QString::number(rider) + "): "; }

// Together with riderTag this builds messages such as: FTP (Rider 1): "12a" is not a number.
QString quoted(const QString& text) { return "\"" + text + "\" "; }


}  // namespace

// The page's controls must exist before this runs, because connectEdits uses the edits without a
// null check. Without an Extra page there is no view, but the grid model still exists and is
// filled, so the code touching view_ tests it first.
TRiderProfiles::TRiderProfiles(TConnectionsPage& page, IConnectionsCloud& cloud,
                               TRiderProfilesHooks hooks)
    : page_(page), cloud_(cloud), hooks_(std::move(hooks)), grid_(std::make_unique<TGridModel>()) {
  for (int r : {1, 2}) connectEdits(r);
  // The picture is a square 8 pixels smaller than the given height, and at least 1 pixel: height
  // 24 gives 16, height 6 gives 1.
  grid_->setPictureSource([](const QString& name, int height) {
    const int side = std::max(1, height - 8);
    return TBitmapContainer::getBitmap(name, QSize(side, side));
  });
  if (QWidget* extra = page_.parts().extraPage) {
    view_ = new TGridView(extra);
    view_->setObjectName("sgProfiles");
    view_->setGridModel(grid_.get());
    QObject::connect(view_, &TGridView::cellClicked, &receiver_,
                     [this](int row, int column) { sgProfilesCellClick(row, column); });
    // A zoom reaches the grid's font after the columns took their widths.
    auto* fonts = new TEventWatch(&receiver_, QEvent::FontChange, [this] { fitColumns(); });
    view_->installEventFilter(fonts);
    view_->horizontalHeader()->installEventFilter(fonts);
  }
  QObject::connect(qobject_cast<QAbstractButton*>(page_.control("btConnectionsNewRider")),
                   &QAbstractButton::clicked, &receiver_, [this] { btConnectionsNewRiderClick(); });
  QObject::connect(qobject_cast<QAbstractButton*>(page_.control("btConnectionsDeleteRider")),
                   &QAbstractButton::clicked, &receiver_, [this] { btConnectionsDeleteRiderClick(); });
}

TRiderProfiles::~TRiderProfiles() {
  // The view belongs to the Extra page and can outlive this object, while grid_ is freed with it;
  // detaching keeps the view from using a dead model. If the page went first, the QPointer is
  // null.
  if (view_) view_->setGridModel(nullptr);
}

QLineEdit* TRiderProfiles::edit(const QString& name) const {
  // Null when the control is missing or is no line edit.
  return qobject_cast<QLineEdit*>(page_.control(name));
}

// Wires one rider's edits. The connections use receiver_ as context, so they end when this object
// is destroyed, even if the edits live on.
void TRiderProfiles::connectEdits(int r) {
  const QString N = QString::number(r);
  const int i = r - 1;
  QLineEdit* height = edit("eConnectionsHeight" + N);
  QLineEdit* weight = edit("eConnectionsWeight" + N);
  QLineEdit* pace = edit("eConnectionsTPace" + N);
  QLineEdit* ftpEdit = edit("eConnectionsFTP" + N);
  QLineEdit* bpm = edit("eConnectionsMaxBPM" + N);
  QLineEdit* birthday = edit("eConnectionsBirthday" + N);
  height->setValidator(charsValidator("0123456789,.\" ", height));
  weight->setValidator(charsValidator("0123456789,.", weight));
  pace->setValidator(charsValidator("0123456789:", pace));
  ftpEdit->setValidator(charsValidator("0123456789", ftpEdit));
  bpm->setValidator(charsValidator("0123456789", bpm));
  birthday->setValidator(charsValidator("0123456789-.", birthday));
  // Qt sends textEdited for typing but not for setText, so showing another rider's values does not
  // mark the page changed.
  for (QLineEdit* e : {height, weight})
    QObject::connect(e, &QLineEdit::textEdited, &receiver_, [this] { page_.markChanged(); });
  // Pace and FTP share one pending flag because both edits feed the same ftp value.
  for (QLineEdit* e : {pace, ftpEdit})
    QObject::connect(e, &QLineEdit::textEdited, &receiver_, [this, i] {
      setPending(i + 1, true, true);
      page_.markChanged();
      if (page_.hooks().initSpeedCalculators) page_.hooks().initSpeedCalculators();
    });
  QObject::connect(bpm, &QLineEdit::textEdited, &receiver_, [this, i] {
    setPending(i + 1, false, true);
    page_.markChanged();
  });
  QObject::connect(ftpEdit, &QLineEdit::editingFinished, &receiver_, [this, r] { eConnectionsFTPExit(r); });
  QObject::connect(bpm, &QLineEdit::editingFinished, &receiver_, [this, r] { eConnectionsMaxBPMExit(r); });
  QObject::connect(pace, &QLineEdit::editingFinished, &receiver_, [this, r] { eConnectionsTPaceExit(r); });
  QObject::connect(height, &QLineEdit::editingFinished, &receiver_, [this, r] { eConnectionsHeightExit(r, true); });
  QObject::connect(weight, &QLineEdit::editingFinished, &receiver_, [this, r] { eConnectionsHeightExit(r, false); });
  QObject::connect(edit("eConnectionsEmail" + N), &QLineEdit::editingFinished, &receiver_,
                   [this, r] { eConnectionsEmailExit(r); });
}

// The flag arrays are indexed from 0, the hook gets the rider number 1 or 2.
void TRiderProfiles::setPending(int r, bool ftpEdit, bool pending) {
  (ftpEdit ? ftpChanged : bpmChanged)[size_t(r - 1)] = pending;
  if (hooks_.pendingExit) hooks_.pendingExit(r, ftpEdit, pending);
}

// Runs an exit check by its handler name, for instance "eConnectionsMaxBPM2Exit" for rider 2.
// Names other than the four FTP and MaxBPM ones do nothing.
void TRiderProfiles::commitRiderEdit(const QString& handler) {
  for (int r : {1, 2}) {
    const QString N = QString::number(r);
    if (handler == "eConnectionsFTP" + N + "Exit") eConnectionsFTPExit(r);
    if (handler == "eConnectionsMaxBPM" + N + "Exit") eConnectionsMaxBPMExit(r);
  }
}

// ---- exits ---------------------------------------------------------------------------

// The FTP (power) or maximum-heart-rate edit of rider r when the rider
// leaves it; the number, -1 for an empty edit, none for a text that is no
// number (reported, the edit emptied, the value -1).
std::optional<int> TRiderProfiles::numberExit(int r, bool power) {
  // Cleared before the text is checked, so a rejected text no longer counts as waiting either.
  setPending(r, power, false);
  int& value = (power ? ftp : maxBPM)[size_t(r - 1)];
  QLineEdit* e = edit((power ? "eConnectionsFTP" : "eConnectionsMaxBPM") + QString::number(r));
  const QString text = e->text();
  if (!TStringUtils::isIntNumberOrEmpty(text)) {
    if (hooks_.showError)
      hooks_.showError((power ? "FTP " : "MaxBPM ") + riderTag(r) + quoted(text) +
                       translation::get(2106, "is not a number, please correct this."));
    e->clear();
    value = -1;
    return std::nullopt;
  }
  // The old value is kept for the comparison below: leaving an edit without changing it must not
  // bring up the zone question. A first entry, from -1 to a number, counts as a change.
  const int old = value;
  value = text.isEmpty() ? -1 : TStringUtils::myStrToInt(text, -1);
  if (hooks_.refreshEditor) hooks_.refreshEditor();
  if (value != old) askZones(r, power);
  return value;
}

void TRiderProfiles::eConnectionsFTPExit(int r) {
  // No value means the text was rejected and reported; the page is then not marked changed. An
  // empty edit gives -1, which is stored but not sent to the running training.
  const std::optional<int> value = numberExit(r, true);
  if (!value) return;
  if (hooks_.trainingFtp && *value >= 0) hooks_.trainingFtp(r, *value);
  page_.markChanged();
}

// Does what an exit does but leaves out askZones, since the zones arrived with the value. setText
// raises no textEdited, so the pending flag cleared here stays cleared.
void TRiderProfiles::takeThreshold(int r, bool power, int value) {
  setPending(r, power, false);
  edit((power ? "eConnectionsFTP" : "eConnectionsMaxBPM") + QString::number(r))->setText(QString::number(value));
  (power ? ftp : maxBPM)[size_t(r - 1)] = value;
  if (hooks_.refreshEditor) hooks_.refreshEditor();
  if (power && hooks_.trainingFtp) hooks_.trainingFtp(r, value);
  if (!power && hooks_.trainingMaxBPM) hooks_.trainingMaxBPM(r, value);
  page_.markChanged();
}

void TRiderProfiles::eConnectionsMaxBPMExit(int r) {
  const std::optional<int> value = numberExit(r, false);
  if (value && hooks_.trainingMaxBPM) hooks_.trainingMaxBPM(r, *value);
}

// A changed threshold may make the rider's own zones wrong: asked once.
void TRiderProfiles::askZones(int r, bool power) {
  // The lock covers reading the rider and its zone list. A rider without own zones has nothing to
  // redo, so nothing is asked.
  TRiderGuard guard(TRiderLock::mutex());
  const TRider* rider = page_.rider(r - 1);
  if (!rider) return;
  const std::unique_ptr<TRiderZoneList>& zones = power ? rider->pwrZones : rider->bpmZones;
  if (!zones || zones->isEmpty() || !hooks_.showQuestion) return;
  const QString kind = power ? translation::get(1824, "Power-Zones") : translation::get(1825, "Heartrate-Zones");
  // The Yes code names kind and rider: 120 + r gives 121 and 122 for heart rate, 122 + r gives 123
  // and 124 for power. registerAnswers decodes the same numbers, so both places must change
  // together. The No code is 0.
  hooks_.showQuestion(translation::get(3139, "Would you input your") + " " + kind + " " +
                          translation::get(3140, "new again?"),
                      (power ? 122 : 120) + r, 0, rider->riderID);
}

void TRiderProfiles::eConnectionsTPaceExit(int r) {
  const size_t i = size_t(r - 1);
  const QString N = QString::number(r);
  QLineEdit* pace = edit("eConnectionsTPace" + N);
  QLineEdit* ftpEdit = edit("eConnectionsFTP" + N);
  const QString text = pace->text();
  // No value means the text is no duration; a negative one means there is no pace, and -1 is
  // stored.
  const std::optional<int> seconds = TProfileValues::paceSeconds(text);
  if (!seconds) {
    if (hooks_.showError)
      hooks_.showError("T-Pace " + riderTag(r) + quoted(text) +
                       translation::get(2531, "is not a duration, please correct this."));
    // The rejected text is replaced so that the edit shows a readable duration again, and the
    // stored value becomes -1.
    pace->setText("0:00");
    ftp[i] = -1;
    return;
  }
  if (*seconds < 0) {
    ftp[i] = -1;
  } else {
    // A text typed without a colon is rewritten as minutes and seconds from the parsed value, so
    // the edit shows what was understood.
    if (!text.contains(':')) pace->setText(TStringUtils::getInMinSecs(*seconds));
    // A pace typed per mile is kept per kilometre, for both riders.
    ftp[i] = TProfileValues::paceSecondsPerKm(*seconds, page_.metric());
    // The FTP edit mirrors the stored seconds; later reads of that edit then give the same number
    // as ftp.
    ftpEdit->setText(QString::number(ftp[i]));
    if (hooks_.trainingFtp) hooks_.trainingFtp(r, ftp[i]);
  }
  page_.markChanged();
  if (hooks_.refreshEditor) hooks_.refreshEditor();
}

void TRiderProfiles::eConnectionsHeightExit(int r, bool heightEdit) {
  const QString N = QString::number(r);
  QLineEdit* height = edit("eConnectionsHeight" + N);
  // The height text is tidied only when the height edit itself is left; leaving the weight edit
  // keeps it untouched.
  if (heightEdit) height->setText(TProfileValues::cleanedHeightText(height->text(), page_.metric()));
  const TFormatSettings& f = TAppFormats::myFormatSettings();
  // Both edits are checked whichever one was left, because the BMI needs weight and height. If
  // either cannot be read, the BMI keeps its last display.
  const bool numbers = TProfileValues::scaledNumber(edit("eConnectionsWeight" + N)->text(), 10.0f, f) &&
                       TProfileValues::heightMillimetres(height->text(), page_.metric(), f);
  if (!numbers) {
    if (hooks_.showError)
      hooks_.showError(translation::getUnit(1155, page_.metric()) + "/" +
                       translation::get(1156, "Weight (kg)") + " " +
                       translation::get(2061, " is not a number, please input a numeric value."));
    return;
  }
  page_.refreshBmi(r - 1);
}

void TRiderProfiles::eConnectionsEmailExit(int r) {
  TRiderGuard guard(TRiderLock::mutex());
  TRider* rider = page_.rider(r - 1);
  if (!rider) return;
  // True when the typed address differs from the stored one, ignoring case. Typing the stored
  // address again sets it back to false; the stored address itself is not changed here.
  rider->syncPlatformTokens =
      edit("eConnectionsEmail" + QString::number(r))->text().toLower() != rider->email.toLower();
}

// ---- new and deleted profiles -----------------------------------------------------------

TRider* TRiderProfiles::newRider(bool withEmail) {
  // The profile gets its ID and creation date before it enters the list. The list takes ownership;
  // the returned pointer is valid until the rider is erased.
  auto rider = std::make_unique<TRider>();
  rider->riderID = QUuid::createUuid().toString(QUuid::WithBraces);
  rider->syncPlatformTokens = true;
  rider->creationDate = TDateTimeUtils::now();
  if (withEmail && hooks_.toolEmailAddress) rider->email = hooks_.toolEmailAddress();
  TRiderGuard guard(TRiderLock::mutex());
  return page_.parts().riders.add(std::move(rider));
}

// The box is ticked in the pending list and on the screen (its handler runs).
void TRiderProfiles::tick(const QString& box, bool checked) {
  // Qt signals a check box only when its state changes, so a box already in the wanted state runs
  // no handler; the pending list is written in either case.
  page_.parts().checkBoxes.addNewElementStatus(box, checked);
  if (auto* widget = qobject_cast<QCheckBox*>(page_.control(box))) {
    widget->setEnabled(true);
    widget->setChecked(checked);
  }
}

void TRiderProfiles::btConnectionsNewRiderClick(const QString& sender) {
  if (hooks_.stopPreBLESearch) hooks_.stopPreBLESearch();
  const bool phone = hooks_.phoneMode && hooks_.phoneMode();
  // The profile goes to panel 2 when the sender asks for it, when panel 2 is the only one showing,
  // or when exactly one profile is filled in and this is not phone mode.
  if (sender == "pConnections2" || (!page_.panelVisible(0) && page_.panelVisible(1)) ||
      (page_.parts().riders.countNotEmpty() == 1 && !phone)) {
    btConnectionsNewRider2Click();
    return;
  }
  TRider* rider = page_.rider(0);
  // An empty rider already in panel 1 is reused, so repeated clicks do not pile up blank profiles.
  if (!rider || !rider->isEmpty()) {
    rider = newRider(true);
    page_.displayRider(rider, 0);
  }
  if (hooks_.fillConnectionsCombos) hooks_.fillConnectionsCombos();
  if (page_.hooks().enableReconnectRemoveButtons) page_.hooks().enableReconnectRemoveButtons();
  tick("cbConnectionsRider1", true);
  if (auto* autoLap = qobject_cast<QCheckBox*>(page_.control("cbConnectionsAutoLap1")))
    autoLap->setChecked(true);
  page_.markChanged();
  if (QLineEdit* name = edit("eConnectionsRider1")) name->setFocus();
  if (hooks_.inputFirstUserProfile) hooks_.inputFirstUserProfile(0);
  displayProfileGrid();
}

void TRiderProfiles::btConnectionsNewRider2Click() {
  if (hooks_.stopPreBLESearch) hooks_.stopPreBLESearch();
  // Unlike panel 1, this creates a new profile on each call and does not prefill the e-mail
  // address.
  TRider* rider = newRider(false);
  page_.displayRider(rider, 1);
  if (page_.hooks().enableReconnectRemoveButtons) page_.hooks().enableReconnectRemoveButtons();
  if (auto* autoLap = qobject_cast<QCheckBox*>(page_.control("cbConnectionsAutoLap2")))
    autoLap->setChecked(true);
  tick("cbConnectionsRider2", true);
  page_.markChanged();
  if (QLineEdit* name = edit("eConnectionsRider2")) name->setFocus();
  if (hooks_.inputFirstUserProfile) hooks_.inputFirstUserProfile(1);
  displayProfileGrid();
}

// Asks before deleting. The question carries the rider's ID instead of the pointer, as the list
// may change before the answer comes. The label goes to the log only.
void TRiderProfiles::askDelete(TRider* rider, const char* label) {
  mlog::info(QString("ModalResultObject (") + label + ")");
  if (!hooks_.showQuestion) return;
  hooks_.showQuestion(translation::get(3008, "Should I delete rider") + " " + rider->name + " " +
                          translation::get(3009, "?"),
                      7, 7, rider->riderID);
}

void TRiderProfiles::btConnectionsDeleteRiderClick() {
  // Takes the first visible panel that holds a rider, panel 1 before panel 2.
  TRider* candidate = nullptr;
  if (page_.panelVisible(0)) candidate = page_.rider(0);
  if (!candidate && page_.panelVisible(1)) candidate = page_.rider(1);
  if (candidate) askDelete(candidate, "22");
}

void TRiderProfiles::deleteRider(const QString& riderID) {
  TRiderList& riders = page_.parts().riders;
  // Held to the end of the method. displayProfileGrid below takes the same lock again, so it must
  // allow re-entry from its own thread.
  TRiderGuard guard(TRiderLock::mutex());
  TRider* rider = riders.getRider(riderID);
  if (!rider) {
    mlog::info("Rider to delete is gone already: " + riderID);
    return;
  }
  // The cloud is told while the rider still exists; a rider with an empty dbID is skipped.
  if (!rider->dbID.isEmpty()) cloud_.processDeleteRider(rider->dbID);
  TRider* rider1 = page_.rider(0);
  TRider* rider2 = page_.rider(1);
  // The panels let go of the rider before the erase below frees it. Deleting rider 1 moves rider 2
  // up: with A and B shown, deleting A leaves B in panel 1 and panel 2 empty.
  if (rider == rider1) {
    page_.displayRider(rider2, 0);
    page_.displayRider(nullptr, 1);
  } else if (rider == rider2) {
    page_.displayRider(nullptr, 1);
  }
  riders.erase(std::find_if(riders.begin(), riders.end(),
                            [rider](const auto& r) { return r.get() == rider; }));
  mlog::info("ModalResultObject (53)");
  page_.markChanged();
  if (page_.hooks().rearrangeConnections) page_.hooks().rearrangeConnections();
  displayProfileGrid();
}

// ---- profiles grid --------------------------------------------------------------------

void TRiderProfiles::displayProfileGrid() {
  TRiderList& riders = page_.parts().riders;
  TRiderGuard guard(TRiderLock::mutex());
  grid_->reset(int(riders.size()), 6);
  grid_->setHeader(kColName, translation::get(1019, "Name"));
  grid_->setHeader(kColType, translation::get(1023, "Type"));
  grid_->setHeader(kColProfile1, translation::get(1588, "as Profile 1"));
  grid_->setHeader(kColProfile2, translation::get(1589, "as Profile 2"));
  grid_->setHeader(kColDelete, translation::get(1051, "Delete"));
  const TRider* rider1 = page_.rider(0);
  const TRider* rider2 = page_.rider(1);
  for (int row = 0; row < int(riders.size()); ++row) {
    const TRider& r = *riders[size_t(row)];
    grid_->setCell(row, kColName, r.name);
    grid_->setCell(row, kColType, r.typeStr);
    grid_->setPicture(row, kColProfile1, rider1 && rider1->riderID == r.riderID ? "Checked" : "Unchecked");
    grid_->setPicture(row, kColProfile2, rider2 && rider2->riderID == r.riderID ? "Checked" : "Unchecked");
    grid_->setPicture(row, kColDelete, "DeleteA");
    // The click handler reads this index back to find the rider.
    grid_->setCell(row, kColIndex, QString::number(row));
  }
  fitColumns();
}

void TRiderProfiles::fitColumns() {
  if (!view_) return;
  view_->setGridColumnWidth(kColIndex, 0);
  // Contents come first, then spare width is shared out. The Delete column holds just a picture,
  // so it gets a fixed width.
  for (int c = kColName; c <= kColProfile2; ++c) view_->resizeColumnToContents(c);
  view_->setGridColumnWidth(kColDelete, 70);
  int used = 0;
  for (int c = kColName; c <= kColDelete; ++c) used += view_->columnWidth(c);
  // 30 pixels stay free. In a 700 wide view with 610 used, 60 remain and each of the five columns
  // grows by 60 / 5 - 2 = 10; with 500 used, 170 would give 32, capped at 20.
  const int rest = view_->width() - used - 30;
  if (rest > 0) {
    const int grow = std::min(rest / 5 - 2, 20);
    for (int c = kColName; c <= kColDelete; ++c) view_->setGridColumnWidth(c, view_->columnWidth(c) + grow);
  }
}

void TRiderProfiles::sgProfilesCellClick(int row, int column) {
  // Clicks on the name, type or index column, or on a negative row, are ignored.
  if (row < 0 || (column != kColProfile1 && column != kColProfile2 && column != kColDelete)) return;
  doProcessProfileRow = grid_->cell(row, kColIndex).toInt();
  doProcessProfileCol = column;
  // An empty ID tells row 54 that this came from the grid, so no identity check is made.
  doProcessProfileRiderID.clear();
  if (view_) view_->setEnabled(false);
  // Set last, after row, column and ID are in place, because row 54 acts on them as soon as it
  // sees the flag. The grid stays disabled meanwhile, so a second click cannot overwrite the
  // request.
  doProcessProfile = true;
}

// Same deferred path as a grid click, but with the rider's ID, so row 54 can tell whether the
// index still names that rider.
void TRiderProfiles::chooseProfile(int index, int column, const QString& riderID) {
  doProcessProfileRow = index;
  doProcessProfileCol = column;
  doProcessProfileRiderID = riderID;
  if (view_) view_->setEnabled(false);
  doProcessProfile = true;
}

void TRiderProfiles::processProfile(int index, int column) {
  // Re-enables the grid on every way out of this method, the early returns included.
  struct TEnableGrid {
    TGridView* view;
    ~TEnableGrid() {
      if (view) view->setEnabled(true);
    }
  } enableAtEnd{view_};
  TRiderList& riders = page_.parts().riders;
  if (index < 0 || index >= int(riders.size())) return;
  TEnableCheckBoxList& boxes = page_.parts().checkBoxes;
  TRider* profile = riders[size_t(index)].get();
  TRider* rider1 = page_.rider(0);
  TRider* rider2 = page_.rider(1);
  // The ticks are saved on the riders before the panels change, so that a start-page swap can
  // carry each tick along with its rider.
  if (rider1) rider1->lastCheckedState = boxes.getCurrentState("cbRSRider1");
  if (rider2) rider2->lastCheckedState = boxes.getCurrentState("cbRSRider2");
  if (column == kColDelete) {
    askDelete(profile, "18");
    return;
  }
  // Grid columns are positive, start-page choices are -1 and -2; both forms meet here and differ
  // later in how ticks and greeting are handled.
  const bool asSecond = column == kColProfile2 || column == -2;
  if (!asSecond && column != kColProfile1 && column != -1) return;
  // The panel the profile goes to (p) and the other one (o).
  const int p = asSecond ? 1 : 0, o = 1 - p;
  // The rider already sits in that panel, so there is nothing to change.
  if (page_.rider(p) == profile) return;
  skipCheckDeviceUsage = true;
  // The chosen rider sits in the other panel, so the two trade places. With A in panel 1 and B in
  // panel 2, choosing B as Profile 1 first puts A into panel 2, then B into panel 1. The former
  // rider may be null, which empties the other panel.
  const bool swap = page_.rider(o) == profile;
  TRider* before = page_.rider(p);
  if (swap) page_.displayRider(before, o);
  page_.displayRider(profile, p);
  const QString P = QString::number(p + 1), O = QString::number(o + 1);
  // Read again after the move: in a swap, other is now the rider who was in panel p before.
  TRider* mine = page_.rider(p);
  TRider* other = page_.rider(o);
  bool ticked;
  // A grid choice always ticks the rider. A start-page choice restores the tick saved above, and
  // in a swap the other rider's as well.
  if (column >= 0) {
    ticked = true;
  } else if (swap) {
    ticked = mine->lastCheckedState;
    tick("cbConnectionsRider" + O, other && other->lastCheckedState);
  } else {
    // Without a swap, a rider whose type does not fit the other one's stays unticked. In phone
    // mode a compatible rider put into panel 1 is ticked even if it was not before.
    const bool compatible =
        !other || TProfileValues::compatibleRiders(mine->typeStr, other->typeStr,
                                                   hooks_.phoneMode && hooks_.phoneMode());
    ticked = compatible && (mine->lastCheckedState || (p == 0 && hooks_.phoneMode && hooks_.phoneMode()));
  }
  tick("cbConnectionsRider" + P, ticked);
  boxes.addNewElementStatus("cbRSRider" + P, ticked);
  if (swap) {
    // The reconnect box of the other panel follows that panel's own rider box after a swap.
    boxes.addNewElementStatus("cbRSRider" + O, boxes.getCurrentState("cbConnectionsRider" + O));
    skipCheckDeviceUsage = false;
  } else if (ticked && other && boxes.getCurrentState("cbConnectionsRider" + O)) {
    // Two ticked riders may now claim the same devices, so their use is checked once both are in
    // place.
    skipCheckDeviceUsage = false;
    if (page_.hooks().checkDeviceUsage) page_.hooks().checkDeviceUsage(1, false);
  }
  if (page_.hooks().enableReconnectRemoveButtons) page_.hooks().enableReconnectRemoveButtons();
  page_.markChanged();
  // A start-page choice greets the rider at once; a grid choice redraws the ticks and leaves the
  // greeting to a flag.
  if (column < 0) {
    if (hooks_.displayRiderHello) hooks_.displayRiderHello();
  } else {
    displayProfileGrid();
    page_.parts().save.doDisplayRiderHello = true;
  }
  if (page_.hooks().configureRiderDisplay) page_.hooks().configureRiderDisplay();
}

// ---- answers and rows ---------------------------------------------------------------------

void TRiderProfiles::registerAnswers(TAnswerRouter& router) {
  const auto riderIdOf = [](const TAnswer& a) {
    // The pointer form of any_cast gives null instead of throwing when the answer carries no
    // QString.
    const QString* id = std::any_cast<QString>(&a.object);
    return id ? *id : QString();
  };
  router.setYes(7, [this, riderIdOf](TAnswer& a) { deleteRider(riderIdOf(a)); });
  router.setNo(7, [](TAnswer&) { mlog::info("ModalResultObject (31)"); });
  // Zones drawn from the old threshold are dropped; they follow the new one.
  for (int code : {121, 122, 123, 124}) {
    router.setYes(code, [this, code](TAnswer&) {
      // The rider is looked up when the answer comes, by panel: odd codes mean panel 1, even ones
      // panel 2. Codes up to 122 drop heart-rate zones, 123 and 124 power zones; 123 thus clears
      // the power zones of rider 1.
      TRiderGuard guard(TRiderLock::mutex());
      TRider* rider = page_.rider(code % 2 == 1 ? 0 : 1);
      if (!rider) return;
      if (code <= 122) rider->bpmZones.reset();
      else rider->pwrZones.reset();
    });
  }
}

void TRiderProfiles::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(54, [this] {
    // Reading and clearing the flag in one step makes each request run once.
    if (!doProcessProfile.exchange(false)) return;
    // The ID is taken out so that it cannot be applied to a later request.
    const QString expected = std::exchange(doProcessProfileRiderID, QString());
    const TRiderList& riders = page_.parts().riders;
    const int row = doProcessProfileRow;
    const bool known = row >= 0 && row < int(riders.size());
    if (!expected.isEmpty() && (!known || riders[size_t(row)]->riderID != expected)) {
      // The list changed since the choice: the index names someone else now.
      mlog::info("chooseRiderFromSelector: rider " + expected + " is no longer at " +
                 QString::number(row) + ", ignored");
      // processProfile, which otherwise re-enables the grid, is not reached on this path.
      if (view_) view_->setEnabled(true);
      return;
    }
    processProfile(row, doProcessProfileCol);
  });
}

void TRiderProfiles::place() {
  // Without an Extra page there is no grid to place.
  if (!view_) return;
  TGeometryStore& s = page_.store();
  page_.parts().adapter.bind("sgProfiles", view_);
  s.setRect("sgProfiles", {10, 390, 700, 250});
  s.setVisible("sgProfiles", true);
}
