#pragma once
// The player page rPlayer below the ride panel: the transport row along the
// top, the play-files list on the left, the two playlists on the right, the
// sound control over the playlist column or under its fold button, the time
// labels and the track bar, and the visibility of the transport and sound
// controls. Every place is computed from the page size, the fold state, full
// screen and what the playlists hold; no control is anchored. Works on the
// geometry store only; main thread (player threads come in queued).

#include <functional>

class TGeometryStore;
struct TLogicalRect;

// The page's design values: the places the rules read and never set.
struct TPlayerPageDesign {
  static constexpr float button = 50, buttonY = 3;
  // The images inside the fold buttons fill them: 3 px of air.
  static constexpr float foldImage = 50;
  // The time labels hold "00:00" in the wide variant's font of 18.
  static constexpr float labelWidth = 60, labelHeight = 17;
  static constexpr float syncWidth = 70, syncHeight = 20;
  static constexpr float radioVideoWidth = 110, radioImageWidth = 150, radioHeight = 17;
  static constexpr float addPauseWidth = 90, addPauseHeight = 22;
  // The list choice's captions in a size their boxes hold; left unsized they
  // would take the tab control's font, which does not follow the zoom.
  static constexpr float listChoiceFont = 12;
  static constexpr float timeEditWidth = 100, timeEditHeight = 24;
  static constexpr float dynamicWidth = 150, dynamicHeight = 30;
  static constexpr float infoHeight = 30;
  static constexpr float trackHeight = 24;
  static constexpr float filterHeight = 26;
  static void seed(TGeometryStore& store);
};

struct TPlayerPageLayoutPorts {
  std::function<float()> xwidth;
  std::function<float()> tabControlWidth;
  std::function<float()> tabHeight;  // usable page height
  std::function<bool()> fullscreen;
  std::function<bool()> editorActive;
  // Moves the ride panel onto the player tab at (0, 0) and records the page.
  std::function<void()> takeExercisePanel;
  std::function<bool()> displayLeft;
  std::function<bool()> displayRight;
  // The play-files list's width for a page of that width (a quarter of it
  // unset: the program widens the list for its columns' headers).
  std::function<float(float pageWidth)> playFilesWidth;
  std::function<int()> rSoundParent;  // 0 player page, 1 video-chat page
  std::function<bool()> hideAllVolumeButtons;
  std::function<double()> lastVolume;
  std::function<bool()> raceScene;
  std::function<int(int list)> listCount;  // entries of playlist 1 or 2
  std::function<int(int list)> gridRows;   // rows of sgPlayList, sgPlayList2
  std::function<bool()> routeDrivesVideo;
  std::function<bool()> groupSession;
  std::function<bool()> allFunctionalities;
  std::function<bool()> playEnabled;
  std::function<bool()> pauseEnabled;
  // Empty without a side menu; shows or hides its alarm entry.
  std::function<void(bool shown)> showAlarm;
  std::function<bool()> structuredWorkoutLoaded;
  // The routines of the lists, the group grid, the video panel and the sound.
  std::function<void()> rearrangeGroupSessionGrid;
  std::function<void()> layoutPlayListGridPositions;
  std::function<void()> sizePlayListGrids;
  std::function<void()> initPlayListGrids;
  std::function<void(bool groupSession)> myResizeVideoPanel;
  std::function<void()> placePlayerInfoButtons;
  std::function<void()> updateVolumeDisplay;
  std::function<void()> foldPlayLists;  // the playlists' fold button's click
};

class TPlayerPageLayout {
public:
  TPlayerPageLayout(TGeometryStore& store, TPlayerPageLayoutPorts ports);

  void myResizePlayer();
  // The play files' column, a quarter of the page's width, and the session
  // table in its place: also run for a table shown while another page is
  // on screen, which carries it at this width.
  void sizeGroupSessionGrid();
  void rearrangePlayerControls();
  void rearrangePlayerTimeLabels();
  void rearrangePlayerGridHeights();
  void updatePlayerControls();
  void setPlayFilesPosY();
  // The play-files list's top (under the fold button) and width (a quarter
  // of the tab control's), also while the editor's music panel holds it.
  static float playFilesTop(const TGeometryStore& store);
  static float playFilesWidth(float tabControlWidth) { return tabControlWidth / 4; }
  // The play-files list's filters over the top of its column, and the media
  // information over the playlist column; run after every
  // updatePlayerControls. Nothing moves while the editor is active.
  void placePlayerExtras();
  // Height of the sound control under the folded playlists for h.
  static float foldedSoundHeight(float h);

  bool hideDurationInfo = false;
  // The volume bar stands upright under the folded playlists.
  bool volumeVertical = false;
  // "Sync" stands between the time labels (narrow windows with room there).
  bool syncInLabelRow = false;
  // The row has no room for the track bar and its labels: they stand in a
  // line at the top of the video's column.
  bool trackOverVideo = false;
  // Neither the playlist column's top nor the row has room for the sound
  // control beside the playlist buttons: it stands at the top of the
  // playlist column, which yields it.
  bool soundOverList = false;
  // Not even two lines of the row hold the list choice (or the time edits
  // of edit mode): they stand in lines at the top of the video's column.
  bool choiceOverVideo = false;

private:
  float xwidth() const;
  float tabHeight() const;
  bool has(int list) const;
  bool flag(const std::function<bool()>& port) const { return port && port(); }
  static void run(const std::function<void()>& hook) {
    if (hook) hook();
  }
  float playFilesColumnHeight() const;
  void placePlaylistButtons(float gap);
  float syncBoxesWidth() const;
  bool listChoiceFits() const;
  void flowListChoice();
  float trackRoom(float room) const;
  void placeTrackBar(float room);
  void trackLineOverVideo();
  void choiceLinesOverVideo();
  bool soundRoomFree(const TLogicalRect& room) const;
  // What the sound control takes of the playlist column's top (with its
  // 3 of air); 0 while it stands elsewhere.
  float soundRoom() const;
  TLogicalRect timeEditsInRow() const;
  void placeUnfoldedSound();
  void placeSound();
  void placeSoundOnVideoChat();
  void placeVolumeLabel();
  void dynamicVideoRoom();
  void setFontSizes();

  TGeometryStore& store;
  TPlayerPageLayoutPorts ports;
};
