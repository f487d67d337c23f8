/*
 * Builds a web view in a fixed order: profile, page on that profile, cookie store over it. The
 * destructor goes the other way, and the profile, a child of the view, goes last.
 */
#include "platform/web/browser_view.h"

#include "platform/web/web_cookie_store.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

void allowBrowserEngineForRoot() {
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

// The comma expression sets the environment variable before the base view is constructed.
TBrowserView::TBrowserView(const QString& storageName, QWidget* parent)
    : TWebViewBase((allowBrowserEngineForRoot(), parent)) {
  profile_ = storageName.isEmpty() ? new QWebEngineProfile(this) : new QWebEngineProfile(storageName, this);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  setPage(new QWebEnginePage(profile_, this));
  cookies_ = std::make_unique<TWebEngineCookieStore>(profile_);
}

QList<TCookie> TBrowserView::knownCookies() const { return cookies_->knownCookies(); }

TBrowserView::~TBrowserView() {
  cookies_.reset();
  // The page goes before its profile.
  delete page();
}
