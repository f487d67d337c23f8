/*
 * Runs a device search in periods, one for each timer tick. A tick goes either to
 * continueBLESearch, which starts the next scan, or, after too many ticks of a Reconnect All, to
 * missingDevices and finishMissing, which ask about the devices not found. The answers come back
 * through skipMissingDevices, continueSearchAfterQuestion and useOtherIdentifier; each resets the
 * retry count and resumes the search. They share the counters and the reconnect list in c_.state
 * and the manager's service list, whose first entry is the service a reconnect is searching.
 */
#include "app/connections/discovery_periods.h"

#include "app/connections/ant_heart_rate.h"
#include "app/connections/ble_search_state.h"
#include "app/connections/ble_status_labels.h"
#include "app/connections/reconnect.h"
#include "app/connections/search_new.h"
#include "app/connections/slot_connector.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/driver_clock.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/main_thread.h"
#include "foundation/performance_info.h"
#include "foundation/translation.h"
#include "platform/ble/ble_clock.h"

namespace {

bool isTrainerService(const QUuid& s) {
  return s == TRAINER_SERVICE_STANDARD || s == TRAINER_SERVICE_TACX || s == TRAINER_SERVICE_CYCLEOPS ||
         s == TRAINER_SERVICE_BKOOL || s == TRAINER_SERVICE_WAHOO;
}

constexpr TSlotKind kCadenceKinds[] = {TSlotKind::rpm, TSlotKind::rpmII};

}  // namespace

TDiscoveryPeriods::TDiscoveryPeriods(TReconnectCore& core) : c_(core) {}

void TDiscoveryPeriods::enableBLETimer() {
  // exchange returns the former value, so a repeated call ends here and the hook and the log line
  // run once per change.
  if (enabled_.exchange(true)) return;
  if (c_.hooks.setBleTimerEnabled) c_.hooks.setBleTimerEnabled(true);
  TBleLog::connectionsInfo(c_.state.antPlusSearchActivated ? "enable ANT-Timer" : "enable BLE-Timer");
}

void TDiscoveryPeriods::disableBLETimer() {
  if (!enabled_.exchange(false)) return;
  if (c_.hooks.setBleTimerEnabled) c_.hooks.setBleTimerEnabled(false);
  TBleLog::connectionsInfo(c_.state.antPlusSearchActivated ? "disable BLE and ANT-Timer" : "disable BLE-Timer");
}

// begin is the clock value taken at the start of the tick. missingDevices carries it across the
// threads, so the entry also covers the time spent trying the trainers.
void TDiscoveryPeriods::addPerformance(const QString& name, qint64 begin) {
  if (c_.performanceInfo)
    c_.performanceInfo->addEntry(name, TDriverClock::dateOf(begin), TDriverClock::dateOf(c_.clock.nowMs()));
}

// ------------------------------------------------------------ end of a period

void TDiscoveryPeriods::bleTimerTimer() {
  // Drops a tick that arrives after the timer was switched off or while the connection thread is
  // still trying trainers for missingDevices.
  if (!enabled_ || missingPending_) return;
  const qint64 begin = c_.clock.nowMs();
  c_.search.addConnectionsProgress(10, QString());
  // During an ANT+ search the tick belongs to the heart-rate part alone: no Bluetooth scan is
  // started and no retry is counted.
  if (c_.state.antPlusSearchActivated) {
    if (c_.antHeartRate) c_.antHeartRate->endOfPeriod();
    addPerformance("ANT-Timer", begin);
    return;
  }
  // A Search New (and a one-slot reconnect) keeps Reconnect All disabled
  // and never asks.
  if (c_.buttons.enabled(TConnectionButtons::kReconnectAll)) {
    // Ticks of the pre-search do not count as retries. With a maximum of 3, the first two counted
    // ticks search on and the third leads to the question.
    if (!c_.state.inPreBLESearch) ++c_.state.reconnectAllRetries;
    const bool antSearch = c_.ant && (c_.ant->searchHRM1() || c_.ant->searchHRM2());
    // With neither a Bluetooth service nor an ANT+ search left there is nothing to ask about, so
    // the tick goes to continueBLESearch, which can end the reconnect.
    const bool nothingLeft = c_.manager.bluetoothLEDeviceTypeList.count() == 0 && !antSearch;
    if (c_.state.reconnectAllRetries >= c_.state.maxReconnectAllRetries && !nothingLeft) {
      missingDevices(begin);
      return;
    }
  }
  continueBLESearch();
  addPerformance("BLE-Timer", begin);
}

QString TDiscoveryPeriods::slotText(int rider, TSlotKind kind) const {
  const TSlotControls ctl = TDeviceSlots::controls(rider, kind);
  return getSlotDeviceText(c_.labels.getCurrentText(ctl.combo), c_.labels.getCurrentText(ctl.nameLabel));
}

// Matches by part of the text, since an entry and a label may carry the same identifier with
// different text around it. Entry "Strap 12:34" matches label "12:34" in both modes; entry "12:34"
// matches label "Strap 12:34" only when oneWay is false. Empty texts are excluded because each
// string contains the empty one.
bool TDiscoveryPeriods::inReconnectList(const QString& label, bool oneWay) const {
  if (label.isEmpty()) return false;
  for (const QString& entry : c_.state.bleReconnectList.toList())
    if (entry.contains(label) || (!oneWay && label.contains(entry) && !entry.isEmpty())) return true;
  return false;
}

void TDiscoveryPeriods::removeFromReconnectList(const QString& label, bool oneWay) {
  if (label.isEmpty()) return;
  const QStringList entries = c_.state.bleReconnectList.toList();
  // Goes backwards through a copy, so that a removal does not shift the entries still to be
  // visited. The test must stay the same as in inReconnectList, or an entry found there could not
  // be removed here.
  for (int i = entries.size() - 1; i >= 0; --i) {
    const QString& entry = entries[i];
    if (entry.contains(label) || (!oneWay && !entry.isEmpty() && label.contains(entry)))
      c_.state.bleReconnectList.removeAtIf(i, entry);
  }
}

void TDiscoveryPeriods::missingDevices(qint64 begin) {
  // Stopped first, so that no tick starts another scan while trainers are tried or the question is
  // open. continueBLESearch switches it on again.
  disableBLETimer();
  const QUuid first = c_.manager.bluetoothLEDeviceTypeList.first();
  // Only after a search for a power service can the rider's trainer stand in for the missing
  // device; for other services the question is prepared at once.
  const bool powerService = first == POWER_SERVICE_CP || first == POWER_SERVICE_FTMS;
  bool tryTrainer[2] = {false, false};
  for (int rider : {1, 2})
    tryTrainer[rider - 1] = powerService && (inReconnectList(c_.label(rider, TSlotKind::power)) ||
                                             inReconnectList(c_.label(rider, TSlotKind::powerII), rider == 2));
  if (!tryTrainer[0] && !tryTrainer[1]) {
    finishMissing(begin, false, false);
    return;
  }
  // The rider's trainer may serve the power slot; connecting it is radio
  // work for the connection thread, the question follows on the main thread.
  missingPending_ = true;
  c_.connector.post([this, begin, tryTrainer1 = tryTrainer[0], tryTrainer2 = tryTrainer[1]] {
    // The && keeps a rider whose power slots are not missing from having a trainer connected. The
    // riders are tried one after the other.
    const bool serves1 = tryTrainer1 && c_.connector.newPowerDeviceTrainer(1, true, true);
    const bool serves2 = tryTrainer2 && c_.connector.newPowerDeviceTrainer(2, true, true);
    TMainThread::queue([this, begin, serves1, serves2] {
      missingPending_ = false;
      finishMissing(begin, serves1, serves2);
    });
  });
}

// Collects the names of the missing devices in text. An empty text means that there is nothing to
// ask and the search goes on; otherwise the scan stops and the question is shown. The two flags
// tell which riders now get their power from the trainer.
void TDiscoveryPeriods::finishMissing(qint64 begin, bool trainerServes1, bool trainerServes2) {
  QString text;
  int count = 0;
  const auto list = [&](int rider, TSlotKind kind) {
    // The count only chooses between the singular and the plural wording of the question.
    ++count;
    text += slotText(rider, kind);
  };
  if (c_.ant && c_.ant->searchHRM1()) list(1, TSlotKind::bpm);
  if (c_.ant && c_.ant->searchHRM2()) list(2, TSlotKind::bpm);
  if (c_.manager.bluetoothLEDeviceTypeList.count() == 0) {
    TBleLog::info("skip exception: the list of searched services is empty");
    // Throws away the ANT+ names gathered above as well, so the empty text leads to
    // continueBLESearch without a question.
    text.clear();
  } else {
    const QUuid first = c_.manager.bluetoothLEDeviceTypeList.first();
    const auto listIfWanted = [&](int rider, TSlotKind kind, bool oneWay = false) {
      if (inReconnectList(c_.label(rider, kind), oneWay)) list(rider, kind);
    };
    if (first == HR_SERVICE) {
      listIfWanted(1, TSlotKind::bpm);
      listIfWanted(2, TSlotKind::bpm);
    } else if (first == RPM_SERVICE || first == CORE_SERVICE) {
      for (TSlotKind kind : kCadenceKinds)
        for (int rider : {1, 2}) listIfWanted(rider, kind);
    }
    if (first == POWER_SERVICE_CP || first == POWER_SERVICE_FTMS) {
      const bool serves[2] = {trainerServes1, trainerServes2};
      for (int rider : {1, 2}) {
        const QString power = c_.label(rider, TSlotKind::power);
        const QString second = c_.label(rider, TSlotKind::powerII);
        if (serves[rider - 1]) {
          // The trainer now delivers this rider's power, so both power entries leave the list and
          // neither is named in the question.
          removeFromReconnectList(power);
          removeFromReconnectList(second, rider == 2);
          continue;
        }
        listIfWanted(rider, TSlotKind::power);
        listIfWanted(rider, TSlotKind::powerII, rider == 2);
      }
    }
    // Not an else branch: one service can serve both power meters and trainers, and then the
    // missing slots of both kinds belong in the same question.
    if (isTrainerService(first)) {
      for (int rider : {1, 2}) {
        // The same trainer stored for both riders is named once.
        const QString t = slotText(rider, TSlotKind::trainer);
        if (inReconnectList(c_.label(rider, TSlotKind::trainer)) && !text.contains(t)) list(rider, TSlotKind::trainer);
      }
    }
  }
  if (text.isEmpty()) {
    // Reached, for example, when trainers took over the missing power slots. The timer has been
    // off since missingDevices, and this call starts it again if devices are still to be found.
    continueBLESearch();
    addPerformance("BLE-Timer", begin);
    return;
  }
  c_.manager.cancelDiscovery(false);
  // Must come before the count below: only identifiers that are not among the known devices may
  // suggest that a device has changed its identifier.
  removeKnownFromSkipped();
  const bool othersSeen = c_.manager.skippedInThisSearch.count() > 0;
  QString question = count < 2 ? translation::get(3043, "Should I skip the following device")
                               : translation::get(3005, "Should I skip the following devices");
  question += " " + text + " ";
  question += othersSeen ? translation::get(3110, "? We found other Bluetooth-IDs, should we use this??")
                         : translation::get(3006, "?");
  // 94 offers to use another identifier that was seen, 2 only to skip the missing devices.
  const int code = othersSeen ? 94 : 2;
  if (c_.hooks.showQuestion) c_.hooks.showQuestion(question, code, code);
  c_.search.addConnectionsProgress(100, translation::get(2136, "Can´t find") + " " + text + " " +
                                            translation::get(2137, "."));
  addPerformance("BLE-Timer", begin);
}

// ------------------------------------------------------------- next period

void TDiscoveryPeriods::continueSearchAfterQuestion() {
  // Gives the missing devices a full new round of ticks before the question can come again.
  c_.state.reconnectAllRetries = 0;
  // ANT+ is restarted only if a rider's heart-rate search was still open; then the search is
  // switched on for each rider that has an index.
  if (c_.ant && (c_.ant->searchHRM1() || c_.ant->searchHRM2())) {
    if (c_.ant->hasHRMRider1Index()) {
      ++c_.state.searchBPMDevices;
      c_.ant->setSearchHRM1(true);
    }
    if (c_.ant->hasHRMRider2Index()) {
      ++c_.state.searchBPMDevices;
      c_.ant->setSearchHRM2(true);
    }
    TBleLog::connectionsInfo("startOrResetAntPlus (8)");
    if (c_.antHeartRate) c_.antHeartRate->startOrResetAntPlus();
  }
  continueBLESearch();
}

void TDiscoveryPeriods::continueBLESearch() {
  TBluetoothUUIDsList& services = c_.manager.bluetoothLEDeviceTypeList;
  // Chooses between two ways to search. A reconnect keeps to the first service until its devices
  // are found or skipped; a Search New moves on to another service with each period. An empty
  // service list also counts as a reconnect, so the second half can rely on at least one entry.
  const bool reconnect = !c_.buttons.enabled(TConnectionButtons::kSearchNew) || services.count() == 0 ||
                         c_.state.preBLESearch;
  if (reconnect) {
    // When the counters say that nothing is left to find, leftover entries must go too, or the
    // test below would not see the end of the reconnect.
    if (c_.state.remainSearchNumber() == 0) c_.state.bleReconnectList.clear();
    const bool antSearch = c_.ant && (c_.ant->searchHRM1() || c_.ant->searchHRM2());
    if (c_.state.bleReconnectList.count() == 0 && !antSearch) {
      disableBLETimer();
      c_.state.inPreBLESearch = false;
      c_.reconnect->enableReconnectRemoveButtons();
      c_.reconnect->finishConnectionsReconnect(translation::get(1185, "Finish Reconnect!"));
      return;
    }
    try {
      c_.state.lastConCounter = 0;
      // Needed here because missingDevices may have stopped the timer. It comes before the scan,
      // so the ticks go on even if starting the scan fails.
      enableBLETimer();
      TBleLog::connectionsInfo("continue search for " + c_.state.getSearchNumbersAsString(false));
      const QString total = c_.state.getSearchNumbersAsString(true);
      if (!c_.state.preBLESearch)
        c_.labels.addNewElement(TConnectionButtons::kReconnectAll,
                                translation::get(1169, "Stop Reconnect All") + " (" + total + ")");
      const QString searchFor = translation::get(1810, "Search for") + " ";
      if (services.count() == 0)
        c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                                searchFor + translation::get(1755, "Heartrate-Sensor ANT+"));
      else
        c_.labels.addNewElement(TBleStatusLabels::connectionsStatusLabel,
                                searchFor + getSearchedDevicesText(services.first()));
      c_.reconnect->animateButtonDots(TConnectionButtons::kReconnectSome,
                                      " " + translation::get(1168, "Reconnect All") + " (" + total + ")");
      // Without a service no scan starts, but the running timer still brings the ticks that limit
      // the ANT+ search.
      if (services.count() > 0) {
        const QUuid first = services.first();
        c_.state.lastReconnectUUID.set(first);
        c_.manager.startDiscovery(first);
        if (c_.hooks.periodStarted) c_.hooks.periodStarted();
      }
    } catch (const std::exception& e) {
      TBleLog::connectionsInfo(QString("Strange error (todo 2): ") + e.what());
    }
    return;
  }
  try {
    c_.state.lastConCounter = 0;
    enableBLETimer();
    QString text = c_.labels.getCurrentText(TConnectionButtons::kReconnectSome);
    // The longest ending has to go first. Removing " ." first would turn "Search ..." into
    // "Search..", and the leftover dots would stay in front of the new animation.
    text.remove(" ...").remove(" ..").remove(" .");
    c_.reconnect->animateButtonDots(TConnectionButtons::kReconnectSome, text);
    const QList<QUuid> list = services.toList();
    int index = c_.state.searchBluetoothLEDeviceTypeIndex;
    if (list.size() > 1) {
      // Steps to the next service and wraps around: with three services, index 0 goes to 1 and
      // index 2 back to 0. A single service is not advanced and is simply scanned again.
      index = index + 1 >= list.size() ? 0 : index + 1;
      c_.state.searchBluetoothLEDeviceTypeIndex = index;
      c_.manager.cancelDiscovery(false);
      const QUuid current = list[index];
      // Cycling Power is announced as a trainer search too, because some trainers are found under
      // that service.
      if (isTrainerService(current) || current == POWER_SERVICE_CP) {
        QString suffix;
        if (current == TRAINER_SERVICE_TACX) suffix = " - TACX";
        else if (current == TRAINER_SERVICE_CYCLEOPS) suffix = " - SARIS/CYCLEOPS";
        else if (current == TRAINER_SERVICE_BKOOL) suffix = " - BKOOL";
        else if (current == POWER_SERVICE_CP) suffix = " - WAHOO";
        c_.search.addConnectionsProgress(10, translation::get(2140, "BluetoothLE enabled - Search") + " " +
                                                 translation::get(1159, "Trainer (Bike)") + suffix);
      }
    }
    // With a single service the index was not advanced and may still come from a longer list, so
    // it is brought back into range.
    if (index < 0 || index >= list.size()) index = 0;
    c_.manager.startDiscovery(list[index]);
    if (c_.hooks.periodStarted) c_.hooks.periodStarted();
  } catch (const std::exception& e) {
    TBleLog::connectionsInfo(QString("Strange error (todo 1): ") + e.what());
  }
}

// ------------------------------------------------------------------- texts

QString TDiscoveryPeriods::getSearchedDevicesText(const QUuid& service) const {
  // Builds the list of devices that a scan for service can still find. Each name is added with a
  // leading ", ", and the first of these is cut off at the end: ", A, B" becomes "A, B".
  QString text;
  const auto take = [&](int rider, TSlotKind kind, TDeviceType type, bool (*fits)(const TDevice&)) {
    // Leaves out slots that are not ticked, are already connected or have no stored device. The
    // result tells trainerOrPower whether the slot was named.
    if (!c_.ticked(rider, kind) || c_.hasDevice(rider, kind)) return false;
    const QString label = c_.label(rider, kind);
    if (label.isEmpty()) return false;
    if (fits) {
      // The lock is held until fits has read the flags, because d points into the shared device
      // list.
      auto lock = c_.devices.lock();
      const TDevice* d = c_.devices.getDevice(type, TDeviceList::parseDeviceIdentifier(label), true);
      if (!d || !fits(*d)) return false;
    }
    text += ", " + c_.labels.getCurrentText(TDeviceSlots::controls(rider, kind).combo);
    return true;
  };
  using TFits = bool (*)(const TDevice&);
  // The power slot is tried only if the rider's trainer slot was not named, so a rider appears at
  // most once. A null power test means that the service has no power slots to offer.
  const auto trainerOrPower = [&](TFits trainer, TFits power) {
    for (int rider : {1, 2})
      if (!take(rider, TSlotKind::trainer, TDeviceType::TRAINER, trainer) && power)
        take(rider, TSlotKind::power, TDeviceType::POWER, power);
  };
  const auto cadence = [&](TFits fits) {
    for (TSlotKind kind : kCadenceKinds)
      for (int rider : {1, 2}) take(rider, kind, TDeviceType::RPM, fits);
  };
  if (service == TRAINER_SERVICE_TACX) {
    trainerOrPower([](const TDevice& d) { return d.hasTrainerServiceTacx; }, nullptr);
  } else if (service == TRAINER_SERVICE_CYCLEOPS) {
    trainerOrPower([](const TDevice& d) { return d.hasTrainerServiceCycleOps; }, nullptr);
  } else if (service == TRAINER_SERVICE_BKOOL) {
    trainerOrPower([](const TDevice& d) { return d.hasTrainerServiceBkool; }, nullptr);
  } else if (service == TRAINER_SERVICE_STANDARD) {
    trainerOrPower([](const TDevice& d) { return d.hasTrainerServiceStandard; },
                   [](const TDevice& d) { return d.hasPowerReadServiceFTMS; });
  } else if (service == POWER_SERVICE_CP) {
    trainerOrPower([](const TDevice& d) { return d.hasTrainerServiceWahoo; },
                   [](const TDevice& d) { return d.hasPowerReadService; });
  } else if (service == HR_SERVICE) {
    for (int rider : {1, 2}) take(rider, TSlotKind::bpm, TDeviceType::HEARTBEAT, nullptr);
  } else if (service == RPM_SERVICE) {
    // Sensors with a service of their own are left out here; the branches below name them when
    // that service is searched.
    cadence([](const TDevice& d) {
      return !d.isCoreSensor && !d.isShimanoSensor && !d.isZwiftClickSensor && !d.isTrainRedSensor &&
             !d.isMoxySensor;
    });
  } else if (service == CORE_SERVICE) {
    cadence([](const TDevice& d) { return d.isCoreSensor; });
  } else if (service == SHIMANO_SERVICE) {
    cadence([](const TDevice& d) { return d.isShimanoSensor; });
  } else if (service == ZWIFT_CLICK_SERVICE) {
    cadence([](const TDevice& d) { return d.isZwiftClickSensor; });
  } else if (service == TRAIN_RED_SERVICE) {
    cadence([](const TDevice& d) { return d.isTrainRedSensor; });
  } else if (service == MOXY_SERVICE) {
    cadence([](const TDevice& d) { return d.isMoxySensor; });
  }
  if (text.startsWith(", ")) text.remove(0, 2);
  return text.isEmpty() ? translation::get(1811, "additional devices") : text;
}

// The trailing space separates names that are strung together. Label "12:34" gives "12:34 " with
// an empty combo, "Strap 12:34 " with combo "Strap 12:34", and "12:34-Strap " with combo "Strap".
QString TDiscoveryPeriods::getSlotDeviceText(const QString& combo, const QString& label) {
  const QString c = combo.trimmed();
  // An empty combo names nothing: the label alone.
  if (c.isEmpty() || c == label) return label + " ";
  if (combo.contains(label) || label.contains(combo)) return combo + " ";
  return label + "-" + combo + " ";
}

QString TDiscoveryPeriods::getSlotDeviceTextWithType(TDeviceType type, const QString& combo,
                                                     const QString& label) const {
  const QString c = combo.trimmed();
  QString text;
  if (c.isEmpty() || c == label) {
    text = label + " ";
  } else if (combo.contains(label) || label.contains(combo)) {
    text = combo + " ";
  } else {
    QString cleaned = label;
    // 16 is the length of the searched text with its trailing space. Without it the label may
    // prove to be part of the combo, and then the combo alone is enough.
    const int at = cleaned.indexOf("ChangYow ADIDAS ");
    if (at >= 0) cleaned.remove(at, 16);
    text = combo.contains(cleaned) ? combo : cleaned + "-" + combo + " ";
  }
  // Held to the end of the method, since d points into the device list while the type's name is
  // read.
  auto lock = c_.devices.lock();
  if (const TDevice* d = c_.devices.getDevice(type, label, false)) text = d->getDeviceTypeDisplay() + " " + text;
  return text;
}

// Afterwards the skipped list holds only identifiers unknown to the device list, which is what
// finishMissing counts. It runs backwards so that removals leave the remaining indexes valid.
void TDiscoveryPeriods::removeKnownFromSkipped() {
  const QStringList skipped = c_.manager.skippedInThisSearch.toList();
  for (int i = skipped.size() - 1; i >= 0; --i)
    if (c_.devices.containsID(skipped[i])) c_.manager.skippedInThisSearch.removeAtIf(i, skipped[i]);
}

// ----------------------------------------------------------------- answers

void TDiscoveryPeriods::skipMissingDevices() {
  TBleSearchState& s = c_.state;
  if (c_.ant) {
    // A strap that is given up must also leave searchBPMDevices, or the count could stay above
    // zero and keep the heart-rate service in the search.
    if (c_.ant->searchHRM1()) {
      c_.ant->setSearchHRM1(false);
      c_.ant->setHRMRider1ID(QString());
      --s.searchBPMDevices;
    }
    if (c_.ant->searchHRM2()) {
      c_.ant->setSearchHRM2(false);
      c_.ant->setHRMRider2ID(QString());
      --s.searchBPMDevices;
    }
  }
  const QUuid first = c_.manager.bluetoothLEDeviceTypeList.first();
  // Without a Bluetooth service only the ANT+ part above applies, and the search goes on from
  // there.
  if (!first.isNull()) {
    // Drops the slot's entry; true when it had one.
    const auto drop = [&](int rider, TSlotKind kind) {
      const QString label = c_.label(rider, kind);
      if (!inReconnectList(label)) return false;
      removeFromReconnectList(label);
      return true;
    };
    // Lowers the counter for each slot that had an entry and ends the search for the service when
    // none is left. With a counter of 2 and entries for both riders it falls to 0 and the service
    // is removed; with one entry it stays at 1 and the service too.
    const auto row = [&](std::initializer_list<TSlotRef> refs, std::atomic<int>& counter) {
      for (const TSlotRef& r : refs)
        if (drop(r.rider, r.kind)) --counter;
      if (counter < 1) s.removeDiscoverDeviceType(first);
    };
    // The sensor services below all use the same four RPM slots and differ only in the counter
    // they lower.
    const std::initializer_list<TSlotRef> cadenceSlots = {
        {1, TSlotKind::rpm}, {1, TSlotKind::rpmII}, {2, TSlotKind::rpm}, {2, TSlotKind::rpmII}};
    if (first == HR_SERVICE) {
      row({{1, TSlotKind::bpm}, {2, TSlotKind::bpm}}, s.searchBPMDevices);
    } else if (first == RPM_SERVICE) {
      row(cadenceSlots, s.searchRPMDevices);
    } else if (first == ZWIFT_CLICK_SERVICE) {
      row(cadenceSlots, s.searchZwiftClickDevices);
    } else if (first == TRAIN_RED_SERVICE) {
      row(cadenceSlots, s.searchTrainRedDevices);
    } else if (first == MOXY_SERVICE) {
      row(cadenceSlots, s.searchMoxyDevices);
    } else if (first == SHIMANO_SERVICE) {
      row(cadenceSlots, s.searchShimanoDevices);
    } else if (first == CORE_SERVICE) {
      row(cadenceSlots, s.searchCoreDevices);
    } else if (first == POWER_SERVICE_CP) {
      // Cycling Power also stands for Wahoo trainers.
      for (int rider : {1, 2})
        if (drop(rider, TSlotKind::trainer)) --s.searchTrainerDevicesWahoo;
      for (const TSlotRef& r : {TSlotRef{1, TSlotKind::power}, TSlotRef{2, TSlotKind::power},
                                TSlotRef{1, TSlotKind::powerII}, TSlotRef{2, TSlotKind::powerII}})
        if (drop(r.rider, r.kind)) --s.searchPowerDevices;
      // Both kinds of device are found under this one service, so it stays until neither a power
      // meter nor a trainer is waited for.
      if (s.searchPowerDevices < 1 && s.searchTrainerDevicesWahoo < 1) s.removeDiscoverDeviceType(first);
    } else if (isTrainerService(first)) {
      for (int rider : {1, 2}) {
        const QString identifier = TDeviceList::parseDeviceIdentifier(c_.label(rider, TSlotKind::trainer));
        if (!drop(rider, TSlotKind::trainer)) continue;
        // The counter follows the device's stored flags and not the service being searched; a
        // trainer with none of the four flags counts as standard.
        auto lock = c_.devices.lock();
        if (c_.devices.hasTrainerServiceTacx(identifier)) --s.searchTrainerDevicesTacx;
        else if (c_.devices.hasTrainerServiceCycleOps(identifier)) --s.searchTrainerDevicesCycleOps;
        else if (c_.devices.hasTrainerServiceBkool(identifier)) --s.searchTrainerDevicesBkool;
        else if (c_.devices.hasTrainerServiceWahoo(identifier)) --s.searchTrainerDevicesWahoo;
        else --s.searchTrainerDevicesStandard;
      }
      // Fitness-machine power meters are searched under the trainers' service.
      if (first == POWER_SERVICE_FTMS)
        for (int rider : {1, 2})
          if (drop(rider, TSlotKind::power)) --s.searchPowerDevicesFTMS;
      // Goes through each trainer service and not just the first, because the counter lowered
      // above may belong to another one.
      const std::pair<std::atomic<int>*, QUuid> counters[] = {
          {&s.searchTrainerDevicesStandard, TRAINER_SERVICE_STANDARD},
          {&s.searchTrainerDevicesTacx, TRAINER_SERVICE_TACX},
          {&s.searchTrainerDevicesCycleOps, TRAINER_SERVICE_CYCLEOPS},
          {&s.searchTrainerDevicesBkool, TRAINER_SERVICE_BKOOL},
          {&s.searchTrainerDevicesWahoo, TRAINER_SERVICE_WAHOO}};
      for (const auto& [counter, service] : counters) {
        // The standard trainer service is shared with power meters: with a trainer count of 0 and
        // a power count of 1 it must stay in the list.
        const bool ftmsPowerLeft = service == POWER_SERVICE_FTMS && s.searchPowerDevicesFTMS > 0;
        if (*counter < 1 && !ftmsPowerLeft && c_.manager.bluetoothLEDeviceTypeList.toList().contains(service))
          s.removeDiscoverDeviceType(service);
      }
    }
  }
  s.reconnectAllRetries = 0;
  continueBLESearch();
}

bool TDiscoveryPeriods::useOtherIdentifier() {
  // The search resumes before anything is renamed, so first below is the head of the service list
  // after this step, and the search goes on even if the method returns false.
  continueSearchAfterQuestion();
  const QUuid first = c_.manager.bluetoothLEDeviceTypeList.first();
  QString oldId;
  if (!first.isNull()) {
    auto lock = c_.devices.lock();
    const std::vector<TDevice*> known = c_.devices.getDeviceList(first);
    QStringList ids;
    for (const TDevice* d : known) {
      const QString id = TDeviceList::parseDeviceIdentifier(d->getDeviceID());
      if (!ids.contains(id)) ids << id;
    }
    // The old identifier is taken only when it is beyond doubt. One device may be known twice, say
    // as trainer and as power meter, and then both entries share one identifier; two different
    // identifiers leave oldId empty and nothing is renamed.
    if ((known.size() == 1 || known.size() == 2) && ids.size() == 1) oldId = ids.first();
  }
  const QString newId = TDeviceList::parseDeviceIdentifier(c_.state.lastDeviceIdentifier.get());
  int changed = 0;
  // Only a whole, non-empty identifier that really differs is replaced.
  if (!oldId.isEmpty() && !newId.isEmpty() && oldId != newId) {
    auto lock = c_.devices.lock();
    for (int i = 0; i < c_.devices.count(); ++i) {
      TDevice* d = c_.devices.at(i);
      if (TDeviceList::parseDeviceIdentifier(d->getDeviceID()) != oldId) continue;
      QString id = d->getDeviceID(), description = d->rawDescription();
      // Exchanges only the identifier and keeps the text around it. The loop does not stop at the
      // first hit, because one device can have several entries.
      id.replace(id.indexOf(oldId), oldId.size(), newId);
      if (const int at = description.indexOf(oldId); at >= 0) description.replace(at, oldId.size(), newId);
      d->setDeviceIDDescription(id, description);
      ++changed;
    }
  }
  if (changed == 0) {
    if (c_.hooks.showInfo)
      c_.hooks.showInfo(translation::get(2349, "Sometimes the bluetooth-IDs are changing in the system and so our "
                                               "search is not successful.|It's necessary to repeat the initial "
                                               "bluetooth-search again for this device.|You can start this in "
                                               "user-profile-dialog. You have to clear all or the not found "
                                               "bluetooth-devices there and start the search again."),
                        TReconnectInfo::information, 0);
    return false;
  }
  // Rebuilds the list from a copy, so the order stays and entries of other devices go back
  // unchanged.
  const QStringList entries = c_.state.bleReconnectList.toList();
  c_.state.bleReconnectList.clear();
  for (QString entry : entries) {
    if (TDeviceList::parseDeviceIdentifier(entry) == oldId) entry.replace(entry.indexOf(oldId), oldId.size(), newId);
    c_.state.bleReconnectList.append(entry);
  }
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::powerII, TSlotKind::rpm,
                           TSlotKind::rpmII, TSlotKind::bpm}) {
      const TSlotControls ctl = TDeviceSlots::controls(rider, kind);
      QString label = c_.labels.getCurrentText(ctl.nameLabel);
      if (TDeviceList::parseDeviceIdentifier(label) != oldId) continue;
      label.replace(label.indexOf(oldId), oldId.size(), newId);
      c_.labels.addNewElement(ctl.nameLabel, label);
      QString combo = c_.labels.getCurrentText(ctl.combo);
      // A combo may show just a name without the identifier; it is then left as it is.
      if (const int at = combo.indexOf(oldId); at >= 0) {
        combo.replace(at, oldId.size(), newId);
        c_.labels.addNewElement(ctl.combo, combo);
      }
      QString stored = c_.deviceSlots.slot(rider, kind).storedIdentifier.get();
      if (const int at = stored.indexOf(oldId); at >= 0) {
        stored.replace(at, oldId.size(), newId);
        c_.deviceSlots.slot(rider, kind).storedIdentifier.set(stored);
      }
    }
  // Runs before saveConnections below, so that the riders' identifiers are already renamed when
  // the connections are saved.
  if (renameRiderDevices) renameRiderDevices(oldId, newId);
  // Emptied so that what this search has already seen or skipped does not hold back the device
  // under its new identifier.
  c_.manager.bleDiscoveredListStep.clear();
  c_.manager.skipInfo.clear();
  c_.manager.skippedInThisSearch.clear();
  if (saveConnections) saveConnections();
  TBleLog::connectionsInfo("Renamed " + oldId + " to " + newId + " (" + QString::number(changed) + ")");
  return true;
}
