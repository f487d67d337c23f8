/*
 * Rebuilds a crashed ride from the riders' journals on top of the workout held in p.state. rebuild
 * is the entry: initTrainings creates the trainings, rebuildTraining fills them and collects the
 * journaled position and route parts, takePosition turns that position into the current sequence
 * and leg, and the route steps then build on it, so the order of these calls matters. Its result
 * says whether the ride may go on, and allowResume opens a paused lap for that case. discard takes
 * the trainings out of the ride again and leaves their journals alone.
 */
#include "app/ride/ride_resume.h"
#include "app/ride/ride_timing.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"

#include <QFileInfo>

#include <cstdlib>

#include <stdexcept>

namespace {

using ride_timing::riderTag;

// The leg rebuilt from the last lap gets these 15 minutes whatever the lap's length, so it does
// not depend on where the journal broke off.
constexpr double kLastFreeLegSeconds = 900;
constexpr qint64 kMinuteMs = 60000;


// The first target entry of a lap.
const TTrainingValue* targetOf(const TLap& lap) {
  // The pointer returned still belongs to the lap's list, so the caller keeps the training locked
  // while using it. Empty slots in the list are skipped.
  for (const auto& v : *lap.trainingValueList)
    if (v && v->isTarget) return v.get();
  return nullptr;
}

}  // namespace

// What a journal gave besides the training: the route parts' first times
// and start times, their points and the last route state.
struct TRideResume::TJournalParts {
  // firstTimes and startTimes run in parallel: entry k of both belongs to the k-th sequence that
  // has a raw route, not to sequence k.
  QList<qint64> firstTimes;
  QStringList startTimes;
  // One point list for each route part. restoreTrackParts moves the points out, so they can be
  // used once.
  TTrainingGPXValueListList points{QString()};
  QString lastGpxInfo;
  bool markWritten = false;  // the rider's resume mark is in the journal
};

// A paused training counts as running too: what matters is that it was started and not yet
// stopped.
bool TRideResume::trainingRunning() const {
  for (int r = 0; r < 2; ++r) {
    const TTraining* t = p.state.riders[size_t(r)].training.get();
    if (!t) continue;
    TTrainingGuard guard(t->mutex());
    if (t->isStarted && !t->isStopped) return true;
  }
  return false;
}

// Keeps the order of the sequences and leaves duplicates in. The list is empty without a workout.
QStringList TRideResume::routeFiles() const {
  QStringList files;
  if (!p.state.exercise) return files;
  const TRideSettings& s = p.settings;
  for (const auto& seq : p.state.exercise->sequenceList)
    if (seq && !seq->gpxFilename.isEmpty())
      files << TFileUtils::searchFilename(seq->gpxFilename, s.appPath, s.appPathRef,
                                          s.externalDevice1, s.externalDevice2);
  return files;
}

// Undoes what rebuild set up for the riders. The inner braces end the lock before
// training.reset(), which may destroy the training together with its mutex.
void TRideResume::discard() {
  TRideState& s = p.state;
  for (int r = 0; r < 2; ++r) {
    TRideRider& rider = s.riders[size_t(r)];
    if (!rider.training) continue;
    {
      // Its journal stays for the next try: nothing may write or delete it.
      TTrainingGuard guard(rider.training->mutex());
      rider.training->crashFilename.clear();
    }
    // The devices hold a shared pointer to the training from createTraining, and the session was
    // built on a reference to it, so both let go before the training does.
    p.devices.setRecording(r, nullptr);
    rider.session.reset();
    rider.training.reset();
    rider.trainingSet = false;
  }
  s.doWriteCrashFile = false;
  s.buttons.playEnabled = s.buttons.playShown = true;
  s.buttons.stopEnabled = false;
  p.view.renderButtons(s.buttons);
}

// Returns true when Play may continue the ride. Throws when no workout is loaded or neither rider
// has a training, so the caller must be ready to clean up with discard.
bool TRideResume::rebuild(const TResumeJournals& journals, bool freeTraining) {
  TRideState& s = p.state;
  if (!s.exercise) throw std::runtime_error("no workout loaded");
  // Has to come first: it creates the trainings and sessions that the journals are read into. The
  // sender text has no effect there.
  p.start.initTrainings("btWizardOpenLast");
  // Journaling normally gets switched on by startTraining, which a resumed training does not pass
  // through.
  s.doWriteCrashFile = true;
  TWorkoutInfo position;
  std::array<TJournalParts, 2> parts;
  bool resumable = true;
  for (int r = 0; r < 2; ++r) {
    const TRideRider& rider = s.riders[size_t(r)];
    // A rider who has no training or no journal is skipped and has no say in whether the ride can
    // go on.
    if (!rider.trainingSet || !rider.training || !journals[size_t(r)]) continue;
    resumable = rebuildTraining(r, *journals[size_t(r)], position, parts[size_t(r)]);
  }
  if (!s.rider1().training && !s.rider2().training)
    throw std::runtime_error("no training of a journal's rider");
  if (s.useOfGPXData == 0) p.view.clearNextLegInfo();
  // The legs must exist before takePosition, which checks the journaled leg number against the leg
  // count. When both riders have trainings, rider 1's laps are used.
  if (freeTraining) {
    rebuildFreeTrainingLegs(s.rider1().training ? *s.rider1().training : *s.rider2().training);
    s.simpleExercise = true;
  }
  // takePosition is called even when the crash is too old, since the display and Stop need a valid
  // position as well.
  if (!takePosition(position, freeTraining)) resumable = false;
  if (freeTraining) {
    s.exerciseDurationPlanned = s.exercise->getDuration();
    if (p.redrawExercise) p.redrawExercise();
  }
  mlog::info("Inited exercise");
  // Needs the sequence and leg set by takePosition and the distance that the journal put into the
  // training.
  restoreRoutePosition();
  // Modes 1 and 2 name the rider whose distance drives the route, so 2 gives index 1. Mode 0 (by
  // time) and -1 (no route) become -1 and -2 and fail the range test.
  const int routeRider = s.useOfGPXData - 1;
  if ((routeRider == 0 || routeRider == 1) && s.riders[size_t(routeRider)].training)
    restoreTrackParts(routeRider, parts[size_t(routeRider)]);
  if (resumable) {
    mlog::info("Allow resume");
    for (int r = 0; r < 2; ++r)
      if (s.riders[size_t(r)].training) allowResume(r, parts[size_t(r)].markWritten);
  }
  mlog::info("Display Timer");
  p.view.displayExerciseProgress();
  // Play stays visible but greyed out for a ride that cannot go on. Stop is enabled either way, so
  // that the rebuilt trainings can be stored.
  s.buttons.playEnabled = resumable;
  s.buttons.playShown = true;
  s.buttons.pauseEnabled = false;
  s.buttons.pauseShown = false;
  s.buttons.stopEnabled = true;
  p.view.renderButtons(s.buttons);
  mlog::info("Finished init crash-files");
  return resumable;
}

// Fills the rider's training from the journal lines, and position and parts as further results.
// The journal also yields the route mode, which is stored for the whole ride.
bool TRideResume::rebuildTraining(int rider, const TResumeJournal& journal, TWorkoutInfo& position,
                                  TJournalParts& parts) {
  TRideState& s = p.state;
  TRideRider& r = s.riders[size_t(rider)];
  TTraining& t = *r.training;
  mlog::info("Try to init from " + journal.filename + " " + QString::number(journal.lines.size()));
  int mode = t.initTrainingFromCrashFile(journal.lines, TAppFormats::myFormatSettings(), position,
                                         parts.firstTimes, parts.startTimes, parts.points,
                                         parts.lastGpxInfo, rider + 1);
  // A route followed by the other rider, who does not ride now, follows this one.
  const int other = 1 - rider;
  // Example: rider 1's journal (rider 0) says mode 2, but rider 2 has no training now, so the mode
  // becomes 1. With both riding it stays 2.
  if (mode == other + 1 && !s.riders[size_t(other)].training) mode = rider + 1;
  s.useOfGPXData = mode;
  mlog::info("inited with " + QString::number(mode));
  const TRideSettings& st = p.settings;
  TTrainingGuard guard(t.mutex());
  // Journaling goes on in the same file.
  t.crashFilename = TFileUtils::searchFilename(journal.lines.value(0), st.appPath, st.appPathRef,
                                               st.externalDevice1, st.externalDevice2);
  // The first journal line names the journal file. If that name leads to no existing file, the
  // file the lines were read from is continued.
  if (!QFileInfo::exists(t.crashFilename)) t.crashFilename = journal.filename;
  r.exerciseDoneStart = position.exerciseDurationGonePlanned;
  // Whole minutes between the end of what was journaled and now, either
  // way: a journal ending hours after the clock (set back since) would give
  // the resumed ride's new samples times before the ones it holds.
  const qint64 minutes = std::llabs(p.nowMs() - t.lastTickUtc()) / kMinuteMs;
  mlog::info("Crash of rider " + riderTag(rider) + " " + QString::number(minutes) + " min ago");
  // The division above drops the seconds, so a gap of 60 min 59 s counts as 60 and still passes a
  // limit of 60.
  return minutes <= TCrashResume::kRecentMinutes;
}

// Turns the laps into legs of the first sequence, so that lap i and leg i match and the journaled
// leg number fits the rebuilt workout.
void TRideResume::rebuildFreeTrainingLegs(const TTraining& training) {
  TExercise& e = *p.state.exercise;
  if (e.sequenceList.empty()) e.sequenceList.push_back(std::make_unique<TSequence>());
  TSequence& seq = *e.sequenceList.front();
  TTrainingGuard guard(training.mutex());
  const int laps = int(training.lapList.size());
  for (int i = 0; i < laps; ++i) {
    const TLap& lap = *training.lapList[size_t(i)];
    // The first lap reuses a leg the sequence already has; later laps append theirs. A lap of
    // 90400 ms gives a leg of 90 s, unless it is the last one.
    TLeg* leg = i == 0 && !seq.legList.empty() ? seq.legList.front().get() : seq.addLeg();
    leg->duration = i == laps - 1 ? int(kLastFreeLegSeconds)
                                  : roundEven(double(lap.durationNetto) / 1000.0);
    const TTrainingValue* target = targetOf(lap);
    // A lap without a target entry keeps the values its leg already has; just the duration is
    // taken over.
    if (!target) continue;
    leg->rpm = target->rpm;
    // Without a maximum heart rate or FTP the targets stay absolute.
    const int bpm = training.maxBPM >= 1 ? roundEven(target->bpm * 100.0 / training.maxBPM) : -1;
    // Lower and upper limit get the same percentage: 150 bpm at a maximum of 200 gives 75. Without
    // a maximum both are -1.
    leg->bpmMin = leg->bpmMax = bpm;
    // Percent of FTP: 200 W at an FTP of 250 gives 80. Without an FTP the watts themselves are
    // stored.
    leg->levelRatio = training.ftp >= 1 ? roundEven(target->watt * 100.0 / training.ftp)
                                        : target->watt;
    leg->targetMeter = roundEven(target->distance);
  }
}

// Copies the journaled position into the ride's state and pulls it into the workout's bounds. The
// result is false when a sequence or leg had to be pulled back, except in the two cases handled
// first, a workout of one sequence and a free training.
bool TRideResume::takePosition(const TWorkoutInfo& position, bool freeTraining) {
  TRideState& s = p.state;
  TExercise& e = *s.exercise;
  bool inside = true;
  s.exerciseDurationGonePlanned = position.exerciseDurationGonePlanned;
  s.exerciseDurationReal = position.exerciseDurationReal;
  s.exerciseDurationGoneReal = position.exerciseDurationGoneReal;
  s.exerciseDurationRest = position.exerciseDurationRest;
  s.curSeqNr = position.curSeqNr;
  s.curLegNr = position.curLegNr;
  s.curLoopNr = position.curLoopNr;
  s.nextSeqNr = position.nextSeqNr;
  s.nextLegNr = position.nextLegNr;
  s.nextLoopNr = position.nextLoopNr;
  const int sequences = s.sequenceCount();
  if (sequences == 0) throw std::runtime_error("workout without sequences");
  // Past the end of a workout with one sequence, the ride stands on its last leg: with 4 legs the
  // current leg is 3 and the next one 4. The result stays true, because the later bounds tests no
  // longer find anything to correct.
  if (sequences == 1 && s.curSeqNr >= 1) {
    s.curSeqNr = 0;
    s.curLegNr = e.sequenceList.front()->legCount() - 1;
    s.nextSeqNr = 0;
    s.nextLegNr = s.curLegNr + 1;
  }
  // A journal without a position starts the workout.
  if (s.curSeqNr < 0) s.curSeqNr = 0;
  if (s.curLegNr < 0) s.curLegNr = 0;
  if (s.curLoopNr < 0) s.curLoopNr = 0;
  mlog::info("Init Index (" + QString::number(s.curSeqNr) + "/" + QString::number(s.curLegNr) +
             "/" + QString::number(s.curLoopNr) + ")");
  if (freeTraining) {
    // curSeqNr may still lie beyond the list here, hence the min before it is used as an index.
    const int last = e.sequenceList[size_t(std::min(s.curSeqNr, sequences - 1))]->legCount() - 1;
    if (s.curLegNr > last) s.curLegNr = s.nextLegNr = last;
  }
  if (s.curSeqNr >= sequences) {
    mlog::info("Reset to last segment of exercise");
    s.curSeqNr = sequences - 1;
    s.curLegNr = e.sequenceList.back()->legCount() - 1;
    inside = false;
  }
  TSequence* seq = e.sequenceList[size_t(s.curSeqNr)].get();
  // Also catches a leg number of -1 left by the steps above for a sequence without legs, before it
  // is used as an index.
  if (seq->legList.empty()) throw std::runtime_error("position in a sequence without legs");
  // A leg beyond the sequence's legs is no place to go on from either.
  if (s.curLegNr >= seq->legCount()) {
    mlog::info("Reset to last leg of the sequence");
    s.curLegNr = seq->legCount() - 1;
    inside = false;
  }
  // Both pointers refer into the loaded workout, so they are valid just as long as it keeps these
  // sequences and legs.
  s.curSeq = seq;
  s.curLeg = seq->legList[size_t(s.curLegNr)].get();
  s.legDurationGone = position.legDurationGone;
  s.legDurationGoneReal = position.legDurationGoneReal;
  s.legDurationRest = position.legDurationRest;
  s.legDuration = position.legDuration;
  return inside;
}

// Finds the route point where the ride stood. The target is measured in the unit of the mode,
// seconds for mode 0 and distance for modes 1 and 2, and the points are summed up in that same
// unit.
void TRideResume::restoreRoutePosition() {
  TRideState& s = p.state;
  const int mode = s.useOfGPXData;
  if (mode < 0 || !s.curSeq || !s.curSeq->gpxList || s.curSeq->gpxList->empty()) {
    mlog::info("without GPX-Data");
    return;
  }
  const TGPXList& points = *s.curSeq->gpxList;
  mlog::info("Init GPX-Data (" + QString::number(points.count()) + ")");
  double target = 0;
  if (mode == 1 || mode == 2) {
    const TTraining* t = s.riders[size_t(mode - 1)].training.get();
    if (t) {
      TTrainingGuard guard(t->mutex());
      target = t->distanceInSeq;
    }
  } else {
    // Seconds gone in the sequence: with legs of 300 s and 600 s and 120 s gone in the second, the
    // target is 420.
    for (int i = 0; i < s.curLegNr && i < s.curSeq->legCount(); ++i)
      target += s.curSeq->legList[size_t(i)]->duration;
    target += s.legDurationGone;
  }
  mlog::info("Dist: " + QString::number(target));
  double before = 0;
  // Start of the current loop in workout time: the earlier sequences plus the loops already done,
  // so two finished loops of 600 s add 1200.
  for (int i = 0; i < s.curSeqNr; ++i) before += s.exercise->sequenceList[size_t(i)]->getDuration();
  if (s.curLoopNr > 0) before += double(s.curLoopNr) * s.curSeq->getDurationWithoutLoop();
  s.curGpxData = int(before);
  s.curGpxData2 = before;
  s.curGpxDiff2 = 0;
  mlog::info("CurGpxData: " + QString::number(s.curGpxData));
  double sum = 0;
  // With points of 10, 20 and 30, a target of 25 is passed at a sum of 30: index 1 with 5 left to
  // that point's end. A target of exactly 30 gives index 2 and 0.
  for (int i = 0; i < points.count(); ++i) {
    sum += mode == 0 ? points[size_t(i)]->sec : points[size_t(i)]->dist;
    if (sum == target) {
      s.curGPXZoomIndex = i + 1;
      s.curGpxZoomIndexDistance = 0;
      break;
    }
    if (sum > target) {
      s.curGPXZoomIndex = i;
      s.curGpxZoomIndexDistance = sum - target;
      break;
    }
  }
  mlog::info("GpxZoomIndex: " + QString::number(s.curGPXZoomIndex) + "/" +
             QString::number(s.curGpxZoomIndexDistance));
  mlog::info("Inited GPX-Data");
}

// Recreates the route recording up to the current sequence: first the parts from the workout's
// routes and the journaled times, then the recorded points moved into them.
void TRideResume::restoreTrackParts(int rider, TJournalParts& parts) {
  TRideState& s = p.state;
  TTraining& t = *s.riders[size_t(rider)].training;
  TTrainingGuard guard(t.mutex());
  t.gpxValueListList = std::make_shared<TTrainingGPXValueListList>(s.exercise->name);
  t.dynamicGPXIncluded = true;
  // The parts' start records are in the journal already: not written again.
  const QString journal = t.crashFilename;
  // Counts route sequences alone: with route, plain, route the entries 0 and 1 belong to sequences
  // 0 and 2.
  int k = 0;
  for (int i = 0; i <= s.curSeqNr && i < s.sequenceCount(); ++i) {
    TSequence& seq = *s.exercise->sequenceList[size_t(i)];
    if (!seq.gpxRawList) continue;
    const int entry = k++;
    if (entry >= parts.firstTimes.size() || entry >= parts.startTimes.size()) continue;
    // Must be written while the journal's name is still set. markWritten then keeps allowResume
    // from adding the mark again.
    t.addEmptyLineCrashFile();
    parts.markWritten = true;
    t.crashFilename.clear();
    t.addNewPart(seq.minLat, seq.maxLat, seq.minLon, seq.maxLon, t.gpxRatio, seq.gpxOffset,
                 seq.gpxList.get(), seq.gpxRawList.get(), parts.firstTimes[entry],
                 TStringUtils::myStrToDatetime(parts.startTimes[entry], t.myFormatSettings), false);
    // With the name empty, addNewPart had no journal to write to; from here on records go to the
    // file again.
    t.crashFilename = journal;
  }
  t.crashFilePartsBefore.clear();
  TTrainingGPXValueListList& own = *t.gpxValueListList;
  for (size_t i = 0; i < parts.points.size() && i < own.size(); ++i) {
    TTrainingGPXValueList& part = *own[i];
    for (auto& point : *parts.points[i]) part.push_back(std::move(point));
    // The recording continues behind the last restored point.
    part.curPos = qint32(part.size());
  }
  if (!parts.lastGpxInfo.isEmpty() && !own.empty())
    own.running = own.back()->setValuesFromString(parts.lastGpxInfo, t.myFormatSettings);
  mlog::info("Inited GPX-Data (" + riderTag(rider) + ")");
}

// Prepares a rebuilt training so that Play finds it paused at the end of its journaled time, with
// the targets of the current leg.
void TRideResume::allowResume(int rider, bool markWritten) {
  TRideState& s = p.state;
  TTraining& t = *s.riders[size_t(rider)].training;
  {
    TTrainingGuard guard(t.mutex());
    mlog::info("Allow resume for rider " + riderTag(rider) + ": " + QString::number(t.durationBrutto));
    if (!markWritten) t.addEmptyLineCrashFile();
    // The ride goes on in a lap of its own, paused until Play.
    t.lapList.push_back(std::make_unique<TLap>(qint32(t.durationBrutto), t.durationBrutto));
    // The list holds owning pointers, so this address stays valid when further laps are appended.
    t.currentLap = t.lapList.back().get();
    t.currentLap->trainingValueList->addPauseStart(qint32(t.durationBrutto));
    // The training's clock stands at start plus journaled duration, not at the present time, so
    // the gap since the crash does not count as ridden.
    t.lastTick = TTrainingTime::localDateTime(t.startedUtc() + t.durationBrutto);
    // Marks the earlier laps as stored, since the journal already holds them. Journaling goes on
    // with the new lap's first entry.
    t.crashFileLastStoredLap = int(t.lapList.size()) - 1;
    t.crashFileLastStoredValue = 0;
    t.crashFileLastStoredEntry = nullptr;
  }
  // The clock counts riders from 1, the targets from 0.
  p.clock.checkForTargetMeter(rider + 1);
  if (s.curLeg)
    p.targets.setTargetValues(rider, s.curSeq && s.curSeq->gpxList, true, false, *s.curLeg);
  // Rider 2's legs are shown just when rider 1 has no training or the tab shows rider 2. A missing
  // callback counts as not shown.
  const bool shown = rider == 0 || !s.rider1().training ||
                     (p.rider2TrainingShown && p.rider2TrainingShown());
  if (shown) p.view.displayLegInfo();
}
