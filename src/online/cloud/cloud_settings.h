#pragma once
// Where the program's cloud is: the service spindora-cloud at a URL with
// its key, or, without a URL, the embedded store "SpindoraCloud.sqlite" in
// the data root. Read from the start configuration ("CloudURL", and
// "CloudKey" scrambled), the environment winning: SPINDORA_CLOUD_URL and
// SPINDORA_CLOUD_KEY_FILE (a file holding the key). The content host
// follows the service: with a URL, its "/content/" tree.

#include <QProcessEnvironment>
#include <QString>

class TConfigList;

struct TCloudSettings {
  static inline const QString kEmbeddedFile = QStringLiteral("SpindoraCloud.sqlite");
  static inline const QString kDefaultContentHost = QStringLiteral("https://content.spindora.example.org/");
  // The scramble key of "CloudKey" (the one of the stored platform tokens).
  static constexpr int kKeyScramble = 9148;

  QString serviceUrl;  // without trailing "/"; empty: the embedded store
  QString key;         // never logged
  QString keyProblem;  // why the key file gave no key; empty when it did
  QString embeddedFile;
  // The reachability test's host and port ("InternetCheckHost": "host:port").
  QString internetCheckHost;
  quint16 internetCheckPort = 80;

  static TCloudSettings read(const TConfigList& config, const QString& dataRoot,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
  bool embedded() const { return serviceUrl.isEmpty(); }
  // The content host's base address, ending in "/".
  QString contentBaseUrl() const;
  // The start-up log line: "Cloud: service <url>" or "Cloud: embedded store <file>".
  QString startLine() const;
};

// The base address of content downloads: the server chosen on the
// configuration page ("DownloadURLY") when one is, else defaultBase; ends
// in "/".
QString contentBaseAddress(const QString& chosenServer, const QString& defaultBase);
