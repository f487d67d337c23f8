/*
 * Moves heart rates from the ANT+ connector into the riders' grids and slot labels, and stores
 * newly found monitors when a search period ends. The worker row runs processANTHRM, which reads
 * the clock once and hands that time to processRider for both riders, so one pass leads to at most
 * one combined training sample and one receiver reset. endOfPeriod works from the connector's list
 * of found monitors instead and may assign one to a slot. The status labels double as state: their
 * text is read back and compared with the translated words to decide the next change.
 */
#include "app/connections/ant_heart_rate.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/ble_status_labels.h"
#include "app/connections/discovery_periods.h"
#include "app/connections/notification_processor.h"
#include "app/connections/reconnect.h"
#include "app/connections/sensor_notifications.h"
#include "app/shell/rider_display_worker.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/driver_clock.h"
#include "devices/local_time.h"
#include "devices/my_bluetooth_le.h"
#include "foundation/translation.h"
#include "platform/ble/ble_clock.h"

#include <QDateTime>

namespace {

QString connectedText() { return translation::get(1174, "connected"); }
QString disconnectedText() { return translation::get(1177, "disconnected"); }

// "ANT+ 123" stands for monitor 123 only: the whole number after "ANT+ ".
bool isAntPlusNumber(const QString& id, int number) {
  const QString prefix = QStringLiteral("ANT+ ");
  const int at = id.indexOf(prefix);
  if (at < 0) return false;
  int end = at + prefix.size();
  while (end < id.size() && id[end].isDigit() && id[end].unicode() <= 127) ++end;
  // For "ANT+ 123" at is 0 and end stops at 8, so this cuts out "123"; monitor 12 does not match
  // it.
  const QString digits = id.mid(at + prefix.size(), end - at - prefix.size());
  bool ok = false;
  // toInt yields 0 when there are no digits or the number overflows, so without ok a bare "ANT+ "
  // would match number 0.
  return digits.toInt(&ok) == number && ok;
}

}  // namespace

TAntHeartRate::TAntHeartRate(TReconnectCore& core) : c_(core) {}

qint64 TAntHeartRate::secondsSince(double date, qint64 nowMs) const {
  // A date of 0 or below holds no time; the huge result exceeds every limit it is compared with,
  // so such a monitor counts as silent.
  if (date <= 0) return std::numeric_limits<qint64>::max() / 2;
  // The division drops the fraction: 30999 ms gives 30, which is still below the 31 s limit.
  return TDriverClock::msBetween(date, TDriverClock::dateOf(nowMs)) / 1000;
}

QString TAntHeartRate::lastBeatText(int rider) const {
  const double date = rider == 1 ? c_.ant->getHRMRiderLastBeat1() : c_.ant->getHRMRiderLastBeat2();
  // Turns the connector's date back into the millisecond count that dateOf takes; QDateTime then
  // shows it in local time.
  const qint64 ms = TDriverClock::msBetween(TDriverClock::dateOf(0), date);
  return QDateTime::fromMSecsSinceEpoch(ms).toString("hh:mm:ss");
}

void TAntHeartRate::startOrResetAntPlus() {
  // A missing connector takes the same path as a failed start, so the rider sees the message in
  // both cases.
  if (c_.ant && c_.ant->startOrResetAntPlus()) return;
  c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                          translation::get(2194, "Connection to ANT+ not successful. Is the ANT+ USB-stick installed?"));
  for (int rider : {1, 2}) {
    // Only a ticked slot whose label names an ANT+ monitor gets the stick warning; a Bluetooth
    // belt's status stays as it is.
    if (!c_.label(rider, TSlotKind::bpm).contains("ANT+") || !c_.ticked(rider, TSlotKind::bpm)) continue;
    c_.labels.addNewElementWithColor(TDeviceSlots::controls(rider, TSlotKind::bpm).statusLabel,
                                     translation::get(2195, "Check USB ANT+ Stick"), TMyBluetoothLE::errorColor);
  }
}

void TAntHeartRate::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(23, [this] {
    if (c_.ant && c_.ant->isRunning()) processANTHRM();
  });
}

bool TAntHeartRate::processRider(int rider, qint64 nowMs, bool& sampleDue) {
  TAntPlusConnector& ant = *c_.ant;
  const bool one = rider == 1;
  // A rider without an ANT+ monitor reports "not silent" and so cannot cause a receiver reset.
  if (!(one ? ant.hasHRMRider1ID() : ant.hasHRMRider2ID())) return false;
  const TSlotControls ctl = TDeviceSlots::controls(rider, TSlotKind::bpm);
  TRiderGrid& g = c_.processor.grid(rider);
  const qint64 silentFor = secondsSince(one ? ant.getHRMRiderLastBeat1() : ant.getHRMRiderLastBeat2(), nowMs);
  // Silence is judged by the last beat's age; "connected" keeps its minute.
  const bool connected = (one ? ant.isHRMRider1Connected() : ant.isHRMRider2Connected()) &&
                         silentFor < kSilentSeconds;
  if (connected) {
    const int v = one ? ant.getHRMRider1() : ant.getHRMRider2();
    // Leaves before sampleDue, the status label and the grid are touched, so this value changes
    // nothing on screen.
    if (v == -2) return false;
    // Heart rate asks for a training sample only when the rider has neither power nor cadence. The
    // flag is set here but not cleared, so one such rider is enough and two still give one sample.
    if (!g.hasWatt && !g.hasRPM) sampleDue = true;
    const bool searching = one ? ant.searchHRM1() : ant.searchHRM2();
    const QString status = c_.labels.getCurrentText(ctl.statusLabel);
    if (v != -1 && searching) {
      TBleLog::connectionsInfo(one ? "Found ANT+ HRM1" : "Found ANT+ HRM2");
      std::atomic<bool>& antPlusHRM = c_.processor.rider(rider).antPlusHRM;
      // The grid is rearranged only when the heart-rate field or its ANT+ mark is new, not each
      // time a search ends.
      if (!g.hasBPM || !antPlusHRM) {
        g.hasBPM = true;
        antPlusHRM = true;
        c_.processor.rearrange(rider);
      }
      one ? ant.setSearchHRM1(false) : ant.setSearchHRM2(false);
      c_.labels.addNewElementWithColor(ctl.statusLabel, connectedText(), TMyBluetoothLE::connectedColor);
      // The search flag was cleared above, so later passes skip this branch and the monitor is
      // counted off once per search.
      --c_.state.searchBPMDevices;
    } else if (v > 0 && status == disconnectedText()) {
      c_.labels.addNewElementWithColor(ctl.statusLabel, connectedText(), TMyBluetoothLE::connectedColor);
    }
    c_.sensors.showHeartRate(rider, v, TLocalTime::dateOf(nowMs), false);
    return false;
  }
  // Reached when the connector reports no connection although the last beat is recent, say 20 s
  // old: the last value and status stay until 31 s have passed.
  if (silentFor < kSilentSeconds) return false;
  // Tests for the placeholder first, so a monitor that stays silent does not mark the row as
  // changed on every pass.
  if (g.get(TRiderGrid::heartRate, TRiderGrid::current).textX != "?") {
    TRiderGridCell cell("?", TRiderGrid::kLightGray);
    cell.value = 0;
    g.set(TRiderGrid::heartRate, TRiderGrid::current, cell);
    g.hasRow0Changes = true;
  }
  const QString status = c_.labels.getCurrentText(ctl.statusLabel);
  // Only a slot that was connected turns to "disconnected", the word that the connected branch
  // looks for when beats return.
  if (status == connectedText())
    c_.labels.addNewElementWithColor(ctl.statusLabel, disconnectedText(), TMyBluetoothLE::errorColor);
  else if (status != disconnectedText())
    c_.labels.addNewElementWithColor(ctl.statusLabel, translation::get(1178, "not connected"),
                                     TUpdateLabel::kStyleColor);
  return true;
}

void TAntHeartRate::processANTHRM() {
  if (!c_.ant) return;
  const qint64 nowMs = c_.clock.nowMs();
  bool sampleDue = false;
  // Both riders are processed before either result is used, so a silent first monitor does not
  // hold up the second rider's values.
  const bool silent1 = processRider(1, nowMs, sampleDue);
  const bool silent2 = processRider(2, nowMs, sampleDue);
  if (sampleDue && c_.processor.ride.combineTrainingValues)
    c_.processor.ride.combineTrainingValues(TLocalTime::dateOf(nowMs));
  // One silent monitor is enough for a reset, but the last init must be more than 60 whole seconds
  // ago: at 60 this returns, at 61 it goes on.
  if (!(silent1 || silent2) || secondsSince(c_.ant->lastInit(), nowMs) <= kResetSeconds) return;
  // processRider reports silence only for a rider with a monitor, so the last branch below stands
  // for rider 2 alone.
  const bool has1 = c_.ant->hasHRMRider1ID(), has2 = c_.ant->hasHRMRider2ID();
  QString line = "Last HRM-Info ";
  if (has1 && has2) line += lastBeatText(1) + "/" + lastBeatText(2) + " -> startOrResetAntPlus (1a)";
  else if (has1) line += lastBeatText(1) + " -> startOrResetAntPlus (1b)";
  else line += lastBeatText(2) + " -> startOrResetAntPlus (1c)";
  TBleLog::connectionsInfo(line);
  startOrResetAntPlus();
}

void TAntHeartRate::endOfPeriod() {
  if (!c_.ant) return;
  const int count = c_.ant->hrmCount();
  TBleLog::connectionsInfo("Found " + QString::number(count) + " ANT+ devices");
  QString newId;
  // The connector may count more monitors than it has slots for; the limit keeps hrmID within
  // them.
  for (int i = 0; i < std::min(count, TAntPlusConnector::kSlots); ++i) {
    const int number = c_.ant->hrmID(i);
    bool known = false;
    {
      // The lock covers both the lookup and the add, so no other holder can store the same monitor
      // in between. It is released before the labels and hooks are used.
      auto lock = c_.devices.lock();
      for (int d = 0; d < c_.devices.count() && !known; ++d) {
        const TDevice* device = c_.devices.at(d);
        known = device->isAntPlus && isAntPlusNumber(device->getDeviceID(), number);
      }
      if (!known) {
        // Each new monitor is stored, but newId keeps just the last: of three new ones, the third
        // is offered to a slot.
        newId = "ANT+ " + QString::number(number);
        c_.devices.add(std::make_unique<TDevice>(TDeviceType::HEARTBEAT, newId, QString()));
      }
    }
    if (known) {
      TBleLog::connectionsInfo("ANT+ " + QString::number(number) + " known yet");
      continue;
    }
    c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                            c_.labels.getCurrentText(TBleStatusLabels::connectionsStatusLabel) + " " +
                                QString::number(number));
    if (c_.hooks.enableConnectionsSave) c_.hooks.enableConnectionsSave();
  }
  if (!newId.isEmpty()) {
    if (c_.hooks.fillConnectionsCombos) c_.hooks.fillConnectionsCombos();
    int rider = 0;
    // An enabled reconnect button marks the slot that takes the monitor; rider 1 goes first when
    // both are enabled.
    if (c_.buttons.enabled(TDeviceSlots::controls(1, TSlotKind::bpm).reconnectButton)) rider = 1;
    else if (c_.buttons.enabled(TDeviceSlots::controls(2, TSlotKind::bpm).reconnectButton)) rider = 2;
    // Without such a slot the monitors stay stored and can be picked in the refilled combos.
    if (rider == 0) return;
    const TSlotControls ctl = TDeviceSlots::controls(rider, TSlotKind::bpm);
    c_.labels.addNewElement(ctl.nameLabel, newId);
    c_.labels.addNewElementWithColor(ctl.statusLabel, connectedText(), TMyBluetoothLE::connectedColor);
    c_.labels.addNewElement(ctl.combo, newId);
    c_.boxes.addNewElement(ctl.checkBox);
    rider == 1 ? c_.ant->setHRMRider1ID(newId) : c_.ant->setHRMRider2ID(newId);
    if (c_.processor.enableRiderDisplay) c_.processor.enableRiderDisplay();
    // The slot's button ends the ANT+ search.
    c_.reconnect->btConnectionsBPM1ReconnectClick(ctl.reconnectButton);
    return;
  }
  // Gets here only when the period brought no new monitor; known ones do not prevent the restart.
  const qint64 nowMs = c_.clock.nowMs();
  if (secondsSince(c_.ant->lastInit(), nowMs) <= kSearchResetSeconds) return;
  const bool has1 = c_.ant->hasHRMRider1ID(), has2 = c_.ant->hasHRMRider2ID();
  if (has1 && has2)
    TBleLog::connectionsInfo("Last HRM-Info " + lastBeatText(1) + "/" + lastBeatText(2) + " -> startOrResetAntPlus (2a)");
  else if (has1)
    TBleLog::connectionsInfo("Last HRM-Info " + lastBeatText(1) + " -> startOrResetAntPlus (2b)");
  else if (has2)
    TBleLog::connectionsInfo("Last HRM-Info " + lastBeatText(2) + " -> startOrResetAntPlus (2c)");
  startOrResetAntPlus();
}
