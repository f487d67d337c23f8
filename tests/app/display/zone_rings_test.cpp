// Zone rings: the segment arithmetic as tables, the rings made beside a
// gauge (tags, colours, rebuilds, removal of the other kind, ownership) and
// what the offscreen platform paints.
#include "app/display/zone_rings.h"

#include "app/display/zone_ring_angles.h"
#include "model/workout/leg.h"
#include "training_test_support.h"

#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TSegments = std::vector<TZoneRingSegment>;

TEST(ZoneRingAngles, EqualSegmentsOfTheGaugeArc) {
  struct Case {
    int start, end, n;
    TSegments expected;
  };
  const Case cases[] = {
      {-220, 40, 0, {}},
      {-220, 40, 1, {{-220, 40}}},
      // Wholly negative segments are shifted up by 360 degrees.
      {-220, 40, 5, {{140, 192}, {192, 244}, {244, 296}, {296, 348}, {-12, 40}}},
      {-220, 40, 7,
       {{140, 177}, {177, 214}, {214, 251}, {251, 289}, {289, 326}, {-34, 3}, {3, 40}}},
      // Segment ends 2.5 and 7.5 round to the even neighbours 2 and 8.
      {0, 10, 4, {{0, 2}, {2, 5}, {5, 8}, {8, 10}}},
      {-90, 270, 3, {{-90, 30}, {30, 150}, {150, 270}}},
      // A gauge that starts above 0 degrees: the ring ends where its arc ends.
      {30, 330, 3, {{30, 130}, {130, 230}, {230, 330}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " / " << c.n);
    EXPECT_EQ(TZoneRingAngles::segments(c.start, c.end, c.n), c.expected);
  }
}

TEST(ZoneRingAngles, RingCountIsTheFirstZoneReachingTheRatio) {
  TLevelCounterList zones;
  zones.fillWithWattDefaults(nullptr, false);  // 55 74 89 104 119 150 999
  ASSERT_EQ(zones.size(), 7u);
  const std::pair<double, int> cases[] = {{0, 1},   {50, 1},   {55, 1},   {55.5, 2},
                                          {104, 4}, {110, 5},  {160, 7},  {5000, 7}};
  for (const auto& [ratio, count] : cases) {
    SCOPED_TRACE(ratio);
    EXPECT_EQ(TZoneRingAngles::ringCount(zones, ratio), count);
  }
  EXPECT_EQ(TZoneRingAngles::ringCount(TLevelCounterList(), 160), 0);
}

// A gauge in a parent, as the ride display lays it out.
class ZoneRingsTest : public testing::Test {
protected:
  ZoneRingsTest() {
    parent.resize(240, 240);
    gauge = new TWidgetProgress(&parent);
    gauge->tagString = "Rider1_HR_Mama";
    gauge->setGeometry(10, 10, 220, 220);
    gauge->setAngles(-220, 40);
    gauge->setThickness(20);
    gauge->setUnfinishedThickness(20);
  }
  QList<TWidgetProgress*> bpmRings() const { return TZoneRings::ringsOf(gauge, TZoneRings::kBPM); }
  QList<TWidgetProgress*> wattRings() const {
    return TZoneRings::ringsOf(gauge, TZoneRings::kWatt);
  }

  QWidget parent;
  TWidgetProgress* gauge = nullptr;
};

TEST_F(ZoneRingsTest, RingsSplitTheGaugeArcInZoneColours) {
  TZoneRings::getStandardMaxWattBitmap(160, 200, -220, gauge, false);
  const QList<TWidgetProgress*> rings = wattRings();
  ASSERT_EQ(rings.size(), 7);
  const TSegments expected = TZoneRingAngles::segments(-220, 40, 7);
  for (int i = 0; i < rings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rings[i]->tagString, "Rider1_HR_Watt");
    EXPECT_EQ(rings[i]->startAngle(), expected[size_t(i)].startAngle);
    EXPECT_EQ(rings[i]->endAngle(), expected[size_t(i)].endAngle);
    EXPECT_EQ(rings[i]->circleFillColor(), QColor::fromRgba(TLeg::getLegLevelColorX(i)));
    EXPECT_EQ(rings[i]->geometry(), gauge->geometry());
    EXPECT_EQ(rings[i]->thickness(), 20);
    EXPECT_EQ(rings[i]->value(), 100);
    EXPECT_FALSE(rings[i]->valueIndicator());
  }
  // The gauge is raised above its ring.
  EXPECT_EQ(parent.children().last(), gauge);
}

TEST_F(ZoneRingsTest, UnchangedCallsKeepTheRingAndChangesRebuildIt) {
  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, gauge, false);
  const QList<TWidgetProgress*> first = bpmRings();
  ASSERT_EQ(first.size(), 5);
  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, gauge, false);
  EXPECT_EQ(bpmRings(), first);
  QPointer<TWidgetProgress> old = first.front();
  TZoneRings::getStandardMaxBPMBitmap(75, 200, -220, gauge, false);  // up to the 80 % zone
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(bpmRings().size(), 3);
  // The power ring of the same gauge replaces the heart-rate ring, and back.
  TZoneRings::getStandardMaxWattBitmap(160, 200, -220, gauge, false);
  EXPECT_TRUE(bpmRings().isEmpty());
  EXPECT_EQ(wattRings().size(), 7);
  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, gauge, false);
  EXPECT_TRUE(wattRings().isEmpty());
  EXPECT_EQ(bpmRings().size(), 5);
}

TEST_F(ZoneRingsTest, TrainingZonesGetTheirSegmentAngles) {
  auto training = startedTraining();
  training->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
  training->targetWattLevelCounterList->fillWithWattDefaults(nullptr, false);
  TZoneRings::getMaxWattBitmap(*training, 110, 200, -220, gauge, false);  // five zones
  const TLevelCounterList& zones = *training->targetWattLevelCounterList;
  const std::pair<float, float> expected[] = {
      {140, 192}, {192, 244}, {244, 296}, {296, 348}, {-12, 40}, {0, 0}, {0, 0}};
  for (size_t i = 0; i < zones.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(zones[i]->startAngle, expected[i].first);
    EXPECT_EQ(zones[i]->endAngle, expected[i].second);
  }
  EXPECT_EQ(wattRings().size(), 5);
}

TEST_F(ZoneRingsTest, EmptyOrMissingZoneListsDrawNothing) {
  auto training = startedTraining();
  TZoneRings::getMaxBPMBitmap(*training, 160, 200, -220, gauge, false);  // no list at all
  training->targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
  TZoneRings::getMaxBPMBitmap(*training, 160, 200, -220, gauge, false);
  EXPECT_TRUE(bpmRings().isEmpty());
  TWidgetProgress orphan;  // no parent: no ring windows
  orphan.tagString = "Rider2_HR_Mama";
  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, &orphan, false);
  EXPECT_TRUE(TZoneRings::ringsOf(&orphan, TZoneRings::kBPM).isEmpty());
}

TEST_F(ZoneRingsTest, RingsGoWithTheirGauge) {
  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, gauge, false);
  QPointer<TWidgetProgress> ring = bpmRings().front();
  delete gauge;
  gauge = nullptr;
  EXPECT_TRUE(ring.isNull());
  EXPECT_TRUE(parent.children().isEmpty());
}

// The colour painted at an angle (degrees, clockwise from three o'clock) in
// the middle of the gauge's ring.
QColor colourAt(const QImage& image, const QRect& gauge, double angle, int thickness) {
  const double radius = gauge.width() / 2.0 - thickness / 2.0;
  const QPointF centre = QRectF(gauge).center();
  const double rad = angle * M_PI / 180.0;
  return image.pixelColor(int(centre.x() + radius * std::cos(rad)),
                          int(centre.y() + radius * std::sin(rad)));
}

TEST_F(ZoneRingsTest, ScreenshotShowsZoneSegmentsBehindTheGauge) {
  parent.setAutoFillBackground(true);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, Qt::white);
  parent.setPalette(palette);
  gauge->setValueIndicator(false);
  gauge->setCircleFillColor(Qt::black);
  gauge->setValue(20);  // the first fifth of the arc: -220 to -168
  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, gauge, false);
  const QImage image = parent.grab().toImage();
  const QRect g = gauge->geometry();

  EXPECT_EQ(colourAt(image, g, -200, 20), QColor(Qt::black));  // the gauge's value
  // The middle of each later zone segment shows its zone colour.
  const double middles[] = {-142, -90, -38, 14};
  for (int i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(colourAt(image, g, middles[i - 1], 20),
              QColor::fromRgba(TLeg::getLegLevelColorX(i)));
  }
  // Below the arc, in the gauge's opening, and inside the ring: background.
  EXPECT_EQ(colourAt(image, g, 90, 20), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(g.center()), QColor(Qt::white));
}

// The rider's gauges draw the rest of their arc, past the value, in silver:
// over a zone ring that track is the ring itself, so the zones show there.
TEST_F(ZoneRingsTest, TheGaugesTrackGivesWayToItsZoneRing) {
  const QColor silver(0xC0, 0xC0, 0xC0);
  gauge->setValueIndicator(false);
  gauge->setCircleFillColor(Qt::black);
  gauge->setUnfinishedColor(silver);
  gauge->setValue(20);
  const QRect g = gauge->geometry();
  // Without zones the track is silver.
  auto training = startedTraining();
  TZoneRings::getMaxBPMBitmap(*training, 160, 200, -220, gauge, false);
  EXPECT_EQ(colourAt(parent.grab().toImage(), g, -90, 20), silver);

  TZoneRings::getStandardMaxBPMBitmap(160, 200, -220, gauge, false);
  const QImage image = parent.grab().toImage();
  EXPECT_EQ(colourAt(image, g, -200, 20), QColor(Qt::black));
  const double middles[] = {-142, -90, -38, 14};
  for (int i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(colourAt(image, g, middles[i - 1], 20),
              QColor::fromRgba(TLeg::getLegLevelColorX(i)));
  }
}

}  // namespace
