// The video-chat page: the link that waits for the browser, the reload
// after the first load and by the page's button, and the system's browser
// when the page is off.

#include "app/group/video_chat_page.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct TRecordingVideoChatBrowser : IVideoChatBrowser {
  void navigate(const QString& link) override { calls << "navigate " + link; }
  void reload() override { calls << "reload"; }
  QStringList calls;
};

class VideoChatPageTest : public ::testing::Test {
protected:
  TVideoChatPage page(bool embedded) {
    TVideoChatPagePorts ports;
    ports.nowMs = [this] { return now; };
    if (embedded) ports.createBrowser = [this]() -> IVideoChatBrowser* { return &browser; };
    ports.showTab = [this] { external << "tab"; };
    ports.openExternal = [this](const QString& link) { external << link; };
    return TVideoChatPage(ports);
  }

  LogCapture log;
  qint64 now = 1000000;
  TRecordingVideoChatBrowser browser;
  QStringList external;
};

TEST_F(VideoChatPageTest, TheLinkWaitsForTheBrowserThreeSecondsAtMost) {
  {
    TVideoChatPage chat = page(true);
    chat.openVideoChatPage("https://meet.test/qab12");
    EXPECT_TRUE(browser.calls.isEmpty());
    chat.videoChatInitialized();
    EXPECT_EQ(browser.calls, QStringList{"navigate https://meet.test/qab12"});
    chat.tick();
    now += 5000;
    chat.tick();
    EXPECT_EQ(browser.calls.size(), 1);  // shown once, not again by the tick
  }
  browser.calls.clear();
  TVideoChatPage chat = page(true);
  chat.openVideoChatPage("https://meet.test/qab12");
  now += TVideoChatPage::kNavigateWaitMs;
  chat.tick();
  EXPECT_TRUE(browser.calls.isEmpty());
  now += 1;
  chat.tick();
  EXPECT_EQ(browser.calls, QStringList{"navigate https://meet.test/qab12"});
  chat.videoChatInitialized();
  EXPECT_EQ(browser.calls.size(), 1);
}

TEST_F(VideoChatPageTest, OneReloadTenSecondsAfterTheFirstLoad) {
  TVideoChatPage chat = page(true);
  EXPECT_FALSE(chat.waits());
  chat.openVideoChatPage("https://meet.test/qab12");
  // The tick is needed while the link waits for the browser or a reload
  // waits for its time, and only then.
  EXPECT_TRUE(chat.waits());
  chat.videoChatInitialized();
  EXPECT_FALSE(chat.waits());
  chat.videoChatDidFinishLoad();
  EXPECT_TRUE(chat.waits());
  now += TVideoChatPage::kReloadAfterMs + 1;
  chat.tick();
  EXPECT_FALSE(chat.waits());
  chat.videoChatDidFinishLoad();  // the reload's own load
  EXPECT_FALSE(chat.waits());
  now += TVideoChatPage::kReloadAfterMs + 1;
  chat.tick();
  EXPECT_EQ(browser.calls, (QStringList{"navigate https://meet.test/qab12", "navigate https://meet.test/qab12"}));
}

TEST_F(VideoChatPageTest, WithoutTheEmbeddedPageTheSystemBrowserOpensIt) {
  TVideoChatPage chat = page(false);
  chat.openVideoChatPage("https://meet.test/qab12");
  EXPECT_EQ(external, QStringList{"https://meet.test/qab12"});
  EXPECT_EQ(chat.videoChatUrl(), "https://meet.test/qab12");
}

// The page's reload button loads the room again (the browser page may have
// lost camera or sound); its picture follows the mouse.
TEST_F(VideoChatPageTest, TheReloadButtonLoadsTheRoomAgain) {
  QWidget tab;
  TVideoChatPage chat = page(true);
  QPushButton* reload = chat.makeReloadButton(&tab);
  ASSERT_EQ(reload->parentWidget(), &tab);
  EXPECT_EQ(reload->objectName(), "bVideoChatReload");
  reload->resize(50, 50);
  EXPECT_FALSE(reload->icon().isNull());
  reload->click();  // no room open: there is nothing to reload
  EXPECT_TRUE(browser.calls.isEmpty());
  chat.openVideoChatPage("https://meet.test/qab12");
  chat.videoChatInitialized();
  browser.calls.clear();

  auto send = [reload](QEvent::Type type) {
    const QPointF at(25, 25);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
      QMouseEvent event(type, at, reload->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(reload, &event);
    } else {
      QEvent event(type);
      QApplication::sendEvent(reload, &event);
    }
    return reload->property("picture").toString();
  };
  EXPECT_EQ(reload->property("picture").toString(), "BackwardA");
  EXPECT_EQ(send(QEvent::Enter), "BackwardH");
  EXPECT_EQ(send(QEvent::MouseButtonPress), "BackwardF");
  EXPECT_TRUE(browser.calls.isEmpty());
  EXPECT_EQ(send(QEvent::MouseButtonRelease), "BackwardA");
  EXPECT_EQ(browser.calls, QStringList{"navigate https://meet.test/qab12"});
  EXPECT_TRUE(log.messages().contains("Reload VideoChat")) << log.messages().join("\n").toStdString();
  EXPECT_EQ(send(QEvent::Enter), "BackwardH");
  EXPECT_EQ(send(QEvent::Leave), "BackwardA");
  // Another room: the button loads that one.
  chat.openVideoChatPage("https://meet.test/qzz99");
  browser.calls.clear();
  reload->click();
  EXPECT_EQ(browser.calls, QStringList{"navigate https://meet.test/qzz99"});
}

}  // namespace
