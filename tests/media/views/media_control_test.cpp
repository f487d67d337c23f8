// The view host makes each kind of view the center asks for, named as the
// panel finds it, with its double click reaching the host's handler.
#include "media/views/media_control.h"

#include <QCoreApplication>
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

}  // namespace
