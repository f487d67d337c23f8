#pragma once
// Kill trials of the crash journal: a ride with target changes, a second
// folding path and laps, a pause and a jump runs in a child process paced in
// real time; the trial kills it with SIGKILL at a chosen moment, rebuilds the
// ride from its journal and reports how much of the ride was lost. The
// journal test runs a few trials, the program journal_kill_trials a hundred.

#include "journal_ride_support.h"

#include <QProcess>
#include <QThread>

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

// The ride of a trial, in steps of 500 ms. Power and distance arrive on full
// seconds, heart rate on half seconds. Folding runs every foldEveryMs; a
// target change comes every 23 s and the ANT+ path folds right after it,
// before any value lies behind the target. The journal is appended once at
// least a minute has passed since the last periodic append, and at every
// target, lap, pause, resume and jump.
struct TTrialRide {
  static constexpr qint64 kStepMs = 500;
  static constexpr qint64 kRideMs = 600000;

  TRideFixture ride;
  std::unique_ptr<TGPXRawList> route = straightRoute(1200);
  qint64 foldEveryMs;
  qint64 netMs = 0;
  qint64 lastPeriodicAppend = 0;

  TTrialRide(const QString& dir, qint64 foldEvery) : foldEveryMs(foldEvery) {
    TTrainingValueList::combineBecauseOfTimeRatio = foldEvery < 5000 ? 1500 : 3000;
    startJournaledRide(ride, dir, *route);
  }

  bool paused() const { return ride.ms > 300000 && ride.ms <= 320000; }

  // Called right after every journal append, before anything else changes.
  std::function<void(const TTraining&)> onAppend = [](const TTraining&) {};

  // One step of the ride.
  void step() {
    TTraining& t = *ride.training;
    ride.ms += kStepMs;
    const qint64 ms = ride.ms;
    const TDateTime now = at(ms);
    const qint64 second = ms / 1000;
    if (ms % 23000 == 0 && !paused()) {
      ride.session->setTargets(130 + int(second % 20), 180 + int(second % 70), -1, -99, 90, 300, -1, true,
                   false, positionAt(double(second), int(second / 23)));
      onAppend(t);
      t.combineValues(false, 6);  // the ANT+ path: nothing lies behind the target yet
    }
    if (!paused()) {
      netMs += kStepMs;
      if (ms % 1000 == 0) {
        t.addWatt(180 + int(second % 11), 50, now);
        TTrainingGuard guard(t.mutex());
        t.currentLap->trainingValueList->addDistanceValue(t.entryTime(now), 7.0, false);
      } else {
        t.addBPM(120 + int(second % 7), now);
      }
      if (ms % foldEveryMs == 0) t.combineValues(false, 5);
    }
    switch (ms) {
      case 150000:
      case 450000:
        ride.session->lap(true, nullptr);
        t.appendToCrashFile(positionAt(double(second)).get());
        onAppend(t);
        break;
      case 300000: ride.session->pause(positionAt(double(second))); onAppend(t); break;
      case 320000: ride.session->resume(positionAt(double(second)), false); onAppend(t); break;
      case 400000: t.wardInCrashFile(30, 1, positionAt(double(second + 30), 3)); onAppend(t); break;
      default: break;
    }
    if (ms - lastPeriodicAppend >= 60000 && !paused()) {
      t.appendToCrashFile(positionAt(double(second)).get());
      lastPeriodicAppend = ms;
      onAppend(t);
    }
  }
};

// What one trial found.
struct TKillTrialResult {
  bool recovered = false;
  bool matchesAnAppend = false;  // the rebuilt ride and the ride at the last append agree
  qint64 liveNetMs = 0;          // net ride time when the ride was killed
  qint64 rebuiltNetMs = 0;
  QString error;
  QString lastAppend, rebuilt;  // ride summaries, to show a difference
  double lostSeconds() const { return double(liveNetMs - rebuiltNetMs) / 1000.0; }
};

// The summary of what the journal holds after an append: the laps up to
// the resume position and, of its lap, the entries before it.
inline QString journaledSummary(const TTraining& t) {
  QStringList laps;
  for (int l = 0; l <= t.crashFileLastStoredLap && l < int(t.lapList.size()); ++l) {
    const TLap& lap = *t.lapList[size_t(l)];
    TTrainingValueList entries;
    const int end = l < t.crashFileLastStoredLap ? int(lap.trainingValueList->size())
                                                  : t.crashFileLastStoredValue;
    for (int i = 0; i < end; ++i) {
      const TTrainingValue& v = *(*lap.trainingValueList)[size_t(i)];
      entries.push_back(std::make_unique<TTrainingValue>(v));
    }
    TLap copy(lap.started, lap.started);
    copy.trainingValueList = std::make_unique<TTrainingValueList>();
    *copy.trainingValueList = std::move(entries);
    const QStringList samples = journaledSamples(copy);
    if (!samples.isEmpty()) laps << QString("L%1[%2]").arg(lap.started).arg(samples.join(";"));
  }
  return laps.join(" ");
}

// The laps and samples of a ride summary in order.
inline QStringList summaryItems(QString summary) {
  summary.replace(QStringLiteral("] L"), QStringLiteral(";L")).replace('[', ';');
  if (summary.endsWith(']')) summary.chop(1);
  return summary.split(';', Qt::SkipEmptyParts);
}

// True when one ride is the other one cut short. The last append printed
// may lack what the journal holds (the kill fell between the write and the
// print), or show what waits behind the open sample and was not written.
inline bool isPrefixEitherWay(const QString& a, const QString& b) {
  const QStringList x = summaryItems(a), y = summaryItems(b);
  const int n = int(std::min(x.size(), y.size()));
  return x.mid(0, n) == y.mid(0, n);
}

// Runs the ride program in dir, kills it killAfterMs after it started riding
// and rebuilds the ride from the journal it left.
inline TKillTrialResult runKillTrial(const QString& program, const QString& dir,
                                     qint64 foldEveryMs, int killAfterMs, int msPerStep) {
  TKillTrialResult result;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, {dir, QString::number(foldEveryMs), QString::number(msPerStep)});
  if (!child.waitForStarted(30000)) {
    result.error = "ride did not start";
    return result;
  }
  QStringList appends;
  auto readLines = [&] {
    while (child.canReadLine()) {
      const QString line = QString::fromUtf8(child.readLine()).trimmed();
      if (line.startsWith("AT ")) result.liveNetMs = line.mid(3).toLongLong();
      if (line.startsWith("APPEND ")) appends << line.mid(7);
    }
  };
  bool riding = false;
  while (!riding && child.waitForReadyRead(60000))
    while (child.canReadLine() && !riding) riding = child.readLine().trimmed() == "RIDING";
  if (!riding) {
    result.error = "ride did not begin";
    return result;
  }
  const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
  while (std::chrono::steady_clock::now() < killAt && child.state() == QProcess::Running) {
    child.waitForReadyRead(5);
    readLines();
  }
  child.kill();  // SIGKILL: nothing of the ride is saved or flushed any more
  child.waitForFinished(30000);
  readLines();
  const QString journal = dir + "/rider_1.sptt.tmp";
  try {
    auto route = straightRoute(1200);
    TRecovered recovered(journal, route.get(), result.liveNetMs);
    const TTraining& r = *recovered.ride.training;
    result.recovered = true;
    result.rebuiltNetMs = r.durationNetto;
    const QString summary = rideSummary(r);
    result.rebuilt = summary;
    result.lastAppend = appends.value(appends.size() - 1);
    result.matchesAnAppend = appends.isEmpty() || isPrefixEitherWay(summary, appends.last());
  } catch (const std::exception& e) {
    result.error = QString::fromUtf8(e.what());
  }
  return result;
}
