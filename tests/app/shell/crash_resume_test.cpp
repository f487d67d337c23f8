// Finding and opening the journals a crash left, on journals written by the
// training record: whose journal is offered, which ones are dropped, the
// workout loaded again, and the failures: a deleted workout (2765) and a
// journal that cannot be read (2368, with a zip of the journal, the
// workout, its route and the last logs, mailed only with the rider's
// consent). No journal is deleted on the way.

#include "app/shell/crash_resume.h"
#include "foundation/email_utils.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/training/crash_journal.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/training.h"
#include "platform/mail/curl_mail_transport.h"
#include "qt_print.h"
#include "run_program.h"
#include "smtp_test_server.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The ride's part: reads each journal into a training as the ride does.
struct TReadingRide : ICrashResumeRide {
  // Returned by trainingRunning(), so a test can flip it between two checks on the same
  // TCrashResume.
  bool running = false;
  QStringList routes;
  std::vector<int> rebuiltRiders;
  // Not reset between passes of a test, so a second unreadable journal makes it 2.
  int discards = 0;
  bool trainingRunning() const override { return running; }
  // Walks both rider slots and reads each filled one into a training. The index is recorded only
  // after initTrainingFromCrashFile has returned, so a journal whose reading throws never shows up
  // in rebuiltRiders.
  bool rebuild(const TResumeJournals& journals, bool) override {
    for (int r = 0; r < 2; ++r) {
      if (!journals[size_t(r)]) continue;
      // A fresh training for each journal, so nothing read for rider 0 can leak into rider 1.
      TTraining training(QString{});
      TWorkoutInfo position;
      QList<qint64> firstTimes;
      QStringList startTimes;
      TTrainingGPXValueListList parts{QString()};
      QString lastGpx;
      // The loop counts riders from 0, but the reader is given a rider number from 1, hence r + 1
      // at the end.
      training.initTrainingFromCrashFile(journals[size_t(r)]->lines,
                                         TAppFormats::myFormatSettings(), position, firstTimes,
                                         startTimes, parts, lastGpx, r + 1);
      rebuiltRiders.push_back(r);
    }
    return true;
  }
  void discard() override { ++discards; }
  QStringList routeFiles() const override { return routes; }
};

// Builds a small data folder below a temporary directory and gives TCrashResume ports that record
// their calls in the members below. The ports look up ids, ticked and consent when they are
// called, so a test may change these after SetUp.
class CrashResumeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // QFile does not create missing folders, so the log folder has to exist before the loop opens
    // files in it.
    QDir().mkpath(logs());
    // Creates the trainings folder together with the sub-folder that the first test renames a
    // journal into.
    QDir().mkpath(trainings() + "old");
    // Four older logs, more than the support zip takes: the unreadable-journal test expects just
    // the last two of them, next to the current log.
    for (const char* name : {"20240110_0900", "20240111_0900", "20240112_0900", "20240113_0900"}) {
      QFile log(logs() + name + "_Spindora.log");
      ASSERT_TRUE(log.open(QIODevice::WriteOnly));
      log.write("a log\n");
    }
    // The running log carries the latest time in its name, so it sorts after the four above and
    // comes last in the expected zip.
    mlog::init(TAppFormats::myFormatSettings(), logs() + "20240115_0930_Spindora.log", "1010",
               false);
    QDir().mkpath(root() + "myExercises");
    QFile workout(workoutFile());
    ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
    // A stub is enough, because the loadWorkout port below only notes the path and never parses
    // the file.
    workout.write("<Spindora/>");
    TCrashResumePorts p;
    p.ride = &ride;
    p.trainingsFolder = [this] { return trainings(); };
    p.riderId = [this](int r) { return ids[size_t(r)]; };
    p.riderSport = [](int) { return QStringLiteral("Road"); };
    p.riderTicked = [this](int r) { return ticked[size_t(r)]; };
    p.switchRiderOff = [this](int r) { switchedOff.push_back(r); };
    // Maps a stored path to the disk: "{programData}\myExercises\Hills.sptx" becomes root() +
    // "myExercises/Hills.sptx". The placeholder goes together with its backslash because root()
    // already ends with a slash. A missing file gives an empty string, which is how a deleted
    // workout becomes visible to the code under test.
    p.resolveFile = [this](const QString& stored) {
      QString path = stored;
      path.replace("{programData}\\", root()).replace('\\', '/');
      return QFile::exists(path) ? path : QString();
    };
    // An empty file name stands for the free training and is noted in words, so the list tells it
    // from a real workout. Loading always succeeds here.
    p.loadWorkout = [this](const QString& file, const QString&) {
      loaded << (file.isEmpty() ? QStringLiteral("free training") : file);
      return true;
    };
    p.showInfo = [this](const QString& text, TInfoType type) { infos.push_back({text, type}); };
    p.showRide = [this] { ++rideShown; };
    p.buttonChanged = [this] { ++buttonChanges; };
    p.logsFolder = [this] { return logs(); };
    p.automatedSendLogs = [this] { return consent; };
    // Goes through the real TEMailUtils, so a test that gives consent must first set a transport
    // and settings. The last address is the one the mail test looks for in the reply-to header.
    p.mailSupport = [](const QString& subject, const QString& body, const QString& attachment) {
      TEMailUtils::sendEmail("support@spindora.test", subject, body, attachment, false, true, "",
                             "", 0, 0, "anna@spindora.test");
    };
    resume = std::make_unique<TCrashResume>(std::move(p));
  }
  void TearDown() override { mlog::prepareFree(); }

  // The folder helpers end with a slash, so file names can be appended directly.
  QString root() const { return dir.path() + "/data/"; }
  QString logs() const { return root() + "logs/"; }
  QString trainings() const { return root() + "myTrainings/"; }
  QString workoutFile() const { return root() + "myExercises/Hills.sptx"; }

  // A journal as a training writes it: samples of a ride on the workout
  // (empty: a free training), in the trainings folder or a sub-folder.
  QString writeJournal(const QString& riderId, int samples, const QString& workout,
                       const QString& folder = {}) {
    TTraining t(riderId, "Anna", "", "", "", "", "Hills", 185, 250, 650, 1700, nullptr, false,
                nullptr);
    // 2024-01-15 09:30 UTC in milliseconds, the same time as in the name of the running log.
    qint64 now = 1705311000000;
    // Both clocks read now by reference, so moving that one variable moves local and UTC time
    // together and the test never waits for real time.
    t.clock = [&now] { return TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(now)); };
    t.utcClock = [&now] { return now; };
    t.exerciseFilename = workout;
    t.startTicks(0, false);
    t.markStarted();
    // Each pass is one second of riding: 20 samples give 20 seconds with 150 to 169 watts. With 0
    // samples the loop is skipped and the journal holds no ride.
    for (int i = 0; i < samples; ++i) {
      // The time moves before the sample is added, so the first one lies one second after the
      // start and no two share a time.
      now += 1000;
      t.addWatt(150 + i, -1, t.now());
      t.tickAt(t.now());
      t.combineValues(false, 5);
    }
    t.combineValues(true, 5);
    TWorkoutInfo position;
    position.curSeqNr = position.curLegNr = position.curLoopNr = 0;
    // The journal is created only after the samples exist. The second argument is true just when
    // no workout was given, that is for a free training.
    EXPECT_TRUE(t.initCrashFile(true, workout.isEmpty(), trainings() + folder, 0,
                                std::make_unique<TWorkoutInfo>(position), root() + "app/", root(),
                                {}, {}));
    // Copied before the member is cleared, as the caller still needs the path.
    const QString file = t.crashFilename;
    t.crashFilename.clear();  // the crash: nothing more is written or deleted
    return file;
  }
  // Gives bare file names, so a test that compares them checks how a journal is called but not
  // which folder it lies in.
  QStringList journalsOnDisk() const {
    QStringList files;
    for (const QString& f : TCrashResume::listJournals(trainings())) files << QFileInfo(f).fileName();
    return files;
  }

  // Members are destroyed in reverse order: resume goes first, while the ride and the lists its
  // ports point to still exist, and the folder goes last.
  QTemporaryDir dir;
  // Ids carry braces, while the journal names expected by the tests do not: "{ANNA-1}" belongs to
  // ANNA-1.sptt.tmp.
  std::array<QString, 2> ids{"{ANNA-1}", "{BEN-2}"};
  std::array<bool, 2> ticked{true, true};
  bool consent = false;
  TReadingRide ride;
  std::vector<int> switchedOff;
  QStringList loaded;
  std::vector<std::pair<QString, TInfoType>> infos;
  int rideShown = 0, buttonChanges = 0;
  std::unique_ptr<TCrashResume> resume;
};

TEST_F(CrashResumeTest, AJournalOfATickedRiderIsOfferedAndBracesLeaveItsName) {
  // The renamed file also sits in the sub-folder "old", so the check has to search below the
  // trainings folder, not only in it.
  const QString file = writeJournal("{ANNA-1}", 20, workoutFile());
  // An older writer kept the braces in the name.
  ASSERT_TRUE(QFile::rename(file, trainings() + "old/{ANNA-1}.sptt.tmp"));
  resume->checkForCrashFiles();
  EXPECT_TRUE(resume->offersResume());
  EXPECT_EQ(resume->button().text, "Continue last workout");
  EXPECT_EQ(resume->button().style, "ButtonCStyle_Pink");
  EXPECT_EQ(journalsOnDisk(), QStringList{"ANNA-1.sptt.tmp"});
  // One check reports one change of the button.
  EXPECT_EQ(buttonChanges, 1);

  // A running training, or the rider not ticked: the ordinary button.
  ride.running = true;
  resume->checkForCrashFiles();
  EXPECT_EQ(resume->button().text, "Last workout");
  EXPECT_EQ(resume->button().style, "ButtonCStyle_OutlinePink");
  ride.running = false;
  // The training no longer runs, so the unticked rider alone must now withhold the offer.
  ticked[0] = false;
  resume->checkForCrashFiles();
  EXPECT_FALSE(resume->offersResume());
  // Called directly although nothing is offered: it must end in a message and not in a rebuild.
  resume->openCrashFiles();
  EXPECT_TRUE(ride.rebuiltRiders.empty());
  EXPECT_EQ(infos.back().first, "Can´t continue the workout");
}

TEST_F(CrashResumeTest, EmptyJournalsAndASecondWorkoutAreDropped) {
  struct TCase {
    const char* name;
    int samples1, samples2;
    bool sameWorkout;
    // Rider indexes from 0, in the order in which the ports are called.
    std::vector<int> rebuilt, switchedOff;
  };
  // In the last row rider 0 rode Hills.sptx and rider 1 a free training. The first rider's workout
  // decides, so rider 0 is rebuilt and rider 1 is switched off.
  const std::vector<TCase> cases{
      {"both ridden", 20, 20, true, {0, 1}, {}},
      {"rider 1 rode nothing", 0, 20, true, {1}, {0}},
      {"nobody rode", 0, 0, true, {}, {0, 1}},
      {"other workouts", 20, 20, false, {0}, {1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the journals of the case before, which would otherwise be found again. The folder
    // goes too, and writing the next journal has to bring it back.
    QDir(trainings()).removeRecursively();
    // The fixture lives through all cases, so its records are emptied by hand.
    ride.rebuiltRiders.clear();
    switchedOff.clear();
    infos.clear();
    const QString first = writeJournal(ids[0], c.samples1, workoutFile());
    writeJournal(ids[1], c.samples2, c.sameWorkout ? workoutFile() : QString());
    if (c.samples1 == 0) {
      // Pins the size of a journal without a ride: at most four lines. If the writer put more into
      // it, an empty journal could no longer be told by its length.
      EXPECT_LE(TCrashJournal::readLines(first).size(), 4);
    }
    resume->openCrashFiles();
    EXPECT_EQ(ride.rebuiltRiders, c.rebuilt);
    EXPECT_EQ(switchedOff, c.switchedOff);
    if (c.rebuilt.empty()) {
      ASSERT_FALSE(infos.empty());
      EXPECT_EQ(infos.back().first, "Can´t continue the workout");
      EXPECT_EQ(infos.back().second, TInfoType::error);
    }
    // Holds for dropped journals as well: leaving a rider out must not delete the file.
    EXPECT_EQ(journalsOnDisk().size(), 2) << "journals stay";
  }
}

TEST_F(CrashResumeTest, ADeletedWorkoutIsReportedAndItsJournalKept) {
  writeJournal(ids[0], 20, workoutFile());
  // Removed after the journal was written, so the journal still names the file while resolveFile
  // returns an empty string for it.
  QFile::remove(workoutFile());
  resume->checkForCrashFiles();
  resume->openCrashFiles();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_TRUE(infos[0].first.startsWith("Can´t continue the workout as the workout-file is deleted"));
  // The message shows the path as stored, with the placeholder, since there is no resolved path to
  // show.
  EXPECT_TRUE(infos[0].first.endsWith("|{programData}\\myExercises\\Hills.sptx"));
  EXPECT_TRUE(ride.rebuiltRiders.empty());
  EXPECT_EQ(journalsOnDisk(), QStringList{"ANNA-1.sptt.tmp"});
  EXPECT_TRUE(resume->offersResume()) << "offered again";
}

TEST_F(CrashResumeTest, AFreeTrainingLoadsTheFreeTrainingAndTheButtonGoesBack) {
  writeJournal(ids[0], 20, QString());
  resume->checkForCrashFiles();
  // Starts from the button's click, so the way from the offer to the opened ride is covered too.
  resume->btWizardOpenLastClick();
  EXPECT_EQ(loaded, QStringList{"free training"});
  EXPECT_EQ(ride.rebuiltRiders, std::vector<int>{0});
  EXPECT_EQ(rideShown, 1);
  // The journal has been taken up, so a second click must not offer it again.
  EXPECT_FALSE(resume->offersResume());
  EXPECT_EQ(resume->button().text, "Last workout");
}

TEST_F(CrashResumeTest, AnUnreadableJournalIsReportedPackedAndMailedOnlyWithConsent) {
  // A new password for each run, known only to the test server and the settings below.
  const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
  smtptest::TSmtpTestServer server({{"logs@spindora.test", password}}, {}, dir.path());
  TMailSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server.port();
  settings.caFile = server.caFile();
  settings.supportAddress = "support@spindora.test";
  settings.logSender = {"logs@spindora.test", "logs@spindora.test", password};
  // The mail settings are static and outlive a test, so they are cleared here before use and again
  // at the end.
  TEMailUtils::reset();
  // The real curl transport talks to the server on the loopback address, so the mail is checked as
  // it arrives.
  TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
  TEMailUtils::setSettings(settings);
  const QString route = root() + "myExercises/Hills.gpx";
  // An empty route file will do, because only its name is looked for in the zip. The temporary
  // QFile closes it at the end of the statement.
  QFile(route).open(QIODevice::WriteOnly);
  ride.routes = {route};

  // The pass without consent comes first: it proves that no mail has arrived, and the pass with
  // consent can then expect exactly one.
  for (const bool withConsent : {false, true}) {
    SCOPED_TRACE(withConsent ? "consent" : "no consent");
    consent = withConsent;
    infos.clear();
    const QString journal = writeJournal(ids[0], 20, workoutFile());
    // The start line is gone: the journal cannot be read.
    QStringList lines = TCrashJournal::readLines(journal);
    // Index 2 is the third line of the journal.
    lines.removeAt(2);
    QFile out(journal);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // join puts line ends only between the lines, so the last one is added by hand.
    out.write(lines.join("\r\n").toUtf8() + "\r\n");
    out.close();
    resume->openCrashFiles();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0].first.startsWith("Can`t open crash-file unfortunately:|"));
    EXPECT_TRUE(infos[0].first.endsWith("|" + journal + "|"));
    EXPECT_EQ(ride.discards, withConsent ? 2 : 1);
    EXPECT_TRUE(QFile::exists(journal)) << "the journal is kept";
    const QString archive = journal + ".zip";
    if (!withConsent) {
      ASSERT_TRUE(QFile::exists(archive)) << "kept in the data folder";
      // unzip -t reads every entry and checks its CRC, and exits with 0 only if all are sound.
      const TRun test = ::run("unzip", {"-t", archive});
      EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
      // -Z1 lists just the entry names, one on each line.
      const TRun list = ::run("unzip", {"-Z1", archive});
      // Compares names and order: journal, workout, route, then the logs from old to new. Of the
      // five logs in the folder the three latest are packed.
      EXPECT_EQ(list.out.split('\n', Qt::SkipEmptyParts),
                (QStringList{"ANNA-1.sptt.tmp", "Hills.sptx", "Hills.gpx",
                             "20240112_0900_Spindora.log", "20240113_0900_Spindora.log",
                             "20240115_0930_Spindora.log"}));
      EXPECT_TRUE(server.mails().empty());
      continue;
    }
    // Mail is sent in the background, so the server's list is read only once nothing is pending,
    // or the test fails after 60 seconds.
    ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(60)));
    ASSERT_EQ(server.mails().size(), 1u) << TEMailUtils::mailErrorMessage().toStdString();
    const smtptest::TParsedMail mail = smtptest::parseMail(server.mails()[0].data);
    EXPECT_TRUE(mail.headers.at("subject").contains("crashfile-read"));
    EXPECT_TRUE(mail.headers.at("reply-to").contains("anna@spindora.test"));
    // Part 0 is the text and part 1 the zip.
    ASSERT_EQ(mail.parts.size(), 2u);
    QFile attached(dir.path() + "/attached.zip");
    ASSERT_TRUE(attached.open(QIODevice::WriteOnly));
    attached.write(mail.parts[1].body);
    // Closing flushes the bytes to disk before unzip, a separate process, opens the file.
    attached.close();
    const TRun test = ::run("unzip", {"-t", attached.fileName()});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
    // The zip has the same name in both passes, so this also shows that the one kept by the first
    // pass is gone.
    EXPECT_FALSE(QFile::exists(archive)) << "the mailed zip goes";
  }
  TEMailUtils::reset();
}

}  // namespace
