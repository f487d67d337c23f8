/*
 * Paints a training's samples as line charts, either in one shared area or in one area per
 * channel. draw picks the channels, splits the image into areas and computes a TChartGeometry for
 * each; the remaining steps take their positions from that geometry. The order of painting
 * matters: background and targets, data lines, pause shading, the heart rate, then titles and
 * axes. The compressed view reduces this to the power line on the image as it was passed in.
 */
#include "app/history/training_chart.h"

#include "foundation/integer_utils.h"
#include "foundation/string_utils.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using TEntryVisitor = std::function<void(const TTrainingValue&)>;

// The channel's number is the index into kLooks, the axes and the option arrays, so these must
// keep the enum's order.
int index(TChartChannel channel) { return int(channel); }

// Visits laps in list order and skips null entries. Targets and pauses are passed on too, so a
// visitor has to filter them itself.
void forEachEntry(const TTraining& training, const TEntryVisitor& visit) {
  for (const auto& lap : training.lapList)
    for (const auto& value : *lap->trainingValueList)
      if (value) visit(*value);
}

// heatStrain matters for the core channel alone. Callers read a negative result as no value and
// skip it.
qint32 valueOf(const TTrainingValue& value, TChartChannel channel, bool heatStrain) {
  switch (channel) {
    case TChartChannel::power: return value.watt;
    case TChartChannel::climb: return value.climb;
    case TChartChannel::balance: return value.balance;
    case TChartChannel::cadence: return value.rpm;
    case TChartChannel::core: return heatStrain ? value.coreHsi : value.core;
    case TChartChannel::smo2: return value.smo2;
    case TChartChannel::heartRate: return value.bpm;
  }
  return -1;
}

struct TChannelLook {
  const char* title;
  quint32 light, dark;        // data line
  // A targetLight of 0 marks a channel without target lines; drawTargets skips it.
  quint32 targetLight, targetDark;
};

// Rows follow the enum's order, since a channel's number picks its row.
const std::array<TChannelLook, kChartChannelCount> kLooks{{
    {"Watt", 0xFF008000u, 0xFFFFFFFFu, 0xFF006400u, 0xFFFFFFFFu},
    {"Climb", 0xFF8520D3u, 0xFF8520D3u, 0xFF8520D3u, 0xFF8520D3u},
    {"Balance (L)", 0xFFC92AA0u, 0xFFC92AA0u, 0, 0},
    {"RPM", 0xFF0000FFu, 0xFF3F9AD8u, 0xFF00008Bu, 0xFF3F9AD8u},
    {"Core", 0xFFEB7057u, 0xFFEB7057u, 0, 0},
    {"SmO\u00B2", 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u},
    {"BPM", 0xFF8B0000u, 0xFFF0CA34u, 0xFF8B0000u, 0xFFF0CA34u},
}};

QColor lineColor(TChartChannel channel, const THistoryLook& look) {
  const TChannelLook& l = kLooks[index(channel)];
  return QColor::fromRgba(look.light ? l.light : l.dark);
}

// The caller owns the list, which may be null. geometry reads entry 0 as the minimum, 1 as the
// maximum, 2 as the step and 3 as the number of intervals less one.
std::unique_ptr<TIntegerList> axisList(const TTraining& training, TChartChannel channel) {
  switch (channel) {
    case TChartChannel::power: return training.getMinMaxWatt();
    case TChartChannel::climb: return training.getMinMaxClimb();
    case TChartChannel::balance: return training.getMinMaxBalance();
    case TChartChannel::cadence: return training.getMinMaxRPM();
    case TChartChannel::core: return training.getMinMaxCore();
    case TChartChannel::smo2: return training.getMinMaxSmo2();
    case TChartChannel::heartRate: return training.getMinMaxBPM();
  }
  return {};
}

// Title and label slots along x for one to five channels in an area.
std::vector<double> slotPositions(int count, int w) {
  switch (count) {
    case 1: return {w / 2.0};
    case 2: return {10.0, w - 10.0};
    case 3: return {10.0, w / 2.0, w - 10.0};
    case 4: return {10.0, std::round(w / 3.0), std::round(2 * w / 3.0), w - 10.0};
    default: break;
  }
  // Five or more: the middle slots share the width between the edges.
  std::vector<double> result{10.0};
  // Five channels over a width of 800 stand at 10, 200, 400, 600 and 790.
  for (int i = 1; i < count - 1; ++i) result.push_back(std::round(double(w) * i / (count - 1)));
  result.push_back(w - 10.0);
  return result;
}

// x is the text's left edge in the first slot, its right edge in the last and its centre in
// between or when there is one slot. Callers pass slot 0 of 2 to force left alignment. With below,
// y is the top of the text, otherwise its bottom.
void drawAligned(QPainter& painter, const QString& text, double x, double y, int slot, int count,
                 bool below) {
  const QFontMetricsF metrics(painter.font());
  const double width = metrics.horizontalAdvance(text);
  double left = x - width / 2;
  if (count > 1 && slot == 0) left = x;
  if (count > 1 && slot == count - 1) left = x - width;
  const double top = below ? y : y - metrics.height();
  painter.drawText(QRectF(left, top, width + 1, metrics.height()), Qt::AlignLeft, text);
}

// Turns stored units into shown ones: balance is kept in half percent, so 100 gives "50.0", and
// core and SmO² in hundredths, so 3725 gives "37.25". Power in a run is a pace and is written as
// minutes and seconds.
QString labelText(TChartChannel channel, const TChartGeometry& g, int value, bool lightLook) {
  switch (channel) {
    case TChartChannel::power:
      return g.run ? TStringUtils::getInMinSecs(value) : QString::number(value);
    case TChartChannel::climb:
      return QString::number(value, 'f', lightLook ? 2 : 1);
    case TChartChannel::balance: return QString::number(value / 2.0, 'f', 1);
    case TChartChannel::core:
    case TChartChannel::smo2: return QString::number(value / 100.0, 'f', 2);
    default: return QString::number(value);
  }
}

// A target entry holds from its own time to that of the next one, so the targets form a staircase
// with sloped steps for power ramps.
void drawTargets(QPainter& painter, const TTraining& training, const TChartGeometry& g,
                 const std::vector<TChartChannel>& channels, const THistoryLook& look) {
  struct TPoint {
    double x;
    const TTrainingValue* value;
    const TLap* lap;
  };
  std::vector<TPoint> points;
  for (const auto& lap : training.lapList)
    for (const auto& value : *lap->trainingValueList)
      if (value && value->isTarget && value->toDisplay)
        points.push_back({g.xOf(value->milliseconds), value.get(), lap.get()});
  if (points.empty()) return;
  // The end point without a value stretches the last target to the right edge and ends the loop
  // below.
  points.push_back({double(g.width), nullptr, nullptr});
  bool narrow = false;
  // One pair of targets closer than 6 pixels thins the lines for the whole area; climb and SmO²
  // keep their width of 2.
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].x - points[i - 1].x < 6) narrow = true;
  const auto has = [&](TChartChannel c) {
    return std::find(channels.begin(), channels.end(), c) != channels.end();
  };
  // With power, cadence and heart rate together, some channels shift 2 pixels left or right so
  // that their vertical strokes do not cover each other.
  const bool shared = has(TChartChannel::power) && has(TChartChannel::cadence) &&
                      has(TChartChannel::heartRate);
  if (has(TChartChannel::balance)) {
    QPen pen(QColor(0xFFC92AA0u), 1, Qt::DashLine);
    painter.setPen(pen);
    // 100 half percents are 50 %, an even left and right share.
    const double y = g.yOf(TChartChannel::balance, 100);
    painter.drawLine(QPointF(0, y), QPointF(g.width, y));
  }
  for (TChartChannel channel : channels) {
    const TChannelLook& l = kLooks[index(channel)];
    if (l.targetLight == 0) continue;
    const bool wide = channel == TChartChannel::climb || channel == TChartChannel::smo2;
    QPen pen(QColor::fromRgba(look.light ? l.targetLight : l.targetDark), narrow && !wide ? 1 : 2,
             Qt::DashLine);
    painter.setPen(pen);
    double dx = 0;
    if (shared && channel == TChartChannel::power) dx = -2;
    if (shared && (channel == TChartChannel::cadence || channel == TChartChannel::climb ||
                   channel == TChartChannel::smo2))
      dx = 2;
    // -1 stands for no target so far. level and levelEnd belong to the step being drawn, and
    // previousEnd is where the step before it ended.
    double level = -1, levelEnd = -1, previousEnd = -1;
    for (size_t i = 0; i < points.size(); ++i) {
      const TPoint& p = points[i];
      // Reaching point i draws the step that began at point i - 1: first the riser from the former
      // end, then the tread. This must run before level takes the value of point i.
      if (i > 0 && level >= 0) {
        const double x0 = points[i - 1].x + dx, x1 = p.x + dx;
        if (previousEnd >= 0)
          painter.drawLine(QPointF(x0, g.yOf(channel, previousEnd)), QPointF(x0, g.yOf(channel, level)));
        painter.drawLine(QPointF(x0, g.yOf(channel, level)), QPointF(x1, g.yOf(channel, levelEnd)));
        previousEnd = levelEnd;
      }
      if (p.value == nullptr) break;
      const int v = valueOf(*p.value, channel, false);
      // An entry without a target for this channel leaves level as it was, so a flat target before
      // it simply goes on.
      if (v < 0) continue;
      level = levelEnd = v;
      // A ramp is drawn as far as it was ridden. From 100 to 200 W over 600 planned seconds, a lap
      // of 300000 ms ends at 150. The test on durationPlanned keeps the division from meeting
      // zero.
      if (channel == TChartChannel::power && p.value->wattEnd >= 1 && p.value->durationPlanned > 0)
        levelEnd = roundEven(v + (p.value->wattEnd - v) *
                                     (p.lap->durationNetto / 1000.0 / p.value->durationPlanned));
    }
  }
}

void drawMinuteAxis(QPainter& painter, const TChartGeometry& g, const TChartOptions& options) {
  QFont font = painter.font();
  font.setPixelSize(options.xwidth < 1400 ? 12 : 14);
  font.setBold(false);
  painter.setFont(font);
  for (const TMinuteTick& tick : TTrainingChart::minuteTicks(g.spanMs, g.width)) {
    QPen pen(QColor(0xFF717981u), 1, tick.dashDotDot ? Qt::DashDotDotLine : Qt::DotLine);
    painter.setPen(pen);
    painter.drawLine(QPointF(tick.x, g.top), QPointF(tick.x, g.top + g.height));
    painter.setPen(options.look.text());
    const QFontMetricsF metrics(font);
    const QString number = QString::number(tick.minutes);
    const double bottom = g.top + g.height - 2;
    painter.drawText(QPointF(tick.x - 3 - metrics.horizontalAdvance(number), bottom), number);
    // Close to the right edge the unit is left out, as it would run over the border.
    if (tick.x < g.width - 30) painter.drawText(QPointF(tick.x + 3, bottom), "min");
  }
}

// Where a title or label sits beside its slot: edge slots and middle slots
// move some channels so that neighbours do not overlap.
double slotOffset(TChartChannel channel, bool edge, bool label, bool heatStrain) {
  switch (channel) {
    case TChartChannel::power: return label && edge ? 10 : 0;
    case TChartChannel::climb:
    case TChartChannel::smo2: return edge ? -5 : 0;
    case TChartChannel::balance: return edge ? 10 : 0;
    case TChartChannel::core:
      // Core moves left to make room for the heat-strain text, which is drawn to the right of the
      // same slot.
      if (heatStrain) return edge ? -40 : -15;
      return edge ? -5 : 0;
    case TChartChannel::heartRate: return label && edge ? -10 : 0;
    case TChartChannel::cadence: return 0;
  }
  return 0;
}

void drawTitlesAndGrid(QPainter& painter, const TChartGeometry& g,
                       const std::vector<TChartChannel>& channels, const TChartOptions& options) {
  const int count = int(channels.size());
  const std::vector<double> at = slotPositions(count, g.width);
  // A single channel has no edge slot; its title and labels are centred.
  const auto isEdge = [count](int i) { return count > 1 && (i == 0 || i == count - 1); };
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(18);
  painter.setFont(font);
  for (int i = 0; i < count; ++i) {
    const TChartChannel channel = channels[i];
    painter.setPen(lineColor(channel, options.look));
    QString title = kLooks[index(channel)].title;
    if (channel == TChartChannel::power && g.run) title = "Pace";
    const double x = at[i] + slotOffset(channel, isEdge(i), false, g.hasHeatStrain);
    drawAligned(painter, title, x, g.top + 2, i, count, true);
    if (channel == TChartChannel::core && g.hasHeatStrain) {
      painter.setPen(QColor(0xFFEB3D57u));
      // This overload of drawText takes the baseline, so the ascent is added to bring the text
      // level with the title's top.
      painter.drawText(QPointF(x + 42, g.top + 2 + QFontMetricsF(font).ascent()), "+HSI");
    }
  }
  font.setBold(false);
  font.setPixelSize(options.xwidth < 1200 ? 12 : options.xwidth < 1400 ? 13 : 15);
  painter.setFont(font);
  const double interval = g.height / g.intervals;
  // w counts grid rows from the top down. The last row is the area's bottom edge, which gets
  // labels but no line.
  for (int w = 1; w <= g.intervals; ++w) {
    // When rows are too low for the font, the even ones lose both line and labels; with a 13 pixel
    // font that happens below 18 pixels.
    if (interval < font.pixelSize() + 5 && w % 2 == 0) continue;
    const double y = g.top + interval * w;
    if (w < g.intervals) {
      painter.setPen(QPen(QColor(0xFF717981u), 1, Qt::DotLine));
      painter.drawLine(QPointF(0, y), QPointF(g.width, y));
    }
    for (int i = 0; i < count; ++i) {
      const TChartChannel channel = channels[i];
      const TChartAxis& axis = g.axes[index(channel)];
      // A pace axis runs downwards to the slowest value. With 5 intervals, a maximum of 400 and a
      // step of 20, the bottom row reads 400 and the one above 380; a power axis from 0 in steps
      // of 50 reads 0 and 50 there. The signs must agree with yOf.
      const int value = g.run && channel == TChartChannel::power
                            ? axis.max - (g.intervals - w) * axis.step
                            : axis.min + (g.intervals - w) * axis.step;
      painter.setPen(lineColor(channel, options.look));
      const double x = at[i] + slotOffset(channel, isEdge(i), true, g.hasHeatStrain);
      const QString text = labelText(channel, g, value, options.look.light);
      if (channel == TChartChannel::power && options.look.light && count > 1) {
        // In the light look the power label starts at its place, above the line.
        drawAligned(painter, text, x, y, 0, 2, false);
      } else {
        drawAligned(painter, text, x, y, i, count, true);
      }
      if (channel == TChartChannel::core && g.hasHeatStrain) {
        // Heat strain is kept in tenths, so a step of 10 is shown as 1.0.
        const int hsi = g.heatStrain.min + (g.intervals - w) * g.heatStrain.step;
        painter.setPen(QColor(0xFFEB3D57u));
        drawAligned(painter, "/ " + QString::number(hsi / 10.0, 'f', 1), x + 32, y, 0, 2, true);
      }
    }
  }
}

}  // namespace

// Maps a value to a height on the channel's own axis without limiting it to the area. With top 0,
// height 300 and a range of 300 up to 300, 200 lands at 100. For a run's power the direction
// flips: with a maximum of 400 and a range of 100, a pace of 340 lands at 120 and 400 at the
// bottom.
double TChartGeometry::yOf(TChartChannel channel, double value) const {
  const TChartAxis& axis = axes[index(channel)];
  const double range = double(intervals) * axis.step;
  // An axis without a range puts its values on the bottom edge instead of dividing by zero.
  if (range <= 0) return top + height;
  if (run && channel == TChartChannel::power)
    return top + height - height * (axis.max - value) / range;
  return top + height * (axis.max - value) / range;
}

// A channel counts as present when the training's own figure for it is above zero; the samples are
// not searched. The compressed view offers power alone. The training's lock is taken here.
std::array<bool, kChartChannelCount> TTrainingChart::available(const TTraining& training,
                                                               bool compressed) {
  TTrainingGuard guard(training.mutex());
  std::array<bool, kChartChannelCount> result{};
  result[index(TChartChannel::power)] = training.watt > 0;
  if (compressed) return result;
  result[index(TChartChannel::climb)] = training.climb > 0;
  result[index(TChartChannel::balance)] = training.balance > 0;
  result[index(TChartChannel::cadence)] = training.rpm > 0;
  result[index(TChartChannel::core)] = training.core > 0;
  result[index(TChartChannel::smo2)] = training.smo2 > 0;
  result[index(TChartChannel::heartRate)] = training.bpm > 0;
  return result;
}

std::vector<TChartArea> TTrainingChart::areas(const std::vector<TChartChannel>& channels,
                                              int height, bool allInOne) {
  if (channels.empty()) return {};
  if (allInOne) return {TChartArea{0, double(height), channels}};
  // Stacked in the order power, climb, balance, cadence, heart rate, core, SmO².
  static const std::array<TChartChannel, kChartChannelCount> kStack{
      TChartChannel::power, TChartChannel::climb,     TChartChannel::balance, TChartChannel::cadence,
      TChartChannel::heartRate, TChartChannel::core, TChartChannel::smo2};
  const int n = int(channels.size());
  // Stacked areas share the height less 3 pixels between neighbours: 306 pixels for three channels
  // give 100 each, at 0, 103 and 206.
  const double each = (height - 3.0 * (n - 1)) / n;
  std::vector<TChartArea> result;
  for (TChartChannel channel : kStack)
    if (std::find(channels.begin(), channels.end(), channel) != channels.end())
      result.push_back({double(result.size()) * (each + 3), each, {channel}});
  return result;
}

// Widens the interval with the length so that at most ten ticks result: 9 minutes tick every
// minute, 45 every 5, 95 every 10. From 60 tens of minutes on, the number of tens is itself the
// interval.
int TTrainingChart::tickInterval(double minutes) {
  const int k = int(std::floor(minutes / 10));
  if (k <= 0) return 1;
  if (k <= 4) return 5;
  if (k <= 9) return 10;
  if (k <= 14) return 15;
  if (k <= 19) return 20;
  if (k <= 29) return 30;
  if (k <= 44) return 45;
  if (k <= 59) return 60;
  return k;
}

std::vector<TMinuteTick> TTrainingChart::minuteTicks(qint64 spanMs, int width) {
  std::vector<TMinuteTick> ticks;
  const double minutes = spanMs / 60000.0;
  if (minutes <= 0) return ticks;
  const int interval = tickInterval(minutes);
  const int count = int(std::floor(minutes / interval));
  // The spacing uses the unrounded quotient, so ticks stay true to the time scale. For 65 minutes
  // over 1300 pixels the interval is 10, and six ticks stand at 200, 400 and so on; the fifth gets
  // the dash-dot-dot line.
  for (int w = 1; w <= count; ++w)
    ticks.push_back({width / (minutes / interval) * w, w * interval, w == 5});
  return ticks;
}

// Keeps 100, the even share, on a grid line. For 90 to 110 and b = 5 the step is 4 and the axis
// runs from 88 to 112. With b = 4 the five intervals cannot be split evenly, so the extra one goes
// above: 92 to 112.
TChartAxis TTrainingChart::balanceAxis(int min, int max, int b) {
  const int step = std::max(1, int(std::ceil(double(max - min) / (b + 1))));
  if (b % 2 == 1) return {100 - (b + 1) / 2 * step, 100 + (b + 1) / 2 * step, step};
  return {100 - b / 2 * step, 100 + (b / 2 + 1) * step, step};
}

TChartGeometry TTrainingChart::geometry(const TTraining& training, const TChartArea& area,
                                        int width, const TChartOptions& options) {
  TChartGeometry g;
  g.top = area.top;
  g.height = area.height;
  g.width = width;
  g.compressed = options.compressed;
  g.run = training.sportType == QLatin1String("Run");
  // The compressed view spans the planned time, given in seconds, or the ridden time without
  // pauses if that is longer. The full view spans the time with pauses.
  g.spanMs = options.compressed
                 ? std::max<qint64>(std::llrint(options.exerciseDurationPlanned * 1000.0),
                                    training.durationNetto)
                 : training.durationBrutto;
  // A span of at least 1 ms lets it serve as a divisor even for an empty training.
  g.spanMs = std::max<qint64>(1, g.spanMs);
  if (options.compressed) {
    // The compressed axis needs no lists from the training: a top of 330 W gives 11 intervals of
    // 30. It fills in power alone, matching what available offers for this view.
    const int top = std::max(1, options.compressedMaxWatt);
    g.axes[index(TChartChannel::power)] = {0, top, std::max(1, roundEven(top / 11.0))};
    g.intervals = 11;
    return g;
  }
  std::array<std::unique_ptr<TIntegerList>, kChartChannelCount> lists;
  // b becomes the largest interval count less one among the area's channels, so that the axes in
  // one area can share their grid lines.
  int b = 0;
  for (TChartChannel channel : area.channels) {
    lists[index(channel)] = axisList(training, channel);
    if (lists[index(channel)] && lists[index(channel)]->count() >= 4)
      b = std::max<int>(b, int(lists[index(channel)]->getValue(3)));
  }
  const bool withCore = std::find(area.channels.begin(), area.channels.end(),
                                  TChartChannel::core) != area.channels.end();
  if (withCore) b = std::max(b, 10);  // the heat-strain axis has ten steps
  g.intervals = b + 1;
  for (TChartChannel channel : area.channels) {
    const TIntegerList* list = lists[index(channel)].get();
    // A channel without a usable list keeps its default axis.
    if (list == nullptr || list->count() < 3) continue;
    const int min = int(list->getValue(0)), max = int(list->getValue(1));
    const int step = std::max(1, int(list->getValue(2)));
    // Apart from balance, the upper end comes from the shared count, not from the list's maximum:
    // minimum 0, step 50 and b = 5 give 300.
    g.axes[index(channel)] = channel == TChartChannel::balance
                                 ? balanceAxis(min, max, b)
                                 : TChartAxis{min, min + (b + 1) * step, step};
  }
  // In tenths: with b = 10 the axis runs from -1.0 to 10.0. It must be set after b is final.
  g.heatStrain = {-10, -10 + (b + 1) * 10, 10};
  g.hasHeatStrain = withCore && training.getMinMaxCoreHSI() != nullptr;
  return g;
}

// Joins neighbouring samples into segments rather than one polyline, so that gaps can stay open.
std::vector<QLineF> TTrainingChart::dataLine(const TTraining& training, TChartChannel channel,
                                             const TChartGeometry& g, bool heatStrain) {
  std::vector<QLineF> segments;
  const bool withPauses = channel == TChartChannel::heartRate;
  const TChartAxis& axis = g.axes[index(channel)];
  // shift adds up the paused time met so far, and previousMs is the time from which the next pause
  // entry is measured.
  qint64 shift = 0, previousMs = -1;
  double previousX = -1, previousY = 0;
  forEachEntry(training, [&](const TTrainingValue& value) {
    if (!value.toDisplay || value.isTarget) return;
    if (value.isPause && g.compressed) {
      // Paused time takes no width in the compressed view.
      if (previousMs >= 0) shift += value.milliseconds - previousMs;
      previousMs = value.milliseconds;
      return;
    }
    // In the full view heart rate goes on through a pause, while the other channels break off
    // there.
    if (value.isPause && !withPauses) return;
    double v = valueOf(value, channel, heatStrain);
    if (v < 0) return;
    previousMs = value.milliseconds;
    // Power peaks are cut at the axis ends; other channels are drawn where their values fall.
    if (channel == TChartChannel::power) v = std::clamp<double>(v, axis.min, axis.max);
    const double x = g.xOf(value.milliseconds - shift);
    double y = g.yOf(channel, v);
    // Heat strain replaces the y from the core temperature axis with one on its own. With 11
    // intervals the range is 110, so a value of 45 lies at (100 - 45) / 110, half the height.
    if (heatStrain) {
      const double range = double(g.intervals) * g.heatStrain.step;
      y = g.top + g.height * (g.heatStrain.max - v) / range;
    }
    // The starting -1 fails the first test, so the first sample opens no segment; neither does a
    // point at x 0. Gaps of gapLimit or more stay open.
    if (previousX > 0 && x - previousX > 0 && x - previousX < g.gapLimit())
      segments.emplace_back(previousX, previousY, x, y);
    previousX = x;
    previousY = y;
  });
  return segments;
}

std::vector<QRectF> TTrainingChart::pauses(const TTraining& training, const TChartGeometry& g) {
  std::vector<QRectF> result;
  double lastMeasured = 0, start = -1, lastAny = 0;
  // Insets the box by 2 pixels on each side: a pause from 100 to 150 becomes 102 with width 46.
  // Very short pauses get width 0 rather than a negative one. Resetting start marks that no pause
  // is open.
  const auto close = [&](double end) {
    result.emplace_back(start + 2, g.top + 2, std::max(0.0, end - start - 4), g.height - 4);
    start = -1;
  };
  forEachEntry(training, [&](const TTrainingValue& value) {
    if (value.isTarget) return;
    const double x = g.xOf(value.milliseconds);
    lastAny = x;
    if (value.isPause) {
      // The box begins at the last ridden sample, or at the left edge if there was none, and
      // further pause entries do not move it.
      if (start < 0) start = lastMeasured;
      return;
    }
    if (start >= 0) close(x);
    lastMeasured = x;
  });
  // A pause still open at the end reaches to the last entry that is not a target.
  if (start >= 0) close(lastAny);
  return result;
}

// A channel is drawn when it has data and is ticked. Without any, areas returns nothing and the
// image stays untouched.
void TTrainingChart::draw(QImage& image, const TTraining& training, const TChartOptions& options) {
  const std::array<bool, kChartChannelCount> present = available(training, options.compressed);
  std::vector<TChartChannel> channels;
  for (int i = 0; i < kChartChannelCount; ++i)
    if (present[i] && options.ticked[i]) channels.push_back(TChartChannel(i));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const TChartArea& area :
       areas(channels, image.height(), options.allInOne && !options.compressed)) {
    const TChartGeometry g = geometry(training, area, image.width(), options);
    // The compressed view gets no ground of its own, so whatever the image already holds stays
    // visible behind the line.
    if (!options.compressed) {
      painter.setPen(options.look.outline());
      painter.setBrush(options.look.background());
      painter.drawRect(QRectF(0, g.top, g.width - 1, g.height - 1));
      drawTargets(painter, training, g, area.channels, options.look);
    }
    painter.setBrush(Qt::NoBrush);
    const int width = options.lineImprovement ? 2 : 1;
    for (TChartChannel channel : area.channels) {
      if (channel == TChartChannel::heartRate) continue;  // drawn over the shading
      painter.setPen(QPen(lineColor(channel, options.look), width));
      for (const QLineF& line : dataLine(training, channel, g)) painter.drawLine(line);
      // Core gets a second line for heat strain; samples without that value are negative and
      // dropped by dataLine.
      if (channel == TChartChannel::core) {
        painter.setPen(QPen(QColor(0xFFEB3D57u), width));
        for (const QLineF& line : dataLine(training, channel, g, true)) painter.drawLine(line);
      }
    }
    if (!options.compressed) {
      // A QColor built directly from a QRgb ignores the alpha, so the outline is opaque. fromRgba
      // keeps it for the fill, and the lines beneath show through.
      painter.setPen(QColor(0x70989DA3u));
      painter.setBrush(QColor::fromRgba(0x70989DA3u));
      for (const QRectF& pause : pauses(training, g)) painter.drawRect(pause);
      painter.setBrush(Qt::NoBrush);
    }
    if (std::find(area.channels.begin(), area.channels.end(), TChartChannel::heartRate) !=
        area.channels.end()) {
      // Heart rate comes after the shading because it runs through pauses and would otherwise be
      // dimmed there.
      painter.setPen(QPen(lineColor(TChartChannel::heartRate, options.look), width));
      for (const QLineF& line : dataLine(training, TChartChannel::heartRate, g))
        painter.drawLine(line);
    }
    if (!options.compressed) {
      // Titles and axes are painted last so that neither lines nor shading cover the text.
      drawTitlesAndGrid(painter, g, area.channels, options);
      drawMinuteAxis(painter, g, options);
    }
  }
}
