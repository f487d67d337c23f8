#pragma once
// The editor's media in the program: the automatic music fill (the editor's
// button and the answers 44/45), the strength-climb rebuild offered on a
// climb video's double click (question 3063, answer 56), and the Beat page
// with its tempo renames. Main thread only.

#include "app/editor/beat_controller.h"
#include "app/editor/editor_playlists.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <random>
#include <vector>

class TAnswerWiring;
class TAppContext;
class TBeatPage;
class TDownloadExercise;
class TEditorGridAlignment;
class TEditorPlaylistPanel;
class TNecessaryFileList;
class TfMediaSelector;
class TEditorWiring;
class TExerciseLibrary;
class TExerciseLoader;
class TMainLayout;
class TMediaWiring;
class TPageController;
class TPlayList;
class TPlayerPageWiring;
class TPlaylistEditWiring;
class TRideProgram;
class TSpindoraF;
class TTabSwitch;

struct TEditorMediaWiringDeps {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TTabSwitch& tabSwitch;
  TPageController& pages;
  TAnswerWiring& answers;
  TEditorWiring& editor;
  TPlayerPageWiring& playerPage;
  TPlaylistEditWiring& playlistEdit;
  TMediaWiring& media;
  TExerciseLoader& loader;
  TExerciseLibrary& library;
  TRideProgram& ride;
  TPlayList& playList;
  std::unique_ptr<TPlayList>& playList2;
  // The loaded workout's chart and ride screens drawn again.
  std::function<void()> redrawWorkout;
};

class TEditorMediaWiring {
public:
  explicit TEditorMediaWiring(TEditorMediaWiringDeps deps);
  ~TEditorMediaWiring();
  TEditorMediaWiring(const TEditorMediaWiring&) = delete;
  TEditorMediaWiring& operator=(const TEditorMediaWiring&) = delete;

  // btEditorAutoMusicClick; sender "btEditorAutoMusic" is the editor's button.
  void btEditorAutoMusicClick(const QString& sender);
  void generateStrengthClimb();
  TBeatController& beat() { return *beat_; }
  // showMediaSelector: the local videos long enough for the workout.
  void showMediaSelector();

  // The content downloads, set once they exist: the entry "video", whether
  // a download runs, and a download of files.
  std::function<TDownloadExercise*()> videoDownloadEntry;
  // The catalogue's entry "video" read afresh for the selector's rows (the
  // list videoDownloadEntry then answers from); may throw on a bad list.
  std::function<TDownloadExercise*()> readVideoEntry;
  std::function<bool()> downloading;
  std::function<void(TNecessaryFileList files)> downloadFiles;

private:
  // The double click on a play file: true when it asked the climb question.
  bool offerStrengthClimb(const QString& file);
  void afterPlaylistChange();
  void takePlayFiles();
  void playFileAdded(int list, bool ctrl);
  // The Editor tab's playlist grids with their edits and buttons.
  void createPlaylistPanel();
  // The legs grid and the lists padded to one height, scrolled together.
  void alignEditorGrids();
  std::vector<QStringList> downloadVideoRows(int workoutSeconds);
  TStoredPlaylistPaths storedPaths() const;

  TEditorMediaWiringDeps d;
  std::unique_ptr<TEditorAutoMusic> autoMusic_;
  std::unique_ptr<TBeatController> beat_;
  void videoPicked(const QString& kind, const QString& file);
  void enableWindowPanels(bool enabled);

  // The player's hooks as they were before the Beat page joined them.
  std::function<void(int list, int row)> playListClickedBefore;
  std::function<void(int row)> playFileDoubleClickedBefore;
  TBeatPage* beatPage_ = nullptr;
  TEditorPlaylistPanel* playlistPanel_ = nullptr;
  // Owned by the legs grid (gone with the page).
  TEditorGridAlignment* gridAlignment_ = nullptr;
  std::function<void()> editorOpenedBefore;
  TfMediaSelector* mediaSelectorForm = nullptr;
  QString modalResultString;
  std::mt19937 random{std::random_device{}()};
};
