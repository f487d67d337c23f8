#pragma once
// The browser tab's logic: committing a typed address (scheme added, scheme
// and host in lower case, sign-in pages of the training platforms left as
// they are), the recent addresses (at most five), the choice from the
// favourites and recent combo, and the cookie file "Spindora.bck" that
// keeps the browser's cookies across runs (one scrambled line per cookie,
// written atomically, readable by the user alone). Widget-free; the web
// view and the address bar are the program's. Main thread.

#include "foundation/cookie.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCookieStore;

struct TBrowserPagePorts {
  // Makes sure the browser with cookie access exists (createBrowser(nil, true)).
  std::function<void()> createBrowser;
  // Navigates the browser; throws std::exception when that is not possible.
  std::function<void(const QString& address)> navigate;
  std::function<void()> fillCombo;      // the combo's entries changed
  std::function<void()> configChanged;  // the recent addresses changed
  std::function<void(const QString& text)> setAddressText;  // the edit's text, no commit
};

class TBrowserPage {
public:
  static constexpr int kMaxRecent = 5;

  TBrowserPage(QStringList& favourites, QStringList& history, TBrowserPagePorts ports)
      : favourites(favourites), history(history), p(std::move(ports)) {}

  // The address as it is navigated to: "Www." as "www.", a missing scheme
  // as "https://", scheme and host in lower case; a platform sign-in
  // address keeps its case.
  static QString normalizedAddress(const QString& text);
  static bool isPlatformSignIn(const QString& text);

  // The edit's text committed (eBrowserUrlChange).
  void eBrowserUrlChange(const QString& text);
  // The edit is entered: its text counts as the last address.
  void eBrowserUrlEnter(const QString& text) { lastURL = text; }
  // Entry index of comboEntries() chosen; 0 is the header.
  void cbBrowserUrlChange(int index);
  // "Favorits", the favourites, then the recent addresses; empty without any.
  QStringList comboEntries() const;
  void addFavourite(const QString& address);

  QString lastURL;
  bool storeCookies = false;

private:
  QStringList& favourites;
  QStringList& history;
  TBrowserPagePorts p;
};

// The cookie file.
class TBrowserCookieFile {
public:
  static constexpr int kCookieKey = 0x5D3B;
  static QString header() { return QStringLiteral("SpindoraCookies v1"); }

  // Adds the file's cookies to store; expired ones and broken lines are
  // skipped with a log line. The number added.
  static int read(TCookieStore& store, const QString& filename, const QDateTime& now);
  // Replaces the file with these cookies (nothing written for none); a
  // failure is logged and leaves the old file. True when written.
  static bool write(const QString& filename, const QList<TCookie>& cookies);

  static QString line(const TCookie& cookie);
};
