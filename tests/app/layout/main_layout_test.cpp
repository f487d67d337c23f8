#include "app/layout/main_layout.h"
#include "app/shell/app_context.h"
#include "app/shell/question_panel_widget.h"
#include "app/shell/spindora_f.h"
#include "foundation/config_list.h"

#include <QApplication>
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
}

TEST_F(TMainLayoutTest, SettingsGoIntoTheConfiguration) {
  layout.scale().loadTrackBarValue(90);
  layout.scale().cbConfigWidthFixChange(4, false);
  TConfigList config;
  layout.storeSettings(config);
  EXPECT_EQ(config.getIntValue("DisplayScale", 0), 90);
  EXPECT_EQ(config.getIntValue("DisplayWidth", 0), 4);
}

}  // namespace
