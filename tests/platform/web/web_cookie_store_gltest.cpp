// Smoke test of the web engine's cookie store behind TCookieStore: a cookie
// added is reported back, a request for another site does not see it, and
// deleting all leaves none.

#include "web_serve.h"
#include "platform/web/web_cookie_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

QList<QNetworkCookie> request(TCookieStore& store, const QString& uri) {
  bool answered = false;
  QList<QNetworkCookie> result;
  store.getCookies(uri, [&](const QList<QNetworkCookie>& cookies) {
    result = cookies;
    answered = true;
  });
  EXPECT_TRUE(serveWebUntil([&] { return answered; }));
  return result;
}

TEST(WebEngineCookieStore, AddGetAndDeleteAll) {
  QWebEngineProfile profile;  // off the record: nothing touches the disk
  TWebEngineCookieStore store(&profile);
  QNetworkCookie cookie("session", "abc123");
  cookie.setDomain(".example.org");
  cookie.setPath("/");
  store.addCookie(cookie);
  // The engine confirms the cookie through its own report.
  ASSERT_TRUE(serveWebUntil([&] { return !store.knownCookies().isEmpty(); }));

  const QList<QNetworkCookie> found = request(store, "https://www.example.org/page");
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].name(), "session");
  EXPECT_EQ(found[0].value(), "abc123");
  EXPECT_TRUE(request(store, "https://other.test/").isEmpty());

  store.deleteAllCookies();
  EXPECT_TRUE(request(store, "").isEmpty());
}

}  // namespace
