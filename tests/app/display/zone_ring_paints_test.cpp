// The zone rings lie under a rider's translucent gauges and the value in
// their middle, so whatever repaints those may repaint them too. During a
// ride the display paints the rider's values on every tick of the ride
// clock (20 a second) while the sensors bring a new value about once a
// second: the rings repaint only when something over them has changed.
#include "app/display/rider_grid_view.h"
#include "app/display/zone_rings.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

constexpr int kTicksPerSecond = 20;  // the ride clock's 50 ms

// Counts the paints of the widgets it watches.
class TPaintCounter : public QObject {
public:
  void watch(const QList<TWidgetProgress*>& widgets) {
    for (QWidget* w : widgets) w->installEventFilter(this);
  }
  int paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// One rider's gauge with its power zone rings, shown, as a ride shows it.
class ZoneRingPaints : public testing::Test {
protected:
  ZoneRingPaints() : view(1, grid, &window) {
    window.resize(800, 400);
    view.ftp = 250;
    view.setupRiderGrid(false, 1366);
    grid.hasWatt = true;
    grid.maxValue = 400;
    view.rearrangeRiderGridLabels();
    view.gauge()->show();
    window.show();
    rings = TZoneRings::ringsOf(view.ringIn(), TZoneRings::kWatt) +
            TZoneRings::ringsOf(view.ringOut(), TZoneRings::kWatt);
    counter.watch(rings);
  }

  // One second of ride time: the power and the target as the sensors leave
  // them, painted on every tick of the clock as the display duty does.
  void rideSecond(int watt, int target) {
    for (int tick = 0; tick < kTicksPerSecond; ++tick) {
      TRiderGridCell current(QString::number(watt), TRiderGrid::kGaugeColor);
      current.value = watt;
      grid.set(TRiderGrid::power, TRiderGrid::current, current);
      TRiderGridCell lap(QString::number(target), TRiderGrid::kGaugeColor);
      lap.value = target;
      grid.set(TRiderGrid::power, TRiderGrid::target, lap);
      grid.hasRow0Changes = grid.hasRow1Changes = true;
      view.displayRiderGridVal(true);
      QApplication::processEvents();
    }
  }

  QWidget window;
  TRiderGrid grid;
  TRiderGridView view;
  QList<TWidgetProgress*> rings;
  TPaintCounter counter;
};

TEST_F(ZoneRingPaints, ASteadyRiderLeavesTheRingsAlone) {
  ASSERT_EQ(rings.size(), 14);
  rideSecond(200, 210);  // the first values are painted
  counter.paints = 0;
  for (int second = 0; second < 10; ++second) rideSecond(200, 210);
  EXPECT_EQ(counter.paints, 0);
  // What the rider sees is still the power on the gauge.
  EXPECT_EQ(view.gauge()->findChild<QLabel*>("lRider1Value1")->text(), "200");
  EXPECT_GT(view.ringIn()->value(), 0);
}

// A new power each second: the value in the middle of the rings and the
// inner gauge's arc change, and the rings under them repaint once, not on
// every tick.
TEST_F(ZoneRingPaints, ANewPowerRepaintsTheRingsOnceASecond) {
  rideSecond(200, 210);
  counter.paints = 0;
  constexpr int kSeconds = 10;
  for (int second = 0; second < kSeconds; ++second) rideSecond(200 + 5 * (second + 1), 210);
  EXPECT_GT(counter.paints, 0);
  EXPECT_LE(counter.paints, kSeconds * int(rings.size()));
  EXPECT_EQ(view.gauge()->findChild<QLabel*>("lRider1Value1")->text(), "250");
}

}  // namespace
