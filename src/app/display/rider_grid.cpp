#include "app/display/rider_grid.h"

#include "foundation/string_utils.h"
#include "model/workout/workout_math.h"

QString TRiderGrid::speedCellText(const TTrainingSpeedFigures& figures, bool rower, bool swim,
                                  QChar decimalSeparator) {
  if (figures.distance <= 0) return {};
  if (!rower) {
    const qint64 duration =
        figures.speedDuration > 0 ? figures.speedDuration : figures.durationNetto;
    if (duration <= 0) return {};
    const int tenths = roundEven(figures.distance * 3600000.0 / double(duration) / 100.0);
    return QString::number(tenths / 10) + decimalSeparator + QString::number(tenths % 10);
  }
  const double per = swim ? 100.0 : 500.0;
  return TStringUtils::getInMinSecs(
      roundEven((figures.durationNetto / 1000.0) / (figures.distance / per)));
}

void TRiderGrid::showSpeed(const TTrainingSpeedUpdate& update) {
  TRiderGridCell& lapCell = cell(speed, lap);
  lapCell.textX = update.lap ? speedCellText(*update.lap, update.rower, update.swim,
                                             update.decimalSeparator)
                             : QString();
  lapCell.value = -1;
  TRiderGridCell& totalCell = cell(speed, total);
  totalCell.textX =
      speedCellText(update.total, update.rower, update.swim, update.decimalSeparator);
  totalCell.value = -1;
  hasRow2Changes = true;
  hasRow3Changes = true;
}
