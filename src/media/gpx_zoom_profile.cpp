/*
 * Sizes and lays out a small bar chart of route gradients without painting it. resize picks the
 * bar count and the box width; draw then takes that many steps from a given index, scales them
 * against each other and labels them. The count is kept between the calls, so resize comes first
 * when the step length or window changes.
 */
#include "media/gpx_zoom_profile.h"

#include "foundation/format_settings.h"
#include "model/workout/gpx_list.h"

#include <algorithm>
#include <cmath>

namespace {

// Short route steps (1 to 5 s) get more, narrower bars than long ones.
int zoomBarCount(bool shortSteps, double windowWidth) {
  if (shortSteps) return windowWidth < 1200 ? 5 : windowWidth < 1400 ? 6 : 8;
  return windowWidth < 1200 ? 3 : windowWidth < 1400 ? 4 : 5;
}

}  // namespace

std::optional<double> TGpxZoomProfile::resize(bool force, int maxStepDur, double chartWidth,
                                              double windowWidth) {
  const bool shortSteps = maxStepDur >= 1 && maxStepDur <= 5;
  const int setting = shortSteps ? 5 : 15;
  // A changed window width alone does not get past this check; the caller has to force it.
  if (!force && setting == lastGPXZoomSetting) return std::nullopt;
  double width = chartWidth / (shortSteps ? 3.6 : 5);
  lastGPXZoomSetting = setting;
  const int count = zoomBarCount(shortSteps, windowWidth);
  // With a chart of 1200 and five bars, 333 pixels would make bars of about 67, so the box shrinks
  // to the larger of 240 and 300, that is 300.
  if (shortSteps && width / count > 60) width = std::max(chartWidth / 5, count * 60.0);
  curGPXZoomCount = count;
  return width;
}

int TGpxZoomProfile::fontSizeFor(double w) {
  const struct {
    double below;
    int size;
  } sizes[] = {{16, 6}, {18, 7}, {20, 8}, {24, 10}, {28, 11}, {32, 12}, {40, 13}, {48, 14}};
  for (const auto& s : sizes)
    if (w < s.below) return s.size;
  return 15;
}

QString TGpxZoomProfile::gradientLabel(double g, const TFormatSettings& format) {
  // Whole numbers round half to even, as the rest of the ride's texts do.
  if (g < -9.99 || g >= 9.99) return QString::number(qint64(std::nearbyint(g)));
  QString text = QString::number(g, 'g', 15);
  text.replace('.', format.decimalSeparator);
  return text;
}

TGpxZoomDrawing TGpxZoomProfile::draw(const TGPXList* steps, int first, double boxWidth,
                                      double boxHeight, const TFormatSettings& format) const {
  TGpxZoomDrawing out;
  const int count = curGPXZoomCount;
  const bool empty = !steps;
  if (first == -1) first = 0;
  double minimum = 99, maximum = -99;
  if (!empty) {
    for (int i = first; i < first + count; ++i) {
      if (i < 0 || i >= steps->count()) continue;
      minimum = std::min(minimum, (*steps)[size_t(i)]->gradient);
      maximum = std::max(maximum, (*steps)[size_t(i)]->gradient);
    }
  }
  const double diff = maximum - minimum;
  // Gradients from 2 to 6 in a box 120 high give 100 / 4 = 25 pixels per unit, so the bars run
  // from 20 to 120. Nearly equal gradients, or no step in range, give a scale of 0 and avoid a
  // meaningless division.
  const double scale = diff > 0.09 ? (boxHeight - kLabelHeight) / diff : 0;
  const double barWidth = count > 0 ? boxWidth / count : 0;
  out.barWidth = barWidth;
  if (!empty && first >= 0 && first < steps->count())
    out.lineColour = (*steps)[size_t(first)]->getGradientLineColor();
  for (int k = 0; k < count; ++k) {
    TGpxZoomBar bar;
    bar.width = bar.labelWidth = barWidth;
    bar.left = bar.labelLeft = k * barWidth;
    bar.labelTop = boxHeight - kLabelHeight;
    bar.fontSize = fontSizeFor(barWidth);
    const int i = first + k;
    // Slots beyond the route still get a bar, of height 0 at the bottom edge, so the drawing keeps
    // its full number of bars.
    if (empty || i < 0 || i >= steps->count()) {
      bar.top = boxHeight;
    } else {
      const TGPXData& step = *(*steps)[size_t(i)];
      bar.fill = step.getGradientColorTrans();
      bar.height = scale * (step.gradient - minimum) + kLabelHeight;
      bar.top = boxHeight - bar.height;
      bar.label = gradientLabel(step.gradient, format);
    }
    out.bars.push_back(bar);
  }
  return out;
}
