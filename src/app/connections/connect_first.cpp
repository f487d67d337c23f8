/*
 * Decides whether a ride may start at once or has to wait for devices, and carries a waiting start
 * through the connect run. checkDevicesToConnectFirst builds the list and posts a question, and
 * the answers registered here start the ride or call connectAllDevicesFirst. From then on the
 * field behind startAfterReconnectAll holds the state: 1 while the run goes on, 2 once it has
 * ended, 0 again when row 47 starts the ride. The last two steps act only on the value left by the
 * step before, so a repeated call does nothing.
 */
#include "app/connections/connect_first.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/device_hints.h"
#include "app/connections/discovery_periods.h"
#include "app/connections/reconnect.h"
#include "app/connections/slot_worker_rows.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/answer_router.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "foundation/translation.h"

namespace {

// The order in which a rider's slots are listed.
constexpr TSlotKind kListOrder[] = {TSlotKind::trainer, TSlotKind::power, TSlotKind::powerII,
                                    TSlotKind::bpm,     TSlotKind::rpm,   TSlotKind::rpmII};

}  // namespace

TConnectFirst::TConnectFirst(TReconnectCore& core) : c_(core) {}

QStringList TConnectFirst::listDevicesToConnectFirst(bool onlyCheck, bool* trainerConfigured) const {
  QStringList list;
  TDeviceHints hints;
  bool trainer = false;
  // One device wanted by both riders is listed once (by its label).
  QStringList labels;
  for (int rider : {1, 2}) {
    if (!c_.riderTicked(rider)) continue;
    for (TSlotKind kind : kListOrder) {
      const QString label = c_.label(rider, kind);
      if (!c_.ticked(rider, kind) || label.isEmpty()) continue;
      // Noted before the ready check, so the treadmill text also comes up for a trainer that is
      // already connected.
      if (kind == TSlotKind::trainer) trainer = true;
      bool ready = false;
      {
        const auto lock = c_.deviceSlots.readLock();
        ready = c_.deviceSlots.ready(rider, kind);
      }
      // Heart rate does not rest on the slot's ready state alone. An ANT+ label is ready when the
      // connector has a strap index for this rider, and never without a connector. Another label
      // that heartRateOverFtms accepts is left out of the list, ready or not.
      if (kind == TSlotKind::bpm) {
        if (label.contains("ANT+")) {
          ready = c_.ant && (rider == 1 ? c_.ant->hasHRMRider1Index() : c_.ant->hasHRMRider2Index());
        } else if (c_.reconnect && c_.reconnect->heartRateOverFtms(label)) {
          continue;
        }
      }
      if (ready || labels.contains(label)) continue;
      labels << label;
      // The second power slot shows the Power slot's combo.
      const TSlotControls ctl = TDeviceSlots::controls(rider, kind);
      const QString entry =
          c_.periods->getSlotDeviceTextWithType(ctl.deviceType, c_.labels.getCurrentText(ctl.combo), label);
      list << entry;
      if (kind == TSlotKind::rpm || kind == TSlotKind::rpmII) hints.add(TDeviceHints::shimanoHint(entry));
    }
  }
  if (!list.isEmpty()) {
    TBleLog::connectionsInfo("Found devices to connect first (" + QString::number(list.size()) + "/" +
                             (onlyCheck ? "true" : "false") + "): " + list.join(", "));
    // Added after the log line, so the count logged there covers devices alone.
    hints.appendEntries(list);
  }
  if (trainerConfigured) *trainerConfigured = trainer;
  return list;
}

QString TConnectFirst::treadmillText() const {
  if (hooks.workoutHasRouteParts && hooks.workoutHasRouteParts())
    return translation::get(2586,
                            "Please start the treadmill so that Spindora can take over the control for the "
                            "target slope.|Hint: As the workout contains real course data, the target speed is "
                            "not set by the app automatically.|You have to change this on the Treadmill or "
                            "with the +/- buttons.");
  return translation::get(2547,
                          "Please start the treadmill so that Spindora can take over the control.|Attention: "
                          "As soon as the timer runs down, the treadmill will pick up its target-speed.|You "
                          "can control the speed on your treadmill and in Spindora.");
}

bool TConnectFirst::checkDevicesToConnectFirst(bool onlyCheck) {
  // In a race event the organiser's station and a station without an active lane get false before
  // the list is built, so no device holds back their start. An unset eventLaneActive hook counts
  // as no lane.
  const QString raceCode = hooks.eventRaceCode ? hooks.eventRaceCode() : QString();
  if (!raceCode.isEmpty()) {
    if (hooks.eventOrganizer && hooks.eventOrganizer()) {
      TBleLog::connectionsInfo("isEventOrganizer");
      return false;
    }
    if (!(hooks.eventLaneActive && hooks.eventLaneActive())) {
      TBleLog::connectionsInfo("not active lane");
      return false;
    }
  }
  bool trainer = false;
  const QStringList list = listDevicesToConnectFirst(onlyCheck, &trainer);
  const bool treadmill = trainer && hooks.runDisplay && hooks.runDisplay();
  if (!list.isEmpty()) {
    // A pure check ends here: it posts no question and starts no run.
    if (onlyCheck) return true;
    QString question = list.size() < 2
                           ? translation::get(3044, "Should I connect first the following device?")
                           : translation::get(3012, "Should I connect first the following devices?");
    question += "\n" + list.join("\n");
    if (treadmill) {
      if (!(hooks.phoneMode && hooks.phoneMode())) question += "|";
      question += "|" + treadmillText();
    }
    // A race event asks nobody: the run begins at once and the question built above is dropped,
    // treadmill text included.
    if (!raceCode.isEmpty()) connectAllDevicesFirst();
    else if (c_.hooks.showQuestion) c_.hooks.showQuestion(question, 1, 1);
    return true;
  }
  // Nothing is left to connect, but a configured trainer in the running display still needs its
  // belt started by hand. With onlyCheck this case gives false, so the check behind a Yes to
  // question 1 lets the ride start.
  if (!onlyCheck && treadmill) {
    TBleLog::connectionsInfo("Info to start treadmill first");
    if (c_.hooks.showQuestion) c_.hooks.showQuestion("|" + treadmillText(), 110, 0);
    return true;
  }
  return false;
}

// The field goes to 1 before the run is started, because connectRunFinished ignores any other
// value and would miss a run that ends inside the click. In that case the field is already 2 at
// the last test, which then leaves it alone.
void TConnectFirst::connectAllDevicesFirst() {
  TBleLog::connectionsInfo("doConnectAllDevicesFirst");
  if (hooks.holdPlay) hooks.holdPlay();
  TBleLog::connectionsInfo("disabledPlay (modalFollowUpYes=1)");
  *startAfterReconnectAll = 1;
  if (c_.state.inPreBLESearch) {
    // The running pre-search becomes the connect run.
    c_.state.inPreBLESearch = false;
  } else {
    c_.state.preBLESearch = false;
    c_.reconnect->btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  }
  c_.requests.setShowReconnectInfo(true);
  // Nothing could be searched (Bluetooth off, devices only waiting for
  // their set-up): no run will end, so the start goes on at once instead
  // of leaving Play disabled.
  if (*startAfterReconnectAll == 1 && !c_.state.inReconnectAll && !c_.periods->bleTimerEnabled()) {
    TBleLog::connectionsInfo("No connect run started: start Training");
    *startAfterReconnectAll = 2;
  }
}

void TConnectFirst::connectRunFinished() {
  // A reconnect without a waiting start leaves the field at 0, and a second end of the same run
  // finds 2; neither releases a ride.
  if (*startAfterReconnectAll != 1) return;
  *startAfterReconnectAll = 2;
  TBleLog::connectionsInfo("Prepare start Training after found all connections (finish BLETimer)");
}

void TConnectFirst::startWaitingRide() {
  // The field returns to 0 before startRide is called, so the row's next pass cannot start the
  // same ride again.
  if (*startAfterReconnectAll != 2) return;
  *startAfterReconnectAll = 0;
  TBleLog::connectionsInfo("Start Training after found all connections (finish BLETimer)");
  if (hooks.startRide) hooks.startRide();
  if (hooks.trainingsTabActive && hooks.trainingsTabActive() && hooks.tiTrainingsClick)
    hooks.tiTrainingsClick();
}

void TConnectFirst::registerAnswers(TAnswerRouter& router) {
  router.setYes(1, [this](TAnswer&) {
    // Meanwhile everything may have connected: then the ride starts now.
    if (checkDevicesToConnectFirst(true)) connectAllDevicesFirst();
    else if (hooks.startRide) hooks.startRide();
  });
  // No gives up the waiting: the pre-search is stopped first, then the ride starts with whatever
  // is connected.
  router.setNo(1, [this](TAnswer&) {
    c_.reconnect->stopPreBLESearch();
    if (hooks.startRide) hooks.startRide();
    c_.requests.setShowReconnectInfo(false);
  });
  const auto start = [this](TAnswer&) {
    if (hooks.startRide) hooks.startRide();
  };
  // Question 110 only informs, so Yes and OK both start the ride and no device is connected from
  // here.
  router.setYes(110, start);
  router.setOK(110, start);
}

void TConnectFirst::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(47, [this] { startWaitingRide(); });
}
