#include "app/layout/save_open_layout.h"

#include "ui/default_font.h"
#include "ui/logical_geometry.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <map>

namespace {

struct TSaveOpenRig {
  TGeometryStore store;
  float xwidth = 1200, xheight = 800, folded = 61;
  // The Training tab's page below its headers.
  float tabPageTop = 30;
  bool menu = true;
  TSaveOpenLayout layout{store, ports()};
  TSaveOpenRig() {
    store.setRect("pExercise", {0, 0, 1200, 250});
    TSaveOpenDesign::seed(store);
  }
  TSaveOpenLayoutPorts ports() {
    TSaveOpenLayoutPorts p;
    p.xwidth = [this] { return xwidth; };
    p.xheight = [this] { return xheight; };
    p.sideMenuExists = [this] { return menu; };
    p.foldedMenuWidth = [this] { return folded; };
    p.topInLayout = [this](const QString& name) { return name == "tiTrainings" ? tabPageTop : -1000.0f; };
    return p;
  }
};

TEST(SaveOpenLayout, PanelStartsBelowTheExercisePanelOrAtTheTop) {
  struct TCase { bool exerciseShown; float y; };
  for (const TCase c : {TCase{false, 0}, TCase{true, 250}}) {
    TSaveOpenRig rig;
    rig.store.setVisible("pExercise", c.exerciseShown);
    rig.layout.rearrangeSaveOpenPanel();
    EXPECT_FLOAT_EQ(rig.store.y("pSaveOpen"), c.y);
    EXPECT_FLOAT_EQ(rig.store.height("pSaveOpen"), rig.xheight - c.y);
    EXPECT_FALSE(rig.layout.topOutdated());
    // The exercise panel toggled: the panel's top no longer matches.
    rig.store.setVisible("pExercise", !c.exerciseShown);
    EXPECT_TRUE(rig.layout.topOutdated());
  }
}

// The exercise panel on a tab's page (at the page's top, the tab headers
// above it): the panel starts at its foot in the window, not 30 higher
// over its buttons.
TEST(SaveOpenLayout, AnExercisePanelOnATabPageEndsWhereThePanelStarts) {
  TSaveOpenRig rig;
  rig.store.setParent("pExercise", "tiTrainings");
  rig.store.setVisible("pExercise", true);
  rig.layout.rearrangeSaveOpenPanel();
  EXPECT_FLOAT_EQ(rig.store.y("pSaveOpen"), 280);
  EXPECT_FLOAT_EQ(rig.store.height("pSaveOpen"), rig.xheight - 280);
  EXPECT_FALSE(rig.layout.topOutdated());
  // On the root layout itself no page lies above it.
  rig.store.setParent("pExercise", "layout");
  EXPECT_TRUE(rig.layout.topOutdated());
  rig.layout.rearrangeSaveOpenPanel();
  EXPECT_FLOAT_EQ(rig.store.y("pSaveOpen"), 250);
}

TEST(SaveOpenLayout, ButtonsFromTheRightEdgeAndTheGridKeepsItsMargins) {
  TSaveOpenRig rig;
  rig.layout.rearrangeSaveOpenPanel();
  const TGeometryStore& s = rig.store;
  EXPECT_FLOAT_EQ(s.x("pSaveOpen"), 61);
  EXPECT_FLOAT_EQ(s.width("pSaveOpen"), 1139);
  EXPECT_FLOAT_EQ(s.x("btSaveOpenCancel") + s.width("btSaveOpenCancel"), 1139 - 5);
  EXPECT_FLOAT_EQ(s.x("btSaveOpenOK") + s.width("btSaveOpenOK"), s.x("btSaveOpenCancel") - 5);
  EXPECT_FLOAT_EQ(s.x("btSaveOpenHelp") + s.width("btSaveOpenHelp"), s.x("btSaveOpenOK") - 5);
  EXPECT_FLOAT_EQ(s.y("btSaveOpenOK"), s.y("eSaveOpenFilename") + 3);
  // The second pass reads the places the first left: edit and grid at 5.
  rig.layout.rearrangeSaveOpenPanel();
  EXPECT_FLOAT_EQ(s.x("eSaveOpenFilename"), 5);
  EXPECT_FLOAT_EQ(s.width("eSaveOpenFilename"), s.x("btSaveOpenOK") - 10 - 5);
  EXPECT_FLOAT_EQ(s.x("sgSaveOpen"), 5);
  EXPECT_FLOAT_EQ(s.width("sgSaveOpen"), 1139 - 10);
  EXPECT_FLOAT_EQ(s.y("sgSaveOpen") + s.height("sgSaveOpen"), s.height("pSaveOpen") - 10);
  // Pass three changes nothing.
  std::map<QString, TLogicalRect> second;
  for (const QString& name : s.names()) second[name] = s.rect(name);
  rig.layout.rearrangeSaveOpenPanel();
  for (const QString& name : s.names()) EXPECT_EQ(s.rect(name), second[name]) << name.toStdString();
}

TEST(SaveOpenLayout, WithoutASideMenuThePanelKeepsItsX) {
  TSaveOpenRig rig;
  rig.menu = false;
  rig.store.setX("pSaveOpen", 0);
  rig.layout.rearrangeSaveOpenPanel();
  EXPECT_FLOAT_EQ(rig.store.x("pSaveOpen"), 0);
  EXPECT_FLOAT_EQ(rig.store.width("pSaveOpen"), 1200);
}

}  // namespace

// The OK button holds its longest caption, "Select Directory" of the folder
// modes, in the window's font at 100 % (14 px), the style's padding of 10 px
// and border of 1 px each side taken off.
TEST(SaveOpenLayout, TheOkButtonHoldsItsLongestCaption) {
  ASSERT_TRUE(TDefaultFont::loadFont("SpindoraFont"));
  QFont font(TDefaultFont::GetDefaultFontFamilyName());
  font.setPixelSize(14);
  TSaveOpenRig rig;
  rig.layout.rearrangeSaveOpenPanel();
  EXPECT_LE(QFontMetricsF(font).horizontalAdvance("Select Directory") + 22, rig.store.width("btSaveOpenOK"));
}
