// Time in zones and the FTP a test workout measured.

#include "app/history/ftp_test_result.h"
#include "app/history/zone_picture.h"
#include "training_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using TBests = std::map<int, int>;

TFtpTestEstimate::TBest lookup(const TBests& bests) {
  return [bests](int windowMs) {
    const auto it = bests.find(windowMs);
    return it == bests.end() ? 0 : it->second;
  };
}

TFtpTestResult estimate(const QString& code, const TBests& bests, bool ended = true) {
  return TFtpTestEstimate::of(code, ended, lookup(bests), lookup({}));
}

TEST(FtpTestEstimate, EachTestCodeHasItsRule) {
  struct TCase {
    QString code;
    TBests bests;
    int expected;
  };
  const TCase cases[] = {
      {"rampt", {{60000, 400}}, 300},
      {"ftpfs", {{600000, 290}}, 261},
      {"cpwkt", {{1200000, 300}}, 285},
      {"cpski", {{1200000, 250}}, 238},  // 237.5: halves go to the even neighbour
      {"cpswt", {{60000, 420}, {300000, 300}}, 270},
      // r = 1000 / 285 = 3.51: 91 % of the 20-minute power.
      {"diysd", {{20000, 1000}, {1200000, 300}}, 273},
      {"diysd", {{20000, 600}, {1200000, 300}}, 285},  // r 2.1: 95 %
      {"diysd", {{20000, 855}, {1200000, 300}}, 279},  // r 3.0: 93 %
      {"other", {{1200000, 300}}, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(estimate(c.code, c.bests).estimate, c.expected) << c.code.toStdString();
  EXPECT_EQ(estimate("rampt", {{60000, 400}}, false).estimate, -1);  // not ended
  EXPECT_EQ(estimate("diysd", {{20000, 1000}}).estimate, 0);        // no 20-minute power
}

TEST(FtpTestEstimate, StoredTestsReadTheStoredBestsAndSomeCarryARecord) {
  const TBests stored{{1200000, 300}, {300000, 320}, {60000, 400}, {5000, 900}, {20000, 700}};
  const TFtpTestResult adaptive =
      TFtpTestEstimate::of("ftpad", true, lookup({}), lookup(stored));
  EXPECT_EQ(adaptive.record, (std::vector<int>{285, 0, 300, 320, 400, 900}));
  const TFtpTestResult vo2 = TFtpTestEstimate::of("ftpvo", true, lookup({}), lookup(stored));
  EXPECT_EQ(vo2.record, (std::vector<int>{300, 1, 1, 700, 1, 1}));
  const TFtpTestResult self = estimate("diysd", {{20000, 1000}, {1200000, 300}, {240000, 350}});
  EXPECT_EQ(self.record, (std::vector<int>{273, 1, 300, 350, 1000, 0}));
  EXPECT_FALSE(estimate("rampt", {{60000, 400}}).hasRecord());
  EXPECT_FALSE(TFtpTestEstimate::of("ftpad", true, lookup({}), lookup({})).hasRecord());
}

TEST(FtpTestEstimate, ATrainingIsEstimatedFromItsSamplesOnceEnded) {
  auto training = startedTraining();
  training->exerciseOriginalCode = "rampt";
  TLap& lap = *training->currentLap;
  lap.targetWatt = 250;  // a step at FTP: the ramp was ridden
  for (int s = 1; s < 130; ++s) addSample(lap, s * 1000, s * 1000 + 999, s < 60 ? 200 : 400);
  EXPECT_EQ(TFtpTestEstimate::of(*training).estimate, -1);
  training->ended = at(120000);
  EXPECT_EQ(TFtpTestEstimate::of(*training).estimate, 300);
}

// The bundled Ramp-Test for a rider at FTP 250: five minutes' warm-up at
// 125 W, then one-minute steps from 150 W up by 25 W. The rider holds each
// target and stops after `seconds`.
std::unique_ptr<TTraining> rampRide(int seconds, int ftp = 250) {
  auto training = startedTraining(190, ftp);
  training->exerciseOriginalCode = "rampt";
  std::vector<int> targets{125};
  for (int step = 150; step <= 500; step += 25) targets.push_back(step);
  int legStart = 0;
  for (size_t leg = 0; leg < targets.size() && legStart < seconds; ++leg) {
    if (leg > 0) {
      training->lapList.push_back(std::make_unique<TLap>(0, qint64(legStart) * 1000));
      training->currentLap = training->lapList.back().get();
    }
    TLap& lap = *training->currentLap;
    lap.targetWatt = targets[leg];
    lap.wattMode = true;
    const int legEnd = std::min(legStart + (leg == 0 ? 300 : 60), seconds);
    for (int s = legStart; s < legEnd; ++s) addSample(lap, s * 1000, s * 1000 + 999, targets[leg]);
    legStart = legEnd;
  }
  training->ended = at(qint64(seconds) * 1000);
  return training;
}

TEST(FtpTestEstimate, ARampTestOffersAnFtpOnlyOnceTheRampWasRidden) {
  struct TCase {
    const char* what;
    int seconds, ftp;
    int bestMinute;  // the last full step's power; -1: no offer
  };
  const TCase cases[] = {
      // 75 % of the warm-up's 125 W would offer 94.
      {"stopped in the warm-up", 240, 250, -1},
      {"stopped on the first steps below FTP", 300 + 3 * 60 + 30, 250, -1},
      {"stopped after the step at FTP", 300 + 5 * 60, 250, 250},
      {"stopped mid-ramp", 300 + 7 * 60, 250, 300},
      {"ridden to the end", 300 + 15 * 60, 250, 500},
      // Without an FTP any step above the warm-up counts.
      {"no FTP, warm-up only", 200, 0, -1},
      {"no FTP, first step ridden", 300 + 60, 0, 150},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto training = rampRide(c.seconds, c.ftp);
    const int estimate = TFtpTestEstimate::of(*training).estimate;
    if (c.bestMinute < 0) {
      EXPECT_EQ(estimate, -1);
      continue;
    }
    // Three quarters of the best minute, which is the last full step's.
    const int best = training->getMaxWattMin(60000);
    EXPECT_NEAR(best, c.bestMinute, 2);
    EXPECT_EQ(estimate, roundEven(best * 0.75));
  }
}

TEST(FtpTestEstimate, AManualLapInTheWarmUpIsNoRamp) {
  auto training = rampRide(200);
  training->lapList.push_back(std::make_unique<TLap>(0, 200000));
  training->currentLap = training->lapList.back().get();
  training->currentLap->targetWatt = 125;
  for (int s = 200; s < 290; ++s) addSample(*training->currentLap, s * 1000, s * 1000 + 999, 125);
  training->ended = at(290000);
  EXPECT_EQ(TFtpTestEstimate::of(*training).estimate, -1);
}

std::unique_ptr<TLevelCounterList> zones(const std::vector<std::pair<int, int>>& seconds) {
  auto list = std::make_unique<TLevelCounterList>();
  int percent = 55;
  for (const auto& [target, actual] : seconds) {
    auto row = std::make_unique<TLevelCounter>();
    row->targetSeconds = target;
    row->actualSeconds = actual;
    row->maxPercentage = percent;
    row->longName = "Zone" + QString::number(list->size() + 1);
    row->shortName = "Z" + QString::number(list->size() + 1);
    percent += 20;
    list->push_back(std::move(row));
  }
  list->back()->maxPercentage = TLevelCounterList::kOpenTop;
  return list;
}

TEST(ZonePicture, TrailingEmptyRowsAreLeftOutFromTheFourthOn) {
  EXPECT_EQ(TZonePicture::rowsShown(
                *zones({{0, 30}, {600, 500}, {900, 1000}, {300, 200}, {0, 0}, {5, 0}, {0, 4}})),
            4);
  EXPECT_EQ(TZonePicture::rowsShown(
                *zones({{0, 30}, {600, 500}, {900, 1000}, {300, 200}, {0, 0}, {5, 0}, {9, 0}})),
            7);
  EXPECT_EQ(TZonePicture::rowsShown(*zones({{0, 0}, {0, 0}, {0, 0}, {0, 0}})), 3);
}

TEST(ZonePicture, LegendsListZonesWithLimitsAndTheEstimate) {
  auto list = zones({{60, 60}, {60, 60}, {60, 60}});
  const TZoneLegend power = TZonePicture::legend(*list, 3, TZoneKind::power, 200, 273);
  EXPECT_EQ(power.longText,
            "Watt 1: Zone1 (<=110) - Watt 2: Zone2 (<=150) - Watt 3: Zone3 - Your FTP is ~273 Watt");
  EXPECT_EQ(power.shortText, "Watt 1: Z1 - 2: Z2 - 3: Z3 - Your FTP is ~273 Watt");
  const TZoneLegend heart = TZonePicture::legend(*list, 3, TZoneKind::heartRate, 180, 273);
  EXPECT_EQ(heart.shortWithLimits, "BPM 1: Z1 (<=99) - BPM 2: Z2 (<=135) - BPM 3: Z3");

  // A run's pace zones and estimate in m:ss; a fixed limit wins over the share.
  (*list)[1]->maxValue = 270;
  const TZoneLegend pace = TZonePicture::legend(*list, 3, TZoneKind::pace, 240, 240);
  EXPECT_EQ(pace.longText,
            "Pace 1: Zone1 (<=7:16) - Pace 2: Zone2 (<=4:30) - Pace 3: Zone3 - Your FTPa is ~4:00");
  EXPECT_EQ(TZonePicture::legend(*list, 3, TZoneKind::power, 200, 0).longText.contains("FTP"),
            false);

  EXPECT_EQ(TZonePicture::fitLegend(power, 1000, 12), power.longText);
  EXPECT_EQ(TZonePicture::fitLegend(power, 450, 12), power.shortWithLimits);
  EXPECT_EQ(TZonePicture::fitLegend(power, 10, 12), power.shortText);
}

TEST(ZonePicture, ShareBarsFitTheWidth) {
  auto list = zones({{600, 600}, {0, 2400}, {1800, 0}});
  const double e = TZonePicture::sharePixels(*list, 3, 300);
  EXPECT_GT(e, 0);
  EXPECT_LE(80 * e * 1.05, 300);  // the 80 % share of the ridden time fits
  EXPECT_EQ(TZonePicture::sharePixels(*zones({{0, 60}, {0, 60}, {0, 0}}), 3, 300), -1);
}

TEST(ZonePicture, BarsAreDrawnInTheLevelColours) {
  auto list = zones({{600, 600}, {0, 0}, {0, 0}});
  QImage image(300, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  TZonePicture::draw(image, *list, TZoneKind::power, THistoryLook{}, 12, 10);
  // Row 1 of 3 is 100 px high: its actual time bar starts at y 8, 300 / 1.2 = 250 px wide.
  const QColor inside = image.pixelColor(200, 20);
  EXPECT_EQ(inside.rgba(), QColor::fromRgba(TLeg::getLegLevelColorX(0)).rgba());
  EXPECT_EQ(image.pixelColor(280, 20).rgba(), 0xFFFFFFFFu);  // beyond the bar: background
  // Rows 2 and 3 have no time: no bar there.
  EXPECT_EQ(image.pixelColor(100, 150).rgba(), 0xFFFFFFFFu);
}

TEST(ZonePicture, NoBarRunsUnderTheRowLabels) {
  // A ride that spent 86 % of its time in the first zone against 45 % planned: the widest
  // share bar of a narrow picture.
  auto list = zones({{450, 860}, {90, 140}, {460, 0}});
  const int w = 150, h = 300, fontSize = 12;
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  TZonePicture::draw(image, *list, TZoneKind::power, THistoryLook{}, fontSize, 10);
  // The labels stand upright, centred on x = w - 30, one font size either side.
  for (int row = 0; row < 3; ++row) {
    const QRgb opaque = QColor::fromRgba(TLeg::getLegLevelColorX(row)).rgba();
    bool barInRow = false;
    for (int y = row * 100; y < (row + 1) * 100; ++y) {
      for (int x = 0; x < w; ++x) {
        if (image.pixel(x, y) != opaque) continue;
        barInRow = true;
        EXPECT_LT(x, w - 30 - fontSize) << "row " << row << " y " << y;
        if (x >= w - 30 - fontSize) break;
      }
    }
    EXPECT_EQ(barInRow, row < 2) << row;
  }
}

}  // namespace
