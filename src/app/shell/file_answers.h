#pragma once
// The answers that delete, save or open files: the loaded training (5), a
// library workout and the files no longer used (8, then 63), the folders
// of the save/open panel (10, 12, 13), the route videos of a workout (61),
// the shared result picture (77), the videos downloaded in h.265 (106) and
// the smoothing of a route's elevation (133). The subsystems' steps go
// through TFileAnswerOps; the deletions happen here and stay inside the
// data root and the external storage folders. Main thread.

#include "app/shell/answer_ports.h"

#include <QString>
#include <QStringList>

#include <functional>

// The save/open panel's modes (the library's panel takes them in this order).
enum class TPanelMode : int { selectDir = 0, selectFile = 1, saveFile = 2, openFile = 3 };

struct TFileAnswerOps {
  // The training history: the shown training's file (empty: none), and its
  // release (the object stays while a rider's ride holds it), then the
  // display of a training loaded again.
  std::function<QString()> loadedTrainingFile;
  std::function<void()> releaseLoadedTraining;
  // The library: a workout's file by grid code; the detail rows closed.
  std::function<QString(const QString& code)> workoutFileOfCode;
  std::function<void()> closeExerciseDetailRows;
  // The riders are of more than one sport type.
  std::function<bool()> ridersOfDifferentSports;
  // Settings (storage): the files no longer used.
  std::function<QStringList()> collectFileUsage;
  // The library's save/open panel.
  std::function<void(TPanelMode mode, const QString& title, const QString& folder,
                     const QString& filename, const QString& filter, int ok, int cancel)>
      showSaveOpen;
  // The folders of the configuration (own workouts, media, trainings) and
  // the editor's workout name.
  std::function<QString()> myExerciseDirectory;
  std::function<QString()> myMediaDirectory;
  std::function<QString()> myTrainingsDirectory;
  std::function<QString()> editorWorkoutName;
  // The setup page shown (13's No).
  std::function<void()> showConfigPage;
  // Media: route videos into the second playlist, with or without sound.
  std::function<void(const QStringList& files, bool withSound)> addRouteVideos;
  // The current workout has route parts and no structured parts.
  std::function<bool()> routeOnlyWorkout;
  // History: the result picture shared with the comment, or dropped.
  std::function<void(const QString& comment)> shareResult;
  std::function<void()> dropShareScreenshot;
  // The routes read again with that smoothing and the workout redrawn.
  std::function<void(int smoothing)> reloadRoutes;
  std::function<void(bool busy)> busy;
};

struct TFileAnswerPorts {
  TAnswerOps& ops;
  TFileAnswerOps& files;
  // The data root and the external storage folders (deletions stay inside).
  std::function<QStringList()> roots;
  std::function<void(const QString& text, int yes, int no, std::any object)> showQuestion;
};

class TFileAnswers {
public:
  explicit TFileAnswers(TFileAnswerPorts ports) : p(std::move(ports)) {}

  void registerAnswers(TAnswerRouter& router);

  // Deletes a file inside the roots; false (logged) for one outside them or
  // one that cannot be deleted.
  bool deleteInsideRoots(const QString& file) const;

private:
  void deleteLoadedTraining();
  void deleteWorkout(const QString& code);
  void deleteUnusedFiles(TAnswer& answer);
  void deleteH265Downloads();
  void openSaveWorkout(bool createFolder);
  void routeVideos(TAnswer& answer, bool withSound);
  void askWarmUp();

  TFileAnswerPorts p;
};
