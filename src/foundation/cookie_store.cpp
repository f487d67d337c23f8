/*
 * Selects the cookies that apply to an address and keeps a cookie list free of duplicates. The
 * static functions work on lists passed to them; the in-memory store applies them to its own list
 * and answers requests through the main thread's queue.
 */
#include "foundation/cookie_store.h"

#include "foundation/main_thread.h"

#include <QUrl>

namespace {

QString bareDomain(const QString& domain) {
  return domain.startsWith(QLatin1Char('.')) ? domain.mid(1).toLower() : domain.toLower();
}

bool domainMatches(const QString& host, const QString& cookieDomain) {
  const QString domain = bareDomain(cookieDomain);
  if (domain.isEmpty()) return true;
  return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

bool pathMatches(const QString& path, const QString& cookiePath) {
  if (cookiePath.isEmpty() || cookiePath == QLatin1String("/")) return true;
  if (!path.startsWith(cookiePath)) return false;
  // "/app" covers "/app" and "/app/x", not "/apple".
  return path.size() == cookiePath.size() || cookiePath.endsWith(QLatin1Char('/')) ||
         path.at(cookiePath.size()) == QLatin1Char('/');
}

// The value is not compared, so a cookie with a new value still finds its predecessor.
bool sameCookie(const TCookie& a, const TCookie& b) {
  return a.name == b.name && bareDomain(a.domain) == bareDomain(b.domain) && a.path == b.path;
}

}  // namespace

QList<TCookie> TCookieStore::cookiesFor(const QList<TCookie>& all, const QString& uri) {
  if (uri.isEmpty()) return all;
  const QUrl url(uri);
  const QString host = url.host().toLower();
  const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
  const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  QList<TCookie> result;
  for (const TCookie& cookie : all) {
    if (domainMatches(host, cookie.domain) && pathMatches(path, cookie.path) && (secure || !cookie.secure))
      result.append(cookie);
  }
  return result;
}

// An updated cookie moves to the end of the list. The argument must not refer to an element of
// list, as remove would destroy it before the append.
void TCookieStore::upsert(QList<TCookie>& list, const TCookie& cookie) {
  remove(list, cookie);
  list.append(cookie);
}

void TCookieStore::remove(QList<TCookie>& list, const TCookie& cookie) {
  list.removeIf([&](const TCookie& c) { return sameCookie(c, cookie); });
}

void TMemoryCookieStore::getCookies(const QString& uri, TCookiesHandler handler) {
  // Answered later, as the web engine does; the answer carries its own copy.
  TMainThread::queue([cookies = cookiesFor(cookies_, uri), handler = std::move(handler)] {
    if (handler) handler(cookies);
  });
}

void TMemoryCookieStore::addCookie(const TCookie& cookie) { upsert(cookies_, cookie); }

void TMemoryCookieStore::deleteAllCookies() { cookies_.clear(); }
