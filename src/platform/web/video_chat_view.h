#pragma once
// The video chat's web view: an off-the-record profile, and camera and
// microphone granted only to the origin of the room's link (every other
// site asking is refused). Main thread.

#include "platform/web/web_view_base.h"

#include <QUrl>
#include <QWebEngineView>

class QWebEngineProfile;

class TVideoChatView : public TWebViewBase<IVideoChatView> {
  Q_OBJECT
public:
  explicit TVideoChatView(QWidget* parent = nullptr);
  ~TVideoChatView() override;

  // Shows the link; its origin may use camera and microphone from now on.
  void navigateTo(const QUrl& link) override;
  // Whether a page of origin may have the feature (audio or video capture).
  static bool mayCapture(const QUrl& allowedOrigin, const QUrl& origin, QWebEnginePage::Feature feature);

private:
  QWebEngineProfile* profile_ = nullptr;
  QUrl allowedOrigin_;
};
