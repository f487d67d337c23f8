// The side menu in the real window (headless): built at the first
// activation, its widgets where the geometry store puts them, and clicks on
// its rows switching pages and folding or unfolding it.
#include "app/layout/main_layout.h"
#include "app/shell/shell_context.h"
#include "app/shell/menu_widget.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tab_pages.h"
#include "ui/logical_geometry.h"
#include "test_shot.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The members depend on their order: window takes parts of context, layout takes window and reads
// nowMs, pages takes the layout's store and tabView. C++ builds them in this order and destroys
// them in reverse, so a member must stay below those it uses.
class TSideMenuTest : public ::testing::Test {
protected:
  // The menu has to exist before pages.setMenu() takes it, and the changed callback is set before
  // initTabs() and showPanel() so that a change they report is committed to the widgets. The
  // window gets its size first because the tests expect widths that follow from 1366.
  void SetUp() override {
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    context.shell.finishedFormActivated = true;
    layout.createSideMenu(pages, {}, false, false);
    pages.setMenu(layout.menu());
    pages.setChanged([this] { layout.commit(); });
    pages.initTabs();
    pages.showPanel("pWizard");
    layout.chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
  }
  // Sends the press and the release straight to the row's label, so its handlers have run when
  // sendEvent() returns; processEvents() then delivers what they posted. ASSERT_NE leaves just
  // this helper when the label is missing, and the calling test goes on.
  void click(int transId) {
    const int index = layout.menu()->indexOf(transId);
    QWidget* row = layout.menuWidget()->control(TMyMenuItemList::labelName(index));
    ASSERT_NE(row, nullptr);
    const QPointF centre(row->width() / 2.0, row->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, row->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // At a release the button is already up, hence Qt::NoButton as the state of the buttons where
    // the press has Qt::LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, row->mapToGlobal(centre),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    QApplication::sendEvent(row, &release);
    QApplication::processEvents();
  }
  // A hidden tab still counts in count(), so each index is asked for its visibility; the captions
  // come in tab order.
  QStringList visibleTabs() const {
    QStringList captions;
    for (int i = 0; i < window.tabControl()->count(); ++i)
      if (window.tabControl()->isTabVisible(i)) captions << window.tabControl()->tabText(i);
    return captions;
  }
  void screenshot(const QString& name) {
    const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sptest::TTestShot::save(window.grab(), folder + "/menu_" + name + ".png"));
  }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  // The clock is read through this at each call, so a test moves the layout's time by changing
  // nowMs.
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TTabWidgetView tabView{window.tabControl()};
  TPageController pages{layout.store(), tabView, false};
};

// The start page's routine places its information line; the re-layout of
// the menu and the full pages leaves it where that routine put it.
TEST_F(TSideMenuTest, ReLayoutLeavesTheStartPagesInformationLineAlone) {
  const TLogicalRect placed{300, 500, 400, 60};
  layout.store().setRect("lWizardInfo", placed);
  // Two seconds pass on the fake clock, so the second checkFormResize() runs at a later time than
  // the one in SetUp().
  nowMs += 2000;
  layout.chain().checkFormResize(nullptr, true);
  QApplication::processEvents();
  EXPECT_EQ(layout.store().rect("lWizardInfo"), placed);
}

TEST_F(TSideMenuTest, StartPageWithTheMenuUnfoldedAndHomeSelected) {
  TMyMenuItemList& menu = *layout.menu();
  EXPECT_FALSE(menu.folded);
  // 1366 / 8 = 170.75: the unfolded menu takes an eighth of the window's width.
  EXPECT_FLOAT_EQ(menu.getUnfoldWidth(), 1366 / 8.0f);
  EXPECT_TRUE(menu.item(menu.indexOf(8000)).selected);
  EXPECT_FALSE(window.tabControl()->isVisible());
  auto* home = qobject_cast<QLabel*>(
      layout.menuWidget()->control(TMyMenuItemList::labelName(menu.indexOf(8000))));
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->text(), "Startpage");
  EXPECT_TRUE(home->isVisible());
  auto* picture = qobject_cast<QLabel*>(
      layout.menuWidget()->control(TMyMenuItemList::imageName(menu.indexOf(8000))));
  EXPECT_FALSE(picture->pixmap().isNull());
  // The store holds logical units and the widget physical pixels, so the row's rectangle is scaled
  // by the zoom before the two are compared.
  const QRect row = physicalRect(layout.store().rect(TMyMenuItemList::rowName(2)),
                                 layout.scale().zoom());
  EXPECT_EQ(layout.menuWidget()->control(TMyMenuItemList::rowName(2))->geometry(), row);
  screenshot("home");
}

TEST_F(TSideMenuTest, ClicksSwitchPagesAndFoldTheMenu) {
  click(8003);
  EXPECT_EQ(visibleTabs(), (QStringList{"Rider", "Zones", "Watt/BPM", "BPM (min/max)", "Extra"}));
  EXPECT_EQ(window.tabControl()->currentWidget()->objectName(), "tiConnections");
  EXPECT_TRUE(layout.menu()->folded);
  EXPECT_TRUE(window.tabControl()->isVisible());
  // The tab control starts right of the folded menu.
  EXPECT_EQ(window.tabControl()->x(), qRound(layout.menu()->getFoldWidth()));
  screenshot("profile");

  click(8004);
  EXPECT_EQ(visibleTabs(),
            (QStringList{"Preferences", "Config", "Audio", "Browser", "Storage", "Beat"}));
  EXPECT_EQ(window.tabControl()->currentWidget()->objectName(), "tiPreferences");
  screenshot("setup");

  // The folded menu shows pictures only; Home unfolds it again.
  const int home = layout.menu()->indexOf(8000);
  QWidget* picture = layout.menuWidget()->control(TMyMenuItemList::imageName(home));
  const QPointF centre(picture->width() / 2.0, picture->height() / 2.0);
  // A release without a press before it: the menu has to act on the release alone, and on the
  // picture as well as on the label.
  QMouseEvent release(QEvent::MouseButtonRelease, centre, picture->mapToGlobal(centre),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &release);
  QApplication::processEvents();
  EXPECT_FALSE(layout.menu()->folded);
  EXPECT_FALSE(window.tabControl()->isVisible());
  EXPECT_EQ(layout.menu()->activePanel, "pWizard");

  click(8001);
  EXPECT_TRUE(layout.menu()->folded);
  EXPECT_EQ(layout.menu()->activePanel, "pWorkouts");
}

}  // namespace
