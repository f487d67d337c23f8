// A route ride continued at the next start, through the real program's
// window. A started copy of this program (spawned, not forked from this
// threaded one) makes the first start, imports a GPX route from the start
// page, rides part of it, stops and stores the training and closes the
// window; the program remembers where on the route the ride stopped. This
// program then starts on the same home folder: the start page's "Last
// workout" asks whether to continue the route or to open the workout from
// the start; continued, the ride stands where the first one stopped and
// goes on from there.

#include "killed_child.h"
#include "ride_window_rig.h"
#include "route_setup.h"


// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_route_continue_window {

RIDE_WINDOW_SCREENS("route_continue");

namespace {

const char* const kChild = "SPINDORA_ROUTE_CHILD";

// The value of a key of the main configuration on disk ("" when it has none).
QString configValue(const QString& key) {
  TConfigList saved;
  saved.read(dataRoot() + "Spindora.sptc");
  return saved.getStringValue(key, "", false);
}

// The remaining time of the workout on the ride screen, in seconds.
int restSeconds(const TWindowView& view) {
  QString shown = view.text("lResTimeExercise");
  if (shown.startsWith('-')) shown.remove(0, 1);
  const QStringList parts = shown.split(':');
  int seconds = 0;
  for (const QString& part : parts) {
    bool ok = false;
    seconds = seconds * 60 + part.toInt(&ok);
    if (!ok) return -1;
  }
  return seconds;
}

// The questions on the way, answered as this rider answers them: the route
// is ridden without warm-up, its parts with their fixed durations, the
// devices are connected again, and the last workout is the route to go on
// with. False when none shows.
bool answerRouteQuestion(QWidget& window) {
  const TQuestionView question{window};
  if (!question.shown()) return false;
  const QString text = question.text();
  const char* button = route_setup::importAnswer(text);
  if (!button && text.contains("continue the \"Real Route (GPX)\"")) button = "btQuestionYes";
  QAbstractButton* b = button ? question.button(button) : nullptr;
  EXPECT_TRUE(b && b->isVisible()) << "unexpected question: " << text.toStdString();
  if (!b || !b->isVisible()) return false;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  return true;
}

bool playReady(const TWindowView& view) {
  auto* play = view.find<QWidget>("btPlay");
  return play && play->isVisible() && play->isEnabled() && !TQuestionView{view.window}.shown();
}

// Play: the questions of the start answered, the ride goes once the pedals
// turn.
void playRoute(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_TRUE(pedalUntil([&] {
    answerRouteQuestion(view.window);
    return view.find<QWidget>("btPause")->isEnabled();
  }));
}

// What the first ride saw: the route's time before the ride and at its stop.
int firstFullRest = 0;
int firstRest = 0;

// The first start: the route read from the start page (its own button, or
// the import's question when the page shows fewer buttons), ridden for two
// minutes, stopped and stored; the window closes.
void rideThePartOfTheRoute(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  // A climb of 4 km north, 1 m higher every 50 m.
  route_setup::answerFileDialog(route_setup::writeRoute("Climb", 80, 1));
  ASSERT_NO_FATAL_FAILURE(view.click(route_setup::readButton(view)));
  ASSERT_TRUE(waitUntil([&] {
    answerRouteQuestion(window);
    return playReady(view) && view.text("lResTimeExercise").startsWith('-');
  })) << TQuestionView{window}.text().toStdString();
  screenshot(window, "route_loaded");
  const int fullRest = restSeconds(view);
  ASSERT_GT(fullRest, 120) << view.text("lResTimeExercise").toStdString();
  ASSERT_NO_FATAL_FAILURE(playRoute(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 120));
  const int rest = restSeconds(view);
  screenshot(window, "route_ridden");
  ASSERT_NO_FATAL_FAILURE(stopAndStore(view, 120000.0));
  firstFullRest = fullRest;
  firstRest = rest;
}

struct TFirstRide {
  qint64 clockMs = 0;
  int fullRest = 0;  // the route's time before the ride
  int rest = 0;      // its time left at the stop
};

TFirstRide firstRide() {
  const QList<QByteArray> words = killChildWhenReady(
      "RideRouteContinue.ChildRidesPartOfTheRoute",
      {QByteArray(kChild) + "=1", QByteArray(kRideHomeVariable) + "=" + homeFolder.toLocal8Bit()});
  TFirstRide ride;
  if (words.size() == 3) {
    ride.clockMs = words[0].toLongLong();
    ride.fullRest = words[1].toInt();
    ride.rest = words[2].toInt();
  }
  return ride;
}

// The start page's last workout, idle once the start's set-up is done.
bool lastWorkoutOffered(QWidget& window) {
  QAbstractButton* b = openLast(window);
  bool menu = false;
  for (QLabel* row : window.findChildren<QLabel*>())
    menu = menu || (row->objectName().startsWith("menuRow") && row->isVisible());
  auto* status = window.findChild<QWidget*>("lStatus");
  return menu && b && b->isVisible() && b->text() == "Last workout" && !(status && status->isVisible());
}

}  // namespace

TEST(RideRouteContinue, ChildRidesPartOfTheRoute) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the first ride of ARouteRideGoesOnWhereItStopped";
  const int code = runRideProgram(rideThePartOfTheRoute);
  ASSERT_EQ(code, 0);
  ASSERT_FALSE(testing::Test::HasFailure());
  // Closed: the configuration with the route's place is on disk.
  std::cout << "READY " << rideClock.nowMs() << " " << firstFullRest << " " << firstRest << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(RideRouteContinue, ARouteRideGoesOnWhereItStopped) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP();
  const TFirstRide first = firstRide();
  ASSERT_GT(first.clockMs, 0);
  ASSERT_GT(first.fullRest, first.rest);
  // The route's place is remembered: its first (only) sequence, a point
  // beyond the start.
  const QString route = configValue("GPXWorkout");
  EXPECT_FALSE(route.isEmpty());
  EXPECT_EQ(configValue("GPXWorkoutName"), "Climb");
  const int point = configValue("GPXWorkoutGPX").toInt();
  EXPECT_GT(point, 0);
  EXPECT_GE(configValue("GPXWorkoutSeq").toInt(), 0);

  // The next day.
  rideClock.elapsedMs = first.clockMs + 24 * 3600000LL - rideClock.epochStart;
  const int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        const TQuestionView question{window};
        screenshot(window, "offered");
        QAbstractButton* last = openLast(window);
        QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
        // The route and the workout file are both remembered: the rider is
        // asked which, and continues the route (without a warm-up).
        ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
        EXPECT_TRUE(question.text().contains("Climb")) << question.text().toStdString();
        ASSERT_TRUE(waitUntil([&] {
          answerRouteQuestion(window);
          return playReady(view) && restSeconds(view) > 0;
        }));
        screenshot(window, "continued");
        // The ride stands where the first one stopped: the time left is the
        // first ride's at its stop, not the whole route's. The place is kept
        // by route point (80 steps), not by second: a few points' seconds.
        const int rest = restSeconds(view);
        const double pointSeconds = first.fullRest / 80.0;
        EXPECT_NEAR(rest, first.rest, 3 * pointSeconds) << view.text("lResTimeExercise").toStdString();
        EXPECT_LT(rest, first.fullRest - 60);
        ASSERT_NO_FATAL_FAILURE(playRoute(view));
        ASSERT_NO_FATAL_FAILURE(rideFor(view, 30));
        screenshot(window, "continued_ridden");
        EXPECT_LT(restSeconds(view), rest - 20) << "the route goes on from its place";
        EXPECT_GT(restSeconds(view), 0);
        ASSERT_NO_FATAL_FAILURE(stopAndStore(view, 30000.0));
      },
      lastWorkoutOffered);
  EXPECT_EQ(code, 0);
}

}  // namespace ride_route_continue_window
