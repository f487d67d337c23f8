#pragma once
// One interval of a workout: a duration with its power, cadence, heart-rate
// and resistance targets and the cues shown while it runs.

#include "model/workout/translation_list.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// Training zone of a leg. The names are those the workout file stores.
enum class TLegLevel : int { XS = 0, S = 1, M = 2, L = 3, XL = 4, XXL = 5, XXXL = 6 };

// Colour as 0xAARRGGBB.
using TLegColor = quint32;

// Resistance levels count as set from this value on (unset is -99).
constexpr int kResistanceSetFrom = -98;

class TLeg {
public:
  // The longest leg a workout holds: a day. Longer ones come from broken or
  // hostile files, and their sums would overflow the duration arithmetic.
  static constexpr qint32 kMaxDuration = 24 * 3600;

  TLegLevel legLevel = TLegLevel::XS;
  qint32 rpm = 0;            // cadence target; 0 or below = none
  qint32 levelRatio = 0;     // % of FTP in a ratio workout, else watts
  qint32 levelRatioEnd = -1; // end of a ramp; -1 = no ramp
  qint32 levelResistance = -99;
  qint32 levelRatio5s = -1;  // % of the 5-second reference power
  qint32 levelRatio1m = -1;  // % of the 1-minute reference power
  qint32 levelResistanceAlt1 = -99;
  qint32 levelResistanceAlt2 = -99;
  bool bpmDefault = false;   // heart-rate target follows levelRatio
  qint32 bpmMin = 0;         // % of the maximum heart rate; -1 = unset
  qint32 bpmMax = 0;
  qint32 duration = 0;       // seconds
  qint32 targetMeter = -1;   // distance target; 0 or below = none
  QString position;
  QString comment;           // "|" separates its lines
  QString displayChange;     // kept and written back unchanged
  TTranslationList positionTrans;
  TTranslationList commentTrans;

  QString getLegLevelStr() const;
  QString getLegLevelStrX() const;  // translated zone name
  TLegColor getLegLevelColor() const;
  // Opaque and translucent colour of a level number; white out of 0..6.
  static TLegColor getLegLevelColorX(int index);
  static TLegColor getLegLevelColorY(int index);
  static QString levelCode(int index);

  // The single heart-rate target: the middle of bpmMin and bpmMax when both
  // are set, else the one that is set, else -1.
  int getBPM() const;
  // A copy of the targets and cues; displayChange and the language variants
  // are not copied.
  std::unique_ptr<TLeg> copyLeg() const;
  // The standard leg: XS at 55 for 900 s, no further targets.
  void setStandardLeg();
  // Moves "[5s/1m/alt1/alt2]" written into the comment into their fields.
  void checkComment();
};

// Owning list of legs (a sequence's legs).
using TLegList = std::vector<std::unique_ptr<TLeg>>;
// Legs in ride order as traversal gives them; the legs belong to their
// sequences.
using TLegRefs = std::vector<TLeg*>;
