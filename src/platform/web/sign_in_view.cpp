#include "platform/web/sign_in_view.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

// The engine's sandbox refuses to start for the root user and the view
// would stay blank: there it runs without (before the engine starts).
void allowEngineForRoot() {
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

TSignInView::TSignInView(QWidget* parent) : TWebViewBase((allowEngineForRoot(), parent)) {
  // A profile without a storage name is off the record.
  profile_ = new QWebEngineProfile(this);
  setPage(new QWebEnginePage(profile_, this));
  connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
    if (pageLoaded) pageLoaded(url().toString());
  });
}

TSignInView::~TSignInView() {
  // The page goes before its profile.
  delete page();
}
