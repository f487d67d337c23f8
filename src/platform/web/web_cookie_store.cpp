/*
 * Translates cookies between the engine's form and the program's, and keeps a copy in known_ from
 * which requests are answered. The engine's signals update that copy; adding and deleting change
 * it at once and then pass the change on. Connections and delayed answers hang on context_, so
 * none reaches a destroyed store.
 */
#include "platform/web/web_cookie_store.h"

#include <QNetworkCookie>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {

// This and engineSameSite() must mirror each other, or a cookie would change its policy on the way
// out and back.
TCookie::TSameSite sameSiteOf(QNetworkCookie::SameSite mode) {
  switch (mode) {
    case QNetworkCookie::SameSite::None: return TCookie::TSameSite::None;
    case QNetworkCookie::SameSite::Lax: return TCookie::TSameSite::Lax;
    case QNetworkCookie::SameSite::Strict: return TCookie::TSameSite::Strict;
    default: return TCookie::TSameSite::Default;
  }
}

QNetworkCookie::SameSite engineSameSite(TCookie::TSameSite mode) {
  switch (mode) {
    case TCookie::TSameSite::None: return QNetworkCookie::SameSite::None;
    case TCookie::TSameSite::Lax: return QNetworkCookie::SameSite::Lax;
    case TCookie::TSameSite::Strict: return QNetworkCookie::SameSite::Strict;
    default: return QNetworkCookie::SameSite::Default;
  }
}

}  // namespace

TWebEngineCookieStore::TWebEngineCookieStore(QWebEngineProfile* profile)
    : store_(profile ? profile->cookieStore() : nullptr) {
  // Without a profile the store still works, from the copy alone.
  if (!store_) return;
  QObject::connect(store_, &QWebEngineCookieStore::cookieAdded, &context_,
                   [this](const QNetworkCookie& cookie) { upsert(known_, fromEngine(cookie)); });
  QObject::connect(store_, &QWebEngineCookieStore::cookieRemoved, &context_,
                   [this](const QNetworkCookie& cookie) { remove(known_, fromEngine(cookie)); });
  // Comes after the connections, because the loaded cookies arrive through cookieAdded.
  store_->loadAllCookies();
}

TWebEngineCookieStore::~TWebEngineCookieStore() = default;

TCookie TWebEngineCookieStore::fromEngine(const QNetworkCookie& cookie) {
  TCookie c;
  c.name = cookie.name();
  c.value = cookie.value();
  c.domain = cookie.domain();
  c.path = cookie.path();
  if (!cookie.isSessionCookie()) c.expirationDate = cookie.expirationDate();
  c.secure = cookie.isSecure();
  c.httpOnly = cookie.isHttpOnly();
  c.sameSite = sameSiteOf(cookie.sameSitePolicy());
  return c;
}

QNetworkCookie TWebEngineCookieStore::toEngine(const TCookie& cookie) {
  QNetworkCookie c(cookie.name, cookie.value);
  c.setDomain(cookie.domain);
  c.setPath(cookie.path);
  // QNetworkCookie knows a session cookie by its missing date, so none is set.
  if (!cookie.isSessionCookie()) c.setExpirationDate(cookie.expirationDate);
  c.setSecure(cookie.secure);
  c.setHttpOnly(cookie.httpOnly);
  c.setSameSitePolicy(engineSameSite(cookie.sameSite));
  return c;
}

void TWebEngineCookieStore::getCookies(const QString& uri, TCookiesHandler handler) {
  if (store_) store_->loadAllCookies();
  // The handler never runs inside this call. It gets what known_ holds on that later turn; cookies
  // reported afterwards show up in the next request.
  QTimer::singleShot(0, &context_, [this, uri, handler = std::move(handler)] {
    if (handler) handler(cookiesFor(known_, uri));
  });
}

void TWebEngineCookieStore::addCookie(const TCookie& cookie) {
  // The copy takes the cookie first, so a request sees it before the engine has reported it.
  upsert(known_, cookie);
  if (!store_) return;
  // A cookie of one host (its domain without a leading dot, an address
  // among them) goes in with that host as its origin and no domain
  // attribute: the engine refuses a domain attribute that names an address.
  QNetworkCookie engineCookie = toEngine(cookie);
  QUrl origin;
  if (!cookie.domain.isEmpty() && !cookie.domain.startsWith('.')) {
    // The origin's scheme follows the secure flag, as a secure cookie belongs to https. A domain
    // with a leading dot skips this block and keeps its domain attribute, with an empty origin.
    origin = QUrl((cookie.secure ? "https://" : "http://") + cookie.domain + "/");
    engineCookie.setDomain(QString());
  }
  store_->setCookie(engineCookie, origin);
}

void TWebEngineCookieStore::deleteAllCookies() {
  // Emptied at once, without waiting for the engine to report each removal.
  known_.clear();
  if (store_) store_->deleteAllCookies();
}
