#include "app/layout/main_layout.h"
#include "app/shell/app_context.h"
#include "app/shell/question_panel_widget.h"
#include "app/shell/spindora_f.h"
#include "foundation/config_list.h"
#include "test_paths.h"
#include "window_invariants.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>

#include <map>
#include <set>
#include <tuple>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The whole window laid out by the form layout, headless.
class TMainLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    context.shell.finishedFormActivated = true;
  }
  void zoomTo(int percent) {
    layout.scale().loadTrackBarValue(percent);
    layout.scale().SetScaleValue();
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
  }
  QRect expected(const QString& name) {
    return physicalRect(layout.store().rect(name), layout.scale().zoom());
  }
  void showQuestion(int code) {
    context.questions.showQuestion("Ride on?", code, 0);
    context.questions.processPending();
  }

  TAppContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
};

TEST_F(TMainLayoutTest, TabControlRightOfTheMenuFillsTheWindow) {
  zoomTo(100);
  QWidget* tabs = window.tabControl();
  EXPECT_EQ(tabs->geometry(), QRect(61, 0, 1366 - 61 - 8, 766));
  EXPECT_TRUE(window.rootLayout()->rect().contains(tabs->geometry()));
}

TEST_F(TMainLayoutTest, ZoomScalesControlsAndFonts) {
  zoomTo(150);
  EXPECT_FLOAT_EQ(layout.scale().getXWidth(), 1366 / 1.5f);
  EXPECT_EQ(window.tabControl()->geometry(), expected("TabControl"));
  EXPECT_EQ(window.tabControl()->x(), 92);  // 61 logical pixels at 150 %
  EXPECT_EQ(window.font().pixelSize(), 21);
}

TEST_F(TMainLayoutTest, AnUnchangedReLayoutSetsNothing) {
  zoomTo(125);
  layout.adapter().resetCounts();
  nowMs += 2000;
  layout.chain().MyResize(nullptr);
  EXPECT_EQ(layout.chain().myResizeCount(), 2);
  const TAdapterCounts& counts = layout.adapter().counts();
  EXPECT_EQ(counts.total(), 0) << counts.geometry << " " << counts.visibility << " " << counts.parent << " " << counts.font << " " << counts.order;
}

TEST_F(TMainLayoutTest, QuestionRightOfTheMenuWithItsButtonsInside) {
  zoomTo(100);
  showQuestion(1);  // Yes, OK and No
  TQuestionPanelWidget* panel = window.questionPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry(), QRect(61, 0, 1366 - 61, 250));
  const QRect yes = panel->btQuestionYes->geometry();
  const QRect ok = panel->btQuestionOK->geometry();
  const QRect no = panel->btQuestionNo->geometry();
  for (const QRect& button : {yes, ok, no}) {
    EXPECT_TRUE(panel->rect().contains(button)) << button.x();
    EXPECT_NEAR(button.height(), 33, 1);  // edges rounded, not sizes
  }
  EXPECT_LT(yes.right(), ok.left());
  EXPECT_LT(ok.right(), no.left());
  EXPECT_FALSE(panel->lQuestion->geometry().intersects(yes));
  zoomTo(150);
  EXPECT_EQ(panel->btQuestionYes->font().pixelSize(), 21);
  EXPECT_EQ(panel->lQuestion->font().pixelSize(), 21);
}

TEST_F(TMainLayoutTest, SettingsGoIntoTheConfiguration) {
  layout.scale().loadTrackBarValue(90);
  layout.scale().cbConfigWidthFixChange(4, false);
  TConfigList config;
  layout.storeSettings(config);
  EXPECT_EQ(config.getIntValue("DisplayScale", 0), 90);
  EXPECT_EQ(config.getIntValue("DisplayWidth", 0), 4);
}

// A page that shortened the panel (the route page under the ride panel for
// code 55): after the answer the panel's height is computed again without
// the page, ready for the next question.
TEST_F(TMainLayoutTest, AnAnswerGivesAShortenedPanelItsHeightAgain) {
  zoomTo(100);
  showQuestion(55);
  ASSERT_TRUE(layout.question().resizeQuestionDlgSize());
  const float shortened = layout.store().height("pQuestion");
  context.questions.btQuestionNoClick();
  EXPECT_GT(layout.store().height("pQuestion"), shortened);
  EXPECT_GE(layout.store().height("pQuestion"), 250);
}

// The whole window at several screen sizes, zooms, views and styles: every
// shown control inside its parent, siblings overlapping only where the
// layout puts one over the other, a third pass equal to the second, and an
// unchanged re-layout that sets nothing.
struct TWindowCase {
  QSize size;
  int zoom;
  const char* view;   // "normal", "compressed", "fullscreen"
  const char* style;  // "", "Dark", "Light"
  bool phone = false;  // the side menu in phone mode
};

class TWholeWindowTest : public TMainLayoutTest, public ::testing::WithParamInterface<TWindowCase> {
protected:
  void TearDown() override { qApp->setStyleSheet({}); }
  std::map<QString, QRect> snapshot() {
    std::map<QString, QRect> rects;
    for (const QString& name : layout.store().names()) {
      if (QWidget* widget = layout.adapter().widget(name)) rects[name] = widget->geometry();
    }
    return rects;
  }
  void relayout() {
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
  }
  IMenuHost menuHost;
};

TEST_P(TWholeWindowTest, InvariantsHold) {
  const TWindowCase c = GetParam();
  if (*c.style) {
    QFile file(sourceDir() + "/styles/" + c.style + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  }
  const QString view = c.view;
  layout.flags().inCompressedView = view != "normal";
  layout.flags().inFullscreenMode = view == "fullscreen";
  window.tabControl()->setCurrentWidget(window.page("tiPreferences"));
  // The real menu in place of the stand-in, as the first activation makes it.
  layout.createSideMenu(menuHost, {}, c.phone, *c.style && QString(c.style) != "Light");
  window.resize(c.size);
  QApplication::processEvents();
  zoomTo(c.zoom);
  showQuestion(1);
  relayout();
  const std::map<QString, QRect> second = snapshot();
  relayout();
  EXPECT_EQ(snapshot(), second) << "pass 3 differs from pass 2";
  layout.adapter().resetCounts();
  relayout();
  EXPECT_EQ(layout.adapter().counts().total(), 0);

  expectWindowInvariants(layout, view == "fullscreen");
}

std::vector<TWindowCase> windowCases() {
  std::vector<TWindowCase> cases;
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1600, 900),
                           QSize(1920, 1080), QSize(3440, 1440)})
    for (int zoom : {100, 150})
      for (const char* view : {"normal", "compressed", "fullscreen"})
        cases.push_back({size, zoom, view, ""});
  for (const char* style : {"Dark", "Light"})
    for (int zoom : {100, 150}) cases.push_back({QSize(1366, 768), zoom, "normal", style});
  // Phone screens across (upright ones are narrower than the preferences'
  // design rows).
  for (const QSize size : {QSize(915, 412), QSize(800, 480), QSize(1024, 600)})
    for (int zoom : {100, 150})
      for (const char* view : {"normal", "compressed", "fullscreen"})
        cases.push_back({size, zoom, view, "", true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TWholeWindowTest, ::testing::ValuesIn(windowCases()),
                         [](const ::testing::TestParamInfo<TWindowCase>& info) {
                           const TWindowCase& c = info.param;
                           return std::to_string(c.size.width()) + "x" +
                                  std::to_string(c.size.height()) + "_" + std::to_string(c.zoom) +
                                  "_" + c.view + (*c.style ? std::string("_") + c.style : "") +
                                  (c.phone ? "_phone" : "");
                         });

}  // namespace
