/*
 * Turns a workout into plain geometry in pixels. draw hands it to a TChartBuilder, which walks
 * sequences and rounds in order and moves one running x along while drawLegs adds bars and ramps
 * or drawRoute adds merged route steps. drawRoute also writes the vertical margin into the route's
 * own list, where drawRouteProfile reads it, so the chart has to be drawn before the route view. A
 * clicked bar is found with hit, and its key leads through parseKey and overallLegIndex to its
 * place in the ride. The gear overlay is laid out independently of all this.
 */
#include "app/display/exercise_chart.h"

#include "foundation/integer_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 kChartFill = 0xFF272727;
constexpr quint32 kGridColour = 0xFF717981;
constexpr quint32 kChartBlack = 0xFF000000;
constexpr double kMinBarWidth = 5;

// Vertical grid lines at 1 .. whole units of a width holding units units,
// every third one dash-dot-dot.
void gridLines(double units, double width, double height, std::vector<TChartLine>& grid) {
  // For 4.5 units on a width of 900 the lines stand at 200, 400, 600 and 800, the one at 600
  // dash-dot-dot. With units below 1 the loop does not run, so zero is never divided by.
  for (int n = 1; n <= static_cast<int>(std::trunc(units)); ++n) {
    TChartLine line;
    line.x = width / units * n;
    line.width = 5;
    line.height = height;
    line.colour = kGridColour;
    line.dash = n % 3 == 0 ? TChartDash::DashDotDot : TChartDash::Dot;
    grid.push_back(line);
  }
}

// A route step's colour: by pace, else pale where a resumed ride already
// rode it, else by gradient.
quint32 routeStepColour(const TGPXList& list, int seqNr, int d, const TExerciseChartOptions& options) {
  const TGPXData& step = *list[d];
  if (options.gpxUsePace) return step.getPaceColor(static_cast<float>(list.diffPace));
  // A negative skipCurGPXZoom turns the marking off. With skipCurSeqNr 2 and skipCurGPXZoom 40,
  // sequences 0 and 1 are wholly pale and sequence 2 is pale for steps 0 to 39.
  const bool done = options.skipCurGPXZoom >= 0 &&
                    (seqNr < options.skipCurSeqNr ||
                     (seqNr == options.skipCurSeqNr && d < options.skipCurGPXZoom));
  return done ? step.getGradientColorDone() : step.getGradientColor();
}

// Rounds are bounded as the ride order bounds them.
int roundsOf(const TSequence& seq) { return std::clamp(seq.loops, 1, TSequence::kMaxLoops); }

// Everything one drawing needs, so the steps below stay small.
class TChartBuilder {
public:
  TChartBuilder(const TExercise& exercise, double width, double height,
                const TExerciseChartOptions& options, TExerciseChartGeometry& out)
      : exercise(exercise), W(width), H(height), options(options), out(out),
        T(exercise.getDuration()) {
    // Setting maxScale switches scaled to an inverted scale for runs without ratio: a highest
    // level of 300 gives 390, so level 300 draws as 90 and level 200 as 190, the smaller level
    // being the taller bar.
    const bool run = exercise.sportType.compare("run", Qt::CaseInsensitive) == 0;
    if (run && !exercise.ratioExercise)
      maxScale = TIntegerUtils::roundEven(exercise.getMaxLevelRatio() * 1.3);
  }

  void build() {
    // A workout without duration or without a scale has no geometry to show.
    if (T <= 0 || exercise.maxLevelRatioDisplay == 0) return;
    if (options.full) drawGrid();
    const auto& sequences = exercise.sequenceList;
    for (int i = 0; i < static_cast<int>(sequences.size()); ++i) {
      const TSequence& seq = *sequences[i];
      for (int l = 0; l < roundsOf(seq); ++l) {
        // drawRoute reads the first leg's duration, so a route without legs goes to drawLegs,
        // which then adds nothing.
        if (seq.gpxList && seq.legCount() > 0) drawRoute(i, l);
        else drawLegs(i, l, seq);
      }
    }
    out.routeMode = exercise.containsGPXParts();
  }

private:
  double scaled(double value) const { return maxScale >= 0 ? maxScale - value : value; }
  double barHeight(double value) const { return H * scaled(value) / exercise.maxLevelRatioDisplay; }

  // A line every 10 minutes.
  void drawGrid() { gridLines(T / 600.0, W, H, out.grid); }

  void drawLegs(int i, int l, const TSequence& seq) {
    for (int k = 0; k < seq.legCount(); ++k) {
      // A skipped leg takes no width either: the next bar starts where it would have stood. The
      // first leg is left out of the first round, the last leg out of the last round.
      if (l == 0 && k == 0 && seq.skipFirstLeg) continue;
      if (l == roundsOf(seq) - 1 && k == seq.legCount() - 1 && seq.skipLastLeg) continue;
      const TLeg& leg = *seq.legList[k];
      // A leg's share of the total duration is its share of the width: 180 s of 3600 s on 1000 px
      // gives 50 px.
      const double w = W * leg.duration / T;
      TChartShape shape;
      // With addWarmUpCoolDownToGPX a flat bar is 10 scale units high whatever its level; a ramp
      // replaces this with its real heights below.
      shape.height = exercise.addWarmUpCoolDownToGPX ? H * 10 / exercise.maxLevelRatioDisplay
                                                     : barHeight(leg.levelRatio);
      // A negative end level marks a flat leg. heightEnd then keeps its -1, which tells a bar from
      // a ramp.
      if (leg.levelRatioEnd < 0) {
        shape.width = std::max(w, kMinBarWidth);
      } else {
        shape.width = w;
        shape.height = barHeight(leg.levelRatio);
        shape.heightEnd = barHeight(leg.levelRatioEnd);
      }
      shape.fill = leg.getLegLevelColor();
      shape.x = x;
      shape.y = H - shape.height;
      shape.sequence = i;
      shape.loop = l;
      shape.leg = k;
      if (options.full) {
        // Bars outside the full chart keep an empty key, so hit passes over them unless keyedOnly
        // is false.
        shape.key = QStringLiteral("RECT_%1_%2_%3").arg(i).arg(l).arg(k);
        addLabel(i, l, k, w);
      }
      out.shapes.push_back(shape);
      // The unclamped width: a 5 px minimum must not push later bars along.
      x += w;
    }
  }

  void addLabel(int i, int l, int k, double w) {
    TChartLabel label;
    // Leaves 4 px free on both sides. The font and the narrow form are chosen by this reduced
    // width, not by the bar's.
    label.width = w - 8;
    label.x = x + 4;
    if (options.compressed) label.height = 25;
    const auto font = TExerciseChart::labelFont(label.width, options.xwidth, options.compressed);
    label.fontSize = font.size;
    // Measured up from the chart's bottom: with H 200, size 12 and offset 10 the label starts at
    // 178.
    label.y = H - font.size - font.offset;
    const bool narrow = label.width < 20;
    if (narrow) label.x = x + 2;
    label.leading = !narrow;
    label.text = TExerciseChart::labelText(i, k, l, narrow);
    out.labels.push_back(label);
  }

  quint32 stepColour(int i, int d, const TGPXList& list) const {
    return routeStepColour(list, i, d, options);
  }

  // The colour of merged steps: each channel's mean, opaque.
  struct TColourSum {
    qint64 r = 0, g = 0, b = 0;
    int count = 0;
    void add(quint32 c) {
      r += (c >> 16) & 0xFF;
      g += (c >> 8) & 0xFF;
      b += c & 0xFF;
      ++count;
    }
    // Needs at least one added colour, since it divides by count; drawRoute adds the shape's first
    // step before it merges others.
    quint32 mean() const {
      auto channel = [this](qint64 sum) {
        return static_cast<quint32>(TIntegerUtils::roundEven(double(sum) / count)) & 0xFF;
      };
      return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
  };

  // Draws one round of a route. Its n points bound n - 1 steps, and steps are merged until a shape
  // is at least one pixel wide, which keeps the number of shapes near the pixel width however long
  // the route is.
  void drawRoute(int i, int l) {
    const auto& sequences = exercise.sequenceList;
    const TSequence& seq = *sequences[i];
    // Not const, because the margin is stored in the workout's own list further down.
    TGPXList& list = *seq.gpxList;
    const int n = list.count();
    if (i == 0 && n > 0)
      out.wattLeg = QString::fromUtf8("Ʌ ") + QString::number(list[0]->gradient) + "%";
    const bool nextRoute = i + 1 < static_cast<int>(sequences.size()) &&
                           sequences[i + 1]->gpxList && sequences[i + 1]->gpxList->count() > 0;
    // A line closes the round only where another route part follows directly: a further round or a
    // route in the next sequence.
    const bool separatorAtEnd = l < roundsOf(seq) - 1 || nextRoute;
    TRouteScale vertical;
    if (options.gpxUsePace) {
      vertical.scale = list.diffPace * 1.05;
      vertical.addDiff = TIntegerUtils::roundEven((list.diffPace * 1.05 - list.diffPace) / 2);
    } else {
      // Leaves 10 units below and above the profile: with diffHeight 100 a height of 100 reaches
      // 110/120 of H - 14. The pace branch takes 5 percent in total, so diffPace 40 gives scale 42
      // and margin 1.
      vertical.scale = list.diffHeight + 20;
      vertical.addDiff = 10;
    }
    const double startX = x;
    // The duration of a single round, as the caller runs this once per round and x has already
    // moved on.
    const double endX = W * seq.getDurationWithoutLoop() / T + startX;
    // A flat pace range has no scale: the route keeps its place, undrawn.
    if (vertical.scale <= 0) {
      x = endX;
      return;
    }
    list.addDiff = vertical.addDiff;
    auto heightOf = [&](int d) {
      const double v = options.gpxUsePace ? list[d]->pace : list[d]->height;
      return (v + vertical.addDiff) / vertical.scale * (H - 14);
    };
    // Counted from startX, like drawnWidth, and summed up leg by leg.
    double legEnd = W * seq.legList[0]->duration / T;
    int legIndex = 0;
    double drawnWidth = 0;
    // Each route counts its merged steps afresh.
    int skip = 0;
    for (int d = 0; d <= n - 2 && x < endX; ++d) {
      // These steps are already part of the previous shape.
      if (skip >= 1) {
        --skip;
        continue;
      }
      TColourSum colours;
      colours.add(stepColour(i, d, list));
      // The last step takes whatever is left up to endX, so rounding and the W - 1 leave no gap
      // before the next part.
      double width = d < n - 2 ? (W - 1) * list[d]->sec / T : endX - x;
      skip = 0;
      // With steps of 0.4 px the width grows to 0.8 and then 1.2, so skip ends at 2 and the next
      // two turns of the loop are passed over.
      while (width < 1 && d + skip < n - 2) {
        const int next = d + skip + 1;
        ++skip;
        width = next == n - 2 ? endX - x : width + (W - 1) * list[next]->sec / T;
        colours.add(stepColour(i, next, list));
      }
      TChartShape shape;
      shape.fill = shape.stroke = colours.mean();
      shape.height = heightOf(d);
      // The point where the following shape begins, so neighbouring outlines meet at the same
      // height.
      shape.heightEnd = heightOf(d + skip + 1);
      shape.width = width;
      shape.x = x;
      shape.y = H - shape.height - 1;
      shape.sequence = i;
      shape.loop = l;
      out.shapes.push_back(shape);
      x += width;
      drawnWidth += width;
      const bool lastStep = d + skip == n - 2;
      if (legIndex < seq.legCount() - 1 && drawnWidth >= legEnd) {
        // A merged shape can end past the leg's boundary, so the line goes back to the boundary,
        // but not nearer than its own 2 px to the shape's end: boundary 100 and x 100.5 give 98.5.
        addSeparator(std::min(x - 2, startX + legEnd), shape);
        ++legIndex;
        legEnd += W * seq.legList[legIndex]->duration / T;
      } else if (lastStep && separatorAtEnd) {
        addSeparator(endX - 2, shape);
      }
    }
  }

  void addSeparator(double at, const TChartShape& shape) {
    TChartLine line;
    line.x = at;
    line.y = shape.y;
    line.width = 2;
    line.thickness = 2;
    line.height = shape.height;
    line.colour = kChartBlack;
    out.separators.push_back(line);
  }

  // Exercise, options and result are held by reference, so a builder must not outlive the call
  // that made it.
  const TExercise& exercise;
  const double W;
  const double H;
  const TExerciseChartOptions& options;
  TExerciseChartGeometry& out;
  const double T;
  // Negative means levels are drawn as they are, not inverted.
  double maxScale = -1;
  // The left edge of the next shape, shared by drawLegs and drawRoute and never reset between
  // sequences or rounds.
  double x = 0;
};

}  // namespace

TExerciseChartGeometry TExerciseChart::draw(const TExercise* exercise, double width,
                                            double height, const TExerciseChartOptions& options) {
  TExerciseChartGeometry out;
  out.width = width;
  out.height = height;
  // Set before the early return, so an empty chart still has its size and background.
  out.background = options.full ? kChartFill : 0;
  if (exercise == nullptr || width <= 0 || height <= 0) return out;
  TChartBuilder(*exercise, width, height, options, out).build();
  return out;
}

// "RECT_0_1_2" gives sequence 0, loop 1, leg 2. The outputs may be overwritten even when the
// result is false, so use them only after true.
bool TExerciseChart::parseKey(const QString& key, int& sequence, int& loop, int& leg) {
  if (!key.startsWith("RECT_")) return false;
  const QStringList parts = key.mid(5).split('_');
  if (parts.size() != 3) return false;
  bool ok[3] = {};
  sequence = parts[0].toInt(&ok[0]);
  loop = parts[1].toInt(&ok[1]);
  leg = parts[2].toInt(&ok[2]);
  return ok[0] && ok[1] && ok[2];
}

// Counts through the legs in ride order until the wanted one is met. With two rounds of three legs
// and skipFirstLeg set, the first leg of round 0 gives -1, the second gives 0, and the first leg
// of round 1 gives 2.
int TExerciseChart::overallLegIndex(const TExercise& exercise, int sequence, int loop, int leg) {
  int index = 0;
  const auto& sequences = exercise.sequenceList;
  for (int i = 0; i < static_cast<int>(sequences.size()); ++i) {
    const TSequence& seq = *sequences[i];
    // The ride keeps the skipped legs of a sequence of one round.
    const int loops = roundsOf(seq);
    for (int l = 0; l < loops; ++l)
      for (int k = 0; k < seq.legCount(); ++k) {
        const bool skipped = loops > 1 && ((l == 0 && k == 0 && seq.skipFirstLeg) ||
                                           (l == loops - 1 && k == seq.legCount() - 1 && seq.skipLastLeg));
        if (i == sequence && l == loop && k == leg) return skipped ? -1 : index;
        if (!skipped) ++index;
      }
  }
  return -1;
}

int TExerciseChart::topRowFor(int row, int topRow, int visibleRows) {
  // With top row 5 and 10 visible rows, rows 5 to 14 leave the grid alone, while row 15 becomes
  // the top row.
  if (row < topRow || row > topRow + visibleRows - 1) return row;
  return topRow;
}

TExerciseChart::TLabelFont TExerciseChart::labelFont(double w, double xwidth, bool compressed) {
  struct TRow {
    double below;
    int normal, small, offset;
  };
  // Rows must stay in rising order of below, as the first match wins; the huge last limit catches
  // all wider labels. At form width 1366 a label of 10 px gets size 7, or 14 when compressed, with
  // offset 14.
  static constexpr TRow kNarrowForm[] = {
      {4, 3, 6, 16}, {7, 6, 12, 16}, {15, 7, 14, 14}, {23, 9, 18, 12}, {1e300, 12, 20, 10}};
  static constexpr TRow kWideForm[] = {
      {7, 8, 16, 10}, {10, 12, 20, 8}, {20, 14, 24, 6}, {1e300, 15, 28, 5}};
  auto pick = [&](const auto& rows) {
    for (const TRow& row : rows)
      if (w < row.below) return TLabelFont{compressed ? row.small : row.normal, row.offset};
    return TLabelFont{};
  };
  return xwidth < 1500 ? pick(kNarrowForm) : pick(kWideForm);
}

QString TExerciseChart::labelText(int sequence, int leg, int loop, bool narrow) {
  QString text = narrow ? "." + QString::number(leg + 1)
                        : QString::number(sequence + 1) + "." + QString::number(leg + 1);
  // The marks alternate: round index 1 shows ¹, 2 shows ², and 3 shows ¹ again.
  if (loop > 0) text += loop % 2 == 1 ? QString::fromUtf8("¹") : QString::fromUtf8("²");
  return text;
}

// Shapes are tried in drawing order, so on an edge shared by two bars the left one wins. The
// pointer leads into shapes and is valid only while that vector is unchanged.
const TChartShape* TExerciseChartGeometry::hit(double px, double py, bool keyedOnly) const {
  for (const TChartShape& shape : shapes) {
    if (keyedOnly && shape.key.isEmpty()) continue;
    // The bar's box, edges included (a ramp's box is its left edge's height).
    if (px >= shape.x && px <= shape.x + shape.width && py >= shape.y &&
        py <= shape.y + shape.height)
      return &shape;
  }
  return nullptr;
}

// An empty key would match the first shape without a key. The pointer has the same lifetime as the
// one from hit.
const TChartShape* TExerciseChartGeometry::find(const QString& key) const {
  for (const TChartShape& shape : shapes)
    if (shape.key == key) return &shape;
  return nullptr;
}

std::optional<TGearOverlay> TGearOverlay::layout(const std::vector<int>& gears, double chartWidth,
                                                 double chartHeight, bool zoomBoxInMiddle) {
  if (gears.size() < 4) return std::nullopt;
  const int fPos = gears[0], fCount = gears[1], rPos = gears[2], rCount = gears[3];
  if (fCount < 1 || rCount < 1) return std::nullopt;
  TGearOverlay o;
  o.height = chartHeight * 0.8;
  o.width = std::min(chartWidth * 0.7, 300.0);
  o.y = (chartHeight - o.height) / 2;
  // On a 400 by 200 chart the overlay is 280 by 160, at y 20 and at x 60, or x 30 when the zoom
  // box is in the middle.
  o.x = zoomBoxInMiddle ? (chartWidth - o.width) / 4 : (chartWidth - o.width) / 2;
  const int most = std::max(fCount, rCount);
  // Lines are 4 px apiece, and the larger group fills the height with equal gaps, also above and
  // below: 9 lines in 160 px leave gaps of 12.4.
  const double gap = (o.height - most * 4) / (most + 1);
  // The smaller group uses the same gap and is centred: 2 lines in that example start at 69.8.
  auto firstY = [&](int count) { return (o.height - (count - 1) * gap - count * 4) / 2; };
  // A group of one position draws its single line; the length step of a
  // group divides by its count less one.
  const double L = 0.35 * o.width;
  // Rear lines shrink from L to 0.3 L going down; moving each by half a step keeps them centred
  // under one another.
  const double rearStep = rCount > 1 ? 0.7 * L / (rCount - 1) : 0;
  for (int i = 0; i < rCount; ++i)
    o.rear.push_back({0.1 * o.width + i * rearStep / 2, firstY(rCount) + i * (gap + 4),
                      L - i * rearStep, i + 1 == rPos});
  const double Q = 0.35 * o.width;
  // Front lines grow from 0.6 Q to Q going down, again centred on one axis.
  const double frontStep = fCount > 1 ? 0.4 * Q / (fCount - 1) : 0;
  for (int j = 0; j < fCount; ++j)
    o.front.push_back({0.9 * o.width - 0.7 * Q - j * frontStep / 2,
                       firstY(fCount) + j * (gap + 4), 0.6 * Q + j * frontStep, j + 1 == fPos});
  return o;
}

TExerciseChartGeometry TExerciseChart::drawRouteProfile(const TGPXList& list, int seqNr,
                                                        double width, double height,
                                                        const TExerciseChartOptions& options) {
  TExerciseChartGeometry out;
  out.width = width;
  out.height = height;
  out.background = kChartFill;
  out.routeMode = true;
  const double W = width - 1;
  if (list.dist <= 0 || W <= 0) return out;
  // A line at every whole kilometre.
  gridLines(list.dist / 1000, W, height, out.grid);
  const double range = options.gpxUsePace ? list.diffPace : list.diffHeight;
  // The margin counts below and above the profile. It comes from the list as draw left it.
  const double scale = 2 * list.addDiff + range;
  const int n = list.count();
  auto heightOf = [&](int d) {
    // A flat range without margin gives height 0 instead of a division by zero.
    if (scale <= 0) return 0.0;
    const double v = options.gpxUsePace ? list[d]->pace : list[d]->height;
    return (v + list.addDiff) / scale * height;
  };
  // Points narrower than a pixel are carried into the next one; a shape is
  // drawn once the carried width reaches a pixel.
  double x = 0, carried = 0;
  // The point at which the shape being gathered starts; it supplies the left height and the
  // colour.
  int first = 0;
  for (int d = 0; d < n; ++d) {
    // Width here follows distance, whereas the ride chart uses time. Points of 0.3 px are gathered
    // until the fourth makes 1.2, and one shape is drawn for them.
    carried += W * list[d]->dist / list.dist;
    if (carried < 1 - 1e-9) continue;  // sums of tenths fall short of 1 by a hair
    TChartShape shape;
    shape.x = x;
    shape.width = carried;
    shape.height = heightOf(first);
    // The last point has no successor, so its shape ends level with that point.
    shape.heightEnd = d + 1 < n ? heightOf(d + 1) : heightOf(d);
    shape.y = height - shape.height;
    // Merged points take the first one's colour, not the mean that drawRoute uses.
    shape.fill = shape.stroke = routeStepColour(list, seqNr, first, options);
    out.shapes.push_back(shape);
    x += carried;
    carried = 0;
    first = d + 1;
  }
  TChartLabel label;
  label.width = 80;
  // Keeps the label 5 px from the right edge.
  label.x = width - 80 - 5;
  label.y = 3;
  label.fontSize = 12;
  label.text = translation::get(1353, "Distance");
  out.labels.push_back(label);
  return out;
}
