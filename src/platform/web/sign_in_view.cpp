#include "platform/web/sign_in_view.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

TSignInView::TSignInView(QWidget* parent) : QWebEngineView(parent) {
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
