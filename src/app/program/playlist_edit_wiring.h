#pragma once
// Building and saving the workout's playlists on the player tab: play files
// added by double click or answer, pauses, deleting, clearing, shuffling,
// start and play times, opening a playlist file, the metronome list, and
// saving the playlists with the workout through the save/open panel
// (follow-ups 9, 10, 16, 26, 27). Main thread only.

#include "app/library/exercise_save.h"
#include "media/play_list_edit.h"
#include "media/video_catalogue.h"

#include <QString>

#include <functional>
#include <memory>
#include <random>

class TExercise;
class TExerciseLibrary;
class TExerciseLoader;
class TPlayList;
class TPlayerPageWiring;
class TSaveOpenPanel;
class TShellContext;
struct TMediaAnswerOps;
struct TLibraryAnswerOps;

class TPlaylistEditWiring {
public:
  struct TDeps {
    TShellContext& context;
    TPlayerPageWiring& player;
    TPlayList& playList;
    std::unique_ptr<TPlayList>& playList2;
    TExerciseLoader& loader;
    TExerciseLibrary& library;
    TSaveOpenPanel& saveOpen;
    TMediaAnswerOps& mediaOps;
    TLibraryAnswerOps& libraryOps;
    std::function<bool()> playerTabActive;
    // The player tab's click again (its grids and controls refreshed).
    std::function<void()> refreshPlayerTab;
    // The players stop and start again from the top of the lists.
    std::function<void()> resetPlayers;
    // The first active rider's sport; empty: none.
    std::function<QString()> riderType;
    TExerciseSaveHooks saveHooks;
    // The loaded workout's chart and ride screens drawn again.
    std::function<void()> redrawWorkout;
  };
  explicit TPlaylistEditWiring(TDeps deps);
  ~TPlaylistEditWiring();
  TPlaylistEditWiring(const TPlaylistEditWiring&) = delete;
  TPlaylistEditWiring& operator=(const TPlaylistEditWiring&) = delete;

  TExerciseSaver& saver() { return saver_; }
  TVideoCatalogue& catalogue() { return *catalogue_; }
  // A newly loaded workout's playlist file (the lists are already open).
  void workoutOpened(const TExercise& exercise);

  void addFileToPlayList(const QString& text, bool toList2, bool ctrl);
  void sgPlayFilesDblClick(int row);
  // "Add to Audio/Video-Playlist" / "Add to Video/Image-Playlist" of the
  // play files' context menu.
  void addPlayFileFromMenu(const QString& file, bool toList2);
  void btPlayListAddPauseClick();
  void btPlaylistDeleteClick();
  void btPlaylistClearClick();
  void btPlaylistShuffleClick();
  void cbPlayEditChange();
  bool saveStartPosDurationChange();
  void btPlayListOpenClick();
  void openExercisePlayList(const QString& filename);
  void btPlayListSaveClick(const QString& sender);
  // The editor's Save: lists with entries are written beside the workout
  // (its file name with ".sptp") and the workout names that file; empty
  // lists leave the workout's playlist as it is. False when the file could
  // not be written (the error is shown).
  bool saveEditorPlaylists(TExercise& exercise);
  void createMetronomePlayList();
  // Answers 55: the warm-up (and cool-down) variant of a route workout.
  void addWarmUpCoolDown(bool warmUp, bool coolDown);

  QString playListFilename;
  // A play file's double click, before it is added: true when another part
  // took the file (a question asked instead).
  std::function<bool(const QString& file)> playFileChosen;
  // The Editor tab holds the lists: a double click follows the editor's
  // rules, and an added file shows in the editor's grids (list 1 or 2; ctrl:
  // held on the double click or passed on by the answer).
  std::function<bool()> editorOwnsLists;
  std::function<void(int list, bool ctrl)> editorListsChanged;
  std::mt19937 random{std::random_device{}()};

private:
  bool clicked(const QString& control);
  void editorPlayFileChosen(const QString& file, bool ctrl);
  void playListClicked(int list, int row);
  int shownList() const;
  TPlayList& ensureList(int number);
  void changed(int number, int selectRow);
  bool writePlayLists(const QString& filename);
  void playlistsSaved(int code, const QString& folder, const QString& name);
  void playlistsNotSaved(int code);
  void workoutSaved(int code, const QString& folder, const QString& name);
  void askWorkoutPlace(bool saveAs);
  bool inBuiltInExercises(const QString& filename) const;
  QString dataRoot() const;

  TDeps d;
  TExerciseSaver saver_;
  std::unique_ptr<TVideoCatalogue> catalogue_;
};
