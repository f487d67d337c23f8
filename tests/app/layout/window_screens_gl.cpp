// The real window on an X server: three sizes, two zooms and both styles,
// the layout's invariants on the live widgets, and a screenshot of each.
#include "app/layout/main_layout.h"
#include "app/shell/shell_context.h"
#include "app/shell/question_panel_widget.h"
#include "app/shell/spindora_f.h"
#include "foundation/config_list.h"
#include "test_paths.h"
#include "window_invariants.h"
#include "test_shot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// The zoom is in percent; the style is both the name stored under UIStyle and the last part of the
// screenshot's file name.
struct TScreenCase {
  QSize size;
  int zoom;
  const char* style;
};

class TWindowScreensTest : public ::testing::TestWithParam<TScreenCase> {
protected:
  // The style sheet belongs to the application, which outlives each case; without this the next
  // case would start with the last one's.
  void TearDown() override { qApp->setStyleSheet({}); }

  // The window and the layout are built from parts of the context, so it is declared first and
  // destroyed last.
  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
};

TEST_P(TWindowScreensTest, LaidOutOnTheScreen) {
  const TScreenCase c = GetParam();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  // The style as the start applies it, from the shipped files.
  TConfigList config;
  config.storeStringValue("UIStyle", c.style);
  layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
  // The case stops here if another style is in use, as the colour check and the file name below
  // would then describe the wrong look.
  ASSERT_EQ(layout.styles().getUsedStyle(), c.style);
  IMenuHost menuHost;
  layout.createSideMenu(menuHost, {}, false, layout.styles().dark());
  layout.menu()->foldMenu();  // the tab control's pages take the width
  window.resize(c.size);
  window.show();
  QApplication::processEvents();
  context.shell.finishedFormActivated = true;
  layout.scale().loadTrackBarValue(c.zoom);
  layout.scale().SetScaleValue();
  layout.chain().checkFormResize(nullptr, true);
  context.questions.showQuestion("Connect the sensors now?", 1, 0);
  context.questions.processPending();
  // The layout reads its time from nowMs, so the next pass runs two seconds later without any
  // waiting.
  nowMs += 2000;
  layout.chain().MyResize(nullptr);
  QApplication::processEvents();
  EXPECT_EQ(window.size(), c.size);
  expectWindowInvariants(layout, false);
  // The question's text area takes the mode's fill.
  const QImage shot = window.grab().toImage();
  // The pixel lies 5 px in from the text area's lower right corner. It is mapped to the window
  // because the grabbed image covers the whole window, not the panel.
  const QWidget* text = window.questionPanel()->lQuestion;
  const QPoint inside = text->mapTo(&window, QPoint(text->width() - 5, text->height() - 5));
  EXPECT_EQ(shot.pixelColor(inside), QString(c.style) == "Dark" ? QColor("#272727") : Qt::white)
      << inside.x() << "," << inside.y();

  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  // The size, zoom and style give each case a file of its own, such as 1024x600_100_Dark.png.
  const QString file = folder + QString("/%1x%2_%3_%4.png")
                                    .arg(c.size.width())
                                    .arg(c.size.height())
                                    .arg(c.zoom)
                                    .arg(c.style);
  EXPECT_TRUE(sptest::TTestShot::save(window.grab(), file));
}

// Three sizes, two zooms and two styles make 12 cases; the tightest, 1024x600 at 150, leaves about
// 683x400 logical.
std::vector<TScreenCase> screenCases() {
  std::vector<TScreenCase> cases;
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1600, 900)})
    for (int zoom : {100, 150})
      for (const char* style : {"Dark", "Light"}) cases.push_back({size, zoom, style});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, TWindowScreensTest, ::testing::ValuesIn(screenCases()),
                         [](const ::testing::TestParamInfo<TScreenCase>& info) {
                           // GoogleTest wants unique names of letters, digits and underscores, as
                           // in 1024x600_100_Dark.
                           const TScreenCase& c = info.param;
                           return std::to_string(c.size.width()) + "x" +
                                  std::to_string(c.size.height()) + "_" +
                                  std::to_string(c.zoom) + "_" + c.style;
                         });

}  // namespace
