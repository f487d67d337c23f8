// A ride through the real program's window killed a few seconds after
// Play, before its journal took a sample. The next start offers to
// continue it; continued and stopped, there is nothing to store, and the
// recovery ends with the ride: the start after it offers nothing.

#include "killed_child.h"
#include "ride_window_rig.h"

#include <iostream>
#include <thread>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_resume_first_minute_window {

RIDE_WINDOW_SCREENS("ride_resume_first_minute");

namespace {

const char* const kChild = "SPINDORA_RIDE_CHILD";

void rideFiveSeconds(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 5));
  std::cout << "READY " << rideClock.nowMs() << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

QStringList journals() {
  return QDir(dataRoot() + "myTrainings").entryList({"*.sptt.tmp"}, QDir::Files);
}

// The start is done with its set-up: its side menu shows and its status
// window is gone.
bool startSettled(QWidget& window) {
  bool menu = false;
  for (QLabel* row : window.findChildren<QLabel*>())
    menu = menu || (row->objectName().startsWith("menuRow") && row->isVisible());
  auto* status = window.findChild<QWidget*>("lStatus");
  return menu && !(status && status->isVisible());
}

TEST(RideResumeFirstMinute, ChildRidesUntilKilled) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the killed ride";
  runRideProgram(rideFiveSeconds);
}

TEST(RideResumeFirstMinute, ContinuedAndStoppedItEndsTheRecovery) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP();
  const QList<QByteArray> words = killChildWhenReady(
      "RideResumeFirstMinute.ChildRidesUntilKilled",
      {QByteArray(kChild) + "=1", QByteArray(kRideHomeVariable) + "=" + homeFolder.toLocal8Bit()});
  ASSERT_EQ(words.size(), 1);
  ASSERT_FALSE(journals().isEmpty()) << "the killed ride leaves its journal";
  rideClock.elapsedMs = words[0].toLongLong() + 5 * 60000 - rideClock.epochStart;
  int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        ASSERT_NO_FATAL_FAILURE(continueLastWorkout(view));
        ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
        // A ride of seconds stops without the question whether to stop.
        EXPECT_TRUE(waitUntil([] { return journals().isEmpty(); })) << journals().join(", ").toStdString();
        auto* name = view.find<QWidget>("eSaveOpenFilename");
        EXPECT_FALSE(name && name->isVisible()) << "nothing to store is offered for storing";
        screenshot(window, "stopped");
      },
      continueOffered);
  EXPECT_EQ(code, 0);
  code = runRideProgram(
      [&](TSpindoraF& window) {
        // The start page is drawn and checked for journals once it settles.
        waitUntil([&] { return false; }, 2000);
        QAbstractButton* b = openLast(window);
        EXPECT_FALSE(b && b->isVisible() && b->text() == "Continue last workout");
        screenshot(window, "next-start");
      },
      startSettled);
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace ride_resume_first_minute_window
