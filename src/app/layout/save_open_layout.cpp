/*
 * Places the save/open panel and its controls by reading and writing rectangles in the geometry
 * store; no widget is touched. The seeding gives each control a first rectangle, and the re-layout
 * then works out the rest from those values, such as the button widths and the edit's Y, so the
 * seeding has to come first. Inside the re-layout the order matters too, because later lines read
 * what earlier ones stored.
 */
#include "app/layout/save_open_layout.h"

#include "ui/logical_geometry.h"

namespace {

const QString kSaveOpen = QStringLiteral("pSaveOpen");
const QString kSaveOpenExercise = QStringLiteral("pExercise");

}  // namespace

// The panel is a child of the root layout; the exercise panel may stand on
// a tab's page, whose top lies below the tab headers: its bottom counts in
// the layout's coordinates, or the panel would cover its foot.
float TSaveOpenLayout::saveOpenTop() const {
  const TGeometryStore& s = store;
  if (!s.visible(kSaveOpenExercise)) return 0;
  const QString parent = s.parent(kSaveOpenExercise);
  const float parentTop =
      parent.isEmpty() || parent == QLatin1String("layout") || !ports.topInLayout ? 0 : ports.topInLayout(parent);
  return parentTop + s.y(kSaveOpenExercise) + s.height(kSaveOpenExercise);
}

// A name the store already holds keeps its rectangle and parent, so a repeated call changes
// nothing. Sizes and places given as 0 here are worked out by rearrangeSaveOpenPanel.
void TSaveOpenDesign::seed(TGeometryStore& store) {
  using D = TSaveOpenDesign;
  const auto put = [&store](const char* name, const TLogicalRect& rect) {
    if (store.contains(name)) return;
    store.setRect(name, rect);
    store.setParent(name, kSaveOpen);
  };
  put("lSaveOpenInfo", {D::infoX, D::infoY, 0, D::infoHeight});
  put("lSaveOpenDir", {D::dirX, D::dirY, 0, D::dirHeight});
  put("cbSaveOpenDrives", {D::infoX, D::editY, D::drivesWidth, D::editHeight});
  put("eSaveOpenFilename", {D::editX, D::editY, 0, D::editHeight});
  for (const char* name : {"btSaveOpenHelp", "btSaveOpenCancel"})
    put(name, {0, 0, D::buttonWidth, D::buttonHeight});
  put("btSaveOpenOK", {0, 0, D::okButtonWidth, D::buttonHeight});
  put("sgSaveOpen", {D::gridX, 0, 0, 0});
}

TSaveOpenLayout::TSaveOpenLayout(TGeometryStore& store, TSaveOpenLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

bool TSaveOpenLayout::topOutdated() const { return store.y(kSaveOpen) != saveOpenTop(); }

void TSaveOpenLayout::rearrangeSaveOpenPanel() {
  TGeometryStore& s = store;
  if (ports.sideMenuExists && ports.sideMenuExists() && ports.foldedMenuWidth)
    s.setX(kSaveOpen, ports.foldedMenuWidth());
  const float xwidth = ports.xwidth ? ports.xwidth() : 0;
  const float xheight = ports.xheight ? ports.xheight() : 0;
  // X, width, top and height build on each other in this order: with xwidth 1000 and a folded menu
  // of 61 the panel is 939 wide.
  s.setWidth(kSaveOpen, xwidth - s.x(kSaveOpen));
  s.setY(kSaveOpen, saveOpenTop());
  s.setHeight(kSaveOpen, xheight - s.y(kSaveOpen));
  const float W = s.width(kSaveOpen);
  // Chained from the right edge: in a panel 939 wide Cancel stands at 824, OK at 679 and Help at
  // 564.
  s.setX("btSaveOpenCancel", W - s.width("btSaveOpenCancel") - 5);
  s.setX("btSaveOpenOK", s.x("btSaveOpenCancel") - s.width("btSaveOpenOK") - 5);
  s.setX("btSaveOpenHelp", s.x("btSaveOpenOK") - s.width("btSaveOpenHelp") - 5);
  const float buttonsY = s.y("eSaveOpenFilename") + 3;
  for (const char* name : {"btSaveOpenCancel", "btSaveOpenOK", "btSaveOpenHelp"})
    s.setY(name, buttonsY);
  s.setWidth("lSaveOpenDir", W - s.x("lSaveOpenDir") - 6);
  // The edit's X of the previous pass: the first pass reads the design X.
  s.setWidth("eSaveOpenFilename", s.x("btSaveOpenOK") - 10 - s.x("eSaveOpenFilename"));
  s.setX("cbSaveOpenDrives", 5);
  s.setX("eSaveOpenFilename", 5);
  s.setWidth("lSaveOpenInfo", W - 2 * s.x("lSaveOpenInfo"));
  s.setWidth("sgSaveOpen", W - 2 * s.x("sgSaveOpen"));
  // With the design values the buttons stand at 65, so the grid starts at 65 + 30 + 7 = 102.
  s.setY("sgSaveOpen", s.y("btSaveOpenOK") + s.height("btSaveOpenOK") + 7);
  s.setHeight("sgSaveOpen", s.height(kSaveOpen) - s.y("sgSaveOpen") - 10);
  s.setX("sgSaveOpen", s.x("cbSaveOpenDrives"));
}
