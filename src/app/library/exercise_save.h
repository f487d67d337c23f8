#pragma once
// Writing a workout the rider edited, imported, built from a route or that
// came in an older file version into the rider's own workouts folder: the
// editor's fields, route files copied beside it (folder "GPX"), the chart as
// a small picture, the file itself and the library's bookkeeping. The
// save/open panel's follow-ups that save playlists and workouts end here.
// Main thread only.

#include <QString>

#include <functional>

class TExercise;
class TExerciseLibrary;

struct TExerciseSaveHooks {
  // Takes the editor's fields (name, comment, author, levels ...) into the
  // workout; empty: the workout keeps its own.
  std::function<void(TExercise& exercise)> takeEditorFields;
  // The active rider's sport for a workout without one.
  std::function<QString()> riderSportType;
  // The workout's chart as PNG in Base64, at most maxWidth wide; empty text:
  // no picture.
  std::function<QString(const TExercise& exercise, int maxWidth)> diagramBase64;
  // The configuration's last workout (file and name); marks it changed.
  std::function<void(const QString& file, const QString& name)> setLastWorkout;
  std::function<void()> markConfigChanged;
  std::function<void(const QString& text)> showError;
  // The workout was written: Save off, Upload and Group session on.
  std::function<void()> saved;
};

class TExerciseSaver {
public:
  TExerciseSaver(TExerciseLibrary& library, TExerciseSaveHooks hooks);

  // The folder a workout is saved in: folder when it exists, else its "my"
  // sub-folder when that exists, else the folder of filename, else folder.
  static QString getMyExercisesDir(const QString& folder, const QString& filename);
  // The chart picture's width: 510 for a plan's workout, else 170.
  static int getDiagramMaxWidth(const TExercise& exercise);

  // Writes the workout as folder + filename. markLibrary together with
  // saveAsNew: a new workout (code and plan cleared, the library read
  // again). False (the error shown, the library unchanged) when the file
  // cannot be written.
  bool saveExercise(TExercise& exercise, const QString& filename, const QString& folder,
                    bool markLibrary, bool saveAsNew);
  // Route files from elsewhere go into the own folder's "GPX" (zipped unless
  // they already are); the sequences then name the copies.
  void copyRouteFiles(TExercise& exercise);

  TExerciseSaveHooks& hooks() { return h; }

private:
  void keepLibraryInStep(TExercise& exercise, const QString& folder, bool markLibrary);

  TExerciseLibrary& library;
  TExerciseSaveHooks h;
};
