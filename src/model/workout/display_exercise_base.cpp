/*
 * Gives workout grid entries their sport tests, their display and storage names, a load estimate
 * and a sortable list. For the estimate, calcNP parses workoutStruct, sums weighted fourth powers
 * and stores np and durationNP; calcTSS turns these two fields into a score. calcTSS doesn't
 * compute them itself, so calcNP has to run first, with the same FTP. The list decides at its
 * creation whether it deletes its entries.
 */
#include "model/workout/display_exercise_base.h"

#include "foundation/convert_error.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/workout_math.h"

#include <algorithm>
#include <cmath>

namespace {

bool isBikeSport(const QString& sport) {
  return sport == QLatin1String("Road") || sport == QLatin1String("Triathlon") ||
         sport == QLatin1String("MTB");
}

// Weighted fourth powers of the 30-second blocks of a workout.
struct TNPSums {
  double s = 0;  // sum of weighted fourth powers
  double w = 0;  // sum of weights (30-second blocks)
};

// Percentages become whole watts before any averaging: 75 % of an FTP of 250 is 187.5 and gives
// 188. Without the ratio mark the number is taken as watts and ftp plays no part.
double targetWatts(const QString& part, bool ratio, int ftp) {
  const int value = TStringUtils::strToInt(part);
  return ratio ? std::nearbyint(value / 100.0 * ftp) : value;
}

// A ramp is sampled every 3 s from its start to its end value; groups of ten
// samples weigh one 30-second block, the last partial group its share.
void addRamp(TNPSums& sums, int d, double a, double b) {
  const int n = d / 3;
  // The step below would divide by 0. calcNP catches this and reports no estimate.
  if (n == 0) throw EConvertError(QStringLiteral("ramp shorter than 3 s"));
  const double step = (b - a) / n;
  double sigma = 0;
  double c = 0;
  // Both ends are sampled, which makes n + 1 samples. For 60 s from 100 to 200 W, n is 20 and step
  // is 5: two groups average 122.5 and 172.5 with weight 1 each, and the end value 200 remains
  // with weight 0.1.
  for (int i = 0; i <= n; ++i) {
    if (i > 0 && i % 10 == 0) {
      sums.s += std::pow(sigma / c, 4);
      sums.w += 1;
      sigma = 0;
      c = 0;
    }
    sigma += a + std::nearbyint(step * i);
    c += 1;
  }
  const int r = d % 3;
  if (r > 0) {
    sigma += r / 3.0 * b;
    c += r / 3.0;
  }
  if (c > 0) {
    sums.s += std::pow(sigma / c, 4) * (c / 10);
    sums.w += c / 10;
  }
}

}  // namespace

bool TDisplayExerciseBase::isBike() const { return isBikeSport(sportType); }

bool TDisplayExerciseBase::hasAltitude() const {
  return isBikeSport(sportType) || sportType == QLatin1String("Run") ||
         sportType == QLatin1String("Ski");
}

QString TDisplayExerciseBase::exerciseLevelStr(TExerciseLevel level) {
  switch (level) {
    case TExerciseLevel::BEGINNER: return QStringLiteral("Beginner");
    case TExerciseLevel::ADVANCED: return QStringLiteral("Advanced");
    case TExerciseLevel::PRO: return QStringLiteral("Pro");
    case TExerciseLevel::ALL: return QStringLiteral("All");
  }
  return QStringLiteral("-");
}

QString TDisplayExerciseBase::exerciseTypeStr(TExerciseType type) {
  if (type == TExerciseType::RECOM) return QStringLiteral("LIT");
  return exerciseTypeStrToStore(type);
}

QString TDisplayExerciseBase::exerciseTypeStrToStore(TExerciseType type) {
  switch (type) {
    case TExerciseType::ENDURANCE: return QStringLiteral("Endurance");
    case TExerciseType::SPEED: return QStringLiteral("Speed");
    case TExerciseType::HIIT: return QStringLiteral("HIIT");
    case TExerciseType::POWER: return QStringLiteral("Power");
    case TExerciseType::RECOM: return QStringLiteral("ReCom");
    case TExerciseType::TEST: return QStringLiteral("Test");
    case TExerciseType::RACE: return QStringLiteral("Race");
    case TExerciseType::MISC: return QStringLiteral("Misc");
  }
  return QStringLiteral("-");
}

QString TDisplayExerciseBase::getExerciseLevelStrTrans() const {
  // The enum's number selects the text, which ties the order of TExerciseLevel to the ids 9000 to
  // 9003.
  return translation::get(9000 + static_cast<int>(exerciseLevel), getExerciseLevelStr());
}

QString TDisplayExerciseBase::getExerciseTypeStrTrans() const {
  return translation::get(9010 + static_cast<int>(exerciseType), getExerciseTypeStr());
}

int TDisplayExerciseBase::calcNP(int ftp) {
  // Reset first, so that an early return leaves no estimate of an older text.
  np = -1;
  durationNP = -1;
  if (workoutStruct.isEmpty()) return -1;
  const QStringList items = workoutStruct.split(u';');
  if (items.size() < 2) return -1;
  try {
    const bool ratio = items[0].contains(QLatin1String("ratio"));
    TNPSums sums;
    qint64 duration = 0;
    // Item 0 only tells whether targets are percentages; the others are seconds-target or
    // seconds-start-end, and one bad item drops the whole estimate. With FTP 250,
    // "ratio;600-80;300-100" weighs 200 W by 20 and 250 W by 10, giving np 221 and durationNP 900.
    for (qsizetype k = 1; k < items.size(); ++k) {
      const QStringList parts = items[k].split(u'-');
      const int d = TStringUtils::strToInt(parts[0]);
      duration += d;
      if (parts.size() < 2) throw EConvertError(QStringLiteral("no target"));
      if (parts.size() == 3) {
        addRamp(sums, d, targetWatts(parts[1], ratio, ftp), targetWatts(parts[2], ratio, ftp));
      } else {
        const double w = targetWatts(parts[1], ratio, ftp);
        sums.s += std::pow(w, 4) * (d / 30.0);
        sums.w += d / 30.0;
      }
    }
    // No weight (all durations 0) gives no estimate rather than 0/0.
    if (sums.w <= 0) throw EConvertError(QStringLiteral("no duration"));
    if (duration > INT_MAX) throw EConvertError(QStringLiteral("duration out of range"));
    np = roundEven(std::pow(sums.s / sums.w, 0.25));
    durationNP = static_cast<int>(duration);
  } catch (const std::exception&) {
    mlog::info(QStringLiteral("Can\u00B4t read workoutStruct ") + workoutStruct);
    np = -1;
    durationNP = -1;
  }
  return np;
}

int TDisplayExerciseBase::calcTSS(int ftp) {
  tss = 0;
  if (np > 0 && durationNP > 0 && ftp > 0) {
    // 64-bit products: a long workout must not wrap around.
    const double npTimesDuration = static_cast<double>(qint64(np) * durationNP);
    const double ftpHour = static_cast<double>(qint64(ftp) * 3600);
    // For np 221 over 900 s at FTP 250 this is 0.884 * 198900 / 900000 * 100 = 19.54, so 20.
    tss = roundEven(static_cast<double>(np) / ftp * npTimesDuration / ftpHour * 100);
  }
  return tss;
}

void TDisplayExerciseBaseList::add(TDisplayExerciseBase* item) {
  // Each pointer carries the flag in its deleter. An owning list must not get the same object
  // twice.
  items_.emplace_back(item, TMaybeOwned{ownObjects_});
}

// The index isn't checked. Later entries move down by one, and an owning list deletes the entry
// here.
void TDisplayExerciseBaseList::removeAt(int index) { items_.erase(items_.begin() + index); }

int TDisplayExerciseBaseList::Comparer(const TDisplayExerciseBase& a, const TDisplayExerciseBase& b) {
  return QString::compare(a.name, b.name, Qt::CaseSensitive);
}

void TDisplayExerciseBaseList::sort() {
  // Stable, so entries of the same name keep their order.
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    return Comparer(*a, *b) < 0;
  });
}
