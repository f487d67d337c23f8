#pragma once
// The media areas around the player's own controls: the video panel pVideo
// between the lists of the player page (or on the second screen). Works on
// the geometry store only; main thread.

#include <QSizeF>

class TGeometryStore;

struct TVideoPanelState {
  bool firstActivationFinished = false;
  bool videoOnSecondScreen = false;
  QSizeF secondClientSize;  // the second-screen window's client size
  bool displayLeft = true;
  bool displayRight = true;
  bool groupSession = false;  // the group grid stands left of the video
  bool fullscreen = false;
  bool allFunctionalities = true;
};

class TVideoPanelLayout {
public:
  // Places pVideo in rPlayer's coordinates; false when nothing was placed
  // (before the window's first activation has finished).
  static bool myResizeVideoPanel(TGeometryStore& store, const TVideoPanelState& state);
};
