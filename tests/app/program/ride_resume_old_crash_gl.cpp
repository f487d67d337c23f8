// A ride through the real program's window killed in the middle, and the
// next start two hours later: the ride can only be stopped and stored (no
// Play). The stored training is the journaled ride: its net time within
// its gross time, and the training file, the FIT (through the official
// decoder) and the TCX file tell the same times.

#include "killed_child.h"
#include "ride_window_rig.h"

#include <QRegularExpression>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_resume_old_crash_window {

RIDE_WINDOW_SCREENS("ride_resume_old_crash");

namespace {

const char* const kChild = "SPINDORA_RIDE_CHILD";

// The times of a TCX file's laps, in seconds.
double tcxSeconds(const QString& file) {
  double sum = 0;
  const QRegularExpression time("<TotalTimeSeconds>([0-9.]+)</TotalTimeSeconds>");
  for (auto m = time.globalMatch(QString::fromUtf8(fileBytes(file))); m.hasNext();)
    sum += m.next().captured(1).toDouble();
  return sum;
}

TEST(RideResumeOldCrash, ChildRidesUntilKilled) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the killed ride";
  // A few seconds more that no journal holds.
  runRideProgram([](TSpindoraF& window) { rideUntilJournaled(window, 4); });
}

TEST(RideResumeOldCrash, StoppedWithoutPlayItKeepsTheJournaledTimes) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP();
  const QList<QByteArray> words = killChildWhenReady(
      "RideResumeOldCrash.ChildRidesUntilKilled",
      {QByteArray(kChild) + "=1", QByteArray(kRideHomeVariable) + "=" + homeFolder.toLocal8Bit()});
  ASSERT_EQ(words.size(), 2);
  rideClock.elapsedMs = words[0].toLongLong() + 120 * 60000 - rideClock.epochStart;
  const int code = runRideProgram(
      [&](TSpindoraF& window) {
        const TWindowView view{window};
        const auto stopReady = [&] {
          auto* stop = view.find<QWidget>("btStop");
          return stop && stop->isVisible() && stop->isEnabled();
        };
        for (int attempt = 0; attempt < 5 && !stopReady(); ++attempt) {
          if (QAbstractButton* b = openLast(window); b && b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
          waitUntil(stopReady, 20000);
        }
        ASSERT_TRUE(stopReady());
        EXPECT_FALSE(view.find<QWidget>("btPlay")->isEnabled()) << "two hours on, only Stop";
        // The rider looks at the ride a while before Stop; the devices send on.
        pedalUntil([] { return false; }, 5);
        const TQuestionView question{window};
        ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
        ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
        ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
        QString stored;
        ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));
        TTraining read(stored + ".sptt");
        ASSERT_EQ(read.read(TAppFormats::myFormatSettings(), false, QCoreApplication::applicationDirPath(),
                            dataRoot(), {}, {}),
                  QString());
        EXPECT_GT(read.durationNetto, 50000);
        EXPECT_LE(read.durationNetto, read.durationBrutto);
        for (const auto& lap : read.lapList) EXPECT_LE(lap->durationNetto, lap->durationBrutto);
        const TFitCheckResult fit = runFitCheck(stored + ".fit");
        ASSERT_TRUE(intact(fit)) << fit.error.toStdString();
        const QJsonObject session = fit.list("sessionMesgs")[0].toObject();
        EXPECT_NEAR(session["totalTimerTime"].toDouble(), double(read.durationNetto), 1000.0);
        EXPECT_NEAR(session["totalElapsedTime"].toDouble(), double(read.durationBrutto), 1000.0);
        EXPECT_NEAR(tcxSeconds(stored + ".tcx"), double(read.durationBrutto) / 1000.0, 2.0);
        screenshot(window, "stored");
      },
      continueOffered);
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace ride_resume_old_crash_window
