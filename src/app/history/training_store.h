#pragma once
// Storing the trainings when a ride ends: the ridden workout first when it
// is new or changed, then rider 1's and rider 2's training one after the
// other through the save panel with a proposed name, what the panel's OK and
// Cancel do (write the files, count the ride in the rider's year, show the
// training, queue its uploads), the question whether to keep an FTP a test
// workout measured, and the end mark after the last rider. Saving the loaded
// training from the trainings page (code 21) runs here too.
//
// The chain is modeless: each step opens the next panel or question only
// after the current one was answered. `finishStoreTrainings` is set on
// every way out, failures included, so the upload question always comes.
// The FTP estimate travels as the question's own object, so a pending
// upload waiting for its own question is never displaced.
//
// Main thread only. The running trainings are read under their lock.

#include "app/history/ftp_test_result.h"
#include "app/history/training_header.h"

#include <QDateTime>
#include <QString>

#include <any>
#include <array>
#include <functional>
#include <map>
#include <memory>

class TAnswerRouter;
class TExercise;
class TRider;
class TTraining;
class TTrainingUploadList;
struct TAnswer;

// The save panel's follow-up codes and the FTP questions' codes.
enum TStoreCode {
  kStoreRider1 = 7,
  kStoreRider2 = 8,
  kStoreLoaded = 21,
  kOpenTraining = 11,
  kFtpRider1 = 27,
  kFtpRider2 = 28,
  kFtpListRider1 = 34,
  kFtpListRider2 = 35,
  // Whether a save may replace a stored training of the same name.
  kReplaceRider1 = 7307,
  kReplaceRider2 = 7308,
  kReplaceLoaded = 7321,
};

struct TSaveOpenRequest {
  QString title;
  QString folder;
  QString proposedName;
  QString filter = QStringLiteral("*.sptt");
  int okCode = 0;
  int cancelCode = 0;
};

// What the chain needs of the window and of other subsystems.
class ITrainingStoreWindow {
public:
  virtual ~ITrainingStoreWindow() = default;
  // Opens the save panel in its save-file mode.
  virtual void showSaveOpen(const TSaveOpenRequest& request) = 0;
  virtual void showQuestion(const QString& text, int yesCode, int noCode, std::any object) = 0;
  // Shows the training tab and the training (Training view).
  virtual void displayTraining(TTraining* training, bool forceFull, const QString& callerTag,
                               bool afterSave, bool evenIfHidden) = 0;
  // The riders with their achievements and FTPs (connections file).
  virtual void saveConnections() = 0;
  // Takes a tested FTP (a run: threshold pace in seconds) into the rider's edit.
  virtual void applyFtp(int riderIndex, int value, bool isRun) = 0;
  // The main configuration's keys, marked changed and saved.
  virtual void saveConfigKeys(const std::map<QString, QString>& keys) = 0;
  // The rider's profile to the cloud.
  virtual void sendRiderXML(const TRider& /*rider*/) {}
  virtual void leaveCompressedView() {}
  // Makes the training tab the shown page (its click runs).
  virtual void showTrainingsTab() {}
  // The workout as the library saves it.
  virtual void saveExercise(TExercise& exercise) = 0;
  // Where a cancelled save leaves the trainings page: Save, and with values Upload.
  virtual void afterCancelledSave(const TTraining& /*training*/) {}
  // An information of the error type.
  virtual void showError(const QString& /*text*/) {}
  // A stored training was opened as the loaded one: it is selected and
  // shown, or the message of its reading is shown.
  virtual void displayTrainingPage(const QString& message) = 0;
  // After a rider's training was saved or its saving cancelled at the end
  // of a ride: the header is arranged for it and the rider's training chosen.
  virtual void showStoredRider(int /*riderIndex*/) {}
  // The loaded training was written from the trainings page: Save is done.
  virtual void loadedTrainingSaved() {}
};

// The workout an opened training was ridden with, loaded through the
// library; an empty port leaves the current workout alone.
struct TTrainingWorkouts {
  // A workout is being ridden or was ridden: the opened training only shows.
  std::function<bool()> workoutRidden;
  // Makes the workout file the current workout (with the training's sport);
  // a failure is thrown.
  std::function<void(const QString& filename, const QString& sportType)> loadWorkout;
  // Redraws the current workout.
  std::function<void()> redrawWorkout;
};

// Who asked the trainings page's Save routine.
enum class TSaveSender { save, upload, exportFile };

struct TStoreFolders {
  QString trainings;    // the configured trainings folder
  QString ownWorkouts;  // the configured own-workouts folder
  QString appPath, programData, externalDevice1, externalDevice2;
};

struct TStoreRider {
  std::shared_ptr<TTraining> training;
  bool set = false;  // the rider takes part and his training exists
  TRider* rider = nullptr;
};

class TTrainingStore {
public:
  using TClock = std::function<QDateTime()>;

  TTrainingStore(ITrainingStoreWindow& window, TTrainingUploadList& uploads, TClock clock = {});
  // Writes a stored training again to its own file (its exports stay);
  // false, with the error logged, when that failed.
  bool saveInPlace(TTraining& training);

  // ---- state the ride engine and the window share with the chain --------------
  std::array<TStoreRider, 2> riders;
  std::shared_ptr<TTraining> loadedTraining;
  TStoreFolders folders;
  // Reads the configured folders afresh when a storing starts; none: folders stays.
  std::function<TStoreFolders()> currentFolders;
  TExercise* exercise = nullptr;  // the current workout; not owned
  bool simpleExercise = false;    // the free training
  bool editorSaveEnabled = false; // the workout has unsaved changes
  bool inCompressedView = false;
  bool finishStoreTrainings = true;
  bool skipDisplayTraining = false;
  bool inStoreProcess = false;
  int storeCurSeqNr = -1, storeCurGPXZoom = -1;
  int majorVersion = 1, minorVersion = 0;
  // Finds a rider by id (code 21); null when unknown.
  std::function<TRider*(const QString&)> findRider;
  // The workout of an opened training.
  TTrainingWorkouts workouts;
  // Arranges the training page for an event (displayRBTraining's trigger).
  std::function<void(int trigger)> displayRBTraining;
  // Told when finishStoreTrainings changes (the upload question waits for it).
  std::function<void(bool finished)> finishChanged;
  // The FTP a finished test measured (the test workouts' rules).
  std::function<TFtpTestResult(TTraining&)> ftpEstimate = [](TTraining& training) {
    return TFtpTestEstimate::of(training);
  };
  // A failure report to the support mailbox: subject and message (the
  // program's side decides whether automatic mails are allowed).
  std::function<void(const QString& subject, const QString& message)> failureMail;
  // While a stored training's workout is loaded, the loaded training stays.
  bool keepLoadedTraining() const { return openingTraining; }

  // ---- the chain ------------------------------------------------------------------
  void storeTrainings();
  void storeExercise();
  void updateRiderAchievement(TRider* rider, TTraining& training, bool sendProfile,
                              bool skipWithoutDistance);
  // The panel's OK and Cancel for codes 7, 8 and 21. A name that is taken
  // in the folder is asked about first: Yes writes over it, No (or a
  // question dropped unanswered) offers the panel again.
  void saveOk(int code, const QString& folder, const QString& typedName);
  // The answer to the question whether to replace a stored training.
  void answerReplace(int code, bool yes, const std::any& object);
  void saveCancel(int code, const QString& folder, const QString& proposedName);
  // The answers to the FTP questions.
  void answerFtp(int code, bool yes, const std::any& object);
  void registerAnswers(TAnswerRouter& router);
  // Reads a stored training whole and makes it the loaded one, shown on the
  // training tab. Empty on success, else the reading's message (shown as an
  // error; the loaded training is then the part that was read). The name is
  // a copy: it may belong to the loaded training this replaces.
  QString openStoredTraining(QString filename);
  // The trainings page's Save: the header's edits go into the loaded
  // training, which is written at once when it was stored before (or for
  // Upload and Export), else offered in the save panel (code 21). Empty, or
  // the edit that holds no number (nothing is then saved).
  QString btTrainingsSaveClick(TSaveSender sender, const TTrainingEdits* edits, bool withTcx = false);

  // The proposed file name of a rider's training in a folder: rider, time
  // stamp and workout joined by "_", blanks as "_", "_Training.sptt"; a
  // name that already exists there, as proposed or as the panel stores it, gets
  // "_2" (then "_3", ...).
  QString proposedName(int riderIndex, const QString& folder) const;
  // The first 16 characters of the date-time without ":" and "-", the blank as "_".
  static QString timeStamp(const QDateTime& now);
  // Whether a training is long enough to store (more than 10,000 ms).
  static bool worthStoring(const TTraining* training);
  // The file a save panel's OK writes: the typed name in the folder, with
  // ".sptt"; no name: a free "XXXX_n.sptt" in the trainings folder.
  QString targetName(const QString& folder, const QString& typedName) const;

private:
  bool takesPart(int index) const;
  bool rider2Follows() const;
  void openPanel(int index, const QString& folder);
  void writeOk(int code, const QString& folder, const QString& typedName);
  bool askBeforeReplacing(int code, const QString& folder, const QString& typedName);
  void offerPanelAgain(int code, const QString& folder);
  void showLoadedPanel(const QString& folder, const QString& filename);
  void saveLoaded(const QString& name);
  void storeRiderTraining(int index, const QString& folder, const QString& typedName);
  void storeFailed(int index, TTraining& training, const QString& message);
  void dropJournalsNotWorthStoring();
  void writeResumeKeys(const TTraining& training);
  bool askFtp(int index, TTraining& training);
  void rider2OrFinish(const QString& folder);
  void takeFtp(int index, const TFtpTestResult& result);
  void setFinish(bool finished);
  void loadWorkoutOf(const TTraining& training, QString& message);
  QString lastFolder;
  bool openingTraining = false;

  ITrainingStoreWindow& window;
  TTrainingUploadList& uploads;
  TClock clock;
};
