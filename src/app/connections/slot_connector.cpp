/*
 * Connects found Bluetooth LE devices to the riders' slots on a worker thread. handOver() leaves
 * one device and post() leaves jobs; processBLEInitialisation() starts a run for them, and an
 * atomic flag allows one run at a time. A run offers the device to the slots whose name label
 * holds its identifier, trainer before power, so that one device can fill the other's empty slot.
 * It then sends a reconnected trainer its target again, works off the jobs and keeps trainers
 * without a target alive. The new...Device() methods share one pattern: make the object, discover
 * its services, put it into the slot, then either lower a search counter or save a first connect.
 */
#include "app/connections/slot_connector.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/combo_options.h"
#include "app/connections/keep_alive_training.h"
#include "app/connections/notification_processor.h"
#include "app/connections/sensor_notifications.h"
#include "devices/ble_log.h"
#include "devices/ble_uuids.h"
#include "devices/bluetooth_le_heartbeat.h"
#include "devices/bluetooth_le_power.h"
#include "devices/bluetooth_le_rpm.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/driver_clock.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "platform/ble/ble_clock.h"
#include "app/connections/connections_common.h"

// Nesting of newPowerDevice()'s fallback on this thread; the fallback starts only at 0.
thread_local int TSlotConnector::powerDepth_ = 0;

namespace {

using connections_common::riderBox;

// A trainer that was never given a power or a grade.
constexpr int kNoGrade = -990;
// Milliseconds since the last keep-alive after which a waiting trainer alone is reason for a run.
// The comparison is strict: at exactly 60000 nothing is due yet.
constexpr qint64 kKeepAliveMs = 60000;

}  // namespace

// What one hand-over has achieved so far. It lives on the stack of run(), so its marks never reach
// the next device.
struct TSlotConnector::TRun {
  QString identifier, name;
  bool firstContact = false;
  // The last trainer connect of this run per rider finished.
  bool trainerConnected[2] = {false, false};
  // Slots a cross-connect of this run filled already.
  bool filled[2][kSlotKinds] = {};
  // Riders count from 1 and the array from 0: rider 2's trainer is
  // filled[1][int(TSlotKind::trainer)].
  bool& done(int rider, TSlotKind kind) { return filled[rider - 1][int(kind)]; }
};

TSlotConnector::TSlotConnector(TDeviceSlots& deviceSlots, TUpdateLabelList& labels,
                               TEnableCheckBoxList& checkBoxes, TMyBluetoothManager& manager,
                               TBleSearchState& searchState, TNotificationProcessor& processor,
                               TSensorNotifications& sensors, TBleClock& clock)
    : slots_(deviceSlots), labels_(labels), checkBoxes_(checkBoxes), manager_(manager),
      search_(searchState), processor_(processor), sensors_(sensors), clock_(clock) {}

// The worker's function uses this object, so the thread must be joined before the members go.
TSlotConnector::~TSlotConnector() { close(); }

void TSlotConnector::close() {
  // Set before the join: no new run starts any more, and a running one stops at its next check,
  // between two slots or two jobs, instead of working through the rest.
  closing_ = true;
  thread_.reset();  // joins, serving the main thread's hand-overs meanwhile
}

// Stores the rider's data for the next trainer set-up and passes the weight on to a trainer that
// is already connected. The weight is held in tenths: 755 is logged as 75.5. Riders other than 1
// and 2 are ignored.
void TSlotConnector::setTrainerRider(int rider, const TTrainerRider& who) {
  if (rider < 1 || rider > 2) return;
  const TTrainerRider before = trainerRiders_[rider - 1].get();
  trainerRiders_[rider - 1].set(who);
  if (who.weight != before.weight)
    TBleLog::connectionsInfo("Rider " + QString::number(rider) + " weight for the trainer: " +
                                 QString::number(who.weight / 10.0, 'f', 1),
                             false);
  const auto lock = slots_.readLock();
  // Its sport counts only for the set-up, which is past: only the weight.
  if (auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer)) t->riderWeight = who.weight;
}

// The flag is set last, because it tells the worker that identifier, name and first-contact mark
// are complete. There is room for one device: a further hand-over before the run has read this one
// replaces it.
void TSlotConnector::handOver(const QString& identifier, const QString& name, bool firstContact) {
  addNewDeviceIdentifier.set(identifier);
  addNewDeviceName.set(name);
  addNewDeviceFirstContact = firstContact;
  addNewDevice = true;
}

void TSlotConnector::post(std::function<void()> job) {
  {
    // The lock ends before processBLEInitialisation() is called, since that takes the same mutex
    // again in hasJobs().
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(std::move(job));
  }
  // Posted from another thread, the job only waits in the queue: a run that is still working takes
  // it, or else the next call of processBLEInitialisation() does.
  if (TMainThread::isMainThread()) processBLEInitialisation();
}

bool TSlotConnector::hasJobs() const {
  std::lock_guard lock(jobsMutex_);
  return !jobs_.empty();
}

// Starts a run if there is something to do and says whether it did. False means closing, a run
// still working, a hand-over the manager does not let through yet, or nothing due.
bool TSlotConnector::processBLEInitialisation() {
  if (closing_) return false;
  bool idle = false;
  // The flag is claimed before anything is checked, so two callers cannot both start a thread.
  // From here on each return without a run must clear it, or no run would ever start again.
  if (!inProcessBLEInitialisation.compare_exchange_strong(idle, true)) return false;
  // A device held back here keeps its addNewDevice mark and is tried again on the next call. Until
  // then jobs and keep-alives wait with it.
  if (addNewDevice && !manager_.proceedSearch(addNewDeviceIdentifier.get())) {
    inProcessBLEInitialisation = false;
    return false;
  }
  if (!addNewDevice && !hasJobs() && !keepAliveDue()) {
    inProcessBLEInitialisation = false;
    return false;
  }
  // The last run has ended (the flag was clear): joining it does not wait.
  thread_ = std::make_unique<TWorkerThread>([this] { run(); });
  return true;
}

void TSlotConnector::run() {
  try {
    // Taking the mark and clearing it are one step, so a hand-over made while this run works sets
    // it anew and leads to a further run.
    if (addNewDevice.exchange(false)) {
      TBleLog::connectionsInfo("set processNewDeviceRunning to true for addNewDevice", false);
      search_.processNewDeviceRunning = true;
      // A pre-search that still connects devices is not given up yet.
      if (search_.inPreBLESearch) search_.startPreBLESearchEmpty += 60000;
      TRun r;
      r.identifier = addNewDeviceIdentifier.get();
      r.name = addNewDeviceName.get();
      // The first-contact mark goes with the hand-over read here: one made
      // while this run works keeps its own mark for the next run.
      r.firstContact = addNewDeviceFirstContact.exchange(false);
      try {
        TBleLog::connectionsInfo("Found device to connect: " + r.name, false);
        offer(r);
        // Only after all slots were offered the device: afterPower() may have connected a trainer
        // as late as the Power step, and it needs its target too.
        for (int rider : {1, 2})
          if (r.trainerConnected[rider - 1]) resend(rider);
        if (hooks.handOverDone && !closing_) hooks.handOverDone();
      } catch (...) {
        // The mark must fall on this path too, since waitForProcessNewDevice() polls it. The
        // exception then ends the run in the outer handler; posted jobs stay queued for the next
        // run.
        TBleLog::connectionsInfo("set processNewDeviceRunning to false for addNewDevice", false);
        search_.processNewDeviceRunning = false;
        throw;
      }
      TBleLog::connectionsInfo("set processNewDeviceRunning to false for addNewDevice", false);
      search_.processNewDeviceRunning = false;
    }
    runJobs();
    if (!closing_) keepAliveTrainers();
  } catch (const std::exception& e) {
    TBleLog::connectionsError(QString("Exception in processBLEInitialisation-Thread: ") + e.what());
  }
  // The last thing the thread does, because a clear flag allows the next start to replace and join
  // it.
  inProcessBLEInitialisation = false;
}

// Works until the queue is empty, including jobs that are added meanwhile. Each job runs without
// the mutex, so it may call post() itself. Closing leaves the remaining jobs undone.
void TSlotConnector::runJobs() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(jobsMutex_);
      if (jobs_.empty() || closing_) return;
      job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
    }
    // A job that throws is logged and the next one still gets its turn.
    try {
      job();
    } catch (const std::exception& e) {
      TBleLog::connectionsError(QString("Exception in processBLEInitialisation-Thread: ") + e.what());
    }
  }
}

// A first contact is the rider's own choice of a device and needs no tick. A reconnect needs both
// the rider's box and the slot's box ticked.
bool TSlotConnector::takesPart(int rider, TSlotKind kind, bool firstContact) const {
  if (firstContact) return true;
  const TSlotControls c = TDeviceSlots::controls(rider, kind);
  return checkBoxes_.getCurrentState(riderBox(rider)) && checkBoxes_.getCurrentState(c.checkBox);
}

void TSlotConnector::offer(TRun& r) {
  // A reconnect is counted: it lowers the counter of devices still searched for. A first contact
  // has no such count and is saved as a new choice instead.
  const bool counted = !r.firstContact;
  const auto wanted = [&](int rider, TSlotKind kind) {
    // Checked afresh before each slot, because earlier steps change the labels. When a trainer has
    // filled the empty Power slot, that label holds its identifier too, and only the done mark
    // keeps the Power step from connecting it a second time.
    if (closing_ || r.done(rider, kind) || !takesPart(rider, kind, r.firstContact)) return false;
    return labels_.getCurrentText(TDeviceSlots::controls(rider, kind).nameLabel).contains(r.identifier);
  };
  // The order matters from the trainer on: it comes before power so that afterTrainer() can serve
  // an empty Power slot over the trainer's link.
  for (int rider : {1, 2})
    if (wanted(rider, TSlotKind::bpm)) newBPMDevice(rider, r.name, r.identifier, counted);
  for (TSlotKind kind : {TSlotKind::rpm, TSlotKind::rpmII})
    for (int rider : {1, 2})
      if (wanted(rider, kind))
        newRPMDevice(rider, kind == TSlotKind::rpmII, r.name, r.identifier, counted);
  for (int rider : {1, 2})
    if (wanted(rider, TSlotKind::trainer)) {
      r.trainerConnected[rider - 1] = newTrainerDevice(rider, r.name, r.identifier, counted);
      afterTrainer(r, rider);
    }
  for (int rider : {1, 2})
    if (wanted(rider, TSlotKind::power)) {
      newPowerDevice(rider, r.name, r.identifier, counted);
      afterPower(r, rider);
    }
  for (int rider : {1, 2})
    if (wanted(rider, TSlotKind::powerII)) newPowerIIDevice(rider, r.name, r.identifier, counted);
}

// A trainer that reads power serves the rider's empty Power slot.
void TSlotConnector::afterTrainer(TRun& r, int rider) {
  const TSlotControls power = TDeviceSlots::controls(rider, TSlotKind::power);
  bool readsPower = false, onlyFtms = false;
  {
    // The flags are copied out so that the slots' lock is released before the device list is
    // locked and the labels are changed.
    const auto lock = slots_.readLock();
    auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
    if (!t) return;
    readsPower = t->hasPowerReadService || t->hasPowerReadServiceFTMS;
    // True for FTMS without the other power service. With both, onlyFtms is false and the new
    // power entry does not use FTMS.
    onlyFtms = t->hasPowerReadServiceFTMS && !t->hasPowerReadService;
  }
  if (!readsPower || !labels_.getCurrentText(power.nameLabel).isEmpty()) return;
  if (TDeviceList* list = processor_.deviceList) {
    auto lock = list->lock();
    if (TDevice* known = list->getDevice(TDeviceType::TRAINER, r.identifier, true)) {
      // Power is readable at this point, so !onlyFtms equals the trainer's own
      // hasPowerReadService. The FTMS mark on the next line is only ever raised, never cleared.
      known->hasPowerReadService = !onlyFtms;
      known->hasPowerReadServiceFTMS = onlyFtms || known->hasPowerReadServiceFTMS;
    }
    if (!list->getDevice(TDeviceType::POWER, r.identifier, true)) {
      auto d = std::make_unique<TDevice>(TDeviceType::POWER, r.name, r.identifier);
      d->useFitnessMachine = onlyFtms;
      list->add(std::move(d));
      if (hooks.fillConnectionsCombos) hooks.fillConnectionsCombos();
    }
  }
  // The label ties the slot to the device: offer() compares it with the identifier.
  labels_.addNewElement(power.nameLabel, r.identifier);
  r.done(rider, TSlotKind::power) = true;
  // Ticked before the device goes in: a box toggled on the page meanwhile
  // frees every slot whose box is clear, this one too.
  checkBoxes_.addNewElement(power.checkBox);
  // Read from the trainer's own link; a separate connection only when that fails.
  if (!newPowerDeviceTrainer(rider, false, true)) newPowerDevice(rider, r.name, r.identifier, false);
}

// A power meter that offers a trainer service fills the empty Trainer slot.
void TSlotConnector::afterPower(TRun& r, int rider) {
  const TSlotControls trainer = TDeviceSlots::controls(rider, TSlotKind::trainer);
  bool flags[5] = {};
  {
    const auto lock = slots_.readLock();
    auto* p = slots_.deviceAs<TBluetoothLEPower>(rider, TSlotKind::power);
    // A power object that runs over the trainer's link says nothing about a further trainer, so
    // the search for one ends here.
    if (!p || slots_.slot(rider, TSlotKind::power).servedByTrainer) return;
    flags[0] = p->hasTrainerServiceStandard;
    flags[1] = p->hasTrainerServiceTacx;
    flags[2] = p->hasTrainerServiceWahoo;
    flags[3] = p->hasTrainerServiceCycleOps;
    flags[4] = p->hasTrainerServiceBKool;
  }
  // An ordinary power meter has none of the five services and leaves the Trainer slot alone.
  if (std::none_of(std::begin(flags), std::end(flags), [](bool f) { return f; })) return;
  if (!labels_.getCurrentText(trainer.nameLabel).isEmpty()) return;
  if (TDeviceList* list = processor_.deviceList) {
    // The services go into the list before newTrainerDevice() runs, because trainerDialect() reads
    // them there to choose the protocol.
    auto lock = list->lock();
    TDevice* known = list->getDevice(TDeviceType::TRAINER, r.identifier, true);
    if (!known) known = list->add(std::make_unique<TDevice>(TDeviceType::TRAINER, r.name, r.identifier));
    known->hasTrainerServiceStandard = flags[0];
    known->hasTrainerServiceTacx = flags[1];
    known->hasTrainerServiceWahoo = flags[2];
    known->hasTrainerServiceCycleOps = flags[3];
    known->hasTrainerServiceBkool = flags[4];
  }
  labels_.addNewElement(trainer.nameLabel, r.identifier);
  r.done(rider, TSlotKind::trainer) = true;
  // Not counted, since no search was waiting for this slot. If the set-up does not finish,
  // newTrainerDevice() clears the labels and takes the entry out of the list again.
  r.trainerConnected[rider - 1] = newTrainerDevice(rider, r.name, r.identifier, false);
  checkBoxes_.addNewElement(trainer.checkBox);
  if (hooks.fillConnectionsCombos) hooks.fillConnectionsCombos();
}

void TSlotConnector::resend(int rider) {
  if (!resendTarget(rider)) return;
  // Outside the slots' lock: the speed models take it themselves.
  if (hooks.setSpeedCalculatorGrade) hooks.setSpeedCalculatorGrade(0, 0);
}

// The ride's target again after a reconnect of the rider's trainer.
bool TSlotConnector::resendTarget(int rider) {
  // Held to the end, since t is used in every step below.
  const auto lock = slots_.readLock();
  auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
  if (!t || !t->finishedInitialisation) return false;
  // The shared pointer keeps the training alive while the plain pointer is in use, even if the
  // ride ends meanwhile.
  const std::shared_ptr<TTraining> held = hooks.training ? hooks.training(rider) : nullptr;
  TTraining* training = held.get();
  bool running = false;
  if (training) {
    TTrainingGuard guard(training->mutex());
    running = training->isStarted && !training->isPause && !training->isStopped;
  }
  // No training, one not started, a paused and a stopped one are treated alike: the trainer is
  // initialised and set to 0 W, without start().
  if (!running) {
    t->init();
    t->setWatt(0, true, false, false, true, false);
    return true;
  }
  // Without the hook the target is 0 W.
  const int target = hooks.lapTargetWatt ? hooks.lapTargetWatt(rider) : 0;
  const bool forceSim = hooks.forceSimMode && hooks.forceSimMode(rider);
  TBleLog::connectionsInfo("Reconnect and set watt to " + QString::number(target), false);
  t->init();
  t->start();
  t->setWatt(target, true, false, false, true, forceSim);
  // In forced SIM mode more follows: the training is marked, the trainer gets grade 0, and the
  // rider's grid shows "SIM" and 0% in place of the watt target. The training exists here, because
  // running is true only with one.
  if (!forceSim) return true;
  {
    TTrainingGuard guard(training->mutex());
    training->forceSimMode = true;
  }
  t->setResistance(0, true, true);
  TRiderGrid& g = processor_.grid(rider);
  g.setWattInfo(QStringLiteral("Ʌ 0%"));
  g.setHeaders(QStringLiteral("SIM"), g.wattHeader(), g.speedHeader());
  g.hasHeaderChanges = true;
  return true;
}

namespace {

// Kept alive by the connection thread: a set-up trainer in ERG mode that has
// no target yet (no power above 0, no grade). Outside ERG mode the
// keep-alive repeats the grade, and a trainer without one would be sent the
// "no grade" value as a -99 % slope. Trainers with a target are the ride
// clock's to keep alive.
bool waitsWithoutTarget(const TBluetoothLETrainer& t) {
  // Below 1 covers both 0 W and -1. A trainer at 150 W, or with any grade set, is not waiting.
  return t.finishedInitialisation && t.inWattMode && t.currentWatt < 1 && t.currentResistance == kNoGrade;
}

}  // namespace

// Decides only whether a run should start for a keep-alive. keepAliveTrainers() does not look at
// the interval, so a run started for another reason serves the waiting trainers early.
bool TSlotConnector::keepAliveDue() const {
  const TDateTime now = TDriverClock::dateOf(clock_.nowMs());
  const auto lock = slots_.readLock();
  for (int rider : {1, 2}) {
    const auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
    if (t && waitsWithoutTarget(*t) && TDriverClock::msBetween(t->lastKeepAlive, now) > kKeepAliveMs)
      return true;
  }
  return false;
}

bool TSlotConnector::needsClock() const {
  // A run on the connection thread leaves requests for the rows (a repeated
  // search, texts) without an event: the clock runs until it has ended.
  if (addNewDevice || hasJobs() || inProcessBLEInitialisation) return true;
  // Any trainer object counts, even one that is not set up: a due keep-alive is noticed only when
  // processBLEInitialisation() is called again.
  const auto lock = slots_.readLock();
  for (int rider : {1, 2})
    if (slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer)) return true;
  return false;
}

void TSlotConnector::keepAliveTrainers() {
  for (int rider : {1, 2}) {
    // The hooks are asked before the slots' lock is taken, so their code does not run under it.
    // The lock is taken anew for each rider.
    const std::shared_ptr<TTraining> training = hooks.training ? hooks.training(rider) : nullptr;
    const bool forceSim = hooks.forceSimMode && hooks.forceSimMode(rider);
    const auto lock = slots_.readLock();
    auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
    if (!t || !waitsWithoutTarget(*t)) continue;
    // The re-send's 0 W was forced, so the trainer may still hold -1 (no
    // power): it is kept at 0 W.
    const int watt = std::max(0, t->currentWatt.load());
    if (training) {
      const TKeepAliveTraining state(*training);
      t->keepAlive(&state, watt, kNoGrade, false, forceSim);
    } else {
      t->keepAlive(nullptr, watt, kNoGrade, false, forceSim);
    }
  }
}

// ------------------------------------------------------------ the skeleton

void TSlotConnector::progress(int step, const QString& text) {
  // Once no search remains the step is replaced by 100: progress(10, ...) reports 10 while a
  // device is still searched for and 100 after the last one.
  if (hooks.addConnectionsProgress)
    hooks.addConnectionsProgress(search_.remainSearchNumber() < 1 ? 100 : step, text);
}

void TSlotConnector::releaseUpdateEntry(int rider, TSlotKind kind) {
  const QString label = labels_.getCurrentText(TDeviceSlots::controls(rider, kind).nameLabel);
  // The counter falls only when the list really held the label, so an empty slot or one that was
  // not listed leaves it as it is.
  if (label.isEmpty() || !search_.bleUpdateConnectList.removeSame(label)) return;
  --search_.updateConnectCounter(kind);
}

// Picks the protocol for a new trainer object. A running Wahoo search wins over the list;
// otherwise the first service that matches decides, and without a match or without a list it is
// STANDARD.
TProvider TSlotConnector::trainerDialect(int rider, const QString& identifier) const {
  if (manager_.searchWahooTrainer) return TProvider::WAHOO;
  const TDeviceList* list = processor_.deviceList;
  if (!list) return TProvider::STANDARD;
  using TTest = bool (TDeviceList::*)(const QString&) const;
  // The order is the rule when a device is known with several services. One marked for both
  // CycleOps and Wahoo gets CYCLEOPS for rider 1 and WAHOO for rider 2.
  const std::pair<TTest, TProvider> rider1[] = {{&TDeviceList::hasTrainerServiceTacx, TProvider::TACX},
                                               {&TDeviceList::hasTrainerServiceCycleOps, TProvider::CYCLEOPS},
                                               {&TDeviceList::hasTrainerServiceBkool, TProvider::BKOOL},
                                               {&TDeviceList::hasTrainerServiceWahoo, TProvider::WAHOO}};
  const std::pair<TTest, TProvider> rider2[] = {{&TDeviceList::hasTrainerServiceTacx, TProvider::TACX},
                                               {&TDeviceList::hasTrainerServiceWahoo, TProvider::WAHOO},
                                               {&TDeviceList::hasTrainerServiceCycleOps, TProvider::CYCLEOPS},
                                               {&TDeviceList::hasTrainerServiceBkool, TProvider::BKOOL}};
  auto lock = list->lock();
  for (const auto& [test, provider] : rider == 1 ? rider1 : rider2)
    if ((list->*test)(identifier)) return provider;
  return TProvider::STANDARD;
}

// Finds the object whose link the new one can share, or null for a link of its own. The caller
// holds the slots' read lock, and the result is good only as long as that lock is held.
TMyBluetoothLE* TSlotConnector::wahooPartner(int rider, TSlotKind kind, TProvider provider,
                                             const QString& identifier) const {
  TMyBluetoothLE* partner = nullptr;
  if (kind == TSlotKind::trainer) {
    // The new trainer speaks Wahoo: the rider's power object may be its link.
    if (provider == TProvider::WAHOO) partner = slots_.device(rider, TSlotKind::power);
  } else if (kind == TSlotKind::power) {
    // Power objects speak STANDARD: the rider's trainer decides.
    TMyBluetoothLE* trainer = slots_.device(rider, TSlotKind::trainer);
    if (trainer && trainer->provider == TProvider::WAHOO) partner = trainer;
  }
  // A partner whose own set-up has not finished is not used.
  if (!partner || !partner->finishedInitialisation) return nullptr;
  const QString own = partner->getIdentifier();
  // Every string contains the empty one, so a partner without an identifier would otherwise match
  // any device.
  return !own.isEmpty() && identifier.contains(own) ? partner : nullptr;
}

// Empties the slot and builds the new object for it, on the partner's link if there is one. The
// object is not in the slot yet: the caller discovers its services first and then passes it to
// setDevice(). If that throws, the slot stays empty.
template <class T>
std::unique_ptr<T> TSlotConnector::make(int rider, TSlotKind kind, const QString& identifier) {
  releaseUpdateEntry(rider, kind);
  slots_.setDevice(rider, kind, nullptr);
  const TProvider provider =
      kind == TSlotKind::trainer ? trainerDialect(rider, identifier) : TProvider::STANDARD;
  const QString status = TDeviceSlots::controls(rider, kind).statusLabel;
  {
    // A Wahoo trainer serves its power meter on one link, and the other way round.
    const auto lock = slots_.readLock();
    // The object is built while the lock is still held, so that the partner cannot be taken from
    // its slot in between.
    if (TMyBluetoothLE* partner = wahooPartner(rider, kind, provider, identifier))
      return std::make_unique<T>(&manager_, identifier, partner, status, slots_.statusSink(), provider);
  }
  return std::make_unique<T>(&manager_, identifier, status, slots_.statusSink(), provider);
}

void TSlotConnector::countDown(std::atomic<int>& counter, const QUuid& service,
                               const QString& kindText) {
  // With two devices wanted, the first call leaves 1 and returns; the second reaches 0 and takes
  // the service out of the search. A call at 0 goes below zero and removes the service again.
  if (--counter > 0) return;
  search_.removeDiscoverDeviceType(service);
  TBleLog::connectionsInfo("No more " + kindText + "-Device to search (" +
                               QString::number(manager_.bluetoothLEDeviceTypeList.count()) + ")",
                           false);
}

void TSlotConnector::trainerCountDown(TProvider provider) {
  switch (provider) {
    case TProvider::TACX: countDown(search_.searchTrainerDevicesTacx, TRAINER_SERVICE_TACX, "Trainer"); break;
    case TProvider::CYCLEOPS:
      countDown(search_.searchTrainerDevicesCycleOps, TRAINER_SERVICE_CYCLEOPS, "Trainer");
      break;
    case TProvider::BKOOL: countDown(search_.searchTrainerDevicesBkool, TRAINER_SERVICE_BKOOL, "Trainer"); break;
    // With the last Wahoo trainer found but one power meter still wanted, the service stays in the
    // search.
    case TProvider::WAHOO:
      // The Wahoo service is also the power meters' one.
      if (--search_.searchTrainerDevicesWahoo <= 0 && search_.searchPowerDevices <= 0)
        search_.removeDiscoverDeviceType(TRAINER_SERVICE_WAHOO);
      break;
    default: countDown(search_.searchTrainerDevicesStandard, TRAINER_SERVICE_STANDARD, "Trainer");
  }
}

void TSlotConnector::firstConnect(int rider, TSlotKind kind, TDeviceType type, const QString& name,
                                  const QString& identifier) {
  const TSlotControls c = TDeviceSlots::controls(rider, kind);
  // The second power slot keeps its combo text as it is. For the others the description is set
  // first, before saveConnections is called at the end.
  if (kind != TSlotKind::powerII && processor_.deviceList)
    labels_.addNewElement(c.combo, processor_.deviceList->getDeviceDescriptionManufacturer(
                                       type, identifier, name));
  checkBoxes_.addNewElement(c.checkBox);
  if (hooks.saveConnections) hooks.saveConnections();
}

// Called from the handlers of the new...Device() methods. Emptying the slot matters when the
// exception came after setDevice(); before that the new object has already gone with its
// unique_ptr. The tag only tells slot and rider apart in the log. The two power slots show no
// error text.
void TSlotConnector::failed(int rider, TSlotKind kind, int tag, const QString& name,
                            const std::exception& e) {
  TBleLog::connectionsError("Can´t connect to (" + QString::number(tag) + ") " + name + ": " + e.what());
  slots_.setDevice(rider, kind, nullptr);
  if (kind != TSlotKind::power && kind != TSlotKind::powerII)
    labels_.addNewElement(TDeviceSlots::controls(rider, kind).statusLabel, "Can´t connect");
}

// Returns true only for a trainer whose set-up finished; run() then sends it its target. An
// unfinished one stays in its slot on a reconnect, while a first contact is undone completely.
bool TSlotConnector::newTrainerDevice(int rider, const QString& name, const QString& identifier,
                                      bool counted) {
  TBleLog::connectionsInfo("new " + TDeviceSlots::slotName(rider, TSlotKind::trainer) + " Device " + name + "|" +
                               identifier,
                           false);
  const TSlotControls c = TDeviceSlots::controls(rider, TSlotKind::trainer);
  try {
    auto t = make<TBluetoothLETrainer>(rider, TSlotKind::trainer, identifier);
    // Set before the service discovery, like weight and sport below, so that the trainer knows it
    // when its services are read.
    t->useFTMSBPM = heartRateFromTrainer(rider);
    // Before the set-up: the service discovery reads the sport.
    const TTrainerRider who = trainerRider(rider);
    t->riderWeight = who.weight;
    t->sportType = who.sportType;
    progress(10, translation::get(2138, "Request services for") + " " + name);
    const bool ok = t->GetServiceAndCharacteristics();
    // Only its effects count here: a wrong Wahoo trainer repeats the search.
    getWrongDeviceHint(*t, manager_.searchWahooTrainer);
    // After the move t is empty and the slot owns the object; raw gives access to the results of
    // the set-up.
    TBluetoothLETrainer* raw = t.get();
    slots_.setDevice(rider, TSlotKind::trainer, std::move(t));
    if (ok && raw->finishedInitialisation) {
      labels_.addNewElement(c.nameLabel, name);
      if (hooks.trainerReady) hooks.trainerReady(rider, identifier);
      progress(10, translation::get(2139, "Finished initialisation for") + " " + name);
      if (counted) trainerCountDown(raw->provider);
      else firstConnect(rider, TSlotKind::trainer, TDeviceType::TRAINER, name, identifier);
      // Comes after firstConnect(), which may have set the combo text that is read here.
      if (raw->isTreadmill) TComboOptions::checkTreadmillFix(labels_.getCurrentText(c.combo), *raw);
      TBleLog::connectionsInfo(name + " connected as trainer" + QString::number(rider) + "BLEDevice", false);
      if (hooks.setupDetails) hooks.setupDetails(rider);
      progress(10, translation::get(1297, "Trainer (Turbo Trainer): ready"));
      return true;
    }
    // A trainer without a write service gets this extra state on its box, on a reconnect as well
    // as on a first contact.
    if (raw->noWriteServiceFound) checkBoxes_.addNewElementStatus2(c.checkBox, false, true);
    if (!counted) {
      // A first connect that did not finish forgets the device.
      labels_.addNewElement(c.combo, "");
      labels_.addNewElement(c.nameLabel, "");
      labels_.addNewElement(c.statusLabel, "");
      // The list is locked only for the removal and released before the slot is emptied.
      if (TDeviceList* list = processor_.deviceList) {
        auto lock = list->lock();
        list->removeDevice(TDeviceType::TRAINER, identifier);
      }
      slots_.setDevice(rider, TSlotKind::trainer, nullptr);
    }
    progress(10, translation::get(1301, "Trainer (Turbo-Trainer): error"));
    return false;
  } catch (const std::exception& e) {
    failed(rider, TSlotKind::trainer, rider == 1 ? 2 : 1, name, e);
    progress(10, translation::get(1301, "Trainer (Turbo-Trainer): error"));
    return false;
  }
}

// The virtual speed of a road bike on the flat at sea level until the route
// says otherwise.
void TSlotConnector::prepareRoad(TBluetoothLEPower& p, int rider) {
  p.sportType = "Road";
  // Only objects for the Power slot get a speed model, on both ways of connecting;
  // newPowerIIDevice() sets the sport alone.
  p.speedCalculator = std::make_unique<TMySpeedCalculator>();
  p.speedCalculator->setRider(0, 0, true, false, false, processor_.rider(rider).ftp);
  p.speedCalculator->setGradeHeight(0, 0);
}

// Connects a meter over its own link. The object goes into the slot even when its set-up did not
// finish, because the fallback at the end compares its identifier with the trainer's.
void TSlotConnector::newPowerDevice(int rider, const QString& name, const QString& identifier,
                                    bool counted) {
  TBleLog::connectionsInfo("new " + TDeviceSlots::slotName(rider, TSlotKind::power) + " Device " + identifier, false);
  const TSlotControls c = TDeviceSlots::controls(rider, TSlotKind::power);
  bool finished = false;
  try {
    auto p = make<TBluetoothLEPower>(rider, TSlotKind::power, identifier);
    prepareRoad(*p, rider);
    const QString combo = labels_.getCurrentText(c.combo);
    // The test ignores case, but the parser gets the text as it stands.
    if (combo.toUpper().contains("SPFIX")) p->speedFix = TComboOptions::parseSpeedFix(combo);
    progress(10, translation::get(2138, "Request services for") + " " + name);
    const bool ok = p->GetServiceAndCharacteristics();
    finished = ok && p->finishedInitialisation;
    // Read before the move, after which p is empty. It decides below which of the two power
    // counters goes down.
    const bool ftms = p->useFitnessMachine;
    slots_.setDevice(rider, TSlotKind::power, std::move(p));
    TRiderSensorState& state = processor_.rider(rider);
    // All four start again with the new meter; newRPMDevice() sets the first two when a cadence
    // sensor connects.
    state.initPW_RPM = state.initPW_RPMX = state.initPW_Balance = state.initPW_CheckedRPMBalance = false;
    labels_.addNewElement(c.nameLabel, name);
    if (counted && ftms) countDown(search_.searchPowerDevicesFTMS, POWER_SERVICE_FTMS, "PW-FTMS");
    else if (counted) countDown(search_.searchPowerDevices, POWER_SERVICE_CP, "PW");
    else firstConnect(rider, TSlotKind::power, TDeviceType::POWER, name, identifier);
    TBleLog::connectionsInfo(name + " connected as power" + QString::number(rider) + "BLEDevice", false);
    if (finished && hooks.setupDetails) hooks.setupDetails(rider);
    progress(10, translation::get(1298, "Power measurement: ready"));
  } catch (const std::exception& e) {
    failed(rider, TSlotKind::power, rider == 1 ? 6 : 5, name, e);
    progress(10, translation::get(1302, "Power measurement: error"));
  }
  TBleLog::connectionsInfo("Nearly finished newPower" + QString::number(rider) + "Device", false);
  // An exception leads here too, but then failed() has emptied the slot and the call returns at
  // once. The retry goes on only for an unfinished object with the same identifier as a finished
  // trainer.
  if (!finished && powerDepth_ == 0) {
    // One retry through the trainer's link at most.
    ++powerDepth_;
    newPowerDeviceTrainer(rider, counted, false);
    --powerDepth_;
  }
}

// Reads power over the link of the rider's finished trainer. With force the Power slot may be
// empty, as after afterTrainer(); without it the slot must hold an unfinished object of the same
// device. False leaves the choice of another way to the caller.
bool TSlotConnector::newPowerDeviceTrainer(int rider, bool counted, bool force) {
  QString name, identifier;
  {
    const auto lock = slots_.readLock();
    TMyBluetoothLE* power = slots_.device(rider, TSlotKind::power);
    if (!force && (!power || power->finishedInitialisation)) return false;
    auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
    if (!t || !t->finishedInitialisation) return false;
    // With force power may be null, so force must be tested before the pointer is used.
    if (!force && power->getIdentifier() != t->getIdentifier()) return false;
    name = t->getDeviceName();
    identifier = t->getIdentifier();
  }
  const TSlotControls c = TDeviceSlots::controls(rider, TSlotKind::power);
  try {
    std::unique_ptr<TBluetoothLEPower> p;
    {
      const auto lock = slots_.readLock();
      // Looked up again, because the lock was released in between and the trainer may have left
      // its slot.
      auto* t = slots_.deviceAs<TBluetoothLETrainer>(rider, TSlotKind::trainer);
      if (!t) return false;
      p = std::make_unique<TBluetoothLEPower>(&manager_, identifier, t, c.statusLabel, slots_.statusSink(),
                                              TProvider::STANDARD);
    }
    prepareRoad(*p, rider);
    // On this return the new object is dropped and the Power slot keeps what it held.
    if (!p->GetServiceAndCharacteristics() || !p->finishedInitialisation) return false;
    slots_.setDevice(rider, TSlotKind::power, std::move(p), true);
    if (counted) countDown(search_.searchPowerDevicesFTMS, POWER_SERVICE_FTMS, "PW-FTMS");
    labels_.addNewElement(c.combo, name);
    labels_.addNewElement(c.statusLabel, translation::get(1175, "connected to") + " " + identifier);
    // The second meter is not read beside the trainer.
    if (slots_.ready(rider, TSlotKind::powerII)) {
      // Emptied only after the trainer's power object is in place, so a failed attempt leaves the
      // second meter running.
      slots_.setDevice(rider, TSlotKind::powerII, nullptr);
      labels_.addNewElement(TDeviceSlots::controls(rider, TSlotKind::powerII).statusLabel, "");
    }
    return true;
  } catch (const std::exception& e) {
    failed(rider, TSlotKind::power, rider == 1 ? 6 : 5, name, e);
    return false;
  }
}

// Connects the second meter, which has a simpler path: no speed model, no speed fix and no retry
// over the trainer's link.
void TSlotConnector::newPowerIIDevice(int rider, const QString& name, const QString& identifier,
                                      bool counted) {
  {
    // Not beside the trainer that serves the Power slot itself.
    const auto lock = slots_.readLock();
    TMyBluetoothLE* power = slots_.device(rider, TSlotKind::power);
    TMyBluetoothLE* trainer = slots_.device(rider, TSlotKind::trainer);
    // Equal identifiers mean that power and trainer are one device. An unfinished power object
    // does not block the second meter.
    if (power && power->finishedInitialisation && trainer &&
        power->getIdentifier() == trainer->getIdentifier()) {
      // Counted although nothing is connected, or the search would go on for a meter that is not
      // wanted now.
      if (counted) countDown(search_.searchPowerDevices, POWER_SERVICE_CP, "PW");
      return;
    }
  }
  TBleLog::connectionsInfo("new " + TDeviceSlots::slotName(rider, TSlotKind::powerII) + " Device " + identifier, false);
  const TSlotControls c = TDeviceSlots::controls(rider, TSlotKind::powerII);
  try {
    auto p = make<TBluetoothLEPower>(rider, TSlotKind::powerII, identifier);
    p->sportType = "Road";
    // The result is not used: even an unfinished meter takes its slot, and its search counter goes
    // down.
    p->GetServiceAndCharacteristics();
    slots_.setDevice(rider, TSlotKind::powerII, std::move(p));
    labels_.addNewElement(c.nameLabel, name);
    if (counted) countDown(search_.searchPowerDevices, POWER_SERVICE_CP, "PW");
    else firstConnect(rider, TSlotKind::powerII, TDeviceType::POWER, name, identifier);
    progress(10, translation::get(1298, "Power measurement: ready"));
  } catch (const std::exception& e) {
    failed(rider, TSlotKind::powerII, rider == 1 ? 4 : 3, name, e);
    progress(10, translation::get(1302, "Power measurement: error"));
  }
}

// Serves both cadence slots and all sensors that share them, from plain cadence to shifters and
// muscle oxygen. The combo text carries the settings: "switch" in any case turns on switchGear,
// and setWheel() gets the whole text.
void TSlotConnector::newRPMDevice(int rider, bool second, const QString& name,
                                  const QString& identifier, bool counted) {
  const TSlotKind kind = second ? TSlotKind::rpmII : TSlotKind::rpm;
  TBleLog::connectionsInfo("new " + TDeviceSlots::slotName(rider, kind) + " Device " + identifier, false);
  const TSlotControls c = TDeviceSlots::controls(rider, kind);
  try {
    auto s = make<TBluetoothLERPM>(rider, kind, identifier);
    const QString combo = labels_.getCurrentText(c.combo);
    s->switchGear = combo.toLower().contains("switch");
    s->GetServiceAndCharacteristics();
    s->setWheel(combo);
    sensors_.rider(rider).initRPM_RPM = false;
    sensors_.rider(rider).initRPM_Speed = false;
    processor_.rider(rider).initPW_RPM = true;
    processor_.rider(rider).initPW_RPMX = true;
    // Copied out before the move, since s is empty afterwards and the counters below need the
    // kind.
    const bool click = s->isZwiftClickSensor, trainRed = s->isTrainRedSensor, moxy = s->isMoxySensor,
               shimano = s->isShimanoSensor, core = s->isCoreSensor;
    slots_.setDevice(rider, kind, std::move(s));
    // Only the first cadence slot touches the text of the Power box; a second sensor leaves it
    // alone.
    if (!second)
      labels_.addNewElement(TDeviceSlots::controls(rider, TSlotKind::power).checkBox, " Power (Watt)");
    labels_.addNewElement(c.nameLabel, name);
    if (counted) {
      // Each kind has its own counter and service, so a found shifter does not end the search for
      // a cadence sensor. The first mark that matches decides, and a sensor without any counts as
      // plain cadence.
      if (click) countDown(search_.searchZwiftClickDevices, ZWIFT_CLICK_SERVICE, "ZwiftClick");
      else if (trainRed) countDown(search_.searchTrainRedDevices, TRAIN_RED_SERVICE, "TrainRed");
      else if (moxy) countDown(search_.searchMoxyDevices, MOXY_SERVICE, "Moxy");
      else if (shimano) countDown(search_.searchShimanoDevices, SHIMANO_SERVICE, "Shimano");
      else if (core) countDown(search_.searchCoreDevices, CORE_SERVICE, "Core");
      else countDown(search_.searchRPMDevices, RPM_SERVICE, "RPM");
    } else {
      firstConnect(rider, kind, TDeviceType::RPM, name, identifier);
    }
    TBleLog::connectionsInfo(name + " connected as " + TDeviceSlots::slotName(rider, kind).toLower() + "BLEDevice", false);
    progress(10, translation::get(1300, "RPM/Speed: ready"));
  } catch (const std::exception& e) {
    failed(rider, kind, second ? (rider == 1 ? 8 : 7) : (rider == 1 ? 10 : 9), name, e);
    progress(10, translation::get(1304, "RPM/Speed: error"));
  }
}

void TSlotConnector::newBPMDevice(int rider, const QString& name, const QString& identifier,
                                  bool counted) {
  TBleLog::connectionsInfo("new " + TDeviceSlots::slotName(rider, TSlotKind::bpm) + " Device " + identifier, false);
  const TSlotControls c = TDeviceSlots::controls(rider, TSlotKind::bpm);
  // The slot's name label decides here, not the device that was found. The return comes before
  // make(), so slot and search counter stay as they are.
  if (processor_.deviceList &&
      processor_.deviceList->isUseFitnessMachineHeartRateDevice(labels_.getCurrentText(c.nameLabel))) {
    // The heart rate comes with the trainer's FTMS data: no belt object.
    labels_.addNewElement(c.statusLabel, "");
    return;
  }
  try {
    auto h = make<TBluetoothLEHeartbeat>(rider, TSlotKind::bpm, identifier);
    h->GetServiceAndCharacteristics();
    slots_.setDevice(rider, TSlotKind::bpm, std::move(h));
    labels_.addNewElement(c.nameLabel, name);
    if (counted) countDown(search_.searchBPMDevices, HR_SERVICE, "BPM");
    else firstConnect(rider, TSlotKind::bpm, TDeviceType::HEARTBEAT, name, identifier);
    TBleLog::connectionsInfo(name + " connected as bpm" + QString::number(rider) + "BLEDevice", false);
    progress(10, translation::get(1299, "BPM (Heartrate): ready"));
  } catch (const std::exception& e) {
    failed(rider, TSlotKind::bpm, rider == 1 ? 12 : 11, name, e);
    progress(10, translation::get(1303, "BPM (Heartrate): error"));
  }
}

// Tells a new trainer object whether it has to deliver the heart rate. Trainer and heart rate slot
// must name the same device, known as an FTMS trainer and marked for heart rate over FTMS.
bool TSlotConnector::heartRateFromTrainer(int rider) const {
  const TDeviceList* list = processor_.deviceList;
  if (!list) return false;
  const auto text = [&](TSlotKind kind) { return labels_.getCurrentText(TDeviceSlots::controls(rider, kind).nameLabel); };
  const QString trainerLabel = text(TSlotKind::trainer), bpmLabel = text(TSlotKind::bpm),
                powerLabel = text(TSlotKind::power);
  const QString id = TDeviceList::parseDeviceIdentifier(trainerLabel);
  // Two empty slots would compare as equal, so the empty identifier is ruled out first.
  if (id.isEmpty() || id != TDeviceList::parseDeviceIdentifier(bpmLabel)) return false;
  auto lock = list->lock();
  const TDevice* trainer = list->getDevice(TDeviceType::TRAINER, trainerLabel, true);
  if (!trainer || !trainer->hasTrainerServiceStandard) return false;
  if (!list->isUseFitnessMachineHeartRateDevice(bpmLabel)) return false;
  // The same trainer read as an FTMS power meter delivers the heart rate there.
  if (TDeviceList::parseDeviceIdentifier(powerLabel) != id) return true;
  // Reached when the Power slot names this device as well. If it is read there over FTMS the
  // answer is false, so that only one of the two objects delivers the heart rate. A power entry
  // missing from the list counts as not using FTMS.
  const TDevice* power = list->getDevice(TDeviceType::POWER, powerLabel, true);
  return !power || !power->useFitnessMachine;
}

// Gives the text for a device whose set-up did not finish, and an empty one when it did or when
// the user cancelled. In a Wahoo search it also reports the hint and asks for the search to be
// repeated, which is all newTrainerDevice() needs from it. Otherwise an unpaired device gets the
// advice to unplug it for a moment.
QString TSlotConnector::getWrongDeviceHint(const TMyBluetoothLE& device, bool wahooSearch) {
  if (manager_.cancelledManual || device.finishedInitialisation) return {};
  const QString name = device.getDeviceName();
  if (wahooSearch) {
    const QString hint = translation::get(2144, "I recognized the wrong ble-device as Wahoo-Trainer (") + name +
                         translation::get(2145, "). Please process searching.");
    TBleLog::connectionsInfo(hint, false);
    progress(10, hint);
    search_.repeatSearchWahooTrainer = true;
    return hint;
  }
  if (device.isPaired()) return {};
  return translation::get(2009, "Please remove this device from power supply for a short time, plug it and try it "
                                "again:") +
         " " + name;
}

void TSlotConnector::waitForProcessNewDevice(const QString& caller) {
  // Ten rounds of 1000 ms: after about ten seconds the wait ends even if the device is still being
  // connected, so callers cannot take the return as proof that the run has stopped.
  for (int round = 0; round < 10 && search_.processNewDeviceRunning; ++round) {
    TBleLog::connectionsInfo("Wait with " + caller + " until processNewDevice has stopped", false);
    // Serves what the worker has handed over to the main thread; without it a worker waiting for
    // such a call could not go on during the wait. For "FormCloseQuery" this is left out.
    if (caller != "FormCloseQuery") TMainThread::checkSynchronize();
    clock_.sleepMs(1000);
  }
}
