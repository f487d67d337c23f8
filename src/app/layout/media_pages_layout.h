#pragma once
// The media areas around the player's own controls: the video panel pVideo
// between the lists of the player page (or on the second screen) and the
// group-session grid. Works on the geometry store, and carries the grid's
// column widths and cell fonts onto the grid widget at each commit; main
// thread.

#include <QSizeF>

#include <array>

class TGeometryAdapter;
class TGeometryStore;
class TMyMenuItemList;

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

struct TGroupGridState {
  bool raceBackground = false;
  bool playListContainsVideo = false;
  bool playList2HasEntries = false;
  bool browserExists = false;
  float xwidth = 0;
  float tabControlWidth = 0;
  float tabHeight = 0;
};

// The group-session grid in the play-files list's place: its width, columns
// and fonts, the display-mode combo and the clock beside it, and the browser
// right of it when the browser already stands beside the page's left edge.
class TGroupGridLayout {
public:
  static constexpr int kColumns = 5;
  // The grid's width where no video shares the room (and before the player
  // page has given it one).
  static constexpr float kMinWidth = 380;
  // The logical font size of a cell of a grid with rows rows.
  static float cellFontSize(int row, int column, int rows, float xwidth);
  // Column widths; column 0 takes the rest (at least 0 on the screen).
  static std::array<float, kColumns> columnWidths(float gridWidth);
  // The store keeps no column widths: after every commit the bound grid
  // gets those of its logical width, at the applied zoom, wherever it
  // stands (player page, video-chat page, ride panel); a value column
  // widens to its widest text in its cells' font (also when a refill
  // brings a wider one), the names giving up the room. Nothing without a
  // bound grid.
  static void applyColumnWidths(const TGeometryStore& store, const TGeometryAdapter& adapter);
  // Its cells' fonts by the logical window width, at the applied zoom, set
  // at every commit like the columns; the totals row stays the last row
  // when the session refills the table with more or fewer riders.
  static void applyCellFonts(const TGeometryAdapter& adapter, float xwidth);
  // While the grid shows on the player page it takes the play-files list's
  // place, with the display-mode combo and the clock on the line above it.
  // Brought back from the video-chat page or the ride panel first.
  static void takePlayFilesPlace(TGeometryStore& store);
  // The grid, its choice and its clock back on the player page (rPlayer).
  // When a race had put them on the ride panel, the workout chart and its
  // time labels they stood in for show again.
  static void returnToPlayerPage(TGeometryStore& store);
  // A race scene covers the player page: the grid takes the workout chart's
  // place on the ride panel (pExercise), the chart and its time labels hide,
  // the clock stays and the display choice does not show over the race.
  // The race's own clock stands there: the side menu (when there is one)
  // stops showing its time; leaving the race's event gives it back.
  static void showGroupSessionGrid(TGeometryStore& store, TMyMenuItemList* menu);
  // Places the grid and its neighbours; returns the grid's width.
  static float rearrangeGroupSessionGrid(TGeometryStore& store, const TGroupGridState& state);
};
