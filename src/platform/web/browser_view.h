#pragma once
// The browser tab's web view: a profile of its own that keeps cache and
// site storage on disk but leaves the cookies to the program, which saves
// them in its cookie file and restores them at the start (the engine's own
// cookie file would be a second copy). The sign-in views have their own
// off-the-record profiles, so no restored cookie reaches a sign-in.
// Main thread.

#include "platform/web/web_cookie_store.h"
#include "platform/web/web_view_base.h"

#include <QWebEngineView>

#include <memory>

class QWebEngineProfile;

class TBrowserView : public TWebViewBase<IBrowserView> {
  Q_OBJECT
public:
  // storageName: the profile's folder name under the application data;
  // empty: off the record, nothing on disk.
  explicit TBrowserView(const QString& storageName, QWidget* parent = nullptr);
  ~TBrowserView() override;

  TWebEngineCookieStore& cookies() override { return *cookies_; }
  QList<TCookie> knownCookies() const override;

private:
  QWebEngineProfile* profile_ = nullptr;
  std::unique_ptr<TWebEngineCookieStore> cookies_;
};
