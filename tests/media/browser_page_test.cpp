/*
 * Checks how a browser page treats typed and chosen addresses, and how cookies survive a trip
 * through their file. The page tests share a fixture that stands in for the browser engine:
 * callbacks count calls or record addresses, so a test can follow a committed text through
 * normalising, navigation and the history list. The cookie tests write with TBrowserCookieFile,
 * read the lines back as text or into a TMemoryCookieStore, and compare fields. The time passed to
 * the read decides which cookies count as expired.
 */
#include "media/browser_page.h"

#include "foundation/cookie_store.h"
#include "foundation/file_utils.h"
#include "foundation/scramble.h"
#include "log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(BrowserAddress, Normalised) {
  const struct {
    const char* typed;
    const char* address;
  } cases[] = {
      {"Example.COM/Watch?v=AbC", "https://example.com/Watch?v=AbC"},
      {"HTTP://Example.com", "http://example.com"},
      {"Www.YouTube.com?List=Q", "https://www.youtube.com?List=Q"},
      {"file:///Home/Me/Page.html", "file:///Home/Me/Page.html"},
      {"https://Host.Example/Path#Frag", "https://host.example/Path#Frag"},
      {"https://www.strava.com/oauth/authorize?Client_ID=AbC", "https://www.strava.com/oauth/authorize?Client_ID=AbC"},
      {"http://127.0.0.1:5000/OAuth/Authorize?State=X", "http://127.0.0.1:5000/OAuth/Authorize?State=X"},
  };
  for (const auto& c : cases) EXPECT_EQ(TBrowserPage::normalizedAddress(c.typed), c.address) << c.typed;
}

class BrowserPageTest : public ::testing::Test {
protected:
  // The callbacks capture this and use the fixture's lists and counters, so page has to stay the
  // last member: it is then built after them and destroyed before them.
  BrowserPageTest()
      : page(favourites, history,
             {[this] { ++created; },
              [this](const QString& address) {
                // Throwing from the navigate callback plays an engine that fails; the address is
                // then not recorded in navigated.
                if (refuse) throw std::runtime_error("engine gone");
                navigated << address;
              },
              [this] { ++fills; }, [this] { ++changes; },
              [this](const QString& text) { edit = text; }}) {}
  LogCapture log;
  QStringList favourites, history, navigated;
  QString edit;
  int created = 0, fills = 0, changes = 0;
  bool refuse = false;
  TBrowserPage page;
};

TEST_F(BrowserPageTest, CommittedAddressIsNavigatedAndRemembered) {
  page.eBrowserUrlChange("Example.COM/Watch?v=AbC");
  EXPECT_EQ(navigated, QStringList{"https://example.com/Watch?v=AbC"});
  EXPECT_EQ(history, QStringList{"https://example.com/Watch?v=AbC"});
  EXPECT_TRUE(page.storeCookies);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(changes, 1);
  // Entering the edit and committing the same text again only logs.
  page.eBrowserUrlEnter("https://example.com/Watch?v=AbC");
  // This commit equals the address already navigated to, so navigated stays at one entry and the
  // repeat shows up only in the log.
  page.eBrowserUrlChange("https://example.com/Watch?v=AbC");
  EXPECT_EQ(navigated.size(), 1);
  EXPECT_TRUE(log.text().contains("Same URL again https://example.com/Watch?v=AbC"));
  // The bare scheme does nothing.
  page.eBrowserUrlChange("HTTPS://");
  EXPECT_EQ(navigated.size(), 1);
}

TEST_F(BrowserPageTest, ASixthAddressDropsTheOldestAndKnownOnesAreNotAddedTwice) {
  // The newest address goes to the front and five are kept: after site1 to site6 the list runs
  // from site6 down to site2.
  for (int i = 1; i <= 6; ++i) page.eBrowserUrlChange(QString("site%1.example").arg(i));
  ASSERT_EQ(history.size(), 5);
  EXPECT_EQ(history.front(), "https://site6.example");
  EXPECT_FALSE(history.contains("https://site1.example"));
  favourites << "https://fav.example";
  // An address among the favourites is not copied into the history, and site3, already in the
  // history, is neither doubled nor moved to the front.
  page.eBrowserUrlChange("https://fav.example");
  page.eBrowserUrlChange("https://site3.example");
  EXPECT_EQ(history.size(), 5);
  EXPECT_EQ(history.front(), "https://site6.example");
}

TEST_F(BrowserPageTest, ComboChoiceNavigatesAndTheHeaderDoesNothing) {
  favourites << "https://fav.example/A";
  // The caption takes index 0, so combo index 1 is the first favourite. The favourite was added
  // after the page was built, yet it is listed.
  EXPECT_EQ(page.comboEntries(), QStringList({"Favorits", "https://fav.example/A"}));
  page.cbBrowserUrlChange(0);
  EXPECT_TRUE(navigated.isEmpty());
  // With lastURL already equal to the choice, the combo still navigates, unlike a repeated commit
  // from the edit.
  page.lastURL = "https://fav.example/A";
  page.cbBrowserUrlChange(1);
  EXPECT_EQ(navigated, QStringList{"https://fav.example/A"});
  EXPECT_EQ(edit, "https://fav.example/A");
  EXPECT_TRUE(history.isEmpty());
  // A page without callbacks must still be able to list its entries: the caption and one favourite
  // make two.
  EXPECT_TRUE(TBrowserPage(favourites, history, {}).comboEntries().size() == 2);
}

TEST_F(BrowserPageTest, AFailedNavigationIsLogged) {
  refuse = true;
  page.eBrowserUrlChange("down.example");
  EXPECT_TRUE(log.text().contains("navigate not possible: engine gone"));
  // A failed address must not become lastURL, or trying it again would count as the same URL and
  // be skipped.
  EXPECT_TRUE(page.lastURL.isEmpty());
}

// Sets both flags and a same-site value, so a field lost on the way through the file shows up in
// the comparison.
TCookie browserCookie(const char* name, const QDateTime& expiry) {
  TCookie cookie;
  cookie.name = name;
  cookie.value = QByteArray("v-") + name;
  cookie.domain = ".example.org";
  cookie.path = "/";
  cookie.expirationDate = expiry;
  cookie.secure = true;
  cookie.httpOnly = true;
  cookie.sameSite = TCookie::TSameSite::Lax;
  return cookie;
}

TEST(BrowserCookieFile, RoundTripSkipsBrokenAndExpiredLines) {
  LogCapture log;
  QTemporaryDir dir;
  const QString file = dir.path() + "/Spindora.bck";
  const QDateTime now = QDateTime::currentDateTime();
  const TCookie kept = browserCookie("kept", now.addDays(30));
  ASSERT_TRUE(TBrowserCookieFile::write(file, {kept, browserCookie("old", now.addSecs(-60))}));
  // Qt's permission flags use one hex digit per class of user, so 0x0077 covers group and others;
  // it is not an octal mode.
  EXPECT_EQ(QFile::permissions(file) & 0x0077, 0) << "readable by the user alone";
  // A line of eight fields, as an older writer might have left.
  QStringList lines = TFileUtils::readFileUTF8(file);
  // The header and two cookies: writing keeps the expired one, and only the read drops it.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "SpindoraCookies v1");
  EXPECT_FALSE(lines[1].contains("kept")) << "the values are scrambled";
  lines << scrambleToHex("a\tb\tc\td\te\tf\tg\th", TBrowserCookieFile::kCookieKey);
  TFileUtils::writeFile2(file, lines);

  TMemoryCookieStore store;
  // Of three stored lines one is added: "old" expired a minute before now, and the last line has
  // eight fields instead of nine.
  EXPECT_EQ(TBrowserCookieFile::read(store, file, now), 1);
  ASSERT_EQ(store.cookies().size(), 1);
  const TCookie& back = store.cookies().front();
  EXPECT_EQ(back.name, "kept");
  EXPECT_EQ(back.value, "v-kept");
  EXPECT_EQ(back.domain, ".example.org");
  EXPECT_TRUE(back.secure);
  EXPECT_TRUE(back.httpOnly);
  EXPECT_EQ(back.sameSite, TCookie::TSameSite::Lax);
  EXPECT_EQ(back.expirationDate.toSecsSinceEpoch(), kept.expirationDate.toSecsSinceEpoch());
  const QString text = log.text();
  EXPECT_TRUE(text.contains("Cookie with wrong length 8"));
  EXPECT_TRUE(text.contains("Skip expired cookie old"));
  EXPECT_TRUE(text.contains("Added 1 cookies"));
}

// What a written line holds and how a stored line reads back, field by
// field: the file outlives the program's versions.
TEST(BrowserCookieFile, LinesKeepTheirFieldsInOrder) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/Spindora.bck";
  // The nine milliseconds prove that the written time keeps its fraction.
  const QDateTime expiry(QDate(2031, 4, 5), QTime(6, 7, 8, 9));
  TCookie kept = browserCookie("kept", expiry);
  kept.value = "wert-\xc3\xa4";
  TCookie session;
  session.name = "sess";
  session.value = "s";
  session.domain = "host.test";
  session.path = "/p";
  session.sameSite = TCookie::TSameSite::Strict;
  TCookie plain;
  plain.name = "plain";
  // The same moment given in UTC must produce the same text as the first cookie, so times are
  // written as local time.
  plain.expirationDate = expiry.toUTC();
  ASSERT_TRUE(TBrowserCookieFile::write(file, {kept, session, plain}));
  const QStringList lines = TFileUtils::readFileUTF8(file);
  ASSERT_EQ(lines.size(), 4);
  // The order is domain, path, name, value, expiry, secure, httpOnly, session, same-site. A cookie
  // without an expiry gets the 1899 date and session "true"; Strict is written as "sstsamesite".
  const QStringList expected = {
      QString::fromUtf8(".example.org\t/\tkept\twert-\xc3\xa4\t2031-04-05 06:07:08.009\ttrue\ttrue\tfalse\tsstlax"),
      "host.test\t/p\tsess\ts\t1899-12-30 00:00:00.000\tfalse\tfalse\ttrue\tsstsamesite",
      "\t\tplain\t\t2031-04-05 06:07:08.009\tfalse\tfalse\tfalse\tsstnone",
  };
  for (int i = 0; i < expected.size(); ++i)
    EXPECT_EQ(unscrambleFromHex(lines[i + 1], TBrowserCookieFile::kCookieKey), expected[i]) << i;

  // A stored line as another writer left it: words in any case; the
  // session field is not read back (the date tells).
  const QString stored = QString::fromUtf8("www.example.net\t/a\tid\tx=\xc3\xa4\t2031-04-05 06:07:08.009\t") +
                         "TRUE\tFalse\tTrue\tSSTSAMESITE";
  TFileUtils::writeFile2(file, {TBrowserCookieFile::header(), scrambleToHex(stored, TBrowserCookieFile::kCookieKey)});
  TMemoryCookieStore store;
  // A fixed time in 2030 lies before the stored 2031 expiry, so the result does not depend on the
  // day the test runs.
  ASSERT_EQ(TBrowserCookieFile::read(store, file, QDateTime(QDate(2030, 1, 1), QTime(0, 0))), 1);
  const TCookie& back = store.cookies().front();
  EXPECT_EQ(back.domain, "www.example.net");
  EXPECT_EQ(back.path, "/a");
  EXPECT_EQ(back.name, "id");
  EXPECT_EQ(back.value, "x=\xc3\xa4");
  EXPECT_EQ(back.expirationDate, expiry);
  // The stored session field says "True", but the valid expiry date decides.
  EXPECT_FALSE(back.isSessionCookie());
  EXPECT_TRUE(back.secure);
  EXPECT_FALSE(back.httpOnly);
  EXPECT_EQ(back.sameSite, TCookie::TSameSite::Strict);
}

TEST(BrowserCookieFile, CrossSiteWithoutSecureKeepsTheEngineDefault) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/Spindora.bck";
  TCookie plain, secure;
  plain.name = "plain";
  secure.name = "secure";
  for (TCookie* c : {&plain, &secure}) {
    c->value = "1";
    c->domain = "127.0.0.1";
    c->path = "/";
    c->expirationDate = QDateTime::currentDateTime().addDays(1);
    // Both cookies ask for None, which browsers accept only together with Secure; after the read
    // just the secure one still has it, and the other falls back to Default.
    c->sameSite = TCookie::TSameSite::None;
  }
  secure.secure = true;
  ASSERT_TRUE(TBrowserCookieFile::write(file, {plain, secure}));
  TMemoryCookieStore store;
  ASSERT_EQ(TBrowserCookieFile::read(store, file, QDateTime::currentDateTime()), 2);
  EXPECT_EQ(store.cookies()[0].sameSite, TCookie::TSameSite::Default);
  EXPECT_EQ(store.cookies()[1].sameSite, TCookie::TSameSite::None);
}

TEST(BrowserCookieFile, NothingToWriteKeepsTheFileAndAFailedWriteIsLogged) {
  LogCapture log;
  QTemporaryDir dir;
  const QString file = dir.path() + "/Spindora.bck";
  ASSERT_TRUE(TBrowserCookieFile::write(file, {browserCookie("a", QDateTime::currentDateTime().addDays(1))}));
  const QStringList before = TFileUtils::readFileUTF8(file);
  // An empty list is refused before the file is touched, so cookies saved earlier remain.
  EXPECT_FALSE(TBrowserCookieFile::write(file, {}));
  EXPECT_EQ(TFileUtils::readFileUTF8(file), before);
  // The folder does not exist, so the write fails; the caller gets false and a log entry, not an
  // exception.
  EXPECT_FALSE(TBrowserCookieFile::write(dir.path() + "/missing/Spindora.bck",
                                         {browserCookie("a", QDateTime::currentDateTime())}));
  EXPECT_TRUE(log.text().contains("Ignore Write-File-Exception: "));
  TMemoryCookieStore store;
  // A file that was never written reads as zero cookies, as on a first start.
  EXPECT_EQ(TBrowserCookieFile::read(store, dir.path() + "/none.bck", QDateTime::currentDateTime()), 0);
}

}  // namespace
