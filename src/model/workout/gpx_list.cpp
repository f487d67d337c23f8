/*
 * Colours route steps by gradient and pace, recomputes a route's summary values and puts them into
 * text. Step heights and paces are stored relative to the list's minimum, so both recomputations
 * follow one path: add the old minimum, measure absolute values, then subtract the new minimum.
 * The texts take the summary values as last computed and add the minimum back where they show a
 * height. A change to the steps therefore shows in the texts only after a recomputation.
 */
#include "model/workout/gpx_list.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/route_math.h"

#include <algorithm>
#include <array>

namespace {

// Gradient bands: each holds the gradients below its bound that no earlier
// band holds; the last band is everything from 15 % up.
struct TGradientBand {
  double below;
  quint32 color;
  quint32 trans;
  quint32 done;
};
// Rows must stay in rising order of below, because bandOf takes the first that fits. The trans
// colour is color with alpha AF instead of FF.
constexpr std::array<TGradientBand, 11> kGradientBands{{
    {-15, 0xFF21C8ED, 0xAF21C8ED, 0xFF90E3F6},
    {-10, 0xFF3A9EE7, 0xAF3A9EE7, 0xFF9CCEF3},
    {-5, 0xFF5374E0, 0xAF5374E0, 0xFFA9B9EF},
    {-2, 0xFF6C4ADA, 0xAF6C4ADA, 0xFFB5A4EC},
    {-1, 0xFF8520D3, 0xAF8520D3, 0xFFC28FE9},
    {1, 0xFF9C23C2, 0xAF9C23C2, 0xFFCD91E0},
    {2, 0xFFC92AA0, 0xAFC92AA0, 0xFFE494CF},
    {5, 0xFFE54D73, 0xAFE54D73, 0xFFF2A6B9},
    {10, 0xFFEB7057, 0xAFEB7057, 0xFFF5B7AB},
    {15, 0xFFF8B41F, 0xAFF8B41F, 0xFFFBD98F},
    {1e300, 0xFFFED702, 0xAFFED702, 0xFFFEEB80},
}};

const TGradientBand& bandOf(double gradient) {
  // The bound itself belongs to the next row: -15 falls in the row of -10, 0 in the row of 1, and
  // 15 in the last.
  for (const auto& band : kGradientBands)
    if (gradient < band.below) return band;
  // Reached by a gradient that is not a number, as every comparison with it is false.
  return kGradientBands.back();
}

// Pace bands in whole percent of the largest pace: below each bound.
struct TPaceBand {
  int below;
  quint32 color;
};
// Also searched from the top, so the order matters. The 0 row takes only negative percentages; 0 %
// itself falls in the row of 20.
constexpr std::array<TPaceBand, 10> kPaceBands{{
    {0, 0x0F21C8ED},
    {20, 0xFF3A9EE7},
    {35, 0xFF5374E0},
    {50, 0xFF6C4ADA},
    {60, 0xFF8520D3},
    {67, 0xFF9C23C2},
    {74, 0xFFC92AA0},
    {81, 0xFFE54D73},
    {88, 0xFFEB7057},
    {95, 0xFFF8B41F},
}};
constexpr quint32 kPaceTop = 0xFFFED702;

// Fixed form of a number with at most four significant digits and one
// decimal, as the route texts show heights and distances ("42.3", "1615.0").
QString fixedFour(double value, const TFormatSettings& settings) {
  const double magnitude = std::fabs(value);
  // Below 1 the digit count is fixed, since the logarithm of 0 is minus infinity and has no int
  // value.
  const int integerDigits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  // Three integer digits or fewer leave room for one decimal; from four on the value is rounded to
  // a whole number. So 42.34 becomes "42.3" and 1615.4 becomes "1615.0", as the text below is
  // written with one decimal either way.
  const int decimals = std::clamp(4 - integerDigits, 0, 1);
  const double scale = decimals == 1 ? 10.0 : 1.0;
  const double rounded = std::round(value * scale) / scale;
  QString text = QString::number(rounded, 'f', 1);
  // QString::number writes a point whatever the locale, so the separator is exchanged afterwards.
  text.replace(QLatin1Char('.'), settings.decimalSeparator);
  return text;
}

}  // namespace

QString TGPXList::kmText(double distance, const TFormatSettings& settings) {
  // Truncates, so a started hundred does not count: 999 m are 9 hundreds and give "0.9".
  return fixedFour(std::trunc(distance / 100.0) / 10.0, settings);
}

double TGPXData::calcKmH() const {
  // Written as a negation so that a duration that is not a number gives 0 too.
  if (!(sec > 0)) return 0;
  return 3600.0 / sec * dist / 1000.0;
}

quint32 TGPXData::getGradientColor() const { return bandOf(gradient).color; }
quint32 TGPXData::getGradientColorTrans() const { return bandOf(gradient).trans; }
quint32 TGPXData::getGradientColorDone() const { return bandOf(gradient).done; }
quint32 TGPXData::getGradientLineColor() const { return gradient < 5 ? 0xFFFED702 : 0xFF8520D3; }

quint32 TGPXData::getPaceColor(float max) const {
  // Without a pace range there is no percentage: the first band.
  if (!(max > 0)) return kPaceBands.front().color;
  // Rounded before the bands are searched: 59.6 % becomes 60, which is no longer below 60 and
  // takes the colour of the 67 row.
  const int percent = roundEven(pace / max * 100.0);
  for (const auto& band : kPaceBands)
    if (percent < band.below) return band.color;
  return kPaceTop;
}

// Steps store heights and paces relative to the list's minimum; the
// recomputations shift them to absolute values and back.
void TGPXList::shiftSteps(double height, double pace) {
  for (auto& step : *this) {
    step->height += height;
    step->pace += pace;
  }
}

void TGPXList::logPlainRisesAndFalls(double rises, double falls) {
  mlog::info(QStringLiteral("Recalc   Asc/Dsc ") + QString::number(roundEven(rises)) + QStringLiteral("/") +
             QString::number(roundEven(falls)));
}

void TGPXList::recalcProperties(int startPos) {
  mlog::info(QStringLiteral("recalc GPX-Properties with ") + TStringUtils::IntToStrFormated(startPos) +
             QStringLiteral("/") + TStringUtils::IntToStrFormated(count()) +
             QStringLiteral(" entries"));
  // Must run before minHeight is reset, or the base the stored heights refer to is lost.
  shiftSteps(minHeight, minPace);
  minHeight = 10000;
  diffHeight = -10000;
  diffPace = dist = hmAsc = hmDesc = duration = 0;
  // Taken over all steps, also those before startPos, because the shift at the end applies to all
  // of them and must leave no height negative.
  for (const auto& step : *this) minHeight = std::min(minHeight, step->height);
  // A negative startPos counts from the first step, one past the end counts nothing.
  const int from = std::clamp(startPos, 0, count());
  std::vector<double> heights;
  for (int i = from; i < count(); ++i) {
    const TGPXData& step = *at(i);
    duration += step.sec;
    diffHeight = std::max(diffHeight, step.height);
    minPace = std::min(minPace, step.pace);
    diffPace = std::max(diffPace, step.pace);
    dist += step.dist;
    heights.push_back(step.height);
  }
  if (heights.empty()) diffHeight = minHeight;  // nothing counted: no height range
  const TAscDesc ascDesc = smoothedAscDesc(heights, false);
  hmAsc = ascDesc.asc;
  hmDesc = ascDesc.desc;
  // Up to here diffHeight and diffPace held the maximum; now they become ranges. Heights from 300
  // to 450 m give 450 - 300 = 150.
  diffHeight -= minHeight;
  diffPace -= minPace;
  shiftSteps(-minHeight, -minPace);
  logPlainRisesAndFalls(ascDesc.plainRises, ascDesc.plainFalls);
}

void TGPXList::recalcAscDesc() {
  shiftSteps(minHeight, minPace);
  // minPace starts from 0, so it differs from 0 only when a step has a negative pace; otherwise
  // diffPace ends as the largest pace.
  minPace = diffPace = hmAsc = hmDesc = 0;
  // Returns before minHeight gets its starting value of 10000, which no step would lower.
  if (empty()) {
    minHeight = diffHeight = 0;
    return;
  }
  minHeight = 10000;
  double maxHeight = -10000;
  std::vector<double> heights;
  for (const auto& step : *this) {
    minHeight = std::min(minHeight, step->height);
    maxHeight = std::max(maxHeight, step->height);
    minPace = std::min(minPace, step->pace);
    diffPace = std::max(diffPace, step->pace);
    heights.push_back(step->height);
  }
  const TAscDesc ascDesc = smoothedAscDesc(heights, true);
  hmAsc = ascDesc.asc;
  hmDesc = ascDesc.desc;
  diffHeight = maxHeight - minHeight;
  diffPace -= minPace;
  // Comes last, since the heights collected above and both ranges need absolute values.
  shiftSteps(-minHeight, -minPace);
  logPlainRisesAndFalls(ascDesc.plainRises, ascDesc.plainFalls);
}

QStringList TGPXList::info(const TFormatSettings& myFormatSettings) const {
  QStringList lines;
  // The first step is read below, so an empty list has to leave here.
  if (empty()) return lines;
  const auto n = [&](double value) { return fixedFour(value, myFormatSettings); };
  lines << translation::get(6027, QStringLiteral("Starts on")) + QStringLiteral(" ") +
               QString::number(roundEven(front()->height + minHeight)) + QStringLiteral("m ") +
               translation::get(6028, QStringLiteral("for")) + QStringLiteral(" ") +
               kmText(dist, myFormatSettings) + QStringLiteral(" km ") +
               translation::get(6029, QStringLiteral("in")) + QStringLiteral(" ") +
               TStringUtils::getInHourMinSecs(roundEven(duration)) + QStringLiteral(" min");
  // The highest point is not stored: it is minHeight plus diffHeight.
  lines << translation::get(6030, QStringLiteral("Altitidue difference (asc)")) +
               QStringLiteral(": ") + n(hmAsc) + QStringLiteral(" m, ") +
               translation::get(6031, QStringLiteral("(desc)")) + QStringLiteral(": ") + n(hmDesc) +
               QStringLiteral(" m, ") + translation::get(6032, QStringLiteral("min height")) +
               QStringLiteral(": ") + n(minHeight) + QStringLiteral(" m, ") +
               translation::get(6033, QStringLiteral("max")) + QStringLiteral(": ") +
               n(minHeight + diffHeight) + QStringLiteral(" m");
  return lines;
}

QString TGPXList::routeText(const TFormatSettings& settings, const QString& language,
                            double startHeight, double distance, double duration, double ascent,
                            double descent, double minimum, double maximum) {
  const auto n = [&](double value) { return fixedFour(value, settings); };
  // The match is exact: "de" in lower case gives the English text.
  const bool german = language == QStringLiteral("DE");
  const QString start = QString::number(roundEven(startHeight));
  const QString km = kmText(distance, settings);
  const QString time = TStringUtils::getInHourMinSecs(roundEven(duration));
  if (german)
    return QStringLiteral("Startet auf ") + start + QStringLiteral("m für ") + km +
           QStringLiteral(" km in ") + time + QStringLiteral(" min|Höhenmeter (asc): ") + n(ascent) +
           QStringLiteral(" m, (desc): ") + n(descent) + QStringLiteral(" m, min Höhe: ") +
           n(minimum) + QStringLiteral(" m, max: ") + n(maximum) + QStringLiteral(" m");
  // The "|" stands where info begins its second line. The start height is in whole metres, the
  // other heights have one decimal.
  return QStringLiteral("Starts on ") + start + QStringLiteral("m for ") + km +
         QStringLiteral(" km in ") + time + QStringLiteral(" min|Altitude difference (asc): ") +
         n(ascent) + QStringLiteral(" m, (desc): ") + n(descent) + QStringLiteral(" m, min height: ") +
         n(minimum) + QStringLiteral(" m, max: ") + n(maximum) + QStringLiteral(" m");
}

QString TGPXList::infoStr(const TFormatSettings& myFormatSettings, const QString& language) const {
  if (empty()) return QString();
  // routeText knows no list and takes absolute heights, so the minimum is added here to the first
  // step's height and to the range.
  return routeText(myFormatSettings, language, front()->height + minHeight, dist, duration, hmAsc,
                   hmDesc, minHeight, minHeight + diffHeight);
}
