#pragma once
// The keys the main window handles itself when they are released, and the
// mouse wheel over it: Escape leaves full screen, Ctrl+P makes the edited
// playlist's entry a pause, Ctrl+F moves the video to the second screen,
// the arrow and page keys move through the workout list or press the
// riders' up and down images during a ride (rider 1 first), and the wheel
// sets the player's volume. Everything is read through ports (state, not
// widgets); an empty port is a part of the program not built yet.
// Main thread only.

#include "app/shell/answer_router.h"

#include <Qt>

#include <functional>

class TShortcuts {
public:
  struct TPorts {
    std::function<bool()> inFullscreenMode;
    std::function<void()> resetFullScreen;
    // A Ctrl key is down now (whatever the event says).
    std::function<bool()> ctrlHeld;
    std::function<bool()> tabControlVisible;
    std::function<QString()> activeTab;         // "tiEditor", "tiPlayer", ...
    std::function<bool(const QString& tab)> tabVisible;
    // The editor's playlist: the first selected row (0 is the header, -1
    // none) and making that entry a pause.
    std::function<int()> playListSelectedRow;
    std::function<void(int row)> makePlayListPause;
    // The video to or from the second screen.
    std::function<void()> toggleSecondScreen;
    // The workout list is shown, and its selection moves.
    std::function<bool()> workoutsShown;
    std::function<void(bool up)> moveWorkoutList;
    // A rider's image ("btRider1Up", ...) shows and acts, and its press.
    std::function<bool(const TControlId& image)> usable;
    std::function<void(const TControlId& image)> press;
    // The player shows audio or video; its volume (0 to 100).
    std::function<bool()> playerShowsMedia;
    std::function<int()> volume;
    std::function<void(int volume)> setVolume;
  };
  explicit TShortcuts(TPorts ports) : p(std::move(ports)) {}

  // FormKeyUp: key is a Qt key code; true when a row of the table ran.
  bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
  // FormMouseWheel: delta in eighths of a degree (120 per notch).
  void FormMouseWheel(int delta);

private:
  bool riderKey(int key);

  TPorts p;
};
