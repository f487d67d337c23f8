/*
 * Takes a room link to an embedded browser that is created on demand, or to the system's browser
 * when creation yields none. A new browser's first link is parked until either the ready signal or
 * the tick's deadline sends it, whichever comes first. The first finished load after opening then
 * arms one delayed reload, which the tick also carries out. Flags and times in the page object
 * hold this state, so both waits depend on tick being called.
 */
#include "app/group/video_chat_page.h"

#include "foundation/mlog.h"
#include "ui/bitmap_container.h"

#include <QEvent>
#include <QIcon>
#include <QPushButton>

namespace {

// The reload button's picture by the mouse: pressed, under the mouse, at
// rest; a click leaves it at rest. Drawn at the button's size.
class TReloadPictures : public QObject {
public:
  explicit TReloadPictures(QPushButton* button) : QObject(button), button(button) { show(kRest); }

protected:
  // False goes back even for handled events, so the button still receives them and its click
  // works.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != button) return false;
    switch (event->type()) {
      case QEvent::Enter: show(kHover); break;
      case QEvent::Leave: show(kRest); break;
      case QEvent::MouseButtonPress: show(kPressed); break;
      case QEvent::MouseButtonRelease: show(kRest); break;
      case QEvent::Resize: show(shown); break;
      default: break;
    }
    return false;
  }

private:
  static constexpr const char* kRest = "BackwardA";
  static constexpr const char* kHover = "BackwardH";
  static constexpr const char* kPressed = "BackwardF";

  void show(const QString& picture) {
    shown = picture;
    button->setProperty("picture", picture);
    const QSize size = button->size();
    // Without a size only the name is kept; the later Resize event draws it.
    if (size.isEmpty()) return;
    button->setIconSize(size);
    button->setIcon(QIcon(TBitmapContainer::getBitmap(picture, size, button->devicePixelRatioF())));
  }

  QPushButton* button;
  QString shown;
};

}  // namespace

TVideoChatPage::TVideoChatPage(TVideoChatPagePorts ports) : ports(std::move(ports)) {}

void TVideoChatPage::openVideoChatPage(const QString& link) {
  videoChatUrl_ = link;
  if (link.isEmpty()) return;
  // Set before navigating, so that the load this link causes counts as the awaited one.
  waitForVideoChat = true;
  navigateVideoChat(link);
  if (browser_ && ports.showTab) ports.showTab();
}

void TVideoChatPage::navigateVideoChat(const QString& link) {
  if (browser_) return browser_->navigate(link);
  // Creation is tried once; after a null result each later link goes to the outside browser.
  if (!created_) {
    created_ = true;
    mlog::info("Create FNC-Browser for Video-Chat");
    browser_ = ports.createBrowser ? ports.createBrowser() : nullptr;
  }
  if (!browser_) {
    // The embedded page is off: the room opens in the system's browser.
    if (ports.openExternal && !link.isEmpty()) ports.openExternal(link);
    return;
  }
  // A ready signal sent while createBrowser was still running found no link, so the deadline
  // covers that case: set at 1000 ms, it lets the first tick after 4000 ms navigate.
  doNavigateToVideoChatUrl = link;
  doNavigateToVideoChatUrlTime = ports.nowMs() + kNavigateWaitMs;
  checkNavigateToVideoChatUrlTime = true;
  mlog::info("Inited FNC-Browser for VideoChat");
}

void TVideoChatPage::videoChatInitialized() {
  if (!browser_ || doNavigateToVideoChatUrl.isEmpty()) {
    mlog::info("Video-Chat-Initialized");
    return;
  }
  checkNavigateToVideoChatUrlTime = false;
  mlog::info("Video-Chat-Initialized and navigate to " + doNavigateToVideoChatUrl);
  // The exchange empties the parked link, so a repeated ready signal finds nothing to send.
  browser_->navigate(std::exchange(doNavigateToVideoChatUrl, {}));
}

void TVideoChatPage::videoChatDidFinishLoad() {
  // The delayed reload's own finished load stops here because the flag is already down; otherwise
  // the page would reload every ten seconds.
  if (!browser_ || !waitForVideoChat) return;
  mlog::info("Finish Load for VideoChat");
  waitForVideoChat = false;
  reloadVideoChat = true;
  reloadVideoChatTime = ports.nowMs() + kReloadAfterMs;
}

void TVideoChatPage::bVideoChatReloadClick() {
  if (!browser_) return;
  mlog::info("Reload VideoChat");
  // Going to the stored link brings the room back even if the browser has moved to another page.
  if (!videoChatUrl_.isEmpty()) browser_->navigate(videoChatUrl_);
  else browser_->reload();
}

QPushButton* TVideoChatPage::makeReloadButton(QWidget* page) {
  auto* button = new QPushButton(page);
  button->setObjectName("bVideoChatReload");
  button->setFlat(true);
  button->setToolTip(QStringLiteral("Reload"));
  button->installEventFilter(new TReloadPictures(button));
  QObject::connect(button, &QPushButton::clicked, button, [this] { bVideoChatReloadClick(); });
  return button;
}

void TVideoChatPage::tick() {
  const qint64 now = ports.nowMs();
  if (reloadVideoChat && now > reloadVideoChatTime) {
    reloadVideoChat = false;
    reloadVideoChatTime = 0;
    bVideoChatReloadClick();
  }
  if (checkNavigateToVideoChatUrlTime && now > doNavigateToVideoChatUrlTime) {
    mlog::info("Navigate to " + doNavigateToVideoChatUrl);
    checkNavigateToVideoChatUrlTime = false;
    if (browser_) browser_->navigate(std::exchange(doNavigateToVideoChatUrl, {}));
  }
}
