// The rig of several programs on one machine riding together through one
// spindora-cloud: the test starts the service on a free port and this test
// program again as a child for each role, each running the real program
// over a home folder, a "ComputerName" and simulated devices of its own,
// pointed at the service. The children find each other only through the
// service, and through marker files in the parent's folder where one must
// wait for a step of another that the service does not show. The parent
// waits for every child's exit code and shows each child's output and log
// when one failed.
#pragma once

#include "../../online/service/cloud_test_support.h"
#include "ride_window_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTime>

#include <memory>
#include <vector>

namespace group_programs_rig {

// Set in a child: its role's test runs, the parent's is skipped.
inline const char* const kRoleVariable = "SPINDORA_GROUP_ROLE";
// The parent's folder for the children's markers.
inline const char* const kMarkersVariable = "SPINDORA_GROUP_MARKERS";

inline bool isChild() { return qEnvironmentVariableIsSet(kRoleVariable); }

inline QString logText() { return QString::fromUtf8(fileBytes(mlog::filename())); }

// ---- the children's side ----------------------------------------------------------------

inline QString markerFile(const QString& name) { return qEnvironmentVariable(kMarkersVariable) + "/" + name; }

inline void mark(const QString& name) {
  QFile file(markerFile(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
}

inline bool marked(const QString& name) { return QFile::exists(markerFile(name)); }

// A data root the program knows from an earlier start, whose configuration
// names this installation's computer and a time server that answers at
// once that it is not there (the machine has no network).
inline void knownDataRoot(const QString& computer) {
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList start;
  start.storeStringValue("ProgramDataDirectory", dataRoot());
  start.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  TConfigList config;
  config.storeStringValue("ComputerName", computer);
  config.storeStringValue("TimeServer", "127.0.0.1:9");
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
}

// The session table's cells, a row a line.
inline QString tableText(QTableView* table) {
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

// The session's workout in the rider's own folder: the bundled ramp and
// climb (no media) under another name and the session's code.
inline void groupWorkout(const QString& code) {
  const QString folder = dataRoot() + "myExercises/";
  ASSERT_TRUE(QDir().mkpath(folder));
  QByteArray text = fileBytes(QCoreApplication::applicationDirPath() +
                              "/../share/spindora/exercises/noMedia/Ramp-And-Climb.sptx");
  ASSERT_FALSE(text.isEmpty());
  text.replace("<name>Ramp and climb</name>", "<name>Group ride</name>");
  text.replace("<code>rclmb</code>", "<code>" + code.toUtf8() + "</code>");
  QFile file(folder + "Group-Ride.sptx");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// The library's "Group ride" chosen with its row's choose button.
inline void openGroupWorkout(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Group ride") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Group ride"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
}

// The join asked for has gone through its last preparation step.
inline void waitForJoin() {
  ASSERT_TRUE(waitUntil([] { return logText().contains("prepareGroupSessionX_Step4: finished"); }, 60000))
      << qPrintable(logText().right(3000));
}

// ---- the parent's side ------------------------------------------------------------------

// A session's host row as the service keeps it, waiting for the session's
// start; chatLink "null" for a session without a video chat.
inline QJsonObject hostRow(const QString& code, const QString& computer, const QString& name,
                           const QString& chatLink) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return QJsonObject{{"sessionCode", code},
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
                     {"videoChat", chatLink},
                     {"videoChatModeratorCode", ""}};
}

// One request to the service as curl sends it; the key goes in a header
// file (written to header, removed afterwards), not on the command line.
// The answer's body.
inline QByteArray serviceRequest(const QString& url, const QString& keyFile, const QString& header,
                                 const QString& method, const QString& path, const QJsonObject& body) {
  {
    QFile file(header);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write("Authorization: Bearer " + fileBytes(keyFile).trimmed() + "\n");
  }
  QProcess p;
  p.start("curl", {"-sS", "-X", method, "-H", "@" + header, "-H", "Content-Type: application/json",
                   "--data-binary", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                   url + path});
  p.waitForFinished(60000);
  QFile::remove(header);
  return p.readAllStandardOutput() + p.readAllStandardError();
}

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
    return service_.start(SPINDORA_CLOUD_PROGRAM, {"--db", store(), "--key-file", keyFile_});
  }
  // The service's store file; the service's commands may fill it before
  // the service starts.
  QString store() const { return folder_.filePath("service/cloud.sqlite"); }
  QString folder() const { return folder_.path(); }

  // One command of the service's program on its store, as an operator runs
  // it: its standard output; the exit code in *exitCode.
  QByteArray serviceCommand(const QStringList& words, int* exitCode) {
    QDir().mkpath(folder_.filePath("service"));
    QProcess p;
    p.start(SPINDORA_CLOUD_PROGRAM, words + QStringList{"--db", store()});
    const bool ended = p.waitForFinished(60000);
    *exitCode = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput() + p.readAllStandardError();
  }
  QString serviceError() const { return service_.error(); }
  QString url() const { return service_.url().toString(); }
  QString markers() const { return folder_.filePath("markers"); }
  // The file holding the service's key (the programs read it from there).
  const QString& keyFile() const { return keyFile_; }

  // One request as curl sends it (serviceRequest). The answer's body.
  QByteArray curl(const QString& method, const QString& path, const QJsonObject& body) {
    return serviceRequest(url(), keyFile_, folder_.filePath("service/header"), method, path, body);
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

}  // namespace group_programs_rig
