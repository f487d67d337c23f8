// The program with its cloud: the embedded store in the data root without a
// service, the service named by the environment, and the update fetched
// from the service's content folder.

#include "platform/http/http_fetch_curl.h"
#include "app/shell/update_download.h"
#include "cloud_test_support.h"
#include "foundation/config_list.h"
#include "foundation/main_thread.h"
#include "online/cloud/cloud_settings.h"
#include "qt_print.h"
#include "run_program.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Runs the real program in a throw-away home without a display and judges it from outside, by its
// log files and the files it leaves in the data root. start() sets the environment, and
// waitForLog() then polls until the program has got as far as the test needs; without that wait
// the later checks would race the start. The update test needs no program: it runs the downloader
// in this process against a real service.
class ProgramCloudTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(runtime());
    // The XDG rules want the runtime directory open to its owner alone (0700).
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    // The process has to be gone before the temporary home is removed, as it may still write
    // there.
    if (program.state() != QProcess::NotRunning) program.kill();
    program.waitForFinished(30000);
  }

  QString runtime() const { return home.path() + "/run"; }
  QString dataRoot() const { return home.path() + "/Documents/Spindora/"; }

  void start(const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropped so that the cloud settings of the shell running the tests cannot reach the program;
    // extra goes in last and overrides what is set here.
    env.remove("SPINDORA_CLOUD_URL");
    env.remove("SPINDORA_CLOUD_KEY_FILE");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", runtime());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(extra);
    program.setProcessEnvironment(env);
    program.start(SPINDORA_PROGRAM, {"simulate"});
    ASSERT_TRUE(program.waitForStarted(30000));
  }

  // The program's log lines so far.
  QStringList log() const {
    QStringList lines;
    const QDir logs(dataRoot() + "logs");
    for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files))
      lines += logMessages(logs.filePath(name));
    return lines;
  }
  // The raw files instead of logMessages' result, so that a search for a key covers the whole text
  // of the log.
  QString logText() const {
    QString text;
    const QDir logs(dataRoot() + "logs");
    for (const QString& name : logs.entryList({"*_Spindora.log"}, QDir::Files)) {
      QFile f(logs.filePath(name));
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  }
  bool waitForLog(const QString& message) const {
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
      // Compares whole messages: a message with more text before or after it does not count.
      if (log().contains(message)) return true;
      QThread::msleep(50);
    }
    return false;
  }

  QTemporaryDir home;
  QProcess program;
};

TEST_F(ProgramCloudTest, WithoutAServiceTheDataRootGainsTheEmbeddedStore) {
  start({});
  const QString file = dataRoot() + "SpindoraCloud.sqlite";
  ASSERT_TRUE(waitForLog("Cloud: embedded store " + file)) << log().join("\n").toStdString();
  ASSERT_TRUE(waitForLog("Tool initialised"));
  // The store opens on the cloud's thread once the window has painted,
  // whether anything asks the cloud or not.
  const QString expected =
      "SpindoraLeaderboard,SpindoraPlatformTokens,SpindoraRider,cloudExercises,"
      "cloudExercisesContent,cloudGroupSession,cloudKeys,cloudRaceAthlete,cloudRaceCategories,"
      "cloudRaceEvent,cloudRaceRun";
  QString tables;
  // The file can exist before its tables do, so the names are queried until they match or two
  // minutes are over. Capitals sort before small letters in SQLite's default order, hence the
  // Spindora tables ahead of the cloud ones.
  for (QDeadlineTimer deadline(120000); !deadline.hasExpired() && tables != expected; QThread::msleep(50))
    tables = run("sqlite3", {"-batch", file,
                             "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                             "WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name)"})
                 .out.trimmed();
  EXPECT_EQ(tables, expected);
  EXPECT_EQ(modeOf(file), 0600);
}

TEST_F(ProgramCloudTest, TheEnvironmentPointsTheProgramAtAServiceAndItsKeyStaysOutOfTheLog) {
  QTemporaryDir serviceDir;
  TServiceProcess service;
  const QString keyFile = serviceDir.filePath("key");
  ASSERT_TRUE(service.start(SPINDORA_CLOUD_PROGRAM, {"--db", serviceDir.filePath("c.sqlite"), "--key-file", keyFile}))
      << service.error().toStdString();
  QProcessEnvironment env;
  const QString url = service.url().toString();
  // Given with a slash at the end, while the log line below is expected without it: the program
  // has to drop it.
  env.insert("SPINDORA_CLOUD_URL", url + "/");
  env.insert("SPINDORA_CLOUD_KEY_FILE", keyFile);
  start(env);
  ASSERT_TRUE(waitForLog("Cloud: service " + url)) << log().join("\n").toStdString();
  ASSERT_TRUE(waitForLog("Tool initialised"));
  EXPECT_FALSE(QFile::exists(dataRoot() + "SpindoraCloud.sqlite"));
  QFile key(keyFile);
  ASSERT_TRUE(key.open(QIODevice::ReadOnly));
  // Trimmed, since a line end from the file would make the search miss a logged key.
  EXPECT_FALSE(logText().contains(QString::fromLatin1(key.readAll().trimmed())));
  // The service going away leaves the program running.
  service.kill();
  // Time for the program to notice the loss; a crash would show in the state.
  QThread::msleep(500);
  EXPECT_EQ(program.state(), QProcess::Running);
}

TEST(ServiceContentTest, TheUpdateComesFromTheServicesContentFolder) {
  QTemporaryDir dir;
  const QString content = dir.filePath("content");
  QDir().mkpath(content + "/installer");
  const QByteArray installer = "installer bytes";
  // The checksum file has the layout of sha256sum: the hex digest, two blanks, the name.
  for (const auto& [name, bytes] :
       {std::pair<QString, QByteArray>{"SpindoraWin32.exe", installer},
        {"SpindoraWin32.exe.sha256",
         QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "  SpindoraWin32.exe\n"}}) {
    QFile f(content + "/installer/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TServiceProcess service;
  ASSERT_TRUE(service.start(SPINDORA_CLOUD_PROGRAM, {"--db", dir.filePath("c.sqlite"), "--content", content}))
      << service.error().toStdString();
  QProcessEnvironment env;
  env.insert("SPINDORA_CLOUD_URL", service.url().toString());
  const TCloudSettings settings = TCloudSettings::read(TConfigList(), dir.path(), env);
  QStringList events;
  THttpFetch http;
  TUpdatePorts ports;
  // Only a pointer is handed over, so http is declared before update and outlives it.
  ports.http = &http;
  ports.showError = [&](const QString& t) { events << "error:" + t; };
  ports.showInformation = [&](const QString& t) { events << "info:" + t; };
  // No server chosen on the configuration page: the service's content.
  ports.downloadServer = [&settings] { return contentBaseAddress("", settings.contentBaseUrl()); };
  ports.downloadsFolder = [&dir] { return dir.filePath("Downloads"); };
  TUpdateDownload update(ports);
  update.btDownloadUpdateToolClick();
  update.waitForDownload();
  // Runs the calls the download left for the main thread, so that events is complete when it is
  // read.
  TMainThread::checkSynchronize();
  QFile downloaded(dir.filePath("Downloads/SpindoraWin32.exe"));
  ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly)) << events.join(" | ").toStdString();
  EXPECT_EQ(downloaded.readAll(), installer);
  ASSERT_EQ(events.size(), 1);
  EXPECT_TRUE(events[0].startsWith("info:")) << events[0].toStdString();
  // stop() returns the service's log; the line proves that the checksum was fetched as well as the
  // installer.
  EXPECT_TRUE(service.stop().contains("GET /content/installer/SpindoraWin32.exe.sha256 200"));
}

}  // namespace
