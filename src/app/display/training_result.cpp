/*
 * Formats one recorded value, its lap average and its overall average in the style its kind asks
 * for: a plain number, a number with its share of a reference, or minutes and seconds. The
 * constructor copies the two integers first and then fills the texts from the same figures.
 */
#include "app/display/training_result.h"

#include "foundation/string_utils.h"
#include "model/workout/workout_math.h"

namespace {

const QString kSharePercentSign = QString(QChar(0x066A));
const QString kClimbSign = QStringLiteral(" ") + QChar(0x0245);

// The count must not be 0; the constructor calls this only when hasTotal is set.
int average(qint64 sum, qint64 count) { return roundEven(double(sum) / double(count)); }

// "152-80٪": a value with its share of a reference.
QString withShare(int value, double share) {
  return QString::number(value) + "-" + QString::number(roundEven(share * 100.0)) + kSharePercentSign;
}

}  // namespace

TTrainingResult::TTrainingResult(const TTrainingFigures& figures)
    : curValueInt(figures.curValueInt), lapValueInt(figures.lapValueInt) {
  // Unrecorded figures keep their integers, but all three texts stay empty.
  if (!figures.recorded) return;
  const bool hasTotal = figures.totalCount > 0;
  switch (figures.kind) {
    case TTrainingFigures::TKind::plain:
      curValue = QString::number(curValueInt);
      if (figures.hasLap) lapValue = QString::number(lapValueInt);
      if (hasTotal) totalValue = QString::number(average(figures.totalSum, figures.totalCount));
      break;
    case TTrainingFigures::TKind::share: {
      // Used as a divisor below, so figures of this kind need a reference other than 0. With 190,
      // a value of 152 has the share 0.8 and becomes 152-80.
      const double reference = figures.reference;
      curValue = withShare(curValueInt, double(curValueInt) / reference);
      if (figures.hasLap) lapValue = withShare(lapValueInt, double(lapValueInt) / reference);
      // The share of the unrounded mean.
      if (hasTotal)
        totalValue = withShare(average(figures.totalSum, figures.totalCount),
                               double(figures.totalSum) / double(figures.totalCount) / reference);
      break;
    }
    case TTrainingFigures::TKind::pace:
      curValue = TStringUtils::getInMinSecs(curValueInt);
      // A climb below 1 adds nothing to the pace.
      if (figures.climb >= 1) curValue += kClimbSign + QString::number(figures.climb) + "%";
      if (figures.hasLap) lapValue = TStringUtils::getInMinSecs(lapValueInt);
      if (hasTotal)
        totalValue = TStringUtils::getInMinSecs(average(figures.totalSum, figures.totalCount));
      break;
  }
}
