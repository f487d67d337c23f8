// fake_platforms [--write-config FILE]: serves the fake training platforms
// on 127.0.0.1 until stopped; the file gets the configuration to start the
// program with (SPINDORA_PLATFORM_CONFIG=FILE). Each request is printed.

#include "fake_platforms.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  TFakePlatforms fake;
  if (fake.port() == 0) {
    std::fprintf(stderr, "fake_platforms: can't listen\n");
    return 1;
  }
  const qsizetype at = args.indexOf("--write-config");
  if (at > 0 && at + 1 < args.size()) {
    QFile out(args[at + 1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(fake.endpoints().toJson()) < 0) {
      std::fprintf(stderr, "fake_platforms: can't write %s\n", qPrintable(args[at + 1]));
      return 1;
    }
  }
  std::printf("fake_platforms: listening on %s\n", qPrintable(fake.base()));
  std::fflush(stdout);
  qsizetype printed = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const QList<TFakeRequest> requests = fake.requests();
    for (; printed < requests.size(); ++printed) {
      const TFakeRequest& r = requests[printed];
      QString line = QString::fromLatin1(r.method) + " " + r.path + " " + QString::number(r.status);
      for (const char* part : {"file", "attachment", "sportFile"})
        if (const TFakeField* file = r.field(part)) line += " file=" + file->fileName;
      if (r.method != "GET") line += " bytes=" + QString::number(r.body.size());
      if (!r.contractError.isEmpty()) line += " CONTRACT: " + r.contractError;
      std::printf("%s\n", qPrintable(line));
    }
    std::fflush(stdout);
  });
  poll.start(200);
  return app.exec();
}
