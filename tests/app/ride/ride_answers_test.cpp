// The answers to the start's questions about missing media files (42), the
// group host's start (48) and a start without an activated rider (102,
// 103), answered on the question panel over the ride engine's fakes.

#include "../../foundation/test_files.h"
#include "app/ride/ride_answers.h"
#include "app/shell/question_panel.h"
#include "foundation/date_time.h"
#include "foundation/string_utils.h"
#include "ride_test_support.h"

#include <QFile>

namespace {

// Stands in for the session table. A row update is only recorded and its completion callback
// parked in pending, so a test decides when the service answers and with what result.
class TTable : public IGroupSessionTable {
public:
  QStringList writes;
  TWriteDone pending;  // the service answers later
  void dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) override {
    // Only the row id and the number of values are kept: "11:4" means row 11 was written with four
    // values, without telling which.
    writes << rowId + ":" + QString::number(pairs.size());
    pending = std::move(done);
  }
  void queueHostUpdate(const QString&, const TNameValuePairs&) override {}
  int queuedUpdates() const override { return 0; }
  void dbSessionUpdateEntry(int) override {}
};

class RideAnswersTest : public RidingRig {
protected:
  void SetUp() override {
    RidingRig::SetUp();
    // The ride's questions go to the panel, as in the program.
    posts.question = [this](const QString& text, int yes, int no, std::any object) {
      panel.showQuestion(text, yes, no, std::move(object));
    };
    TRideAnswerPorts ports{state, start, view, timer, group, table, [this] { return nowMs; },
                           [this](int value) {
                             // Every result goes to the rig's field and to the panel, so a test
                             // can check both places for an answer left behind.
                             modalResultGiven = value;
                             panel.setModalResultGiven(value);
                           },
                           [this](int rider) {
                             // The rider index counts from 0. Ticking the box matters as much as
                             // recording the call, because the start that follows the answer looks
                             // for an activated rider.
                             activated << rider;
                             devices.box[size_t(rider)].rider = true;
                           },
                           [this] { return target; }, [this] { ++downloadPages; },
                           [this](int max) { downloadMax = max; }, {}};
    // Nothing is fetched. The list and the completion callback are kept, and the download ends
    // when a test calls downloadDone.
    ports.downloadFiles = [this](TNecessaryFileList files, std::function<void()> done) {
      downloaded = std::move(files);
      downloadDone = std::move(done);
    };
    answers = std::make_unique<TRideAnswers>(std::move(ports));
    // Both objects register on the panel's one router, so a click in a test reaches whichever of
    // them handles the code on display.
    answers->registerAnswers(panel.router());
    start.registerAnswers(panel.router());
    // Set after the answers are built, which works because the port returns target at the time it
    // is called. Device 0 selects the data folder, 1 and 2 the two USB folders.
    target = {settings.appPath, settings.appPathRef, dir.path() + "/usb1/", dir.path() + "/usb2/",
              0, "https://content.example.org/"};
  }
  // The question on display, or 0.
  int shownCode() {
    // A question waits as pending until it is processed, so this has to run before the display is
    // read. The Yes code serves as the question's number.
    panel.processShowPending();
    return panel.display() == TQuestionPanel::TDisplay::question ? panel.modalFollowUpYes() : 0;
  }
  // Counts the starts in the log, which shows whether an answer ran Play a second time.
  int starts() const { return int(log().filter(QRegularExpression("^Start Play ")).size()); }

  TQuestionPanel panel;
  TGroupSession group;
  TTable table;
  TDownloadTarget target;
  std::unique_ptr<TRideAnswers> answers;
  QList<int> activated;
  int downloadPages = 0;
  // -1 means the port was not called, which keeps it apart from 0, the maximum of an empty
  // download.
  int downloadMax = -1;
  TNecessaryFileList downloaded;
  std::function<void()> downloadDone;
};

// ---- a start without an activated rider ----------------------------------------------------

class NoActiveRiderTest : public RideAnswersTest {
protected:
  // Play is already clicked here, so each test begins with question 102 waiting.
  void SetUp() override {
    RideAnswersTest::SetUp();
    devices.box[0].rider = false;  // rider 1's box is not ticked
    load(workoutOf({{{60, 50}, {60, 80}}}));
    start.btPlayClick("btPlay");
  }
};

TEST_F(NoActiveRiderTest, ActivateRidesWithRiderOne) {
  ASSERT_EQ(shownCode(), 102);
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  panel.btQuestionYesClick();
  EXPECT_EQ(activated, QList<int>({0}));
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_NE(state.trainingOf(0), nullptr);
  EXPECT_EQ(starts(), 2);  // the Play that asked, and the answer's
  // Both places hold -1 again, so no given answer is left over for a later start.
  EXPECT_EQ(modalResultGiven, -1);
  EXPECT_EQ(panel.modalResultGiven(), -1);
}

// No is not a cancel here: the clock runs as after Yes, but rider 1's box stays unticked and he
// gets no training.
TEST_F(NoActiveRiderTest, StartWithoutUserRidesWithoutTrainings) {
  ASSERT_EQ(shownCode(), 102);
  panel.btQuestionNoClick();
  EXPECT_TRUE(activated.isEmpty());
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_EQ(state.trainingOf(0), nullptr);
  EXPECT_EQ(starts(), 2);
  EXPECT_EQ(panel.modalResultGiven(), -1);
}

// SetUp's Play asked 102, so 103 is put on the panel by hand. The second start counted below is
// the one that OK sets off, and index 1 is rider 2.
TEST_F(NoActiveRiderTest, OkOfTheTwoRiderQuestionActivatesRiderTwo) {
  ASSERT_EQ(shownCode(), 102);
  // The same question where a second rider is assigned.
  panel.showQuestion("Do you want to start the workout without any activated user?", 103, 103);
  ASSERT_EQ(shownCode(), 103);
  panel.btQuestionOKClick();
  EXPECT_EQ(activated, QList<int>({1}));
  EXPECT_EQ(starts(), 2);
  EXPECT_EQ(panel.modalResultGiven(), -1);
}

// ---- missing media files -----------------------------------------------------------------

TEST(MissingFileDownload, LocalNamesFollowTheDownloadDevice) {
  QTemporaryDir dir;
  const QString app = dir.path() + "/app/", data = dir.path() + "/data/";
  const QString usb1 = dir.path() + "/usb1/", usb2 = dir.path() + "/usb2/";
  // The stored names carry a placeholder and backslashes. The space and the # are there because a
  // web address must escape them while the local file name keeps them.
  const QStringList stored{"{programData}\\downloads\\media\\Song One.mp3",
                           "{appPath}\\media\\Intro#1.mp4"};
  struct TCase {
    int device;
    QStringList local;
  };
  const std::vector<TCase> cases{
      {0, {data + "downloads/media/Song One.mp3", app + "media/Intro#1.mp4"}},
      // The installation folder serves only the data folder's device.
      {1, {usb1 + "downloads/media/Song One.mp3"}},
      {2, {usb2 + "downloads/media/Song One.mp3"}}};
  for (const TCase& c : cases) {
    const TNecessaryFileList files = necessaryFilesFor(
        stored, {app, data, usb1, usb2, c.device, "https://content.example.org/"},
        TDateTimeUtils::encodeDateTime(2024, 1, 15, 9, 30, 0, 0));
    QStringList local;
    for (const TNecessaryFile& f : files) local << f.filename;
    EXPECT_EQ(local, c.local) << c.device;
    ASSERT_FALSE(files.empty());
    // The address is the base plus the path behind the placeholder, whatever the device:
    // downloads\media\Song One.mp3 gives downloads/media/Song%20One.mp3.
    EXPECT_EQ(files[0].ftpFilename, "https://content.example.org/downloads/media/Song%20One.mp3");
    EXPECT_EQ(files[0].originalFilename, stored[0]);
    EXPECT_EQ(TStringUtils::myDatetimeToStr(files[0].lastUpdate, TAppFormats::myShortFormatSettings()),
              "2024-01-15 09:30");
    // A stored name tells neither size nor duration, so both stay at -1.
    EXPECT_EQ(files[0].filesize, -1);
    EXPECT_EQ(files[0].duration, -1);
  }
  const TNecessaryFileList app0 =
      necessaryFilesFor({stored[1]}, {app, data, usb1, usb2, 0, "https://h/"}, 0);
  ASSERT_EQ(app0.size(), 1u);
  // An unescaped # would begin the address's fragment and cut the name off at "Intro", hence %23.
  EXPECT_EQ(app0[0].ftpFilename, "https://h/media/Intro%231.mp4");
}

TEST(MissingFileDownload, NamesLeadingOutOfTheirFolderAreRefused) {
  QTemporaryDir dir;
  const QString data = dir.path() + "/data/";
  // The downloads folder has to exist before the link can be created in it.
  QDir().mkpath(data + "downloads");
  QDir().mkpath(dir.path() + "/outside");
  // A link inside the data folder that points out of it.
  ASSERT_TRUE(QFile::link(dir.path() + "/outside", data + "downloads/out"));
  mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20240115_0930_Spindora.log", "1010",
             false);
  // Each name breaks the rule in its own way: parent steps at the front or further in, an absolute
  // path or a drive behind the placeholder, the link made above, no placeholder at all, and
  // nothing behind the placeholder. The second one enters downloads, then climbs two levels and
  // ends beside the data folder.
  const QStringList refused{"{programData}\\..\\..\\x",
                            "{programData}\\downloads\\..\\..\\x.mp3",
                            "{programData}\\/etc/passwd",
                            "{programData}\\C:\\Windows\\x.mp3",
                            "{programData}\\downloads\\out\\x.mp3",
                            "/etc/passwd",
                            "media\\x.mp3",
                            "{programData}\\"};
  EXPECT_TRUE(necessaryFilesFor(refused, {dir.path() + "/app/", data, {}, {}, 0, "https://h/"}, 0)
                  .empty());
  // An external device that is not set up receives nothing.
  EXPECT_TRUE(necessaryFilesFor({"{programData}\\downloads\\x.mp3"},
                                {dir.path() + "/app/", data, {}, {}, 1, "https://h/"}, 0)
                  .empty());
  // Eight refused names and the one for the device that is not set up make nine messages, so no
  // name is dropped silently.
  EXPECT_EQ(logMessages(mlog::filename())
                .filter("Download refused, the name leads outside the program's folders")
                .size(),
            refused.size() + 1);
  mlog::prepareFree();
}

class MissingFilesTest : public RideAnswersTest {
protected:
  // The missing files are named before Play is clicked, so the start asks question 42 and each
  // test only has to answer it.
  void SetUp() override {
    RideAnswersTest::SetUp();
    media.files = {"{programData}\\downloads\\media\\Song One.mp3",
                   "{programData}\\downloads\\media\\Video.mp4"};
    load(workoutOf({{{60, 50}, {60, 80}}}));
    start.btPlayClick("btPlay");
  }
};

TEST_F(MissingFilesTest, DownloadTheFilesWithPlayGreyUntilTheDownloadEnds) {
  ASSERT_EQ(shownCode(), 42);
  panel.btQuestionYesClick();
  // The answer takes the list out of the panel, so it cannot stay attached to a later question.
  EXPECT_FALSE(panel.modalResultObject().has_value());
  ASSERT_EQ(downloaded.size(), 2u);
  EXPECT_EQ(downloaded[0].filename, settings.appPathRef + "downloads/media/Song One.mp3");
  EXPECT_EQ(downloaded[1].ftpFilename, "https://content.example.org/downloads/media/Video.mp4");
  EXPECT_EQ(downloadMax, 2);
  EXPECT_EQ(downloadPages, 1);
  EXPECT_FALSE(view.buttons.playEnabled);
  EXPECT_TRUE(log().contains("disabledPlay (modalFollowUpYes=42)"));
  EXPECT_TRUE(log().contains("ModalResultObject (62)"));
  // The completion callback only gives Play back. The ride does not start by itself; the rider has
  // to press Play again.
  downloadDone();
  EXPECT_TRUE(view.buttons.playEnabled);
  EXPECT_FALSE(timer.exerciseTimerEnabled);
}

TEST_F(MissingFilesTest, StartWithoutTheFilesRidesOnce) {
  ASSERT_EQ(shownCode(), 42);
  panel.btQuestionOKClick();
  // The answer starts the ride again with the same files still missing. This flag lets that second
  // start pass the check instead of asking 42 once more.
  EXPECT_TRUE(state.skipPlaylistCheck);
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_EQ(starts(), 2);
  EXPECT_TRUE(downloaded.empty());
  EXPECT_TRUE(log().contains("ModalResultObject (50)"));
}

TEST_F(MissingFilesTest, CancelFreesTheList) {
  ASSERT_EQ(shownCode(), 42);
  // The pointer form of any_cast returns null for another type instead of throwing. The pointer
  // leads into the panel's own object, so it must not be used after the click.
  const auto* list = std::any_cast<std::shared_ptr<QStringList>>(&panel.modalResultObject());
  ASSERT_TRUE(list);
  // A weak pointer watches the list without keeping it alive; a shared copy here would make the
  // check for expiry fail.
  const std::weak_ptr<QStringList> watched = *list;
  panel.btQuestionNoClick();
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(downloaded.empty());
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  EXPECT_TRUE(log().contains("ModalResultObject (36)"));
}

TEST_F(RideAnswersTest, AnEmptyListStartsAnEmptyDownloadAndAWrongObjectNone) {
  panel.showQuestion("Download?", 42, 42, std::make_shared<QStringList>());
  ASSERT_EQ(shownCode(), 42);
  panel.btQuestionYesClick();
  // An empty list is still a valid one: the download is called with a maximum of 0 and receives
  // its completion callback.
  EXPECT_EQ(downloadMax, 0);
  EXPECT_TRUE(downloaded.empty());
  EXPECT_TRUE(downloadDone);

  // Clears what the first half left, so the checks below can only see a download started by the
  // second question.
  downloadDone = {};
  downloadMax = -1;
  // The list is attached by value here, not as a shared pointer. std::any matches the exact type,
  // so the answer finds no file list and starts nothing.
  panel.showQuestion("Download?", 42, 42, QStringList{"{programData}\\x.mp3"});
  ASSERT_EQ(shownCode(), 42);
  panel.btQuestionYesClick();
  EXPECT_FALSE(downloadDone);
  EXPECT_EQ(downloadMax, -1);
  EXPECT_TRUE(log().contains("Question 42: the attached object is no file list"));
}

TEST_F(RideAnswersTest, WithoutADownloadPlayStaysUsable) {
  TRideAnswerPorts ports{state, start, view, timer, group, table, [this] { return nowMs; },
                         {}, {}, [this] { return target; }, {}, {}, {}};
  TRideAnswers noDownload(std::move(ports));
  noDownload.downloadMissingFiles({"{programData}\\downloads\\x.mp3"});
  // With no download port nothing would ever call back to enable Play, so it must not be left
  // grey.
  EXPECT_TRUE(state.buttons.playEnabled);
  EXPECT_TRUE(log().contains("downloadFiles: not available yet"));
  EXPECT_EQ(log().filter("Download for the workout: https://content.example.org/downloads/x.mp3").size(),
            1);
}

// ---- the group host's start --------------------------------------------------------------

TEST_F(RideAnswersTest, HostStartsTheGroupOrGivesPlayBack) {
  group.hostEntity = std::make_shared<TGroupSessionEntity>();
  group.hostEntity->ID = 11;
  timer.gs.isGroupSession = true;
  timer.gs.isGroupSessionHost = true;
  load(workoutOf({{{60, 50}}}));
  start.btPlayClick("btPlay");
  ASSERT_EQ(shownCode(), 48);
  panel.btQuestionNoClick();
  EXPECT_TRUE(view.buttons.playEnabled);
  EXPECT_FALSE(view.buttons.stopEnabled);
  EXPECT_FALSE(view.buttons.pauseShown);
  EXPECT_TRUE(log().contains("enabledPlay (modalFollowUpNo=48)"));
  // Declining writes nothing to the session row, and Play can put the same question again.
  EXPECT_TRUE(table.writes.isEmpty());

  start.btPlayClick("btPlay");
  ASSERT_EQ(shownCode(), 48);
  panel.btQuestionYesClick();
  EXPECT_EQ(table.writes, QStringList({"11:4"}));
  // Sending the update is not enough: the host counts as ready only after the service has
  // confirmed the write.
  EXPECT_FALSE(timer.gs.isGroupSessionHostReady);
  ASSERT_TRUE(table.pending);
  // pending is emptied before the callback runs, so an update written from inside the callback
  // would not be lost.
  std::exchange(table.pending, {})(true, "OK");
  EXPECT_TRUE(timer.gs.isGroupSessionHostReady);
  // The group starts 10000 ms after the confirmation: with the clock at 5000 the start is at
  // 15000.
  EXPECT_EQ(timer.gs.groupSessionStartAt, nowMs + 10000);
}

TEST_F(RideAnswersTest, AHostStartTheServiceRefusedGivesPlayBack) {
  group.hostEntity = std::make_shared<TGroupSessionEntity>();
  group.hostEntity->ID = 11;
  timer.gs.isGroupSession = true;
  timer.gs.isGroupSessionHost = true;
  load(workoutOf({{{60, 50}}}));
  start.btPlayClick("btPlay");
  ASSERT_EQ(shownCode(), 48);
  panel.btQuestionYesClick();
  ASSERT_TRUE(table.pending);
  // A refused write leaves the host not ready and the start time at 0, and Play comes back so that
  // he can try again.
  std::exchange(table.pending, {})(false, "HTTP 503");
  EXPECT_FALSE(timer.gs.isGroupSessionHostReady);
  EXPECT_EQ(timer.gs.groupSessionStartAt, 0);
  EXPECT_TRUE(view.buttons.playEnabled);
  EXPECT_FALSE(view.buttons.stopEnabled);
  EXPECT_TRUE(log().contains("Prepare start for GroupSession failed: HTTP 503"));
  EXPECT_TRUE(log().contains("enabledPlay (host start not written)"));
  // Play asks again.
  start.btPlayClick("btPlay");
  EXPECT_EQ(shownCode(), 48);
}

}  // namespace
