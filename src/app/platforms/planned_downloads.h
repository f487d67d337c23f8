#pragma once
// Planned workouts from the training platforms in the window: the
// download routine of each platform (downloadExerciseTrainingPeaks) in its
// modes, the downloads grid of the listed workouts and its click, the
// warm-up question of a downloaded workout (answer 52), the login question
// of a background run (answer 128), the zones question of a platform
// (answer 125), the sign-in through the browser tab, and the workout of the
// day the start page fetches.
//
// Threads: the routines run on the platform worker (modes 0, 1, 4, 5) or
// on the start page's worker of a rider (2, 3) with a job copied on the
// main thread; what they show, import or queue comes back to the main
// thread. The import of a workout runs on the main thread only.

#include "app/library/workout_of_the_day.h"
#include "model/workout/import/workout_import_context.h"
#include "online/platforms/planned_download.h"
#include "online/platforms/planned_workouts.h"
#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_zones_import.h"
#include "online/platforms/trainingpeaks_download.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDisplayExerciseBase;
class TExercise;
class TPlatformWorker;
class TQuestionPanel;
class TRider;
class TRiderList;
class ISignInBrowser;

struct TPlannedDownloadsPorts {
  TQuestionPanel* questions = nullptr;
  std::function<TRiderList*()> riders;
  // Rider 1 and rider 2 (null: none).
  std::function<TRider*(int riderNr)> rider;
  ISignInBrowser* browser = nullptr;
  TPlatformEndpoints endpoints;
  std::function<QString()> proxy;
  std::function<void()> saveConnections;
  std::function<void(const QString& marker)> sendLogs;
  // The downloads page: opened for the platforms, its label, bars and grid.
  std::function<void()> openDownloads;
  std::function<void(const QString& text)> label;
  std::function<void(int max, int value, const QString& text)> overallBar, stepBar;
  std::function<void(const QString& tag, const QStringList& header, const QList<QStringList>& rows)> showGrid;
  // The range the page shows: first day and range item.
  std::function<QDate()> firstDay;
  std::function<int()> rangeItem;
  // The connections page takes the platform's FTP, pace or maximum heart
  // rate over for rider 1 or rider 2.
  std::function<void(bool rider1, const TAppliedPlatformValues& values)> setRiderValues;
  // The imported workout becomes the current one (null: the import failed).
  std::function<void(std::unique_ptr<TExercise> exercise)> loadImported;
  // The rider's workout of the day was set: his box is drawn again.
  std::function<void(int riderNr)> workoutOfTheDayChanged;
  std::function<bool()> rideRunning;
  // The folder of the rider's own workouts (the import names its file there).
  std::function<QString()> myExerciseDirectory;
  std::function<QDateTime()> now;
  // A workout downloaded before, opened from the library by its file
  // (Final Surge's entries without their own address); false when absent.
  std::function<bool(const QString& path)> openLibraryWorkout;
  // The same file read into a workout of its own, for a rider's workout of
  // the day (null: unreadable).
  std::function<std::unique_ptr<TExercise>(const QString& path)> readLibraryWorkout;
  // The library's workout of a code (null: none); a downloaded workout
  // naming a library code ("[CODE:…]") stands for it.
  std::function<TDisplayExerciseBase*(const QString& code)> libraryWorkout;
  // That workout opened as the current one; false when none was opened.
  std::function<bool(const QString& code)> openLibraryCode;
};

class TPlannedDownloads : public IPlannedWorkoutFetch {
public:
  TPlannedDownloads(TPlannedDownloadsPorts ports, TPlatformWorker& worker);
  ~TPlannedDownloads() override;

  // ---- the download routine --------------------------------------------------------------
  // mode: 0 interactive, 1 quiet, 4/5 workout of the day after the login question.
  void downloadExerciseTrainingPeaks(TRider* rider, const QString& workoutId, int mode, const QString& code);
  // The other platforms' routine (downloadExerciseTodaysPlan, ...): the
  // list (no id), or the workout of the clicked record with its own text.
  void downloadExercisePlatform(qint64 platform, TRider* rider, const QString& workoutId, int mode,
                                const QString& code, const QString& workoutText = {});
  // The planned workout of a platform for the rider (the "Yes" to 128).
  void downloadPlanned(int platform, TRider& rider, int mode);
  // The downloads page's download button for the rider's platform.
  void btDownloadsTPClick(TRider* rider, int mode);

  // ---- the grid ----------------------------------------------------------------------------
  static QStringList gridHeader();
  static QStringList gridRow(const TTrainingPeaksExercise& record, int index);
  static QStringList platformGridHeader(const TDownloadDescriptor& platform);
  static QStringList platformGridRow(const TDownloadDescriptor& platform, const TTrainingPeaksExercise& record,
                                     int index);
  // The column of the info icon in the platform's grid; -1: it has none.
  static int platformInfoColumn(qint64 platform);
  // A click on a row of a platform's grid.
  void platformClick(int row, int column, const QString& indexCell);
  const TTrainingPeaksExerciseList* entries() const { return tpEntryList.get(); }

  // ---- the warm-up question (52) -----------------------------------------------------------
  // A downloaded workout: asked about its warm-up, or imported.
  void importDownloaded(const QString& body, const TPlannedDownloadJob& job);
  void importTrainingPeaks(const QStringList& lines, const QString& riderId, bool constantWarmUp);
  // Whether the import would turn a constant warm-up or cool-down into a ramp.
  bool hasWarmUpOrCoolDown(const QString& body, const TRider* rider);

  // ---- the zones question (125) ------------------------------------------------------------
  // The rider's platform zones, just read: the question is queued once per change.
  void askPlatformZonesImport(TRider& rider, const QString& platform);
  // type 0 all, 1 FTP and power zones, 2 maximum heart rate and heart-rate zones.
  void applyPlatformZones(TRider& rider, bool rider1, int type);

  // ---- the sign-in --------------------------------------------------------------------------
  // True when the address belonged to a download's sign-in.
  bool browserDidFinishLoad(const QString& address);
  void signInHintClosed();
  bool waitForTrainingPeaksLogin() const { return waitingForLogin; }

  // ---- the workout of the day (a start-page worker) ---------------------------------------
  std::shared_ptr<TDisplayExerciseBase> fetchWorkoutOfTheDay(const TPlanFetchRequest& request) override;
  // Main thread: a workout's JSON as the rider's workout of the day; null when not importable.
  std::shared_ptr<TExercise> importWorkoutOfTheDay(const QString& body, TRider& rider, TDateTime day,
                                                   const QString& description);
  // Main thread: another platform's workout through the importer of its
  // format into a new workout; the importer's result. A workout naming a
  // library code stands for the library's workout: modes 0 and 1 open it
  // (1, or 2 when none was opened), the background modes get 1 and the code.
  int importPlannedWorkout(const TPlannedImportRequest& request, const TPlannedDownloadJob& job,
                           std::unique_ptr<TExercise>& exercise, QString* libraryCode = nullptr);

  TRider* riderToDownload = nullptr;
  // Runs of the downloads page (modes 0 and 1) under way: the page waits for
  // them with its controls off. Told when the first starts and the last ends.
  std::function<void(bool running)> pageRunsChanged;
  bool pageRunning() const { return pageRuns > 0; }
  // Hooks the program fills once the pages they reach exist.
  TPlannedDownloadsPorts& ports() { return p; }
  // Main thread, when the program closes: runs still under way (a workout
  // of the day fetched for the start page holds the downloads on its
  // worker) hand nothing over anymore; their ports reach nothing after.
  void close();
  const TPlatformEndpoints& endpoints() const { return p.endpoints; }

private:
  TPlannedDownloadJob makeJob(TRider* rider, const QString& workoutId, int mode, const QString& code);
  TPlannedDownloadPorts mainThreadPorts();
  // The run goes to the platform worker; a page run is counted until it
  // ends, a workout-of-the-day run holds the rider's request.
  void postRun(int mode, TRider* rider, std::function<void()> run);
  // The riders whose workout-of-the-day request a run of the login
  // question holds; released when its answer is imported or the run ends.
  QSet<QString> dayClaims;
  void releaseDayClaim(const QString& riderID);
  void pageRunEnded();
  std::unique_ptr<TExercise> importExercise(const QStringList& lines, const TRider* rider, int mode,
                                            bool constant);
  TRider* riderById(const QString& id) const;
  int riderNrOf(const TRider* rider) const;

  TPlannedDownloadsPorts p;
  TPlatformWorker& worker;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // The records the grid shows, until the next list, and their platform.
  std::shared_ptr<const TTrainingPeaksExerciseList> tpEntryList;
  qint64 entryPlatform = 0x4;
  // The planned workout of a background run (the worker waits for it).
  void platformWorkoutOfTheDay(const TPlannedImportRequest& request, const TPlannedDownloadJob& job,
                               std::shared_ptr<TDisplayExerciseBase>* found);
  // Main thread: a platform's zone answers read into the rider.
  void readPlatformZones(qint64 platform, const QString& body, const QString& second, TRider& rider);
  // The run parked while the browser sign-in waits.
  bool waitingForLogin = false;
  TPlannedDownloadJob parked;
  // What the import reads of the workout being imported.
  TDateTime importExerciseDate = 0;
  QString lastWorkoutImportID;
  int pageRuns = 0;
};
