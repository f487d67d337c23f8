// fake_platforms [--port N] [--write-config FILE] [--library-code CODE]:
// serves the fake training platforms on 127.0.0.1 (port N, else a free one)
// until stopped; the file gets the configuration to start the program with
// (SPINDORA_PLATFORM_CONFIG=FILE); with a code, PushingLimits' first planned
// workout names that library workout ("PU One [CODE:CODE]"). Each request is printed;
// one that carries a FIT file (as a form part, a data URL, Base64 in a JSON
// document or the whole body) with the file's SHA-256, to compare with the
// training's own .fit. A request's query is printed with it, and the body
// of a data request in JSON (token requests keep theirs to themselves).

#include "fake_platforms.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

bool isFit(const QByteArray& bytes) { return bytes.size() >= 14 && bytes.mid(8, 4) == ".FIT"; }

QByteArray fromDataUrl(const QByteArray& value) {
  const qsizetype comma = value.indexOf(',');
  return value.startsWith("data:") && comma > 0 ? QByteArray::fromBase64(value.mid(comma + 1)) : value;
}

// The FIT file the request carries; empty when none.
QByteArray carriedFit(const TFakeRequest& r) {
  QList<QByteArray> candidates{r.body};
  for (const TFakeField& field : r.fields) candidates << fromDataUrl(field.value);
  const QJsonObject json = QJsonDocument::fromJson(r.body).object();
  for (const QString& key : json.keys())
    if (json[key].isString()) candidates << QByteArray::fromBase64(json[key].toString().toLatin1());
  for (const QByteArray& candidate : candidates)
    if (isFit(candidate)) return candidate;
  return {};
}

// The query with the values of credentials blanked.
QString maskedQuery(const QString& query) {
  QStringList items = query.split('&');
  for (QString& item : items) {
    const QString key = item.section('=', 0, 0).toLower();
    if (key.contains("secret") || key.contains("token") || key == "code" || key.contains("password"))
      item = item.section('=', 0, 0) + "=***";
  }
  return items.join('&');
}

// A data request's JSON document (not a token request's, which carries secrets).
bool isDataJson(const TFakeRequest& r) {
  const QString path = r.path.toLower();
  return r.method != "GET" && r.contentType.startsWith("application/json") && r.body.size() < 2000 &&
         !path.contains("token") && !path.contains("oauth");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const qsizetype portAt = args.indexOf("--port");
  const quint16 wanted = portAt > 0 && portAt + 1 < args.size() ? quint16(args[portAt + 1].toUInt()) : 0;
  TFakePlatforms fake(wanted);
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
  if (const qsizetype codeAt = args.indexOf("--library-code"); codeAt > 0 && codeAt + 1 < args.size())
    fake.setLibraryCode(args[codeAt + 1]);
  std::printf("fake_platforms: listening on %s\n", qPrintable(fake.base()));
  std::fflush(stdout);
  qsizetype printed = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const QList<TFakeRequest> requests = fake.requests();
    for (; printed < requests.size(); ++printed) {
      const TFakeRequest& r = requests[printed];
      QString line = QString::fromLatin1(r.method) + " " + r.path + (r.query.isEmpty() ? "" : "?" + maskedQuery(r.query)) + " " +
                     QString::number(r.status);
      for (const char* part : {"file", "attachment", "sportFile"})
        if (const TFakeField* file = r.field(part)) line += " file=" + file->fileName;
      if (r.method != "GET") line += " bytes=" + QString::number(r.body.size());
      if (isDataJson(r)) line += " body=" + QString::fromUtf8(r.body);
      if (const QByteArray fit = carriedFit(r); !fit.isEmpty())
        line += " fit-sha256=" + QString::fromLatin1(QCryptographicHash::hash(fit, QCryptographicHash::Sha256).toHex()) +
                " fit-bytes=" + QString::number(fit.size());
      if (!r.contractError.isEmpty()) line += " CONTRACT: " + r.contractError;
      std::printf("%s\n", qPrintable(line));
    }
    std::fflush(stdout);
  });
  poll.start(200);
  return app.exec();
}
