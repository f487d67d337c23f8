/*
 * Computes places and sizes for the controls of the settings pages and the debug page and writes
 * them into the geometry store by control name; no widget is touched here. The configuration run
 * sets the panel widths first, because later steps read them back from the store: scroll areas,
 * folder rows, the browser panel, then the two buttons that hang on the folder rows. The debug run
 * is independent and works from the size of its own panel. Each run raises its request flag and
 * leaves the store alone when its page is not shown, and lowers the flag when it has finished.
 */
#include "app/settings/settings_layout.h"

#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>

namespace {
// The tab control's frame around its pages, both sides together.
constexpr float kPageFrame = 2;
}  // namespace

void TSettingsLayout::myResizeConfig() {
  // Without the port the name is empty and matches no tab, so the run is put off as for a hidden
  // page.
  const QString tab = facts.activeTab ? facts.activeTab() : QString();
  if (tab != "tiConfig" && tab != "tiBrowser" && tab != "tiBrowserConfig" &&
      tab != "tiPreferences") {
    needResizeConfig = true;
    return;
  }
  mlog::info("Resize Config");
  const float t = facts.tabWidth ? facts.tabWidth() : 0;
  for (const char* panel : {"pConfigMicro", "pConfigGeneral", "pConfigPreferences"})
    store.setWidth(panel, t - 16);
  store.setWidth("pConfigBrowser", t);
  placeScrolledPages(t);
  placeFolderRows(t);
  placeBrowserPanel();
  // Read after placeFolderRows has moved this button. Both buttons below end at its right edge: at
  // x 620 and 60 wide it ends at 680, so a save button 120 wide starts at 560.
  const float curX = store.x("btConfigExerciseFileCur");
  const float curRight = curX + store.width("btConfigExerciseFileCur");
  store.setX("btConfigSave", curRight - store.width("btConfigSave"));
  store.setX("btConfigClearPlayFileCache",
             store.x("btConfigSave") + store.width("btConfigSave") -
                 store.width("btConfigClearPlayFileCache"));
  needResizeConfig = false;
}

void TSettingsLayout::placeFolderRows(float t) {
  // Example with t 1000, xwidth 1000 (k 30), the edit at x 170 and buttons 40 and 60 wide: the
  // width is 1000 - 170 - 40 - 60 - 30 = 700, the first button starts at 873, the second at 918.
  const float k = (facts.xwidth ? facts.xwidth() : 0) < 1100 ? 30 : 70;
  const QString edit = "eConfigProgramDataDirectory";
  const float width = t - store.x(edit) - store.width("btConfigProgramDataDirectory") -
                      store.width("btConfigExerciseFileCur") - k;
  store.setWidth(edit, width);
  const float buttonX = store.x(edit) + width + 3;
  store.setX("btConfigProgramDataDirectory", buttonX);
  const float copyX = buttonX + store.width("btConfigProgramDataDirectory") + 5;
  store.setX("lConfigCopyMove", copyX);
  // It ends on its panel, left of the scroll bar a small window shows.
  store.setWidth("lConfigCopyMove", std::max(0.0F, store.width("pConfigGeneral") - copyX - 3));
  for (const char* row : {"eConfigExerciseFile", "cbConfigDownloadURL", "cbConfigShowDownloadDetails",
                          "eConfigMyExerciseDirectory", "eConfigMyMediaDirectory",
                          "eConfigMyTrainingsDirectory"})
    store.setWidth(row, width);
  for (const char* button : {"btConfigExerciseFile", "btConfigMyExerciseDirectory",
                             "btConfigMyMediaDirectory", "btConfigMyTrainingsDirectory"})
    store.setX(button, buttonX);
  store.setX("btConfigExerciseFileCur",
             store.x("btConfigExerciseFile") + store.width("btConfigExerciseFile") + 5);
}

const std::vector<TScrolledSettingsPage>& TSettingsLayout::scrolledPages() {
  static const std::vector<TScrolledSettingsPage> pages{
      {"tiPreferences", "sbConfigPreferences", "pConfigPreferences"},
      {"tiConfig", "sbConfigGeneral", "pConfigGeneral"}};
  return pages;
}

// The scroll area fills the page; every control built on the page moves
// onto the area's panel (the rows keep their places on it), so the rider
// scrolls to the rows a small window cannot show.
void TSettingsLayout::placeScrolledPages(float t) {
  const float height = facts.tabHeight ? facts.tabHeight() : 0;
  for (const TScrolledSettingsPage& scrolled : scrolledPages()) {
    if (!store.contains(scrolled.area)) continue;  // the page was built without one
    store.setRect(scrolled.area, {0, 0, std::max(0.0F, t - kPageFrame), std::max(0.0F, height - kPageFrame)});
    // Leaving out the area keeps it from becoming a child of its own panel. On a later run the
    // moved controls already name the panel as parent and are passed over.
    for (const QString& name : store.names())
      if (name != scrolled.area && store.parent(name) == scrolled.page)
        store.setParent(name, scrolled.content);
  }
}

void TSettingsLayout::placeBrowserPanel() {
  const float b = store.width("pConfigBrowser");
  const float height = facts.tabHeight ? facts.tabHeight() : 0;
  store.setHeight("pConfigBrowser", height);
  const float cookiesX = b - store.width("btConfigBrowserBack") - 30;
  store.setX("btConfigBrowserClearCookies", cookiesX);
  store.setX("btConfigBrowserClearHistory",
             store.visible("btConfigBrowserClearCookies")
                 ? cookiesX - store.width("btConfigBrowserClearHistory") - 10
                 : cookiesX);
  store.setX("btConfigBrowserBack", cookiesX - store.width("btConfigBrowserBack") - 30);
  const QString grid = "sgBrowserFavorits";
  store.setWidth(grid, b - store.x(grid) - 30);
  store.setHeight(grid, height - store.y(grid) - 30);
  const float row = facts.gridRowHeight ? facts.gridRowHeight() : 25;
  // Both columns together leave one row height of the grid free: a grid 960 wide with rows of 25
  // gives 875 and 60.
  favouritesColumn0 = store.width(grid) - 60 - row;
  favouritesColumn1 = 60;
  store.setWidth("eConfigGMapsKey", b - store.x("eConfigGMapsKey") - 30);
}

void TSettingsLayout::myResizeDebug() {
  if (!store.visible("pDebug")) {
    needResizeDebug = true;
    return;
  }
  const float width = store.width("pDebug");
  const float height = store.height("pDebug");
  const float memoY = store.visible("eDebugEmail") ? 88 : 48;
  store.setRect("mDebug", {5, memoY, width - 10, height - memoY - 3});
  // The memo's right edge, shared by the check box: a panel 900 wide gives 895, so a box 110 wide
  // starts at 785.
  const float memoRight = 5 + width - 10;
  store.setX("cbDebugAutoScroll", memoRight - store.width("cbDebugAutoScroll"));
  float toolsLeft = store.x("cbDebugAutoScroll");
  // With this button hidden btRecalcElevation is not moved either, and the labels may reach up to
  // the check box.
  if (store.visible("btAdjustExercises")) {
    store.setX("btAdjustExercises", store.x("cbDebugAutoScroll") - store.width("btAdjustExercises") - 10);
    store.setX("btRecalcElevation", store.x("btAdjustExercises") - store.width("btRecalcElevation") - 10);
    toolsLeft = store.x("btRecalcElevation");
  }
  // The state labels end left of the tool buttons of their row.
  for (const char* label : {"lDebugPlayerVideo", "lDebugPlayerImage"})
    store.setWidth(label, std::max(0.0F, toolsLeft - store.x(label) - 5));
  needResizeDebug = false;
}
