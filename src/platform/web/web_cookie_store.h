#pragma once
// The embedded browser's cookie store over the web engine's profile. The
// engine reports its cookies one by one (cookieAdded/cookieRemoved) and never
// says when a full load is done, so this store keeps a copy that follows
// those reports and answers requests from it on a later turn of the event
// loop, after asking the engine to report everything again.

#include "foundation/cookie_store.h"

#include <QObject>
#include <QPointer>

class QNetworkCookie;
class QWebEngineCookieStore;
class QWebEngineProfile;

class TWebEngineCookieStore : public TCookieStore {
public:
  // profile must outlive the store (or the store stops answering with the
  // engine's cookies).
  explicit TWebEngineCookieStore(QWebEngineProfile* profile);
  ~TWebEngineCookieStore() override;

  void getCookies(const QString& uri, TCookiesHandler handler) override;
  void addCookie(const TCookie& cookie) override;
  void deleteAllCookies() override;

  // What the engine has reported so far.
  const QList<TCookie>& knownCookies() const { return known_; }

  // The engine's cookie and the program's, field for field.
  static TCookie fromEngine(const QNetworkCookie& cookie);
  static QNetworkCookie toEngine(const TCookie& cookie);

private:
  QPointer<QWebEngineCookieStore> store_;
  QObject context_;  // ends the connections and pending answers with the store
  QList<TCookie> known_;
};
