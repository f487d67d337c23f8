/*
 * Answers questions about a workout's structure and lays its legs out in ride order. A workout is
 * in one of two states: sequenceList holds the legs, or deferredLegs holds a summary and
 * sequenceList is empty. Questions with a figure in the summary look at deferredLegs first; the
 * others walk sequenceList and find nothing until the legs have been read. Legs are examined as
 * stored, except that getAllLegs and getAllLegsReverse expand rounds and apply skips.
 */
#include "model/workout/exercise.h"

#include "foundation/block_recycler.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <algorithm>
#include <exception>

namespace {

// Route files of the application's own free media; every other route is an
// external one. Stored names use "\", resolved names the platform's "/".
bool isFreeMediaRoute(const QString& gpxFilename) {
  return gpxFilename.contains(QStringLiteral("\\media\\freeMedia\\gpx")) ||
         gpxFilename.contains(QStringLiteral("/media/freeMedia/gpx"));
}

// Adds the legs of one sequence in ride order, calling add for each.
template <class Add>
void traverseSequence(const TSequence& sequence, Add add) {
  const int count = sequence.legCount();
  // A single round, which includes loops of 0 or less, adds each leg once and ignores the skip
  // flags.
  if (sequence.loops <= 1) {
    for (const auto& leg : sequence.legList) add(leg.get());
    return;
  }
  // Bounded here too, for sequences that did not come from a file.
  const int loops = std::min(sequence.loops, TSequence::kMaxLoops);
  for (int round = 1; round <= loops; ++round) {
    for (int i = 0; i < count; ++i) {
      // The flags concern just the first leg of the first round and the last leg of the last one:
      // legs A and B with 3 loops and both flags give B, A, B, A.
      if (round == 1 && i == 0 && sequence.skipFirstLeg) continue;
      if (round == loops && i == count - 1 && sequence.skipLastLeg) continue;
      add(sequence.legList[i].get());
    }
  }
}

}  // namespace

namespace {

// Blocks of exactly the class's size are recycled; a derived class's
// larger ones are not.
template <class T>
void* recycledNew(std::size_t size) {
  return size == sizeof(T) ? TBlockRecycler<sizeof(T)>::take() : ::operator new(size);
}

template <class T>
void recycledDelete(void* block, std::size_t size) {
  // Must make the same choice as recycledNew, or a block goes back to the wrong allocator. The
  // size also fits when a workout is deleted through a base pointer, because TDisplayExerciseBase
  // has a virtual destructor.
  if (size == sizeof(T)) TBlockRecycler<sizeof(T)>::give(block);
  else ::operator delete(block);
}

}  // namespace

void* TExercise::operator new(std::size_t size) { return recycledNew<TExercise>(size); }
void TExercise::operator delete(void* block, std::size_t size) { recycledDelete<TExercise>(block, size); }
void* TDeferredLegs::operator new(std::size_t size) { return recycledNew<TDeferredLegs>(size); }
void TDeferredLegs::operator delete(void* block, std::size_t size) {
  recycledDelete<TDeferredLegs>(block, size);
}

TSequence* TExercise::addSequence(std::unique_ptr<TSequence> sequence) {
  sequenceList.push_back(std::move(sequence));
  return sequenceList.back().get();
}

template <class Fn>
bool TExercise::anySequence(Fn fn) const {
  for (const auto& sequence : sequenceList)
    if (fn(*sequence)) return true;
  return false;
}

template <class Fn>
bool TExercise::anyLeg(Fn fn) const {
  for (const auto& sequence : sequenceList)
    for (const auto& leg : sequence->legList)
      if (fn(*leg)) return true;
  return false;
}

// A leg ridden in several rounds appears several times as the same pointer. The pointers don't own
// the legs, which must stay in sequenceList while the result is used.
TLegRefs TExercise::getAllLegs() const {
  TLegRefs legs;
  for (const auto& sequence : sequenceList)
    traverseSequence(*sequence, [&](TLeg* leg) { legs.push_back(leg); });
  return legs;
}

TLegRefs TExercise::getAllLegsReverse() const {
  TLegRefs legs = getAllLegs();
  std::reverse(legs.begin(), legs.end());
  return legs;
}

int TExercise::getLegCount() const {
  int count = 0;
  for (const auto& sequence : sequenceList) count += sequence->legCount();
  return count;
}

bool TExercise::isEmpty() const {
  if (deferredLegs) return !deferredLegs->legs;
  return !anySequence([](const TSequence& s) { return !s.legList.empty(); });
}

// The summary has no figure for loops, so a deferred workout answers false.
bool TExercise::containsLoops() const {
  return anySequence([](const TSequence& s) { return s.loops > 1; });
}

bool TExercise::containsGPXParts() const {
  if (deferredLegs) return deferredLegs->routeParts;
  return anySequence([](const TSequence& s) { return !s.gpxFilename.isEmpty(); });
}

// Not the opposite of containsGPXParts: a workout with both kinds of sequence answers true to
// both, one without sequences false to both.
bool TExercise::containsStructuredParts() const {
  if (deferredLegs) return deferredLegs->structuredParts;
  return anySequence([](const TSequence& s) { return s.gpxFilename.isEmpty(); });
}

// Returns a number of routes, not a yes or no.
int TExercise::containsExternalGPXParts() const {
  QStringList counted;
  for (const QString& route : routeFiles()) {
    if (route.isEmpty() || isFreeMediaRoute(route)) continue;
    TStringUtils::addNew(counted, route);
  }
  return static_cast<int>(counted.size());
}

QString TExercise::getExternalGPXPart() const {
  for (const QString& route : routeFiles()) {
    if (!route.isEmpty() && !isFreeMediaRoute(route)) return route;
  }
  return QString();
}

// A route that two loaded sequences follow is listed twice.
QStringList TExercise::routeFiles() const {
  if (deferredLegs) return deferredLegs->routes;
  QStringList routes;
  for (const auto& sequence : sequenceList)
    if (!sequence->gpxFilename.isEmpty()) routes << sequence->gpxFilename;
  return routes;
}

bool TExercise::containsTargetDistance() const {
  if (deferredLegs) return deferredLegs->targetDistance;
  return anyLeg([](const TLeg& leg) { return leg.targetMeter > 0; });
}

bool TExercise::hasRPMInfos() const {
  if (deferredLegs) return deferredLegs->rpm;
  return anyLeg([](const TLeg& leg) { return leg.rpm > 0; });
}

bool TExercise::containsLevelResistanceAlt() const {
  try {
    return anyLeg([](const TLeg& leg) {
      return leg.levelResistanceAlt1 >= kResistanceSetFrom ||
             leg.levelResistanceAlt2 >= kResistanceSetFrom;
    });
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("Error in containsLevelResistanceAlt: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

// False as soon as one leg has none of the three levels set; levelResistance counts here as well.
// Without legs, and so also while they are deferred, the answer is true.
bool TExercise::containsLevelResistanceAltForAllLegs() const {
  try {
    return !anyLeg([](const TLeg& leg) {
      return leg.levelResistanceAlt1 < kResistanceSetFrom &&
             leg.levelResistanceAlt2 < kResistanceSetFrom &&
             leg.levelResistance < kResistanceSetFrom;
    });
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("Error in containsLevelResistanceAlt: ") + QString::fromUtf8(e.what()));
    return true;
  }
}

bool TExercise::containsLevelResistanceAltForAllLegsOnlyAlt1() const {
  try {
    return !anyLeg([](const TLeg& leg) { return leg.levelResistanceAlt2 >= kResistanceSetFrom; });
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("Error in containsLevelResistanceAlt: ") + QString::fromUtf8(e.what()));
    return true;
  }
}

// Differs from the ratioExercise flag for route workouts. It looks at the route steps in gpxList,
// not at gpxFilename, so once the legs are loaded a workout made of routes alone answers true
// until the routes are read and false afterwards.
bool TExercise::isRatioExercise() const {
  if (!ratioExercise) return false;
  // Routes are read only when a workout is opened: a deferred one has none.
  if (deferredLegs) return deferredLegs->sequences > 0;
  // A workout that only follows routes has slopes, not power targets.
  for (const auto& sequence : sequenceList)
    if (!sequence->gpxList || sequence->gpxList->empty()) return true;
  return false;
}

// Hides the base's isBike, which isn't virtual, so the static type decides: "road" is a bike sport
// here, but not in a call through TDisplayExerciseBase.
bool TExercise::isBike() const {
  const QString sport = sportType.toLower();
  return sport == QLatin1String("road") || sport == QLatin1String("triathlon") ||
         sport == QLatin1String("mtb");
}

// Counts legs as stored, without rounds. Four legs with three at L or above and one below pass;
// four at L or above fail. The comparison relies on the numeric order of TLegLevel.
bool TExercise::isK3possible() const {
  if (sequenceList.size() != 1) return false;
  const TLegList& legs = sequenceList.front()->legList;
  if (legs.size() < 4) return false;
  int hard = 0;
  int easy = 0;
  for (const auto& leg : legs) {
    if (static_cast<int>(leg->legLevel) >= static_cast<int>(TLegLevel::L))
      ++hard;
    else
      ++easy;
  }
  return hard >= 2 && easy >= 1;
}

// A '|' separates rows, so "a|b|c" needs 3; without comments the result is 0.
int TExercise::getMaxLegCommentRows() const {
  int rows = 0;
  for (const auto& sequence : sequenceList)
    for (const auto& leg : sequence->legList)
      if (!leg->comment.isEmpty())
        rows = std::max(rows, static_cast<int>(leg->comment.count(u'|')) + 1);
  return rows;
}

QString TExercise::getDirectory() const {
  if (filename.isEmpty()) return QString();
  return TFileUtils::getPath(filename);
}

QString TExercise::toDebugString() const {
  const QString lf = TStringUtils::getLineFeed();
  QString text = QStringLiteral("Exercise with %1 sequences").arg(sequenceList.size()) + lf;
  // Lists the legs of a sequence once, whatever its loops; both indices start at 0.
  for (size_t s = 0; s < sequenceList.size(); ++s) {
    const TSequence& sequence = *sequenceList[s];
    text += QStringLiteral("  Sequence %1 Loops %2 and %3 legs")
                .arg(s)
                .arg(sequence.loops)
                .arg(sequence.legList.size()) +
            lf;
    for (size_t l = 0; l < sequence.legList.size(); ++l)
      text += QStringLiteral("    Leg %1 Duration %2").arg(l).arg(sequence.legList[l]->duration) + lf;
  }
  return text;
}
