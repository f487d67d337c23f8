#pragma once
// A simulated ride along a short route, recorded second by second with
// laps, a pause, a new target, a jump in the workout and the journal
// appended once a minute, as the ride engine drives a training. The journal
// tests and the program that is killed mid-ride share it.

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"
#include "model/training/crash_journal.h"
#include "model/training/gpx_track_parts.h"
#include "model/workout/gpx_list.h"
#include "../ride/ride_session_support.h"

#include <QStringList>

#include <memory>

// A straight route of points 25 m apart, climbing 1 m per point.
inline std::unique_ptr<TGPXRawList> straightRoute(int points) {
  auto route = std::make_unique<TGPXRawList>();
  for (int i = 0; i < points; ++i) {
    auto p = std::make_unique<TGPXRawData>();
    p->latStr = QString::number(47.0 + i * 0.000225, 'f', 6);
    p->lonStr = QStringLiteral("8.500000");
    p->height = 400 + i;
    p->heightStr = QString::number(400 + i);
    p->dist = i == 0 ? 0 : 25;
    p->horzDist = p->dist;
    route->push_back(std::move(p));
  }
  return route;
}

// Starts a route ride of rider 1 with its first target and its journal in dir.
inline void startJournaledRide(TRideFixture& ride, const QString& dir, TGPXRawList& route) {
  TTraining& t = *ride.training;
  t.riderID = QStringLiteral("{rider/1}");
  t.exerciseFilename = QStringLiteral("/tmp/workouts/hill.spwk");
  t.exerciseDoneList = std::make_unique<TDoubleList>();
  t.gpxValueListList = std::make_shared<TTrainingGPXValueListList>("Hill");
  ride.session->setTargets(130, 200, -1, -99, 90, 300, -1, true, false, nullptr);
  t.addNewPart(47, 48, 8, 9, 100, 0, nullptr, &route, 0, at(0), true);
  ride.session->start(0, false);
  t.initCrashFile(true, false, dir, 1, positionAt(0), "/opt/spindora", "/tmp/data", "", "");
  // The part was opened before the journal: its start went in with the
  // journal's first write.
  t.addGPXDistanceToCrashFile(0);
}

struct TSimulatedRide {
  TRideFixture ride;
  std::unique_ptr<TGPXRawList> route = straightRoute(400);
  int second = 0;

  // Starts the ride with its journal in dir.
  explicit TSimulatedRide(const QString& dir) { startJournaledRide(ride, dir, *route); }

  // Rides up to the given second and stops the training there.
  TTraining& rideAndStop(int seconds) {
    while (second < seconds) step();
    ride.session->stop(positionAt(seconds));
    return *ride.training;
  }

  // One second of riding: power, heart rate and 7 m of distance; folding
  // every 5 s; the events of the ride at their seconds; the journal once a
  // minute. True when the journal was appended in this second.
  bool step() {
    TTraining& t = *ride.training;
    ++second;
    ride.ms = qint64(second) * 1000;
    const TDateTime now = at(ride.ms);
    const bool paused = second > 130 && second <= 150;
    if (!paused) {
      t.addWatt(180 + second % 11, 50, now);
      t.addBPM(120 + second % 7, now);
      TTrainingGuard guard(t.mutex());
      t.currentLap->trainingValueList->addDistanceValue(t.entryTime(now), 7.0, false);
    }
    if (second % 5 == 0 && !paused) t.combineValues(false, 5);
    bool appended = false;
    switch (second) {
      case 100: ride.session->lap(true, nullptr); break;
      // The new leg's target goes in front of the lap's few entries.
      case 101: ride.session->setTargets(135, 210, -1, -99, 90, 300, -1, true, false, positionAt(second, 2)); appended = true; break;
      case 130: ride.session->pause(positionAt(second)); appended = true; break;
      case 150: ride.session->resume(positionAt(second), false); appended = true; break;
      case 170: ride.session->setTargets(140, 240, -1, -99, 95, 300, -1, true, false, positionAt(second, 2)); appended = true; break;
      case 200: t.wardInCrashFile(30, 1, positionAt(second + 30, 3)); appended = true; break;
      default: break;
    }
    if (second % 60 == 0) {
      t.appendToCrashFile(positionAt(second).get());
      appended = true;
    }
    return appended;
  }
};

// The samples of a lap as text, for comparing two trainings.
inline QStringList journaledSamples(const TLap& lap) {
  QStringList result;
  for (const auto& v : *lap.trainingValueList) {
    if (!v || !v->toDisplay || v->reason == "Prov") continue;
    result << QString("%1-%2 W%3 B%4 D%5 %6%7")
                  .arg(v->milliseconds)
                  .arg(v->isPause || v->isTarget || v->millisecondsEnd != 0 ? v->millisecondsEnd
                                                                            : v->milliseconds)
                  .arg(v->watt)
                  .arg(v->bpm)
                  .arg(v->distance, 0, 'g', 12)
                  .arg(v->reason)
                  .arg(v->isTarget ? " T" : "");
  }
  return result;
}

// The distance of the samples journaled so far, as the rebuild totals it.
inline double journaledDistance(const TTraining& t) {
  double sum = 0;
  for (const auto& lap : t.lapList)
    for (const auto& v : *lap->trainingValueList)
      if (v && v->toDisplay && v->reason != "Prov" && !v->isPause && !v->isTarget && v->distance > 0)
        sum += v->distance;
  return sum;
}

// A one-line summary of what a training holds: laps with their samples.
inline QString rideSummary(const TTraining& t) {
  QStringList laps;
  for (const auto& lap : t.lapList)
    laps << QString("L%1[%2]").arg(lap->started).arg(journaledSamples(*lap).join(";"));
  return laps.join(" ");
}

// Rebuilds a training from the journal file as the main window does:
// read, rebuild, name the journal, restore the GPS parts and mark the
// continuation with an empty line.
struct TRecovered {
  TRideFixture ride;
  TWorkoutInfo info;
  QList<qint64> firstTimes;
  QStringList startTimes;
  TTrainingGPXValueListList parts{"Hill"};
  QString lastGpxInfo;
  int useOfGPXData = -99;

  TRecovered(const QString& journal, TGPXRawList* route, qint64 nowMs) {
    ride.ms = nowMs;
    TTraining& t = *ride.training;
    t.riderID = QStringLiteral("{rider/1}");
    t.exerciseDoneList = std::make_unique<TDoubleList>();
    const QStringList lines = TCrashJournal::readLines(journal);
    useOfGPXData = t.initTrainingFromCrashFile(lines, t.myFormatSettings, info, firstTimes,
                                               startTimes, parts, lastGpxInfo, 1);
    t.crashFilename = journal;
    t.gpxValueListList = std::make_shared<TTrainingGPXValueListList>("Hill");
    for (int i = 0; i < startTimes.size(); ++i) {
      t.gpxValueListList->addNewPartX(47, 48, 8, 9, 100, 0, nullptr, route, firstTimes[i],
                                      TStringUtils::myStrToDatetime(startTimes[i], t.myFormatSettings),
                                      t.myFormatSettings, false);
      TTrainingGPXValueList& part = *t.gpxValueListList->back();
      if (i < int(parts.size()))
        for (auto& point : *parts[size_t(i)]) part.push_back(std::move(point));
      part.curPos = int(part.size());
    }
    if (!t.gpxValueListList->empty() && !lastGpxInfo.isEmpty())
      t.gpxValueListList->running =
          t.gpxValueListList->back()->setValuesFromString(lastGpxInfo, t.myFormatSettings);
    t.addEmptyLineCrashFile();
  }
};
