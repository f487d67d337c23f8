// The performance window without widgets: the values derived from the best
// powers, the range table, the edits, the heart-rate table and its
// highlight, the power-profile ranking and the diagnostic.

#include "app/settings/performance/bpm_form.h"

#include "log_capture.h"
#include "model/rider/rider.h"
#include "model/workout/leg.h"

#include <gtest/gtest.h>

namespace {

// The weight is in tenths of a kilogram, so 750 means 75 kg, and 0 stands for a value not known.
// Mind the order: this helper takes the FTP before the maximum heart rate, while
// checkForNewRiderDetails takes them the other way round.
std::unique_ptr<TRider> bpmRider(const QString& name, int ftp, int maxBPM, int weight10, int height = 0) {
  auto rider = std::make_unique<TRider>();
  rider->name = name;
  rider->gender = "M";
  rider->checkForNewRiderDetails(maxBPM, ftp, weight10, height);
  return rider;
}

// The diagnostic's three tests: 20 s 900 W, 4 min 380 W, 20 min 300 W.
std::unique_ptr<TRider> diyRider(const QString& name, int weight10, int height) {
  auto rider = bpmRider(name, 0, 0, weight10, height);
  rider->best20sec = 900;
  rider->best4min = 380;
  rider->best20min = 300;
  return rider;
}

// The percentage rows (not the two header rows) in bold.
QStringList boldRows(const TCellTable& grid, int column) {
  // Leaves out the first and the last row and returns the texts of column 0, such as "60 %", in
  // table order.
  QStringList rows;
  for (int r = 1; r < grid.rowCount() - 1; ++r)
    if (grid.at(column, r).bold) rows << grid.text(0, r);
  return rows;
}

// Looks for the highlight colour from row 3 on, where the profile's table values begin, and
// returns the row numbers in ascending order.
QList<int> markedRows(const TCellTable& grid, int column) {
  QList<int> rows;
  for (int r = 3; r < grid.rowCount(); ++r)
    if (grid.at(column, r).fill == 0xFFDF2D8E) rows << r;
  return rows;
}

// Holds a form whose ports write to the fixture: each FTP write becomes a "rider:ftp" string, and
// the clock is fixed so that values by date don't depend on the day of the run.
class BPMForm : public ::testing::Test {
protected:
  void SetUp() override {
    TBPMPorts ports;
    ports.setRiderFTP = [this](int rider, int ftp) { ftpWrites << QString("%1:%2").arg(rider).arg(ftp); };
    ports.enableSave = [this] { ++saveEnabled; };
    ports.now = [] { return 45000.0; };
    form = std::make_unique<TFBPM>(ports);
  }
  // Shows the power ranges rather than the heart-rate table, which the last argument selects. The
  // second rider counts as switched on when one is passed, and the default size leaves room for
  // the memo.
  void ranges(TRider* r1, TRider* r2, float width = 1400, float height = 800) {
    form->processBPMForm(true, r2 != nullptr, r1, r2, width, height, nullptr, false);
  }

  std::unique_ptr<TFBPM> form;
  QStringList ftpWrites;
  int saveEnabled = 0;
};

TEST_F(BPMForm, TwentyMinutesFromTheFTPAndTheRanges) {
  auto rider = bpmRider("Anna", 250, 0, 0);
  ranges(rider.get(), nullptr);
  // 250 / 0.95 = 263.16, rounded to 263. The derived value goes into the edit and into the rider
  // as well.
  EXPECT_EQ(form->riderSlots[0].edits[5], "263");
  EXPECT_EQ(rider->best20min, 263);
  EXPECT_EQ(form->riderSlots[0].ftp, "FTP 250 W");
  // The ranges use 0.95 × 263 = 249.85 -> 250: 1.05 × 250 = 262.5 rounds to the even 262.
  EXPECT_EQ(form->grid.text(3, 4), "<=262");
  // The top range starts above 1.5 × 250 = 375.
  EXPECT_EQ(form->grid.text(3, 7), ">375");
}

TEST_F(BPMForm, CriticalPowerWorkCapacityAndOxygenUptake) {
  auto rider = bpmRider("Anna", 0, 0, 750);
  rider->best5min = 400;
  rider->best20min = 300;
  ranges(rider.get(), nullptr);
  // Two efforts give the critical power: (300 W × 1200 s - 400 W × 300 s) / 900 s = 266.7 W. The
  // work above it in the five minutes is (400 - 266.7) × 300 s = 40 kJ.
  EXPECT_EQ(form->riderSlots[0].cp, "CP 266.7 W");
  EXPECT_EQ(form->riderSlots[0].awc, "AWC 40.0 kJ");
  EXPECT_EQ(form->riderSlots[0].vo2max, "VO\u00B2max 59.0 ml/min/kg");

  auto light = bpmRider("Ben", 0, 0, 700);
  light->best20min = 300;
  ranges(light.get(), nullptr);
  // 0.95 × 300 = 285 W, and 285 / 70 kg = 4.07, shown as 4.1. Without a 5-minute value there is no
  // second effort, so the critical power stays empty.
  EXPECT_EQ(form->riderSlots[0].ftp, "FTP 285 W, 4.1 W/kg");
  EXPECT_TRUE(form->riderSlots[0].cp.isEmpty());

  // Without FTP and 20-min value nothing is derived.
  auto none = bpmRider("Cleo", 0, 0, 700);
  ranges(none.get(), nullptr);
  EXPECT_TRUE(form->riderSlots[0].edits[5].isEmpty());
  EXPECT_TRUE(form->riderSlots[0].ftp.isEmpty());
  EXPECT_TRUE(form->grid.text(3, 1).isEmpty());
}

TEST_F(BPMForm, GridAndPanelFollowTheSecondRider) {
  auto a = bpmRider("Anna", 200, 190, 700);
  auto b = bpmRider("Ben", 300, 180, 800);
  ranges(a.get(), nullptr);
  EXPECT_EQ(form->grid.columnCount(), 5);
  EXPECT_FLOAT_EQ(form->panelWidth, 590);
  EXPECT_FLOAT_EQ(form->grid.columnWidths[4], 298);
  EXPECT_FALSE(form->riderSlots[1].shown);
  ranges(a.get(), b.get());
  // The second rider adds four columns to the grid and 195 units to the panel.
  EXPECT_EQ(form->grid.columnCount(), 9);
  EXPECT_FLOAT_EQ(form->panelWidth, 785);
  EXPECT_EQ(form->grid.text(7, 9), "180");
  EXPECT_EQ(form->grid.text(8, 0), "BPM-%");
  // The memo needs 200 units right of the panel.
  ranges(a.get(), nullptr, 590 + 215 - 1);
  EXPECT_FALSE(form->memoVisible);
  ranges(a.get(), nullptr, 590 + 215);
  EXPECT_TRUE(form->memoVisible);
}

TEST_F(BPMForm, EditsWriteTheBestValues) {
  auto rider = bpmRider("Anna", 200, 190, 700);
  ranges(rider.get(), nullptr);
  // Text with a letter, empty text and a number of five digits each store -1 instead of keeping
  // the old value.
  struct TCase {
    int index;
    const char* text;
    int expected;
  } cases[] = {{0, "900", 900}, {0, "9x0", -1}, {1, "", -1}, {3, "12345", -1}, {4, "380", 380}};
  for (const TCase& c : cases) {
    form->editExit(1, c.index, c.text);
    // The array copies the values, so it is built anew after each edit. Its order must match the
    // edit indexes 0 to 5.
    const std::array<qint32, 6> best{rider->best5sec, rider->best20sec, rider->best1min,
                                     rider->best4min, rider->best5min, rider->best20min};
    EXPECT_EQ(best[size_t(c.index)], c.expected) << c.text;
  }
  // The 20-minute edit stands apart because it also sets the FTP: 0.95 × 300 = 285 for rider 1.
  // The list holds just this entry, so the edits before it wrote no FTP.
  form->editExit(1, 5, "300");
  EXPECT_EQ(ftpWrites, QStringList({"1:285"}));
  EXPECT_EQ(form->riderSlots[0].edits[5], "300");
}

TEST_F(BPMForm, HeartRateTableColumnsAndHighlight) {
  auto a = bpmRider("Anna", 200, 190, 700);
  auto b = bpmRider("Ben", 300, 180, 800);
  form->processBPMForm(true, false, a.get(), b.get(), 1400, 800, nullptr, true);
  // Column 0, the rider's own column, fifteen heart rates from 150 to 220 and one closing column
  // make 18. Each rider switched off takes one away.
  EXPECT_EQ(form->grid.columnCount(), 18);
  EXPECT_EQ(form->grid.text(1, 0), "User 1");
  // Row 1 is 50 %, row 3 is 60 % and row 11 is 100 % of the maximum of 190, giving 95, 114 and
  // 190.
  EXPECT_EQ(form->grid.text(1, 1), "95");
  EXPECT_EQ(form->grid.text(1, 3), "114");
  EXPECT_EQ(form->grid.text(1, 11), "190");
  EXPECT_EQ(form->grid.text(2, 0), "150");
  EXPECT_EQ(form->grid.text(16, 0), "220");
  EXPECT_TRUE(boldRows(form->grid, 5).isEmpty());
  form->processBPMForm(false, false, a.get(), b.get(), 1400, 800, nullptr, true);
  EXPECT_EQ(form->grid.columnCount(), 17);
  EXPECT_EQ(form->grid.text(15, 0), "220");
  form->processBPMForm(false, true, a.get(), b.get(), 1400, 800, nullptr, true);
  EXPECT_EQ(form->grid.columnCount(), 18);
  EXPECT_EQ(form->grid.text(16, 0), "User 2");

  // Both limits are inclusive and are compared with the row's percentage: 62 leaves out the 60 %
  // row, and 50 to 52 holds one row. Reversed limits or a minimum of -1 mark nothing.
  struct TCase {
    int min, max;
    QStringList rows;
  } cases[] = {{60, 70, {"60 %", "65 %", "70 %"}}, {62, 70, {"65 %", "70 %"}},
               {70, 60, {}},                       {-1, 70, {}},
               {50, 52, {"50 %"}}};
  for (const TCase& c : cases) {
    TLeg leg;
    leg.bpmMin = c.min;
    leg.bpmMax = c.max;
    form->processBPMForm(false, true, a.get(), b.get(), 1400, 800, &leg, true);
    EXPECT_EQ(boldRows(form->grid, 5), c.rows) << c.min << "-" << c.max;
    form->tiBPMTextColor(c.min, c.max);  // the leg display's call gives the same
    EXPECT_EQ(boldRows(form->grid, 5), c.rows) << c.min << "-" << c.max;
  }
  // Another view is left alone.
  ranges(a.get(), nullptr);
  // In the heart-rate table this call would mark the 60 % row, which is row 3. In the ranges view
  // the same cell must keep its look.
  form->tiBPMTextColor(60, 70);
  EXPECT_TRUE(form->grid.at(1, 3).align != TCellAlign::centre);
  EXPECT_FALSE(form->grid.at(1, 3).bold);
}

TEST_F(BPMForm, ProfileRanksAgainstTheTable) {
  auto rider = bpmRider("Anna", 250, 190, 800);
  rider->best5sec = 1000;
  ranges(rider.get(), nullptr);
  form->btBPMProfileClick(1);
  const TCellTable& grid = form->grid;
  // 1000 W / 80 kg = 12.50, which lies between the rows 12.77 and 12.47. Both neighbours are
  // marked, and the grid scrolls to the lower one.
  EXPECT_EQ(grid.text(1, 2), "12.50W");
  const QList<int> marked = markedRows(grid, 1);
  ASSERT_EQ(marked.size(), 2);
  EXPECT_EQ(grid.text(1, marked[0]), "12.77");
  EXPECT_EQ(grid.text(1, marked[1]), "12.47");
  // No 1-minute value was entered, so the column shows a question mark and gets no mark.
  EXPECT_EQ(grid.text(2, 1), "1min: ?");
  EXPECT_TRUE(markedRows(grid, 2).isEmpty());
  EXPECT_EQ(grid.scrollToRow, marked[1]);

  // 2500 W is 31.25 W/kg and marks the first row, while 400 W is 5.00 and marks none. 2014 W is
  // 25.175, which must count as the first row's 25.18 and not as lying between two rows.
  struct TCase {
    int watts;
    QList<int> rows;
  } cases[] = {{2500, {3}}, {400, {}}, {2014, {3}}};  // above the first row; below the last; 25.18 × 80
  for (const TCase& c : cases) {
    rider->best5sec = c.watts;
    form->btBPMProfileClick(1);
    EXPECT_EQ(markedRows(form->grid, 1), c.rows) << c.watts;
  }
  // A value equal to a row marks only that row (men's FTP 6.60 at 80 kg).
  rider->checkForNewRiderDetails(190, 528, 800, 0);
  form->btBPMProfileClick(1);
  EXPECT_EQ(markedRows(form->grid, 4), QList<int>({3}));
  // Any other gender: the women's table.
  rider->gender = "";
  form->btBPMProfileClick(1);
  EXPECT_EQ(form->grid.text(1, 3), "19.42");
}

TEST_F(BPMForm, ProfileTablesRunStraightBetweenTheirEnds) {
  for (bool men : {true, false}) {
    const QStringList rows = powerProfileTable(men).split(';');
    // 57 rows make 56 equal steps. In the men's first column a step is (25.18 - 8.23) / 56 =
    // 0.303, which gives the 12.77 and 12.47 of the ranking test as rows 42 and 43.
    ASSERT_EQ(rows.size(), 57);
    EXPECT_EQ(rows.first(), men ? "25.18/11.50/7.60/6.60" : "19.42/9.29/6.74/5.74");
    EXPECT_EQ(rows.last(), men ? "8.23/4.93/1.68/1.27" : "7.09/4.10/1.29/0.98");
  }
}

TEST_F(BPMForm, DiagnosticOfTheThreeTests) {
  auto rider = diyRider("Anna", 760, 1800);
  ranges(rider.get(), nullptr);
  form->btBPMDIYClick(1);
  const TCellTable& g = form->grid;
  // 900 W against 0.95 × 300 = 285 W is 3.16, shown as 3.2. This ratio decides the rider type.
  EXPECT_EQ(g.text(3, 6), bpmformat::general(3.2) + " /(20min*0.95)");
  EXPECT_EQ(g.text(1, 15), "ALLROUNDER");
  EXPECT_EQ(g.text(1, 14), "0,5-0,7");
  // 279 is 0.93 × 300, and the values below build on it.
  EXPECT_EQ(g.text(1, 17), "279");
  EXPECT_EQ(g.text(1, 11), bpmformat::general(60));
  // 60 × 76 kg = 4560, written with a dot between the thousands.
  EXPECT_EQ(g.text(1, 12), "4.560");
  QStringList zones;
  // The upper limits are 279 times 0.55, 0.75, 0.9, 1.05, 1.2 and 1.5, so 0.55 gives 153. Each
  // zone starts one watt above the end of the one before, leaving no gap or overlap.
  for (int r = 20; r <= 25; ++r) zones << g.text(1, r) + "-" + g.text(3, r);
  EXPECT_EQ(zones, QStringList({"0-153", "154-209", "210-251", "252-293", "294-335", "336-418"}));
  EXPECT_EQ(g.text(1, 27) + "-" + g.text(3, 27), "243-257");
  EXPECT_EQ(g.text(1, 29) + "-" + g.text(3, 29), "167-181");
  EXPECT_EQ(g.text(3, 30), "209");
  QStringList pacing;
  for (int r = 34; r <= 37; ++r) pacing << g.text(1, r);
  EXPECT_EQ(pacing, QStringList({"271", "248", "223", "181"}));

  // The ratio is rounded to one decimal before it is judged: 1010 / 285 = 3.54 becomes 3.5 and is
  // still an allrounder, while 1015 / 285 = 3.56 becomes 3.6 and is a sprinter. At the lower end
  // 700 W gives 2.5 and 600 W gives 2.1, a diesel.
  struct TCase {
    int p20s;
    const char* type;
  } cases[] = {{700, "ALLROUNDER"}, {1000, "ALLROUNDER"}, {1010, "ALLROUNDER"}, {1015, "SPRINTER"}, {600, "DIESEL"}};
  for (const TCase& c : cases) {
    rider->best20sec = c.p20s;
    form->btBPMDIYClick(1);
    EXPECT_EQ(form->grid.text(1, 15), c.type) << c.p20s;
  }
  form->metricSystem = false;
  form->btBPMDIYClick(1);
  // The height of 1800 mm in inches: 1800 / 25.4 = 70.9.
  EXPECT_EQ(form->grid.text(1, 3), bpmformat::general(70.9));

  // No weight: the relative values stay empty instead of dividing by zero.
  auto light = diyRider("Ben", 0, 0);
  ranges(light.get(), nullptr);
  form->btBPMDIYClick(1);
  EXPECT_TRUE(form->grid.text(1, 11).isEmpty());
  EXPECT_TRUE(form->grid.text(1, 18).isEmpty());
  EXPECT_TRUE(form->grid.text(1, 5).isEmpty());
}

TEST(BPMFormat, OneDecimal) {
  // 1234.56 becomes "1235.0": four significant digits are kept, so a value above 1000 loses its
  // tenths but still shows one decimal.
  struct TCase {
    double value;
    const char* text;
  } cases[] = {{266.666, "266.7"}, {40.0, "40.0"}, {4.0714, "4.1"}, {1234.56, "1235.0"}, {0.04, "0.0"}};
  for (const TCase& c : cases) EXPECT_EQ(bpmformat::oneDecimal(c.value, '.'), c.text) << c.value;
  EXPECT_EQ(bpmformat::oneDecimal(59.047, ','), "59,0");
}

}  // namespace

// showRiderBPM: only a switched-on rider with both an FTP and a maximum
// heart rate counts; either rider may be the one.
TEST(BPMFormRiderValues, ARiderCountsWithFTPAndMaxHeartRateWhenSwitchedOn) {
  const auto full = bpmRider("Full", 250, 185, 750);
  const auto noHeart = bpmRider("NoHeart", 250, 0, 750);
  const auto noFTP = bpmRider("NoFTP", 0, 185, 750);
  const TDateTime today = TRiderClock::now();
  struct TCase {
    bool active1;
    const TRider* rider1;
    bool active2;
    const TRider* rider2;
    bool expected;
  };
  // The values of two riders are not combined: one with only an FTP beside one with only a heart
  // rate gives false. A missing rider is allowed even when switched on.
  const TCase cases[] = {
      {true, full.get(), false, nullptr, true},
      {false, full.get(), false, nullptr, false},
      {true, noHeart.get(), true, noFTP.get(), false},
      {true, noHeart.get(), true, full.get(), true},
      {true, nullptr, true, nullptr, false},
      {false, full.get(), true, noFTP.get(), false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TFBPM::riderBPMKnown(c.active1, c.rider1, c.active2, c.rider2, today), c.expected)
        << (c.rider1 ? c.rider1->name.toStdString() : "none") << " / "
        << (c.rider2 ? c.rider2->name.toStdString() : "none");
}
