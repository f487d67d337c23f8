#pragma once
// The player tab's controls in the running program: the play-files library
// (read at the first activation, its durations measured in the background,
// the known-media file written at close), the two playlist grids of the
// loaded workout, and the transport, sound and fold controls over the media
// center and the playback of the lists. main() builds it after the media.

#include "media/play_files.h"
#include "media/player_controls.h"
#include "media/playlist_grid_rows.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class TMainLayout;
class TMediaWiring;
class TPageController;
class TPlayList;
class TPlayerPage;
class TPlayerPageLayout;
class QWidget;
class TSaveOpenPanel;
class TShellContext;

class TPlayerPageWiring {
public:
  struct TDeps {
    TShellContext& context;
    TMainLayout& layout;
    TPageController& pages;
    TMediaWiring& media;
    TPlayList& playList;
    std::unique_ptr<TPlayList>& playList2;
    // The first active rider's sport ("Road", "Swim", ...); empty: none.
    std::function<QString()> riderType;
    // The route-recording check of the ride (false: question 40 posted).
    std::function<bool(const QString& sender)> confirmGPXJump;
    std::function<void(bool enable)> enabledWardButtons;
    // The ride runs (its Pause control is usable).
    std::function<bool()> rideRunning;
    // The save/open panel (a missing file is replaced through it) and the
    // loaded workout's playlist file.
    TSaveOpenPanel* saveOpen = nullptr;
    std::function<QString()> playlistFile;
    // A workout with structured parts is loaded (the side menu's alarm entry).
    std::function<bool()> structuredWorkoutLoaded;
    // The ride moves to the media's position (seconds) after a step in the
    // player's list.
    std::function<void(double position)> followMedia;
  };
  explicit TPlayerPageWiring(TDeps deps);
  ~TPlayerPageWiring();
  TPlayerPageWiring(const TPlayerPageWiring&) = delete;
  TPlayerPageWiring& operator=(const TPlayerPageWiring&) = delete;

  TPlayerControls& controls() { return *controls_; }
  TPlayFilesLibrary& library() { return *library_; }

  // The first activation: the known durations, then the library.
  void firstActivation();
  void readPlayFiles();
  // The close: the measuring stops, the known-media file is written.
  void writeKnownMediaFiles();
  // Both playlists into their grids.
  void displayPlayList();
  // The wheel's volume (0..100) and whether the player shows media.
  int volumePercent() const;
  void setVolumePercent(int percent);
  bool showsMedia() const;
  // The player's steps (deferred actions 13 and 14, the Yes to question 40).
  void playerStep(const QString& sender, bool confirmed);
  // Ctrl + Play: every play file measured again on the worker, its row in
  // the caption and the busy cursor until it ends.
  void readAllPlayFileDurations();
  // A media folder chosen in the save/open panel (its code 6) fills the
  // play-files list; without a user's media folder the panel starts in the
  // downloads media folder, a user's folder that is gone is offered for
  // creation (question 12).
  void btPlayOpenListClick();
  void openMediaFolder(const QString& folder);
  void readMediaFolder(const QString& folder);
  // The busy cursor (the program's shell services).
  std::function<void(bool busy)> busy;

  // The race scene fills the player page: the group grid takes its race
  // places, and the search progress bar then follows the reconnect row.
  std::function<bool()> raceSceneShown;
  std::function<void()> positionConnectionsProgress;

  // The playlist editing plugs in here: the tool buttons it handles (true),
  // the play files' double click (0-based row), a playlist row clicked and
  // a time edit left.
  struct TEditHooks {
    std::function<bool(const QString& control)> clicked;
    std::function<void(int row)> playFileDoubleClicked;
    std::function<void(int list, int row)> playListClicked;
    std::function<void(const QString& edit)> timeEdited;
    // "Add to Audio/Video-Playlist" (list 1) or "Add to Video/Image-Playlist"
    // (list 2) of the play files' context menu.
    std::function<void(const QString& file, bool toList2)> addPlayFile;
  };
  TEditHooks editHooks;
  // The video catalogue's texts into a list (the playlist editing fills it in).
  std::function<void(TPlayList& list)> videoInfoToAll;
  // A media file of either list started (the Beat page measures it).
  std::function<void(const QString& file)> mediaFileStarted;
  TPlayerPage& page() { return *page_; }
  TPlayList* list(int number) const;
  // One list's grid again with row selected (1-based; 0: none); the Save
  // button and the list tools follow.
  void showList(int number, int selectRow, bool changed);
  void chooseList(int list);
  // The group session's table, its display choice and its clock frame
  // (rGroupSessionTime with the label lGroupSessionTime) in the play-files
  // list's place: placed by the page's layout from now on.
  void bindGroupTable(QWidget* table, QWidget* display, QWidget* clock = nullptr);
  void groupTableShown(bool shown);
  // The session table sized by its rule for the shown tab page's room (the
  // video-chat page carries it at that width).
  void sizeGroupTable();
  // The race scene was drawn over the page, or went with another workout:
  // the session's table moves onto the ride panel, or back to its place
  // with the workout chart shown again.
  void raceSceneDrawn();
  void raceSceneEnded();
  void groupClockFontSize(float size);
  // The sound control goes onto the video-chat page while the first
  // playlist holds an entry; once there its buttons and bar are placed for
  // it (the player page takes it back when it shows again).
  bool playListHasEntries() const;
  void soundMovedToVideoChat();
  // The controls' state shown again and the page laid out.
  void refresh() {
    render();
    relayout();
  }

private:
  void wireControls();
  void wirePlayback();
  void clicked(const QString& control);
  void playListDoubleClicked(int list, int row);
  // An entry of the play files' context menu for the play file of row.
  void playFilesPopupClick(int item, int row);
  // The panel's OK (codes 17, 18): the chosen file replaces the missing
  // entry, the playlists are saved and the double click runs again.
  void replaceMissingFile(int list, const QString& folder, const QString& name);
  void rowDragged(int list, int fromRow, int toRow);
  // A playlist grid's columns at its logical width, in pixels at the zoom
  // the window's next commit applies (the store keeps no column widths).
  std::array<int, TPlayListGridRows::columnCount> playListColumns(int number) const;
  void showPlayFiles();
  void showInfo(int kind);
  void toggleLyrics();
  void mediaStarted(int list);
  void render();
  void relayout();
  bool narrowWindow() const;
  // The page's layout on a page width x height; returns the video's place on the page.
  void makePlayerLayout();
  QRectF layoutPage(float width, float height);
  void updatePlayerControls();
  // Only the sound control's buttons and bar take clicks: the controls
  // under its empty room stay usable.
  void maskSoundControl();
  // Folds the playlists while the first is empty and unfolds them again for
  // its entries; true when the fold changed.
  bool followPlayList1();

  TDeps d;
  std::unique_ptr<TPlayFilesLibrary> library_;
  std::unique_ptr<TPlayerControls> controls_;
  std::unique_ptr<TPlayerPage> page_;
  std::unique_ptr<TPlayerPageLayout> layout_;
  // The page's rectangle below the ride panel and the sound control on it.
  QWidget* rPlayer_ = nullptr;
  QWidget* rSound_ = nullptr;
  // Where the sound control stands: 0 the player page, 1 the video-chat page.
  int soundParent_ = 0;
  QSizeF pageSize_;
  bool playListsAutoFolded_ = false;
  QStringList lyricsLines_;
  QString startedFile_[2];
  qint64 memoUntilMs_ = 0;
  QString captionBeforeMeasuring_;
  double listDuration_[2] = {0, 0};
  // The double click waiting for a replaced file (saveOpenObject, saveOpenString).
  int replaceGrid_ = 0;
  int replaceRow_ = 0;
  int replaceIndex_ = -1;
};
