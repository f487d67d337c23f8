#pragma once
// The training platforms in the window (the window's platform methods live
// here under their names): the upload question of a queued training
// (askForTrainingUpload), the upload routines the Yes answer runs
// (uploadTrainingStrava on the platform worker, the hand-overs to Garmin
// Connect and Polar Flow), the sign-in in the browser tab with the capture
// of its redirect (browserDidFinishLoad), and the platform pages the upload
// button opens.
//
// Main thread; the Strava routine runs on the platform worker and hands its
// steps back through TMainThread.

#include "app/display/ride_duty_ports.h"
#include "app/history/training_actions.h"
#include "online/platforms/hand_over.h"
#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_run.h"
#include "online/platforms/platform_upload.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class IUrlOpener;
class TPlatformWorker;
class TQuestionPanel;
class TRiderList;
class TTraining;
class TTrainingUploadList;

// The browser tab's sign-in view, made by the program.
class ISignInBrowser {
public:
  virtual ~ISignInBrowser() = default;
  // A fresh view that keeps nothing shows url on the browser tab.
  virtual void open(const QUrl& url) = 0;
  // The view goes (later, outside its own events).
  virtual void close() = 0;
};

struct TPlatformsPorts {
  TQuestionPanel* questions = nullptr;
  // The rider list in use (it is replaced when the riders are read anew).
  std::function<TRiderList*()> riders;
  TTrainingUploadList* uploads = nullptr;
  std::atomic<bool>* startUploadTraining = nullptr;
  IUrlOpener* urls = nullptr;
  ISignInBrowser* browser = nullptr;
  TPlatformEndpoints endpoints;
  QStringList downloadFolders;
  std::function<QString()> proxy;           // "host:port" or empty
  std::function<bool()> germanLanguage;     // the language item is "DE"
  std::function<void(int show)> setShowReconnectInfo;
  std::function<void(int percent, const QString& text)> connectionsProgress;
  std::function<bool(TTraining& training)> saveTraining;
  std::function<void()> saveConnections;
  // The trainings page's upload button.
  std::function<void(bool enabled, const QString& picture, const QString& tag)> setUploadButton;
  std::function<QString()> dateInfo;
  std::function<void(const QString& text)> setDateInfo;
  std::function<void()> makeSharePicture;
  std::function<void()> showTrainings;  // the trainings tab, shown again
  std::function<void(int ms)> wait;     // the photo step's pauses (worker thread)
};

class TPlatformsController : public IUploadPort, public ITrainingPlatforms {
public:
  explicit TPlatformsController(TPlatformsPorts ports);
  ~TPlatformsController() override;

  // ---- the upload flow -----------------------------------------------------------
  void askForTrainingUpload(const std::shared_ptr<TTraining>& training, int uploadType) override;
  // The Yes answer: the platform's routine with an empty code.
  void upload(const std::shared_ptr<TTraining>& training, int uploadType);
  void uploadTrainingStrava(const std::shared_ptr<TTraining>& training, const QString& code);
  void uploadTrainingGarmin(const std::shared_ptr<TTraining>& training);
  void uploadTrainingPolar(const std::shared_ptr<TTraining>& training);
  // Every other platform of the upload table by its bit (uploadTrainingTrainingPeaks,
  // uploadWahoo, ...); code: from the sign-in's redirect, else empty.
  void uploadTrainingPlatform(const std::shared_ptr<TTraining>& training, qint64 bit,
                              const QString& code);
  // startUploadTraining := false: the next queued upload may be asked.
  void endUpload();
  // The result of a leaderboard workout (bit 0x2) goes to the cloud's
  // leaderboard; set by the program once the cloud is wired.
  std::function<void(const std::shared_ptr<TTraining>& training)> uploadTrainingToLeaderboard;

  // ---- the sign-in ----------------------------------------------------------------
  // After every page load of the sign-in view.
  void browserDidFinishLoad(const QString& address);
  // The rider closed the sign-in hint: a sign-in without its code is given up.
  void signInHintClosed();
  bool waitForStravaLogin() const { return waitingBit == 0x1; }
  // The platform bit whose sign-in waits for its redirect, 0 for none.
  qint64 waitingPlatform() const { return waitingBit; }

  // ---- the upload button's platform page -----------------------------------------
  void openPlatformPage(const QString& tag) override;

  // No routine runs or waits on the platform worker.
  bool idle() const;
  // The worker the platform routines run on, one at a time.
  TPlatformWorker& platformWorker() { return *worker; }
  const QString& dragDropFileName() const { return handOver.dragDropFileName; }

private:
  void fillRunPorts();
  void finishRoutine(TUploadOutcome outcome);
  TRider* riderOf(const std::shared_ptr<TTraining>& training);
  // The rider of a training to send, else null with the queue freed (nothing
  // to send, no FIT file, or an unknown rider, which is shown).
  TRider* uploadRider(const std::shared_ptr<TTraining>& training, bool alreadySent,
                      const QString& fitFile);

  TPlatformsPorts p;
  TPlatformRunPorts run;
  TPlatformHandOver handOver;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  qint64 waitingBit = 0;
  QString pendingState;
  QString pendingVerifier;  // the proof key of the sign-in that waits
  std::shared_ptr<TTraining> trainingToUpload;
  std::shared_ptr<TTraining> uploadInRun;  // the training of the Strava run last handed over
  QString lastURL;
  QString keptDateInfo;
  std::unique_ptr<TPlatformWorker> worker;  // last: joined first
};
