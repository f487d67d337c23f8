// A rider whose download source is his own plan: the library shows that
// plan's workouts only, the done ones marked with their day and, when cut
// short, the time ridden, and the first open one is loaded.

#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "app/platforms/planned_own_plan.h"
#include "library_fixtures.h"
#include "model/rider/rider.h"
#include "model/workout/rider_plan.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QPushButton>
#include <QWidget>

namespace {

const QString kDone = QString(QChar(0x2714));

TDateTime at(const QDate& day, int hour = 18) {
  return TDateTimeUtils::fromQDateTime(QDateTime(day, QTime(hour, 0)));
}

std::unique_ptr<TRiderPlanDoneEntry> doneEntry(const QString& code, TDateTime doneAt, int plan, int done) {
  auto entry = std::make_unique<TRiderPlanDoneEntry>();
  entry->exerciseCode = code;
  entry->doneAt = doneAt;
  entry->planDuration = plan;
  entry->doneDuration = done;
  return entry;
}

QStringList shownNames(TExercisesPage& page) {
  QStringList names;
  for (int row = 0; row < page.model().rowCount(); ++row)
    if (!page.view()->isRowHidden(row)) names << page.model().cell(row, kColName);
  names.sort();
  return names;
}

}  // namespace

TEST(PlannedOwnPlan, TheDoneMarkNamesTheDayAndATimeCutShort) {
  const QDate today(2026, 12, 15);
  const struct {
    const char* name;
    TDateTime doneAt;
    int plan, done;
    QString mark;
  } cases[] = {
      {"this year, cut short", at(QDate(2026, 5, 3)), 3600, 2530, " (" + kDone + " 03.05: 0:42:10)"},
      {"last year, ridden whole", at(QDate(2025, 11, 30)), 3600, 3600, " (" + kDone + " 30.11.2025)"},
      {"no day, cut short", 0, 1800, 600, " (" + kDone + " : 0:10:00)"},
      {"ticked by hand", 0, 0, 0, " (" + kDone + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TPlannedOwnPlan::doneMark(*doneEntry("x", c.doneAt, c.plan, c.done), today), c.mark);
  }
}

TEST(PlannedOwnPlan, TheLibraryShowsThePlanMarkedAndLoadsTheFirstOpenWorkout) {
  LibraryFolders folders;
  const auto inPlan = [](const QString& plan) { return [plan](TExercise& e) { e.plan = plan; }; };
  folders.add("data/myExercises", "Week 1 Day 1.sptx", "pl01", "vo2-30on-20off-x16x3.zwo", false, false, 6,
              inPlan("Base Plan"));
  folders.add("data/myExercises", "Week 1 Day 2.sptx", "pl02", "vo2-30on-20off-x16x3.zwo", false, false, 6,
              inPlan("Base Plan"));
  folders.add("data/myExercises", "Week 1 Day 3.sptx", "pl03", "vo2-30on-20off-x16x3.zwo", false, false, 6,
              inPlan("Base Plan"));
  // Another plan whose name holds this one's: not shown.
  folders.add("data/myExercises", "Long Ride.sptx", "lp01", "vo2-30on-20off-x16x3.zwo", false, false, 6,
              inPlan("Base Plan Long"));
  folders.add("app/exercises/noMedia", "Steady.sptx", "st01");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  TExerciseLoader loader(library);
  QWidget widget;
  widget.resize(1200, 700);
  TExercisesPage page(library, loader, &widget);
  page.refresh();

  TRider rider;
  rider.riderID = "r1";
  rider.currentPlan = "Base Plan";
  rider.riderPlan = std::make_unique<TRiderPlan>();
  rider.riderPlan->createNewRiderPlan("r1", "Base Plan");
  const QDate today = QDate::currentDate();
  // Day 1 done yesterday whole, day 2 today cut short; day 3 is open.
  rider.riderPlan->doneList.push_back(doneEntry("pl01", at(today.addDays(-1)), 3000, 3000));
  rider.riderPlan->doneList.push_back(doneEntry("pl02", at(today), 3000, 1200));

  int workoutsShown = 0;
  QList<bool> busy;
  // The type choice is on a plan of before: the view starts afresh.
  page.typeClick({"Favorits", QString(), "FAVORITS"});
  TPlannedOwnPlan ownPlan({&page, &library, [&workoutsShown] { ++workoutsShown; },
                           [&busy](bool b) { busy << b; }, [today] { return today; }});
  ownPlan.show(rider);

  const QString yesterday = today.addDays(-1).toString("dd.MM.yyyy").left(today.addDays(-1).year() == today.year() ? 5 : 10);
  EXPECT_EQ(shownNames(page), QStringList({"Week 1 Day 1 (" + kDone + " " + yesterday + ")",
                                           "Week 1 Day 2 (" + kDone + " " + today.toString("dd.MM") + ": 0:20:00)",
                                           "Week 1 Day 3"}));
  EXPECT_EQ(workoutsShown, 1);
  EXPECT_TRUE(busy.isEmpty());  // the library was up to date
  EXPECT_FALSE(page.view()->isColumnHidden(kColGroup));
  EXPECT_FALSE(page.activatePlanButton()->isVisibleTo(&widget));
  EXPECT_EQ(page.typeChoice()->currentText(), "Base Plan");
  // The first open workout is chosen and loaded, ready to ride.
  const int chosen = page.view()->selectedRow();
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(page.model().cell(chosen, kColCode), "pl03");
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_EQ(loader.exercise()->code, "pl03");

  // Shown again (the rider's button once more): no mark twice; with all done
  // nothing is chosen.
  rider.riderPlan->doneList.push_back(doneEntry("pl03", 0, 0, 0));
  loader.freeExercise();
  library.updateExerciseList = true;
  ownPlan.show(rider);
  EXPECT_EQ(busy, QList<bool>({true, false}));  // read again under the hourglass
  const QStringList names = shownNames(page);
  ASSERT_EQ(names.size(), 3);
  for (const QString& name : names) EXPECT_EQ(name.count(kDone), 1) << name.toStdString();
  EXPECT_EQ(loader.exercise(), nullptr);
}

TEST(PlannedOwnPlan, APlanWithoutWorkoutsInTheLibraryChoosesNothing) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Steady.sptx", "st01");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  TExerciseLoader loader(library);
  QWidget widget;
  widget.resize(1200, 700);
  TExercisesPage page(library, loader, &widget);
  QStringList infos;
  TExercisesPageHooks hooks;
  hooks.showInfo = [&infos](const QString& text) { infos << text; };
  page.setHooks(hooks);
  page.refresh();
  TRider rider;
  rider.currentPlan = "Gone Plan";
  TPlannedOwnPlan ownPlan({&page, &library, {}, {}, {}});
  ownPlan.show(rider);
  EXPECT_EQ(infos.size(), 1);  // nothing fits: the rider is told
  EXPECT_EQ(loader.exercise(), nullptr);
  for (int row = 0; row < page.model().rowCount(); ++row)
    EXPECT_FALSE(page.model().cell(row, kColName).contains(kDone));
}
