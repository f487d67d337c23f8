/*
 * Fills one shared grid, with the panel and memo around it, for four views: training ranges,
 * heart-rate table, power profile and diagnostic. processBPMForm keeps the tab size, riders and
 * leg and builds one of the first two; the click handlers then replace the grid for a single
 * rider. Those handlers take their grid width from memoX, which buildRanges computes, so the
 * ranges have to be built before them. The fields view and viewSlot record what is on show, so
 * that relayout can build it again. Riders and leg are held as plain pointers and edits go
 * straight into the rider, so they must stay alive while the form uses them.
 */
#include "app/settings/performance/bpm_form.h"

#include "foundation/date_time.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/workout/leg.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

int bpmRound(double value) { return TIntegerUtils::roundEven(value); }

// The rider's six best values in the edits' order.
std::array<qint32*, 6> bestValues(TRider& rider) {
  // The position is the edit's index in fillSlot and editExit. Index 5, the 20-minute value, gets
  // special treatment in both, so a new order here would have to be followed there.
  return {&rider.best5sec, &rider.best20sec, &rider.best1min,
          &rider.best4min, &rider.best5min,  &rider.best20min};
}

constexpr quint32 kRangeOdd = 0xFF272727;
constexpr quint32 kRangeEven = 0xFF343638;
constexpr quint32 kHeartBorder = 0xFF151D25;
constexpr quint32 kProfileMark = 0xFFDF2D8E;
constexpr quint32 kDiagnosticSection = 0xFF9123B3;

QString bpmText(int id, const char* text) { return translation::get(id, QString::fromUtf8(text)); }

// A value below 1 is none.
QString wholeOrEmpty(int value) { return value >= 1 ? QString::number(value) : QString(); }

}  // namespace

namespace bpmformat {

QString oneDecimal(double value, QChar separator) {
  if (!std::isfinite(value)) return QString();
  const double magnitude = std::fabs(value);
  // Digits before the point, counted as 1 for anything below 1, which also keeps zero away from
  // the logarithm.
  const int before = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
  QString text;
  if (before > 4) {
    text = QString::number(value, 'E', 3);
  } else {
    // Four digits before the point leave no room for a real decimal: 1234.6 becomes "1235.0",
    // while 3.14159 becomes "3.1". From five digits on the exponent form above is used, 12340
    // giving "1.234E+04".
    const int decimals = std::min(1, std::max(0, 4 - before));
    const double scale = std::pow(10.0, decimals);
    text = QString::number(std::round(value * scale) / scale, 'f', 1);
  }
  if (separator != '.') text.replace('.', separator);
  return text;
}

QString general(double value) {
  // The system locale chooses the decimal point here, whereas oneDecimal takes its separator from
  // the caller. The shortest form drops a zero fraction, so 72.0 reads "72".
  return QLocale::system().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString thousands(int value) { return TStringUtils::IntToStrFormated(value); }

}  // namespace bpmformat

TFBPM::TFBPM(TBPMPorts ports) : ports(std::move(ports)) {}

// ---- common entry ---------------------------------------------------------------------

void TFBPM::processBPMForm(bool active1, bool active2, TRider* r1, TRider* r2, float width,
                           float height, const TLeg* leg, bool forceBPM) {
  mlog::info(QString("processBPMForm ") + (r1 ? "true" : "false") + "/" + (r2 ? "true" : "false") +
             "/" + (leg ? "true" : "false"));
  // A height of -1 and a width of 0 or less mean "keep the last size"; editExit and relayout pass
  // -1 for both to rebuild in place.
  if (height > -1) tabHeight = height;
  if (width > 0) tabWidth = width;
  rider1 = r1;
  rider2 = r2;
  rider1Active = active1;
  rider2Active = active2;
  curLeg = leg;
  // An absent rider counts as a maximum of 0, which the builders treat as unknown.
  const std::array<int, 2> maxBPM{r1 ? r1->getMaxBPM(0) : 0, r2 ? r2->getMaxBPM(0) : 0};
  grid.background = 0xFF707070;
  grid.fixedRows = 0;
  grid.verticalScrollBar = false;
  grid.reset(0, 0);
  if (forceBPM) {
    buildHeartRateTable(maxBPM);
    panelVisible = false;
  } else {
    buildRanges(maxBPM);
  }
}

// ---- best values and ranges -------------------------------------------------------------

void TFBPM::fillSlot(int slot, TRider* rider) {
  TBPMSlot& s = riderSlots[size_t(slot - 1)];
  // Zero means no FTP. It is set before the early returns, so that rangeColumns leaves the watt
  // limits empty instead of using those of an earlier rider.
  slotFTP[size_t(slot - 1)] = 0;
  s.shown = rider != nullptr;
  if (!rider) {
    s.profileShown = false;
    return;
  }
  s.profileShown = true;
  s.name = rider->name;
  const int ftp = rider->getFTP(0);
  s.profileEnabled = rider->best5sec > 0 || rider->best1min > 0 || rider->best5min > 0 || ftp > 0;
  // Decided before a derived 20-min value may fill the gap.
  s.diyEnabled = rider->best20sec >= 1 && rider->best4min >= 1 && rider->best20min >= 1;
  const std::array<qint32*, 6> best = bestValues(*rider);
  // Only the first five edits are filled here; the 20-minute edit waits until its value has been
  // settled below.
  for (size_t i = 0; i < 5; ++i) s.edits[i] = wholeOrEmpty(*best[i]);
  if (rider->best20min < 1 && ftp < 1) {
    s.edits[5].clear();
    s.ftp.clear();
    s.cp.clear();
    s.awc.clear();
    s.vo2max.clear();
    return;
  }
  // Kept in the rider: it is saved with him.
  if (rider->best20min < 1) rider->best20min = bpmRound(ftp / 0.95);
  const int p20 = rider->best20min;
  s.edits[5] = QString::number(p20);
  // The FTP shown is worked back from the 20-minute value even when that was itself derived: an
  // FTP of 250 W gives 263 W, and 0.95 * 263 = 249.85 comes back as 250 W.
  const int derivedFTP = bpmRound(0.95 * p20);
  slotFTP[size_t(slot - 1)] = derivedFTP;
  // The weight is held in tenths of a kilogram, 720 being 72 kg. At zero the values per kilogram
  // are left out, as there is nothing to divide by.
  const double kg = rider->getWeight(0) / 10.0;
  s.ftp = "FTP " + QString::number(derivedFTP) + " W";
  if (kg > 0) s.ftp += ", " + bpmformat::oneDecimal(0.95 * p20 / kg, decimalSeparator) + " W/kg";
  const int p5 = rider->best5min;
  if (p5 < 1) {
    s.cp.clear();
    s.awc.clear();
    s.vo2max.clear();
    return;
  }
  // Work over time is taken as a straight line through the 300 s and 1200 s tests; its slope is CP
  // and its offset AWC. With 300 W and 260 W, CP is (90000 - 312000) / -900 = 246.7 W and AWC is
  // (90000 - 74000) / 1000 = 16 kJ.
  const double cp = (300.0 * p5 - 1200.0 * p20) / -900.0;
  const double awc = (300.0 * p5 - 300.0 * cp) / 1000.0;
  s.cp = "CP " + bpmformat::oneDecimal(cp, decimalSeparator) + " W";
  s.awc = "AWC " + bpmformat::oneDecimal(awc, decimalSeparator) + " kJ";
  s.vo2max.clear();
  if (kg > 0) {
    // The model's 8-minute power as litres of oxygen per minute, per kilogram.
    const double vo2 = ((480.0 * cp + 1000.0 * awc) / 480.0 * 0.01141 + 0.435) / kg * 1000.0;
    s.vo2max = "VO\u00B2max " + bpmformat::oneDecimal(vo2, decimalSeparator) + " ml/min/kg";
  }
}

void TFBPM::rangeColumns(int slot, int hrColumn, int pctColumn, int wattColumn, int wattPctColumn,
                         int maxBPM) {
  const int h = maxBPM;
  // Set by fillSlot, which therefore has to run for this slot first.
  const int f = slotFTP[size_t(slot - 1)];
  static const char* const kHeartPct[] = {"", "50-60%", "60-70%", "70-80%", "80-90%", "", "", "", "90-100%", "100%"};
  static const double kHeartShare[] = {0, 0.6, 0.7, 0.8, 0.9};
  static const char* const kWattPct[] = {"", "<=55%", "55-75%", "75-90%", "90-105%", "105-120%"};
  static const double kWattShare[] = {0, 0.55, 0.75, 0.9, 1.05, 1.2};
  grid.set(pctColumn, 0, bpmText(1081, "BPM") + "-%");
  grid.set(wattPctColumn, 0, bpmText(1079, "Watt") + "-%");
  for (int row = 1; row <= 9; ++row) grid.set(pctColumn, row, kHeartPct[row]);
  // Without a maximum the percentages stand alone. With 190 the first row reads "<=114", row 8
  // ">171" and row 9 "190"; rows 5 to 7 have no heart-rate range.
  if (h >= 1) {
    for (int row = 1; row <= 4; ++row) grid.set(hrColumn, row, "<=" + QString::number(bpmRound(kHeartShare[row] * h)));
    grid.set(hrColumn, 8, ">" + QString::number(bpmRound(0.9 * h)));
    grid.set(hrColumn, 9, QString::number(h));
  }
  for (int row = 1; row <= 5; ++row) {
    grid.set(wattPctColumn, row, kWattPct[row]);
    if (f >= 1) grid.set(wattColumn, row, "<=" + QString::number(bpmRound(kWattShare[row] * f)));
  }
  const TRider* rider = riderOf(slot);
  const int p1 = rider ? rider->best1min : 0;
  // A known 1-minute best replaces the FTP percentages in rows 6 and 7 by ranges from the rider's
  // own tests: 400 W gives "300-400", and a 5-second best of 900 W gives "810-990". Without the
  // 5-second value row 7 is simply everything above the 1-minute best.
  if (p1 > 0) {
    grid.set(wattPctColumn, 6, "1 min");
    grid.set(wattColumn, 6, QString::number(bpmRound(0.75 * p1)) + "-" + QString::number(p1));
    const int p5s = rider->best5sec;
    if (p5s < 1) {
      grid.set(wattPctColumn, 7, ">1min");
      grid.set(wattColumn, 7, ">" + QString::number(p1));
    } else {
      grid.set(wattPctColumn, 7, "5 Sek");
      grid.set(wattColumn, 7,
               QString::number(bpmRound(0.9 * p5s)) + "-" + QString::number(bpmRound(1.1 * p5s)));
    }
  } else {
    grid.set(wattPctColumn, 6, "120-150%");
    grid.set(wattPctColumn, 7, ">150%");
    // Without a 1-minute best both rows share the limit of 1.5 times the FTP: 250 W gives "<=375"
    // and ">375".
    if (f >= 1) {
      grid.set(wattColumn, 6, "<=" + QString::number(bpmRound(1.5 * f)));
      grid.set(wattColumn, 7, ">" + QString::number(bpmRound(1.5 * f)));
    }
  }
}

void TFBPM::buildRanges(const std::array<int, 2>& maxBPM) {
  view = TBPMView::ranges;
  legendVisible = false;
  // Both slots are filled before rangeColumns is called, since it reads the FTP derived here. A
  // null second rider still has to pass through, so that his slot is hidden.
  fillSlot(1, rider1);
  fillSlot(2, rider2);
  const bool two = rider2 != nullptr;
  const int columns = two ? 9 : 5;
  grid.reset(10, columns);
  grid.fixedRows = 1;
  grid.x = 5;
  grid.y = kPanelHeight + 5;
  panelWidth = 590;
  grid.setDefaultColumnWidth(72);
  if (tabHeight > 0) {
    grid.height = roomHeight() - grid.y - 5;
    float rowHeight = (grid.height - 1) / 10;
    // On a low page the rows keep their least height and the grid grows past the room instead.
    if (rowHeight < leastRowHeight) {
      rowHeight = leastRowHeight;
      grid.height = 10 * rowHeight + 1;
    }
    grid.setDefaultRowHeight(rowHeight);
    memoY = 5;
    memoHeight = roomHeight() - 2 * memoY;
  }
  grid.columnWidths[2] = 76;
  if (two) grid.columnWidths[6] = 76;
  // With one rider the name column takes what the other four leave of the panel: 590 - 72 - 72 -
  // 76 - 72 = 298.
  grid.columnWidths[4] = two ? 200 : panelWidth - 72 - 72 - 76 - 72;
  static const std::pair<int, const char*> kRangeNames[] = {
      {1307, "Power-Ranges"},     {5000, "Active Recovery"},    {5001, "Endurance"},
      {5002, "Tempo"},            {5003, "Lactate threshold"},  {5004, "VO\u00B2max"},
      {5005, "Anaerobic capacity"}, {5006, "Neuromuscular power/Sprint"}, {5016, "Danger zone"},
      {5017, "Maximum"}};
  for (int row = 0; row < 10; ++row) grid.set(4, row, bpmText(kRangeNames[row].first, kRangeNames[row].second));
  rangeColumns(1, 1, 0, 3, 2, maxBPM[0]);
  // The second rider's columns mirror the first's around the names in column 4: watts next to the
  // names, heart rate outside.
  if (two) rangeColumns(2, 7, 8, 5, 6, maxBPM[1]);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < columns; ++col) {
      TCell& cell = grid.at(col, row);
      cell.bold = row == 0;
      cell.fill = row % 2 == 1 ? kRangeOdd : kRangeEven;
      // One list serves both layouts: a single rider uses the first five entries, two riders all
      // nine.
      static const TCellAlign kOne[] = {TCellAlign::right, TCellAlign::left, TCellAlign::right,
                                        TCellAlign::left, TCellAlign::centre, TCellAlign::right,
                                        TCellAlign::left, TCellAlign::right, TCellAlign::left};
      cell.align = kOne[col];
      cell.wrap = col == 4;
    }
  grid.width = grid.columnsWidth() + 1;
  if (two) panelWidth = grid.width;
  memoX = panelWidth + 5 + 5;
  if (tabWidth > 0) memoWidth = tabWidth - memoX - 5;
  // The memo needs 200 px. With one rider memoX is 590 + 10 = 600, so it appears from a tab width
  // of 805 on.
  memoVisible = memoWidth >= 200;
  memo = bpmText(2149,
                 "Get this values with the Advanced FTP-Test:||VO\u00B2max:|  maximum oxygen uptake "
                 "(calculated from CP performance over 8 min)|AWC (Anaerobic Work Capacity, "
                 "W\u00B4):|  Anaerobic work capacity (calculated from 5min and 20min test)|CP "
                 "(Critical Power):|  maximum aerobic work capacity (Monod+Scherrer)|FTP "
                 "(Functional Threshold Power):|  Functional threshold power, estimate e.g. from "
                 "20min or ramp-test)||Objective long distance:|  high FTP value|Objective climb:|  "
                 "high FTP per kg (= specific FTP)+low AWC|Objective sprinter:|  high FTP+high "
                 "AWC|objective time trial:|  high FTP+low AWC||The driver profile with the 4 test "
                 "values \u200B\u200Bhere is helpful to set the correct intensity e.g. for sprint "
                 "intervals (better than as calculated from the pure FTP value).")
             .replace('|', '\n');
  panelVisible = true;
}

void TFBPM::editExit(int slot, int index, const QString& text) {
  TRider* rider = riderOf(slot);
  if (!rider || index < 0 || index > 5) return;
  const QString typed = text.trimmed();
  // Digits only and a value a rider can hold; anything else clears it.
  int value = -1;
  if (!typed.isEmpty() && typed.size() <= 4 &&
      std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); }))
    value = typed.toInt();
  *bestValues(*rider)[size_t(index)] = value;
  // A typed 20-minute value also sets the FTP, 280 W giving 266 W. This comes before the rebuild
  // below, which reads the rider's FTP again.
  if (index == 5 && value >= 0 && ports.setRiderFTP) ports.setRiderFTP(slot, bpmRound(0.95 * value));
  processBPMForm(rider1Active, rider2Active, rider1, rider2, -1, -1, curLeg, false);
}

void TFBPM::relayout() {
  switch (view) {
    case TBPMView::ranges:
    case TBPMView::heartRate:
      processBPMForm(rider1Active, rider2Active, rider1, rider2, -1, -1, curLeg, view == TBPMView::heartRate);
      break;
    case TBPMView::profile: btBPMProfileClick(viewSlot); break;
    case TBPMView::diagnostic: btBPMDIYClick(viewSlot); break;
  }
}

// ---- heart-rate table ---------------------------------------------------------------------

void TFBPM::buildHeartRateTable(const std::array<int, 2>& maxBPM) {
  view = TBPMView::heartRate;
  legendVisible = true;
  memoVisible = false;
  const bool first = rider1Active && maxBPM[0] > 0;
  const bool second = rider2Active && maxBPM[1] > 0;
  // Two percentage borders and 15 fixed columns, for maxima from 150 to 220, plus one column for
  // each active rider with a known maximum.
  const int n = 17 + (first ? 1 : 0) + (second ? 1 : 0);
  grid.reset(13, n);
  grid.x = grid.y = 5;
  if (tabWidth > 0) grid.width = tabWidth - 10;
  constexpr float kLegendHeight = 25;
  if (tabHeight > 0) {
    // Leaves room under the grid for the two legend rows and the gaps around them.
    grid.height = roomHeight() - grid.y - 2 * kLegendHeight - 12;
    grid.setDefaultRowHeight((grid.height - 1) / 13);
    grid.setDefaultColumnWidth((grid.width - 1) / float(n));
  }
  // The legend rows stand under the grid, 2 px further in: as wide as the
  // grid less that, they end with it instead of past the page.
  if (tabWidth > 0) legendWidth = grid.width - 2;
  legendY1 = grid.height + grid.y + 3;
  legendY2 = kLegendHeight + legendY1 + 3;
  for (auto [c, r] : {std::pair{0, 0}, {0, 12}, {n - 1, 0}, {n - 1, 12}}) grid.at(c, r).fill = kHeartBorder;
  grid.at(0, 0).bold = true;
  for (int r = 1; r <= 11; ++r)
    for (int c : {0, n - 1}) {
      TCell& cell = grid.at(c, r);
      cell.text = QString::number(45 + 5 * r) + " %";
      cell.bold = true;
      cell.fill = kHeartBorder;
    }
  const QString user = bpmText(1594, "User");
  for (int c = 1; c <= n - 2; ++c) {
    int m;
    QString header;
    if (c == n - 2 && second) {
      header = user + " 2";
      m = maxBPM[1];
    } else if (first) {
      // The rider's own column moves the fixed ones one place to the right, so the base is 140
      // here and 145 below; either way the first fixed column is 150.
      m = c == 1 ? maxBPM[0] : 140 + 5 * c;
      header = c == 1 ? user + " 1" : QString::number(m);
    } else {
      m = 145 + 5 * c;
      header = QString::number(m);
    }
    for (int r : {0, 12}) {
      TCell& cell = grid.at(c, r);
      cell.text = header;
      cell.bold = true;
      cell.fill = kHeartBorder;
    }
    for (int r = 1; r <= 11; ++r) {
      TCell& cell = grid.at(c, r);
      // The same percentage as in the border, 45 + 5 * r, written as a share: row 6 is 75 %, so a
      // maximum of 180 gives 135.
      cell.text = QString::number(bpmRound((0.05 * r + 0.45) * m));
      static const quint32 kFills[2][2] = {{0xFFA2A8AF, 0xFF777E85}, {0xFF6C7279, 0xFF41484F}};
      cell.fill = kFills[c % 2][r % 2];
    }
  }
  // Runs last, because it needs the finished texts and sets the alignment as well; without a leg,
  // -1 marks no row.
  tiBPMTextColor(curLeg ? curLeg->bpmMin : -1, curLeg ? curLeg->bpmMax : -1);
}

void TFBPM::tiBPMTextColor(int bpmMin, int bpmMax) {
  // Only the heart-rate table has rows of percentages.
  if (view != TBPMView::heartRate || grid.text(1, 1).isEmpty()) return;
  const int rows = grid.rowCount();
  const int columns = grid.columnCount();
  // The bounds are percentages of the maximum heart rate, both inclusive: 60 to 70 makes the rows
  // 60, 65 and 70 bold. A negative or reversed bound means no range.
  const bool range = bpmMin >= 0 && bpmMax >= 0 && bpmMin <= bpmMax;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      TCell& cell = grid.at(c, r);
      cell.align = TCellAlign::centre;
      const bool border = r == 0 || r == rows - 1 || c == 0 || (columns > 3 && c == columns - 1);
      if (border) continue;
      const int percent = 45 + 5 * r;
      // Assigned for each inner cell, not just the matching ones, so the rows of the previous
      // range lose their bold.
      cell.bold = range && percent >= bpmMin && percent <= bpmMax;
    }
}

// ---- power profile --------------------------------------------------------------------------

QString powerProfileTable(bool men) {
  // First and last row per column (5 s, 1 min, 5 min, FTP); the rows between
  // lie on the straight line, to two decimals.
  static const double kMen[2][4] = {{25.18, 11.50, 7.60, 6.60}, {8.23, 4.93, 1.68, 1.27}};
  static const double kWomen[2][4] = {{19.42, 9.29, 6.74, 5.74}, {7.09, 4.10, 1.29, 0.98}};
  const auto& ends = men ? kMen : kWomen;
  QStringList rows;
  for (int k = 0; k < 57; ++k) {
    QStringList values;
    for (int j = 0; j < 4; ++j) {
      // 57 rows have 56 steps between them, so k = 56 lands exactly on the last row. Half way, at
      // k = 28, the men's 5-minute value is (7.60 + 1.68) / 2 = 4.64.
      const double value = ends[0][j] + (ends[1][j] - ends[0][j]) * k / 56.0;
      values << QString::number(std::round(value * 100) / 100, 'f', 2);
    }
    rows << values.join('/');
  }
  // btBPMProfileClick splits the text at the same two separators and compares the entries as text,
  // so separators and the two decimals must stay as they are.
  return rows.join(';');
}

namespace {

// Watts per kilogram to three significant digits, shown with two decimals.
QString profileWattsPerKg(int watts, int weight10) {
  // The weight is in tenths of a kilogram and must not be zero, which the caller checks. 300 W at
  // 720 gives 4.1667, shown as "4.17"; 1100 W gives 15.28, cut to three digits and shown as
  // "15.30".
  const double value = watts * 10.0 / weight10;
  const int digits = value >= 1 ? int(std::floor(std::log10(value))) + 1 : 1;
  const double scale = std::pow(10.0, std::max(0, 3 - digits));
  return QString::number(std::round(value * scale) / scale, 'f', 2);
}

// A single digit before the point gets a leading "0", so texts compare as numbers.
QString profilePadded(QString text) {
  if (text.indexOf('.') == 1) text.prepend('0');
  return text;
}

}  // namespace

void TFBPM::btBPMProfileClick(int slot) {
  const TRider* rider = riderOf(slot);
  if (!rider) return;
  view = TBPMView::profile;
  viewSlot = slot;
  grid.reset(60, 5);
  grid.fixedRows = 3;
  grid.verticalScrollBar = true;
  grid.x = grid.y = 0;
  grid.height = roomHeight() - 3;
  grid.width = memoX;
  // 57 table rows of 15 px and three header rows of 20 px need 915 px. With more room the rows
  // stretch to fill it; otherwise they stay at 15 px and the columns give up 25 px for the scroll
  // bar.
  if (grid.height - 2 > 57 * 15 + 60) {
    grid.setDefaultRowHeight((grid.height - 60 - 2) / 57);
    grid.setDefaultColumnWidth((grid.width - 2) / 5);
  } else {
    grid.setDefaultRowHeight(15);
    grid.setDefaultColumnWidth((grid.width - 25) / 5);
  }
  for (int r = 0; r < 3; ++r) grid.rowHeights[size_t(r)] = 20;
  const int weight = rider->getWeight(0);
  QString who = rider->name + "," + rider->gender;
  if (weight >= 1) who += ": " + bpmformat::oneDecimal(weight / 10.0, decimalSeparator) + "kg";
  grid.set(0, 0, who);
  grid.merge(0, 0, 1, 3);
  grid.at(0, 0).wrap = true;
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 5; ++c) grid.at(c, r).align = TCellAlign::centre;
  grid.set(1, 0, bpmText(1339, "Maximum power output (in W/kg)"));
  grid.merge(1, 0, 4, 1);
  const std::array<std::pair<const char*, int>, 4> values{
      {{"5s: ", rider->best5sec}, {"1min: ", rider->best1min}, {"5min: ", rider->best5min},
       {"FTP: ", rider->getFTP(0)}}};
  for (int c = 1; c <= 4; ++c) {
    const auto& [label, watts] = values[size_t(c - 1)];
    // An unknown value shows "?" and leaves row 2 empty, by which the marking below knows to skip
    // the column.
    if (watts < 1) {
      grid.set(c, 1, QString(label) + "?");
      continue;
    }
    grid.set(c, 1, label + QString::number(watts));
    if (weight >= 1) grid.set(c, 2, profileWattsPerKg(watts, weight) + "W");
  }
  struct TBand {
    int id;
    const char* name;
    int first, last;
  };
  // First and last are grid rows. The bands follow each other without a gap from row 3 to row 59,
  // matching the 57 table rows under the three header rows.
  static const TBand kBands[] = {{1340, "World class", 3, 10}, {1341, "Exceptional", 11, 16},
                                 {1342, "Excellent", 17, 22},  {1343, "Very good", 23, 28},
                                 {1344, "Good", 29, 34},       {1345, "Moderate", 35, 40},
                                 {1346, "Fair", 41, 46},       {1347, "Novice 2", 47, 52},
                                 {1350, "Novice 1", 53, 59}};
  bool light = true;
  for (const TBand& band : kBands) {
    grid.set(0, band.first, bpmText(band.id, band.name));
    grid.merge(0, band.first, 1, band.last - band.first + 1);
    grid.at(0, band.first).fill = light ? 0xFFA2A8AF : 0xFF41484F;
    for (int r = band.first; r <= band.last; ++r)
      for (int c = 1; c <= 4; ++c)
        grid.at(c, r).fill = light ? (r % 2 == 0 ? 0xFFA2A8AF : 0xFF777E85)
                                   : (r % 2 == 0 ? 0xFF41484F : 0xFF6C7279);
    light = !light;
  }
  // Any gender other than "M" is compared with the women's table.
  const QStringList tableRows = powerProfileTable(rider->gender == "M").split(';');
  for (int k = 0; k < tableRows.size(); ++k) {
    const QStringList row = tableRows[k].split('/');
    for (int j = 0; j < row.size() && j < 4; ++j) grid.set(j + 1, k + 3, row[j]);
  }
  int deepest = -1;
  for (int c = 1; c <= 4; ++c) {
    QString own = grid.text(c, 2);
    // A text without "W" is an empty one; the count of 0 then removes nothing.
    own.remove(own.indexOf('W'), own.indexOf('W') >= 0 ? 1 : 0);
    if (own.isEmpty()) continue;
    own = profilePadded(own);
    // The entries fall from top to bottom, so the first one not above the rider's value is his
    // place. In the men's FTP column 4.17 passes 4.22 in row 28 and stops at 4.13 in row 29, and
    // both are marked. A value below the last entry marks nothing.
    for (int r = 3; r < 60; ++r) {
      const QString entry = profilePadded(grid.text(c, r));
      if (entry > own) continue;
      grid.at(c, r).fill = kProfileMark;
      // Between two rows: both are marked (the fixed rows keep their look).
      if (entry < own && r - 1 >= 3) grid.at(c, r - 1).fill = kProfileMark;
      deepest = std::max(deepest, r);
      break;
    }
  }
  // The lowest marked place of the four columns, or -1 when none was found.
  grid.scrollToRow = deepest;
  memo = bpmText(2173,
                 "Power-Profiles (after a published power-profile table):||Allrounder:|  Horizontal "
                 "trend about all categories|Sprinter:|  Sloping curve|Time "
                 "Trial/Climber/Endurance:|  rising curve|Pursuit:|  reverse V-Pattern")
             .replace('|', '\n');
}

// ---- diagnostic ---------------------------------------------------------------------------

void TFBPM::btBPMDIYClick(int slot) {
  const TRider* rider = riderOf(slot);
  if (!rider) return;
  view = TBPMView::diagnostic;
  viewSlot = slot;
  grid.reset(38, 6);
  grid.fixedRows = 0;
  grid.x = grid.y = 0;
  grid.height = roomHeight() - 3;
  grid.width = memoX;
  // The title row takes 30 px and the other 37 share the rest; if that makes them lower than 25
  // px, they stay at 25 and the grid scrolls.
  float rowHeight = (grid.height - 30) / 37;
  grid.verticalScrollBar = rowHeight < 25;
  if (rowHeight < 25) rowHeight = 25;
  grid.setDefaultRowHeight(rowHeight);
  grid.rowHeights[0] = 30;
  const float u = grid.width - 25;
  grid.setDefaultColumnWidth(u / 6);
  const float shares[] = {0.36F, 0.2F, 0.1F, 0.1F, 0.1F, 0.14F};
  for (int c = 0; c < 6; ++c) grid.columnWidths[size_t(c)] = shares[c] * u;
  for (int r = 0; r < 38; ++r) {
    const bool section = r == 0 || r == 9 || r == 13 || r == 16 || r == 19 || r == 33;
    for (int c = 0; c < 6; ++c) {
      TCell& cell = grid.at(c, r);
      cell.fill = section ? kDiagnosticSection : (r % 2 == 0 ? kRangeOdd : kRangeEven);
      if (c == 1) cell.align = TCellAlign::right;
    }
  }
  const int p20s = rider->best20sec;
  const int p4 = rider->best4min;
  const int p20 = rider->best20min;
  const int w10 = rider->getWeight(0);
  const int height = rider->getHeight(0);
  // Ten times the ratio of the 20-second power to 95 % of the 20-minute power, kept whole: 700 W
  // and 260 W give 7000 / 247, so 28, shown as 2.8. Without a 20-minute value it is 0.
  const int q = p20 > 0 ? bpmRound(10.0 * p20s / (0.95 * p20)) : 0;
  struct TType {
    int id;
    const char* name;
    const char* vla;
    double k;
    double pacing[4];
  };
  static const TType kTypes[] = {{5034, "DIESEL", "0,3-0,4", 0.95, {1.00, 0.93, 0.85, 0.70}},
                                 {5036, "ALLROUNDER", "0,5-0,7", 0.93, {0.97, 0.89, 0.80, 0.65}},
                                 {5035, "SPRINTER", "0,8-1,0", 0.91, {0.94, 0.85, 0.75, 0.60}}};
  // 25 to 35 inclusive is the middle type, so the 28 from above is an ALLROUNDER.
  const TType& type = q < 25 ? kTypes[0] : q <= 35 ? kTypes[1] : kTypes[2];
  // This FTP uses the factor of the rider type and can differ from the one on the ranges page:
  // 0.93 * 260 gives 242 W here, 0.95 gives 247 W there. All levels and pacing targets below build
  // on it.
  const int e = bpmRound(type.k * p20);
  const QString watt = " " + bpmText(1079, "Watt");
  const QString to = " " + bpmText(2516, "to");
  const QString result = bpmText(1727, "Result");
  const QString vo2 = bpmText(5004, "VO\u00B2max");
  const QString ftp = bpmText(1087, "FTP");
  // Fills a row from column 0 on and leaves the remaining cells alone, so empty strings are needed
  // to reach a later column.
  auto put = [this](int row, std::initializer_list<QString> texts) {
    int c = 0;
    for (const QString& text : texts) grid.set(c++, row, text);
  };
  auto mergeRight = [this](int row, int column, int count) { grid.merge(column, row, count, 1); };
  put(0, {bpmText(2503, "Do-It-Yourself-Performance-Diagnostic")});
  mergeRight(0, 0, 6);
  put(1, {bpmText(1019, "Name"), rider->name});
  mergeRight(1, 1, 4);
  grid.at(1, 1).align = TCellAlign::left;
  if (rider->dateOfBirth > 0) {
    const double now = ports.now ? ports.now() : TDateTimeUtils::now();
    // Dates count in days, and the cast drops the fraction, so only completed years show.
    put(2, {bpmText(2504, "Age"), QString::number(int((now - rider->dateOfBirth) / 365.25)),
            " " + bpmText(2505, "Years")});
  } else {
    put(2, {bpmText(2504, "Age")});
  }
  mergeRight(2, 2, 4);
  const QString heightText =
      height < 1 ? QString()
                 : bpmformat::general(metricSystem ? height / 10.0 : bpmRound(height / 2.54) / 10.0);
  put(3, {bpmText(2506, "Height"), heightText,
          " " + (metricSystem ? bpmText(2507, "cm") : bpmText(2512, "inch"))});
  mergeRight(3, 2, 4);
  put(4, {bpmText(2508, "Weight"), w10 < 1 ? QString() : bpmformat::general(w10 / 10.0),
          " " + bpmText(2509, "kg")});
  mergeRight(4, 2, 4);
  const QString bmi = w10 < 1 || height < 1
                          ? QString()
                          : bpmformat::general(bpmRound(double(w10) / (double(height) * height) * 1000000.0) / 10.0);
  put(5, {bpmText(2510, "BMI"), bmi, " " + bpmText(2511, "kg/m\u00B2")});
  mergeRight(5, 2, 4);
  put(6, {result + " " + bpmText(1726, "20 sec"), bpmformat::thousands(p20s), watt,
          bpmformat::general(q / 10.0) + " " + bpmText(1728, "/(20min*0.95)")});
  mergeRight(6, 3, 3);
  put(7, {result + " " + bpmText(1730, "4 min"), bpmformat::thousands(p4), watt});
  put(8, {result + " " + bpmText(1312, "20 min"), bpmformat::thousands(p20), watt});
  put(9, {bpmText(5033, "Aerobic Capacity")});
  mergeRight(9, 0, 6);
  put(10, {"P/" + vo2, bpmformat::thousands(p4), watt});
  // Without a weight the relative values have nothing to divide by.
  put(11, {vo2 + " (rel)", w10 < 1 ? QString() : bpmformat::general(bpmRound(1200.0 * p4 / w10) / 10.0),
           " ml/min/kg"});
  mergeRight(11, 2, 4);
  put(12, {vo2 + " (abs)", bpmformat::thousands(12 * p4), " ml/min"});
  mergeRight(12, 2, 4);
  put(13, {bpmText(5005, "Anaerobic capacity")});
  mergeRight(13, 0, 6);
  put(14, {bpmText(2513, "VLAmax"), type.vla});
  put(15, {bpmText(2514, "Rider-Type"), bpmText(type.id, type.name)});
  put(16, {bpmText(5037, "Functional threshold power")});
  mergeRight(16, 0, 6);
  put(17, {ftp, QString::number(e), watt});
  put(18, {ftp + " (rel)", w10 < 1 ? QString() : bpmformat::general(bpmRound(1000.0 * e / w10) / 100.0),
           " " + bpmText(1079, "Watt") + "/" + bpmText(2509, "kg")});
  mergeRight(18, 2, 4);
  put(19, {bpmText(5038, "Workout-Level"), "", "", "", "", " % " + ftp});
  mergeRight(19, 0, 4);
  // Upper limits of the levels. Each next level starts one watt higher, so whole watts neither
  // overlap nor leave a gap: with 242 W the first ends at 133 and the second starts at 134.
  const int z1 = bpmRound(0.55 * e), z2 = bpmRound(0.75 * e), z3 = bpmRound(0.9 * e),
            z4 = bpmRound(1.05 * e), z5 = bpmRound(1.2 * e);
  auto n = [](int v) { return QString::number(v); };
  put(20, {bpmText(5039, "Active Recovery (Recom)"), "0", to, n(z1), watt, " <55"});
  put(21, {bpmText(5040, "Endurance/GA1"), n(z1 + 1), to, n(z2), watt, " 56-75"});
  put(22, {bpmText(5041, "Tempo/GA2"), n(z2 + 1), to, n(z3), watt, " 76-90"});
  put(23, {bpmText(5042, "SWB"), n(z3 + 1), to, n(z4), watt, " 91-105"});
  put(24, {bpmText(5043, "Development zone/DZ"), n(z4 + 1), to, n(z5), watt, " 106-120"});
  put(25, {bpmText(5044, "SB"), n(z5 + 1), to, n(bpmRound(1.5 * e)), watt, " >120"});
  put(27, {bpmText(5045, "Sweet Spot"), n(bpmRound(0.87 * e)), to, n(bpmRound(0.92 * e)), watt, " 87-92"});
  put(28, {bpmText(5046, "KA/K3"), n(bpmRound(0.8 * e)), to, n(z3), watt, " 80-90"});
  put(29, {bpmText(5047, "Fatmax"), n(bpmRound(0.6 * e)), to, n(bpmRound(0.65 * e)), watt, " 60-65"});
  put(30, {bpmText(5048, "GA1-Intervalle"), "", "", n(bpmRound(0.75 * e)), watt, " 75"});
  put(31, {bpmText(5049, "VO\u00B2max (90%)"), "", "", n(bpmRound(0.9 * p4)), watt});
  put(32, {bpmText(5050, "I/E VOO\u00B2max (100%)"), "", "", n(p4), watt});
  put(33, {bpmText(2517, "Pacing-Recommendation")});
  mergeRight(33, 0, 6);
  static const std::pair<int, const char*> kDistances[] = {{2518, "Sprint Distance (SD)"},
                                                           {2519, "Olympic Distance (OD)"},
                                                           {2520, "Half Distance (MD)"},
                                                           {2521, "Long Distance (LD)"}};
  for (int i = 0; i < 4; ++i) {
    // The share depends on the rider type and falls with the distance: an ALLROUNDER with 242 W
    // gets 0.97 * 242 = 235 W for the sprint distance.
    const int target = type.pacing[i] == 1.0 ? e : bpmRound(e * type.pacing[i]);
    put(34 + i, {bpmText(kDistances[i].first, kDistances[i].second), n(target), watt});
  }
  memo = bpmText(2523,
                 "This diagnostic follows a published do-it-yourself performance test.|More "
                 "information and offers are on the web site of the test's originator.")
             .replace('|', '\n');
}

// One active rider with both an FTP and a maximum heart rate on that day is enough; the FTP of one
// and the heart rate of the other do not add up.
bool TFBPM::riderBPMKnown(bool rider1Active, const TRider* rider1, bool rider2Active,
                          const TRider* rider2, TDateTime today) {
  const auto counts = [today](bool active, const TRider* rider) {
    return active && rider && rider->getFTP(today) > 0 && rider->getMaxBPM(today) > 0;
  };
  return counts(rider1Active, rider1) || counts(rider2Active, rider2);
}
