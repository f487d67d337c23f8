#pragma once
// The rider profile's values as the Rider tab shows and stores them: the
// choice lists and the rider texts they stand for, the body values typed
// into the edits (weight, height, pace, the "[PID:" product id in a name),
// the body mass index line and the rule that keeps two riders of different
// sports apart. Plain functions without widgets, usable on any thread.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>

#include <optional>

namespace TProfileValues {

// ---- Choice lists (index in the combo <-> value stored in the rider) ------------
// Gender: 0 "M", 1 "F", 2 "D"; -1 (none) <-> "".
int genderIndex(const QString& gender);
QString genderValue(int index);
// Sport type: 0 MTB, 1 Road, 2 Triathlon, 3 Rower, 4 Swim, 5 Kayak, 6 Ski,
// 7 Run. An unknown or empty type shows Road; Road or none stores "Road".
int typeIndex(const QString& typeStr);
QString typeValue(int index);
inline constexpr int kRunIndex = 7;
// Sport types that ride no trainer: Rower, Swim, Kayak, Ski.
bool usesNoTrainer(int typeIndex);
// Level: 0 "Beginner", 1 "Advanced"; focus: 0 "Short", 1 "Middle", 2 "Long";
// anything else is none (-1), which stores "".
int levelIndex(const QString& level);
QString levelValue(int index);
int focusIndex(const QString& focus);
QString focusValue(int index);

// ---- Two riders ----------------------------------------------------------------
// Whether riders of these sport types may ride at the same time: both on a
// bike (Road, Triathlon, MTB) or both the same sport, and never in phone mode.
bool compatibleRiders(const QString& typeA, const QString& typeB, bool phoneMode);

// ---- Name ----------------------------------------------------------------------
// A name edit holding "<name> [PID:<digits>]": the bare name and the product
// id. Any other text is the name as it is, without an id.
struct TNamedProduct {
  QString name;
  std::optional<int> productId;
};
TNamedProduct parseProductId(const QString& text);

// ---- Body values -----------------------------------------------------------------
// A number typed with "," or "." as decimal mark times factor, rounded half
// to even: weight (factor 10: tenths of a kilogram), height (10 metric,
// 25.4 imperial: millimetres). An empty text is 0; a text that is no number
// gives none (the caller keeps what it had).
std::optional<int> scaledNumber(const QString& text, float factor, const TFormatSettings& formats);
std::optional<int> heightMillimetres(const QString& text, bool metric,
                                     const TFormatSettings& formats);
// The height edit's text once the rider leaves it: blanks removed, and a
// height given in feet and inches (5"11, 6") written as whole inches
// (imperial) or centimetres (metric). Any other text stays.
QString cleanedHeightText(const QString& text, bool metric);

// The threshold pace typed as "m:ss" or as seconds; an empty text gives -1,
// a text that is no duration none.
std::optional<int> paceSeconds(const QString& text);
// A pace typed per mile (imperial units) as seconds per kilometre, which is
// how a runner's threshold is kept.
int paceSecondsPerKm(int typedSeconds, bool metric);

// The birthday edit: "YYYY-MM-DD" (also "DD.MM.YYYY"); an empty text gives 0,
// a text that is no date none.
std::optional<TDateTime> birthday(const QString& text);
QString birthdayText(TDateTime date);

// "22.9 (normal weight, WHO [2008])" for a weight in tenths of a kilogram and
// a height in millimetres; empty unless both are above 0.
QString bmiText(int weightTenths, int heightMillimetres, const TFormatSettings& formats);

}  // namespace TProfileValues
