#include "ui/tab_control.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A shown tab control of five tabs (the Rider tab's count), with a sixth
// hidden one in front, as the window has them.
struct TFiveTabs {
  TTabControl tabs;
  TFiveTabs(int width) {
    for (const char* caption : {"Hidden", "Profile", "Zones", "Power-Profile(s)", "BPM-Table", "Extra"})
      tabs.addTab(new QLabel(caption), caption);
    tabs.setTabVisible(0, false);
    tabs.resize(width, 300);
    tabs.show();
    QApplication::processEvents();
  }
  // The tabs' visibility set again as it stands, as the page controller
  // does on every page change.
  void showTheSameTabs() {
    for (int i = 0; i < tabs.count(); ++i) tabs.setTabVisible(i, tabs.isTabVisible(i));
  }
  void expectTabWidths(int width, const std::string& where) {
    QTabBar* bar = tabs.tabBar();
    for (int i = 1; i < tabs.count(); ++i) {
      EXPECT_NEAR(bar->tabRect(i).width(), width, 1) << where << ": tab " << i;
      EXPECT_LT(bar->tabRect(i).right(), bar->width()) << where << ": tab " << i << " lies outside the bar";
    }
  }
};

// The equal width set while the bar's tabs are wider than the tab control
// (the bar keeps the control's width before and after): the tabs take the
// new width, also when the tabs' visibility is set again, unchanged, before
// the bar is laid out (the page change after a zoom does that).
TEST(TabControl, TheTabsTakeANewEqualWidthAlsoWhenTheirVisibilityIsSetAgain) {
  struct TCase {
    const char* name;
    bool visibilityAgain;
  };
  for (const TCase& c : {TCase{"width alone", false}, TCase{"width, then the same tabs shown", true}}) {
    TFiveTabs five(962);
    TEqualTabBar* bar = five.tabs.equalTabBar();
    bar->setTabWidth(195);
    QApplication::processEvents();
    ASSERT_EQ(five.tabs.tabBar()->width(), 962) << c.name << ": five tabs of 195 are wider than the tab control";

    bar->setTabWidth(192);
    if (c.visibilityAgain) five.showTheSameTabs();
    QApplication::processEvents();
    EXPECT_EQ(bar->sizeHint().width(), 5 * 192) << c.name;
    five.expectTabWidths(192, c.name);
  }
}

// 0 again: each tab fits its caption, the long one wider than the short.
TEST(TabControl, WidthZeroFitsEachCaption) {
  TFiveTabs five(900);
  TEqualTabBar* bar = five.tabs.equalTabBar();
  bar->setTabWidth(150);
  QApplication::processEvents();
  five.expectTabWidths(150, "equal");
  bar->setTabWidth(0);
  five.showTheSameTabs();
  QApplication::processEvents();
  EXPECT_GT(bar->tabRect(3).width(), bar->tabRect(2).width()) << "Power-Profile(s) against Zones";
}

// A larger font while the tab control is hidden (a zoom on a page without
// tabs): shown again, the tabs are as large as their captions in it, also
// when their visibility was set again, unchanged, in between (the page
// change that shows the tabs does that before it shows them).
TEST(TabControl, TheTabsTakeAFontSetWhileHidden) {
  for (const bool visibilityAgain : {false, true}) {
    const std::string name = visibilityAgain ? "font, then the same tabs shown" : "font alone";
    TFiveTabs five(1600);
    QTabBar* bar = five.tabs.tabBar();
    const QSize before = bar->tabRect(3).size();
    five.tabs.hide();
    QFont larger = five.tabs.font();
    larger.setPixelSize(2 * QFontMetrics(larger).height());
    five.tabs.setFont(larger);
    QApplication::processEvents();
    if (visibilityAgain) five.showTheSameTabs();
    five.tabs.show();
    QApplication::processEvents();
    EXPECT_GT(bar->tabRect(3).height(), before.height()) << name;
    EXPECT_GT(bar->tabRect(3).width(), before.width()) << name;
    EXPECT_GE(bar->tabRect(3).width(), QFontMetrics(larger).horizontalAdvance("Power-Profile(s)")) << name;
  }
}

}  // namespace
