#pragma once
// The cookies of the embedded browser. The browser page restores the saved
// cookies into the store when it starts, asks for all of them each time it
// is shown (to save them), and the settings clear them. The store answers a
// request later, on the main thread, as the web engine does.
//
// TMemoryCookieStore is the in-memory double for tests; the web engine's
// store is TWebEngineCookieStore (platform/web/web_cookie_store.h).

#include "foundation/cookie.h"

#include <QList>
#include <QString>

#include <functional>

class TCookieStore {
public:
  using TCookiesHandler = std::function<void(const QList<TCookie>&)>;

  virtual ~TCookieStore() = default;

  // Asks for the cookies that would be sent to uri (all cookies for an empty
  // text); handler receives them later on the main thread.
  virtual void getCookies(const QString& uri, TCookiesHandler handler) = 0;
  // Adds one cookie; a cookie with the same name, domain and path is replaced.
  virtual void addCookie(const TCookie& cookie) = 0;
  virtual void deleteAllCookies() = 0;

  // The cookies of all that a browser would send to uri: domain (the host
  // itself, or a subdomain of a cookie's domain), path prefix, and secure
  // cookies only over https. An empty uri selects all.
  static QList<TCookie> cookiesFor(const QList<TCookie>& all, const QString& uri);
  // Adds cookie to list, replacing one with the same name, domain and path.
  static void upsert(QList<TCookie>& list, const TCookie& cookie);
  static void remove(QList<TCookie>& list, const TCookie& cookie);
};

class TMemoryCookieStore : public TCookieStore {
public:
  void getCookies(const QString& uri, TCookiesHandler handler) override;
  void addCookie(const TCookie& cookie) override;
  void deleteAllCookies() override;

  const QList<TCookie>& cookies() const { return cookies_; }

private:
  QList<TCookie> cookies_;
};
