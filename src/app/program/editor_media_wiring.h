#pragma once
// The editor's media in the program: the automatic music fill (the editor's
// button and the answers 44/45), the strength-climb rebuild offered on a
// climb video's double click (question 3063, answer 56), and the Beat page
// with its tempo renames. Main thread only.

#include "app/editor/beat_controller.h"
#include "app/editor/editor_playlists.h"

#include <functional>
#include <memory>
#include <random>

class TAnswerWiring;
class TAppContext;
class TBeatPage;
class TEditorWiring;
class TExerciseLibrary;
class TExerciseLoader;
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
  // The media selector over the tab control; unset: the fill runs instead.
  std::function<void()> showMediaSelector;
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

private:
  // The double click on a play file: true when it asked the climb question.
  bool offerStrengthClimb(const QString& file);
  void afterPlaylistChange();
  TStoredPlaylistPaths storedPaths() const;

  TEditorMediaWiringDeps d;
  std::unique_ptr<TEditorAutoMusic> autoMusic_;
  std::unique_ptr<TBeatController> beat_;
  TBeatPage* beatPage_ = nullptr;
  QString modalResultString;
  std::mt19937 random{std::random_device{}()};
};
