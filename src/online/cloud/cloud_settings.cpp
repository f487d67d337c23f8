/*
 * Turns configuration and environment into one settings value, then derives addresses and the
 * start line from it. An empty serviceUrl selects the embedded store, and embedded() steers both
 * derived texts.
 */
#include "online/cloud/cloud_settings.h"

#include "foundation/config_list.h"
#include "foundation/scramble.h"

#include <QDir>
#include <QFile>
#include <QUrl>

TCloudSettings TCloudSettings::read(const TConfigList& config, const QString& dataRoot,
                                    const QProcessEnvironment& environment) {
  TCloudSettings s;
  s.serviceUrl = environment.value("SPINDORA_CLOUD_URL", config.getStringValue("CloudURL", "", false)).trimmed();
  while (s.serviceUrl.endsWith('/')) s.serviceUrl.chop(1);
  const QString keyFile = environment.value("SPINDORA_CLOUD_KEY_FILE").trimmed();
  // A named key file replaces CloudKey altogether: when it can't be opened, key stays empty and
  // keyProblem tells why.
  if (!keyFile.isEmpty()) {
    QFile in(keyFile);
    if (in.open(QIODevice::ReadOnly)) s.key = QString::fromUtf8(in.readAll()).trimmed();
    else s.keyProblem = "can´t read the key file " + keyFile + ": " + in.errorString();
  } else {
    s.key = unscrambleFromHex(config.getStringValue("CloudKey", "", false), kKeyScramble).trimmed();
  }
  s.embeddedFile = QDir(dataRoot).filePath(kEmbeddedFile);
  const QString check = config.getStringValue("InternetCheckHost", "", false).trimmed();
  const int colon = check.lastIndexOf(':');
  bool ok = false;
  // Only a port from 1 to 65535 splits the text: "host:8080" gives host and 8080, while
  // "host:99999" stays whole as the host name and the port keeps its default of 80.
  const int port = colon > 0 ? check.mid(colon + 1).toInt(&ok) : 0;
  if (ok && port > 0 && port < 65536) {
    s.internetCheckHost = check.left(colon);
    s.internetCheckPort = quint16(port);
  } else {
    s.internetCheckHost = check.isEmpty() ? QUrl(kDefaultContentHost).host() : check;
  }
  return s;
}

QString TCloudSettings::contentBaseUrl() const {
  return embedded() ? kDefaultContentHost : serviceUrl + "/content/";
}

QString TCloudSettings::startLine() const {
  return embedded() ? "Cloud: embedded store " + embeddedFile : "Cloud: service " + serviceUrl;
}

// A blank choice counts as none. The closing slash lets a relative path be appended directly.
QString contentBaseAddress(const QString& chosenServer, const QString& defaultBase) {
  QString base = chosenServer.trimmed();
  if (base.isEmpty()) base = defaultBase;
  return base.endsWith('/') ? base : base + '/';
}
