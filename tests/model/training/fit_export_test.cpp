#include "fit_check_support.h"
#include "fit_export_support.h"
#include "journal_ride_support.h"
#include "foundation/convert_error.h"
#include "model/training/tcx_export.h"
#include "model/training/training_file.h"
#include "model/training/training_tidy.h"
#include "time_zone_scope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

std::unique_ptr<TFITFile> exportOf(TTraining& t, bool ignoreRoute = false, bool garmin = false,
                                   int productId = -1) {
  return TFitExport::build(t, "/tmp/ride.sptt", garmin, ignoreRoute, 1, 5, productId, 0);
}

std::vector<const TFITRecordMesg*> recordsOf(const TFITFile& f) {
  return messagesOf<TFITRecordMesg>(f);
}

// Ten seconds in one lap: two samples of 5 s, 25 m each, 90 rpm, 200 W.
std::unique_ptr<TTraining> shortRide() {
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 10000);
  ride(*t, lap, 0, 5000, 200, 25, 90).core = 3750;
  ride(*t, lap, 5000, 10000, 200, 25, 90).core = 3750;
  finish(*t);
  return t;
}

}  // namespace

TEST(FitExport, ShortRideGivesOneRecordPerSecondAndTheSummaries) {
  auto t = shortRide();
  auto file = exportOf(*t);
  const auto& list = file->fitMessages;
  ASSERT_EQ(list.size(), 1u + 11 + 1 + 1 + 1 + 1);
  EXPECT_NE(dynamic_cast<const TFITEventMesg*>(list.front().get()), nullptr);
  EXPECT_NE(dynamic_cast<const TFITLapMesg*>(list[12].get()), nullptr);
  EXPECT_NE(dynamic_cast<const TFITSessionMesg*>(list[13].get()), nullptr);
  EXPECT_NE(dynamic_cast<const TFITEventMesg*>(list[14].get()), nullptr);
  EXPECT_NE(dynamic_cast<const TFITActivityMesg*>(list[15].get()), nullptr);

  const auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 11u);
  EXPECT_EQ(records[0]->timestamp, fitAt(0));
  EXPECT_EQ(records[0]->distance, 0u);
  EXPECT_EQ(records[0]->altitude, 2500);
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(records[k]->timestamp, fitAt(k * 1000));
    EXPECT_EQ(records[k]->distance, quint32(500 * k));
    EXPECT_EQ(records[k]->speed, 5000);
    EXPECT_EQ(records[k]->cadence, 90);
    EXPECT_EQ(records[k]->power, 200);
    EXPECT_EQ(records[k]->core, 3750);
    // No muscle oxygen: the core temperature goes into no other field.
    EXPECT_EQ(records[k]->totalHemoglobinConc, 0xFFFF);
    EXPECT_EQ(records[k]->saturatedHemoglobinPercent, 0xFFFF);
  }
  const auto* lap = messagesOf<TFITLapMesg>(*file).front();
  EXPECT_EQ(lap->lapTrigger, 7);
  EXPECT_EQ(lap->totalDistance, 5000u);
  EXPECT_EQ(lap->totalElapsedTime, 10000u);
  EXPECT_EQ(lap->avgSpeed, 5000);
  EXPECT_EQ(lap->maxSpeed, 5000);
  EXPECT_EQ(lap->avgPower, 200);
  EXPECT_EQ(lap->maxPower, 200);
  EXPECT_EQ(lap->avgCadence, 90);
  EXPECT_EQ(lap->avgHeartRate, 0xFF);  // no heart rate recorded
  const auto* session = messagesOf<TFITSessionMesg>(*file).front();
  EXPECT_EQ(session->totalDistance, 5000u);
  EXPECT_EQ(session->numLaps, 1);
  EXPECT_EQ(session->sport, 2);
  EXPECT_EQ(session->subSport, 6);
  EXPECT_EQ(session->timestamp, fitAt(10000));
  EXPECT_EQ(session->intensityFactor, 800);  // NP 200 at FTP 250
  const auto* activity = messagesOf<TFITActivityMesg>(*file).front();
  EXPECT_EQ(activity->totalTimerTime, 10000u);
  EXPECT_EQ(activity->numSessions, 1);
  const auto events = messagesOf<TFITEventMesg>(*file);
  EXPECT_EQ(events[0]->eventType, 0);
  EXPECT_EQ(events[1]->eventType, 4);
}

// A ride that ends between two whole seconds: the distance of its last
// part has no record of its own, yet the session holds the whole distance,
// as its one lap does, and the records end there too. Samples of 2.35 s,
// then 4 s each, as the folding makes them.
TEST(FitExport, DistanceAfterTheLastWholeSecondStaysInTheSession) {
  for (const qint64 end : {26000, 26350, 26999}) {
    SCOPED_TRACE(end);
    auto t = startedTraining();
    TLap& lap = appendLap(*t, 0, end);
    ride(*t, lap, 0, 2350, 200, 15.1, 88);
    for (qint64 from = 2350; from < end; from += 4000)
      ride(*t, lap, int(from), int(std::min(from + 4000, end)), 200,
           36.95 * double(std::min<qint64>(4000, end - from)) / 4000, 88);
    finish(*t);
    auto file = exportOf(*t);
    const quint32 lapTotal = messagesOf<TFITLapMesg>(*file).front()->totalDistance;
    EXPECT_EQ(lapTotal, quint32(std::llrint(t->distance * 100)));
    EXPECT_EQ(messagesOf<TFITSessionMesg>(*file).front()->totalDistance, lapTotal);
    const auto records = recordsOf(*file);
    ASSERT_EQ(records.size(), 27u);  // the start and 26 whole seconds
    EXPECT_EQ(records.back()->distance, lapTotal);
    for (size_t k = 1; k < records.size(); ++k)
      EXPECT_GE(records[k]->distance, records[k - 1]->distance) << k;
  }
}

// A bike sample dropped as a glitch of the speed source makes no records,
// but its lap counted its distance: the session still holds what its laps
// hold, in rides of one and of two laps, and the last record ends there
// (a reader totals the ride by its records).
TEST(FitExport, SessionHoldsTheDistanceOfItsLaps) {
  for (const int lapCount : {1, 2}) {
    SCOPED_TRACE(lapCount);
    auto t = startedTraining();
    for (int l = 0; l < lapCount; ++l) {
      TLap& lap = appendLap(*t, l * 20000, 20000);
      for (int s = l * 20; s < l * 20 + 19; ++s) ride(*t, lap, s * 1000, (s + 1) * 1000, 200, 8);
      ride(*t, lap, l * 20000 + 19000, l * 20000 + 19300, 200, 30);  // 100 m/s: dropped
      ride(*t, lap, l * 20000 + 19300, l * 20000 + 20000, 200, 5.6);
    }
    finish(*t);
    auto file = exportOf(*t);
    quint32 lapsTotal = 0;
    for (const TFITLapMesg* lap : messagesOf<TFITLapMesg>(*file)) lapsTotal += lap->totalDistance;
    EXPECT_EQ(lapsTotal, quint32(lapCount * 18760));
    const auto* session = messagesOf<TFITSessionMesg>(*file).front();
    EXPECT_EQ(session->totalDistance, lapsTotal);
    EXPECT_EQ(session->avgSpeed, 9380);  // 187.6 m in 20 s
    const auto records = recordsOf(*file);
    EXPECT_EQ(records.back()->distance, lapsTotal);
    for (size_t k = 1; k < records.size(); ++k)
      EXPECT_GE(records[k]->distance, records[k - 1]->distance) << k;
  }
}

TEST(FitExport, SharedSecondsMixValuesByTime) {
  // 400 ms carried: the next second takes 0.6 of the new sample, 0.4 of it.
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 3000);
  ride(*t, lap, 0, 1400, 100, 14);
  ride(*t, lap, 1400, 3000, 200, 16);
  finish(*t);
  auto file = exportOf(*t);
  auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1]->power, 100);
  EXPECT_EQ(records[2]->power, 160);
  EXPECT_EQ(records[3]->power, 200);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(records[k]->distance, quint32(1000 * k)) << k;

  // Two samples ending 300 and 700 ms after a record are carried together,
  // weighted 300 and 400; the shared second then gives 0.3 x 300 + 0.7 x 157.
  auto t2 = startedTraining();
  TLap& lap2 = appendLap(*t2, 0, 3000);
  ride(*t2, lap2, 0, 1000, 100, 10);
  ride(*t2, lap2, 1000, 1300, 100, 3);
  ride(*t2, lap2, 1300, 1700, 200, 4);
  ride(*t2, lap2, 1700, 3000, 300, 13);
  finish(*t2);
  file = exportOf(*t2);
  records = recordsOf(*file);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2]->power, 200);
  EXPECT_EQ(records[3]->power, 300);
  EXPECT_EQ(records[2]->distance, 2000u);
  EXPECT_EQ(records[3]->distance, 3000u);
}

TEST(FitExport, ImplausibleSpeedsAreCorrected) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> samples;  // end ms, metres
    std::vector<quint16> speeds;                  // records from 1 s on
    bool fix;                                     // a SpeedFix line is logged
  } cases[] = {
      {"fast first second after standstill", {{1000, 20}, {2000, 10}}, {0, 10000}, true},
      {"jump above twice the speed", {{1000, 10}, {2000, 25}}, {10000, 10000}, true},
      {"below 54 km/h is kept", {{1000, 10}, {2000, 14}}, {10000, 14000}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoLogCapture log;
    auto t = startedTraining();
    TLap& lap = appendLap(*t, 0, c.samples.back().first);
    int start = 0;
    for (const auto& [end, metres] : c.samples) {
      ride(*t, lap, start, end, 200, metres);
      start = end;
    }
    finish(*t);
    auto file = exportOf(*t);
    const auto records = recordsOf(*file);
    ASSERT_EQ(records.size(), c.speeds.size() + 1);
    for (size_t k = 0; k < c.speeds.size(); ++k) EXPECT_EQ(records[k + 1]->speed, c.speeds[k]);
    EXPECT_EQ(log.has("SpeedFix("), c.fix);
  }
}

TEST(FitExport, PauseSecondsCarryDistanceAndHeartRateOnly) {
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 3000, 2000);
  ride(*t, lap, 0, 1000, 200, 10, 90, 120);
  ride(*t, lap, 1000, 2000, 200, 5, 90, 110, true);
  ride(*t, lap, 2000, 3000, 200, 20, 90, 120);
  finish(*t);
  auto file = exportOf(*t);
  const auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 4u);
  const TFITRecordMesg& pause = *records[2];
  EXPECT_EQ(pause.distance, 1500u);
  EXPECT_EQ(pause.heartRate, 110);
  EXPECT_EQ(pause.cadence, 0xFF);
  EXPECT_EQ(pause.power, 0xFFFF);
  EXPECT_EQ(pause.speed, 0xFFFF);
  // After the pause the speed check starts from standstill: 72 km/h is cut.
  EXPECT_EQ(records[3]->speed, 0);
  EXPECT_EQ(records[3]->power, 200);
}

TEST(FitExport, BikeGlitchSampleIsDroppedButARunKeepsIt) {
  for (const bool bike : {true, false}) {
    SCOPED_TRACE(bike);
    auto t = startedTraining();
    if (!bike) {
      t->sportType = "Run";
      t->setIsBike();
    }
    TLap& lap = appendLap(*t, 0, 2000);
    ride(*t, lap, 0, 1000, 200, 5);
    ride(*t, lap, 1000, 1300, 200, 10);  // 33 m/s for 300 ms
    ride(*t, lap, 1300, 2000, 200, 3.5);
    finish(*t);
    auto file = exportOf(*t);
    const auto records = recordsOf(*file);
    ASSERT_EQ(records.size(), 3u);
    // The bike's second 2 lacks the glitch's 10 m; the last record still
    // ends at the ride's whole distance, as its lap and session do.
    EXPECT_EQ(records[2]->speed, bike ? 3500u : 13500u);
    EXPECT_EQ(records[2]->distance, 1850u);
  }
}

TEST(FitExport, RunningTrainingWritesGradeAndClimbInsteadOfPower) {
  auto t = startedTraining();
  t->sportType = "Run";
  t->isRun = true;
  t->setIsBike();
  TLap& lap = appendLap(*t, 0, 2000);
  ride(*t, lap, 0, 1000, 300, 10).climb = 5;
  ride(*t, lap, 1000, 2000, 300, 10).climb = 5;
  finish(*t);
  auto file = exportOf(*t);
  const auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1]->grade, 500);
  EXPECT_EQ(records[1]->power, 0xFFFF);
  EXPECT_EQ(records[1]->speed, 10000);
  EXPECT_EQ(records[1]->altitude, 2502);  // 0.5 m climbed, 2.5 rounds to even
  EXPECT_EQ(records[2]->altitude, 2505);
  EXPECT_EQ(file->fitSportMesg->sport, 1);
  EXPECT_EQ(file->fitSportMesg->subSport, 45);
  // Laps carry the session's sport, as devices write them.
  const auto* lapMsg = messagesOf<TFITLapMesg>(*file).front();
  EXPECT_EQ(lapMsg->sport, 1);
  EXPECT_EQ(lapMsg->subSport, 45);
  EXPECT_EQ(lapMsg->normalizedPower, 0);
  EXPECT_EQ(lapMsg->totalCalories, 0);
  EXPECT_EQ(lapMsg->avgPower, 0xFFFF);
  EXPECT_EQ(lapMsg->totalAscent, 1);
  const auto* session = messagesOf<TFITSessionMesg>(*file).front();
  EXPECT_EQ(session->sport, 1);
  EXPECT_EQ(session->avgPower, 0xFFFF);
  EXPECT_EQ(session->normalizedPower, 0xFFFF);
  EXPECT_EQ(session->totalAscent, 1);
}

TEST(FitExport, SportCodes) {
  struct Case {
    const char* type;
    quint8 sport, subSport;
  } cases[] = {{"Swim", 5, 0},  {"ROWER", 15, 14}, {"kayak", 41, 14}, {"SKI", 12, 25},
               {"Run", 1, 45},  {"BIKE", 2, 6},    {"MTB", 2, 6},     {"", 2, 6}};
  for (const Case& c : cases) {
    quint8 sport = 0, subSport = 0;
    TFitExport::sportCodes(c.type, sport, subSport);
    EXPECT_EQ(sport, c.sport) << c.type;
    EXPECT_EQ(subSport, c.subSport) << c.type;
  }
}

TEST(FitExport, IdentityOfTheWritingDevice) {
  struct Case {
    int productId;
    bool garmin;
    quint16 manufacturer, product, software;
    quint8 deviceType;
    quint32 serial;
    const char* name;
    bool creator;
  } cases[] = {
      {-1, false, 255, 65535, 105, 27, 0, "Spindora", true},
      {0, false, 255, 0, 105, 27, 0, "Spindora", true},
      {65535, false, 255, 65535, 105, 27, 0, "Spindora", true},
      {0, true, 1, 1036, 330, 17, 3365445889u, "", false},
      {-1, true, 1, 1036, 330, 17, 3365445889u, "", false},
      {2000, false, 1, 2000, 105, 17, 0, "", true},
      {2000, true, 1, 2000, 105, 17, 0, "", true},
      {65536 + 7, false, 1, 7, 105, 17, 0, "", true},  // only the low 16 bits count
  };
  auto t = shortRide();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.productId << " garmin " << c.garmin);
    auto file = exportOf(*t, false, c.garmin, c.productId);
    EXPECT_EQ(file->fitFileIdMesg->manufacturer, c.manufacturer);
    EXPECT_EQ(file->fitFileIdMesg->product, c.product);
    EXPECT_EQ(file->fitFileIdMesg->productName, c.name);
    EXPECT_EQ(file->fitFileIdMesg->number, 65535);
    EXPECT_EQ(file->fitFileIdMesg->numType, 4);
    EXPECT_EQ(file->fitDeviceInfoMesg->softwareVersion, c.software);
    EXPECT_EQ(file->fitDeviceInfoMesg->deviceType, c.deviceType);
    EXPECT_EQ(file->fitDeviceInfoMesg->serialNumber, c.serial);
    EXPECT_EQ(file->fitFileCreatorMesg != nullptr, c.creator);
  }
}

TEST(FitExport, FileNames) {
  struct Case {
    const char* in;
    bool garmin;
    const char* out;
  } cases[] = {{"/d/a.sptt", false, "/d/a.fit"},        {"/d/a.sptt", true, "/d/a_garmin.fit"},
               {"/d/a.TCX", false, "/d/a.fit"},         {"/d/a.tcx", true, "/d/a_garmin.fit"},
               {"/d/a.SPTT", false, "/d/a.fit"},        {"/d/a.gpx", false, "/d/a.gpx"}};
  for (const Case& c : cases) EXPECT_EQ(TFitExport::fitFilename(c.in, c.garmin), c.out) << c.in;
}

TEST(FitExport, TrainingWithoutLaps) {
  auto t = startedTraining();
  finish(*t);
  auto file = exportOf(*t);
  ASSERT_EQ(file->fitMessages.size(), 4u);
  EXPECT_EQ(messagesOf<TFITSessionMesg>(*file).front()->numLaps, 0);
  EXPECT_EQ(file->encode().size() > 0, true);
}

// A lap closed by the ride ends 1 ms before the next one begins; the lap
// messages still start and end on the laps' own seconds.
TEST(FitExport, LapTimesAreNotASecondEarly) {
  auto t = startedTraining();
  TLap& first = appendLap(*t, 0, 99999);
  for (int s = 0; s < 100; ++s) ride(*t, first, s * 1000, (s + 1) * 1000, 200, 8);
  TLap& second = appendLap(*t, 100000, 60000);
  for (int s = 100; s < 160; ++s) ride(*t, second, s * 1000, (s + 1) * 1000, 200, 8);
  finish(*t);
  auto file = exportOf(*t);
  const auto laps = messagesOf<TFITLapMesg>(*file);
  ASSERT_EQ(laps.size(), 2u);
  EXPECT_EQ(laps[0]->startTime, fitAt(0));
  EXPECT_EQ(laps[0]->timestamp, fitAt(100000));
  EXPECT_EQ(laps[1]->startTime, fitAt(100000));
  EXPECT_EQ(laps[1]->timestamp, fitAt(160000));
}

TEST(FitExport, LapWithoutPowerAndZeroFtp) {
  auto t = startedTraining(190, 0);
  TLap& first = appendLap(*t, 0, 2000);
  ride(*t, first, 0, 1000, -1, 8, 80, 120);
  ride(*t, first, 1000, 2000, -1, 8, 80, 120);
  TLap& second = appendLap(*t, 2000, 60000);
  for (int s = 2; s < 62; ++s) ride(*t, second, s * 1000, (s + 1) * 1000, 200, 8, 80, 120);
  finish(*t);
  auto file = exportOf(*t);
  const auto laps = messagesOf<TFITLapMesg>(*file);
  ASSERT_EQ(laps.size(), 2u);
  EXPECT_EQ(laps[0]->avgPower, 0xFFFF);
  EXPECT_EQ(laps[0]->maxPower, 0xFFFF);
  EXPECT_EQ(laps[0]->lapTrigger, 0);
  EXPECT_EQ(laps[1]->avgPower, 200);
  EXPECT_EQ(laps[1]->lapTrigger, 7);
  EXPECT_EQ(laps[1]->startTime, fitAt(2000));
  const auto* session = messagesOf<TFITSessionMesg>(*file).front();
  EXPECT_EQ(session->avgPower, 200);
  EXPECT_GT(session->normalizedPower, 0);
  EXPECT_NE(session->normalizedPower, 0xFFFF);
  EXPECT_EQ(session->trainingStressScore, 0);
  EXPECT_EQ(session->intensityFactor, 0);
}

TEST(FitExport, LastSampleOfALapEndsWithTheNextLapsFirstSample) {
  // The next lap opens with its target entry, which has no end of its own.
  auto t = startedTraining();
  TLap& first = appendLap(*t, 0, 2000);
  ride(*t, first, 0, 1000, 200, 8);
  ride(*t, first, 1000, 2000, 200, 8);
  TLap& second = appendLap(*t, 2000, 2000);
  second.trainingValueList->addTargets(2000, 130, 220, -1, 90, -1, 60, -1);
  ride(*t, second, 2000, 3000, 220, 8);
  ride(*t, second, 3000, 4000, 220, 8);
  finish(*t);
  auto file = exportOf(*t);
  const auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(records[k]->distance, quint32(800 * k)) << k;
  EXPECT_EQ(records[3]->power, 220);
  EXPECT_EQ(messagesOf<TFITSessionMesg>(*file).front()->totalDistance, 3200u);

  // A gap before the next lap is closed by the lap's last sample.
  auto gap = startedTraining();
  TLap& a = appendLap(*gap, 0, 2000);
  ride(*gap, a, 0, 1000, 200, 8);
  ride(*gap, a, 1000, 1500, 200, 8);
  TLap& b = appendLap(*gap, 2000, 1000);
  b.trainingValueList->addTargets(2000, 130, 220, -1, 90, -1, 60, -1);
  ride(*gap, b, 2000, 3000, 220, 8);
  finish(*gap);
  file = exportOf(*gap);
  const auto gapRecords = recordsOf(*file);
  ASSERT_EQ(gapRecords.size(), 4u);
  EXPECT_EQ(gapRecords[2]->distance, 1600u);  // 8 m spread up to the lap change
  EXPECT_EQ(gapRecords[3]->distance, 2400u);
}

TEST(FitExport, LoneActiveSampleBetweenPausesIsGoneAfterTheExport) {
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 4000, 2000);
  ride(*t, lap, 0, 1000, 200, 8);
  ride(*t, lap, 1000, 2000, -1, -1, -1, -1, true);
  ride(*t, lap, 2000, 3000, 200, 8);
  ride(*t, lap, 3000, 4000, -1, -1, -1, -1, true);
  finish(*t);
  exportOf(*t);
  ASSERT_EQ(lap.trainingValueList->size(), 3u);
  EXPECT_TRUE((*lap.trainingValueList)[1]->isPause);
  EXPECT_TRUE((*lap.trainingValueList)[2]->isPause);
}

// The exports read what the one tidy step left: which writer runs first
// changes neither file, and the writers themselves leave the training as
// they found it.
TEST(FitExport, TidyStepComesFirstAndTheWritersOnlyRead) {
  const auto pausedRide = [] {
    auto t = startedTraining();
    for (int l = 0; l < 2; ++l) {
      TLap& lap = appendLap(*t, l * 4000, 4000, 2000);
      ride(*t, lap, l * 4000, l * 4000 + 1000, 200, 8);
      ride(*t, lap, l * 4000 + 1000, l * 4000 + 2000, -1, -1, -1, -1, true);
      ride(*t, lap, l * 4000 + 2000, l * 4000 + 3000, 210, 8);
      ride(*t, lap, l * 4000 + 3000, l * 4000 + 4000, -1, -1, -1, -1, true);
    }
    finish(*t);
    return t;
  };
  QTemporaryDir dir;
  auto fitFirst = pausedRide();
  const QByteArray alone = exportOf(*fitFirst)->encode();
  auto tcxFirst = pausedRide();
  tcxFirst->writeTcxFile(dir.path() + "/ride.tcx", tcxFirst->myFormatSettings, false, "0", 1, 5);
  EXPECT_EQ(exportOf(*tcxFirst)->encode(), alone);

  auto untidied = pausedRide();
  const auto entries = [&untidied] {
    std::vector<size_t> sizes;
    for (const auto& lap : untidied->lapList) sizes.push_back(lap->trainingValueList->size());
    return sizes;
  };
  const std::vector<size_t> before = entries();
  fitFileOf(*untidied, "/tmp/ride.sptt", false, false, 1, 5, -1, 0);
  tcxBytesOf(*untidied, untidied->myFormatSettings, false, "0", 1, 5);
  EXPECT_EQ(entries(), before);
  TTrainingTidy::tidyForExport(*untidied);
  EXPECT_EQ(entries(), (std::vector<size_t>{3, 3}));
  EXPECT_EQ(fitFileOf(*untidied, "/tmp/ride.sptt", false, false, 1, 5, -1, 0)->encode(), alone);
}

TEST(FitExport, RouteLapTakesItsRecordsFromThePoints) {
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 10000);
  ride(*t, lap, 0, 5000, 210, 40);
  ride(*t, lap, 5000, 10000, 210, 40);
  finish(*t);
  TTrainingGPXValueList& part = addRoutePart(*t, 0, 11);
  part.doneAsc = 12.4;
  part.doneDsc = 3.6;
  auto file = exportOf(*t);
  const auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 11u);
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(records[k]->distance, quint32(800 * k));
    EXPECT_EQ(records[k]->positionLat, qint32(std::llrint(47.5 * 11930464.7111)));
    EXPECT_EQ(records[k]->positionLong,
              qint32(std::llrint((8.0 + k * 0.0001) * 11930464.7111)));
    EXPECT_EQ(records[k]->altitude, quint16(std::llrint((400 + k * 0.5) * 5) + 2500));
    EXPECT_EQ(records[k]->power, 210);
    EXPECT_EQ(records[k]->cadence, 85);
    EXPECT_EQ(records[k]->heartRate, 130);
  }
  EXPECT_EQ(file->fitSportMesg->subSport, 58);
  const auto* lapMsg = messagesOf<TFITLapMesg>(*file).front();
  EXPECT_EQ(lapMsg->subSport, 58);  // the session's
  EXPECT_EQ(lapMsg->totalAscent, 4);  // 400.5 m to 405 m, 4.5 rounds to even
  EXPECT_EQ(lapMsg->totalDescent, 0);
  EXPECT_EQ(lapMsg->startPositionLong, qint32(std::llrint(8.0001 * 11930464.7111)));
  EXPECT_EQ(lapMsg->endPositionLong, qint32(std::llrint(8.001 * 11930464.7111)));
  const auto* session = messagesOf<TFITSessionMesg>(*file).front();
  EXPECT_EQ(session->subSport, 58);
  EXPECT_EQ(session->totalAscent, 12);
  EXPECT_EQ(session->totalDescent, 4);
  EXPECT_EQ(session->startPositionLong, qint32(std::llrint(8.0 * 11930464.7111)));

  // Ignoring the route: records from samples, the session still from the parts.
  file = exportOf(*t, true);
  EXPECT_EQ(file->fitSportMesg->subSport, 6);
  EXPECT_EQ(recordsOf(*file)[1]->positionLat, 0x7FFFFFFF);
  EXPECT_EQ(messagesOf<TFITSessionMesg>(*file).front()->totalAscent, 12);
}

// A route ridden through the hour the autumn change shows twice: the points
// read 02:59:55 to 02:59:59 in summer time, then 02:00:00 on. Each point's
// reading is the one nearest the point before it, so the records go on
// second by second and none is left out or piled up.
TEST(FitExport, RouteGoesOnThroughTheDoubledHour) {
  TimeZoneScope zone("Europe/Berlin");
  const qint64 startUtc = QDateTime(QDate(2024, 10, 27), QTime(0, 59, 55), Qt::UTC)
                              .toMSecsSinceEpoch();  // 02:59:55 summer time
  auto t = startedTraining();
  t->started = TTrainingTime::localDateTime(startUtc);
  TLap& lap = appendLap(*t, 0, 10000);
  ride(*t, lap, 0, 5000, 210, 40);
  ride(*t, lap, 5000, 10000, 210, 40);
  finish(*t);
  t->ended = TTrainingTime::localDateTime(startUtc + 10000);
  TTrainingGPXValueList& part = addRoutePart(*t, 0, 11);
  for (int k = 0; k < 11; ++k)
    part[size_t(k)]->time = TTrainingTime::localDateTime(startUtc + k * 1000);
  ASSERT_LT(part[6]->time, part[4]->time);  // the wall clock went back
  auto file = exportOf(*t);
  const auto records = recordsOf(*file);
  ASSERT_EQ(records.size(), 11u);
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(records[k]->timestamp, TFITTool::ConvertUtcMs(startUtc + k * 1000));
    EXPECT_EQ(records[k]->distance, quint32(800 * k));
    EXPECT_EQ(records[k]->positionLong,
              qint32(std::llrint((8.0 + k * 0.0001) * 11930464.7111)));
  }
}

TEST(FitExport, UnreadableRouteNumberRaisesAndWritesNothing) {
  QTemporaryDir dir;
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 3000);
  ride(*t, lap, 0, 3000, 210, 24);
  finish(*t);
  addRoutePart(*t, 0, 4)[2]->lon = "east";
  const QString name = dir.filePath("r.sptt");
  EXPECT_THROW(t->writeFitFile(name, false, false, 1, 5, -1, 0), EConvertError);
  EXPECT_FALSE(QFile::exists(dir.filePath("r.fit")));
}

// Records away from the route carry the first route point's elevation as the
// files keep it: to the millimetre, half away from zero, whatever decimal
// separator its text was written with.
TEST(FitExport, RecordsOffTheRouteCarryTheFirstElevationToTheMillimetre) {
  const struct {
    double ele;
    const char* eleStr;
    QChar separator;
    quint16 altitude;  // (m + 500) × 5
  } cases[] = {
      {123.4567, "123.4567", '.', 3117},  // 123.457 m
      {100.2999, "100.2999", '.', 3002},  // 100.3 m: 501.5 rounds to even
      {-12.2999, "-12.2999", '.', 2438},  // -12.3 m
      {301, "301", '.', 4005},
      {100.2999, "100,3", ',', 3002},
      // The number counts, not the separator its text was written with.
      {100.3, "100,3", '.', 3002},
      {100.3, "100.3", ',', 3002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.eleStr);
    auto t = startedTraining();
    t->myFormatSettings.decimalSeparator = c.separator;
    TLap& lap = appendLap(*t, 0, 2000);
    ride(*t, lap, 0, 1000, 200, 8);
    ride(*t, lap, 1000, 2000, 200, 8);
    finish(*t);
    TTrainingGPXValueList& part = addRoutePart(*t, 0, 3);
    for (auto& point : part) {  // positions in the training's own separator
      point->lat.replace('.', c.separator);
      point->lon.replace('.', c.separator);
    }
    TTrainingGPXValue& first = *part.front();
    first.ele = c.ele;
    first.eleStr = c.eleStr;
    const auto file = TFitExport::build(*t, "/tmp/ride.sptt", false, true, 1, 5, -1,
                                        TTrainingFile::gpxEleValue(*t, false));
    const auto records = recordsOf(*file);
    ASSERT_EQ(records.size(), 3u);
    for (const TFITRecordMesg* record : records) EXPECT_EQ(record->altitude, c.altitude);
  }
}

TEST(FitExport, OfficialDecoderAcceptsSimulatedAndRouteRides) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    bool route;
  } cases[] = {{"sim.sptt", false}, {"route.sptt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = startedTraining();
    TLap& first = appendLap(*t, 0, 60000);
    TLap& second = appendLap(*t, 60000, 60000);
    int ms = 0;
    for (TLap* lap : {&first, &second})
      for (int i = 0; i < 40; ++i, ms += 1500)
        ride(*t, *lap, ms, ms + 1500, 180 + i, 12, 88, 135);
    finish(*t);
    if (c.route) addRoutePart(*t, 0, 121);
    const QString sptt = dir.filePath(c.name);
    ASSERT_TRUE(t->writeFitFile(sptt, false, false, 1, 5, -1, 0));
    const QString fit = TFitExport::fitFilename(sptt, false);
    const TFitCheckResult check = runFitCheck(fit);
    ASSERT_TRUE(intact(check)) << check.error.toStdString()
                               << QJsonDocument(check.answer).toJson().left(300).toStdString();
    const QJsonArray records = check.list("recordMesgs");
    EXPECT_EQ(records.size(), 121);
    EXPECT_EQ(records[0].toObject()["timestamp"].toDouble(), fitAt(0));
    EXPECT_EQ(records[120].toObject()["timestamp"].toDouble(), fitAt(120000));
    EXPECT_EQ(check.list("lapMesgs").size(), 2);
    const QJsonObject session = check.list("sessionMesgs")[0].toObject();
    EXPECT_EQ(session["numLaps"].toInt(), 2);
    EXPECT_EQ(session["subSport"].toInt(), c.route ? 58 : 6);
    EXPECT_EQ(records[30].toObject()["distance"].toInt(), 30 * 800);
    EXPECT_EQ(records[30].toObject()["power"].toInt() > 0, true);
    if (c.route) {
      EXPECT_EQ(records[60].toObject()["positionLong"].toInt(),
                qint32(std::llrint(8.006 * 11930464.7111)));
    } else {
      EXPECT_FALSE(records[60].toObject().contains("positionLat"));
    }
  }
}

// A training stored with a net duration a second longer than its gross one
// (a pause dropped at the stop took ridden time with it): the official
// decoder reads no timer time beyond the elapsed time, in the session, the
// laps and the activity.
TEST(FitExport, TimerTimeNeverExceedsTheElapsedTime) {
  QTemporaryDir dir;
  auto t = startedTraining();
  TLap& lap = appendLap(*t, 0, 155000, 156000);
  for (int s = 0; s < 155; ++s) ride(*t, lap, s * 1000, (s + 1) * 1000, 200, 8);
  finish(*t);
  const QString sptt = dir.filePath("rider2.sptt");
  ASSERT_TRUE(t->writeFitFile(sptt, false, false, 1, 5, -1, 0));
  const TFitCheckResult check = runFitCheck(TFitExport::fitFilename(sptt, false));
  ASSERT_TRUE(intact(check)) << check.error.toStdString();
  for (const char* list : {"sessionMesgs", "lapMesgs"}) {
    SCOPED_TRACE(list);
    const QJsonObject m = check.list(list)[0].toObject();
    EXPECT_EQ(m["totalElapsedTime"].toDouble(), 155000.0);
    EXPECT_LE(m["totalTimerTime"].toDouble(), m["totalElapsedTime"].toDouble());
  }
  EXPECT_LE(check.list("activityMesgs")[0].toObject()["totalTimerTime"].toDouble(), 155000.0);
}

namespace {

// The sample pattern of a lap: 'a' active with 8 m, 'p' pause; 1 s each.
std::unique_ptr<TTraining> patternedRide(const QString& pattern, bool bike = true) {
  auto t = startedTraining();
  if (!bike) {
    t->sportType = "Run";
    t->isRun = true;
    t->setIsBike();
  }
  TLap& lap = appendLap(*t, 0, pattern.size() * 1000);
  for (int i = 0; i < pattern.size(); ++i) {
    const bool pause = pattern[i] == 'p';
    ride(*t, lap, i * 1000, (i + 1) * 1000, pause ? -1 : 200, pause ? -1 : 8, 90, 130, pause);
  }
  finish(*t);
  return t;
}

// A recording converts its samples' times through a memo of the last
// quarter hour on its thread, which other tests may have filled in another
// zone: a conversion in another quarter makes the next one ask the zone.
void forgetTheLocalTimeMemo() {
  startedTraining()->utcOf(TDateTimeUtils::encodeDateTime(2000, 1, 1, 0, 0, 0));
}

// Both variants of the FIT file as the save writes them beside the
// training, own then Garmin, one after the other.
QByteArray fitFilesOf(TTraining& t, const QDir& dir, bool noPower = false) {
  const QString sptt = dir.filePath("ride.sptt");
  const double ele = TTrainingFile::gpxEleValue(t, noPower);
  QByteArray bytes;
  for (const bool garmin : {false, true}) {
    if (!t.writeFitFile(sptt, garmin, noPower, 1, 5, -1, ele)) return {};
    QFile in(TFitExport::fitFilename(sptt, garmin));
    if (!in.open(QIODevice::ReadOnly)) return {};
    bytes += in.readAll();
  }
  return bytes;
}

}  // namespace

// The exact bytes of both FIT variants over unusual rides: laps with a
// pause, on a route and without, a runner without power, a cyclist with
// odd route texts, distances and cadences, no laps, a start in the year
// 900, a ride recorded with its journal, and one rebuilt from it and gone
// on with (in UTC). The official decoder proves the layout elsewhere; these
// keep every value where a faster writer must leave it.
TEST(FitExport, OddRidesKeepTheirBytes) {
  TimeZoneScope zone("Europe/Berlin");
  const auto twoLaps = [](bool route) {
    auto t = startedTraining();
    TLap& first = appendLap(*t, 0, 30000, 25000);
    TLap& second = appendLap(*t, 30000, 30000);
    for (int i = 0; i < 20; ++i) {
      const bool pause = i >= 15 && i < 18;
      ride(*t, first, i * 1500, (i + 1) * 1500, pause ? -1 : 200, pause ? -1 : 12, 88, 130, pause);
    }
    for (int i = 20; i < 40; ++i) ride(*t, second, i * 1500, (i + 1) * 1500, 220, 12, 90, 140);
    finish(*t);
    if (route) addRoutePart(*t, 0, 61);
    return t;
  };
  struct Case {
    const char* name;
    std::function<QByteArray(const QDir&)> bytes;
    const char* sha;
  };
  const std::vector<Case> cases = {
      {"laps and a pause", [&](const QDir& dir) { return fitFilesOf(*twoLaps(false), dir); },
       "b310c3de5754af111cd08cee97a0f7db046e9eaed40c226d68c78f6e1964291c"},
      {"laps and a pause on a route",
       [&](const QDir& dir) { return fitFilesOf(*twoLaps(true), dir); },
       "a7c69c937437413faa9b6423f0399dba00130c80f7f0e2ef5cebc68801f0c499"},
      {"a runner without power",
       [](const QDir& dir) {
         auto t = patternedRide("aappaaap", false);
         t->riderName = QString::fromUtf8("Žiri & <Bob> ✓ ") + QChar(0xD83D);
         t->weight = 71;
         return fitFilesOf(*t, dir, true);
       },
       "8dbdf67ef3b2e995d5076a87ae4b602fcb8243fd1d377b421b189997ca7d0e94"},
      {"a cyclist with odd route texts",
       [](const QDir& dir) {
         auto t = startedTraining();
         t->riderName = "Ann";
         TLap& lap = appendLap(*t, 0, 6000);
         ride(*t, lap, 0, 1000, 250, 1234567.891, 300, 200);
         ride(*t, lap, 1000, 2000, 250, 0.1 + 0.2, 90, -1);
         ride(*t, lap, 2000, 3000, -1, -1, -1, 120, true);
         ride(*t, lap, 3000, 6000, 180, 9, 80, 110);
         finish(*t);
         TTrainingGPXValueList& part = addRoutePart(*t, 0, 7, 0.125);
         part[2]->eleStr = "4.5e2";
         part[3]->cadence = 400;
         part[3]->heartrate = -1;
         part[4]->distance = -3.25;
         part[5]->power = -7;
         part[6]->lat = "-33.868820";
         return fitFilesOf(*t, dir);
       },
       "0aac2200f6413b6b1aa50ce42c4b285befeae6f48e9900190a4c1f247480d9a9"},
      {"no laps",
       [](const QDir& dir) {
         auto t = startedTraining();
         finish(*t);
         return fitFilesOf(*t, dir);
       },
       "8687f95760e8082bc787b2c1f2cec27a080f9a3cbc8a30edb7d539bb33130263"},
      {"a start in the year 900",
       [](const QDir& dir) {
         auto t = patternedRide("aapa");
         t->started = TDateTimeUtils::encodeDateTime(900, 5, 1, 18, 4, 7);
         return fitFilesOf(*t, dir);
       },
       "1676b352bfc53987970d32666ca808c852b4c6b05bf8e0deae0ffe0ef7ed0f87"},
      {"a recorded ride",
       [](const QDir& dir) {
         TimeZoneScope utc("UTC");
         forgetTheLocalTimeMemo();
         TSimulatedRide live(dir.path());
         return fitFilesOf(live.rideAndStop(240), dir);
       },
       "d2009d8670705439920fc6e5525ae6a110fa2b01ea05f31d691d1d3f50810bf6"},
      {"a rebuilt ride gone on with",
       [](const QDir& dir) {
         TimeZoneScope utc("UTC");
         forgetTheLocalTimeMemo();
         QString journal;
         {
           TSimulatedRide live(dir.path());
           for (int s = 0; s < 250; ++s) live.step();
           journal = live.ride.training->crashFilename;
         }
         auto route = straightRoute(400);
         TRecovered recovered(journal, route.get(), 300000);
         TTraining& r = *recovered.ride.training;
         recovered.ride.session->resume(nullptr, true);
         for (int s = 301; s <= 330; ++s) {
           recovered.ride.ms = s * 1000;
           r.addWatt(210, 50, at(s * 1000));
           r.addBPM(135, at(s * 1000));
           if (s % 5 == 0) r.combineValues(false, 5);
         }
         r.combineValues(true, 10);
         recovered.ride.session->stop(positionAt(330));
         return fitFilesOf(r, dir);
       },
       "e486f4ff1a3928a5374faea5c218659436958565b874941f0e16a22691f8b9b0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QByteArray bytes = c.bytes(QDir(dir.path()));
    EXPECT_GT(bytes.size(), 300);
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              c.sha);
  }
}
