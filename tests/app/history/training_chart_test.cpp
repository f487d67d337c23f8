// The training chart: its areas, data lines, gaps, pauses and axes.

#include "app/history/training_chart.h"
#include "app/history/training_charts.h"
#include "history_test_support.h"

#include <gtest/gtest.h>

namespace {

// True only if one single segment covers the whole range, with 0.01 px tolerance; two segments
// that meet inside it don't count. Segments are expected to run left to right, and an empty list
// gives false.
bool spans(const std::vector<QLineF>& lines, double fromX, double toX) {
  for (const QLineF& line : lines)
    if (line.x1() <= fromX + 0.01 && line.x2() >= toX - 0.01) return true;
  return false;
}

TEST(TrainingChart, ChannelsStackInAreasThreePixelsApart) {
  const auto two = TTrainingChart::areas({TChartChannel::cadence, TChartChannel::power}, 600, false);
  ASSERT_EQ(two.size(), 2u);
  // Two areas share what the 3 px gap leaves: (600 - 3) / 2 = 298.5, so the second starts at 298.5
  // + 3 = 301.5.
  EXPECT_DOUBLE_EQ(two[0].height, 298.5);
  EXPECT_DOUBLE_EQ(two[1].height, 298.5);
  EXPECT_DOUBLE_EQ(two[0].top, 0);
  EXPECT_DOUBLE_EQ(two[1].top, 301.5);
  EXPECT_EQ(two[0].channels.front(), TChartChannel::power);  // power is stacked first
  // With true as the last argument all channels share one area instead of getting one each.
  const auto one = TTrainingChart::areas({TChartChannel::cadence, TChartChannel::power}, 600, true);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].channels.size(), 2u);
  EXPECT_TRUE(TTrainingChart::areas({}, 600, false).empty());
}

TEST(TrainingChart, AGapOpensThePowerLineButHeartRateRunsThroughPauses) {
  auto training = startedTraining();
  training->durationBrutto = 600000;
  addSeconds(*training, 1, 100, 200, 120);
  // For a pause addSeconds stores -1 instead of the 0 W given here, so from 100 to 129 s power has
  // no value at all while heart rate goes on.
  addSeconds(*training, 100, 130, 0, 125, -1, true);  // a pause with heart rate
  addSeconds(*training, 130, 200, 210, 130);
  addSeconds(*training, 215, 300, 220, 130);          // 15 s without any sample
  TChartOptions options;
  const auto areas = TTrainingChart::areas({TChartChannel::power, TChartChannel::heartRate},
                                           600, true);
  const TChartGeometry g = TTrainingChart::geometry(*training, areas[0], 1000, options);
  const auto power = TTrainingChart::dataLine(*training, TChartChannel::power, g);
  const auto heart = TTrainingChart::dataLine(*training, TChartChannel::heartRate, g);
  EXPECT_FALSE(spans(power, g.xOf(99000), g.xOf(130000)));
  // Points sit at the samples' start times: the last before the hole is at 199 s, the next at 215
  // s. These 16 s exceed the ten-second limit, so both lines break here.
  EXPECT_FALSE(spans(power, g.xOf(199000), g.xOf(215000)));
  EXPECT_TRUE(spans(power, g.xOf(130000), g.xOf(131000)));
  // Heart rate has to join up at both edges of the pause, into it at 100 s and out of it at 130 s.
  EXPECT_TRUE(spans(heart, g.xOf(99000), g.xOf(100000)));
  EXPECT_TRUE(spans(heart, g.xOf(129000), g.xOf(130000)));
  EXPECT_FALSE(spans(heart, g.xOf(199000), g.xOf(215000)));
  // A gap just under ten seconds stays closed.
  EXPECT_LT(g.xOf(9999), g.gapLimit());
  const auto pauses = TTrainingChart::pauses(*training, g);
  ASSERT_EQ(pauses.size(), 1u);
  // The pause reaches from the last sample before it (99 s) to the first one after it (130 s),
  // drawn 2 px narrower on each side.
  EXPECT_NEAR(pauses[0].left(), g.xOf(99000) + 2, 0.01);
  EXPECT_NEAR(pauses[0].right(), g.xOf(130000) - 2, 0.01);
}

TEST(TrainingChart, MinuteTicksFollowTheSpan) {
  const auto long42 = TTrainingChart::minuteTicks(42 * 60000, 1000);
  // 42 minutes get a tick every 5: 5, 10 … 40 make eight, and 45 would lie past the end. Index 4
  // is therefore minute 25, the one with the other dash pattern.
  ASSERT_EQ(long42.size(), 8u);
  EXPECT_EQ(long42[0].minutes, 5);
  EXPECT_EQ(long42[4].minutes, 25);
  EXPECT_TRUE(long42[4].dashDotDot);
  EXPECT_FALSE(long42[3].dashDotDot);
  EXPECT_NEAR(long42[0].x, 1000.0 * 5 / 42, 1e-9);
  const auto short9 = TTrainingChart::minuteTicks(9 * 60000, 1000);
  // At one tick per minute the last falls on the end of the span itself, and it is kept.
  ASSERT_EQ(short9.size(), 9u);
  EXPECT_EQ(short9[8].minutes, 9);
  EXPECT_EQ(TTrainingChart::tickInterval(95), 10);
  // The step widens between 95 and 100 minutes; 700 minutes at a step of 70 still give only ten
  // ticks.
  EXPECT_EQ(TTrainingChart::tickInterval(100), 15);
  EXPECT_EQ(TTrainingChart::tickInterval(700), 70);
}

TEST(TrainingChart, TheBalanceAxisIsSymmetricOnlyForOddSteps) {
  const TChartAxis odd = TTrainingChart::balanceAxis(90, 110, 9);
  EXPECT_EQ(odd.step, 2);
  // For an odd count 100 % must lie exactly in the middle, whatever the two ends are.
  EXPECT_EQ(100 - odd.min, odd.max - 100);
  const TChartAxis even = TTrainingChart::balanceAxis(90, 110, 10);
  EXPECT_EQ(even.step, 2);
  EXPECT_EQ(even.min, 90);
  // 90 to 112 in steps of 2 leaves 10 below 100 and 12 above, so 100 is off centre here.
  EXPECT_EQ(even.max, 112);  // one step further up
}

TEST(TrainingChart, TheCompressedViewGivesPausedTimeNoWidth) {
  auto training = startedTraining();
  addSeconds(*training, 1, 61, 200, -1);
  // Marks at both ends of the pause. They don't go through addSeconds, which otherwise sets
  // toDisplay, so it is set by hand.
  for (int s : {61, 660}) {
    TTrainingValue* pause = training->currentLap->trainingValueList->addPauseStart(s * 1000);
    pause->toDisplay = true;
  }
  addSeconds(*training, 661, 721, 220, -1);
  // 60 s ridden on each side of the pause make 120 s net, against 720 s on the clock.
  training->durationNetto = 120000;
  training->durationBrutto = 720000;
  TChartOptions options;
  options.compressed = true;
  options.exerciseDurationPlanned = 120;
  options.compressedMaxWatt = 300;
  const auto areas = TTrainingChart::areas({TChartChannel::power}, 600, false);
  const TChartGeometry g = TTrainingChart::geometry(*training, areas[0], 1000, options);
  EXPECT_EQ(g.spanMs, 120000);
  const auto power = TTrainingChart::dataLine(*training, TChartChannel::power, g);
  double rightmost = 0;
  for (const QLineF& line : power) rightmost = std::max(rightmost, line.x2());
  // In this view xOf takes time without pauses: 720 s less the 600 s cut out is 120 s, the right
  // end of the span.
  EXPECT_NEAR(rightmost, g.xOf(120000), 0.01);  // the last sample at 720 s lies at 120 s
  // The samples at 60 s and 661 s become neighbours at 60 s and 61 s, so one segment joins them
  // although ten minutes lie between them on the clock.
  EXPECT_TRUE(spans(power, g.xOf(60000), g.xOf(61000)));

  // Nothing but the line: no background in the compressed view.
  QImage image(1000, 600, QImage::Format_ARGB32);
  // A new QImage has undefined contents; without this fill the alpha check below would prove
  // nothing.
  image.fill(Qt::transparent);
  TTrainingChart::draw(image, *training, options);
  EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
}

TEST(TrainingChart, TwoAreasAreDrawnWithTheirBackgroundsAndAGap) {
  auto training = startedTraining();
  training->durationBrutto = 300000;
  addSeconds(*training, 1, 300, 200, -1, 90);
  QImage image(1000, 600, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  TChartOptions options;
  TTrainingChart::draw(image, *training, options);
  EXPECT_EQ(image.pixelColor(500, 150).rgba(), 0xFFFFFFFFu);  // inside the power area
  // The areas cover 0 to 298.5 and 301.5 to 600, so row 300 falls in the gap. There is no
  // heart-rate area, as the samples carry no bpm.
  EXPECT_EQ(image.pixelColor(500, 300).alpha(), 0);            // between the areas
  EXPECT_EQ(image.pixelColor(500, 450).rgba(), 0xFFFFFFFFu);  // inside the cadence area
  options.ticked[int(TChartChannel::cadence)] = false;
  // Wipes the first drawing, whose white areas could otherwise pass for the second one's.
  image.fill(Qt::transparent);
  TTrainingChart::draw(image, *training, options);
  EXPECT_EQ(image.pixelColor(500, 300).rgba(), 0xFFFFFFFFu);  // power alone fills the image
}

}  // namespace

namespace {

std::unique_ptr<TLevelCounterList> zoneTable(int rows) {
  auto list = std::make_unique<TLevelCounterList>();
  for (int i = 0; i < rows; ++i) {
    auto row = std::make_unique<TLevelCounter>();
    // The last row is open at the top so that no value is too high for the table; those before it
    // end at 60, 75, 90 … percent. Three rows give 60, 75 and open.
    row->maxPercentage = i + 1 == rows ? TLevelCounterList::kOpenTop : 60 + 15 * i;
    row->targetSeconds = 60;
    row->longName = row->shortName = "Z" + QString::number(i + 1);
    list->push_back(std::move(row));
  }
  return list;
}

TEST(TrainingCharts, ZonePicturesShareTheGridHeightByTheirRows) {
  auto training = startedTraining();
  training->durationBrutto = 300000;
  addSeconds(*training, 1, 300, 200, 130);
  training->targetBPMLevelCounterList = zoneTable(3);
  training->targetWattLevelCounterList = zoneTable(4);
  TTrainingPicturesSize size;
  size.gridHeight = 403;
  size.chartWidth = 640;
  const TTrainingPictures pictures = TTrainingCharts::prepare(*training, TChartOptions{}, size);
  EXPECT_EQ(pictures.chart.width(), 640);
  EXPECT_EQ(pictures.chart.height(), 403);
  // 403 less 3 px leaves 400 for 3 + 4 = 7 rows. The fractions are cut off: 171.4 becomes 171 for
  // heart rate, and 228.6 becomes 228 for power.
  EXPECT_EQ(pictures.bpmZones.size(), QSize(300, 171));  // 400 / 7 × 3
  EXPECT_EQ(pictures.wattZones.size(), QSize(300, 228));
  EXPECT_EQ(pictures.wattTop, 403 - 228);  // its bottom meets the grid's
  EXPECT_TRUE(pictures.bpmInfo.startsWith("BPM 1: Z1"));
  EXPECT_TRUE(pictures.available[int(TChartChannel::power)]);
  EXPECT_TRUE(pictures.available[int(TChartChannel::heartRate)]);
  // addSeconds got no rpm, so no cadence was stored or summed and the channel can't be offered.
  EXPECT_FALSE(pictures.available[int(TChartChannel::cadence)]);

  // Hidden zone pictures: the chart takes their place too.
  size.hideZones = true;
  const TTrainingPictures alone = TTrainingCharts::prepare(*training, TChartOptions{}, size);
  EXPECT_EQ(alone.chart.width(), size.chartWidthAlone);
  EXPECT_TRUE(alone.bpmZones.isNull());
}

TEST(TrainingCharts, TheEmptyStateIsDark) {
  const QImage image = TTrainingCharts::emptyState(400, 300);
  EXPECT_EQ(image.pixelColor(2, 2).rgba(), 0xFF272727u);
}

}  // namespace

namespace {

TEST(TrainingChart, TheHeatStrainIndexHasItsOwnAxis) {
  auto training = startedTraining();
  training->durationBrutto = 120000;
  for (int s = 1; s < 120; ++s) {
    // addSeconds has no parameter for these values, so each sample is added directly and the core
    // sums are kept up by hand below.
    TTrainingValue* value = training->currentLap->trainingValueList->addValues(
        s * 1000, s * 1000 + 999, -1, -1, -1, -1, 3750, 40, -1, -1, -1.0, false, "Core");
    value->toDisplay = true;
    training->core += 3750;
    training->coreCount += 1;
  }
  const auto areas = TTrainingChart::areas({TChartChannel::core}, 600, false);
  const TChartGeometry g = TTrainingChart::geometry(*training, areas[0], 1000, TChartOptions{});
  EXPECT_TRUE(g.hasHeatStrain);
  // The last argument asks for the index line instead of the core line of the same channel.
  const auto index = TTrainingChart::dataLine(*training, TChartChannel::core, g, true);
  ASSERT_FALSE(index.empty());
  // The index has its own step but shares the number of intervals with the core axis. Pixels count
  // down from max: with a max of 50 and 5 intervals of 10, a value of 40 would lie at 600 × 10 /
  // 50 = 120.
  const double range = double(g.intervals) * g.heatStrain.step;
  EXPECT_NEAR(index[0].y1(), 600 * (g.heatStrain.max - 40) / range, 1e-9);  // 4.0 in tenths
}

}  // namespace
