#pragma once
// One cookie of the embedded browser, as the cookie file stores it and the
// cookie stores hand it round. The base's own value type: the web module
// turns it into the engine's cookie and back, so nothing else needs Qt
// Network for it (and the program does not map Qt Network at its start).

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct TCookie {
  // The cookie's SameSite attribute; Default leaves it to the engine.
  enum class TSameSite { Default, None, Lax, Strict };

  QByteArray name;
  QByteArray value;
  QString domain;  // a leading dot covers the subdomains
  QString path;
  QDateTime expirationDate;  // invalid for a session cookie
  bool secure = false;
  bool httpOnly = false;
  TSameSite sameSite = TSameSite::Default;

  bool isSessionCookie() const { return !expirationDate.isValid(); }
};
