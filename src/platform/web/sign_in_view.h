#pragma once
// The embedded browser of a platform sign-in: a web view on a profile of its
// own that keeps nothing (no cookies, no cache on disk), so every sign-in
// starts logged out and nothing of it outlives the view. Each finished page
// load reports the view's address; the owner recognises the redirect there.
// Main thread.

#include "platform/web/web_view_base.h"

#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <functional>

class QWebEngineProfile;

class TSignInView : public TWebViewBase<ISignInView> {
  Q_OBJECT
public:
  explicit TSignInView(QWidget* parent = nullptr);
  ~TSignInView() override;

  // After every page load (also a failed one): the address shown now.
  void setPageLoaded(std::function<void(const QString& address)> handler) override {
    pageLoaded = std::move(handler);
  }

private:
  QWebEngineProfile* profile_ = nullptr;
  std::function<void(const QString&)> pageLoaded;
};
