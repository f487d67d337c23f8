// The rider's values as the grid model colours them and the two views show
// them: share-of-target colours, the gauge's rings and balance mark, and the
// click cycle between the views.

#include "app/display/rider_grid_view.h"
#include "app/display/zone_rings.h"
#include "model/training/level_counter_list.h"

#include <gtest/gtest.h>

namespace {

TTrainingResult result(int current, int lap) {
  TTrainingResult r(current, lap);
  r.curValue = QString::number(current);
  r.lapValue = QString::number(lap);
  r.totalValue = QString::number(lap);
  return r;
}

// The mark's middle in the gauge's degrees (0 at the top, clockwise).
int markDegrees(const TWidgetProgress* ring) {
  return (((ring->startAngle() + ring->endAngle()) / 2 + 90) % 360 + 360) % 360;
}

}  // namespace

TEST(RiderGridValues, CurrentAndLapTakeTheColourOfTheirShareOfTheTarget) {
  const std::pair<int, quint32> rows[] = {
      {75, 0xFFFF4500},  {76, 0xFFFFA500},  {85, 0xFFFFA500},  {86, 0xFFFFFF00},
      {95, 0xFFFFFF00},  {96, 0xFF32CD32},  {105, 0xFF32CD32}, {106, 0xFF00BFFF},
      {115, 0xFF00BFFF}, {116, 0xFF1E90FF}, {125, 0xFF1E90FF}, {126, 0xFF4169E1},
  };
  for (const auto& [percent, colour] : rows) {
    SCOPED_TRACE(percent);
    TRiderGrid grid;
    TRiderGrid::TValueOptions table;
    table.tableColours = table.lapTableColours = true;
    grid.setRiderGridValues(result(percent * 2, percent), TRiderGrid::power, 200, 100, table);
    EXPECT_EQ(grid.get(TRiderGrid::power, TRiderGrid::current).color, colour);
    EXPECT_EQ(grid.get(TRiderGrid::power, TRiderGrid::lap).color, colour);
    // The watt column colours the speed column's current cell too.
    EXPECT_EQ(grid.get(TRiderGrid::speed, TRiderGrid::current).color, colour);
  }
}

TEST(RiderGridValues, PausedGaugeAndMissingTargetColours) {
  TRiderGrid grid;
  TRiderGrid::TValueOptions options;
  options.tableColours = options.lapTableColours = true;
  grid.setRiderGridValues(result(200, 200), TRiderGrid::power, 200, 200, options);
  options.paused = true;
  grid.setRiderGridValues(result(150, 200), TRiderGrid::power, 200, 200, options);
  EXPECT_EQ(grid.get(TRiderGrid::power, TRiderGrid::current).color, TRiderGridCell::kNoColor);
  EXPECT_EQ(grid.get(TRiderGrid::power, TRiderGrid::lap).color, 0xFF32CD32);
  EXPECT_EQ(grid.get(TRiderGrid::power, TRiderGrid::current).textX, "150");

  TRiderGrid gauge;
  gauge.setRiderGridValues(result(210, 190), TRiderGrid::power, 200, 200, {});
  EXPECT_EQ(gauge.get(TRiderGrid::power, TRiderGrid::current).color, TRiderGrid::kGaugeColor);
  EXPECT_EQ(gauge.get(TRiderGrid::power, TRiderGrid::lap).color, TRiderGrid::kGaugeColor);
  EXPECT_TRUE(gauge.hasRow2Changes);

  // No target: no colour; a hidden rider takes nothing.
  TRiderGrid free;
  free.setRiderGridValues(result(210, 190), TRiderGrid::power, 0, 0, options);
  EXPECT_EQ(free.get(TRiderGrid::power, TRiderGrid::current).color, TRiderGridCell::kNoColor);
  free.visible = false;
  free.setRiderGridValues(result(99, 99), TRiderGrid::power, 0, 0, options);
  EXPECT_EQ(free.get(TRiderGrid::power, TRiderGrid::current).textX, "210");
}

TEST(RiderGauge, BalanceMarkAndRingValues) {
  QWidget parent;
  TRiderGrid grid;
  TRiderGridView view(1, grid, &parent);
  for (const auto& [balance, degrees] : {std::pair{100, 0}, std::pair{0, 130}, std::pair{200, 230}}) {
    TRiderGridView::setPieBalance(view.ringBalance(), balance);
    EXPECT_EQ(markDegrees(view.ringBalance()), degrees) << balance;
    EXPECT_EQ(view.ringBalance()->endAngle() - view.ringBalance()->startAngle(), 2) << balance;
  }
  const TLevelCounterList& zones = TZoneRings::standardList(false, false);
  TWidgetProgress* ring = view.ringIn();
  TRiderGridView::setPieValue(ring, 250, false, zones, 400, 250);
  const double atFtp = ring->value();
  EXPECT_GT(atFtp, 0);
  // An FTP of 0 leaves the ring as it was; -1 empties it.
  TRiderGridView::setPieValue(ring, 0, false, zones, 400, 300);
  EXPECT_EQ(ring->value(), atFtp);
  TRiderGridView::setPieValue(ring, 250, false, zones, 400, -1);
  EXPECT_EQ(ring->value(), 0);
}

TEST(RiderGauge, TheGaugeShowsThePowerAndAClickCyclesThroughTheViews) {
  QWidget parent;
  TRiderGrid grid;
  TRiderGridView view(1, grid, &parent);
  view.ftp = 250;
  view.setupRiderGrid(false, 1366);
  grid.hasWatt = true;
  grid.maxValue = 400;
  view.rearrangeRiderGridLabels();
  TRiderGridCell cell("200-80" + QString(QChar(0x066A)), TRiderGrid::kGaugeColor);
  cell.value = 200;
  grid.set(TRiderGrid::power, TRiderGrid::current, cell);
  grid.hasRow0Changes = true;
  view.displayRiderGridVal(true);
  auto* value = view.gauge()->findChild<QLabel*>("lRider1Value1");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->text(), "200");
  EXPECT_GT(view.ringIn()->value(), 0);
  EXPECT_EQ(view.ringIn()->circleFillColor().rgba(), TRiderGrid::kGaugeColor);
  EXPECT_FALSE(grid.hasRow0Changes);
  // Gauge -> gauge with the percent texts.
  view.rRiderClick();
  view.displayRiderGridVal(true);
  EXPECT_TRUE(grid.altTextVisible);
  EXPECT_EQ(value->text(), "80" + QString(QChar(0x066A)));
  // -> table, painted at once.
  view.rRiderClick();
  EXPECT_FALSE(grid.altTextVisible);
  EXPECT_TRUE(view.tableShown());
  EXPECT_TRUE(view.gauge()->isHidden());
  EXPECT_TRUE(grid.tableVisible);
  EXPECT_EQ(view.grid()->item(1, 1)->text(), "200-80" + QString(QChar(0x066A)));
  EXPECT_EQ(view.grid()->item(0, 1)->text(), "Watt");
  // -> gauge.
  view.sgRiderClick();
  EXPECT_FALSE(view.tableShown());
  EXPECT_FALSE(grid.tableVisible);
}

// A re-layout lays the gauge's labels out anew (a window moved to another
// monitor, full screen left): they show the values and units the model
// holds at once, with no new sample from the devices and before the next
// display run (a re-layout that comes after each run would keep them blank).
TEST(RiderGauge, ValuesAndUnitsShowAgainAfterTheLabelsAreLaidOutAnew) {
  QWidget parent;
  TRiderGrid grid;
  TRiderGridView view(1, grid, &parent);
  view.ftp = 250;
  view.setupRiderGrid(false, 1366);
  grid.hasWatt = grid.hasRPM = grid.hasBPM = true;
  grid.maxValue = 400;
  grid.setHeaders("ERG", "Watt", "km/h");
  view.rearrangeRiderGridLabels();
  const struct {
    TRiderGrid::TColumn column;
    int value;
    const char* label;
    const char* type;
    const char* unit;
  } rows[] = {{TRiderGrid::power, 200, "lRider1Value1", "lRider1Type1", "watt"},
              {TRiderGrid::cadence, 90, "lRider1Value2", "lRider1Type2", "rpm"},
              {TRiderGrid::heartRate, 120, "lRider1Value4", "lRider1Type4", "bpm"}};
  for (const auto& row : rows) {
    TRiderGridCell cell(QString::number(row.value), TRiderGrid::kGaugeColor);
    cell.value = row.value;
    grid.set(row.column, TRiderGrid::current, cell);
  }
  grid.hasRow0Changes = true;
  view.displayRiderGridVal(true);
  auto shown = [&] {
    std::string missing;
    for (const auto& row : rows) {
      const auto* value = view.gauge()->findChild<QLabel*>(row.label);
      const auto* type = view.gauge()->findChild<QLabel*>(row.type);
      if (!value || value->text() != QString::number(row.value)) missing += std::string(" ") + row.label;
      if (!type || type->text() != row.unit) missing += std::string(" ") + row.type;
    }
    return missing;
  };
  ASSERT_EQ(shown(), "");
  // Laid out anew; the values have not changed since.
  view.rearrangeRiderGridLabels();
  EXPECT_EQ(shown(), "");
  view.displayRiderGridVal(true);
  EXPECT_EQ(shown(), "");
}

TEST(RiderGauge, ARiderWithoutFtpOrMaxHeartRateGoesStraightToTheTable) {
  QWidget parent;
  TRiderGrid grid;
  TRiderGridView view(2, grid, &parent);
  view.rRiderClick();
  EXPECT_TRUE(view.tableShown());
  EXPECT_FALSE(grid.altTextVisible);
}

// The gauge names the rider after a mode header: mode, " - ", name; the
// table keeps the header as it is.
TEST(RiderGauge, AModeHeaderIsFollowedByTheRidersName) {
  const struct {
    const char* header;
    const char* name;
    const char* gauge;
  } rows[] = {{"ERG", "Rider One", "ERG - Rider One"}, {"SIM", "Rider One", "SIM - Rider One"},
              {"BPM", "Rider One", "BPM - Rider One"}, {"ERG", "", "ERG"},
              {"Rider One", "Rider One", "Rider One"}, {"ERGO", "Rider One", "ERGO"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.gauge);
    QWidget parent;
    TRiderGrid grid;
    TRiderGridView view(1, grid, &parent);
    view.setupRiderGrid(false, 1366);
    grid.setRiderName(row.name);
    grid.setHeaders(row.header, "Watt", "km/h");
    view.displayRiderGridVal(true);
    auto* name = view.gauge()->findChild<QLabel*>("lRider1Name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), row.gauge);
    view.rRiderClick();  // no FTP: the table
    ASSERT_TRUE(view.tableShown());
    EXPECT_EQ(view.grid()->item(0, 0)->text(), row.header);
  }
}
