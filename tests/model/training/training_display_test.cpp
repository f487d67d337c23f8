// Chart axes, value texts, CSV cells, the date and device lines and the
// folding of the distance ridden.

#include "training_test_support.h"

#include <thread>

namespace {

const QString kPercent = QString(QChar(0x066A));

enum class Field { bpm, watt, rpm, balance, core, coreHsi, smo2, climb };

struct AxisCase {
  const char* name;
  Field field;
  std::vector<int> values;
  std::vector<int> targets;  // target entries with these watts
  std::vector<int> expected; // empty: no axis at all
  QString sport = "BIKE";
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> values;
  for (int v = from; v <= to; v += step) values.push_back(v);
  return values;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::unique_ptr<TIntegerList> axisOf(const TTraining& training, Field field) {
  switch (field) {
    case Field::bpm: return training.getMinMaxBPM();
    case Field::watt: return training.getMinMaxWatt();
    case Field::rpm: return training.getMinMaxRPM();
    case Field::balance: return training.getMinMaxBalance();
    case Field::core: return training.getMinMaxCore();
    case Field::coreHsi: return training.getMinMaxCoreHSI();
    case Field::smo2: return training.getMinMaxSmo2();
    case Field::climb: return training.getMinMaxClimb();
  }
  return nullptr;
}

class ChartAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(ChartAxis, BoundsStepAndCount) {
  const AxisCase& c = GetParam();
  auto training = startedTraining();
  training->sportType = c.sport;
  TLap& lap = *training->currentLap;
  int ms = 0;
  for (int value : c.values) {
    TTrainingValue* sample = addSample(lap, ms, ms + 1000, -1);
    ms += 1000;
    qint32 TTrainingValue::*fields[] = {&TTrainingValue::bpm,     &TTrainingValue::watt,
                                        &TTrainingValue::rpm,     &TTrainingValue::balance,
                                        &TTrainingValue::core,    &TTrainingValue::coreHsi,
                                        &TTrainingValue::smo2,    &TTrainingValue::climb};
    sample->*fields[int(c.field)] = value;
  }
  // Pause samples count for the axes too.
  if (!c.values.empty()) lap.trainingValueList->back()->isPause = true;
  for (int watt : c.targets) {
    auto target = std::make_unique<TTrainingValue>();
    target->isTarget = true;
    target->watt = watt;
    target->wattEnd = watt == 100 ? 300 : -1;
    lap.trainingValueList->push_back(std::move(target));
  }
  const auto axis = axisOf(*training, c.field);
  if (c.expected.empty()) {
    EXPECT_EQ(axis, nullptr);
    return;
  }
  ASSERT_NE(axis, nullptr);
  const std::vector<int> got(axis->values().begin(), axis->values().end());
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChartAxis,
    ::testing::Values(
        AxisCase{"heart_rate", Field::bpm, {95, 120, 172}, {}, {80, 190, 15, 7}},
        AxisCase{"heart_rate_low", Field::bpm, {20, 60}, {}, {0, 70, 10, 7}},
        AxisCase{"power_40_values", Field::watt, concat(range(0, 380, 10), {200}), {},
                 {0, 390, 40, 9}},
        // More than 50 values: three dropouts and three spikes are trimmed.
        AxisCase{"power_trimmed", Field::watt,
                 concat(concat({0, 0, 0}, std::vector<int>(54, 200)), {1500, 1500, 1500}),
                 {180},
                 {170, 210, 5, 8}},
        // A run trims ten from the bottom once it has 16 values.
        AxisCase{"pace_trimmed", Field::watt, concat(range(200, 212), {400, 500, 600}), {},
                 {0, 230, 25, 9}, "Run"},
        AxisCase{"power_with_ramp_target", Field::watt, {}, {100}, {90, 310, 25, 8}},
        AxisCase{"power_none", Field::watt, {}, {}, {0, 0, 5, 0}},
        AxisCase{"cadence", Field::rpm, {60, 85, 110}, {}, {55, 115, 10, 6}},
        AxisCase{"cadence_spike", Field::rpm, {60, 85, 110, 350}, {}, {55, 115, 10, 6}},
        AxisCase{"core", Field::core, {3700, 3800, 3900}, {}, {3695, 3905, 25, 8}},
        AxisCase{"oxygen_small", Field::smo2, {10, 25}, {}, {6, 30, 3, 8}},
        AxisCase{"balance_narrow", Field::balance, {96, 104}, {}, {90, 110, 2, 10}},
        AxisCase{"balance_wide", Field::balance, {80, 104}, {}, {80, 120, 4, 10}},
        AxisCase{"climb_none", Field::climb, {}, {}, {-1, 0, 1, 1}},
        // Values below 0 are no values: the axis starts at 0.
        AxisCase{"climb", Field::climb, {-200, 300}, {}, {0, 300, 30, 10}},
        AxisCase{"heat_strain", Field::coreHsi, {0}, {}, {-10, 90, 10, 10}},
        AxisCase{"heat_strain_none", Field::coreHsi, {}, {}, {}}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TFormatSettings formats(QChar decimal, QChar thousands) {
  TFormatSettings settings = TAppFormats::myFormatSettings();
  settings.decimalSeparator = decimal;
  settings.thousandSeparator = thousands;
  return settings;
}

TEST(ValueTexts, WithAndWithoutReferences) {
  TTraining none("x");
  TTraining with("x");
  with.maxBPM = 190;
  with.ftp = 250;
  const std::vector<std::pair<QString, QString>> cases = {
      {none.getBPMDisplay(0), ""},
      {none.getBPMDisplay(150), "150"},
      {with.getBPMDisplay(150), "150-79" + kPercent},
      {with.getBPMDisplay(-3), ""},
      {none.getWattDisplay(200), "200"},
      {with.getWattDisplay(200), "200-80" + kPercent},
      {with.getWattDisplay(0), ""},
      {with.getWattDisplayX(200), "80" + kPercent},
      {none.getWattDisplayX(200), "200"},
      {with.getWattDisplayX(5), "2" + kPercent},  // 2.0
      {with.getRPMDisplay(0), ""},
      {with.getRPMDisplay(90), "90"},
      {with.getBalanceDisplay(102), "51:49"},
      {with.getBalanceDisplay(101), "50:50"},  // 50.5 to the even 50
      {with.getBalanceDisplay(0), ""},
      {with.getBPMDisplayCSV(150, 7, "F", "$H$2"), "150,=(F7/$H$2)*100"},
      {none.getBPMDisplayCSV(150, 7, "F", "$H$2"), "150,"},
      {with.getBPMDisplayCSV(0, 7, "F", "$H$2"), ","},
      {with.getWattDisplayCSV(240, 12, "C", "$I$2"), "240,=(C12/$I$2)*100"},
      {none.getWattDisplayCSV(240, 12, "C", "$I$2"), "240,"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(ValueTexts, OneDecimalFormsUseTheGivenSeparators) {
  TTraining training("x");
  const TFormatSettings dot = formats('.', ',');
  const TFormatSettings comma = formats(',', '.');
  EXPECT_EQ(training.getCoreDisplay(3745, 10, dot), QString::fromUtf8("37.4\u00B0C/1.0"));
  EXPECT_EQ(training.getCoreDisplayShort(3745, 15, comma), "37,4/1,5");
  EXPECT_EQ(training.getCoreDisplay(0, 10, dot), "");
  EXPECT_EQ(training.getSmo2Display(6425, dot), "64.2%");
  EXPECT_EQ(training.getSmo2Display(1234567, dot), "12,345.7%");
  EXPECT_EQ(training.getSmo2Display(1234567, comma), "12.345,7%");
  EXPECT_EQ(training.getClimbDisplay(250, comma), "2,5");
  EXPECT_EQ(training.getClimbDisplay(-250, comma), "");
}

TEST(DateInfo, StartEndDurationAndState) {
  TTraining training("x");
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
  EXPECT_EQ(training.getDateInfo(settings), QString::fromUtf8(" [Duration: 00:00,0]\u00B0"));
  training.started = TDateTimeUtils::encodeDateTime(2024, 5, 1, 18, 4, 7);
  training.ended = TDateTimeUtils::encodeDateTime(2024, 5, 1, 19, 10, 0);
  training.durationBrutto = 3953000;
  training.durationNetto = 3953000;
  training.isPause = true;
  EXPECT_EQ(training.getDateInfo(settings),
            QString::fromUtf8("2024-05-01 18:04:07.000-19:10:00.000 [Duration: 1:05:53,0]\u00B9"));
  training.durationNetto = 3600000;
  training.isStopped = true;
  training.ended = TDateTimeUtils::encodeDateTime(2024, 5, 2, 0, 10, 0);
  EXPECT_EQ(training.getDateInfo(settings),
            QString::fromUtf8("2024-05-01 18:04:07.000-2024-05-02 00:10:00.000 "
                              "[Duration: 1:00:00,0/1:05:53,0]\u00B2"));
  training.isStored = true;
  training.ended = 0;
  EXPECT_EQ(training.getDateInfo(settings),
            QString::fromUtf8("2024-05-01 18:04:07.000 [Duration: 1:00:00,0/1:05:53,0]\u00B3"));
}

class FakeDeviceList : public ITrainingDeviceList {
public:
  bool isEmpty() const override { return descriptions.empty(); }
  QString getDeviceDescription(TTrainingDeviceKind kind, const QString& id) const override {
    for (const auto& [k, i, description] : descriptions)
      if (k == kind && i == id) return description;
    return {};
  }
  std::vector<std::tuple<TTrainingDeviceKind, QString, QString>> descriptions;
};

TEST(DeviceInfo, NamesTheDevicesUsed) {
  TTraining training("x");
  training.trainerDeviceID = "T1";
  FakeDeviceList list;
  EXPECT_EQ(training.getDeviceInfo(&list), "");
  EXPECT_EQ(training.getDeviceInfo(nullptr), "");
  list.descriptions.emplace_back(TTrainingDeviceKind::heartbeat, "H1", "Belt");
  EXPECT_EQ(training.getDeviceInfo(&list), "Trainer: T1");
  training.bpmDeviceID = "H1";
  training.wattDeviceID = "P1";
  training.rpmDeviceID = "H1";  // known only as a heart-rate device
  list.descriptions.emplace_back(TTrainingDeviceKind::trainer, "T1", "Smart trainer");
  EXPECT_EQ(training.getDeviceInfo(&list),
            "BPM: Belt -  Watt: P1 -  RPM: H1 -  Trainer: Smart trainer");
}

// Speed readings arrive on the service thread while the clock tick folds
// them: no metre may be lost or counted twice.
TEST(CumulateDistance, ConcurrentReadingsAndFolding) {
  auto training = startedTraining();
  constexpr int kReadings = 3000;
  std::thread service([&training] {
    for (int i = 0; i < kReadings; ++i) {
      auto reading = std::make_unique<TMySpeed>();
      reading->lastDistance = 2.5;
      reading->millis = 250;
      training->addSpeed(reading, true, false, at(i * 250));
    }
  });
  for (int tick = 0; tick < 300; ++tick) training->cumulateDistance(false, at(tick * 100));
  service.join();
  training->cumulateDistance(false, at(kReadings * 250));
  EXPECT_DOUBLE_EQ(training->distance, kReadings * 2.5);
  EXPECT_DOUBLE_EQ(training->currentLap->distance, kReadings * 2.5);
  EXPECT_EQ(training->speedDuration, kReadings * 250);
}

}  // namespace
