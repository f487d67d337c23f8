// The window's own keys and the wheel: which row of the key table runs,
// and the player's volume.

#include "app/shell/shortcuts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <set>

namespace {

// What the shortcuts see of the window, and what they did.
struct TWindowFake {
  bool fullScreen = false;
  bool ctrl = false;
  bool tabs = true;
  // The active tab and the visible tabs are kept apart because the rows use them differently: with
  // tiExercises active, Ctrl+F still acts as long as tiPlayer is in visibleTabs.
  QString active = "tiExercises";
  std::set<QString> visibleTabs{"tiExercises", "tiPlayer"};
  // In the cases below row 0 is the header and row 2 an entry that can be paused; the start value
  // -1 is neither.
  int playListRow = -1;
  bool workouts = false;
  std::set<QString> usable;
  bool media = true;
  int volume = 50;
  QStringList done;

  // The ports capture this window by address, so it has to stay in place and outlive the
  // TShortcuts built from them. Ports that act append a text to done, apart from setVolume: it
  // stores the value that the volume port reports next, so successive wheel steps build on each
  // other.
  TShortcuts::TPorts ports() {
    TShortcuts::TPorts p;
    p.inFullscreenMode = [this] { return fullScreen; };
    p.resetFullScreen = [this] { done << "leave full screen"; };
    p.ctrlHeld = [this] { return ctrl; };
    p.tabControlVisible = [this] { return tabs; };
    p.activeTab = [this] { return active; };
    p.tabVisible = [this](const QString& tab) { return visibleTabs.count(tab) > 0; };
    p.playListSelectedRow = [this] { return playListRow; };
    p.makePlayListPause = [this](int row) { done << "pause " + QString::number(row); };
    p.toggleSecondScreen = [this] { done << "second screen"; };
    p.workoutsShown = [this] { return workouts; };
    p.moveWorkoutList = [this](bool up) { done << (up ? "list up" : "list down"); };
    p.usable = [this](const TControlId& image) { return usable.count(image) > 0; };
    p.press = [this](const TControlId& image) { done << image; };
    p.playerShowsMedia = [this] { return media; };
    p.volume = [this] { return volume; };
    p.setVolume = [this](int v) { volume = v; };
    return p;
  }
};

// A case gets a fresh window, changed by its set function, and one key. Its done list states both
// the expected actions and the expected return value: with an empty list FormKeyUp has to return
// false.
TEST(Shortcuts, KeysRunTheFirstRowThatHolds) {
  struct TCase {
    const char* name;
    std::function<void(TWindowFake&)> set;
    int key;
    Qt::KeyboardModifiers modifiers;
    QStringList done;
  };
  const std::vector<TCase> cases{
      {"Escape in full screen", [](TWindowFake& w) { w.fullScreen = true; }, Qt::Key_Escape, {},
       {"leave full screen"}},
      {"Escape outside full screen", [](TWindowFake&) {}, Qt::Key_Escape, {}, {}},
      {"Ctrl+P on a playlist entry", [](TWindowFake& w) {
         // The Ctrl+P cases set the held key as well as the modifier. The Ctrl+F cases leave ctrl
         // false and still expect the second screen, so that row has to go by the modifiers passed
         // in.
         w.ctrl = true;
         w.active = "tiEditor";
         w.playListRow = 2;
       }, Qt::Key_P, Qt::ControlModifier, {"pause 2"}},
      {"Ctrl+P on the header row", [](TWindowFake& w) {
         w.ctrl = true;
         w.active = "tiEditor";
         // Only the row differs from the case before, 0 instead of 2, so the row number alone has
         // to stop the pause.
         w.playListRow = 0;
       }, Qt::Key_P, Qt::ControlModifier, {}},
      {"Ctrl+P on another tab", [](TWindowFake& w) {
         w.ctrl = true;
         w.playListRow = 2;
       }, Qt::Key_P, Qt::ControlModifier, {}},
      {"Ctrl+F with the player tab visible but not active", [](TWindowFake&) {}, Qt::Key_F,
       Qt::ControlModifier, {"second screen"}},
      {"Ctrl+Shift+F", [](TWindowFake&) {}, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, {}},
      {"Ctrl+F without the player tab", [](TWindowFake& w) { w.visibleTabs.erase("tiPlayer"); },
       Qt::Key_F, Qt::ControlModifier, {}},
      {"Up with the workout list shown moves the list, not the power", [](TWindowFake& w) {
         // Both the list and the rider's image could answer Up here; a single "list up" shows that
         // the list comes first.
         w.workouts = true;
         w.usable = {"btRider1Up"};
       }, Qt::Key_Up, {}, {"list up"}},
      {"Page Down with the list shown", [](TWindowFake& w) { w.workouts = true; }, Qt::Key_PageDown,
       {}, {"list down"}},
      {"Up with both riders usable: rider 1", [](TWindowFake& w) {
         w.usable = {"btRider1Up", "btRider2Up"};
       }, Qt::Key_Up, {}, {"btRider1Up"}},
      {"Down when only rider 2's image acts", [](TWindowFake& w) { w.usable = {"btRider2Down"}; },
       Qt::Key_Down, {}, {"btRider2Down"}},
      {"Page Up: double up", [](TWindowFake& w) { w.usable = {"btRider1DoubleUp"}; },
       Qt::Key_PageUp, {}, {"btRider1DoubleUp"}},
      {"Page Down without a usable image", [](TWindowFake& w) { w.usable = {"btRider1Up"}; },
       Qt::Key_PageDown, {}, {}},
      {"another key", [](TWindowFake& w) { w.usable = {"btRider1Up"}; }, Qt::Key_A, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWindowFake window;
    c.set(window);
    TShortcuts shortcuts(window.ports());
    EXPECT_EQ(shortcuts.FormKeyUp(c.key, c.modifiers), !c.done.isEmpty());
    EXPECT_EQ(window.done, c.done);
  }
}

TEST(Shortcuts, MissingPartsOfTheWindowDoNothing) {
  // No port is set, so FormKeyUp and FormMouseWheel have to check a port before they call it.
  TShortcuts shortcuts({});
  for (int key : {Qt::Key_Escape, Qt::Key_P, Qt::Key_F, Qt::Key_Up, Qt::Key_PageDown})
    EXPECT_FALSE(shortcuts.FormKeyUp(key, Qt::ControlModifier));
  // No expectation follows: this step passes when the call returns without an exception or a
  // crash.
  shortcuts.FormMouseWheel(120);
}

TEST(Shortcuts, TheWheelSetsThePlayersVolumeOnItsTabs) {
  TWindowFake window;
  window.active = "tiPlayer";
  TShortcuts shortcuts(window.ports());
  shortcuts.FormMouseWheel(120);
  // A wheel delta of 120 adds 12, so 50 becomes 62. The sum is held within 0 to 100: 95 + 12 ends
  // at 100, and -1200, which would take off 120, ends at 0.
  EXPECT_EQ(window.volume, 62);
  window.volume = 95;
  shortcuts.FormMouseWheel(120);
  EXPECT_EQ(window.volume, 100);
  shortcuts.FormMouseWheel(-1200);
  EXPECT_EQ(window.volume, 0);
  // Not on other tabs, nor without audio or video.
  window.active = "tiExercises";
  shortcuts.FormMouseWheel(120);
  EXPECT_EQ(window.volume, 0);
  window.active = "tiTrainings";
  window.media = false;
  shortcuts.FormMouseWheel(120);
  EXPECT_EQ(window.volume, 0);
  window.media = true;
  shortcuts.FormMouseWheel(120);
  // The same tab ignored the wheel while media was false; now one step takes the volume from 0 to
  // 12.
  EXPECT_EQ(window.volume, 12);
}

}  // namespace
