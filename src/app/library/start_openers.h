#pragma once
// The start page's openers. The kind buttons (free training, FTP test, own,
// structured and route workouts) open the workout library filtered to their
// kind. "Last Exercise" continues the last ride along a route, opens the
// last workout, or asks which of the two (question 104); during a ride it
// only returns to the ride. The import buttons read foreign workout files
// (several at once are saved as workouts of their own) or a route file. The
// tutorial opens the tutorial workout of the rider's language and starts it.
//
// Main thread only.

#include "app/library/exercise_filters.h"

#include <QString>
#include <QStringList>

#include <functional>

struct TLoadFlags;

struct TStartOpenersHooks {
  // A key of the main configuration.
  std::function<QString(const QString& key, const QString& defaultValue)> config;
  // A stored workout name resolved to an existing file; empty when none.
  std::function<QString(const QString& stored)> resolve;
  // A ride runs (its stop button is enabled).
  std::function<bool()> rideRuns;
  // Back to the running ride (the side menu's Action item).
  std::function<void()> showActionView;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showError;
  // Where a continued ride resumes: sequence, route point, smoothing (-1: from the start).
  std::function<void(int sequence, int point, int smoothing)> setResume;
  // The continued route ride stands at the stored point of the loaded
  // workout (sequence, route point) before it is started.
  std::function<void(int sequence, int point)> continueRide;
  // Loads the workout file as the current one; true when it became current.
  std::function<bool(const QString& file, const TLoadFlags& flags)> load;
  // The ride's tab set.
  std::function<void()> showRide;
  std::function<void(bool busy)> busy;
  // The tutorial: the installation folder, the configured language, the
  // player tab and the ride's start.
  std::function<QString()> appPath;
  std::function<QString()> language;
  std::function<void()> openPlayerTab;
  std::function<void()> startRide;

  // The kind buttons. An event being prepared takes every click (true).
  std::function<bool()> eventTakesClick;
  // The library read again when it is out of date, the device search
  // started, every filter and filter button reset.
  std::function<void()> prepareLibrary;
  // The kind's filter on the grid; false when nothing fitted (told).
  std::function<bool(TWizardKind kind)> filterLibrary;
  // A free training that grew in a ride is replaced by a fresh one.
  std::function<void()> replaceStaleFreeTraining;
  // The last shown row opened as by a double click.
  std::function<void()> openLastRow;
  // The ride's "trainings" tab set with its trainings tab.
  std::function<void()> showTrainings;
  std::function<void()> showWorkoutsPage;
  // The hint under a short list.
  std::function<void()> updateDownloadHint;
  // The FTP test: neither rider ready for a test; the test opened from the
  // grid (unless in phone mode).
  std::function<bool()> ridersReadyForTest;
  std::function<void()> openFtpTest;
  std::function<void()> markConfigChanged;
  std::function<void(const QString& text)> showInfo;
  // The start page shows its GPX buttons (else one button asks which kind).
  std::function<bool()> gpxButtonsShown;
  // A ride runs and loading is refused: the rider was told (true).
  std::function<bool()> refusedDuringRide;
  // The system's open-file dialog; several chosen files joined by "|".
  std::function<QString(const QString& title, const QString& folder, const QString& filter,
                        bool multiple)>
      openFileDialog;
  // Folders: the downloaded free routes, the own workouts.
  std::function<QString()> routeFolder;
  std::function<QString()> ownFolder;
  // A route file becomes the current workout, its questions asked.
  std::function<void(const QString& file)> readRoute;
  // One foreign file imported; it goes on by itself.
  std::function<void(const QString& file)> importFile;
  // One of several files imported and saved where it was made; the saved
  // workout's name, empty when it could not be imported.
  std::function<QString(const QString& file)> importAndSave;
  // The saved workouts are listed: the library page, shown during the
  // imports, reads its workouts again.
  std::function<void()> refreshLibrary;
};

class TStartOpeners {
public:
  static constexpr int kLastWorkoutQuestion = 104;

  explicit TStartOpeners(TStartOpenersHooks hooks) : hooks(std::move(hooks)) {}
  // Parts of the program made later (the race event) plug in here.
  TStartOpenersHooks& wiredHooks() { return hooks; }

  // "Last Exercise" when no crashed ride waits to be continued.
  void btWizardOpenLastClick();
  // Continue the last route ride (true) or open the last workout (false).
  void openLastWorkout(bool continueLast);
  void btWizardTutorialClick();
  // btWizardOpenWeekExerciseXClick for the kind buttons.
  void btWizardOpenKindClick(TWizardKind kind);
  // fromButton: the start page's click (false: a question's answer).
  void btWizardStructuredExercisesClick(bool fromButton);
  void btWizardGPXExercisesClick() { btWizardOpenKindClick(TWizardKind::route); }
  void btWizardGPXReadClick();
  void btWizardImportERGClick(bool fromStartButton);
  // Several files imported at once: each saved, all named in one information.
  void importFiles(const QStringList& files);
  static constexpr int kImportKindQuestion = 107;
  static constexpr int kOpenKindQuestion = 108;
  // The tutorial workout of a language ("DE", else English).
  static QString tutorialFile(const QString& appPath, const QString& language);

private:
  QString config(const QString& key, const QString& defaultValue = QString()) const;

  TStartOpenersHooks hooks;
};
