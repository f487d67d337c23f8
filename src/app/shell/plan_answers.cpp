/*
 * Turns answers to questions about uploads, manual imports and training plans into steps on
 * trainings, riders and platforms. registerAnswers binds each question code to a handler, and the
 * router later calls it with the TAnswer that carries the payload, the text and the typed input. A
 * handler that needs the payload reads it before resetting the answer's object, because the reset
 * destroys what the any holds. Activating a plan also changes the rider and writes the plan file
 * here instead of leaving that to an op. The handlers capture this, so the TPlanAnswers must
 * outlive the router's use of them.
 */
#include "app/shell/plan_answers.h"

#include "app/shell/question_panel.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"
#include "model/workout/rider_plan.h"

#include <exception>

namespace {

// The bit a plan's workouts of the day come from.
constexpr qint64 kActivatedPlan = 256;

std::shared_ptr<TTrainingUpload> uploadOf(const TAnswer& answer) {
  // The pointer form of any_cast gives null instead of throwing when the object is empty or holds
  // another type, so callers get a null upload and must test it. The returned copy shares
  // ownership and survives a later reset of the answer's object.
  const auto* upload = std::any_cast<std::shared_ptr<TTrainingUpload>>(&answer.object);
  return upload ? *upload : nullptr;
}

}  // namespace

void TPlanAnswers::registerAnswers(TAnswerRouter& router) {
  TPlanAnswerOps& o = p.plans;
  for (int code : {36, 37}) {
    router.setYes(code, [this](TAnswer& answer) { upload(answer); });
    router.setNo(code, [this](TAnswer& answer) { endUploadQuestion(answer, "ModalResultObject (33)"); });
  }
  router.setOK(36, [this](TAnswer& answer) { noUpload(answer); });
  router.setYes(38, [this, &o](TAnswer& answer) {
    mlog::info("ModalResultObject (60)");
    runAnswerOp("endUpload", p.ops.platforms.endUpload);
    mlog::info("Open explorer.exe " + answer.string);
    runAnswerOp("openFolder", o.openFolder, answer.string);
    openPlatformPage(QStringLiteral("garmin"), kGarminImportPath);
  });
  router.setYes(60, [this](TAnswer&) {
    mlog::info("ModalResultObject (66)");
    runAnswerOp("endUpload", p.ops.platforms.endUpload);
    openPlatformPage(QStringLiteral("polar"), kPolarFavoritesPath);
  });
  for (const auto& [code, label] : {std::pair{38, "ModalResultObject (34)"},
                                    std::pair{60, "ModalResultObject (40)"}}) {
    // The init-capture gives the lambda its own copy of the label, as a structured binding cannot
    // be captured by its plain name before C++20.
    router.setNo(code, [this, label = label](TAnswer&) {
      mlog::info(label);
      runAnswerOp("endUpload", p.ops.platforms.endUpload);
    });
  }
  for (const bool constant : {true, false}) {
    // One body serves both buttons of 52: Yes imports with constant true, No with false. The flag
    // is captured by value because the loop variable is gone when the answer arrives.
    const auto import = [&o, constant](TAnswer& answer) {
      const auto* lines = std::any_cast<QStringList>(&answer.object);
      // lines points into answer.object, so the import has to run before the object is reset
      // below. A payload of another type is imported as an empty list.
      runAnswerOp("importTrainingPeaks", o.importTrainingPeaks, lines ? *lines : QStringList(),
                  answer.string, constant);
      mlog::info(constant ? "ModalResultObject (65)" : "ModalResultObject (39)");
      answer.object.reset();
      answer.string.clear();
    };
    constant ? router.setYes(52, import) : router.setNo(52, import);
  }
  // The buttons choose the rider index: 85 is for the first rider and 86 for the second, while 87
  // offers both, Yes for the first and OK for the second.
  router.setYes(85, [this](TAnswer&) { activatePlan(0); });
  router.setYes(87, [this](TAnswer&) { activatePlan(0); });
  router.setYes(86, [this](TAnswer&) { activatePlan(1); });
  router.setOK(87, [this](TAnswer&) { activatePlan(1); });
  router.setYes(128, [this](TAnswer& answer) { downloadPlanned(answer); });
  router.setNo(128, [this](TAnswer&) { p.questions.setInQuestionQueue(false); });
}

void TPlanAnswers::openPlatformPage(const QString& platform, const QString& path) {
  // The host comes from the configuration and the path is appended as it stands, so the path must
  // begin with a slash. Without a host no page opens.
  const QString host = p.plans.platformWebHost ? p.plans.platformWebHost(platform) : QString();
  if (host.isEmpty()) {
    mlog::info("No web site for " + platform);
    return;
  }
  runAnswerOp("openUrl", p.plans.openUrl, host + path);
}

void TPlanAnswers::upload(TAnswer& answer) {
  TPlanAnswerOps& o = p.plans;
  const std::shared_ptr<TTrainingUpload> pending = uploadOf(answer);
  mlog::info("check for training name");
  if (pending && pending->training) {
    TTraining& training = *pending->training;
    QString name;
    {
      // The mutex is held just long enough to copy the name. It is free again before the steps
      // below, which take it anew for the change.
      TTrainingGuard guard(training.mutex());
      name = training.exercise;
    }
    const QString typed = answer.input;
    // An unchanged name skips the save and goes straight to the upload.
    if (typed != name) {
      try {
        mlog::info("get training");
        mlog::info("got training");
        {
          TTrainingGuard guard(training.mutex());
          training.exercise = typed;
        }
        if (o.showTrainingName) o.showTrainingName(typed);
        // A save op that is not set takes the same way out as a failing save: the error is shown
        // and nothing is uploaded.
        if (!o.saveTraining) throw std::runtime_error("saveTraining: not available yet");
        o.saveTraining(training);
      } catch (const std::exception& e) {
        mlog::info(QString("Exception: ") + e.what());
        if (p.showError)
          p.showError(translation::get(
              2606, "Sorry, something went wrong here when uploading the training results.|Please "
                    "go to \"Open training result\" on the startpage page, select the correct date "
                    "and then restart the upload again."));
        return;  // the pending upload stays with the question
      }
    }
    runAnswerOp("upload", o.upload, pending->training, pending->uploadType);
  }
  // Questions 36 and 37 share this handler, so the code decides here whether the reconnect hint is
  // hidden as well.
  if (answer.noCode == 37) runAnswerOp("hideReconnectInfo", o.hideReconnectInfo);
  mlog::info("ModalResultObject (59)");
  answer.object.reset();
}

void TPlanAnswers::endUploadQuestion(TAnswer& answer, const char* label) {
  TPlanAnswerOps& o = p.plans;
  mlog::info(label);
  answer.object.reset();
  runAnswerOp("endUpload", p.ops.platforms.endUpload);
  runAnswerOp("enableUploadButton", o.enableUploadButton);
  if (answer.noCode == 37) runAnswerOp("hideReconnectInfo", o.hideReconnectInfo);
}

void TPlanAnswers::noUpload(TAnswer& answer) {
  TPlanAnswerOps& o = p.plans;
  const std::shared_ptr<TTrainingUpload> pending = uploadOf(answer);
  // Entries match by training pointer, not by name. The loop runs from the end so that an erase
  // shifts only entries already visited: with three entries i takes 2, 1, 0, and an empty list
  // never enters the body.
  if (pending && o.uploads) {
    // Nothing of this training goes to any platform.
    for (size_t i = o.uploads->size(); i-- > 0;)
      if ((*o.uploads)[i]->training == pending->training)
        o.uploads->erase(o.uploads->begin() + std::ptrdiff_t(i));
  }
  runAnswerOp("reloadWorkoutsOfTheDay", o.reloadWorkoutsOfTheDay);
  endUploadQuestion(answer, "ModalResultObject (49)");
  // Hidden here whatever the code is, since endUploadQuestion does it only for 37 and this handler
  // is registered for 36.
  runAnswerOp("hideReconnectInfo", o.hideReconnectInfo);
}

// riderIndex counts from 0, while the log message counts from 1. Without a rider nothing is
// changed or saved.
void TPlanAnswers::activatePlan(int riderIndex) {
  TPlanAnswerOps& o = p.plans;
  TRider* rider = p.rider ? p.rider(riderIndex) : nullptr;
  if (!rider) {
    mlog::info("Activate plan: no rider " + QString::number(riderIndex + 1));
    return;
  }
  QString plan = o.offeredPlan ? o.offeredPlan() : QString();
  // Removes every double quote from the offered text, not just an enclosing pair, before it
  // becomes the plan's name.
  plan.remove('"');
  rider->currentPlan = plan;
  rider->downloadTrainingDataPlatform = kActivatedPlan;
  rider->riderPlan = std::make_unique<TRiderPlan>();
  rider->riderPlan->createNewRiderPlan(rider->riderID, plan);
  // An empty path is only logged: the new plan stays set on the rider in memory and the steps
  // after it still run.
  const QString file = riderPlanFile(p.dataRoot ? p.dataRoot() : QString(), rider->riderID);
  if (file.isEmpty()) mlog::error("No plan file for rider " + rider->riderID);
  else rider->riderPlan->writeXML(file, TAppFormats::myFormatSettings());
  // The next workout is the new plan's, so the plan is made first.
  runAnswerOp("showNextPlanWorkout", o.showNextPlanWorkout, *rider, riderIndex == 0);
  runAnswerOp("hidePlanButton", o.hidePlanButton);
  // The rider's changed plan fields are marked as a change first and saved after that.
  runAnswerOp("markConnectionsChanged", p.ops.settings.markConnectionsChanged);
  runAnswerOp("saveConnections", p.ops.settings.saveConnections);
}

void TPlanAnswers::downloadPlanned(TAnswer& answer) {
  TRider* const* held = std::any_cast<TRider*>(&answer.object);
  TRider* rider = held ? *held : nullptr;
  // Text that is no number becomes 0, which is not among the platforms below, so it ends in the
  // branch that releases the queue.
  const int platform = answer.string.toInt();
  mlog::info("ModalResultObject (74)");
  answer.object.reset();
  answer.string.clear();
  // Each entry is a single bit and the number must equal one of them. A combination such as 4 + 32
  // = 36 is refused.
  static const QList<int> kPlatforms{4, 32, 64, 128, 512, 2048, 4096, 16384, 32768, 65536,
                                     524288, 1048576};
  if (!rider || !kPlatforms.contains(platform) || !p.plans.downloadPlanned) {
    // No download will end the queued question: the queue goes on.
    if (!p.plans.downloadPlanned) mlog::info("downloadPlanned: not available yet");
    p.questions.setInQuestionQueue(false);
    return;
  }
  // The option is 4 for the first rider and 5 for any other, also when no rider lookup is set.
  const int option = 4 + (p.rider && p.rider(0) == rider ? 0 : 1);
  p.plans.downloadPlanned(platform, *rider, option);
}
