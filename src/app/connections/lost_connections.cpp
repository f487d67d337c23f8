/*
 * Finds slots whose link is gone, marks them as lost and brings them back. checkLastCon runs every
 * slot through lose, then offers the Reconnect Some button or, during a ride, starts the reconnect
 * itself. btReconnectSomeClick takes a snapshot of the filled slots, resume tries their links on
 * the connection thread, and afterResume reports on the main thread and starts a search for those
 * that failed. Work queued to the main thread checks the closing flag before it acts. The display
 * worker's rows 19 and 20 turn the request flags into a visible panel or button.
 */
#include "app/connections/lost_connections.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/discovery_periods.h"
#include "app/connections/notification_processor.h"
#include "app/connections/reconnect.h"
#include "app/connections/search_new.h"
#include "app/connections/slot_connector.h"
#include "app/connections/slot_worker_rows.h"
#include "app/shell/rider_display_worker.h"
#include "devices/ble_log.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/driver_clock.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/main_thread.h"
#include "foundation/translation.h"

namespace {

// The loss order of the slots.
constexpr TSlotRef kLossOrder[] = {{1, TSlotKind::bpm},   {2, TSlotKind::bpm},     {1, TSlotKind::rpm},
                                   {1, TSlotKind::rpmII}, {2, TSlotKind::rpm},     {2, TSlotKind::rpmII},
                                   {1, TSlotKind::power}, {1, TSlotKind::powerII}, {2, TSlotKind::power},
                                   {2, TSlotKind::powerII}, {1, TSlotKind::trainer}, {2, TSlotKind::trainer}};
// The resume order of Reconnect Some.
constexpr TSlotRef kResumeOrder[] = {{1, TSlotKind::bpm},   {1, TSlotKind::rpm},     {1, TSlotKind::rpmII},
                                     {1, TSlotKind::power}, {1, TSlotKind::powerII}, {1, TSlotKind::trainer},
                                     {2, TSlotKind::bpm},   {2, TSlotKind::rpm},     {2, TSlotKind::rpmII},
                                     {2, TSlotKind::power}, {2, TSlotKind::powerII}, {2, TSlotKind::trainer}};

// The second cadence slot gets its text built here, for example "lost connection to RPM2-II" for
// rider 2; the other kinds use their slot name.
QString lossLog(int rider, TSlotKind kind) {
  const QString n = QString::number(rider);
  switch (kind) {
    case TSlotKind::rpmII: return "lost connection to RPM" + n + "-II";
    default: return "lost connection to " + TDeviceSlots::slotName(rider, kind);
  }
}

// A trainer has no last-contact time and yields null, so a caller must rule the trainer out before
// loading the value, as lose does.
std::atomic<TDateTime>* lastConOf(TBleSearchState& s, int rider, TSlotKind kind) {
  const bool one = rider == 1;
  switch (kind) {
    case TSlotKind::bpm: return one ? &s.bpm1LastCon : &s.bpm2LastCon;
    case TSlotKind::rpm: return one ? &s.rpm1LastCon : &s.rpm2LastCon;
    case TSlotKind::rpmII: return one ? &s.rpm1IILastCon : &s.rpm2IILastCon;
    case TSlotKind::power: return one ? &s.power1LastCon : &s.power2LastCon;
    case TSlotKind::powerII: return one ? &s.power1IILastCon : &s.power2IILastCon;
    case TSlotKind::trainer: return nullptr;
  }
  return nullptr;
}

}  // namespace

// One slot's texts and ticks as they stood when the resume was asked for, carried over to the
// connection thread.
struct TLostConnections::TResume {
  TSlotRef slot;
  QString label, status, name, combo;
  bool riderBox = false, slotBox = false;
  TControlId button;
  int place = 0;  // 1 … 12 in the resume order
};

TLostConnections::TLostConnections(TReconnectCore& core) : c_(core) {}

// ------------------------------------------------------------------- losses

void TLostConnections::clearGrid(int rider, TSlotKind kind) {
  // Blanks the current cell that the lost slot fed. It looks at the slots' devices, so lose calls
  // it while holding the read lock.
  TRiderGrid& g = c_.processor.grid(rider);
  const auto clear = [&](TRiderGrid::TColumn column, bool keepColour) {
    // The cell is read, changed and written back, so its other fields survive.
    TRiderGridCell cell = g.get(column, TRiderGrid::current);
    cell.textX = "-";
    cell.value = 0;
    if (!keepColour) cell.color = TRiderGrid::kLightGray;
    g.set(column, TRiderGrid::current, cell);
  };
  switch (kind) {
    case TSlotKind::bpm: clear(TRiderGrid::heartRate, false); break;
    case TSlotKind::rpm:
    case TSlotKind::rpmII: {
      const auto* s = c_.deviceSlots.deviceAs<TBluetoothLERPM>(rider, kind);
      // A sensor that measures speed but not cadence clears the speed column; one that measures
      // both clears cadence.
      clear(s && s->isSpeedDevice() && !s->isRPMDevice() ? TRiderGrid::speed : TRiderGrid::cadence, false);
      break;
    }
    case TSlotKind::power:
    case TSlotKind::powerII: {
      // The rider's other power slot still delivers: its power stays.
      const TSlotKind other = kind == TSlotKind::power ? TSlotKind::powerII : TSlotKind::power;
      if (c_.deviceSlots.device(rider, other)) return;
      clear(TRiderGrid::power, true);
      // Without a device in the rpm slot the cadence cell goes too; otherwise it stays for that
      // sensor.
      if (!c_.deviceSlots.device(rider, TSlotKind::rpm)) clear(TRiderGrid::cadence, false);
      break;
    }
    // A trainer's loss blanks nothing, so it returns before the row is flagged as changed.
    case TSlotKind::trainer: return;
  }
  g.hasRow0Changes = true;
}

// Gives true only for a loss newly put on the list. An empty slot, a device still initialising,
// another sender, a recent contact or a label already listed all give false.
bool TLostConnections::lose(int rider, TSlotKind kind, const TBleDevice* sender, TDateTime time) {
  {
    // Covers the device checks and clearGrid; the log, the list and the labels below run after its
    // release.
    const auto lock = c_.deviceSlots.readLock();
    const TMyBluetoothLE* d = c_.deviceSlots.device(rider, kind);
    if (!d || !d->finishedInitialisation) return false;
    // A trainer slot must belong to the sender. For the other kinds a null sender skips this test,
    // so that the silence alone can decide.
    if (kind == TSlotKind::trainer ? !d->isDevice(sender) : sender && !d->isDevice(sender)) return false;
    // A negative time skips the silence test and the loss counts at once. Otherwise a silence of
    // exactly kSilenceMs is still no loss; it takes one millisecond more.
    if (kind != TSlotKind::trainer && time >= 0) {
      const std::atomic<TDateTime>* last = lastConOf(c_.state, rider, kind);
      if (TDriverClock::msBetween(last->load(), time) <= kSilenceMs) return false;
    }
    // This comes before the duplicate check, so a slot already on the list is blanked again
    // although the call returns false.
    clearGrid(rider, kind);
  }
  TBleLog::connectionsInfo(lossLog(rider, kind));
  // The label is the key in the lost-device list, so a slot without one is not counted.
  const QString label = c_.label(rider, kind);
  // The lost-device list holds each label once: a second loss counts nothing.
  if (label.isEmpty() || c_.state.bleUpdateConnectList.addNew(label) >= 0) return false;
  // resume hands this same counter of the kind to tryToReconnect.
  ++c_.state.updateConnectCounter(kind);
  // The status word changes; the location and battery items stay.
  const TControlId status = TDeviceSlots::controls(rider, kind).statusLabel;
  c_.labels.replaceTextItem(status, translation::get(1177, "disconnected"), 0,
                            TMyBluetoothLE::errorColor);
  return true;
}

void TLostConnections::checkLastCon(const TBleDevice* sender, TDateTime time) {
  if (c_.state.closing) return;
  bool added = false;
  // There is no early exit: one call can find several slots lost, and each must be blanked and
  // counted, while the reconnect below is started once for all of them.
  for (const TSlotRef& slot : kLossOrder)
    if (lose(slot.rider, slot.kind, sender, time)) added = true;
  // With a race organizer the losses stay marked, but no reconnect is offered or started.
  if (!added || (c_.hooks.raceOrganizer && c_.hooks.raceOrganizer())) return;
  // An unset hook counts as no ride, which leads to the button and not to an automatic start.
  if (!(c_.hooks.rideRunning && c_.hooks.rideRunning())) {
    TBleLog::info("AutoReconnect inactive true");
    c_.requests.setShowReconnectSome(true);
    c_.labels.addNewElement(TConnectionButtons::kReconnectSome,
                            translation::get(1338, "Click for reconnect some") + " (" +
                                c_.state.getUpdateNumbersAsString() + ")");
    c_.buttons.setTag(TConnectionButtons::kReconnectSome, QStringLiteral("Reconnect Some"));
    c_.reconnect->doResizeConnectionsProgressBar = true;
    return;
  }
  // The event thread never waits for the main thread.
  if (TMainThread::isMainThread()) startAutoReconnect();
  else TMainThread::queue([this] {
    // Closing may have begun between the queueing and this run, so it is checked again.
    if (!c_.state.closing) startAutoReconnect();
  });
}

void TLostConnections::startAutoReconnect() {
  TBleLog::info("AutoReconnect active");
  // The empty sender marks an automatic start: byUser becomes false, and afterResume logs and asks
  // for the panel where a click would get a message.
  btReconnectSomeClick(QString());
}

// ----------------------------------------------------------- Reconnect Some

void TLostConnections::btReconnectSomeClick(const TControlId& sender) {
  const bool byUser = !sender.isEmpty();
  c_.state.lastConCounter = 0;
  c_.reconnect->disableSearchButtons(true);
  c_.manager.searchWahooTrainer = false;
  std::vector<TResume> wanted;
  int place = 0;
  for (const TSlotRef& s : kResumeOrder) {
    // Skipped slots count too, so the number in the disconnect text names a fixed slot: rider 2's
    // heart rate is 7 even if rider 1 has no device.
    ++place;
    if (!c_.hasDevice(s.rider, s.kind)) continue;
    const TSlotControls ctl = TDeviceSlots::controls(s.rider, s.kind);
    TResume r;
    r.slot = s;
    r.place = place;
    r.label = c_.labels.getCurrentText(ctl.nameLabel);
    r.status = ctl.statusLabel;
    r.name = TDeviceSlots::slotName(s.rider, s.kind);
    r.combo = c_.labels.getCurrentText(ctl.combo);
    r.riderBox = c_.riderTicked(s.rider);
    r.slotBox = c_.boxes.getCurrentState(ctl.checkBox);
    // Both power slots of a rider share the power slot's button.
    r.button = s.kind == TSlotKind::powerII ? TDeviceSlots::controls(s.rider, TSlotKind::power).reconnectButton
                                            : ctl.reconnectButton;
    wanted.push_back(r);
  }
  // Resuming a link is radio work: on the connection thread.
  c_.connector.post([this, wanted = std::move(wanted), byUser] { resume(wanted, byUser); });
}

void TLostConnections::resume(std::vector<TResume> wanted, bool byUser) {
  QString names;
  std::vector<TControlId> buttons;
  for (const TResume& r : wanted) {
    bool resumed = false;
    {
      // Taken anew for each slot and released at the end of the block, before setDevice changes
      // the slot.
      const auto lock = c_.deviceSlots.readLock();
      TMyBluetoothLE* d = c_.deviceSlots.device(r.slot.rider, r.slot.kind);
      // The slot may have been emptied since the snapshot; it then counts neither as resumed nor
      // as failed.
      if (!d) continue;
      resumed = c_.state.tryToReconnect(*d, c_.labels, r.label, r.status, r.riderBox, r.slotBox, r.name,
                                        false, c_.state.updateConnectCounter(r.slot.kind));
      if (!resumed) d->disconnect("btReconnectSomeClick " + QString::number(r.place));
    }
    if (resumed) continue;
    names += TDiscoveryPeriods::getSlotDeviceText(r.combo, r.label) + "\n";
    c_.deviceSlots.setDevice(r.slot.rider, r.slot.kind, nullptr);
    // Each button is kept once. If power and powerII of rider 1 both fail, there are two names but
    // one button, and afterResume takes its single-button path.
    if (std::find(buttons.begin(), buttons.end(), r.button) == buttons.end()) buttons.push_back(r.button);
  }
  TMainThread::queue([this, names, buttons, byUser] {
    if (!c_.state.closing) afterResume(names, buttons, byUser);
  });
}

void TLostConnections::afterResume(const QString& names, const std::vector<TControlId>& buttons, bool byUser) {
  // No button means that no slot failed, which includes the case of no slot to resume.
  if (buttons.empty()) {
    c_.reconnect->finishConnectionsReconnect(translation::get(1186, "Finish Reconnect Some!"));
    return;
  }
  const QString progress = translation::get(2329, "Try to reconnect") + ": " + names;
  if (byUser) {
    if (c_.hooks.showInfo)
      c_.hooks.showInfo(translation::get(2169, "Try to reestablish a connection to") + "\n\n" + names + "\n" +
                            translation::get(2170, ""),
                        TReconnectInfo::information, 0);
    c_.search.addConnectionsProgress(20, progress);
    c_.requests.setShowReconnectSome(false);
  } else {
    TBleLog::connectionsInfo("Try to reestablish a connection to " + names);
    c_.search.addConnectionsProgress(20, progress);
    // Row 19 answers this request by showing the panel and withdrawing the Reconnect Some button,
    // which the branch above withdraws itself.
    c_.requests.setShowReconnectInfo(true);
  }
  if (c_.hooks.positionConnectionsProgress) c_.hooks.positionConnectionsProgress();
  // One button runs its own reconnect. Two or more, say heart rate and trainer, go through
  // Reconnect All with Reconnect Some as the sender.
  if (buttons.size() == 1) {
    // btReconnectSomeClick disabled the search buttons, so the one needed is enabled again before
    // its handler runs.
    c_.buttons.setEnabled(buttons.front(), true);
    c_.reconnect->btConnectionsBPM1ReconnectClick(buttons.front());
    return;
  }
  c_.buttons.setEnabled(TConnectionButtons::kReconnectAll, true);
  c_.reconnect->btConnectionsReconnectAllClick(TConnectionButtons::kReconnectSome);
}

// ------------------------------------------------------------------ the view

void TLostConnections::showReconnectSomeButton(bool show) {
  // Styled only on the change from hidden to shown. The current text is reused, so the numbers
  // checkLastCon wrote into it remain.
  if (show && !c_.requests.reconnectSomeShown) {
    TFontStyles bold;
    bold.bold = true;
    c_.labels.addNewElementWithColorX(TConnectionButtons::kReconnectSome,
                                      c_.labels.getCurrentText(TConnectionButtons::kReconnectSome), true, true,
                                      bold, TMyBluetoothLE::errorColor, QString(), QString());
  }
  if (show != c_.requests.reconnectSomeShown && showButton) showButton(show);
  // Set last, because both tests above compare with the former state.
  c_.requests.reconnectSomeShown = show;
}

void TLostConnections::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(19, [this] {
    const int state = c_.requests.doShowReconnectInfo;
    // 0 leaves the panel as it is, 1 shows it and any other value hides it. The request is not
    // reset here, so reconnectInfoShown keeps showPanel from being called again on each run.
    if (state == 0) return;
    const bool show = state == 1;
    if (show) c_.requests.setShowReconnectSome(false);
    if (show != c_.requests.reconnectInfoShown && showPanel) showPanel(show);
    c_.requests.reconnectInfoShown = show;
  });
  worker.setRow(20, [this] {
    const int state = c_.requests.doShowReconnectSome;
    if (state != 0) showReconnectSomeButton(state == 1);
  });
}

void TLostConnections::cbRSBPM1Change(const TControlId& sender, bool checked) {
  // Pairs each tick box of the panel with its counterpart on the page; an id not in the table
  // changes nothing.
  static const std::pair<const char*, const char*> kBoxes[] = {
      {"cbRSBPM1", "cbConnectionsBPM1"},         {"cbRSBPM2", "cbConnectionsBPM2"},
      {"cbRSRPM1", "cbConnectionsRPM1"},         {"cbRSRPM2", "cbConnectionsRPM2"},
      {"cbRSPower1", "cbConnectionsPower1"},     {"cbRSPower2", "cbConnectionsPower2"},
      {"cbRSTrainer1", "cbConnectionsTrainer1"}, {"cbRSTrainer2", "cbConnectionsTrainer2"},
      {"cbRSRider1", "cbConnectionsRider1"},     {"cbRSRider2", "cbConnectionsRider2"}};
  for (const auto& [panel, page] : kBoxes) {
    if (sender != panel) continue;
    // The page's box takes the new state first, because the calls below have to follow it.
    c_.boxes.addNewElementStatus(page, checked);
    // What the page's box handler does for the reconnect: a running
    // pre-search follows the new choice, the buttons are set anew.
    c_.reconnect->restartPreBLESearch(QString("(") + page + ")");
    c_.reconnect->enableReconnectRemoveButtons();
    return;
  }
}
