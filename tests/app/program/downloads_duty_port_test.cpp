// The display worker's downloads port on the real downloads page: the
// engine's list request after a start-page content code shows the
// catalogue filtered to the code, each row's content type told under it,
// or reports the unknown code (not while an event race is open); the code
// is given back to the code box either way.

#include "app/display/recording_duty_ports.h"
#include "app/display/ride_duties.h"
#include "app/downloads/downloads_page.h"
#include "app/program/downloads_duty_port.h"
#include "app/shell/rider_display_worker.h"
#include "foundation/file_utils.h"
#include "model/training/training_upload_list.h"
#include "qt_print.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A catalogue of the music package, the video package and one workout,
// none of their files on disk yet.
QStringList catalogue() {
  QStringList lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Spindora>",
                    "  <SpindoraDownloadlist version=\"12\">"};
  for (const QString code : {"music", "video", "h1"}) {
    const QString file = "{programData}\\downloads\\exercises\\Free\\" + code + ".sptx";
    lines << "    <entry>" << "      <name>" + code + " name</name>" << "      <code>" + code + "</code>"
          << "      <sportType>Road</sportType>" << "      <filename>" + file + "</filename>"
          << "      <filelist>"
          << "        <file lastUpdate=\"2024-03-01 10:00\" size=\"1.024\" name=\"" + file + "\"/>"
          << "      </filelist>" << "    </entry>";
  }
  lines << "  </SpindoraDownloadlist>" << "</Spindora>";
  return lines;
}

class DownloadsDutyPortTest : public ::testing::Test {
protected:
  DownloadsDutyPortTest() {
    host.resize(1600, 900);
    TFileUtils::writeFile2(dir.path() + "/list.dlst", catalogue());
    TDownloadsPageHooks h;
    h.readArgs = [this] {
      TDownloadListRead args;
      args.filename = dir.path() + "/list.dlst";
      args.appPath = dir.path() + "/app/";
      args.programData = dir.path() + "/";
      args.sportType = "Road";
      return args;
    };
    h.downloadCode = [this] { return port.code(); };
    page.setHooks(std::move(h));
    port.setCodePorts({[this] { return code; },
                       [this] {
                         ++resets;
                         code.clear();
                       },
                       [this] { return raceOpen; }});
  }
  TRideDutyPorts portsOnThePage() {
    TRideDutyPorts ports = fake.ports();
    ports.downloads = &port;
    return ports;
  }
  QStringList codeColumn() {
    QStringList codes;
    for (int r = 0; r < page.model().rowCount(); ++r)
      if (page.model().passes(r)) codes << page.model().cell(r, TDownloadsGrid::kCodeColumn);
    return codes;
  }

  QTemporaryDir dir;
  QWidget host;
  TDownloadsPage page{&host};
  bool differentSports = false, raceOpen = false;
  QString code;
  int resets = 0;
  TDownloadsDutyPort port{page, [this] { return differentSports; }};
  qint64 clock = 1'000'000;
  TRiderDisplayWorker worker{[this] { return clock; }};
  TRecordingDutyPorts fake;
  TTrainingUploadList uploads;
  TRideDuties duties{worker, portsOnThePage(), uploads};
};

}  // namespace

TEST_F(DownloadsDutyPortTest, AContentCodeListsItsPackageWithItsContentTypeUnderIt) {
  code = "music";
  port.listRequested(duties);
  EXPECT_EQ(page.tag(), "CODE");
  ASSERT_EQ(page.model().rowCount(), 2);
  EXPECT_EQ(page.model().cell(0, TDownloadsGrid::kCodeColumn), "music");
  EXPECT_EQ(page.model().cell(1, 0), "only the workout with all necessary files (e.g. gpx-data)");
  EXPECT_TRUE(page.model().cell(1, TDownloadsGrid::kCodeColumn).isEmpty());
  // Nothing reported; the code went back to the box.
  EXPECT_TRUE(fake.calls.isEmpty()) << fake.calls.join("; ").toStdString();
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(duties.state.showDownloadList);
}

TEST_F(DownloadsDutyPortTest, AnUnknownCodeIsReportedUnlessAnEventRaceIsOpen) {
  const QString unknown = "inform 1 The code metro  is not existing in our database.";
  const QString hint = "|Hint: Perhaps you need to select the user profil with the correct type of sport first.";
  struct TCase {
    bool race, sportsDiffer;
    QStringList calls;
  };
  const TCase cases[] = {{false, false, {unknown, "showStartPage"}},
                         {false, true, {unknown + hint, "showStartPage"}},
                         {true, false, {}}};
  for (const TCase& c : cases) {
    fake.calls.clear();
    resets = 0;
    raceOpen = c.race;
    differentSports = c.sportsDiffer;
    code = "metro";
    port.listRequested(duties);
    EXPECT_EQ(fake.calls, c.calls) << c.race << c.sportsDiffer;
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(codeColumn().isEmpty());
  }
}

TEST_F(DownloadsDutyPortTest, WithoutACodeTheListShowsNoPackageAndTheBoxKeepsItsState) {
  page.btDownloadsUpdateFilterChange(0, false);  // "All (All)"
  port.listRequested(duties);
  EXPECT_EQ(page.tag(), "DW");
  // The packages are listed for their own code only.
  EXPECT_EQ(codeColumn(), QStringList{"h1"});
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(fake.calls.isEmpty());
}

TEST_F(DownloadsDutyPortTest, ThePortAnswersForAnOpenEventRace) {
  EXPECT_FALSE(port.eventRaceOpen());
  raceOpen = true;
  EXPECT_TRUE(port.eventRaceOpen());
  // Without the code box (it goes before the page) nothing is asked.
  port.setCodePorts({});
  EXPECT_FALSE(port.eventRaceOpen());
  EXPECT_TRUE(port.code().isEmpty());
  port.resetDownloadCode();
  EXPECT_EQ(resets, 0);
}
