#pragma once
// The layout routines of the settings pages and the debug page on the
// geometry store: the rows follow the tab control's width, heights the
// usable page height. A routine called while its page is hidden only sets
// its request flag; the page's opening lays it out then.

#include <QString>

#include <functional>
#include <vector>

class TGeometryStore;

struct TSettingsLayoutFacts {
  std::function<QString()> activeTab;  // "tiConfig", "tiPreferences", ...
  std::function<float()> tabWidth;     // the tab control's width
  std::function<float()> tabHeight;    // the usable page height
  std::function<float()> xwidth;
  std::function<float()> gridRowHeight;
  std::function<double()> zoom;  // the window's zoom (1 = 100 %)
};

// A settings page whose rows can be taller (or wider) than a small window
// shows them on a panel inside a scroll area that fills the page.
struct TScrolledSettingsPage {
  const char* page;     // the tab page, e.g. "tiPreferences"
  const char* area;     // the scroll area filling the page
  const char* content;  // the panel inside it that carries the rows
};

class TSettingsLayout {
public:
  TSettingsLayout(TGeometryStore& store, TSettingsLayoutFacts facts)
      : store(store), facts(std::move(facts)) {}

  void myResizeConfig();
  void myResizeDebug();

  // The preferences and the configuration page scroll.
  static const std::vector<TScrolledSettingsPage>& scrolledPages();
  double zoom() const { return facts.zoom ? facts.zoom() : 1.0; }

  bool needResizeConfig = false;
  bool needResizeDebug = false;
  // The favourites grid's column widths.
  float favouritesColumn0 = 0;
  float favouritesColumn1 = 60;

private:
  void placeFolderRows(float tabWidth);
  void placeBrowserPanel();
  void placeScrolledPages(float tabWidth);

  TGeometryStore& store;
  TSettingsLayoutFacts facts;
};
