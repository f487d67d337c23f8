// Two riders on one machine through the real program's window: rider 1 on
// the FTMS trainer, rider 2 on the power meter. Both are set up on the
// Rider tab, ride the same workout side by side and each gets his own
// stored training, checked by the official FIT decoder.

#include "ride_window_rig.h"

#include <QPushButton>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_two_riders_window {

RIDE_WINDOW_SCREENS("ride_two_riders");

namespace {

// Stop and the save panel once per rider: the stored trainings' names.
QStringList stopAndStoreBoth(const TWindowView& view) {
  const TQuestionView question{view.window};
  view.click("btStop");
  if (!waitUntil([&] { return question.shown(); })) return {};
  answer(question, question.text().left(20), "btQuestionYes");
  auto* name = view.find<QLineEdit>("eSaveOpenFilename");
  QStringList stored;
  for (int rider = 0; rider < 2 && name; ++rider) {
    if (!waitUntil([&] { return name->isVisible() && name->text().endsWith(".sptt") && !stored.contains(name->text()); }))
      break;
    stored << name->text();
    view.click("btSaveOpenOK");
  }
  return stored;
}

void twoRidersRide(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(secondRider(view));
  // Each rider takes his lap himself below.
  ASSERT_NO_FATAL_FAILURE(untickAutoLap(view, 1));
  ASSERT_NO_FATAL_FAILURE(untickAutoLap(view, 2));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  // Both riders show beside the workout.
  EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>("rRider2")->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  const qint64 startedMs = rideClock.elapsedMs;
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 60));
  // Rider 2's table view has his "+10 W"; each rider's Lap closes his lap
  // (the trainings page's Lap is offered only on a route of one leg).
  ASSERT_NO_FATAL_FAILURE(showTableView(view, 2));
  screenshot(window, "two_riders");
  ASSERT_NO_FATAL_FAILURE(view.click("btLap2"));
  ASSERT_NO_FATAL_FAILURE(showGaugeView(view, 2));
  ASSERT_NO_FATAL_FAILURE(showTableView(view, 1));
  ASSERT_NO_FATAL_FAILURE(view.click("btLap1"));
  ASSERT_NO_FATAL_FAILURE(showGaugeView(view, 1));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 30));
  // Rider 1 pauses himself for 10 s with the image on his gauge: the clock
  // and rider 2 ride on; his table view's button reads ">>" meanwhile.
  auto* own = view.find<QPushButton>("btRider1Play");
  auto* image = view.find<QWidget>("btRider1Pause");
  ASSERT_TRUE(own && image);
  EXPECT_EQ(own->text(), "||");
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1Pause"));
  EXPECT_EQ(own->text(), ">>");
  EXPECT_EQ(image->property("picture").toString(), "PlayRound");
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 10));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1Pause"));
  EXPECT_EQ(own->text(), "||");
  EXPECT_EQ(image->property("picture").toString(), "PauseRound");
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  const qint64 span = (rideClock.elapsedMs - startedMs) / 1000;
  const QStringList stored = stopAndStoreBoth(view);
  ASSERT_EQ(stored.size(), 2) << stored.join(", ").toStdString();
  EXPECT_TRUE(stored[0].startsWith("Anna_") || stored[1].startsWith("Anna_")) << stored.join(", ").toStdString();
  EXPECT_TRUE(stored[0].startsWith("Ben_") || stored[1].startsWith("Ben_")) << stored.join(", ").toStdString();
  for (QString file : stored) {
    SCOPED_TRACE(file.toStdString());
    file.chop(5);
    const QString base = dataRoot() + "myTrainings/" + file;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(base + ".fit") && QFile::exists(base + ".tcx"); }));
    const TRun tcx = run("xmllint", {"--noout", "--schema",
                                     validationFile("schemas/TrainingCenterDatabasev2.xsd"), base + ".tcx"});
    EXPECT_EQ(tcx.exitCode, 0) << tcx.out.toStdString();
    const TFitCheckResult fit = runFitCheck(base + ".fit");
    ASSERT_TRUE(intact(fit)) << fit.error.toStdString();
    // Rider 1 (Anna) paused himself for 10 s of the 120.
    const double timer = file.startsWith("Anna_") ? 110000.0 : 120000.0;
    EXPECT_NEAR(fit.list("sessionMesgs")[0].toObject()["totalTimerTime"].toDouble(), timer, 2000.0);
    // The timer never runs longer than the time that passed, in the session
    // and in every lap.
    for (const char* list : {"sessionMesgs", "lapMesgs"})
      for (const QJsonValue& m : fit.list(list))
        EXPECT_LE(m.toObject()["totalTimerTime"].toDouble(), m.toObject()["totalElapsedTime"].toDouble()) << list;
    EXPECT_EQ(fit.list("lapMesgs").size(), 2);
    expectOneRecordPerSecond(fit, span);
    EXPECT_GT(fit.list("recordMesgs").last().toObject()["power"].toDouble(), 50.0);
  }
}

TEST(RideTwoRiders, TwoRidersRideAWorkoutSideBySide) { EXPECT_EQ(runRideProgram(twoRidersRide), 0); }

}  // namespace

}  // namespace ride_two_riders_window
