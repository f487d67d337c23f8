#include "platform/web/web_cookie_store.h"

#include <QUrl>

#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

TWebEngineCookieStore::TWebEngineCookieStore(QWebEngineProfile* profile)
    : store_(profile ? profile->cookieStore() : nullptr) {
  if (!store_) return;
  QObject::connect(store_, &QWebEngineCookieStore::cookieAdded, &context_,
                   [this](const QNetworkCookie& cookie) { upsert(known_, cookie); });
  QObject::connect(store_, &QWebEngineCookieStore::cookieRemoved, &context_,
                   [this](const QNetworkCookie& cookie) { remove(known_, cookie); });
  store_->loadAllCookies();
}

TWebEngineCookieStore::~TWebEngineCookieStore() = default;

void TWebEngineCookieStore::getCookies(const QString& uri, TCookiesHandler handler) {
  if (store_) store_->loadAllCookies();
  QTimer::singleShot(0, &context_, [this, uri, handler = std::move(handler)] {
    if (handler) handler(cookiesFor(known_, uri));
  });
}

void TWebEngineCookieStore::addCookie(const QNetworkCookie& cookie) {
  upsert(known_, cookie);
  if (!store_) return;
  // A cookie of one host (its domain without a leading dot, an address
  // among them) goes in with that host as its origin and no domain
  // attribute: the engine refuses a domain attribute that names an address.
  QNetworkCookie engineCookie = cookie;
  QUrl origin;
  if (!cookie.domain().isEmpty() && !cookie.domain().startsWith('.')) {
    origin = QUrl((cookie.isSecure() ? "https://" : "http://") + cookie.domain() + "/");
    engineCookie.setDomain(QString());
  }
  store_->setCookie(engineCookie, origin);
}

void TWebEngineCookieStore::deleteAllCookies() {
  known_.clear();
  if (store_) store_->deleteAllCookies();
}
