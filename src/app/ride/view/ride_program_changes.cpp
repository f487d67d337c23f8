// The ride's changes on request as the program wires them: the question
// panel's question 40, the deferred ride buttons, the pending labels of the
// gear, the live rider grids and the heart-rate path of the device
// connections.

#include "app/display/rider_grid.h"
#include "app/ride/view/ride_program.h"
#include "app/ride/view/ride_slot_devices.h"
#include "app/shell/shell_context.h"
#include "app/shell/shell_services.h"
#include "foundation/performance_info.h"
#include "model/rider/rider.h"

void TRideProgram::makeChanges() {
  TShellContext& c = d.context;
  TRideChanges::TPorts ports{
      state_,
      settings_,
      c.toolTimer,
      *devices_,
      group_,
      *views_,
      *clock_,
      d.nowMs,
      [&c] { return c.questions.modalResultGiven(); },
      [&c](int value) { c.questions.setModalResultGiven(value); },
      [&c](const QString& text, int yes, int no, std::any object, const QString& string) {
        c.questions.showQuestion(text, yes, no, std::move(object), string);
      },
      [this](int rider) { displayRiderGrid(rider); },
      {}, {}, {}, {}, {}, {}};
  ports.showGear = [&c](int rider, int gear) {
    c.updateLabelList.addNewElement("lRider" + QString::number(rider + 1) + "Gear",
                                    QString::number(gear));
  };
  ports.currentSpeedText = [this](int rider) {
    const TRiderGrid& grid = rider == 0 ? d.riderGrid1 : d.riderGrid2;
    return grid.get(TRiderGrid::speed, TRiderGrid::current).textX;
  };
  ports.busy = [this](bool busy) {
    if (!d.services) return;
    if (busy) d.services->showHourglass();
    else d.services->hideHourglass();
  };
  ports.enableConnectionsSave = [this] {
    if (l.enableConnectionsSave) l.enableConnectionsSave();
  };
  ports.timing = [&c](const QString& counter, qint64 ms) {
    if (c.performanceInfo) c.performanceInfo->addEntryDur(counter, ms);
  };
  changes_ = std::make_unique<TRideChanges>(std::move(ports));
  changes_->registerAnswers(c.questions.router());
  changes_->registerActions(c.deferredActions);
  if (slotDevices_) slotDevices_->watchHeartRate(changes_->heartRate());
}

void TRideProgram::refreshChanges() {
  changes_->refresh();
  if (slotDevices_)
    slotDevices_->syncHeartRate(state_.exercise && state_.exercise->bpmErg, state_.nextBPMERGCheck);
  if (changesShown) changesShown();
}

void TRideProgram::displayRiderGrid(int rider) {
  views_->displayRiderGrid(rider);
  // The live grid the rider panels paint shows the ride's head and targets.
  TRiderGrid& live = rider == 0 ? d.riderGrid1 : d.riderGrid2;
  const TRiderGridHead& head = state_.riders[size_t(rider)].grid;
  if (!head.riderHeader.isEmpty()) live.setHeaders(head.riderHeader, live.wattHeader(), live.speedHeader());
  const TRider* profile = state_.riders[size_t(rider)].rider;
  live.setRiderName(profile ? profile->name : QString());
  live.setWattInfo(head.wattInfo);
  live.hasHeaderChanges = true;
  live.hasSpecialChanges = true;
  static constexpr TRiderGrid::TColumn kColumns[] = {TRiderGrid::power, TRiderGrid::cadence,
                                                     TRiderGrid::heartRate};
  for (size_t i = 0; i < 3; ++i) {
    if (head.targetText[i].isEmpty()) continue;
    TRiderGridCell cell(head.targetText[i], TRiderGridCell::kNoColor);
    cell.value = head.targetValue[i];
    // The running display compares the runner's pace with this one.
    if (i == 0) cell.value2 = head.targetValue[0];
    live.set(kColumns[i], TRiderGrid::target, cell);
  }
  live.hasRow1Changes = true;
  // The sensor path colours the rider's values by these targets from now on.
  if (slotDevices_) slotDevices_->showTargets(rider, head.targetValue[0], head.lapTargetValue);
  showRunDisplayFacts();
}
