#pragma once
// The layout routines of the settings pages and the debug page on the
// geometry store: the rows follow the tab control's width, heights the
// usable page height. A routine called while its page is hidden only sets
// its request flag; the page's opening lays it out then.

#include <QString>

#include <functional>

class TGeometryStore;

struct TSettingsLayoutFacts {
  std::function<QString()> activeTab;  // "tiConfig", "tiPreferences", ...
  std::function<float()> tabWidth;     // the tab control's width
  std::function<float()> tabHeight;    // the usable page height
  std::function<float()> xwidth;
  std::function<float()> gridRowHeight;
};

class TSettingsLayout {
public:
  TSettingsLayout(TGeometryStore& store, TSettingsLayoutFacts facts)
      : store(store), facts(std::move(facts)) {}

  void myResizeConfig();
  void myResizeDebug();

  bool needResizeConfig = false;
  bool needResizeDebug = false;
  // The favourites grid's column widths.
  float favouritesColumn0 = 0;
  float favouritesColumn1 = 60;

private:
  void placeFolderRows(float tabWidth);
  void placeBrowserPanel();

  TGeometryStore& store;
  TSettingsLayoutFacts facts;
};
