/*
 * Lets an interrupted ride be taken up again from the start page, by connecting the resume logic
 * to the running program. A set of callbacks gives that logic the riders, folders, workout
 * loading, messages, layout and mail, and it is then tied to the button that offers the ride.
 * Riders, folders and settings are looked up when a callback runs, so it sees their values of that
 * moment.
 */
#include "app/program/crash_resume_wiring.h"

#include "app/history/training_store_window.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_loader.h"
#include "app/program/app_context.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/crash_resume.h"
#include "app/shell/log_sender.h"
#include "app/shell/shell_services.h"
#include "app/shell/wizard_open_last_button.h"
#include "foundation/email_utils.h"
#include "foundation/file_utils.h"
#include "model/rider/rider.h"

// The callbacks keep references to all six arguments, so these must outlive the returned object.
// The caller owns that object and must keep it for as long as the button can be clicked.
std::unique_ptr<TCrashResume> wireCrashResume(TAppContext& context, TRideProgram& ride,
                                              TExerciseLoader& loader, TMainLayout& layout,
                                              TShellServices& services,
                                              TWizardOpenLastButton& button) {
  TCrashResumePorts p;
  p.ride = &ride.resume();
  p.trainingsFolder = [&context] {
    return storeFoldersOf(context.configList, context.folders, context.storage).trainings;
  };
  // The riders' profiles of now: the ride takes them when the workout loads.
  const auto riderOf = [&ride](int r) { return ride.profileOf(r); };
  p.riderId = [riderOf](int r) { return riderOf(r) ? riderOf(r)->riderID : QString(); };
  p.riderSport = [riderOf](int r) { return riderOf(r) ? riderOf(r)->typeStr : QString(); };
  // The default rider of an installation without riders always rides.
  p.riderTicked = [&context](int r) {
    if (!context.riderList || context.riderList->empty()) return r == 0;
    // Riders count from 0 here but from 1 in the control names: rider 1 is looked up as
    // "cbConnectionsRider2".
    return context.enableCheckBoxList.getCurrentState("cbConnectionsRider" + QString::number(r + 1));
  };
  p.switchRiderOff = [&context](int r) {
    // The tick and the stored connection value change together; without a connection list only the
    // tick does.
    context.enableCheckBoxList.addNewElementUnchecked("cbConnectionsRider" + QString::number(r + 1));
    if (context.connectionList)
      context.connectionList->storeBooleanValue(r == 0 ? "RiderOne" : "RiderTwo", false);
  };
  p.resolveFile = [&context](const QString& stored) {
    return TFileUtils::searchFilenameElseEmpty(stored, context.folders.appPath,
                                               context.folders.appPathRef,
                                               context.storage.externalDevice1,
                                               context.storage.externalDevice2);
  };
  p.loadWorkout = [&loader, &ride](const QString& file, const QString& sport) {
    TLoadFlags flags;
    flags.interactive = flags.askGroupSession = flags.askWarmUp = false;
    loader.readExerciseFromFilename(file, sport, false, flags);
    // Both tests are needed: two null pointers would compare equal, and a workout the loader holds
    // but the ride did not take counts as a failure.
    return loader.exercise() != nullptr && ride.state().exercise == loader.exercise();
  };
  p.showInfo = [&context](const QString& text, TInfoType type) {
    context.questions.showInfo(text, type);
  };
  // The continued ride shows as a ride does: its tab set, here with the
  // trainings tab active (the ride's panel placed first, as for Play).
  p.showRide = [&layout, &ride] {
    if (layout.menu()) layout.menu()->unselectAll();
    if (ride.showWorkoutPages) ride.showWorkoutPages();
    layout.screenViews().showActionArea(QStringLiteral("trainings"));
    // The tab set is shown now, not at the next re-layout.
    layout.commit();
  };
  p.busy = [&services](bool busy) { busy ? services.showHourglass() : services.hideHourglass(); };
  p.logsFolder = [&context] { return context.folders.appPathRef + "logs"; };
  p.automatedSendLogs = [&context] { return automatedSendLogsAllowed(context.configList); };
  p.mailSupport = [&context, &ride](const QString& subject, const QString& body,
                                    const QString& attachment) {
    // Without a first rider the last argument is an empty string.
    const TRider* rider = ride.state().rider1().rider;
    TEMailUtils::sendEmail(context.mailSettings.supportAddress, subject, body, attachment, false,
                           true, "", "", 0, 0, rider ? rider->email : QString());
  };
  auto resume = std::make_unique<TCrashResume>(std::move(p));
  // Returning the unique_ptr moves only the ownership, so this plain pointer stays valid in the
  // two callbacks below.
  TCrashResume* r = resume.get();
  r->setButtonChanged([r, &button, &layout] {
    button.show(r->button());
    layout.commit();
  });
  // Shows the present state at once; the callback above serves later changes.
  button.show(r->button());
  button.onClick = [r] { r->btWizardOpenLastClick(); };
  return resume;
}
