/*
 * Takes a queued training from the upload question to its platform and brings the outcome back to
 * the window. The main thread copies what a routine needs into a job and posts it to the worker;
 * the routine reports through the run ports, which queue their window steps back to the main
 * thread. A routine that needs a sign-in leaves waitingBit, pendingState and trainingToUpload
 * behind, and browserDidFinishLoad uses them to start the same upload again with the code. The
 * startUploadTraining flag spans the whole path, so each ending has to pass through endUpload.
 */
#include "app/platforms/platforms_controller.h"

#include "app/shell/question_panel.h"
#include "app/shell/url_opener.h"
#include "foundation/date_time.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"
#include "online/platforms/platform_bits.h"
#include "online/platforms/platform_worker.h"
#include "online/platforms/sign_in_redirect.h"
#include "online/platforms/strava_upload.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <thread>

namespace {

// Runs fn on the main thread later, unless the controller has gone.
void queueWhileAlive(const std::weak_ptr<bool>& alive, std::function<void()> fn) {
  // The weak pointer is tested when fn's turn comes, not when it is queued, so a controller
  // destroyed in between is not touched.
  TMainThread::queue([alive, fn = std::move(fn)] {
    if (alive.lock()) fn();
  });
}

// The address for the log, its code masked.
QString maskedAddress(const QString& address) {
  const QString code = TSignInRedirect::codeOf(address);
  if (code.isEmpty()) return address;
  QString masked = address;
  return masked.replace("code=" + code, "code=" + maskToken(code));
}

}  // namespace

// The members are built in the order of their declaration: p comes first, so downloadFolders is
// read from p and not from the emptied argument. handOver takes the address of run while its ports
// are still empty; fillRunPorts then fills that same object.
TPlatformsController::TPlatformsController(TPlatformsPorts ports)
    : p(std::move(ports)),
      handOver({&run,
                [this](const QString& text, int code, const QString& folder) {
                  if (p.questions) p.questions->showQuestion(text, code, code, {}, folder);
                },
                [this](const QString& text) {
                  if (p.questions) p.questions->showInfo(text, TInfoType::information);
                }},
               p.downloadFolders),
      worker(std::make_unique<TPlatformWorker>()) {
  fillRunPorts();
}

TPlatformsController::~TPlatformsController() {
  *alive = false;
  // A routine on the worker may still hand work over: served until it ends.
  TMainThread::waitFor([this] { return worker->idle(); });
  // The worker goes while p and run, which its routines reach through this, still exist.
  worker.reset();
}

bool TPlatformsController::idle() const { return worker->idle(); }

// Routines call these ports from the worker thread. Window steps are queued and the routine goes
// on without waiting; saveTraining alone waits for the main thread, because the routine needs its
// result.
void TPlatformsController::fillRunPorts() {
  const std::weak_ptr<bool> weak = alive;
  run.failure = [this, weak](const QString& text) {
    queueWhileAlive(weak, [this, text] {
      if (p.questions) p.questions->showQuestion(text, 41, 0);
    });
  };
  run.showInfo = [this, weak](const QString& text) {
    queueWhileAlive(weak, [this, text] {
      if (p.questions) p.questions->showInfo(text, TInfoType::information);
    });
  };
  run.showError = [this, weak](const QString& text) {
    queueWhileAlive(weak, [this, text] {
      if (p.questions) p.questions->showInfo(text, TInfoType::error);
    });
  };
  run.progress = [this, weak](int percent, const QString& text) {
    queueWhileAlive(weak, [this, percent, text] {
      if (p.connectionsProgress) p.connectionsProgress(percent, text);
    });
  };
  run.showDateInfo = [this, weak](const QString& text) {
    queueWhileAlive(weak, [this, text] {
      // The text on show is kept before it is overwritten, for restoreDateInfo to put back. There
      // is one slot: a second showDateInfo without a restore between them would keep the first
      // one's text instead of the original.
      keptDateInfo = p.dateInfo ? p.dateInfo() : QString();
      if (p.setDateInfo) p.setDateInfo(text);
    });
  };
  run.restoreDateInfo = [this, weak] {
    queueWhileAlive(weak, [this] {
      if (p.setDateInfo) p.setDateInfo(keptDateInfo);
    });
  };
  run.saveConnections = [this, weak] {
    queueWhileAlive(weak, [this] {
      if (p.saveConnections) p.saveConnections();
    });
  };
  run.saveTraining = [this, weak](TTraining& training) {
    bool saved = false;
    // The worker blocks until this has run, which is why capturing saved and training by reference
    // holds. The result stays false if the controller has gone or no save port is set.
    TMainThread::synchronize([&] {
      if (weak.lock() && p.saveTraining) saved = p.saveTraining(training);
    });
    return saved;
  };
  run.markUploadButton = [this, weak](const QString& tag, const QString& bitmap) {
    queueWhileAlive(weak, [this, tag, bitmap] {
      if (p.setUploadButton) p.setUploadButton(true, bitmap, tag);
    });
  };
  run.enableUploadButton = [] {};  // the mark above or the end of the routine enables it
  // Without the window's port this one stays empty too, instead of becoming a call that does
  // nothing.
  if (p.makeSharePicture)
    run.makeSharePicture = [this, weak] {
      queueWhileAlive(weak, [this] { p.makeSharePicture(); });
    };
  run.signIn = [this, weak](const QUrl& url, const QString& state, const QString& hint) {
    queueWhileAlive(weak, [this, url, state, hint] {
      // Another sign-in that still waited is given up for this one.
      trainingToUpload = uploadInRun;
      pendingState = state;
      // A key left by another platform's sign-in must not stay with this one, which has none.
      pendingVerifier.clear();
      // Set before the browser opens, because browserDidFinishLoad ignores page loads while this
      // is 0.
      waitingBit = TPlatformBits::kStrava;
      mlog::info("Strava: sign-in in the browser tab");
      if (p.browser) p.browser->open(url);
      if (p.questions) p.questions->showQuestion(hint, 116, 0);
    });
  };
  // Not queued: the pause must hold up the calling worker thread, not the window.
  run.wait = [this](int ms) {
    if (p.wait) p.wait(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
}

// askForTrainingUpload raises this flag. A path that ends an upload without coming here leaves it
// raised and holds back the next queued training.
void TPlatformsController::endUpload() {
  if (p.startUploadTraining) *p.startUploadTraining = false;
}

// The training must not be null; callers test it first. The result belongs to the rider list and
// is null for an unknown id or a missing list.
TRider* TPlatformsController::riderOf(const std::shared_ptr<TTraining>& training) {
  QString id;
  {
    // The lock covers just the copy of the id, so the training's mutex is not held during the
    // search in the list.
    TTrainingGuard guard(training->mutex());
    id = training->riderID;
  }
  TRiderList* list = p.riders ? p.riders() : nullptr;
  return list ? list->getRider(id) : nullptr;
}

// ---- the upload question ---------------------------------------------------------------

void TPlatformsController::askForTrainingUpload(const std::shared_ptr<TTraining>& training,
                                                int uploadType) {
  QString filename;
  if (training) {
    TTrainingGuard guard(training->mutex());
    filename = training->filename;
  }
  if (!training || !filename.contains(".sptt")) {
    mlog::info("nothing for upload (X)");
    endUpload();
    return;
  }
  // A training is offered for upload only if its .fit file is already on disk.
  if (!QFileInfo::exists(platformTrainingFile(filename, ".fit"))) {
    mlog::info("nothing for upload");
    endUpload();
    return;
  }
  mlog::info("uploadTraining");
  if (p.startUploadTraining) *p.startUploadTraining = true;
  if (p.setUploadButton) p.setUploadButton(false, "UploadD", QString());
  bool followOn = false;
  // Looks for the same training queued for another platform. With entries for 0x1 and 0x8, asking
  // about either one finds the other, and the question gets code 36 instead of 37.
  if (p.uploads)
    for (const auto& entry : *p.uploads)
      if (entry->training == training && entry->uploadType != uploadType) {
        followOn = true;
        break;
      }
  TRider* rider = riderOf(training);
  if (!rider) {
    endUpload();
    return;
  }
  QString label;
  {
    TTrainingGuard guard(training->mutex());
    label = TPlatformBits::uploadLabel(uploadType, rider->useTrainingDataPlatform,
                                       training->uploadedToPlatform, training->leaderboard,
                                       training->sendResultTo);
  }
  if (p.setShowReconnectInfo) p.setShowReconnectInfo(1);
  if (p.connectionsProgress)
    p.connectionsProgress(10, translation::get(1612, "Prepare upload training-result") + " (" +
                                  label + ")");
  mlog::info("ModalResultObject (15)");
  const int code = followOn ? 36 : 37;
  const QString text = rider->name + ": " + translation::get(3040, "Upload Training-Results to") +
                       " " + label + " " + translation::get(3041, "?");
  // The question carries the training and the upload type, so its answer does not depend on what
  // the queue holds by then.
  if (p.questions)
    p.questions->showQuestion(text, code, code,
                              std::make_shared<TTrainingUpload>(training, uploadType), label);
}

// Platforms with a routine of their own come first, then those of the descriptor table; a type
// found in neither is logged and its upload ended, so the queue does not stall.
void TPlatformsController::upload(const std::shared_ptr<TTraining>& training, int uploadType) {
  switch (uploadType) {
    case int(TPlatformBits::kStrava): uploadTrainingStrava(training, QString()); return;
    case int(TPlatformBits::kGarmin): uploadTrainingGarmin(training); return;
    case int(TPlatformBits::kPolar): uploadTrainingPolar(training); return;
    case int(TPlatformBits::kLeaderboard):
      // Without the cloud's function the type falls through to the table lookup below.
      if (!uploadTrainingToLeaderboard) break;
      uploadTrainingToLeaderboard(training);
      endUpload();
      return;
    default: break;
  }
  if (const TUploadDescriptor* platform = TPlatformUpload::descriptorOf(uploadType)) {
    if (platform->kind == TUploadDescriptor::TKind::none) {
      // Its results reach it through the rider's Strava upload; nothing to send.
      endUpload();
      return;
    }
    uploadTrainingPlatform(training, uploadType, QString());
    return;
  }
  const TPlatformMarkRow* row = TPlatformBits::markOf(uploadType);
  mlog::info("Upload to " + (row ? QString::fromUtf8(row->label) : QString::number(uploadType)) +
             ": not available yet");
  endUpload();
}

// ---- Strava ----------------------------------------------------------------------------------

TRider* TPlatformsController::uploadRider(const std::shared_ptr<TTraining>& training,
                                          bool alreadySent, const QString& fitFile) {
  // A null result means the upload has already been ended here, so callers simply return.
  if (!training || alreadySent || fitFile.isEmpty()) {
    endUpload();
    return nullptr;
  }
  if (!QFileInfo::exists(fitFile)) {
    mlog::info("fit-File don\u00B4t exists");
    endUpload();
    return nullptr;
  }
  TRider* rider = riderOf(training);
  if (!rider) {
    QString id;
    {
      TTrainingGuard guard(training->mutex());
      id = training->riderID;
    }
    if (p.questions)
      p.questions->showInfo(translation::get(2108, "Rider unknown") + ": " + id, TInfoType::error);
    endUpload();
  }
  return rider;
}

void TPlatformsController::uploadTrainingStrava(const std::shared_ptr<TTraining>& training,
                                                const QString& code) {
  TStravaJob job;
  // The fields are copied under the training's mutex. For a null training the job stays empty, and
  // uploadRider turns it away below.
  if (training) {
    TTrainingGuard guard(training->mutex());
    job.fitFile = platformTrainingFile(training->filename, ".fit");
    job.pictureFile = platformTrainingFile(training->filename, ".jpeg");
    job.name = training->exercise;
    job.sportType = training->sportType;
    job.startedUtc = TStringUtils::getZuluTime(training->started, false);
    job.externalId = QFileInfo(training->filename).fileName();
    // The ending goes in either case: both "ride.sptt" and "ride.SPTT" give "ride".
    job.externalId.remove(QRegularExpression("\\.sptt$", QRegularExpression::CaseInsensitiveOption));
    job.dynamicGPXIncluded = training->dynamicGPXIncluded;
    job.uploaded = training->uploadedToPlatform;
  }
  // The bit test becomes alreadySent: with uploads marked 0x9, the Strava bit 0x1 is set and the
  // training is not sent again.
  job.rider = uploadRider(training, job.uploaded & TPlatformBits::kStrava, job.fitFile);
  if (!job.rider) return;
  job.training = training;
  job.code = code;
  job.riderPlatforms = job.rider->useTrainingDataPlatform;
  bool hasLogin = !code.isEmpty();
  {
    // The rider's tokens have a lock of their own, apart from the training's mutex, which is
    // released by now.
    TRiderGuard guard(TRiderLock::mutex());
    hasLogin = hasLogin || !job.rider->stravaPlatformRefreshToken.isEmpty();
  }
  if (hasLogin) {
    // The sign-in is over: its hint goes.
    if (waitingBit == TPlatformBits::kStrava) waitingBit = 0;
    if (p.questions && p.questions->modalFollowUpYes() == 116) p.questions->btQuestionOKClick();
  }
  job.state = TSignInRedirect::newState();
  // A sign-in this run starts resumes this training.
  uploadInRun = training;
  const std::weak_ptr<bool> weak = alive;
  const QString proxy = p.proxy ? p.proxy() : QString();
  // No null test is needed: uploadRider found a rider, so the port is set and returned a list.
  TRiderList* riders = p.riders();
  // The job is copied into the task, while p, run and the rider list are used in place. The
  // destructor waits for the worker to be idle, so this stays valid throughout.
  worker->post([this, weak, job, proxy, riders] {
    TStravaUpload strava(p.endpoints, *riders, run, proxy);
    TStravaPhotoJob photo;
    const TUploadOutcome outcome = strava.run(job, &photo);
    queueWhileAlive(weak, [this, outcome] { finishRoutine(outcome); });
    // The photo follows on the worker; the queue goes on meanwhile.
    if (outcome == TUploadOutcome::done) strava.sendPhoto(photo);
  });
}

void TPlatformsController::uploadTrainingPlatform(const std::shared_ptr<TTraining>& training,
                                                  qint64 bit, const QString& code) {
  const TUploadDescriptor* platform = TPlatformUpload::descriptorOf(bit);
  TPlatformUploadJob job;
  qint64 uploaded = 0;
  if (training) {
    TTrainingGuard guard(training->mutex());
    job.fitFile = platformTrainingFile(training->filename, ".fit");
    job.garminFitFile = platformTrainingFile(training->filename, "_garmin.fit");
    job.name = training->exercise;
    job.sportType = training->sportType;
    job.started = TDateTimeUtils::toQDateTime(training->started);
    job.durationMs = training->durationBrutto;
    uploaded = training->uploadedToPlatform;
  }
  job.rider = platform ? uploadRider(training, uploaded & bit, job.fitFile) : nullptr;
  if (!job.rider) {
    // With a descriptor, uploadRider has already ended the upload; without one it was not called,
    // so that is done here.
    if (!platform) endUpload();
    return;
  }
  job.training = training;
  job.code = code;
  job.riderName = job.rider->name;
  job.email = job.rider->email;
  job.riderPlatforms = job.rider->useTrainingDataPlatform;
  // Two halves of one sign-in: a run with a code must bring the key made before the browser
  // opened, while a run without one makes a fresh key if the platform uses them.
  if (!code.isEmpty()) {
    // The sign-in is over: its hint goes; its proof key goes with the code.
    job.proof.verifier = pendingVerifier;
    if (waitingBit == bit) waitingBit = 0;
    if (p.questions && p.questions->modalFollowUpYes() == 116) p.questions->btQuestionOKClick();
  } else if (platform->proofKey) {
    job.proof = TSignInProof::make();
  }
  // The first match wins: a fixed state goes before the proof key's state, and that before a
  // random one. A platform with none of these sends an empty state.
  job.state = platform->fixedState ? QString::fromLatin1(platform->fixedState)
              : platform->proofKey ? job.proof.state
              : platform->randomState ? TSignInRedirect::newState()
                                      : QString();
  uploadInRun = training;
  // This run's ports: a sign-in it starts waits for this platform's redirect.
  auto ports = std::make_shared<TPlatformRunPorts>(run);
  // The ports were copied so that replacing signIn leaves the shared run, with its Strava sign-in,
  // as it was. The task holds the copy, which keeps it alive for as long as the routine refers to
  // it.
  const std::weak_ptr<bool> weak = alive;
  const QString verifier = job.proof.verifier;
  // Bit and verifier travel with the callback, so the redirect resumes this platform with the key
  // its sign-in page was opened with.
  ports->signIn = [this, weak, bit, verifier](const QUrl& url, const QString& state,
                                              const QString& hint) {
    queueWhileAlive(weak, [this, url, state, hint, bit, verifier] {
      trainingToUpload = uploadInRun;
      pendingState = state;
      pendingVerifier = verifier;
      waitingBit = bit;
      mlog::info("Upload: sign-in in the browser tab");
      if (p.browser) p.browser->open(url);
      if (p.questions) p.questions->showQuestion(hint, 116, 0);
    });
  };
  const QString proxy = p.proxy ? p.proxy() : QString();
  TRiderList* riders = p.riders();
  worker->post([this, weak, job, proxy, riders, platform, ports] {
    TPlatformUpload routine(*platform, p.endpoints, *riders, *ports, proxy);
    const TUploadOutcome outcome = routine.run(job);
    queueWhileAlive(weak, [this, outcome] { finishRoutine(outcome); });
  });
}

// Other outcomes, such as asked, leave the flag raised, because a question or sign-in is still
// open and ends the upload later. After stopped the plain upload button comes back; after done its
// picture is left alone.
void TPlatformsController::finishRoutine(TUploadOutcome outcome) {
  if (outcome == TUploadOutcome::done || outcome == TUploadOutcome::stopped) {
    if (p.setUploadButton && outcome == TUploadOutcome::stopped) p.setUploadButton(true, "Upload", {});
    endUpload();
  }
}

// ---- the hand-overs --------------------------------------------------------------------------

void TPlatformsController::uploadTrainingGarmin(const std::shared_ptr<TTraining>& training) {
  // riderOf would dereference a null training, so a null rider is passed along with it.
  const TUploadOutcome outcome = handOver.garmin(training, training ? riderOf(training) : nullptr);
  if (outcome != TUploadOutcome::asked) endUpload();
}

void TPlatformsController::uploadTrainingPolar(const std::shared_ptr<TTraining>& training) {
  const TUploadOutcome outcome = handOver.polar(training, training ? riderOf(training) : nullptr);
  if (outcome != TUploadOutcome::asked) endUpload();
}

// ---- the sign-in's redirect --------------------------------------------------------------------

void TPlatformsController::browserDidFinishLoad(const QString& address) {
  // Called for each page load of the sign-in view; without a waiting sign-in there is nothing to
  // look for.
  if (waitingBit == 0) return;
  mlog::info("Wait for sign-in: " + maskedAddress(address));
  const QString code = TSignInRedirect::capture(
      address, {p.endpoints.redirect, p.endpoints.redirect2}, pendingState);
  // The pages on the way to the redirect yield no code; the wait simply goes on until a later load
  // does.
  if (code.isEmpty()) return;
  if (p.showTrainings) p.showTrainings();
  lastURL = maskedAddress(address);
  mlog::info("Allow write with code " + maskToken(code));
  if (p.browser) p.browser->close();
  // The bit is copied and then cleared before question 116 is closed. signInHintClosed does
  // nothing at 0, so should closing the hint reach it, the training about to be resumed is not
  // dropped.
  const qint64 bit = waitingBit;
  waitingBit = 0;
  pendingState.clear();
  if (p.questions && p.questions->modalFollowUpYes() == 116) p.questions->btQuestionOKClick();
  // Moved out before the upload starts, leaving the slot free for a new sign-in.
  const std::shared_ptr<TTraining> training = std::move(trainingToUpload);
  trainingToUpload.reset();
  if (bit == TPlatformBits::kStrava) uploadTrainingStrava(training, code);
  else uploadTrainingPlatform(training, bit, code);
  // Cleared last, since uploadTrainingPlatform copies it into its job just above; clearing it
  // along with pendingState would send the code without its key. A sign-in started by the new run
  // sets its own key later, from the queue.
  pendingVerifier.clear();
}

void TPlatformsController::signInHintClosed() {
  // At 0 the code has already arrived or no sign-in was started, so the upload must not be ended
  // from here.
  if (waitingBit == 0) return;
  mlog::info("Sign-in given up");
  waitingBit = 0;
  pendingVerifier.clear();
  pendingState.clear();
  trainingToUpload.reset();
  if (p.browser) p.browser->close();
  if (p.setUploadButton) p.setUploadButton(true, "Upload", {});
  endUpload();
}

// ---- the platform pages --------------------------------------------------------------------------

void TPlatformsController::openPlatformPage(const QString& tag) {
  // An unset language port counts as not German.
  const QUrl page = p.endpoints.webPage(tag, p.germanLanguage && p.germanLanguage());
  if (!page.isValid() || page.isEmpty()) {
    mlog::info("No platform page for " + tag);
    return;
  }
  if (p.urls) p.urls->openUrl(page);
}
