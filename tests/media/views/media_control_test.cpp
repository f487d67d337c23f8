// The view host makes each kind of view the center asks for, named as the
// panel finds it, with its double click reaching the host's handler.
#include "media/engine/ff_media_engine.h"
#include "media/views/media_control.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

TEST(MediaViewHostTest, EachKindIsMadeWithItsDoubleClick) {
  struct TCase {
    TMediaViewKind kind;
    bool (*isKind)(QWidget*);
  } cases[] = {
      {TMediaViewKind::Standard, [](QWidget* w) { return dynamic_cast<TAVView*>(w) != nullptr; }},
      {TMediaViewKind::OpenGL, [](QWidget* w) { return dynamic_cast<TAVGLView*>(w) != nullptr; }},
      {TMediaViewKind::SDL, [](QWidget* w) { return dynamic_cast<TAVSDLView*>(w) != nullptr; }},
  };
  for (const TCase& c : cases) {
    TMediaViewHost host;
    int clicks = 0;
    host.onDoubleClick = [&clicks] { ++clicks; };
    std::unique_ptr<IMediaControl> control = host.createView(c.kind);
    ASSERT_NE(control, nullptr) << int(c.kind);
    QWidget* widget = static_cast<TMediaControl&>(*control).widget();
    EXPECT_TRUE(c.isKind(widget)) << int(c.kind);
    EXPECT_EQ(widget->objectName(), "MediaPlayerControl");
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &click);
    EXPECT_EQ(clicks, 1) << int(c.kind);
    QWidget panel;
    control->setParentPanel(&panel);
    EXPECT_TRUE(control->hasParent());
    control->setWidth(320);
    control->setHeight(180);
    EXPECT_EQ(control->width(), 320);
    control->setInterpolationOff(false);  // the standard view's alone; the others ignore it
    EXPECT_EQ(control->player(), nullptr);
    control.reset();  // the view goes with its control, before the panel
  }
}

// Without the media engine the view shows why where the video would be, as
// soon as a player is bound to it; with the engine back the notice goes.
TEST(MediaViewHostTest, AViewWithoutTheEngineShowsWhy) {
  installMediaEngineSource([]() -> IMediaEngine* { return nullptr; },
                           [] { return QStringLiteral("spindora-media.so not found in /nowhere"); });
  for (TMediaViewKind kind : {TMediaViewKind::Standard, TMediaViewKind::OpenGL, TMediaViewKind::SDL}) {
    TMediaViewHost host;
    std::unique_ptr<IMediaControl> control = host.createView(kind);
    QWidget* widget = static_cast<TMediaControl&>(*control).widget();
    EXPECT_EQ(widget->findChild<QLabel*>("mediaModuleMissing"), nullptr) << "no notice before a player";
    std::unique_ptr<TAVPlayer> player = mediaEngine().createPlayer("Video");
    control->setPlayer(player.get());
    auto* notice = widget->findChild<QLabel*>("mediaModuleMissing");
    ASSERT_NE(notice, nullptr) << int(kind);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(notice->text().contains("spindora-media.so not found in /nowhere"))
        << notice->text().toStdString();
    control->setPlayer(nullptr);
  }
  installMediaEngineSource([] { return &ffmpegMediaEngine(); }, {});
  TMediaViewHost host;
  std::unique_ptr<IMediaControl> control = host.createView(TMediaViewKind::Standard);
  std::unique_ptr<TAVPlayer> player = mediaEngine().createPlayer("Video");
  control->setPlayer(player.get());
  EXPECT_EQ(static_cast<TMediaControl&>(*control).widget()->findChild<QLabel*>("mediaModuleMissing"), nullptr);
  control->setPlayer(nullptr);
}

}  // namespace
