/*
 * Looks up the code, zone name and colours of a leg's level in one table, and works on the leg's
 * own values: one heart-rate target from two limits, a copy, a reset, and targets taken out of the
 * comment text. The level lookups share one range check, so a number outside the table gives "-"
 * or white instead of a read past its end.
 */
#include "model/workout/leg.h"

#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <array>

namespace {

struct TLevelInfo {
  const char* code;
  const char* zone;
  int textId;
  TLegColor opaque;
  TLegColor translucent;
};

// The row position is the TLegLevel number, so rows must stay in the order of that enum. Both
// colours of a row share their RGB part and differ in alpha, 0xFF against 0x70.
constexpr std::array<TLevelInfo, 7> kLevels{{
    {"XS", "Active Recovery", 5000, 0xFF8520D3, 0x708520D3},
    {"S", "Endurance", 5001, 0xFF9C23C2, 0x709C23C2},
    {"M", "Tempo", 5002, 0xFFC92AA0, 0x70C92AA0},
    {"L", "Lactate threshold", 5003, 0xFFE54D73, 0x70E54D73},
    {"XL", "VO\u00B2max", 5004, 0xFFEB7057, 0x70EB7057},
    {"XXL", "Anaerobic capacity", 5005, 0xFFF8B41F, 0x70F8B41F},
    {"XXXL", "Neuromuscular power/Sprint", 5006, 0xFFFED702, 0x70FED702},
}};

constexpr TLegColor kWhite = 0xFFFFFFFF;

bool validLevel(int index) { return index >= 0 && index < static_cast<int>(kLevels.size()); }

}  // namespace

QString TLeg::levelCode(int index) {
  return validLevel(index) ? QString::fromLatin1(kLevels[index].code) : QStringLiteral("-");
}

QString TLeg::getLegLevelStr() const { return levelCode(static_cast<int>(legLevel)); }

QString TLeg::getLegLevelStrX() const {
  const int index = static_cast<int>(legLevel);
  if (!validLevel(index)) return QStringLiteral("-");
  return translation::get(kLevels[index].textId, QString::fromUtf8(kLevels[index].zone));
}

TLegColor TLeg::getLegLevelColor() const { return getLegLevelColorX(static_cast<int>(legLevel)); }

TLegColor TLeg::getLegLevelColorX(int index) {
  return validLevel(index) ? kLevels[index].opaque : kWhite;
}

TLegColor TLeg::getLegLevelColorY(int index) {
  return validLevel(index) ? kLevels[index].translucent : kWhite;
}

// Zero counts as set here; only negative limits are unset. The division drops the half: 70 and 85
// give 77.
int TLeg::getBPM() const {
  if (bpmMin >= 0 && bpmMax >= 0) return (bpmMin + bpmMax) / 2;
  if (bpmMin >= 0) return bpmMin;
  if (bpmMax >= 0) return bpmMax;
  return -1;
}

// Copies field by field, so a field added to TLeg keeps its default in the copy until it is listed
// here.
std::unique_ptr<TLeg> TLeg::copyLeg() const {
  auto copy = std::make_unique<TLeg>();
  copy->legLevel = legLevel;
  copy->rpm = rpm;
  copy->levelRatio = levelRatio;
  copy->levelRatio5s = levelRatio5s;
  copy->levelRatio1m = levelRatio1m;
  copy->levelRatioEnd = levelRatioEnd;
  copy->levelResistance = levelResistance;
  copy->levelResistanceAlt1 = levelResistanceAlt1;
  copy->levelResistanceAlt2 = levelResistanceAlt2;
  copy->bpmMin = bpmMin;
  copy->bpmMax = bpmMax;
  copy->bpmDefault = bpmDefault;
  copy->duration = duration;
  copy->position = position;
  copy->comment = comment;
  copy->targetMeter = targetMeter;
  return copy;
}

void TLeg::setStandardLeg() {
  legLevel = TLegLevel::XS;
  levelRatio = 55;
  duration = 900;
  levelRatioEnd = -1;
  levelRatio5s = -1;
  levelRatio1m = -1;
  rpm = -1;
  bpmMin = -1;
  bpmMax = -1;
  // Unset is -99 because resistance counts as set from -98 up; -1 would pass as a real level.
  levelResistance = -99;
  levelResistanceAlt1 = -99;
  levelResistanceAlt2 = -99;
  position.clear();
  comment.clear();
}

void TLeg::checkComment() {
  const qsizetype open = comment.indexOf(u'[');
  if (open < 0) return;
  const qsizetype close = comment.indexOf(u']', open + 1);
  if (close < 0) return;
  const QString inner = comment.mid(open + 1, close - open - 1);
  const QStringList parts = inner.split(u'/');
  if (parts.size() != 4) return;
  // All four numbers are parsed before anything is stored, so a malformed bracket leaves both
  // comment and targets untouched. "[120/110/-99/3] Go" sets 120, 110, -99 and 3 and leaves " Go".
  std::array<int, 4> values{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    // "-" alone passes the number check but is no number: leave the leg.
    if (!TStringUtils::isIntNumberNeg(parts[i]) || !ok) return;
  }
  comment.remove(open, close - open + 1);  // the first "[" + inner + "]"
  levelRatio5s = values[0];
  levelRatio1m = values[1];
  levelResistanceAlt1 = values[2];
  levelResistanceAlt2 = values[3];
}
