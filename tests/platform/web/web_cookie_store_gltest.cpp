// Smoke test of the web engine's cookie store behind TCookieStore: a cookie
// added is reported back, a request for another site does not see it, and
// deleting all leaves none.

#include "web_serve.h"
#include "platform/web/web_cookie_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkCookie>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace {

QList<TCookie> request(TCookieStore& store, const QString& uri) {
  bool answered = false;
  QList<TCookie> result;
  store.getCookies(uri, [&](const QList<TCookie>& cookies) {
    result = cookies;
    answered = true;
  });
  EXPECT_TRUE(serveWebUntil([&] { return answered; }));
  return result;
}

TEST(WebEngineCookieStore, AddGetAndDeleteAll) {
  QWebEngineProfile profile;  // off the record: nothing touches the disk
  TWebEngineCookieStore store(&profile);
  TCookie cookie;
  cookie.name = "session";
  cookie.value = "abc123";
  cookie.domain = ".example.org";
  cookie.path = "/";
  store.addCookie(cookie);
  // The engine confirms the cookie through its own report.
  ASSERT_TRUE(serveWebUntil([&] { return !store.knownCookies().isEmpty(); }));

  const QList<TCookie> found = request(store, "https://www.example.org/page");
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].name, "session");
  EXPECT_EQ(found[0].value, "abc123");
  EXPECT_TRUE(request(store, "https://other.test/").isEmpty());

  store.deleteAllCookies();
  EXPECT_TRUE(request(store, "").isEmpty());
}

// Every field survives the way into the engine's cookie type and back.
TEST(WebEngineCookieStore, CookiesConvertFieldForField) {
  TCookie full;
  full.name = "id";
  full.value = "x=\xc3\xa4";
  full.domain = ".example.org";
  full.path = "/app";
  full.expirationDate = QDateTime(QDate(2031, 4, 5), QTime(6, 7, 8, 9));
  full.secure = true;
  full.httpOnly = true;
  TCookie session;
  session.name = "s";
  session.domain = "127.0.0.1";
  for (const TCookie::TSameSite sameSite : {TCookie::TSameSite::Default, TCookie::TSameSite::None,
                                            TCookie::TSameSite::Lax, TCookie::TSameSite::Strict}) {
    for (TCookie cookie : {full, session}) {
      cookie.sameSite = sameSite;
      const TCookie back = TWebEngineCookieStore::fromEngine(TWebEngineCookieStore::toEngine(cookie));
      EXPECT_EQ(back.name, cookie.name);
      EXPECT_EQ(back.value, cookie.value);
      EXPECT_EQ(back.domain, cookie.domain);
      EXPECT_EQ(back.path, cookie.path);
      EXPECT_EQ(back.expirationDate, cookie.expirationDate);
      EXPECT_EQ(back.isSessionCookie(), cookie.isSessionCookie());
      EXPECT_EQ(back.secure, cookie.secure);
      EXPECT_EQ(back.httpOnly, cookie.httpOnly);
      EXPECT_EQ(back.sameSite, sameSite) << int(sameSite);
    }
  }
}

}  // namespace
