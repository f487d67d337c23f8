#pragma once
// The frame right of the side menu: the tab control and its header, the
// menu's background pMenu, the workout library pWorkouts with its grid, the
// downloads and debug panels and the button that hides the exercise panel;
// the equal tab-header widths; the frame measures every page uses. Works on
// the logical geometry store only. Main thread only.

#include "app/layout/layout_flags.h"

#include <functional>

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
};

class TTabFrame {
public:
  TTabFrame(TGeometryStore& store, const TWindowScale& scale, const TShellFlags& shell,
            const TLayoutFlags& view, const ISideMenu& menu);
  void setHooks(TTabFrameHooks hooks) { this->hooks = std::move(hooks); }

  void setTabControlHeight(bool setPositionY);
  float getTabHeaderHeight() const;
  float getTabHeight() const;
  int getTopOffset() const { return 0; }
  void myResizeTabs();
  // -1 after every frame layout: no play list owns the player any more.
  int playListOwner() const { return playListOwner_; }

private:
  void placeTop(bool setPositionY);

  TGeometryStore& store;
  const TWindowScale& scale;
  const TShellFlags& shell;
  const TLayoutFlags& view;
  const ISideMenu& menu;
  TTabFrameHooks hooks;
  int playListOwner_ = 0;
};

class QWidget;
// Moves every child control of a secondary window into host, keeping their
// places; only their parent changes. The window itself is never shown.
void embedForm(QWidget* host, QWidget* window);
