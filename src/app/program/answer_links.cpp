/*
 * Connects the answers to the window's questions with the parts of the program that carry them
 * out. wireAnswerLinks fills the operations for window, settings and library, adds the ride's own
 * hooks, and then builds the ride answers and registers them with the question router. Most links
 * are lambdas that run long after the call, so they look up the current state each time, and the
 * objects they refer to must outlive them.
 */
#include "app/program/answer_links.h"

#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/layout/main_layout.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/ride/ride_answers.h"
#include "app/ride/view/ride_program.h"
#include "app/ride/view/ride_slot_devices.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "media/play_list.h"
#include "online/cloud/my_cloud_helper.h"
#include "model/workout/exercise.h"

#include <QDateTime>

std::unique_ptr<TRideAnswers> wireAnswerLinks(const TAnswerLinks& l) {
  TAppContext& context = l.context;
  TAnswerOps& ops = l.answers.ops();
  // The capture binds the window itself, not l, which need not exist any more when the answer
  // comes.
  ops.window.closeWindow = [&window = l.window] { return window.close(); };
  ops.window.normalQuestionSize = [&layout = l.layout] {
    layout.question().setQuestionMemoHeight(false, false);
  };
  ops.settings.saveConnections = l.saveConnections;
  TLibraryAnswerOps& library = ops.library;
  library.currentWorkoutFile = [&loader = l.loader] {
    return loader.exercise() ? loader.exercise()->filename : QString();
  };
  // Built anew at each call, so a changed exercise folder or external device counts at once.
  library.workoutFolders = [&context, &lib = l.library] {
    return QStringList{lib.settings().myExerciseDirectory, context.folders.appPathRef,
                       context.storage.externalDevice1, context.storage.externalDevice2};
  };
  library.exercisesTabActive = [&pages = l.pages] {
    const QString active = pages.getActivePanel();
    return active == "tiExercises" || active == "pWorkouts";
  };
  library.readAllExercises = [&context] {
    if (context.ports.buildLibrary) context.ports.buildLibrary();
  };
  library.markLibraryOutdated = [&lib = l.library] { lib.updateExerciseList = true; };
  TRideProgram& ride = l.ride;
  // The playlists' files are checked before a ride starts.
  ride.media().playLists = [&playList = l.playList, &playList2 = l.playList2] {
    QStringList names;
    // The second playlist may be missing; its null pointer is skipped by the test in the loop
    // below.
    for (const TPlayList* list : std::array<const TPlayList*, 2>{&playList, playList2.get()})
      for (int i = 0; list && i < list->count(); ++i) names << (*list)[i]->filename;
    return names;
  };
  // With riders, those ticked on the Rider tab ride; the default rider of
  // an installation without riders always does.
  if (auto* slotDevices = dynamic_cast<TRideSlotDevices*>(&ride.devices())) {
    slotDevices->riderActive = [&context](int rider) {
      // Riders count from 0 but the check boxes from 1: rider 0 asks for "cbConnectionsRider1".
      if (!context.riderList || context.riderList->empty()) return rider == 0;
      return context.enableCheckBoxList.getCurrentState("cbConnectionsRider" +
                                                        QString::number(rider + 1));
    };
  }
  // A ride blocks a change of workout while it can be stopped, unless either of its two trainings
  // has crashed. With stop enabled and no training present, it still blocks.
  l.answers.rideBlocksWorkoutChange = [&ride] {
    if (!ride.state().buttons.stopEnabled) return false;
    for (int r = 0; r < 2; ++r)
      if (const TTraining* training = ride.state().trainingOf(r); training && training->isCrashed)
        return false;
    return true;
  };
  // Filled by position, so the values must keep the order of the struct's fields; download ports
  // among the empty ones are set by name below.
  TRideAnswerPorts ports{ride.state(), ride.rideStart(), ride.row(), context.toolTimer,
                         l.answers.groupSession(), l.answers.sessionTable(),
                         [] { return QDateTime::currentMSecsSinceEpoch(); },
                         [&context](int value) { context.questions.setModalResultGiven(value); },
                         [&answers = l.answers](int rider) { answers.activateRider(rider); },
                         {}, {}, {}, {}};
  ports.downloadTarget = [&context] {
    TDownloadTarget target{context.folders.appPath, context.folders.appPathRef,
                           context.storage.externalDevice1, context.storage.externalDevice2,
                           context.storage.downloadDeviceM, {}};
    target.baseAddress = TMyCloudHelper::contentBaseAddress(
        context.myCloudHelper.get(), context.configList.getStringValue("DownloadURLY", "", false));
    return target;
  };
  ports.downloadFiles = l.downloadFiles;
  // The ports are moved from here on, so each one has to be set before this line.
  auto rideAnswers = std::make_unique<TRideAnswers>(std::move(ports));
  rideAnswers->registerAnswers(context.questions.router());
  // The caller becomes the owner of the answers just registered.
  return rideAnswers;
}
