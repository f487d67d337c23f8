/*
 * Shows a room's link and decides which page may use camera and microphone. navigateTo() records
 * the link's origin, and each permission request from the page is checked against it by
 * mayCapture().
 */
#include "platform/web/video_chat_view.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <unistd.h>

namespace {

void allowVideoChatEngineForRoot() {
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// Scheme, host and port remain, so the same host on another port or scheme is another origin.
QUrl originOf(const QUrl& url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo); }

}  // namespace

TVideoChatView::TVideoChatView(QWidget* parent) : TWebViewBase((allowVideoChatEngineForRoot(), parent)) {
  profile_ = new QWebEngineProfile(this);
  auto* page = new QWebEnginePage(profile_, this);
  setPage(page);
  connect(page, &QWebEnginePage::featurePermissionRequested, this,
          [this, page](const QUrl& origin, QWebEnginePage::Feature feature) {
            // Every request gets an answer; features other than capture, such as location, are
            // denied.
            page->setFeaturePermission(origin, feature,
                                       mayCapture(allowedOrigin_, origin, feature)
                                           ? QWebEnginePage::PermissionGrantedByUser
                                           : QWebEnginePage::PermissionDeniedByUser);
          });
}

TVideoChatView::~TVideoChatView() {
  // The page goes before its profile.
  delete page();
}

bool TVideoChatView::mayCapture(const QUrl& allowedOrigin, const QUrl& origin, QWebEnginePage::Feature feature) {
  const bool capture = feature == QWebEnginePage::MediaAudioCapture || feature == QWebEnginePage::MediaVideoCapture ||
                       feature == QWebEnginePage::MediaAudioVideoCapture;
  // allowedOrigin must already be reduced by originOf(): even a trailing slash would make it
  // differ. Before the first navigateTo() it is empty and nothing is granted.
  return capture && allowedOrigin.isValid() && !allowedOrigin.isEmpty() && originOf(origin) == allowedOrigin;
}

void TVideoChatView::navigateTo(const QUrl& link) {
  // Set before loading, so the new page's first request meets its own origin.
  allowedOrigin_ = originOf(link);
  setUrl(link);
}
