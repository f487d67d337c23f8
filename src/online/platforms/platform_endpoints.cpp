/*
 * Turns a JSON configuration into records of hosts and credentials per platform, and finds the web
 * page that belongs to an upload tag. load picks the file and hands its bytes to fromJson; toJson
 * writes the same shape, so fromJson can read its output back. Page look-ups start at a constant
 * table: a configured web host replaces the host of a row, while the path comes from the table. An
 * object from a failed load is empty but still answers page look-ups.
 */
#include "online/platforms/platform_endpoints.h"

#include "foundation/mlog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

// A row ties the short upload tag to the configuration key. webPageOfTag searches by the first,
// webHost by the second, so both have to be unique in the table.
struct TPlatformWebPage {
  const char* tag;
  const char* platform;  // key in the configuration
  const char* host;      // built-in public web site
  const char* path;
};

// The size is part of the type: a row too many doesn't compile, a row too few leaves an entry with
// null texts at the end. Change the number together with the rows.
constexpr std::array<TPlatformWebPage, 20> kPlatformWebPages{{
    {"TP", "trainingpeaks", "https://app.trainingpeaks.com", "/#calendar"},
    {"STRAVA", "strava", "https://www.strava.com", ""},
    {"GC", "garmin", "https://connect.garmin.com", ""},
    {"PL", "polar", "https://flow.polar.com", ""},
    {"TD", "todaysplan", "https://whats.todaysplan.com.au", ""},
    {"IT", "intervals", "https://intervals.icu", ""},
    {"TR", "tredict", "https://www.tredict.com", "/app/training"},
    {"SV", "speedville", "https://www.speedville.com", "/category/app/"},
    {"RU", "runalyze", "https://runalyze.com", "/dashboard"},
    {"PU", "pushinglimits", "https://pushinglimits.club", ""},
    {"2P", "2peak", "https://2peak.com", "/calendar/#/week"},
    {"SU", "suunto", "https://www.suunto.com", ""},
    {"FS", "finalsurge", "https://www.finalsurge.com", "/calendar"},
    {"TX", "trainerday", "https://app.trainerday.com", ""},
    {"AT", "athletica", "https://athletica.ai", "/athlete#/dashboard"},
    {"WA", "wahoo", "https://eu.wahoofitness.com", ""},
    {"CO", "coros", "https://training.eu.coros.com", "/admin/views/dash-board"},
    {"HU", "humango", "https://app.humango.ai", "/home"},
    {"XE", "xert", "https://www.xertonline.com", "/my-fitness"},
    {"MM", "mapmytracks", "https://www.mapmytracks.com", ""},
}};

// The result points into the constant table, so nobody frees it. Tags are compared with their
// letter case: "TP" is found, "tp" gives null.
const TPlatformWebPage* webPageOfTag(const QString& tag) {
  for (const TPlatformWebPage& page : kPlatformWebPages)
    if (tag == QLatin1String(page.tag)) return &page;
  return nullptr;
}

}  // namespace

TPlatformEndpoints TPlatformEndpoints::fromJson(const QByteArray& json, QString* error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  // Catches broken text, an empty file and valid JSON whose top level is something else, such as
  // an array.
  if (!document.isObject()) {
    if (error) *error = "not a JSON object: " + parseError.errorString();
    return {};
  }
  const QJsonObject root = document.object();
  TPlatformEndpoints endpoints;
  // A missing key, or a value that isn't a string, reads as an empty text, so leaving out a field
  // is no error. The same holds for the fields of a platform below.
  endpoints.redirect = root.value("redirect").toString();
  endpoints.redirect2 = root.value("redirect2").toString();
  const QJsonObject platforms = root.value("platforms").toObject();
  for (auto it = platforms.begin(); it != platforms.end(); ++it) {
    // One bad entry drops the whole result, including the platforms already read, so the caller
    // doesn't get half a configuration.
    if (!it.value().isObject()) {
      if (error) *error = "platform " + it.key() + " is not an object";
      return {};
    }
    const QJsonObject p = it.value().toObject();
    TPlatformHosts hosts{p.value("auth").toString(), p.value("api").toString(),
                         p.value("web").toString(), p.value("clientId").toString(),
                         p.value("clientSecret").toString()};
    hosts.tokenKey = p.value("tokenKey").toString();
    hosts.uploadKey = p.value("uploadKey").toString();
    hosts.subscriptionKey = p.value("subscriptionKey").toString();
    endpoints.platforms.insert(it.key(), hosts);
  }
  // load tells success from failure by this text alone, so it has to be empty on the good path.
  if (error) error->clear();
  return endpoints;
}

TPlatformEndpoints TPlatformEndpoints::load(const QString& fallbackFile) {
  QString file = qEnvironmentVariable(kConfigVariable);
  // The fallback counts only when the variable is empty. A variable naming a file that can't be
  // opened ends in the error below, not in the fallback.
  if (file.isEmpty() && QFileInfo::exists(fallbackFile)) file = fallbackFile;
  if (file.isEmpty()) {
    mlog::info("Training platforms: not configured");
    return {};
  }
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    mlog::error("Training platforms: can't read " + file + ": " + in.errorString());
    return {};
  }
  QString error;
  TPlatformEndpoints endpoints = fromJson(in.readAll(), &error);
  if (!error.isEmpty()) mlog::error("Training platforms: " + file + ": " + error);
  else mlog::info("Training platforms: configuration " + file);
  return endpoints;
}

QByteArray TPlatformEndpoints::toJson() const {
  QJsonObject platformsObject;
  for (auto it = platforms.begin(); it != platforms.end(); ++it) {
    QJsonObject hosts{{"auth", it->auth},
                      {"api", it->api},
                      {"web", it->web},
                      {"clientId", it->clientId},
                      {"clientSecret", it->clientSecret}};
    // Keys only some platforms have.
    if (!it->tokenKey.isEmpty()) hosts.insert("tokenKey", it->tokenKey);
    if (!it->uploadKey.isEmpty()) hosts.insert("uploadKey", it->uploadKey);
    if (!it->subscriptionKey.isEmpty()) hosts.insert("subscriptionKey", it->subscriptionKey);
    // Keys left out above read back as empty texts, so the round trip through fromJson loses
    // nothing.
    platformsObject.insert(it.key(), hosts);
  }
  return QJsonDocument(QJsonObject{{"redirect", redirect},
                                   {"redirect2", redirect2},
                                   {"platforms", platformsObject}})
      .toJson();
}

QString TPlatformEndpoints::webHost(const QString& platform) const {
  // value() gives an empty record for an unknown platform and doesn't insert it, so both "not in
  // the file" and "no web host given" go on to the table.
  const QString configured = platforms.value(platform).web;
  if (!configured.isEmpty()) return configured;
  for (const TPlatformWebPage& page : kPlatformWebPages)
    if (platform == QLatin1String(page.platform)) return QString::fromLatin1(page.host);
  return {};
}

QUrl TPlatformEndpoints::webPage(const QString& tag, bool german) const {
  const TPlatformWebPage* page = webPageOfTag(tag);
  if (!page) return {};
  // Host and path are joined as they stand: "TR" with german set and no configured host gives the
  // .de host plus "/app/training". A configured host is expected without a slash at its end, since
  // the paths in the table bring their own.
  QString host = webHost(QString::fromLatin1(page->platform));
  // Tredict's German site carries the same pages.
  if (tag == "TR" && german && platforms.value("tredict").web.isEmpty())
    host = "https://www.tredict.de";
  return QUrl(host + QLatin1String(page->path));
}
