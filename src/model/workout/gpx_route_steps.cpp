// Grouping route points into the steps the ride engine sets the trainer's
// slope from.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/workout/gpx_list.h"
#include "model/workout/route_math.h"

#include <algorithm>

namespace {

// Starts a step at a point. The height is stored relative to minHeight; seconds, distances and
// gradient are filled in later, when the step is closed.
std::unique_ptr<TGPXData> stepAt(const TGPXRawData& point, double minHeight) {
  auto step = std::make_unique<TGPXData>();
  step->height = point.height - minHeight;
  step->lat = point.lat;
  step->lon = point.lon;
  return step;
}

// Walks the points and closes a step at the first point that lies more than
// the step duration after the step start.
class TStepBuilder {
public:
  // shortLimit_ grows with the step duration at 10 m per 6 s: a diff of 6 gives 10 m, one of 30
  // gives 50 m. smoothSlowStep compares a step's distance with it.
  TStepBuilder(const TGPXRawList& points, TGPXList& list, int diff)
      : points_(points), list_(list), s_(diff), shortLimit_(roundEven(diff / 6.0 * 10.0)) {}

  // Needs at least one point, and list.minHeight must already be set, because stepAt subtracts it.
  // Each close pushes the next open step, so the list ends with an entry that starts where the
  // last closed step ended.
  void run() {
    list_.push_back(stepAt(*points_[0], list_.minHeight));
    startTime_ = points_[0]->time;
    for (int o = 1; o < points_.count(); ++o) visit(o);
    closeAtEnd();
  }

private:
  TGPXData& current() { return *list_.back(); }
  const TGPXRawData& point(int i) const { return *points_[i]; }
  double sinceStart(int i) const {
    // The absolute value makes a point timed before the step start count as later by the same
    // amount.
    return std::fabs(static_cast<double>(msBetween(startTime_, point(i).time))) / 1000.0;
  }

  void visit(int o) {
    const TGPXRawData& p = point(o);
    if (p.dist > 0) distAcc_ += p.dist;
    const double gapPrev = sinceStart(o - 1);
    // A step normally ends at the point before o, once that point is at least s_ seconds from the
    // start. With s_ = 5 and points at 0, 3, 7 and 9 s, the point at 7 s closes nothing, since 3 s
    // is too short; the one at 9 s closes a step of 7 s. When the previous point is practically
    // the start itself (under 0.1 s), the single segment to o becomes the step.
    const bool closes = s_ < sinceStart(o) && (gapPrev < 0.1 || s_ <= gapPrev);
    if (!closes) {
      horzAcc_ += p.horzDist;
      return;
    }
    TGPXData& step = current();
    step.sec = gapPrev;
    // Line by line the distance of o was added before it was known whether the step closes. It is
    // taken out again, so the pause test sees only the distance up to o - 1.
    distAcc_ -= p.dist;
    if (step.sec > 2.0 * s_ && distAcc_ < 10) {
      mlog::info(QStringLiteral("Should be pause: ") + logTimeText(startTime_) + QStringLiteral("-") +
                 logTimeText(point(o - 1).time) + QStringLiteral(": ") + QString::number(step.sec) +
                 QStringLiteral(" ") + QString::number(2 * s_) + QStringLiteral(" ") +
                 QString::number(distAcc_));
      // A standstill is cut to one step duration: with s_ = 5, 60 s over 4 m count as 5 s. The
      // next step still starts at the end of the pause, so the other 55 s drop out of the route.
      step.sec = s_;
    }
    if (step.sec < 0.1) closeLongSegment(o);
    else closeNormally(o);
  }

  // The step is one segment longer than the step duration: it ends at o.
  void closeLongSegment(int o) {
    const TGPXRawData& p = point(o);
    TGPXData& step = current();
    step.sec = sinceStart(o);
    step.horzDist = horzAcc_ + p.horzDist;
    // step.height is already relative to minHeight, so the end height must be too: with a minimum
    // of 200, a start at 210 and an end at 216 give 16 - 10 = 6.
    step.vertDist = (p.height - list_.minHeight) - step.height;
    step.dist = distAcc_ + p.dist;
    step.gradient = gradientOf(step.vertDist, step.horzDist);
    list_.dist += step.dist;
    startTime_ = p.time;
    horzAcc_ = distAcc_ = 0;
    list_.push_back(stepAt(p, list_.minHeight));
  }

  void closeNormally(int o) {
    const TGPXRawData& p = point(o);
    const TGPXRawData& end = point(o - 1);
    TGPXData& step = current();
    step.horzDist = horzAcc_;
    step.vertDist = (end.height - list_.minHeight) - step.height;
    step.dist = distAcc_;
    step.gradient = gradientOf(step.vertDist, step.horzDist);
    smoothSlowStep(step);
    list_.dist += step.dist;
    startTime_ = end.time;
    // The loop has already passed o, but its segment lies behind the new start. Seeding both sums
    // with it keeps it from being lost between two steps.
    horzAcc_ = p.horzDist;
    distAcc_ = p.dist;
    list_.push_back(stepAt(end, list_.minHeight));
  }

  // A slow, short step takes the previous gradient when its own differs
  // much: its height difference is mostly measuring noise.
  void smoothSlowStep(TGPXData& step) const {
    // A pause cut to s_ seconds no longer passes the first test and keeps its own gradient. The
    // open step is the last entry, so its predecessor at size() - 2 exists only from two entries
    // on. After a gradient of 4, values from 2 to 6 stay and 7 becomes 4.
    if (!(step.sec > 2.0 * s_) || !(step.dist < shortLimit_) || list_.size() <= 1) return;
    const double previous = list_[list_.size() - 2]->gradient;
    if (step.gradient > 1.5 * previous || step.gradient < 0.5 * previous) step.gradient = previous;
  }

  void closeAtEnd() {
    const TGPXRawData& last = *points_.back();
    // Nothing is left to close when the last step ended at the final point's time, or when the
    // route has one point.
    if (startTime_ == last.time) return;
    TGPXData& step = current();
    step.sec = std::fabs(static_cast<double>(msBetween(startTime_, last.time))) / 1000.0;
    step.horzDist = horzAcc_;
    step.vertDist = last.height - list_.minHeight - step.height;
    step.dist = distAcc_;
    list_.dist += step.dist;
    // Over a horizontal distance of 1 or less the remainder counts as flat, which also avoids
    // dividing by almost nothing.
    step.gradient = step.horzDist > 1 ? gradientOf(step.vertDist, step.horzDist) : 0;
    list_.push_back(stepAt(last, list_.minHeight));
  }

  const TGPXRawList& points_;
  TGPXList& list_;
  const int s_;
  const int shortLimit_;
  TDateTime startTime_ = 0;
  double horzAcc_ = 0;
  double distAcc_ = 0;
};

void setPaces(TGPXList& list) {
  // Both start at 0, so paces of 5 and 8 give a minPace of 0 and a diffPace of 8, not 3.
  list.minPace = 0;
  list.diffPace = 0;
  for (auto& step : list) {
    step->pace = step->sec > 0 ? step->dist / step->sec : 0;
    list.minPace = std::min(list.minPace, step->pace);
    list.diffPace = std::max(list.diffPace, step->pace);
  }
  list.diffPace -= list.minPace;
}

// Spreads the seconds the route lacks to the legs' duration over the steps
// before the last entry, evenly and round-robin, so that the steps add up to
// the duration exactly.
void fillUp(TGPXList& list, double total, int sequenceDur) {
  const double lacking = sequenceDur - total;
  const int steps = std::max(1, list.count() - 1);  // a lone entry takes it all
  const qint64 missing = static_cast<qint64>(std::trunc(lacking));
  if (missing >= 1) {
    if (missing <= steps) {
      const int spacing = static_cast<int>(steps / missing);
      qint64 left = missing;
      // With 10 steps and 3 missing seconds the spacing is 3 and steps 0, 3 and 6 get one each;
      // left stops the loop before step 9.
      for (int i = 0; i < steps && left > 0; i += spacing, --left) list[i]->sec += 1;
    } else {
      // With 10 steps and 23 missing seconds each step gets 2, and the first three one more.
      for (int i = 0; i < steps; ++i)
        list[i]->sec += static_cast<double>(missing / steps + (i < missing % steps ? 1 : 0));
    }
  }
  list[steps - 1]->sec += lacking - static_cast<double>(missing);  // the fraction of a second
}

void zeroLastEntry(TGPXList& list) {
  if (list.count() <= 1) return;  // a lone entry is the whole route
  TGPXData& last = *list.back();
  last.sec = last.horzDist = last.vertDist = last.gradient = last.dist = 0;
}

}  // namespace

std::unique_ptr<TGPXList> TGPXRawList::getGPXList(int diff, int sequenceDur) const {
  auto list = std::make_unique<TGPXList>();
  if (empty()) return list;
  list->minHeight = minHeight;
  list->diffHeight = maxHeight - minHeight;
  TStepBuilder(*this, *list, std::max(1, diff)).run();
  // Paces are set before fillUp lengthens steps, so they reflect the recorded times and not the
  // added seconds.
  setPaces(*list);
  zeroLastEntry(*list);
  double total = 0;
  for (const auto& step : *list) total += step->sec;
  // A route longer than sequenceDur is not shortened; its own total becomes the duration.
  if (sequenceDur > 0 && total < sequenceDur) {
    fillUp(*list, total, sequenceDur);
    total = sequenceDur;
  }
  list->duration = total;

  std::vector<double> heights;
  heights.reserve(size());
  for (const auto& p : *this) heights.push_back(p->height);
  const TAscDesc points = smoothedAscDesc(heights, false);
  mlog::info(QStringLiteral("Generate GPX-Data with distance ") +
             TStringUtils::IntToStrFormated(roundEven(list->dist)) + QStringLiteral("m and ") +
             TStringUtils::getDurationStr(list->duration, false, false, false) + QStringLiteral("h"));
  mlog::info(QStringLiteral("Original Asc/Dsc ") + TStringUtils::IntToStrFormated(roundEven(points.plainRises)) +
             QStringLiteral("/") + TStringUtils::IntToStrFormated(roundEven(points.plainFalls)) +
             QStringLiteral(" for ") + TStringUtils::IntToStrFormated(count()) + QStringLiteral(" entries"));
  mlog::info(QStringLiteral("Smooth   Asc/Dsc ") + TStringUtils::IntToStrFormated(roundEven(points.asc)) +
             QStringLiteral("/") + TStringUtils::IntToStrFormated(roundEven(points.desc)));
  list->recalcAscDesc();
  mlog::info(QStringLiteral("Smooth   Asc/Dsc ") + QString::number(list->hmAsc) + QStringLiteral("/") +
             QString::number(list->hmDesc) + QStringLiteral(" for ") +
             TStringUtils::IntToStrFormated(list->count()) + QStringLiteral(" entries"));
  return list;
}
