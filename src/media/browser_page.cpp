/*
 * Turns typed or chosen addresses into navigation and keeps the favourites and recent addresses
 * behind the address box; a second part saves the browser's cookies to a file and loads them
 * again. Both a typed address and a chosen entry go through eBrowserUrlChange, which normalizes,
 * navigates and then updates the history. The cookie file has a header line followed by one
 * scrambled line per cookie, and line and read must agree on the order of the fields.
 */
#include "media/browser_page.h"

#include "foundation/cookie_store.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"

#include <QFileInfo>

namespace {

// The authorisation pages the training platforms' sign-ins open: their
// parameters are case-sensitive.
const char* const kSignInAddresses[] = {
    "strava.com/oauth",          "oauth.trainingpeaks.com",   "todaysplan.com.au/authorize",
    "tredict.com/authorization", "intervals.icu/oauth",       "speedville.com/oauth",
    "pushinglimits.club/oauth",  "2peak.com/oauth",           "finalsurge.com/oauth",
    "athletica.ai/oauth",        "trainerday.com/oauth",      "/oauth/authorize"};

// Shared by line and read; the text carries no zone, so it is written in local time and read back
// as local time.
const char* const kCookieDateFormat = "yyyy-MM-dd hh:mm:ss.zzz";

QString browserBool(bool value) { return value ? "true" : "false"; }

QString sameSiteText(TCookie::TSameSite mode) {
  switch (mode) {
    case TCookie::TSameSite::Lax: return "sstlax";
    case TCookie::TSameSite::Strict: return "sstsamesite";
    // Default is written as None is, so read cannot tell the two apart by this text.
    default: return "sstnone";
  }
}

TCookie::TSameSite sameSiteOf(const QString& text) {
  const QString t = text.toLower();
  if (t == "sstlax") return TCookie::TSameSite::Lax;
  if (t == "sstsamesite") return TCookie::TSameSite::Strict;
  return TCookie::TSameSite::None;
}

}  // namespace

// Looks for a known address anywhere in the text, so it matches with or without a scheme.
bool TBrowserPage::isPlatformSignIn(const QString& text) {
  for (const char* address : kSignInAddresses)
    if (text.contains(QLatin1String(address), Qt::CaseInsensitive)) return true;
  return false;
}

QString TBrowserPage::normalizedAddress(const QString& typed) {
  QString text = typed;
  const int www = text.indexOf("Www.");
  if (www >= 0) text.replace(www, 4, "www.");
  // Returned before any further change, so a sign-in address keeps its letters and also gets no
  // scheme added.
  if (isPlatformSignIn(text)) return text;
  const QString lower = text.toLower();
  if (!lower.contains("http:") && !lower.contains("https:") && !lower.contains("file:"))
    text = "https://" + text;
  // Only the scheme and the host are case-insensitive; paths and queries
  // (video ids, tokens) keep their letters.
  const int schemeEnd = text.indexOf("://");
  const int hostStart = schemeEnd >= 0 ? schemeEnd + 3 : 0;
  int hostEnd = int(text.size());
  for (const QChar stop : {QChar('/'), QChar('?'), QChar('#')}) {
    const int at = text.indexOf(stop, hostStart);
    if (at >= 0) hostEnd = std::min(hostEnd, at);
  }
  return text.left(hostEnd).toLower() + text.mid(hostEnd);
}

void TBrowserPage::eBrowserUrlChange(const QString& typed) {
  const QString lower = typed.toLower();
  if (lower == "https://" || lower == "http://") return;
  // lastURL holds the normalized form and is set only after navigate returned, so an address that
  // failed can be tried again.
  if (typed == lastURL) {
    mlog::info("Same URL again " + lastURL);
    return;
  }
  if (p.createBrowser) p.createBrowser();
  const QString text = normalizedAddress(typed);
  try {
    mlog::info("start browser: " + text);
    if (p.navigate) p.navigate(text);
    mlog::info("navigated to " + text);
    storeCookies = true;
    lastURL = text;
  } catch (const std::exception& e) {
    mlog::error(QString("navigate not possible: ") + e.what());
  }
  const QStringList entries = comboEntries();
  // mid(1) passes over the heading that comboEntries puts first. An address already among the
  // favourites or the history is neither added again nor moved up.
  if (entries.mid(1).contains(text)) return;
  history.prepend(text);
  while (history.size() > kMaxRecent) history.removeLast();
  if (p.configChanged) p.configChanged();
  if (p.fillCombo) p.fillCombo();
}

void TBrowserPage::cbBrowserUrlChange(int index) {
  const QStringList entries = comboEntries();
  // Index 0 is the heading and -1 no selection; neither is an address.
  if (index <= 0 || index >= entries.size()) return;
  mlog::info("Choose Favorite: " + entries[index]);
  // Without this, choosing the address that is already open would end at the same-URL check and
  // load nothing.
  lastURL.clear();
  storeCookies = true;
  if (p.setAddressText) p.setAddressText(entries[index]);
  eBrowserUrlChange(entries[index]);
}

QStringList TBrowserPage::comboEntries() const {
  QStringList entries = favourites + history;
  // The heading appears only with entries behind it; the index checks in cbBrowserUrlChange and
  // eBrowserUrlChange count on it being first.
  if (!entries.isEmpty()) entries.prepend("Favorits");
  return entries;
}

// Takes the address as given, without normalizing it or looking for a duplicate; only blank text
// is refused.
void TBrowserPage::addFavourite(const QString& address) {
  if (address.trimmed().isEmpty()) return;
  favourites << address;
  if (p.configChanged) p.configChanged();
  if (p.fillCombo) p.fillCombo();
}

// Joins nine fields by tabs, in the order read picks them by index. A session cookie gets an 1899
// date, which read finds expired, so such cookies are not restored.
QString TBrowserCookieFile::line(const TCookie& c) {
  const QStringList fields = {c.domain,
                              c.path,
                              QString::fromUtf8(c.name),
                              QString::fromUtf8(c.value),
                              c.isSessionCookie() ? QString("1899-12-30 00:00:00.000")
                                                  : c.expirationDate.toLocalTime().toString(kCookieDateFormat),
                              browserBool(c.secure),
                              browserBool(c.httpOnly),
                              browserBool(c.isSessionCookie()),
                              sameSiteText(c.sameSite)};
  return scrambleToHex(fields.join('\t'), kCookieKey);
}

// Returns the number of cookies the store accepted; a missing or unreadable file gives 0, and a
// bad line costs only that line.
int TBrowserCookieFile::read(TCookieStore& store, const QString& filename, const QDateTime& now) {
  if (!QFileInfo::exists(filename)) {
    mlog::info("No cookies to add true true false");
    return 0;
  }
  mlog::info("ReadCookies from " + filename);
  QStringList lines;
  try {
    lines = TFileUtils::readFileUTF8(filename);
  } catch (const std::exception& e) {
    // The file stays as it is: a later write replaces it.
    mlog::error("Can´t open file: " + filename + " " + e.what());
    return 0;
  }
  int added = 0;
  for (int i = 1; i < lines.size(); ++i) {
    if (lines[i].trimmed().isEmpty()) continue;
    const QStringList f = unscrambleFromHex(lines[i].trimmed(), kCookieKey).split('\t');
    // A tab inside a name or value would add a field, and the line is then skipped rather than
    // read with shifted fields.
    if (f.size() != 9) {
      mlog::info("Cookie with wrong length " + QString::number(f.size()));
      continue;
    }
    QDateTime expiry = QDateTime::fromString(f[4], kCookieDateFormat);
    // An expiry equal to now still counts as valid.
    if (!expiry.isValid() || expiry < now) {
      mlog::info("Skip expired cookie " + f[2] + " " + f[4]);
      continue;
    }
    TCookie cookie;
    cookie.name = f[2].toUtf8();
    cookie.value = f[3].toUtf8();
    cookie.domain = f[0];
    cookie.path = f[1];
    cookie.expirationDate = expiry;
    cookie.secure = f[5].toLower() == "true";
    cookie.httpOnly = f[6].toLower() == "true";
    // The engine drops a cookie that is cross-site without being secure:
    // such a cookie keeps the engine's default instead.
    const TCookie::TSameSite sameSite = sameSiteOf(f[8]);
    // A cookie stored as sstnone with secure false therefore comes back as Default, and with
    // secure true as None.
    cookie.sameSite =
        sameSite == TCookie::TSameSite::None && !cookie.secure ? TCookie::TSameSite::Default : sameSite;
    try {
      // An exception for one cookie is logged and the loop goes on, so added counts only those
      // that went in.
      store.addCookie(cookie);
      ++added;
    } catch (const std::exception& e) {
      mlog::error(QString("addCookie-Error: ") + e.what());
    }
  }
  mlog::info("Added " + QString::number(added) + " cookies");
  return added;
}

bool TBrowserCookieFile::write(const QString& filename, const QList<TCookie>& cookies) {
  mlog::info("BrowserGetCookies (" + QString::number(cookies.size()) + ")");
  // An empty list returns before the file is touched, so cookies saved earlier stay.
  if (cookies.isEmpty()) return false;
  QStringList lines{header()};
  for (const TCookie& cookie : cookies) lines << line(cookie);
  try {
    TFileUtils::writePrivateFile2(filename, lines);
    return true;
  } catch (const std::exception& e) {
    mlog::error("Ignore Write-File-Exception: " + filename + ": " + e.what());
    return false;
  }
}
