#pragma once
// The embedded browser's cookie store over the web engine's profile. The
// engine reports its cookies one by one (cookieAdded/cookieRemoved) and never
// says when a full load is done, so this store keeps a copy that follows
// those reports and answers requests from it on a later turn of the event
// loop, after asking the engine to report everything again.

#include "foundation/cookie_store.h"

#include <QObject>
#include <QPointer>

class QWebEngineCookieStore;
class QWebEngineProfile;

class TWebEngineCookieStore : public TCookieStore {
public:
  // profile must outlive the store (or the store stops answering with the
  // engine's cookies).
  explicit TWebEngineCookieStore(QWebEngineProfile* profile);
  ~TWebEngineCookieStore() override;

  void getCookies(const QString& uri, TCookiesHandler handler) override;
  void addCookie(const QNetworkCookie& cookie) override;
  void deleteAllCookies() override;

  // What the engine has reported so far.
  const QList<QNetworkCookie>& knownCookies() const { return known_; }

private:
  QPointer<QWebEngineCookieStore> store_;
  QObject context_;  // ends the connections and pending answers with the store
  QList<QNetworkCookie> known_;
};
