#pragma once
// The video chat beside a group ride: the session's room link shown on the
// tab tiVideoChat. The browser is made on first use; a link given before it
// is ready waits for its ready signal or 3 s at most; the first load is
// followed by one reload 10 s later (rooms often need it to find camera and
// microphone). Without the embedded page the link opens in the system's
// browser. Main thread; the display tick drives the waits.

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// The browser as the page needs it.
class IVideoChatBrowser {
public:
  virtual ~IVideoChatBrowser() = default;
  virtual void navigate(const QString& link) = 0;
  virtual void reload() = 0;
};

struct TVideoChatPagePorts {
  std::function<qint64()> nowMs;
  // Makes the browser in pVideoChat (hidden until the tab shows); null
  // when the embedded page is off.
  std::function<IVideoChatBrowser*()> createBrowser;
  std::function<void()> showTab;  // switches to tiVideoChat
  std::function<void(const QString& link)> openExternal;
};

class TVideoChatPage {
public:
  static constexpr qint64 kNavigateWaitMs = 3000;
  static constexpr qint64 kReloadAfterMs = 10000;

  explicit TVideoChatPage(TVideoChatPagePorts ports);

  const QString& videoChatUrl() const { return videoChatUrl_; }
  // Marks the first load as awaited, shows the link and the tab.
  void openVideoChatPage(const QString& link);
  void navigateVideoChat(const QString& link);
  // The browser is ready: a waiting link goes now.
  void videoChatInitialized();
  // A page finished loading.
  void videoChatDidFinishLoad();
  void bVideoChatReloadClick();
  // The page's reload button bVideoChatReload on page (placed by the page's
  // layout): the reload picture, lighter under the mouse and darker while
  // pressed; its click reloads the chat.
  QPushButton* makeReloadButton(QWidget* page);
  // The display tick: the waiting link after 3 s, the reload after 10 s.
  void tick();
  // Whether the tick has a wait to serve; without one the tick may stop
  // (an idle program wakes for nothing else).
  bool waits() const { return checkNavigateToVideoChatUrlTime || reloadVideoChat; }

private:
  TVideoChatPagePorts ports;
  IVideoChatBrowser* browser_ = nullptr;
  bool created_ = false;
  QString videoChatUrl_;
  QString doNavigateToVideoChatUrl;
  bool checkNavigateToVideoChatUrlTime = false;
  qint64 doNavigateToVideoChatUrlTime = 0;
  bool waitForVideoChat = false;
  bool reloadVideoChat = false;
  qint64 reloadVideoChatTime = 0;
};
