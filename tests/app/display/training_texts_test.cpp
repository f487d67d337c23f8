// The value texts, CSV cells and the date and device lines of a training.

#include "app/display/training_texts.h"
#include "training_test_support.h"

#include <tuple>

namespace {

// U+066A, the Arabic percent sign, not the ASCII one. The heart rate and power texts use it, while
// the oxygen texts below end in a plain %, so the two must not be swapped in expectations.
const QString kPercent = QString(QChar(0x066A));

// Changes only the two separators in a copy of the application's settings, so the shared settings
// stay as they are for the other tests.
TFormatSettings formats(QChar decimal, QChar thousands) {
  TFormatSettings settings = TAppFormats::myFormatSettings();
  settings.decimalSeparator = decimal;
  settings.thousandSeparator = thousands;
  return settings;
}

TEST(ValueTexts, WithAndWithoutReferences) {
  // Without maxBPM or ftp there is nothing to take a share of, so the texts fall back to the plain
  // number.
  TTraining none("x");
  TTraining with("x");
  with.maxBPM = 190;
  with.ftp = 250;
  // Shares are rounded to whole percent: 150 of 190 is 78.9, shown as 79. Balance counts in half
  // percent, so 102 is 51 for one side and 49 for the other. The CSV forms fill two columns, the
  // value and a formula on the value's own cell (column F, row 7) against the fixed reference
  // cell; the comma stays even when one or both are empty, which keeps later columns in place.
  const std::vector<std::pair<QString, QString>> cases = {
      {TTrainingTexts::getBPMDisplay(none, 0), ""},
      {TTrainingTexts::getBPMDisplay(none, 150), "150"},
      {TTrainingTexts::getBPMDisplay(with, 150), "150-79" + kPercent},
      {TTrainingTexts::getBPMDisplay(with, -3), ""},
      {TTrainingTexts::getWattDisplay(none, 200), "200"},
      {TTrainingTexts::getWattDisplay(with, 200), "200-80" + kPercent},
      {TTrainingTexts::getWattDisplay(with, 0), ""},
      {TTrainingTexts::getWattDisplayX(with, 200), "80" + kPercent},
      {TTrainingTexts::getWattDisplayX(none, 200), "200"},
      {TTrainingTexts::getWattDisplayX(with, 5), "2" + kPercent},  // 2.0
      {TTrainingTexts::getRPMDisplay(with, 0), ""},
      {TTrainingTexts::getRPMDisplay(with, 90), "90"},
      {TTrainingTexts::getBalanceDisplay(with, 102), "51:49"},
      {TTrainingTexts::getBalanceDisplay(with, 101), "50:50"},  // 50.5 to the even 50
      {TTrainingTexts::getBalanceDisplay(with, 0), ""},
      {TTrainingTexts::getBPMDisplayCSV(with, 150, 7, "F", "$H$2"), "150,=(F7/$H$2)*100"},
      {TTrainingTexts::getBPMDisplayCSV(none, 150, 7, "F", "$H$2"), "150,"},
      {TTrainingTexts::getBPMDisplayCSV(with, 0, 7, "F", "$H$2"), ","},
      {TTrainingTexts::getWattDisplayCSV(with, 240, 12, "C", "$I$2"), "240,=(C12/$I$2)*100"},
      {TTrainingTexts::getWattDisplayCSV(none, 240, 12, "C", "$I$2"), "240,"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(ValueTexts, OneDecimalFormsUseTheGivenSeparators) {
  TTraining training("x");
  const TFormatSettings dot = formats('.', ',');
  const TFormatSettings comma = formats(',', '.');
  // Core temperature comes in hundredths of a degree and the index after the slash in tenths: 3745
  // and 10 give 37.4 and 1.0. A temperature of 0 empties the whole text, index included.
  EXPECT_EQ(TTrainingTexts::getCoreDisplay(training, 3745, 10, dot), QString::fromUtf8("37.4\u00B0C/1.0"));
  EXPECT_EQ(TTrainingTexts::getCoreDisplayShort(training, 3745, 15, comma), "37,4/1,5");
  EXPECT_EQ(TTrainingTexts::getCoreDisplay(training, 0, 10, dot), "");
  // 64.25 lies exactly between two tenths and goes to the even one, 64.2.
  EXPECT_EQ(TTrainingTexts::getSmo2Display(training, 6425, dot), "64.2%");
  EXPECT_EQ(TTrainingTexts::getSmo2Display(training, 1234567, dot), "12,345.7%");
  EXPECT_EQ(TTrainingTexts::getSmo2Display(training, 1234567, comma), "12.345,7%");
  EXPECT_EQ(TTrainingTexts::getClimbDisplay(training, 250, comma), "2,5");
  EXPECT_EQ(TTrainingTexts::getClimbDisplay(training, -250, comma), "");
}

TEST(DateInfo, StartEndDurationAndState) {
  TTraining training("x");
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
  // With no start time the text begins with the space before the bracket, and the hours are left
  // out of a duration below one hour.
  EXPECT_EQ(TTrainingTexts::getDateInfo(training, settings), QString::fromUtf8(" [Duration: 00:00,0]\u00B0"));
  training.started = TDateTimeUtils::encodeDateTime(2024, 5, 1, 18, 4, 7);
  training.ended = TDateTimeUtils::encodeDateTime(2024, 5, 1, 19, 10, 0);
  // 3953000 ms is 1:05:53, the span from 18:04:07 to 19:10:00. Gross and net are equal here, so
  // the duration appears once; when they differ, net comes first and gross after the slash.
  training.durationBrutto = 3953000;
  training.durationNetto = 3953000;
  training.isPause = true;
  EXPECT_EQ(TTrainingTexts::getDateInfo(training, settings),
            QString::fromUtf8("2024-05-01 18:04:07.000-19:10:00.000 [Duration: 1:05:53,0]\u00B9"));
  training.durationNetto = 3600000;
  // isPause is still set, yet the mark changes from 1 to 2: stopped outranks paused, and stored
  // below outranks both.
  training.isStopped = true;
  // An end on another day is written with its date; on the same day the time alone is enough.
  training.ended = TDateTimeUtils::encodeDateTime(2024, 5, 2, 0, 10, 0);
  EXPECT_EQ(TTrainingTexts::getDateInfo(training, settings),
            QString::fromUtf8("2024-05-01 18:04:07.000-2024-05-02 00:10:00.000 "
                              "[Duration: 1:00:00,0/1:05:53,0]\u00B2"));
  training.isStored = true;
  // An end of 0 means none, so the dash goes too.
  training.ended = 0;
  EXPECT_EQ(TTrainingTexts::getDateInfo(training, settings),
            QString::fromUtf8("2024-05-01 18:04:07.000 [Duration: 1:00:00,0/1:05:53,0]\u00B3"));
}

class FakeDeviceList : public ITrainingDeviceList {
public:
  bool isEmpty() const override { return descriptions.empty(); }
  QString getDeviceDescription(TTrainingDeviceKind kind, const QString& id) const override {
    // Kind and id must both match; an empty answer stands for an unknown device.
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
  // An empty list gives no text although the training has a trainer id, and so does a null list.
  EXPECT_EQ(TTrainingTexts::getDeviceInfo(training, &list), "");
  EXPECT_EQ(TTrainingTexts::getDeviceInfo(training, nullptr), "");
  list.descriptions.emplace_back(TTrainingDeviceKind::heartbeat, "H1", "Belt");
  // One entry is enough for the line to appear, even for an unrelated device; the trainer, not in
  // the list, is shown by its id.
  EXPECT_EQ(TTrainingTexts::getDeviceInfo(training, &list), "Trainer: T1");
  training.bpmDeviceID = "H1";
  training.wattDeviceID = "P1";
  training.rpmDeviceID = "H1";  // known only as a heart-rate device
  list.descriptions.emplace_back(TTrainingDeviceKind::trainer, "T1", "Smart trainer");
  // The order is fixed and does not follow the assignments: the trainer was set first and comes
  // last.
  EXPECT_EQ(TTrainingTexts::getDeviceInfo(training, &list),
            "BPM: Belt -  Watt: P1 -  RPM: H1 -  Trainer: Smart trainer");
}

}  // namespace
