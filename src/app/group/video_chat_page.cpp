#include "app/group/video_chat_page.h"

#include "foundation/mlog.h"

TVideoChatPage::TVideoChatPage(TVideoChatPagePorts ports) : ports(std::move(ports)) {}

void TVideoChatPage::openVideoChatPage(const QString& link) {
  videoChatUrl_ = link;
  if (link.isEmpty()) return;
  waitForVideoChat = true;
  navigateVideoChat(link);
  if (browser_ && ports.showTab) ports.showTab();
}

void TVideoChatPage::navigateVideoChat(const QString& link) {
  if (browser_) return browser_->navigate(link);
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
  browser_->navigate(std::exchange(doNavigateToVideoChatUrl, {}));
}

void TVideoChatPage::videoChatDidFinishLoad() {
  if (!browser_ || !waitForVideoChat) return;
  mlog::info("Finish Load for VideoChat");
  waitForVideoChat = false;
  reloadVideoChat = true;
  reloadVideoChatTime = ports.nowMs() + kReloadAfterMs;
}

void TVideoChatPage::bVideoChatReloadClick() {
  if (!browser_) return;
  mlog::info("Reload VideoChat");
  if (!videoChatUrl_.isEmpty()) browser_->navigate(videoChatUrl_);
  else browser_->reload();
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
