// The store and sharing components' settings, and the in-memory cookie
// store.

#include "foundation/cookie_store.h"
#include "foundation/format_settings.h"
#include "foundation/jve_configuration.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(JVEConfiguration, StoresIntegersAndLogsWhatCannotBeWritten) {
  QTemporaryDir dir;
  const QString logFile = dir.filePath("jve.log");
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  {
    // The inner block ends the first object's life before the value is read again. The read after
    // it goes through a new object that shares only the path, so the 7 has to outlive the object
    // that wrote it.
    TJVEConfiguration config(dir.filePath("jve.ini"));
    EXPECT_TRUE(config.writeInteger("RateCounter", 7));
    EXPECT_EQ(config.readInteger("RateCounter", 0), 7);
  }
  EXPECT_EQ(TJVEConfiguration(dir.filePath("jve.ini")).readInteger("RateCounter", 0), 7);

  // A folder that cannot exist (a file is in its way), even for root.
  writeBytes(dir.filePath("blocked"), "x");
  TJVEConfiguration blocked(dir.filePath("blocked/jve.ini"));
  // Both writes report failure by returning false, and each leaves one log line, which gives the
  // count of 2 at the end. The later read gets its own default of -1, a value neither write used.
  EXPECT_FALSE(blocked.writeInteger("RateCounter", 1));
  EXPECT_FALSE(blocked.writeInteger("RateShown", 2));
  EXPECT_EQ(blocked.readInteger("RateCounter", -1), -1);  // not pretended to be stored
  mlog::prepareFree();
  const QString log = QString::fromUtf8(readBytes(logFile));
  EXPECT_EQ(log.count("-Info TJVEConfiguration.WriteInteger-Exception: "), 2);
}

// The value is derived from the name, "session" giving "v-session", so a test that sets another
// value can tell the replacement from the first cookie.
TCookie cookie(const QByteArray& name, const QString& domain, const QString& path = "/",
               bool secure = false) {
  TCookie c;
  c.name = name;
  c.value = "v-" + name;
  c.domain = domain;
  c.path = path;
  c.secure = secure;
  return c;
}

TEST(CookieStore, CookiesForAnAddress) {
  const QList<TCookie> all = {
      cookie("site", ".example.org"),         cookie("host", "www.example.org"),
      cookie("app", ".example.org", "/app"),  cookie("secure", ".example.org", "/", true),
      cookie("other", "other.test"),
  };
  struct TCase {
    QString uri;
    QStringList names;
  };
  const std::vector<TCase> cases = {
      {"", {"site", "host", "app", "secure", "other"}},
      {"https://www.example.org/", {"site", "host", "secure"}},
      {"http://www.example.org/app/start", {"site", "host", "app"}},  // no secure over http
      {"https://example.org/apple", {"site", "secure"}},              // "/app" is no prefix here
      {"https://shop.www.example.org/", {"site", "host", "secure"}},
      {"https://notexample.org/", {}},
  };
  for (const TCase& c : cases) {
    QStringList names;
    for (const TCookie& found : TCookieStore::cookiesFor(all, c.uri))
      names.append(QString::fromLatin1(found.name));
    // The lists are compared in order, so the result must keep the order of the input.
    EXPECT_EQ(names, c.names) << c.uri.toStdString();
  }
}

TEST(CookieStore, MemoryStoreAddsReplacesAnswersLaterAndDeletes) {
  TMemoryCookieStore store;
  store.addCookie(cookie("session", ".example.org"));
  TCookie newer = cookie("session", "example.org");  // same cookie, new value
  newer.value = "fresh";
  store.addCookie(newer);
  store.addCookie(cookie("other", "other.test"));
  // Three adds leave two cookies, because ".example.org" and "example.org" count as the same
  // domain when the name and path agree.
  ASSERT_EQ(store.cookies().size(), 2);

  QList<TCookie> answer;
  bool answered = false;
  store.getCookies("https://www.example.org/", [&](const QList<TCookie>& cookies) {
    answer = cookies;
    answered = true;
  });
  EXPECT_FALSE(answered);  // later, on the main thread
  TMainThread::checkSynchronize();
  ASSERT_TRUE(answered);
  ASSERT_EQ(answer.size(), 1);
  EXPECT_EQ(answer[0].value, "fresh");

  store.deleteAllCookies();
  // The answer still holds "fresh" from the first query, so finding it empty also proves that this
  // second callback ran. The callbacks refer to locals and must be served before the test returns.
  store.getCookies("", [&](const QList<TCookie>& cookies) { answer = cookies; });
  TMainThread::checkSynchronize();
  EXPECT_TRUE(answer.isEmpty());
}

}  // namespace
