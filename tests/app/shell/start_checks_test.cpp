// The version check of the first activation (which downloads are fetched
// again) and the rule that decides whether known devices are searched for
// at start.

#include "qt_print.h"

#include "app/shell/start_checks.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Gives a test its own log and download paths in a temporary folder and a fixed now, so file ages
// and log lines come out the same on every run.
class VersionCheckTest : public testing::Test {
protected:
  QTemporaryDir tmp;
  QDateTime now{QDate(2024, 1, 15), QTime(9, 30)};
  TVersionCheckFiles files;

  void SetUp() override {
    // The log has to be open before TVersionCheck::run, because the tests recognise the decision
    // by its log line; TearDown releases it again.
    mlog::init(TAppFormats::myFormatSettings(), tmp.filePath("20240115_0930_Spindora.log"),
               "1010", false);
    files.next = tmp.filePath("Spindora.version.next");
    files.installed = tmp.filePath("docs/Spindora.version");
    files.downloadList = tmp.filePath("downloads/Spindora.dlst.zip");
    files.startPage = tmp.filePath("downloads/startPage_EN.zip");
    files.language = "EN";
    // The files written by the cases need this folder. The docs folder is not created, since the
    // installed path is only handed on to the reader.
    QDir().mkpath(tmp.filePath("downloads"));
  }
  void TearDown() override { mlog::prepareFree(); }

  // Returns nothing because ASSERT needs a void function; a failure ends this helper but not the
  // calling test.
  static void write(const QString& file, const QByteArray& content, const QDateTime& changed) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.flush();  // a later flush would stamp the file anew
    ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
  }
  QStringList log() const { return logMessages(tmp.filePath("20240115_0930_Spindora.log")); }
};

TEST_F(VersionCheckTest, DecidesWhichDownloadsAreFetchedAgain) {
  struct TCase {
    const char* name;
    int ageHours;       // age of the downloaded version file; -1: none
    bool nextEmpty;
    bool listThere;     // the download list exists and is not empty
    bool pageThere;     // the start page exists and is not empty
    int currentList, currentPage;
    int announcedList, announcedPage;
    bool started;
    const char* line;   // the deciding log line
    int afterList, afterPage;  // the current versions afterwards
  };
  // The log shows announced/current, so (6/5) means version 6 is announced and 5 is here. A
  // missing file sets its current version to 0, which gives (5/0) and leaves 0 behind. An
  // announced 0 against 5 starts the check too, so it is not only a higher number that counts.
  const TCase cases[] = {
      {"no version file", -1, false, true, true, 5, 3, 5, 3, true, "time to check version again", 5, 3},
      {"two days old", 49, false, true, true, 5, 3, 5, 3, true, "time to check version again", 5, 3},
      {"empty version file", 1, true, true, true, 5, 3, 5, 3, true, "time to check version again", 5, 3},
      {"all current", 1, false, true, true, 5, 3, 5, 3, false,
       "Don´t need new startPage_EN.zip download (3/3)", 5, 3},
      {"one day old is recent", 47, false, true, true, 5, 3, 5, 3, false,
       "Don´t need new Spindora.dlst.zip download (5/5)", 5, 3},
      {"newer list", 1, false, true, true, 5, 3, 6, 3, true,
       "need new Spindora.dlst.zip download (6/5)", 5, 3},
      {"list missing", 1, false, false, true, 5, 3, 5, 3, true,
       "need new Spindora.dlst.zip download (5/0)", 0, 3},
      {"nothing announced", 1, false, true, true, 5, 3, 0, 3, true,
       "need new Spindora.dlst.zip download (0/5)", 5, 3},
      {"newer start page", 1, false, true, true, 5, 3, 5, 4, true,
       "need new startPage_EN.zip download (4/3)", 5, 3},
      {"start page missing", 1, false, true, false, 5, 3, 5, 3, true,
       "need new startPage_EN.zip download (3/0)", 5, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so files of the previous case have to go before this one writes
    // its own.
    for (const QString& file : {files.next, files.downloadList, files.startPage}) QFile::remove(file);
    // An age of -1 leaves the file out. With 49 hours the file dates from 13 January 08:30 and is
    // too old; with 47 hours, from 10:30 that day, it still counts as recent.
    if (c.ageHours >= 0) write(files.next, c.nextEmpty ? "" : "v", now.addSecs(-3600 * c.ageHours));
    if (c.listThere) write(files.downloadList, "zip", now);
    if (c.pageThere) write(files.startPage, "zip", now);
    TProgramVersionState versions;
    versions.currentDownloadVersion = c.currentList;
    versions.currentStartPageVersion = c.currentPage;
    int checks = 0;
    // The log grows over all cases, and several expect the same line. Looking only at what comes
    // after this count keeps an earlier case's line from passing for this one.
    const qsizetype before = log().size();
    const bool started = TVersionCheck::run(
        versions, files, now,
        [&](const QString& next, const QString& installed, const QString& language) {
          EXPECT_EQ(next, files.next);
          EXPECT_EQ(installed, files.installed);
          EXPECT_EQ(language, "EN");
          return TAnnouncedVersions{c.announcedList, c.announcedPage};
        },
        [&] { ++checks; });
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(checks, c.started ? 1 : 0);  // one update check fetches both
    EXPECT_TRUE(log().mid(before).contains(c.line)) << log().mid(before).join("\n").toStdString();
    EXPECT_EQ(versions.currentDownloadVersion, c.afterList);
    EXPECT_EQ(versions.currentStartPageVersion, c.afterPage);
  }
}

TEST_F(VersionCheckTest, AnUnreadableVersionFileIsLoggedAndTheStartGoesOn) {
  // The file is recent and not empty, so the check gets as far as the reader, which throws
  // whatever the content is.
  write(files.next, "broken", now);
  TProgramVersionState versions;
  int checks = 0;
  const bool started = TVersionCheck::run(
      versions, files, now,
      [](const QString&, const QString&, const QString&) -> TAnnouncedVersions {
        throw std::runtime_error("no version in file");
      },
      [&] { ++checks; });
  // run has to catch the exception itself: it reports no started check, and the exception's text
  // ends the log line.
  EXPECT_FALSE(started);
  EXPECT_EQ(checks, 0);
  EXPECT_TRUE(log().contains("Can´t check version number during FormActivation: no version in file"));
}

TEST(PreBLESearchTest, TickedRidersWithTickedSlotsOrAnyNamedDevice) {
  struct TCase {
    const char* name;
    TKnownDeviceSlots known;
    bool wanted;
  };
  // The first index of slotTicked is the rider, the second the slot. A tick counts only together
  // with the tick of the same rider.
  TKnownDeviceSlots rider1Trainer;
  rider1Trainer.riderTicked = {true, false};
  rider1Trainer.slotTicked[0][0] = true;
  TKnownDeviceSlots rider2Cadence;
  rider2Cadence.riderTicked = {false, true};
  rider2Cadence.slotTicked[1][3] = true;
  TKnownDeviceSlots slotOfUntickedRider;
  slotOfUntickedRider.riderTicked = {false, true};
  // The slot belongs to rider 1 but only rider 2 is ticked, so the two ticks do not add up to a
  // search.
  slotOfUntickedRider.slotTicked[0][1] = true;
  TKnownDeviceSlots tickedRiderNoSlot;
  tickedRiderNoSlot.riderTicked = {true, true};
  TKnownDeviceSlots secondPowerLabel;
  // No rider and no slot is ticked here; one named label is enough on its own.
  secondPowerLabel.slotLabels[0][2] = "Assioma";
  TKnownDeviceSlots blankLabels;
  // Labels made of spaces count as no name, so filling all of rider 2's labels with them starts no
  // search.
  blankLabels.slotLabels[1].fill("  ");
  const TCase cases[] = {
      {"nothing", {}, false},
      {"rider 1 trainer", rider1Trainer, true},
      {"rider 2 cadence", rider2Cadence, true},
      {"slot of an unticked rider", slotOfUntickedRider, false},
      {"ticked riders without slots", tickedRiderNoSlot, false},
      {"second power label", secondPowerLabel, true},
      {"blank labels", blankLabels, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(wantsPreBLESearch(c.known), c.wanted) << c.name;
}

}  // namespace
