#pragma once
// What the service's tests and the load run share: spindora-cloud started
// as a child on a free port (read from its start line), and a throw-away
// PostgreSQL cluster in a private folder, reached only through its own
// socket there (no TCP port), run as the user "postgres" when the tests run
// as root.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// The file's access bits as ls shows them (0600: the owner alone).
inline int modeOf(const QString& file) {
  struct stat info {};
  return ::stat(qPrintable(file), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// spindora-cloud as a child process.
class TServiceProcess {
public:
  ~TServiceProcess() { stop(); }

  // args: beside --listen 127.0.0.1 --port 0. False with error() when no
  // start line came within a minute.
  bool start(const QString& program, const QStringList& args) {
    process_ = std::make_unique<QProcess>();
    process_->start(program, QStringList{"--listen", "127.0.0.1", "--port", "0"} + args);
    if (!process_->waitForStarted(30000)) return failed("did not start");
    static const QRegularExpression kLine("listening on (http://127\\.0\\.0\\.1:(\\d+))");
    QByteArray out;
    while (process_->waitForReadyRead(60000) || process_->bytesAvailable() > 0) {
      out += process_->readAllStandardOutput();
      const auto match = kLine.match(QString::fromUtf8(out));
      if (match.hasMatch()) {
        url_ = QUrl(match.captured(1));
        return true;
      }
      if (process_->state() == QProcess::NotRunning) break;
    }
    return failed("no start line: " + QString::fromUtf8(out + process_->readAllStandardError()));
  }

  // Ends it with SIGTERM (a clean stop) and gives its standard error.
  QString stop() {
    if (!process_) return log_;
    if (process_->state() != QProcess::NotRunning) {
      process_->terminate();
      if (!process_->waitForFinished(30000)) process_->kill();
      process_->waitForFinished(30000);
    }
    log_ += QString::fromUtf8(process_->readAllStandardError());
    process_.reset();
    return log_;
  }
  void kill() {
    if (process_ && process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(30000);
    }
  }

  const QUrl& url() const { return url_; }
  const QString& error() const { return error_; }

private:
  bool failed(const QString& why) {
    error_ = why;
    return false;
  }

  std::unique_ptr<QProcess> process_;
  QUrl url_;
  QString error_;
  QString log_;
};

// A PostgreSQL 15 cluster of its own.
class TPgCluster {
public:
  TPgCluster() {
    const QStringList found = QDir("/usr/lib/postgresql").entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& version : found)
      if (QFile::exists("/usr/lib/postgresql/" + version + "/bin/initdb")) bin_ = "/usr/lib/postgresql/" + version + "/bin/";
    if (bin_.isEmpty()) { fail("PostgreSQL's initdb is not installed"); return; }
    if (!folder_.isValid()) { fail("no temporary folder"); return; }
    if (geteuid() == 0) {
      // The server refuses to run as root: its folder belongs to "postgres".
      const passwd* user = getpwnam("postgres");
      if (!user) { fail("no user postgres"); return; }
      if (::chown(qPrintable(folder_.path()), user->pw_uid, user->pw_gid) != 0) { fail("chown failed"); return; }
    }
    port_ = 20000 + int(QRandomGenerator::global()->bounded(20000));
    QString out;
    if (!runTool("initdb", {"-D", data(), "-U", "spindora", "--auth=trust", "-E", "UTF8",
                            "--no-locale", "--no-sync"},
                 &out))
      { fail("initdb: " + out); return; }
    const QString options = "-k " + folder_.path() + " -c listen_addresses='' -p " +
                            QString::number(port_) + " -c fsync=off -c max_connections=60";
    if (!runTool("pg_ctl", {"-D", data(), "-o", options, "-l", folder_.path() + "/server.log", "-w",
                            "-t", "60", "start"},
                 &out))
      { fail("pg_ctl start: " + out + readFile(folder_.path() + "/server.log")); return; }
    started_ = true;
  }

  ~TPgCluster() {
    if (started_) {
      QString out;
      runTool("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"}, &out);
    }
  }

  bool ok() const { return started_; }
  const QString& error() const { return error_; }
  QString conninfo() const {
    return "host=" + folder_.path() + " port=" + QString::number(port_) + " dbname=postgres user=spindora";
  }
  // psql's unaligned output of one statement.
  QString psql(const QString& sql) const {
    QProcess p;
    p.start(bin_ + "psql", {"-h", folder_.path(), "-p", QString::number(port_), "-U", "spindora",
                            "-d", "postgres", "-At", "-c", sql});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
  }

private:
  QString data() const { return folder_.path() + "/data"; }
  void fail(const QString& why) { error_ = why; }
  static QString readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  bool runTool(const QString& tool, const QStringList& args, QString* out) const {
    QProcess p;
    if (geteuid() == 0) p.start("runuser", QStringList{"-u", "postgres", "--", bin_ + tool} + args);
    else p.start(bin_ + tool, args);
    const bool finished = p.waitForFinished(120000);
    *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  QTemporaryDir folder_;
  QString bin_;
  int port_ = 0;
  bool started_ = false;
  QString error_;
};
