#pragma once
// The operations of other subsystems that answer rows call, grouped by the
// subsystem that will provide them. main() fills what exists; an operation
// left empty logs one line ("<operation>: not available yet") each time an
// answer reaches it, so a question about a part of the program that has not
// arrived yet is still answered without error. When a subsystem arrives, it
// fills its operations (or takes its rows over). Main thread only.

#include "app/shell/answer_router.h"
#include "foundation/mlog.h"

#include <QString>

#include <functional>
#include <utility>

class TRider;

// Runs op with args, or logs that it is not there yet.
template <class Op, class... Args>
void runAnswerOp(const char* name, const Op& op, Args&&... args) {
  if (op) {
    op(std::forward<Args>(args)...);
    return;
  }
  mlog::info(QString::fromLatin1(name) + ": not available yet");
}

// Media playback: player, playlists, the embedded browser.
struct TMediaAnswerOps {
  // Adds a file to the first playlist: as Video/Audio (videoAudio) or as a
  // Video(m)/Image entry; ctrl is the Ctrl option of the double click.
  std::function<void(const QString& file, bool ctrl, bool videoAudio, const TControlId& sender)>
      addFileToPlayList;
  std::function<void(const TControlId& sender)> btPlayListSaveClick;
  // playlistsDeactivated, the playlist grids and info buttons disabled, the volume shown.
  std::function<void()> deactivatePlaylists;
  std::function<void(const TControlId& sender)> generateStrengthClimb;
  std::function<void()> createMetronomePlayList;
  // Shows the embedded browser again (when it exists).
  std::function<void()> showBrowser;
};

// Workout editor.
struct TEditorAnswerOps {
  std::function<void(const TControlId& sender)> btEditorAutoMusicClick;
  std::function<void(int code)> convertLegsRatioToWatt;
  std::function<void(int code)> convertLegsWattToRatio;
  std::function<void()> refreshEditor;
  // Saves the workout being edited with the editor's fields and picture.
  std::function<void()> saveEditedWorkout;
};

// The exercise library: the current workout and the library's later parts.
struct TLibraryAnswerOps {
  // The current workout's file; empty: none.
  std::function<QString()> currentWorkoutFile;
  // The folders a workout file may be deleted from.
  std::function<QStringList()> workoutFolders;
  std::function<bool()> exercisesTabActive;
  std::function<void()> readAllExercises;
  // updateExerciseList: the library is read again later.
  std::function<void()> markLibraryOutdated;
  std::function<void()> openDownloadedExercise;
  // downloadSPTXFilename cleared; never: askForOpenDownload := false as well.
  std::function<void(bool never)> forgetDownloadedExercise;
  // The offer left the panel unanswered (another question took its place).
  std::function<void()> downloadOfferDropped;
  std::function<void(bool warmUp, bool coolDown)> addWarmUpCoolDown;
  // Continue the last workout (true) or open it from its start (false).
  std::function<void(bool continueLast)> openLastWorkout;
  // The description button again; it reads the typed value.
  std::function<void(const QString& input)> btExerciseDescriptionClick;
  std::function<void()> btWizardImportERGClick;
  std::function<void()> btWizardGPXReadClick;
  std::function<void()> btWizardStructuredExercisesClick;
  std::function<void()> btWizardGPXExercisesClick;
};

// Training platforms.
struct TPlatformAnswerOps {
  // startUploadTraining := false.
  std::function<void()> endUpload;
  // The sign-in hint (116) was closed by the rider: a sign-in still waiting
  // for its code is given up and the upload queue goes on.
  std::function<void()> signInHintClosed;
  // kind 0 the queued question, 1 power zones, 2 heart-rate zones.
  std::function<void(TRider& rider, bool rider1, int kind)> applyPlatformZones;
  // The next unverified rider gets his code mail, or the tokens are read.
  std::function<void()> verifyEmailForPlatformTokens;
  // cbConfigStoreTokens unticked: tokens are no longer kept in the cloud.
  std::function<void()> storeTokensOff;
};

// Cloud and content.
struct TCloudAnswerOps {
  std::function<void()> btDownloadMediaCodecsClick;
  // The download cell of the downloads grid's first row.
  std::function<void()> downloadFirstListedWorkout;
  // The profile synchronisation, for a rider or (null) the program's address.
  std::function<void(TRider* rider)> showProfileSync;
};

// Group riding and the remote link.
struct TGroupAnswerOps {
  std::function<void(bool join)> prepareGroupSessionX;
  std::function<void()> takeOverGroupSessionHost;
  // Hides the group grid, its display box and clock when the grid shows.
  std::function<void()> hideGroupDisplay;
  std::function<void()> applyRemoteControlState;
  std::function<void(bool enabled)> enabledWardButtons;
};

// Settings, zones and performance.
struct TSettingsAnswerOps {
  // Copies (copy) or moves the old data folder's files into the new one.
  std::function<void(bool copy)> copyOrMoveProgramData;
  std::function<void()> activateAllFunctionalities;
  std::function<void()> untickAllFunctionalities;
  // The start page's rider box (0 or 1) ticked and the rider activated.
  std::function<void(int rider)> activateRider;
  std::function<void(TRider& rider, bool rider1)> displayZones;
  std::function<void()> saveConnections;
  // The connections are marked changed (their save button enabled).
  std::function<void()> markConnectionsChanged;
  // The configuration page's choice of another data folder; a folder that
  // already holds data posts the restart notice 118.
  std::function<void()> btConfigProgramDataDirectoryClick;
  // The editor setting applied to the interface.
  std::function<void()> cbConfigShowEditorClick;
};

// The window's own steps the rows use.
struct TWindowAnswerOps {
  // The player tab's click when it is the current tab.
  std::function<void(const TControlId& sender)> playerTabRule;
  std::function<void()> hideBackground;
  // The next-info box shown and brought to the front.
  std::function<void()> showNextInfo;
  // The question panel's memo back at its normal height.
  std::function<void()> normalQuestionSize;
  // Closes the main window; false when the close was refused.
  std::function<bool()> closeWindow;
};

struct TAnswerOps {
  TMediaAnswerOps media;
  TEditorAnswerOps editor;
  TLibraryAnswerOps library;
  TPlatformAnswerOps platforms;
  TCloudAnswerOps cloud;
  TGroupAnswerOps group;
  TSettingsAnswerOps settings;
  TWindowAnswerOps window;
};
