/*
 * Turns a training's numbers into the texts of a laps grid, and separately chooses the mark of an
 * upload button. display() holds the training's lock, decides between a full and a partial redraw,
 * sizes the rows and then calls the writers, which put their texts straight into cells_. Row 0
 * holds the headers, row 1 the total, the laps start at row 2, and the summary rows and best
 * powers follow them. The writers index rows without a check, so the sizing must come first. The
 * caller's cache carries the lap to resume from between displays.
 */
#include "app/history/training_laps_table.h"

#include "app/display/rider_grid.h"
#include "app/display/training_texts.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "model/training/training_time.h"
#include "model/workout/workout_math.h"
#include "online/platforms/platform_bits.h"

#include <array>

namespace {

constexpr double kMileKm = 1.60973;
const QString kRower = QStringLiteral("ROWER");
const QString kSwim = QStringLiteral("SWIM");

// Both times are milliseconds. The asterisk marks a gross time longer than the net one: 60000 net
// and 65000 gross give the text for 60 seconds followed by "*".
QString duration(qint64 netto, qint64 brutto) {
  return TStringUtils::getDurationStr(netto / 1000.0, true, false, false) +
         (netto < brutto ? "*" : "");
}

QString oneDecimal(double value, const TTraining& training) {
  return TStringUtils::FloatToStrX(value, 0, training.myFormatSettings);
}

// With a count, the mean of the sum: 270 over 3 gives 90. Without one, the stored value is used as
// it is, which also avoids a division by zero.
int average(qint64 sum, qint64 count, qint64 stored) {
  return count > 0 ? roundEven(double(sum) / double(count)) : int(stored);
}

// The number of a distance without its unit: metres below 3000 m, else km
// or miles with one decimal.
QString distanceNumber(double metres, bool metric, const TTraining& training) {
  // 2999 m stays in metres, 3000 m becomes 3.0 km. writeSummary picks the unit with the same
  // limit, so the two tests must change together.
  if (metric && metres < 3000) return QString::number(roundEven(metres));
  const double km = metres / 1000.0;
  return oneDecimal(metric ? km : km / kMileKm, training);
}

// The best windows shown for a workout code, an empty label standing for an empty row.
struct TBestRow {
  QString label;
  // Milliseconds; -1 asks for the highest power of the whole training. The 0 of an empty row never
  // reaches bestOf, because writeBests skips that row first.
  int windowMs;
};

// The order matters: writeBests compares a row with the one before it and stops at the first
// window without a value. A code not named here gets the last list.
std::vector<TBestRow> bestRowsFor(const QString& code) {
  if (code == "pdt67")
    return {{"5s max", 5000},  {"10s max", 10000}, {"20s max", 20000}, {"", 0},
            {"30s max", 30000}, {"1m max", 60000},  {"2m max", 120000}};
  if (code == "pdtl6") return {{"30s max", 30000}, {"1m max", 60000}, {"2m max", 120000}};
  if (code == "pdtl5") return {{"3m max", 180000}, {"5m max", 300000}, {"8m max", 480000}};
  if (code == "ftpfs" || code == "inscy")
    return {{"5s max", 5000}, {"1m max", 60000}, {"5m max", 300000}, {"10m max", 600000}};
  if (code == "ftpvo") return {{"max", -1}, {"20s max", 20000}, {"1m max", 60000}};
  if (code == "diysd")
    return {{"5s max", 5000}, {"20s max", 20000}, {"4m max", 240000}, {"20m max", 1200000}};
  return {{"5s max", 5000}, {"1m max", 60000}, {"5m max", 300000}, {"20m max", 1200000}};
}

int bestOf(TTraining& training, int windowMs) {
  switch (windowMs) {
    case -1: return training.getMaxWatt(false);
    case 5000: return training.get5SecondMax();
    case 10000: return training.get10SecondMax();
    case 20000: return training.get20SecondMax();
    case 30000: return training.get30SecondMax();
    case 60000: return training.get1MinMax();
    case 120000: return training.get2MinMax();
    case 180000: return training.get3MinMax();
    case 240000: return training.get4MinMax();
    case 300000: return training.get5MinMax();
    case 480000: return training.get8MinMax();
    case 600000: return training.get10MinMax();
    // The 20-minute window (1200000) lands here, and so would any window without its own case. A
    // new length in bestRowsFor therefore needs a case above, or its row would show the 20-minute
    // power.
    default: return training.get20MinMax();
  }
}

// Whether a best row shows its drop from the row before.
bool showsDrop(const QString& code, int index, const QString& label) {
  // This list has two groups, and the first row of each has nothing to be compared with. The other
  // lists have one group, so there the index of the shown row decides.
  if (code == "pdt67") return label != "5s max" && label != "30s max";
  return (code == "pdtl6" || code == "pdtl5") && index > 0;
}


}  // namespace

// The first matching case wins. An upload that is still due comes before everything else and needs
// a known rider with platforms, a file name and an existing FIT file. Next, a missing rider or
// file name disables the button; after that the first platform already uploaded to gives its mark.
// If none applies, keep tells the caller to leave the button alone.
TUploadMark TUploadMark::of(bool riderKnown, qint64 riderPlatforms, qint64 uploadedToPlatform,
                            bool hasFilename, bool fitFileExists) {
  const bool allDone = TPlatformBits::allUploadsDone(riderPlatforms, uploadedToPlatform);
  if (riderKnown && riderPlatforms > 0 && !allDone && hasFilename && fitFileExists)
    return {"", "Upload", true, false};
  if (!riderKnown || !hasFilename) return {"", "UploadD", false, false};
  if (const TPlatformMarkRow* mark = TPlatformBits::firstUploaded(uploadedToPlatform))
    return {mark->tag, mark->bitmap, true, false};
  return {"", "", false, true};
}

// Out-of-range positions give an empty text, so callers need not check the table's size first.
QString TTrainingLapsTable::cell(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return {};
  return cells_[row][column];
}

// Rows grow on demand but columns do not: row 5 in a table of three rows adds rows 3 to 5, while a
// column past the last is ignored.
void TTrainingLapsTable::setCell(int row, int column, const QString& text) {
  if (row < 0 || column < 0 || column >= columns_) return;
  if (row >= rowCount()) resize(row + 1);
  cells_[row][column] = text;
}

// 392 is 344 plus the balance column's 48, and the core column adds its 35, so both together give
// 427. These numbers must stay in step with columnWidth().
int TTrainingLapsTable::gridWidth() const {
  int width = balanceColumn_ >= 0 ? 392 : 344;
  if (coreColumn_ >= 0) width += 35;
  return width;
}

// The optional columns have no fixed index, so they are matched by their current position. An
// index from 6 up that matches neither gives 0, which the page takes as a column to leave out.
int TTrainingLapsTable::columnWidth(int column) const {
  static constexpr std::array<int, 6> kWidths{53, 66, 68, 40, 58, 40};
  if (column >= 0 && column < int(kWidths.size())) return kWidths[size_t(column)];
  if (column == balanceColumn_) return 48;
  if (column == coreColumn_) return 35;
  return 0;
}

// Rows that stay keep their texts, new ones start empty, and each is brought to the current column
// count. Growing may move the rows in memory, so a reference to a row must be taken after this
// call.
void TTrainingLapsTable::resize(int rows) {
  cells_.resize(rows);
  for (auto& row : cells_) row.resize(columns_);
}

bool TTrainingLapsTable::display(TTraining& training, TTrainingDisplayCache& cache,
                                 const TLapsTableContext& context, bool forceFull) {
  TTrainingGuard guard(training.mutex());
  const bool isRun = training.sportType == QLatin1String("Run");
  const bool notStarted = training.started <= 0;
  const int balance = training.balance > 0 ? 6 : -1;
  // Core moves up when there is no balance: it takes column 6 alone and column 7 beside balance.
  // -1 means the column is absent.
  const int core = training.core > 0 ? (balance >= 0 ? 7 : 6) : -1;
  const int columns = 6 + (balance >= 0) + (core >= 0);
  const bool full = forceFull || cache.weight != context.weight || cache.ftp != training.ftp ||
                    cache.maxBPM != training.maxBPM || columns != columns_;
  if (full) {
    // Must come before the new values are stored, since it resets them to -1. It also sets lastRow
    // to 0, so that all laps are written again into the cleared cells.
    cache.emptyCache();
    cache.weight = context.weight;
    cache.ftp = training.ftp;
    cache.maxBPM = training.maxBPM;
    cells_.clear();
    columns_ = columns;
    balanceColumn_ = balance;
    coreColumn_ = core;
  }
  // With three laps the table first gets 8 rows: header, total, laps in rows 2 to 4 and the
  // summary in rows 5 to 7.
  const int n = int(training.lapList.size());
  resize(n + 5);  // best rows of the last display are appended again
  if (full) writeHeaders(training, context);
  writeSummary(training, context, n, notStarted);
  writeTotal(training, context);
  // Starts at the lap that was last in the previous display, because its numbers may have grown
  // since. After a display with 3 laps lastRow is 2, so a fourth lap causes indices 2 and 3 to be
  // written.
  for (int i = std::max(0, cache.lastRow); i < n; ++i) writeLap(training, context, i);
  // The ride's own best-power check waits while the grid is shown.
  training.nextMaxWattCheck = TTrainingTime::addMs(training.now(), 180000);
  // A run has no best powers, and this cuts off the NP and TSS row. writeSummary has already
  // written that row, so it had to exist until here.
  if (isRun)
    resize(n + 4);
  else
    writeBests(training, context);
  cache.lastRow = std::max(0, n - 1);
  return full;
}

// Runs only on a full redraw, after the column positions are set and the rows exist. Texts placed
// here, "Total" included, are not refreshed by a partial display.
void TTrainingLapsTable::writeHeaders(const TTraining& training,
                                      const TLapsTableContext& context) {
  const bool isRun = training.sportType == QLatin1String("Run");
  std::vector<QString>& header = cells_[0];
  header[lapColumn] = translation::get(1032, "Lap");
  header[durationColumn] = translation::get(1024, "Duration");
  header[powerColumn] = isRun                  ? translation::get(1761, "Pace")
                        : context.inStravaView ? translation::get(1079, "FTP%")
                                               : translation::get(1079, "Watt");
  header[rpmColumn] = translation::get(1080, "RPM");
  header[bpmColumn] = translation::get(1081, "BPM");
  // In a run this column carries the climb in per cent instead of W/kg.
  header[perKgColumn] = isRun                ? QString::fromUtf8("\u0245")
                        : context.weight > 0 ? translation::get(1082, "W/kg")
                                             : QString();
  if (balanceColumn_ >= 0) header[balanceColumn_] = translation::get(1734, "Bal");
  if (coreColumn_ >= 0) header[coreColumn_] = translation::get(1739, QString::fromUtf8("\u00B0C"));
  cells_[1][lapColumn] = translation::get(1033, "Total");
}

QString TTrainingLapsTable::perKg(double watt, const TTraining& training,
                                  const TLapsTableContext& context) const {
  // The weight is in tenths of a kg: 250 W at 750 is 250 / 75.0, about 3.3. An unknown weight
  // returns here, before it could become a divisor.
  if (context.weight <= 0 || context.inStravaView) return {};
  return oneDecimal(watt / (context.weight / 10.0), training);
}

// Fills the three rows after the n laps, which move down by one with each new lap. On a partial
// display a row can therefore still hold the texts of another summary row.
void TTrainingLapsTable::writeSummary(TTraining& training, const TLapsTableContext& context,
                                      int n, bool notStarted) {
  const bool isRun = training.sportType == QLatin1String("Run");
  std::vector<QString>& maxRow = cells_[n + 2];
  std::vector<QString>& energyRow = cells_[n + 3];
  std::vector<QString>& npRow = cells_[n + 4];
  maxRow[durationColumn] = isRun ? translation::get(1767, "Max Pace") : translation::get(1083, "Max W");
  const bool metric = context.metricSystem;
  if (training.distance > 0) {
    maxRow[rpmColumn] = metric && training.distance < 3000 ? QStringLiteral("m")
                                                           : translation::getUnit(1260, metric);
    maxRow[bpmColumn] = distanceNumber(training.distance, metric, training);
  } else {
    // Without a distance these cells must be emptied, or the unit and speed of a row that stood
    // here before would remain.
    maxRow[rpmColumn].clear();
    maxRow[bpmColumn].clear();
  }
  if (isRun) {
    // A run keeps its pace in the watt values, as a time, so the fastest pace is the smallest
    // value.
    maxRow[powerColumn] = TStringUtils::getInMinSecs(training.getMinWatt(notStarted));
    // The total row's climb is written here; writeTotal leaves that cell alone for a run.
    if (training.climbCount > 0)
      cells_[1][perKgColumn] =
          oneDecimal(double(training.climb) / double(training.climbCount), training) + "%";
  } else if (context.weight > 0) {
    const int highest = training.getMaxWatt(notStarted);
    maxRow[powerColumn] = context.inStravaView ? TTrainingTexts::getWattDisplayX(training, highest)
                                               : TStringUtils::IntToStrFormated(highest);
    maxRow[perKgColumn] = perKg(highest, training, context);
  }
  energyRow[durationColumn] = translation::get(1084, "kcal");
  energyRow[powerColumn] = TStringUtils::IntToStrFormated(training.getKCAL());
  const bool rower = training.sportType == kRower, swim = training.sportType == kSwim;
  energyRow[rpmColumn] = rower  ? translation::get(1483, "500m")
                         : swim ? translation::get(1473, "100m")
                                : translation::getUnit(1259, metric);
  // The time that belongs to the speed values is preferred; the net duration stands in when there
  // is none.
  const qint64 time = training.speedDuration > 0 ? training.speedDuration : training.durationNetto;
  QString speed;
  // Rowing and swimming take this path in either unit system, as their speed is tied to 500 m or
  // 100 m. Only other sports in miles use the calculation below.
  if (training.distance > 0 && (rower || swim || metric)) {
    speed = TRiderGrid::speedCellText({training.distance, 0, time}, rower || swim, swim,
                                      training.myFormatSettings.decimalSeparator);
  } else if (training.distance > 0 && time > 0) {
    // Metres become km and milliseconds hours: 32195 m in 3600000 ms is 32.195 km/h, shown as 20.0
    // miles per hour.
    speed = oneDecimal(training.distance / 1000.0 / (time / 3600000.0) / kMileKm, training);
  }
  energyRow[bpmColumn] = speed;
  const int ftp = training.ftp;
  const double np = training.calcNP();
  npRow[durationColumn] = ftp < 1 ? translation::get(1424, "NP") : translation::get(1429, "NP/IF");
  if (np > 0) {
    npRow[powerColumn] = TStringUtils::IntToStrFormated(roundEven(np));
    // The second number is the share of FTP: 200 at an FTP of 250 reads "200/0.80". Below an FTP
    // of 1 it is left out, as the label above already says, and nothing is divided by zero.
    if (ftp >= 1) npRow[powerColumn] += "/" + QString::number(np / ftp, 'f', 2);
  } else {
    npRow[powerColumn] = QStringLiteral("?");
  }
  npRow[rpmColumn] = translation::get(1423, "TSS");
  const int tss = training.calcTSS(np);
  npRow[bpmColumn] = tss < 1 ? QStringLiteral("?") : QString::number(tss);
}

void TTrainingLapsTable::writeTotal(const TTraining& training, const TLapsTableContext& context) {
  const bool isRun = training.sportType == QLatin1String("Run");
  std::vector<QString>& row = cells_[1];
  row[durationColumn] = duration(training.durationNetto, training.durationBrutto);
  if (training.wattCount > 0) {
    // The unrounded mean goes into W/kg, so the rounding of the power cell does not carry over.
    const double exact = double(training.watt) / double(training.wattCount);
    const int rounded = roundEven(exact);
    row[powerColumn] = isRun ? TStringUtils::getInMinSecs(rounded)
                             : TTrainingTexts::getWattDisplay(training, rounded);
    if (!isRun) row[perKgColumn] = perKg(exact, training, context);
  } else {
    row[powerColumn] = isRun ? TStringUtils::getInMinSecs(int(training.watt))
                             : TTrainingTexts::getWattDisplayX(training, int(training.watt));
    // Removes an earlier W/kg once no power is counted. A run is spared because writeSummary,
    // called before, may have put the climb there.
    if (!isRun) row[perKgColumn].clear();
  }
  row[rpmColumn] = TTrainingTexts::getRPMDisplay(
      training, average(training.rpm, training.rpmCount, training.rpm));
  row[bpmColumn] = TTrainingTexts::getBPMDisplay(
      training, average(training.bpm, training.bpmCount, training.bpm));
  if (balanceColumn_ >= 0)
    row[balanceColumn_] = TTrainingTexts::getBalanceDisplay(
        training, average(training.balance, training.balanceCount, 0));
  if (coreColumn_ >= 0)
    row[coreColumn_] = TTrainingTexts::getCoreDisplayShort(
        training, average(training.core, training.coreCount, 0),
        average(training.coreHsi, training.coreHsiCount, 0), training.myFormatSettings);
}

void TTrainingLapsTable::writeLap(const TTraining& training, const TLapsTableContext& context,
                                  int index) {
  const TLap& lap = *training.lapList[index];
  const bool isRun = training.sportType == QLatin1String("Run");
  std::vector<QString>& row = cells_[index + 2];
  row[lapColumn] = QString::number(index + 1);
  // A lap that went past its distance target shows the time recalculated for the target, not its
  // whole net time.
  if (lap.distanceTarget >= 1 && lap.distance > lap.distanceTarget)
    row[durationColumn] =
        TStringUtils::getDurationStr(lap.recalcDurationForDistanceTarget() / 1000.0, true, true, true);
  else
    row[durationColumn] = duration(lap.durationNetto, lap.durationBrutto);
  // A ramp lap shows the middle of its start and end.
  double exact = 0;
  // With a count, watt and wattEnd are sums: 30000 and 60000 over 300 give 150. Without one they
  // are plain powers and only their middle is taken, so 100 and 200 also give 150.
  if (lap.wattCount > 0)
    exact = lap.wattEnd > 0 ? double(lap.watt + lap.wattEnd) / 2.0 / double(lap.wattCount)
                            : double(lap.watt) / double(lap.wattCount);
  else
    exact = lap.wattEnd > 0 ? double((lap.watt + lap.wattEnd) / 2) : double(lap.watt);
  const int power = roundEven(exact);
  if (isRun) {
    row[powerColumn] = TStringUtils::getInMinSecs(power);
    // A run not yet started shows the lap's target; a started one shows the climb averaged over
    // its values.
    if (training.started <= 0)
      row[perKgColumn] =
          lap.targetResistance > 0 ? QString::number(lap.targetResistance) + "%" : QString();
    else if (lap.climbCount > 0)
      row[perKgColumn] = oneDecimal(double(lap.climb) / double(lap.climbCount), training) + "%";
  } else {
    row[powerColumn] = TTrainingTexts::getWattDisplay(training, power);
    row[perKgColumn] = perKg(exact, training, context);
  }
  row[rpmColumn] = TTrainingTexts::getRPMDisplay(training, average(lap.rpm, lap.rpmCount, lap.rpm));
  row[bpmColumn] = TTrainingTexts::getBPMDisplay(training, average(lap.bpm, lap.bpmCount, lap.bpm));
  // A lap without balance or core values has no average: its cell stays empty.
  if (balanceColumn_ >= 0)
    row[balanceColumn_] =
        TTrainingTexts::getBalanceDisplay(training, average(lap.balance, lap.balanceCount, 0));
  if (coreColumn_ >= 0)
    row[coreColumn_] = TTrainingTexts::getCoreDisplayShort(
        training, average(lap.core, lap.coreCount, 0), average(lap.coreHSI, lap.coreHSICount, 0),
        training.myFormatSettings);
}

// Appends below the summary rows. It relies on display() having cut the table back first, or each
// display would add the list once more.
void TTrainingLapsTable::writeBests(TTraining& training, const TLapsTableContext& context) {
  const QString code = training.exerciseOriginalCode;
  int previous = 0, shown = 0;
  const std::vector<TBestRow> rows = bestRowsFor(code);
  for (const TBestRow& best : rows) {
    if (best.label.isEmpty()) continue;  // the empty row goes before "30s max"
    const int value = bestOf(training, best.windowMs);
    if (value <= 0) break;  // a missing window ends the list
    // One blank row separates the list from the summary and another the second group. When "30s
    // max" is itself the first row shown, both conditions hold but only one blank row is added.
    if (shown == 0 || best.label == "30s max") resize(rowCount() + 1);
    resize(rowCount() + 1);
    std::vector<QString>& row = cells_.back();
    row[durationColumn] = best.label;
    if (context.inStravaView) {
      row[powerColumn] = TTrainingTexts::getWattDisplayX(training, value);
    } else {
      row[powerColumn] = TStringUtils::IntToStrFormated(value);
      row[perKgColumn] = perKg(value, training, context);
    }
    // The drop is relative to the row directly before: 800 W followed by 600 W gives "-25%".
    if (showsDrop(code, shown, best.label) && previous > 0)
      row[rpmColumn] = "-" + QString::number(roundEven((previous - value) * 100.0 / previous)) + "%";
    // Set for rows without a drop too, since the next row is measured against this one.
    previous = value;
    ++shown;
  }
}
