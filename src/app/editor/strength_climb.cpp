/*
 * Rebuilds a workout so that its hard legs are ridden on a climb video and its easy legs under a
 * pause. generate takes the legs out of the first sequence, then deals them into new sequences,
 * opening one at each change between easy and hard. Alongside it fills the second playlist with
 * entries that cover the same seconds as the legs. The seconds of hard legs placed so far decide
 * where in the video the next hard run resumes.
 */
#include "app/editor/strength_climb.h"

#include "foundation/mlog.h"
#include "media/play_list.h"
#include "model/workout/exercise.h"

#include <memory>
#include <vector>

namespace {

bool isHardClimbLeg(const TLeg& leg) {
  return static_cast<int>(leg.legLevel) >= static_cast<int>(TLegLevel::L);
}

TPlayEntry* appendClimbEntry(TPlayList& list, const QString& file, double startPos,
                             double maxDuration, double duration) {
  auto entry = std::make_unique<TPlayEntry>();
  entry->filename = file;
  entry->startPos = startPos;
  entry->maxDuration = maxDuration;
  entry->duration = duration;
  return list.add(std::move(entry));
}

TPlayEntry* appendClimbPause(TPlayList& list, double duration) {
  return appendClimbEntry(list, TPlayEntry::kPause, 0, 0, duration);
}

TSequence* appendNamedSequence(TExercise& exercise) {
  TSequence* sequence = exercise.addSequence();
  sequence->name = QStringLiteral("Seq ") + QString::number(exercise.sequenceList.size());
  return sequence;
}

}  // namespace

// "a.MP4" and "a" both give "a.mp4.gpx.zip", since the ending is cut and then added again in lower
// case.
QString TStrengthClimb::routeFileOf(const QString& video) {
  QString route = video;
  if (route.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)) route.chop(4);
  return route + QStringLiteral(".mp4.gpx.zip");
}

bool TStrengthClimb::offered(const QString& video, bool list2Empty, bool routeExists,
                             const TExercise& exercise, bool rideStarted) {
  const QString path = video.toLower();
  return path.contains(QLatin1String("media/freemedia")) &&
         path.contains(QLatin1String("/gpx/")) && path.contains(QLatin1String("climb")) &&
         list2Empty && routeExists && exercise.isK3possible() && !rideStarted;
}

bool TStrengthClimb::generate(TExercise& exercise, TPlayList& list2, const QString& video,
                              int videoSeconds) {
  mlog::info("generateStrengthClimb start");
  // Refused before anything is changed, so a false result leaves workout and playlist as they
  // were.
  if (videoSeconds <= 0 || exercise.sequenceList.empty()) return false;
  const double v = videoSeconds;
  const QString route = routeFileOf(video);

  TSequence* first = exercise.sequenceList.front().get();
  std::vector<std::unique_ptr<TLeg>> work;
  // Copies are needed because the first sequence is emptied next and then takes back any easy legs
  // at the start.
  for (const auto& leg : first->legList) work.push_back(leg->copyLeg());
  first->legList.clear();

  TSequence* target = first;
  double climbed = 0;  // seconds of video the hard legs placed so far used
  TPlayEntry* current = nullptr;
  bool inHardRun = false;
  for (size_t i = 0; i < work.size(); ++i) {
    mlog::info("generateStrengthClimb " + QString::number(i));
    std::unique_ptr<TLeg> leg = std::move(work[i]);
    const double legSeconds = leg->duration;
    if (!isHardClimbLeg(*leg)) {
      if (inHardRun) {
        mlog::info("generateStrengthClimb new relax");
        target = appendNamedSequence(exercise);
        current = nullptr;
      } else {
        mlog::info("generateStrengthClimb enlarge relax");
      }
      // Easy legs in a row share one pause entry, which grows by each leg's seconds.
      if (!current) current = appendClimbPause(list2, 0);
      target->addLeg(std::move(leg));
      current->duration += legSeconds;
      inHardRun = false;
      continue;
    }
    if (inHardRun) {
      mlog::info("generateStrengthClimb enlarge XL");
    } else {
      mlog::info("generateStrengthClimb new XL");
      target = appendNamedSequence(exercise);
      // Once the hard legs have used up the video, further hard runs get a pause and no route.
      if (climbed < v) {
        target->gpxFilename = route;
        target->gpxOffset = static_cast<qint32>(climbed);
        current = appendClimbEntry(list2, video, climbed, v, 0);
      } else {
        current = appendClimbPause(list2, 0);
      }
    }
    target->addLeg(std::move(leg));
    // Position in the video at which this leg would end. With a video of 500 s and two hard legs
    // of 300 s, the second would end at 600, so the entry stops at 500 and a pause takes the other
    // 100 s.
    const double playedEnd = current->startPos + current->duration + legSeconds;
    if (!current->isPause() && v < playedEnd) {
      // The video ends during this leg: the entry plays to the video's end,
      // and a pause covers the rest of the leg.
      const double d = v - current->startPos;
      mlog::info("generateStrengthClimb setDur to " + QString::number(d) + " and addPause in XL");
      const double rest = playedEnd - v;
      current->duration = d;
      current = appendClimbPause(list2, rest);
    } else {
      mlog::info("generateStrengthClimb enlarge XL-Duration");
      current->duration += legSeconds;
    }
    // Counts the whole leg even when the video ended inside it, so a later hard run finds no video
    // left.
    climbed += legSeconds;
    inHardRun = true;
  }
  // A workout that began with a hard leg left the first sequence empty.
  if (first->legList.empty() && exercise.sequenceList.size() > 1)
    exercise.sequenceList.erase(exercise.sequenceList.begin());
  mlog::info("generateStrengthClimb finished");
  return true;
}
