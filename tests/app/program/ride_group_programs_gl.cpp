// Several programs on one machine riding together through one
// spindora-cloud: the test starts the service on a free port and this test
// program again as a child for each rider, each running the real program
// over a home folder, a "ComputerName" and simulated devices of its own,
// pointed at the service. The children find each other only through the
// service, and through marker files in the parent's folder where one must
// wait for a step of the other that the service does not show. The parent
// waits for every child's exit code and shows each child's output and log
// when one failed.

#include "../../online/service/cloud_test_support.h"
#include "qt_print.h"
#include "ride_window_rig.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTime>

#include <map>
#include <memory>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_group_programs_window {

RIDE_WINDOW_SCREENS("ride_group_programs");

namespace {

// Set in a child: its role's test runs, the parent's is skipped.
const char* const kRoleVariable = "SPINDORA_GROUP_ROLE";
// The parent's folder for the children's markers.
const char* const kMarkersVariable = "SPINDORA_GROUP_MARKERS";
const QString kCode = QStringLiteral("qab12");

bool isChild() { return qEnvironmentVariableIsSet(kRoleVariable); }

QString logText() { return QString::fromUtf8(fileBytes(mlog::filename())); }

// ---- the children's side ----------------------------------------------------------------

QString markerFile(const QString& name) { return qEnvironmentVariable(kMarkersVariable) + "/" + name; }

void mark(const QString& name) {
  QFile file(markerFile(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
}

bool marked(const QString& name) { return QFile::exists(markerFile(name)); }

// A data root the program knows from an earlier start, whose configuration
// names this installation's computer and a time server that answers at
// once that it is not there (the machine has no network).
void knownDataRoot(const QString& computer) {
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList start;
  start.storeStringValue("ProgramDataDirectory", dataRoot());
  start.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  TConfigList config;
  config.storeStringValue("ComputerName", computer);
  config.storeStringValue("TimeServer", "127.0.0.1:9");
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
}

// The host's workout with the session's code: the bundled ramp and climb
// under another name in the rider's own folder.
void groupWorkout() {
  const QString folder = dataRoot() + "myExercises/";
  ASSERT_TRUE(QDir().mkpath(folder));
  QByteArray text = fileBytes(QCoreApplication::applicationDirPath() +
                              "/../share/spindora/exercises/noMedia/Ramp-And-Climb.sptx");
  ASSERT_FALSE(text.isEmpty());
  text.replace("<name>Ramp and climb</name>", "<name>Group ride</name>");
  text.replace("<code>rclmb</code>", "<code>" + kCode.toUtf8() + "</code>");
  QFile file(folder + "Group-Ride.sptx");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// The session table's cells, a row a line.
QString tableText(QTableView* table) {
  if (!table || !table->model()) return "(no table)";
  QStringList lines;
  const QAbstractItemModel& m = *table->model();
  for (int r = 0; r < m.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m.columnCount(); ++c) cells << m.index(r, c).data().toString();
    lines << cells.join(" | ");
  }
  return lines.join('\n');
}

// The table shows the rider's row with a value beside his name.
bool showsValuesOf(QTableView* table, const QString& rider) {
  if (!table || !table->model() || table->isHidden()) return false;
  const QAbstractItemModel& m = *table->model();
  for (int r = 0; r < m.rowCount(); ++r) {
    bool named = false;
    bool value = false;
    for (int c = 0; c < m.columnCount(); ++c) {
      const QString cell = m.index(r, c).data().toString().trimmed();
      if (cell.contains(rider)) named = true;
      else if (!cell.isEmpty() && cell != "-" && cell != "*" && cell.contains(QRegularExpression("[1-9]")))
        value = true;
    }
    if (named && value) return true;
  }
  return false;
}

// Rides on while the session runs, a second of the ride's clock each real
// second the condition does not hold yet.
bool rideUntil(const std::function<bool()>& done, int seconds = 120) { return pedalUntil(done, seconds); }

// The log's line that sums up the last download.
QString downloadSummary() {
  const QStringList lines = logText().split('\n');
  for (auto line = lines.crbegin(); line != lines.crend(); ++line)
    if (line->contains("Download workout with")) return line->trimmed();
  return {};
}

bool pauseOn(const TWindowView& view) {
  auto* pause = view.find<QWidget>("btPause");
  return pause && pause->isVisible() && pause->isEnabled();
}

// Both riders' rows with their values in this program's session table.
void expectBothRiders(const TWindowView& view) {
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(rideUntil([&] { return showsValuesOf(table, "Anna") && showsValuesOf(table, "Berta"); }, 60))
      << qPrintable(tableText(table));
}

// The library's "Group ride" chosen.
void openGroupWorkout(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Group ride") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Group ride"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
}

// A: the session's host on computer "PC-A". The host row for the code is
// in the service already.
void hostRides(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, "Anna"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  const TQuestionView question{window};
  // The workout goes to the cloud under the session's code from the
  // editor, as an invitation's upload does: opened alone first.
  ASSERT_NO_FATAL_FAILURE(openGroupWorkout(view));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionNo"));
  // The editor's page comes with a ride: a few seconds alone.
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiEditor"));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorUpload"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("tiDownload")->isVisible(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(view.type("eDownloadsCloudKey", kCode));
  ASSERT_NO_FATAL_FAILURE(view.type("eDownloadsAdminKey", "GROUP_SESSION"));
  ASSERT_NO_FATAL_FAILURE(view.click("btDownloadUploadToCloud"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lDownloadStep") == "Workout stored in Spindora-Cloud"; }))
      << view.text("lDownloadStep").toStdString();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  // A ride this short is not kept: no question, no save panel.
  auto* saveName = view.find<QLineEdit>("eSaveOpenFilename");
  if (waitUntil([&] { return question.shown() || (saveName && saveName->isVisible()); }, 5000)) {
    if (question.shown()) ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
    QString stored;
    ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));
  }

  // Opened again, the host joins his session.
  ASSERT_NO_FATAL_FAILURE(openGroupWorkout(view));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("prepareGroupSessionX_Step4: finished"); }, 60000))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(mark("uploaded"));

  // B's row shows in the host's table once B joined; B waits at Play.
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitUntil([&] { return marked("b-joined"); }, 300000));
  ASSERT_TRUE(waitUntil([&] { return tableText(table).contains("Berta"); }, 60000)) << qPrintable(tableText(table));
  screenshot(window, "host_before_start");
  ASSERT_NO_FATAL_FAILURE(mark("a-sees-b"));
  ASSERT_TRUE(waitUntil([&] { return marked("b-waits"); }, 120000));

  // The host starts the session: both rides start together.
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "You are the host of a group workout", "btQuestionYes"));
  ASSERT_TRUE(rideUntil([&] { return logText().contains("Start for GroupSession via ToolTimer") && pauseOn(view); }))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(expectBothRiders(view));
  screenshot(window, "host_riding");

  // The host's pause pauses the session.
  ASSERT_TRUE(rideUntil([&] { return marked("b-rides"); }, 120));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  ASSERT_NO_FATAL_FAILURE(view.click("btPause"));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("begin: Stop for waiting to GroupSession"); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return marked("b-paused"); }, 120000));
  EXPECT_TRUE(logText().contains("GroupSession: worker pass"));
}

// B: a participant on computer "PC-B", who gets the workout by its code.
void participantRides(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, "Berta"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_TRUE(waitUntil([] { return marked("uploaded"); }, 300000));

  // The code typed on the start page lists the group workout; its download
  // opens it and asks whether to join.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  auto* box = view.find<QLineEdit>("eWizardCode");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, kCode);
  const TQuestionView question{window};
  const qsizetype failedBefore = logText().count("Can´t download file");
  const qsizetype endedBefore = logText().count("Download workout with");
  ASSERT_NO_FATAL_FAILURE(answer(question, "Should I download this group-workout?", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("Group-Ride.sptx true"); }, 60000))
      << qPrintable(logText().right(3000));
  // The workout's text comes with the cloud row and is written at once;
  // the content host has nothing more for it, so the download ends without
  // an error.
  ASSERT_TRUE(waitUntil([&] { return logText().count("Download workout with") > endedBefore; }, 60000))
      << qPrintable(logText().right(3000));
  EXPECT_FALSE(downloadSummary().endsWith(": error")) << qPrintable(downloadSummary());
  EXPECT_EQ(logText().count("Can´t download file"), failedBefore) << qPrintable(logText().right(3000));
  // No error to acknowledge: a question after the download can only be
  // its offer to join, which is left: the rider opens the written workout
  // from the library, where its Play shows beside it.
  if (waitUntil([&] { return question.shown(); }, 5000)) {
    auto* ok = question.button("btQuestionOK");
    ASSERT_FALSE(ok && ok->isVisible()) << qPrintable(question.text());
    ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionNo"));
  }
  ASSERT_NO_FATAL_FAILURE(openGroupWorkout(view));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Would you join the running group-exercise", "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return logText().contains("prepareGroupSessionX_Step4: finished"); }, 60000))
      << qPrintable(logText().right(3000));
  EXPECT_TRUE(logText().contains("check for Exercise: " + kCode) || logText().contains(kCode));

  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitUntil([&] { return tableText(table).contains("Anna"); }, 60000)) << qPrintable(tableText(table));
  ASSERT_NO_FATAL_FAILURE(mark("b-joined"));
  ASSERT_TRUE(waitUntil([&] { return marked("a-sees-b"); }, 120000));

  // Play: B waits for the host's start.
  const auto playable = [&] {
    for (QWidget* w : window.findChildren<QWidget*>("btPlay"))
      if (w->isVisible() && w->isEnabled()) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil(playable, 30000)) << [&] {
    std::string states;
    for (QWidget* w : window.findChildren<QWidget*>("btPlay"))
      states += std::to_string(w->isVisible()) + "/" + std::to_string(w->isEnabled()) + " ";
    return states + logText().right(2000).toStdString();
  }();
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_NO_FATAL_FAILURE(mark("b-waits"));
  ASSERT_TRUE(rideUntil([&] { return logText().contains("Start for GroupSession via ToolTimer") && pauseOn(view); }, 300))
      << qPrintable(logText().right(3000));
  ASSERT_NO_FATAL_FAILURE(expectBothRiders(view));
  screenshot(window, "participant_riding");
  ASSERT_NO_FATAL_FAILURE(mark("b-rides"));

  // The host's pause reaches B through the service.
  // A participant's pause pauses his riders' trainings; the session's
  // clock goes on.
  const qsizetype pauses = logText().count("begin: pause training");
  ASSERT_TRUE(rideUntil([&] { return logText().count("begin: pause training") > pauses; }, 120))
      << qPrintable(logText().right(3000));
  EXPECT_TRUE(waitUntil([&] { return !pauseOn(view); }, 20000));
  ASSERT_NO_FATAL_FAILURE(mark("b-paused"));
  EXPECT_TRUE(logText().contains("GroupSession: worker pass"));
}

// ---- the parent's side ------------------------------------------------------------------

// A child: this test program again, running one role's test over its own
// home folder. Its output goes to a file in the parent's folder.
class TChildProgram {
public:
  TChildProgram(const QString& role, const QString& test, const QString& folder, const QProcessEnvironment& extra)
      : role_(role), home_(folder + "/" + role), output_(folder + "/" + role + ".out") {
    QDir().mkpath(home_ + "/run");
    QFile::setPermissions(home_ + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(home_ + "/tmp");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(kRoleVariable, role);
    env.insert(kRideHomeVariable, home_);
    env.insert("XDG_RUNTIME_DIR", home_ + "/run");
    env.insert("TMPDIR", home_ + "/tmp");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(output_);
    process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
  }
  ~TChildProgram() { kill(); }

  bool started() { return process_.waitForStarted(30000); }
  qint64 pid() const { return process_.processId(); }
  // The exit code; -1 when it did not end in time (then it is killed).
  int finish(int ms) {
    if (!process_.waitForFinished(ms)) {
      kill();
      return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(30000);
  }
  QString log() const {
    QString text;
    const QDir logs(home_ + "/Documents/Spindora/logs");
    for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files))
      text += QString::fromUtf8(fileBytes(logs.filePath(name)));
    return text;
  }
  QString output() const { return QString::fromUtf8(fileBytes(output_)); }
  const QString& role() const { return role_; }

  // The time of day of the log's first line holding the text (ms since
  // midnight); -1: none.
  int stampOf(const QString& text) const {
    for (const QString& line : log().split('\n')) {
      if (!line.contains(text)) continue;
      const QTime t = QTime::fromString(line.left(12), "HH:mm:ss.zzz");
      return t.isValid() ? t.msecsSinceStartOfDay() : -1;
    }
    return -1;
  }

private:
  QString role_;
  QString home_;
  QString output_;
  QProcess process_;
};

// The rig of several programs: the service, the key, the marker folder,
// the children.
class TGroupRig {
public:
  bool startService() {
    if (!folder_.isValid()) return false;
    keyFile_ = folder_.filePath("service/key");
    QDir().mkpath(folder_.filePath("service"));
    QDir().mkpath(markers());
    return service_.start(SPINDORA_CLOUD_PROGRAM, {"--db", folder_.filePath("service/cloud.sqlite"), "--key-file", keyFile_});
  }
  QString serviceError() const { return service_.error(); }
  QString url() const { return service_.url().toString(); }
  QString markers() const { return folder_.filePath("markers"); }

  // One request as curl sends it; the key goes in a header file, not on
  // the command line. The answer's body.
  QByteArray curl(const QString& method, const QString& path, const QJsonObject& body) {
    const QString header = folder_.filePath("service/header");
    {
      QFile file(header);
      if (!file.open(QIODevice::WriteOnly)) return {};
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      file.write("Authorization: Bearer " + fileBytes(keyFile_).trimmed() + "\n");
    }
    QProcess p;
    p.start("curl", {"-sS", "-X", method, "-H", "@" + header, "-H", "Content-Type: application/json",
                     "--data-binary", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                     url() + path});
    p.waitForFinished(60000);
    QFile::remove(header);
    return p.readAllStandardOutput() + p.readAllStandardError();
  }

  TChildProgram& child(const QString& role, const QString& test) {
    QProcessEnvironment env;
    env.insert("SPINDORA_CLOUD_URL", url());
    env.insert("SPINDORA_CLOUD_KEY_FILE", keyFile_);
    env.insert(kMarkersVariable, markers());
    children_.push_back(std::make_unique<TChildProgram>(role, test, folder_.path(), env));
    return *children_.back();
  }

  // Every child's exit code; a failed one's output and log are shown.
  void finishAll(int ms) {
    for (auto& c : children_) {
      const int code = c->finish(ms);
      EXPECT_EQ(code, 0) << c->role().toStdString() << "'s output:\n"
                         << c->output().right(20000).toStdString() << "\n" << c->role().toStdString()
                         << "'s log:\n" << c->log().right(20000).toStdString();
      // One that failed ends the others' waits for it.
      if (code != 0)
        for (auto& other : children_) other->kill();
    }
  }
  ~TGroupRig() {
    for (auto& c : children_) c->kill();
    service_.stop();
  }

private:
  QTemporaryDir folder_;
  QString keyFile_;
  TServiceProcess service_;
  std::vector<std::unique_ptr<TChildProgram>> children_;
};

QJsonObject hostRow(const QString& computer, const QString& name) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return QJsonObject{{"sessionCode", kCode},
                     {"isHost", "true"},
                     {"startTime", QDate::currentDate().toString("yyyy-MM-dd")},
                     {"computerName", computer},
                     {"hostName", name},
                     {"userName", name},
                     {"userInfo", ""},
                     {"userStatus", "0"},
                     {"currentTimeStampZulu", now.toString("yyyy-MM-ddThh:mm:ss.zzzZ")},
                     {"currentDuration", "0"},
                     {"sessionStatus", "0"},
                     {"distance", "-1"},
                     {"distanceTime", "0"},
                     {"videoChat", "null"},
                     {"videoChatModeratorCode", ""}};
}

}  // namespace

// The roles, run only in a child.
TEST(RideGroupRole, SessionHost) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-A"));
  ASSERT_NO_FATAL_FAILURE(groupWorkout());
  EXPECT_EQ(runRideProgram(hostRides), 0);
}

TEST(RideGroupRole, SessionParticipant) {
  if (!isChild()) GTEST_SKIP() << "a child's role";
  ASSERT_NO_FATAL_FAILURE(knownDataRoot("PC-B"));
  EXPECT_EQ(runRideProgram(participantRides), 0);
}

// Two programs, host and participant, ride one session: the host row put
// into the service by hand, the workout under its code uploaded by the host
// and downloaded by the participant, both joined; the host's start starts
// both rides together, each table shows both riders, the host's pause
// pauses the participant.
TEST(RideGroupPrograms, TwoProgramsRideOneSessionTogether) {
  if (isChild()) GTEST_SKIP() << "the parent's test";
  TGroupRig rig;
  ASSERT_TRUE(rig.startService()) << rig.serviceError().toStdString();
  const QByteArray inserted = rig.curl("POST", "/v1/tables/cloudGroupSession/rows",
                                       QJsonObject{{"rows", QJsonArray{hostRow("PC-A", "Anna")}}});
  ASSERT_TRUE(inserted.contains("\"ID\"") || inserted.contains("\"id\"")) << inserted.toStdString();

  TChildProgram& a = rig.child("a", "RideGroupRole.SessionHost");
  TChildProgram& b = rig.child("b", "RideGroupRole.SessionParticipant");
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(b.started());
  rig.finishAll(600000);
  if (::testing::Test::HasFailure()) return;

  // Both rides started within a second of each other.
  const int startA = a.stampOf("Start for GroupSession via ToolTimer");
  const int startB = b.stampOf("Start for GroupSession via ToolTimer");
  ASSERT_GE(startA, 0);
  ASSERT_GE(startB, 0);
  EXPECT_LE(std::abs(startA - startB), 1000) << startA << " " << startB;
  std::printf("start stamps: A %d ms, B %d ms of the day\n", startA, startB);
  // The participant followed the host's start and pause.
  EXPECT_TRUE(b.log().contains("GroupSession-StartAt "));
}

}  // namespace ride_group_programs_window
