#pragma once
// Where the training platforms live and how the program is registered with
// them: per platform its sign-in, API and web hosts and the program's
// client id and secret, plus the program's redirect addresses. None of it is
// in the source: a JSON file named by SPINDORA_PLATFORM_CONFIG (or a
// fallback file the caller names) gives the values; a platform
// without an API host or client id is "not configured" and its uploads stop
// with a log line. The public web pages have built-in hosts the file may
// override.
//
// {"redirect": "https://...", "redirect2": "https://...",
//  "platforms": {"strava": {"auth": "https://...", "api": "https://...",
//                           "web": "https://...", "clientId": "...",
//                           "clientSecret": "..."}, ...}}
// A platform may add "tokenKey", "uploadKey" (parts of its paths) and
// "subscriptionKey". Tredict's and Intervals' "clientSecret" are kept
// scrambled (scrambleToHex) and made plain for one request at a time.

#include <QMap>
#include <QString>
#include <QUrl>

struct TPlatformHosts {
  QString auth, api, web;
  QString clientId, clientSecret;
  // Path keys of the token and upload addresses, an API subscription key.
  QString tokenKey = {}, uploadKey = {}, subscriptionKey = {};
  bool configured() const { return !api.isEmpty() && !clientId.isEmpty(); }
};

class TPlatformEndpoints {
public:
  static inline const char* kConfigVariable = "SPINDORA_PLATFORM_CONFIG";

  QString redirect;   // the program's web site, the sign-ins' redirect target
  QString redirect2;  // a second address Strava may redirect to
  QMap<QString, TPlatformHosts> platforms;  // "strava", "garmin", "polar", ...

  // Reads the JSON text; an error text names what is wrong, nothing is kept then.
  static TPlatformEndpoints fromJson(const QByteArray& json, QString* error);
  // The file of SPINDORA_PLATFORM_CONFIG, else fallbackFile when it exists;
  // a broken file logs its error and gives the built-in web hosts only.
  static TPlatformEndpoints load(const QString& fallbackFile);
  QByteArray toJson() const;

  TPlatformHosts hosts(const QString& platform) const { return platforms.value(platform); }
  // The web page a training's upload mark opens ("STRAVA", "TR", ...);
  // german: the language item is "DE". Invalid for an unknown tag.
  QUrl webPage(const QString& tag, bool german) const;
  // The web site of a platform: configured, else built in.
  QString webHost(const QString& platform) const;
};
