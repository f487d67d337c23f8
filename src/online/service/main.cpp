// spindora-cloud: the cloud table service and content host of Spindora.
// Start line on standard output: "spindora-cloud: listening on http://ADDRESS:PORT".
// Requests are logged on standard error, never with their key.
#include "online/service/cloud_service.h"
#include "online/service/race_event_import.h"
#include "online/service/service_options.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to [1] and the event loop reads from [0]; both stay -1 until
// quitOnSignals creates the pair.
int signalPipe[2] = {-1, -1};

// A signal can interrupt code at almost any point, so the handler calls only write, which POSIX
// allows there, and leaves the quitting to the notifier in the event loop.
void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void logLine(const QString& text) {
  const QByteArray line =
      (QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss.zzz") + " " + text + "\n").toUtf8();
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// SIGTERM and SIGINT end the event loop, so the store closes cleanly.
void quitOnSignals(QCoreApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
    app.quit();
  });
  // The handlers go in last, when the socket pair and the notifier exist. If the pair can't be
  // created, the function has returned before this and the signals keep the action they had.
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
}

}  // namespace

// Exit codes: 2 for bad options, 1 for a failed step, 0 for a finished one-off job, otherwise the
// code of the event loop.
int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList words = app.arguments();
  words.removeFirst();
  TServiceOptions options;
  QString error;
  if (!TServiceOptions::parse(words, &options, &error)) {
    std::fprintf(stderr, "spindora-cloud: %s\n%s", qPrintable(error), qPrintable(TServiceOptions::usage()));
    return 2;
  }
  // Declared before the API and the service that work on it, so it is destroyed after them.
  std::unique_ptr<TSqlEngine> engine;
  try {
    engine = options.openStore();
  } catch (const TStoreError& e) {
    logLine(QString("can´t open the store: ") + e.what());
    return 1;
  }
  // The one-off jobs return before anything listens. If several are requested, only the first in
  // this order runs: key, import, export.
  if (options.addKey) {
    // The key goes to standard output only, once.
    std::printf("%s\n", qPrintable(TTableApi::createKey(*engine, options.account)));
    return 0;
  }
  if (!options.raceImport.isEmpty()) {
    const qint64 id = TRaceEventImport::importFile(*engine, options.raceImport, &error);
    if (id <= 0) {
      logLine("race import: " + error);
      return 1;
    }
    std::printf("race import: event %lld\n", static_cast<long long>(id));
    return 0;
  }
  if (options.raceExport) {
    try {
      const QByteArray json = TRaceEventImport::exportEvents(*engine, options.raceExportEvent);
      std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    } catch (const TStoreError& e) {
      logLine(QString("race export: ") + e.what());
      return 1;
    }
    return 0;
  }
  if (!options.keyFile.isEmpty() && !ensureKeyFile(*engine, options.keyFile, options.keyFileAccount, &error)) {
    logLine(error);
    return 1;
  }
  TContentFiles content(options.contentDir);
  // An unset folder just leaves the content off, while a named one that can't be used stops the
  // start.
  if (!options.contentDir.isEmpty() && !content.enabled()) {
    logLine("no content folder " + options.contentDir);
    return 1;
  }
  if (!options.contentAuthFile.isEmpty() && !content.readCredentials(options.contentAuthFile, &error)) {
    logLine(error);
    return 1;
  }
  TTableApi api(*engine);
  api.setErrorLog(logLine);
  TCloudService service(api, content, logLine);
  const QHostAddress address(options.listen);
  const quint16 port = service.listenOn(address, quint16(options.port));
  // listenOn has already logged the reason.
  if (port == 0) return 1;
  logLine("store: " + engine->describe() + (content.enabled() ? "; content: " + content.root() : QString()));
  std::printf("spindora-cloud: listening on http://%s:%u\n", qPrintable(address.toString()), unsigned(port));
  // Standard output to a pipe or file is normally buffered in blocks, so without the flush a
  // program waiting for the start line might not see it while the event loop runs.
  std::fflush(stdout);
  quitOnSignals(app);
  const int code = app.exec();
  logLine("stopped");
  return code;
}
