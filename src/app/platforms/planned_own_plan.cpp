#include "app/platforms/planned_own_plan.h"

#include "app/library/exercise_grid.h"
#include "app/library/exercise_library.h"
#include "app/library/exercises_page.h"
#include "app/library/grid_filter.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/workout/rider_plan.h"
#include "ui/grid_model.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

const QChar kDone(0x2714);

const TRiderPlanDoneEntry* doneEntryOf(const TRiderPlan& plan, const QString& code) {
  if (code.isEmpty()) return nullptr;
  for (const auto& entry : plan.doneList)
    if (entry->exerciseCode == code) return entry.get();
  return nullptr;
}

}  // namespace

TPlannedOwnPlan::TPlannedOwnPlan(TPlannedOwnPlanPorts ports) : p(std::move(ports)) {
  if (!p.today) p.today = [] { return QDate::currentDate(); };
}

QString TPlannedOwnPlan::doneMark(const TRiderPlanDoneEntry& entry, const QDate& today) {
  QString day;
  if (entry.doneAt > 0) {
    day = TDateTimeUtils::toQDateTime(entry.doneAt).toString("dd.MM.yyyy");
    // This year's days go without their year.
    if (day.contains(QString::number(today.year()))) day.chop(5);
  }
  QString time;
  if (entry.doneDuration >= 1 && entry.doneDuration < entry.planDuration)
    time = ": " + TStringUtils::getDurationStr(entry.doneDuration, false, false, false);
  if (day.isEmpty() && time.isEmpty()) return QString(" (") + kDone + ")";
  return QString(" (") + kDone + " " + day + time + ")";
}

int TPlannedOwnPlan::markDone(TGridModel& grid, const TRiderPlan* plan, const QDate& today) {
  int firstOpen = -1;
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (!grid.passes(row)) continue;
    const QString name = grid.cell(row, kColName);
    if (name.contains(kDone)) continue;
    const TRiderPlanDoneEntry* done = plan ? doneEntryOf(*plan, grid.cell(row, kColCode)) : nullptr;
    if (done) grid.setCell(row, kColName, name + doneMark(*done, today));
    else if (firstOpen < 0) firstOpen = row;
  }
  return firstOpen;
}

void TPlannedOwnPlan::show(TRider& rider) {
  TExercisesPage* page = p.exercises;
  if (!page) return;
  mlog::info("btWizardDownloadRider1TPClick: own plan " + rider.currentPlan);
  if (p.library && p.library->updateExerciseList) {
    if (p.busy) p.busy(true);
    page->catchUp();
    if (p.busy) p.busy(false);
  }
  page->btExercisesClearFilterClick();
  page->resetExercisesFilterButtons();
  // The plan's workouts are told apart by their group.
  page->removeExercisesGroup = false;
  {
    // The type choice names the plan, as if the rider had chosen it there.
    QComboBox* choice = page->typeChoice();
    const QSignalBlocker quiet(choice);
    if (const int index = choice->findText(rider.currentPlan); index >= 0) choice->setCurrentIndex(index);
  }
  page->typeClick({rider.currentPlan, QString(), rider.currentPlan});
  // The rider follows this plan already: nothing to activate.
  page->hidePlanButton();
  // No workout of the plan in the library: the filter was taken back and
  // the rider told; nothing of the whole library is marked or chosen.
  const bool planShown = TGridFilterMatcher::itemOn(page->filters().filter(), kColGroup) != nullptr;
  const int row = planShown ? markDone(page->model(), rider.riderPlan.get(), p.today()) : -1;
  page->layoutColumns();
  if (p.showWorkouts) p.showWorkouts();
  if (row < 0) return;
  mlog::info("selectSGExercisesRow for btWizardDownloadRider1TPClick " + QString::number(row));
  page->sgExercisesCellClick(row, kColChoose);
}
