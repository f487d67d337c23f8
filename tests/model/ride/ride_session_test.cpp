// Run control: start, laps, pause and resume with their trainer commands,
// stop and the pause marks it drops.

#include "../training/fit_export_support.h"
#include "ride_session_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RunControlTest : public ::testing::Test {
protected:
  void SetUp() override {
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    ride.lap().targetWatt = 200;
    ride.lap().wattMode = true;
  }
  TRideFixture ride;
};

TEST_F(RunControlTest, StartSendsTheLegTargetAndPauseResumeRestoresIt) {
  ride.session->start(0, false);
  EXPECT_EQ(ride.training->started, rideStart());
  EXPECT_EQ(ride.trainer.commands, QStringList({"start", "setWatt 200"}));

  ride.ms = 4000;
  ride.session->pause(nullptr);
  EXPECT_TRUE(ride.training->isPause);
  EXPECT_EQ(ride.training->wattBeforePause, 200);
  EXPECT_EQ(ride.training->resistanceBeforePause, -990);
  EXPECT_EQ(ride.trainer.commands.mid(2), QStringList({"setWatt 0", "pause"}));
  ASSERT_FALSE(ride.entries().empty());
  EXPECT_EQ(ride.entries().back()->reason, "PauseStart");
  EXPECT_EQ(ride.entries().back()->milliseconds, 4001);

  ride.session->changeWatt(10, true, false);  // while paused: kept for the resume
  ride.ms = 9000;
  ride.session->resume(nullptr, false);
  EXPECT_EQ(ride.trainer.commands.mid(4), QStringList({"resume", "setWatt 210"}));
  EXPECT_FALSE(ride.training->isPause);
  EXPECT_EQ(ride.training->durationNetto, 4000);
  EXPECT_EQ(ride.training->durationBrutto, 9000);
}

TEST_F(RunControlTest, StartFromTheJournalKeepsItsTimeAndSendsNothing) {
  ride.ms = 60000;
  const TDateTime journalStart = at(-3600000);
  ride.session->start(journalStart, true);
  EXPECT_EQ(ride.training->started, journalStart);
  EXPECT_EQ(ride.training->lastTick, at(60000));
  EXPECT_TRUE(ride.trainer.commands.isEmpty());

  ride.training->isPause = true;
  ride.session->resume(nullptr, true);
  EXPECT_EQ(ride.trainer.commands, QStringList({"start"}));  // started, no target yet
  EXPECT_NEAR(ride.training->nextWattCheck, at(61000), 1e-9);
}

TEST_F(RunControlTest, ShortLapIsAdjustedAndForcedLapOpensANewOne) {
  ride.session->start(0, false);
  ride.ms = 800;
  EXPECT_FALSE(ride.session->lap(false, nullptr));
  EXPECT_EQ(ride.training->lapList.size(), 1u);
  EXPECT_EQ(ride.lap().durationBrutto, 799);

  ride.ms = 900;
  EXPECT_TRUE(ride.session->lap(true, nullptr));
  ASSERT_EQ(ride.training->lapList.size(), 2u);
  const TLap& closed = *ride.training->lapList[0];
  EXPECT_EQ(closed.durationNetto, 898);  // each lap call leaves 1 ms to the next lap
  EXPECT_EQ(ride.training->durationNetto, 900);
  EXPECT_EQ(ride.lap().started, 900);

  ride.ms = 2500;
  EXPECT_TRUE(ride.session->lap(false, nullptr));  // the new lap is past 1000 ms
}

// Speed readings every 250 ms (2 m each) folded every second, with a lap
// after a minute: each lap's samples share out all of the lap's distance,
// the second lap's too (its first samples once got a sliver of theirs, so
// the exports' records fell short of the laps).
TEST_F(RunControlTest, EachLapsSamplesCarryTheLapsWholeDistance) {
  ride.session->start(0, false);
  for (qint64 t = 250; t <= 120000; t += 250) {
    ride.ms = t;
    auto reading = std::make_unique<TMySpeed>();
    reading->lastDistance = 2.0;
    reading->millis = 250;
    ride.training->addSpeed(reading, true, false, at(t));
    if (t % 1000 == 0) {
      ride.training->cumulateDistance(false, at(t));
      ride.training->combineValues(false, 0);
    }
    if (t == 60000) {
      ASSERT_TRUE(ride.session->lap(false, nullptr));
    }
  }
  ride.training->combineValues(true, 0);
  ASSERT_EQ(ride.training->lapList.size(), 2u);
  for (const auto& lap : ride.training->lapList) {
    double shared = 0;
    for (const auto& v : *lap->trainingValueList)
      if (v && !v->isTarget && !v->rawValue && v->distance > 0) shared += v->distance;
    EXPECT_NEAR(lap->distance, 480.0, 8.0);
    EXPECT_NEAR(shared, lap->distance, 4.0) << "lap started at " << lap->started;
  }
}

// The span from the last sample to the pause mark comes off the gross
// durations, but never more than was paused: a stop soon after the pause
// (the stop question pauses the ride) leaves the net within the gross.
TEST(RunControl, StopDropsTrailingPauseMarksFromTheGrossDurations) {
  const struct {
    const char* name;
    qint64 pauseAt, stopAt;
  } cases[] = {{"long pause", 2100, 8000}, {"pause longer than the gap", 5000, 8000},
               {"stop at once", 5000, 5000}, {"stop a moment later", 5000, 5300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    TRideFixture ride;
    ride.lap().targetWatt = 200;
    ride.lap().wattMode = true;
    ride.session->start(0, false);
    ride.training->addWatt(180, -1, at(1000));
    ride.training->addWatt(190, -1, at(2000));
    ride.ms = c.pauseAt;
    ride.session->pause(nullptr);
    ASSERT_EQ(ride.entries().back()->reason, "PauseStart");
    const qint32 sampleEnd = ride.entries()[ride.entries().size() - 2]->millisecondsEnd;
    ride.ms = c.stopAt;
    ride.session->stop(nullptr);
    EXPECT_TRUE(ride.training->isStopped);
    EXPECT_NE(ride.entries().back()->reason, "PauseStart");
    const TTraining& t = *ride.training;
    EXPECT_EQ(t.durationNetto, c.pauseAt);  // the pause counted only as gross time
    const qint64 gap = c.pauseAt + 1 - sampleEnd;
    EXPECT_EQ(t.durationBrutto, c.stopAt - std::clamp<qint64>(gap, 0, c.stopAt - c.pauseAt));
    EXPECT_LE(t.durationNetto, t.durationBrutto);
    EXPECT_LE(t.currentLap->durationNetto, t.currentLap->durationBrutto);
    EXPECT_EQ(ride.trainer.commands.mid(ride.trainer.commands.size() - 3),
              QStringList({"setWatt 0", "stop", "reset"}));
  }
}

TEST_F(RunControlTest, SlopeLegPauseKeepsTheSlopeForTheResume) {
  ride.lap().wattMode = false;
  ride.lap().targetResistance = 4;
  ride.trainer.wattMode = false;
  ride.session->start(0, false);
  EXPECT_EQ(ride.trainer.commands, QStringList({"start", "setResistance 40"}));
  ride.ms = 2000;
  ride.session->pause(nullptr);
  EXPECT_EQ(ride.training->resistanceBeforePause, 40);
  EXPECT_EQ(ride.training->wattBeforePause, -1);
  ride.ms = 3000;
  ride.session->resume(nullptr, false);
  EXPECT_EQ(ride.trainer.commands.mid(2),
            QStringList({"setResistance 0", "pause", "resume", "setResistance 40"}));
}

// A 90-minute ride from 01:30 local through each change of summer time,
// with the clock read as the program reads it: the durations keep 5400 s,
// the entries go on second by second and the FIT records stay one second
// apart.
TEST(RideClock, RideThroughAChangeOfSummerTimeKeepsItsTimes) {
  TimeZoneScope berlin("Europe/Berlin");
  const struct {
    const char* name;
    QDateTime start;
  } cases[] = {{"autumn", QDateTime(QDate(2024, 10, 26), QTime(23, 30), Qt::UTC)},
               {"spring", QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 utc0 = c.start.toMSecsSinceEpoch();
    TRideFixture ride;
    TTraining& t = *ride.training;
    t.clock = [&] { return TTrainingTime::localDateTime(utc0 + ride.ms); };
    t.utcClock = [&] { return utc0 + ride.ms; };
    ride.session->start(0, false);
    for (int s = 1; s <= 5400; ++s) {
      ride.ms = qint64(s) * 1000;
      t.addWatt(200, -1, ride.session->now());
      {
        TTrainingGuard guard(t.mutex());
        ride.entries().addDistanceValue(t.entryTime(ride.session->now()), 8, false);
      }
      if (s % 5 == 0) t.combineValues(false, 5);
    }
    ride.session->stop(nullptr);
    EXPECT_EQ(t.durationNetto, 5400000);
    EXPECT_EQ(t.durationBrutto, 5400000);
    const TTrainingValueList& list = ride.entries();
    int backwards = 0;
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i]->milliseconds <= list[i - 1]->milliseconds) ++backwards;
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(list.back()->millisecondsEnd, 5400000);

    auto file = TFitExport::build(t, "/tmp/ride.sptt", false, true, 1, 5, -1, 0);
    const auto records = messagesOf<TFITRecordMesg>(*file);
    ASSERT_EQ(records.size(), 5401u);
    EXPECT_EQ(records.front()->timestamp, TFITTool::ConvertUtcMs(utc0));
    int notOneSecond = 0;
    for (size_t i = 1; i < records.size(); ++i)
      if (records[i]->timestamp != records[i - 1]->timestamp + 1) ++notOneSecond;
    EXPECT_EQ(notOneSecond, 0);
    const auto* session = messagesOf<TFITSessionMesg>(*file).front();
    EXPECT_EQ(session->timestamp - session->startTime, 5400u);
    EXPECT_EQ(session->totalElapsedTime, 5400000u);
  }
}

}  // namespace
