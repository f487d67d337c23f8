// Two riders on one workout, each on a simulated trainer of his own, and
// the program killed in the middle of their ride. A started copy of this
// program makes the first start, sets up both riders and their devices,
// rides with target changes, a lap and a pause, notes each rider's closed
// samples when the journals have been written, and is killed. This program
// then starts on the same home folder, continues the ride, rides on and
// stores it: each rider's stored training holds his killed ride up to the
// journal and goes on without a gap or a repeat.

#include "closed_entries.h"
#include "killed_child.h"
#include "ride_window_rig.h"

#include "app/ride/ride_state.h"
#include "foundation/format_settings.h"
#include "model/training/crash_journal.h"

#include <QSaveFile>

#include <iostream>
#include <thread>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_two_riders_resume_window {

RIDE_WINDOW_SCREENS("ride_two_riders_resume");

namespace {

const char* const kChild = "SPINDORA_TWO_RIDERS_CHILD";
const char* const kRiders[] = {"Anna", "Ben"};

// Rider 2's trainer and belt, beside the default devices.
TSimFtmsTrainer* secondTrainer = nullptr;
TRideState* rideState = nullptr;

// The devices and the ride run on the test's clock: the samples take their
// times from the devices' notifications, and the comparison of samples
// needs the ride's marks (laps, pauses) on the same clock.
void addSecondRidersDevices(TProgramHooks& hooks) {
  hooks.makeBleBackend = [make = hooks.makeBleBackend] {
    std::unique_ptr<TBleBackend> backend = make();
    secondTrainer = devices->addPeripheral(std::make_unique<TSimFtmsTrainer>(0xC0FFEE000011, "SIM Smart Trainer 2"));
    devices->addPeripheral(std::make_unique<TSimHeartRateBelt>(0xC0FFEE000013, "SIM Heart Rate 2"));
    return backend;
  };
  hooks.rideWired = [](TRideState& ride) { rideState = &ride; };
}

QString referenceFile(int rider) { return homeFolder + "/closed-at-append-" + QString::number(rider + 1) + ".txt"; }

// Answers the question if one shows within a moment.
void answerIfAsked(const TWindowView& view, const QString& expected, const char* button) {
  const TQuestionView question{view.window};
  if (waitUntil([&] { return question.shown() && question.text().contains(expected); }, 3000)) {
    ASSERT_NO_FATAL_FAILURE(answer(question, expected, button));
  }
}

// The second profile on the Rider tab, beside the first.
void addSecondRider(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider2", kRiders[1]));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsFTP2", "200"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsMaxBPM2", "180"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsWeight2", "80"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsHeight2", "185"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([&] { return fileBytes(dataRoot() + "Spindora.spcc").contains(kRiders[1]); }));
}

// Search New finds rider 2's own trainer and belt (rider 1's are known).
void searchSecondRidersDevices(const TWindowView& view) {
  struct Step {
    const char* item;
    const char* nameLabel;
    const char* statusLabel;
    const char* device;
  };
  const Step steps[] = {
      {"Trainer (Bike) 2", "lConnectionsTrainer2", "lConnectionsTrainer2Status", "SIM Smart Trainer 2"},
      {"Heartbeat (BPM) 2", "lConnectionsBPM2", "lConnectionsBPM2Status", "SIM Heart Rate 2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.item);
    view.find<QComboBox>("cbConnectionsSearchFor")->setCurrentText(step.item);
    ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSearchNew"));
    // Rider 1's trainer is offered from the list first: search anyway.
    ASSERT_NO_FATAL_FAILURE(answerIfAsked(view, "Should I start a new search anyway?", "btQuestionYes"));
    ASSERT_TRUE(waitUntil([&] {
      return view.text(step.nameLabel).contains(step.device) && view.text(step.statusLabel).startsWith("connected");
    })) << view.text(step.nameLabel).toStdString() << " / " << view.text(step.statusLabel).toStdString() << " / "
        << view.text("lConnectionsStatus").toStdString();
  }
  ASSERT_TRUE(waitUntil([&] {
    const QByteArray saved = fileBytes(dataRoot() + "Spindora.spcc");
    return saved.contains("C0FFEE000011") && saved.contains("C0FFEE000013");
  }));
}

// The gauge view shows no lap button: the hidden one of rider 1 takes
// his lap.
void takeLap(const TWindowView& view) {
  QAbstractButton* lap = nullptr;
  for (auto* b : view.window.findChildren<QAbstractButton*>("btLap1"))
    if (b->isEnabled()) lap = b;
  ASSERT_NE(lap, nullptr);
  const int laps = int(rideState->trainingOf(0)->lapList.size());
  lap->click();
  ASSERT_TRUE(waitUntil([&] { return int(rideState->trainingOf(0)->lapList.size()) > laps; }, 5000))
      << lap->parentWidget()->objectName().toStdString();
}

int appendsNow() { return TCrashJournal::syncedAppends.load(); }

// Each rider's closed samples, written down once the journals have been
// written with the ride's clock standing.
void noteClosedAtAppend() {
  ASSERT_NE(rideState, nullptr);
  for (int rider : {0, 1}) {
    const TTraining* training = rideState->trainingOf(rider);
    ASSERT_NE(training, nullptr) << "rider " << rider + 1;
    QSaveFile out(referenceFile(rider));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(closedEntries(*training).join('\n').toUtf8());
    ASSERT_TRUE(out.commit());
  }
}

// The child's ride: both riders, target changes, a lap, a pause; after a
// journal write it tells the ride's clock and waits to be killed.
void rideTwoUntilJournaled(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(addSecondRider(view));
  ASSERT_NO_FATAL_FAILURE(searchSecondRidersDevices(view));
  screenshot(window, "two_riders");
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NE(rideState, nullptr);
  ASSERT_TRUE(rideState->trainingOf(0) && rideState->trainingOf(1)) << "both riders ride";
  // The ramp moves the targets; the riders' gauges move them more.
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1DoubleUp"));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider2DoubleUp"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 10));
  ASSERT_NO_FATAL_FAILURE(view.click("btRider1DoubleDown"));
  ASSERT_NO_FATAL_FAILURE(takeLap(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 15));
  ASSERT_NO_FATAL_FAILURE(view.click("btPause"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("btPlay")->isEnabled(); }));
  // Three seconds of the pause.
  pedalUntil([] { return false; }, 3);
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  screenshot(window, "two_riding");
  // On until the next journal write of both riders (one step writes
  // both); their samples are noted at once, before the next samples close.
  // The ride's clock is stepped a second at a time and stands between the
  // steps, so nothing closes while both writes are waited for.
  const int appends = appendsNow();
  while (appendsNow() == appends) {
    ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
    ASSERT_LT(goneSeconds(view), 600) << "no journal write";
  }
  ASSERT_TRUE(waitUntil([&] { return appendsNow() >= appends + 2; })) << "one rider's journal was not written";
  ASSERT_NO_FATAL_FAILURE(noteClosedAtAppend());
  std::cout << "READY " << rideClock.nowMs() << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

QStringList lines(const QString& file) {
  return QString::fromUtf8(fileBytes(file)).split('\n', Qt::SkipEmptyParts);
}

// A rider's stored training against his killed ride: the same closed
// entries up to the journal, then entries without a gap or a repeat; its
// FIT file passes the official decoder.
void checkStoredRide(const QString& stored, int rider) {
  SCOPED_TRACE(kRiders[rider]);
  const QStringList closedAtAppend = lines(referenceFile(rider));
  ASSERT_GT(closedAtAppend.size(), 10);
  TTraining read(stored + ".sptt");
  ASSERT_EQ(read.read(TAppFormats::myFormatSettings(), false, QCoreApplication::applicationDirPath(), dataRoot(),
                      {}, {}),
            QString());
  const QStringList all = closedEntries(read);
  ASSERT_GT(all.size(), closedAtAppend.size());
  EXPECT_EQ(all.mid(0, closedAtAppend.size()), closedAtAppend);
  int samples = 0;
  const QStringList after = all.mid(closedAtAppend.size());
  // Under load a device's notification of one second can come after the
  // ride's next tick, and the fold then closes a sample a few seconds on:
  // no gap. What the resume would lose is a stretch of the ride.
  EXPECT_EQ(
      firstGapOrRepeat(after, closedAtAppend.last().section('|', 1, 1).toLongLong(), samples, 5000).toStdString(),
      "")
      << closedAtAppend.mid(closedAtAppend.size() - 3).join('\n').toStdString() << "\n--\n"
      << after.mid(0, 10).join('\n').toStdString();
  EXPECT_GE(samples, 5);
  TFitCheckResult fit;
  ASSERT_NO_FATAL_FAILURE(checkStoredFiles(stored, fit));
  EXPECT_EQ(fit.list("lapMesgs").size(), int(read.lapList.size()));
}

TEST(RideTwoRidersResume, ChildRidesUntilKilled) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the killed ride of BothRidersGoOnAtTheNextStart";
  runRideProgram(rideTwoUntilJournaled, {}, addSecondRidersDevices);
}

TEST(RideTwoRidersResume, BothRidersGoOnAtTheNextStart) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP();
  const QList<QByteArray> words =
      killChildWhenReady("RideTwoRidersResume.ChildRidesUntilKilled",
                         {QByteArray(kChild) + "=1", QByteArray(kRideHomeVariable) + "=" + homeFolder.toLocal8Bit()});
  ASSERT_EQ(words.size(), 1);
  // The next start comes five minutes after the crash on the ride's clock.
  rideClock.elapsedMs = words[0].toLongLong() + 5 * 60000 - rideClock.epochStart;
  const int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        screenshot(window, "two_offered");
        ASSERT_NO_FATAL_FAILURE(continueLastWorkout(view));
        ASSERT_NE(rideState, nullptr);
        for (int rider : {0, 1}) {
          const TTraining* t = rideState->trainingOf(rider);
          ASSERT_NE(t, nullptr) << "rider " << rider + 1 << " continues";
          EXPECT_TRUE(t->isCrashed) << "rider " << rider + 1;
        }
        ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
        // The rider agrees to connect the devices again.
        ASSERT_NO_FATAL_FAILURE(answerIfAsked(view, "Should I connect first the following devices?", "btQuestionYes"));
        const bool going = pedalUntil([&] { return view.find<QWidget>("btPause")->isEnabled(); });
        screenshot(window, "two_continued");
        ASSERT_TRUE(going) << view.text("lConnectionsTrainer1Status").toStdString() << " / "
                           << view.text("lConnectionsTrainer2Status").toStdString();
        ASSERT_NO_FATAL_FAILURE(rideFor(view, 30));
        const TQuestionView question{window};
        ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
        ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
        ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
        for (int rider : {0, 1}) {
          QString stored;
          ASSERT_NO_FATAL_FAILURE(saveProposed(view, kRiders[rider], stored));
          ASSERT_NO_FATAL_FAILURE(checkStoredRide(stored, rider));
        }
        EXPECT_TRUE(QDir(dataRoot() + "myTrainings").entryList({"*.sptt.tmp"}, QDir::Files).isEmpty())
            << "the journals go with the stored trainings";
      },
      continueOffered, addSecondRidersDevices);
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace ride_two_riders_resume_window
