/*
 * Turns recorded results, speed figures and headers into the texts, numbers and colours of a
 * rider's grid. Writers work out what they can first, store it under the mutex and raise change
 * flags for the painter. Readers get copies, so they never hold a reference into cells that
 * another thread may be writing.
 */
#include "app/display/rider_grid.h"

#include "foundation/string_utils.h"
#include "model/workout/workout_math.h"

// "250" gives 250, while "32.5", "1:45" or an empty text gives -1.
TRiderGridCell::TRiderGridCell(const QString& text, qint64 color) : textX(text), color(color) {
  bool ok = false;
  const int number = text.toInt(&ok);
  value = ok ? number : -1;
}

// Upper bounds belong to their band: 105 is still 0xFF32CD32, 106 is already 0xFF00BFFF.
// Everything above 125 shares the last colour.
quint32 TRiderGrid::percentColor(int percent) {
  if (percent <= 75) return 0xFFFF4500;
  if (percent <= 85) return 0xFFFFA500;
  if (percent <= 95) return 0xFFFFFF00;
  if (percent <= 105) return 0xFF32CD32;
  if (percent <= 115) return 0xFF00BFFF;
  if (percent <= 125) return 0xFF1E90FF;
  return 0xFF4169E1;
}

TRiderGridCell TRiderGrid::get(TColumn column, TRow row) const {
  std::lock_guard lock(mutex_);
  return columns[column].cells[row];
}

void TRiderGrid::set(TColumn column, TRow row, const TRiderGridCell& cell) {
  std::lock_guard lock(mutex_);
  columns[column].cells[row] = cell;
}

void TRiderGrid::setRiderGridValues(const TTrainingResult& result, TColumn column, int targetValue,
                                    int lapTargetValue, const TValueOptions& options) {
  if (!visible) return;
  qint64 currentColor = TRiderGridCell::kNoColor;
  qint64 lapColor = TRiderGridCell::kNoColor;
  if (targetValue > 0) {
    // 100.0 keeps the division in floating point: 210 against a target of 200 gives 105, 212 gives
    // 106 and so the next band. A pause drops only this colour; the lap colour below is still
    // worked out.
    const int p = roundEven(result.curValueInt * 100.0 / targetValue);
    if (!options.paused)
      currentColor = options.tableColours ? qint64(percentColor(p)) : qint64(kGaugeColor);
    // A lap target of 0 gives no share: the lap cell keeps no colour.
    if (lapTargetValue > 0) {
      const int q = roundEven(result.lapValueInt * 100.0 / lapTargetValue);
      lapColor = options.lapTableColours ? qint64(percentColor(q)) : qint64(kGaugeColor);
    }
  }
  // Taken once for the whole update, so a reader using get never sees a cell with a new text and
  // an old colour.
  std::lock_guard lock(mutex_);
  auto& cells = columns[column].cells;
  cells[current].color = currentColor;
  cells[current].textX = result.curValue;
  cells[current].value = result.curValueInt;
  // The current speed cell borrows the power colour and keeps it until that cell is written again.
  if (column == power) columns[speed].cells[current].color = currentColor;
  // Comparing first spares a repaint when the lap is unchanged. The running display leaves the lap
  // cell alone, so as long as the result differs from it, each call writes the distance again.
  if (cells[lap].color != lapColor || cells[lap].textX != result.lapValue) {
    if (options.runDisplay) {
      cells[target].textX = options.runDistance;
      hasRow1Changes = true;
    } else {
      cells[lap].color = lapColor;
      cells[lap].textX = result.lapValue;
      cells[lap].value = result.lapValueInt;
      hasRow2Changes = true;
    }
  }
  if (cells[total].textX != result.totalValue) {
    cells[total].textX = result.totalValue;
    cells[total].value = -1;
    hasRow3Changes = true;
  }
}

void TRiderGrid::clearCells() {
  {
    std::lock_guard lock(mutex_);
    for (auto& column : columns)
      for (auto& c : column.cells) c = TRiderGridCell();
  }
  // Raised after the cells are emptied, so a painter that sees a flag finds the new content.
  markAll();
}

void TRiderGrid::markAll() {
  hasRow0Changes = hasRow1Changes = hasRow2Changes = hasRow3Changes = true;
  hasHeaderChanges = true;
}

QString TRiderGrid::speedCellText(const TTrainingSpeedFigures& figures, bool rower, bool swim,
                                  QChar decimalSeparator) {
  if (figures.distance <= 0) return {};
  if (!rower) {
    // speedDuration wins when it is set; otherwise the net duration serves.
    const qint64 duration =
        figures.speedDuration > 0 ? figures.speedDuration : figures.durationNetto;
    if (duration <= 0) return {};
    // Metres and milliseconds become tenths of km/h: 10300 m in 1200000 ms is 30900 m/h, so 309,
    // shown as 30.9. Whole tenths let the caller choose the decimal separator.
    const int tenths = roundEven(figures.distance * 3600000.0 / double(duration) / 100.0);
    return QString::number(tenths / 10) + decimalSeparator + QString::number(tenths % 10);
  }
  // For a rower, 2000 m in 480000 ms is 480 s over 4 units of 500 m, a pace of 120 s; for a
  // swimming machine it is 480 s over 20 units, 24 s.
  const double per = swim ? 100.0 : 500.0;
  return TStringUtils::getInMinSecs(
      roundEven((figures.durationNetto / 1000.0) / (figures.distance / per)));
}

void TRiderGrid::showSpeed(const TTrainingSpeedUpdate& update) {
  // Without lap figures the text is empty, which wipes the lap cell's previous speed.
  const QString lapText = update.lap ? speedCellText(*update.lap, update.rower, update.swim,
                                                     update.decimalSeparator)
                                     : QString();
  const QString totalText =
      speedCellText(update.total, update.rower, update.swim, update.decimalSeparator);
  {
    std::lock_guard lock(mutex_);
    TRiderGridCell& lapCell = columns[speed].cells[lap];
    lapCell.textX = lapText;
    lapCell.value = -1;
    TRiderGridCell& totalCell = columns[speed].cells[total];
    totalCell.textX = totalText;
    totalCell.value = -1;
  }
  hasRow2Changes = true;
  hasRow3Changes = true;
}

QString TRiderGrid::wattHeader() const {
  std::lock_guard lock(mutex_);
  return wattHeader_;
}

QString TRiderGrid::wattInfo() const {
  std::lock_guard lock(mutex_);
  return wattInfo_;
}

QString TRiderGrid::speedHeader() const {
  std::lock_guard lock(mutex_);
  return speedHeader_;
}

QString TRiderGrid::riderHeader() const {
  std::lock_guard lock(mutex_);
  return riderHeader_;
}

void TRiderGrid::setHeaders(const QString& riderHeader, const QString& wattHeader,
                            const QString& speedHeader) {
  {
    std::lock_guard lock(mutex_);
    riderHeader_ = riderHeader;
    wattHeader_ = wattHeader;
    speedHeader_ = speedHeader;
  }
  hasHeaderChanges = true;
}

QString TRiderGrid::riderName() const {
  std::lock_guard lock(mutex_);
  return riderName_;
}

void TRiderGrid::setRiderName(const QString& name) {
  {
    std::lock_guard lock(mutex_);
    // An unchanged name returns before the flag is raised, so setting it repeatedly costs no
    // header repaint.
    if (riderName_ == name) return;
    riderName_ = name;
  }
  hasHeaderChanges = true;
}

QString TRiderGrid::gaugeName() const {
  std::lock_guard lock(mutex_);
  // Reads the members directly, because the mutex is not recursive and calling riderHeader() or
  // riderName() here would lock it twice. A header such as "User 1" is returned without the name.
  const bool mode = riderHeader_ == "ERG" || riderHeader_ == "SIM" || riderHeader_ == "BPM";
  return mode && !riderName_.isEmpty() ? riderHeader_ + " - " + riderName_ : riderHeader_;
}

void TRiderGrid::setWattInfo(const QString& wattInfo) {
  {
    std::lock_guard lock(mutex_);
    wattInfo_ = wattInfo;
  }
  hasHeaderChanges = true;
}
