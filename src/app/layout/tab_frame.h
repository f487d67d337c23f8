#pragma once
// The frame right of the side menu: the tab control and its header, the
// menu's background pMenu, the workout library pWorkouts with its grid, the
// downloads and debug panels and the button that hides the exercise panel;
// the equal tab-header widths; the frame measures every page uses. Works on
// the logical geometry store only. Main thread only.

#include "app/layout/layout_flags.h"

#include <functional>

class QObject;

class ISideMenu;
class TGeometryStore;
class TWindowScale;
struct TShellFlags;

struct TTabFrameHooks {
  // Height of the tab header row (the tab item tiPlayer), logical pixels.
  std::function<float()> tabHeaderHeight;
  // The number of visible tab items, and their common width being set.
  std::function<int()> visibleTabCount;
  std::function<void(float width)> setTabWidth;
  // The workout info panel over the library grid (its own geometry).
  std::function<void()> resizeWorkoutInfo;
  // The side menu fits its rows into the menu panel's new size.
  std::function<void(float height, float width)> fitMenu;
  // The ride panel's hide button: shows a hidden panel, hides a shown one.
  std::function<void(QObject* sender)> hideButtonClick;
  // The workout library lays its page out again.
  std::function<void()> layoutWorkouts;
  // The width the tab control's frame takes from its pages, left and right
  // together, logical pixels.
  std::function<float()> pageFrame;
};

class TTabFrame {
public:
  TTabFrame(TGeometryStore& store, const TWindowScale& scale, const TShellFlags& shell,
            const TLayoutFlags& view, const ISideMenu& menu);
  void setHooks(TTabFrameHooks hooks) { this->hooks = std::move(hooks); }
  // The page model's hide button and the library's page, once they exist.
  void setRidePanelHooks(std::function<void(QObject* sender)> hideButtonClick,
                         std::function<void()> layoutWorkouts) {
    hooks.hideButtonClick = std::move(hideButtonClick);
    hooks.layoutWorkouts = std::move(layoutWorkouts);
  }

  void setTabControlHeight(bool setPositionY);
  float getTabHeaderHeight() const;
  float getTabHeight() const;
  int getTopOffset() const { return 0; }
  // The width of a tab page at the current logical size: the tab control's
  // (as setTabControlHeight makes it) less its frame.
  float getPageWidth() const;
  void myResizeTabs();
  // The ride panel shown or hidden through its hide button, each only when
  // it is not so already.
  void showExercise(QObject* sender);
  void hideExercise(QObject* sender);
  // Run at the end of every frame layout: no page holds the playlist grids
  // until a tab opener takes them again (the tab switch keeps who holds them).
  void setPlayListsReleased(std::function<void()> released) { playListsReleased = std::move(released); }

private:
  void placeTop(bool setPositionY);

  TGeometryStore& store;
  const TWindowScale& scale;
  const TShellFlags& shell;
  const TLayoutFlags& view;
  const ISideMenu& menu;
  TTabFrameHooks hooks;
  std::function<void()> playListsReleased;
};

class QWidget;
// Moves every child control of a secondary window into host, keeping their
// places; only their parent changes. The window itself is never shown.
void embedForm(QWidget* host, QWidget* window);
