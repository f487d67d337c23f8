/*
 * Turns a training into comma-separated lines for a spreadsheet, sets the lines of two trainings
 * side by side and proposes a file name. trainingCSVLines builds a block eight columns wide in a
 * fixed order of rows, and its formulas refer to cells by row number. The column letters come from
 * the caller's TCsvBlock, so the same code can serve a left or a right block. fileLines relies on
 * the same row numbers for its comparison column, so adding or removing a row means changing the
 * numbers in both methods.
 */
#include "app/history/training_csv.h"

#include "app/display/training_texts.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/training/training.h"

#include <QRegularExpression>

namespace {

constexpr int kCells = 8;
// Seven commas separate eight empty cells.
const QString kEmptyRow = QString(kCells - 1, ',');

QString csvCells(const QStringList& cells) { return cells.join(','); }

// sum / count rounded, or the raw sum without count.
qint64 csvAverage(qint64 sum, qint64 count) {
  return count > 0 ? qRound64(double(sum) / double(count)) : sum;
}

QString csvDuration(qint64 ms) {
  return TStringUtils::getDurationStr(double(ms) / 1000.0, true, false, false);
}

// Power, cadence and heart-rate cells of a totals or lap row.
QStringList csvValueCells(const TTraining& training, qint64 watt, qint64 wattCount, qint64 rpm,
                          qint64 rpmCount, qint64 bpm, qint64 bpmCount, int row,
                          const TCsvBlock& block) {
  // The two display texts may hold several cells each, divided by commas. Together with cadence
  // they have to fill the five columns from Watt to %maxBPM in the header row, or the W/kg cell
  // after them shifts.
  QStringList cells;
  cells += TTrainingTexts::getWattDisplayCSV(training, int(csvAverage(watt, wattCount)), row,
                                             block.power, block.ftp)
               .split(',');
  const qint64 cadence = csvAverage(rpm, rpmCount);
  // Without cadence the cell stays empty instead of showing 0.
  cells += cadence > 0 ? QString::number(cadence) : QString();
  cells += TTrainingTexts::getBPMDisplayCSV(training, int(csvAverage(bpm, bpmCount)), row,
                                            block.heartRate, block.maxBpm)
               .split(',');
  return cells;
}

// The last part of a stored path, whichever separator it uses.
QString csvBaseName(const QString& path) {
  // Without a separator both searches give -1, so the cut starts at 0 and the whole name is kept.
  const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.mid(cut + 1);
}

// Each line with exactly eight cells (an empty line or the short distance row).
QString csvPadded(const QString& line) {
  // Commas inside quoted text are counted too. That does no harm for the lines built here, because
  // rows with text cells already have all eight cells; the short distance row has 5 commas and
  // gets 2 more.
  const int commas = int(line.count(','));
  return commas >= kCells - 1 ? line : line + QString(kCells - 1 - commas, ',');
}

}  // namespace

QString TTrainingCsv::textCell(const QString& text) {
  QString value = text;
  // A spreadsheet would read text starting with one of these characters as a formula; the
  // apostrophe makes =A1 arrive as '=A1.
  if (!value.isEmpty() && QStringLiteral("=+-@").contains(value.front())) value.prepend('\'');
  value.replace('"', QStringLiteral("\"\""));
  return '"' + value + '"';
}

QStringList TTrainingCsv::trainingCSVLines(TTraining& training, const TRider* rider,
                                           const ITrainingDeviceList* devices,
                                           const TCsvBlock& block) {
  // Held until the lines are complete, so totals and laps belong to the same state of the
  // training.
  TTrainingGuard guard(training.mutex());
  const QString weightCell = block.weight;
  QStringList lines;
  // The weight is in tenths: 745 is written as 74.5. Without a rider it is 0, and the rider's ID
  // stands in for the name.
  const int weight = rider ? rider->getWeight(training.started) : 0;
  lines += csvCells({"Rider", rider ? textCell(rider->name) : textCell(training.riderID), "Weight",
                     QString::number(weight / 10.0), "FTP", QString::number(training.ftp),
                     "MaxBPM", QString::number(training.maxBPM)});
  lines += csvCells({"Exercise", textCell(training.exercise), "Devices",
                     textCell(TTrainingTexts::getDeviceInfo(training, devices)), "", "", "", ""});
  lines += QString();
  const QString km = QString::number(training.distance / 1000.0, 'f', 1);
  const QString kcal = QString::number(training.getKCAL());
  if (training.distance > 0) {
    // The time belonging to the distance is preferred, with the net duration as fallback. 30000 m
    // in 3600000 ms gives 30 / 1 = 30.0 km/h; a time of zero gives 0.0 instead of a division by
    // zero.
    const qint64 ms = training.speedDuration > 0 ? training.speedDuration : training.durationNetto;
    const double speed = ms > 0 ? (training.distance / 1000.0) / (double(ms) / 3600000.0) : 0.0;
    lines += csvCells({"km", km, "km/h", QString::number(speed, 'f', 1), "kcal", kcal, "", ""});
  } else {
    lines += csvCells({"km", km, "kcal", kcal, "", ""});
  }
  const double np = training.calcNP();
  const QString npColumn = block.np;
  // Both branches add exactly one line, which keeps this on row 5 and the best values on rows 6 to
  // 10. The IF formula names row 5 for its own NP cell and is left out when the FTP is below 1.
  if (np > 0) {
    QStringList row{"NP", QString::number(qRound(np))};
    row += training.ftp >= 1 ? QStringList{"IF", "=" + npColumn + "5/" + block.ftp}
                             : QStringList{"", ""};
    const int tss = training.calcTSS(np);
    row += tss >= 1 ? QStringList{"TSS", QString::number(tss), "", ""}
                    : QStringList{"", "", "", ""};
    lines += csvCells(row);
  } else {
    lines += kEmptyRow;
  }
  const std::array<std::pair<const char*, int>, 5> best{{
      {"Max W", training.getMaxWatt(false)},
      {"Max W 5s", training.get5SecondMax()},
      {"Max W 1m", training.get1MinMax()},
      {"Max W 5m", training.get5MinMax()},
      {"Max W 20m", training.get20MinMax()},
  }};
  for (size_t i = 0; i < best.size(); ++i) {
    const int row = 6 + int(i);
    // The overall maximum is written even when it is 0; the timed maxima are left empty below 1,
    // and so is their W/kg formula.
    const bool value = i == 0 || best[i].second >= 1;
    const QString perKg = weight > 0 && value
                              ? "=" + block.power + QString::number(row) + "/" + weightCell
                              : QString();
    lines += csvCells({best[i].first, "", value ? QString::number(best[i].second) : QString(), "",
                       "", "", "", perKg});
  }
  lines += QString();
  lines += csvCells({"Lap", "Duration", "Watt", textCell("%FTP"), "RPM", "BPM",
                     textCell("%maxBPM"), textCell("W/kg")});
  const auto perKgOf = [&block, &weightCell](int row) {
    return "=" + block.power + QString::number(row) + "/" + weightCell;
  };
  // The asterisk marks a net duration shorter than the gross one, for the totals as for each lap.
  QStringList totals{training.durationNetto < training.durationBrutto ? "SUM*" : "SUM",
                     csvDuration(training.durationNetto)};
  totals += csvValueCells(training, training.watt, training.wattCount, training.rpm,
                          training.rpmCount, training.bpm, training.bpmCount, 13, block);
  totals += perKgOf(13);
  lines += csvCells(totals);
  // Counted up before use: the first lap lands on row 14 and gets the number 14 - 13 = 1.
  int row = 13;
  for (const std::unique_ptr<TLap>& lap : training.lapList) {
    ++row;
    const QString number = QString::number(row - 13) +
                           (lap->durationNetto < lap->durationBrutto ? "*" : "");
    // Written as a formula that yields text, such as ="3*", so the spreadsheet does not turn the
    // lap number into a value of its own.
    QStringList cells{"=\"" + number + "\"", csvDuration(lap->durationNetto)};
    cells += csvValueCells(training, lap->watt, lap->wattCount, lap->rpm, lap->rpmCount, lap->bpm,
                           lap->bpmCount, row, block);
    cells += perKgOf(row);
    lines += csvCells(cells);
  }
  return lines;
}

QStringList TTrainingCsv::fileLines(const QStringList& first, const QStringList* second) {
  QStringList lines;
  if (second == nullptr) {
    lines = first;
  } else {
    // The training with more laps sets the length; value() gives an empty string past the end of
    // the shorter list, which csvPadded fills up so that the right block stays in its columns.
    const qsizetype count = std::max(first.size(), second->size());
    for (qsizetype i = 0; i < count; ++i) {
      const int row = int(i) + 1;
      // The double comma leaves one empty column: the first block covers A to H, the second starts
      // at J, and its Watt column is therefore L.
      QString line = csvPadded(first.value(i)) + ",," + csvPadded(second->value(i));
      if (row == 5) line += ",," + textCell("Rider 1 vs Rider 2 Watt-%");
      // Covers the best values, the totals and the laps, skipping the empty row 11 and the header
      // row 12. With 200 W in C and 250 W in L the result is 100 - 80 = 20, so rider 1 is 20
      // percent below rider 2.
      if ((row >= 6 && row <= 10) || row >= 13)
        line += ",,=100-((C" + QString::number(row) + "/L" + QString::number(row) + ")*100)";
      lines += line;
    }
  }
  // Added last because the row numbers above do not count it: Excel reads this line as the choice
  // of separator and does not show it as a row.
  lines.prepend(QStringLiteral("sep=,"));
  return lines;
}

QString TTrainingCsv::proposedName(const QString& trainingFile, bool stored,
                                   const QString& workoutFile, int riderIndex,
                                   const QDate& today) {
  static const QRegularExpression sptt("\\.sptt$", QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sptx("\\.sptx$", QRegularExpression::CaseInsensitiveOption);
  // A training not yet stored that belongs to a numbered rider skips its own file name and is
  // named after the workout, or failing that after the rider, counted from 1.
  if (!trainingFile.isEmpty() && (stored || riderIndex < 0))
    return csvBaseName(trainingFile).replace(sptt, ".csv");
  const QString date = today.toString("yyyy-MM-dd");
  if (!workoutFile.isEmpty()) return csvBaseName(workoutFile).replace(sptx, "_") + date + ".csv";
  return (riderIndex >= 0 ? "TrainingRider" + QString::number(riderIndex + 1) + "_"
                          : QStringLiteral("Training_")) +
         date;
}
