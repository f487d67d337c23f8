/*
 * Binds the buttons of question codes (Yes, No, OK or release) to the work that follows. The
 * register methods hand handlers to the router; when one runs, it reaches the operations, state
 * and callbacks of the subsystems through p, mostly by way of runAnswerOp. Some handlers post a
 * further question instead of finishing, and a rejected mailed code asks its own question again.
 * An object attached to a question travels in the answer, and the handlers that take it also clear
 * it. The handlers keep this object or references into p.ops, so those have to outlive them.
 */
#include "app/shell/subsystem_answers.h"

#include "foundation/file_utils.h"
#include "foundation/scramble.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"

#include <QFile>

namespace {

// Milliseconds, because it is added to p.nowMs(): with a clock reading of 50000 the deadline
// becomes 60000.
constexpr qint64 kNextInfoMs = 10000;

}  // namespace

// The groups follow the subsystem that does the work, not the code, so one question can be spread
// over two of them: Yes to 9 is bound in registerLibrary, No to 9 in registerEditor. Look for a
// code in all groups before changing what it does.
void TSubsystemAnswers::registerAnswers(TAnswerRouter& router) {
  registerMedia(router);
  registerEditor(router);
  registerLibrary(router);
  registerPlatforms(router);
  registerCloudAndGroup(router);
  registerSettings(router);
  registerMailedCodes(router);
}

void TSubsystemAnswers::playerTabRule(const TControlId& sender) {
  runAnswerOp("playerTabRule", p.ops.window.playerTabRule, sender);
}

// Despite its name, showNextInfoTTL receives a point in time (now plus ten seconds), not a
// duration. It is set before showNextInfo is called, so the operation already finds the new
// deadline.
void TSubsystemAnswers::showNextInfoFor10s() {
  p.timer.showNextInfoTTL = p.nowMs() + kNextInfoMs;
  runAnswerOp("showNextInfo", p.ops.window.showNextInfo);
}

// ---- media -------------------------------------------------------------------------------

void TSubsystemAnswers::registerMedia(TAnswerRouter& router) {
  // A reference into p.ops, so capturing it by reference stays valid after this method returns.
  // With a local copy here the handlers would dangle. They also read the operation when the answer
  // arrives, so one assigned after registration is still found.
  TMediaAnswerOps& m = p.ops.media;
  // Both codes run the same operation: the code decides the ctrl argument, the button the one
  // after it. Yes to 4 passes true, true; No to 3 passes false, false. ctrl is captured by value
  // because it ends with the loop pass.
  for (int code : {3, 4}) {
    const bool ctrl = code == 4;
    router.setYes(code, [this, &m, ctrl](TAnswer& answer) {
      runAnswerOp("addFileToPlayList", m.addFileToPlayList, answer.string, ctrl, true, answer.sender);
      playerTabRule(answer.sender);
    });
    router.setNo(code, [this, &m, ctrl](TAnswer& answer) {
      runAnswerOp("addFileToPlayList", m.addFileToPlayList, answer.string, ctrl, false, answer.sender);
      playerTabRule(answer.sender);
    });
  }
  // The save is given the fixed control name cbPlayEdit as its sender, while the tab rule still
  // gets the sender that came with the answer.
  router.setYes(6, [this, &m](TAnswer& answer) {
    runAnswerOp("btPlayListSaveClick", m.btPlayListSaveClick, TControlId("cbPlayEdit"));
    playerTabRule(answer.sender);
  });
  router.setYes(23, [&m](TAnswer&) { runAnswerOp("deactivatePlaylists", m.deactivatePlaylists); });
  router.setYes(56, [this, &m](TAnswer& answer) {
    runAnswerOp("generateStrengthClimb", m.generateStrengthClimb, answer.sender);
    playerTabRule(answer.sender);
  });
  // Not a climb for strength intervals: the video goes into the list as
  // the answer to question 3 puts it there.
  router.setNo(56, [this, &m](TAnswer& answer) {
    runAnswerOp("addFileToPlayList", m.addFileToPlayList, answer.string, false, false, answer.sender);
    playerTabRule(answer.sender);
  });
  router.setYes(95, [&m](TAnswer&) {
    runAnswerOp("createMetronomePlayList", m.createMetronomePlayList);
  });
  router.setOK(115, [&m](TAnswer&) { runAnswerOp("showBrowser", m.showBrowser); });
}

// ---- editor ------------------------------------------------------------------------------

void TSubsystemAnswers::registerEditor(TAnswerRouter& router) {
  TEditorAnswerOps& e = p.ops.editor;
  // The counterpart of Yes to 9, which deletes the workout file in deleteCurrentWorkout.
  router.setNo(9, [&e](TAnswer&) { runAnswerOp("saveEditedWorkout", e.saveEditedWorkout); });
  router.setYes(44, [&e](TAnswer&) {
    runAnswerOp("btEditorAutoMusicClick", e.btEditorAutoMusicClick, TControlId("btQuestionYes"));
  });
  // The button pressed tells the editor which playlist to fill.
  router.setYes(45, [&e](TAnswer&) {
    runAnswerOp("btEditorAutoMusicClick", e.btEditorAutoMusicClick, TControlId("btQuestionYes"));
  });
  router.setOK(45, [&e](TAnswer&) {
    runAnswerOp("btEditorAutoMusicClick", e.btEditorAutoMusicClick, TControlId("btQuestionOK"));
  });
  router.setNo(45, [&e](TAnswer&) {
    runAnswerOp("btEditorAutoMusicClick", e.btEditorAutoMusicClick, TControlId("btQuestionNo"));
  });
  // The code is passed on as the argument, so the operation can tell 80 from 81; the pair 82 and
  // 83 works the same way in the opposite direction.
  for (int code : {80, 81}) {
    router.setYes(code, [&e, code](TAnswer&) {
      runAnswerOp("convertLegsRatioToWatt", e.convertLegsRatioToWatt, code);
    });
  }
  for (int code : {82, 83}) {
    router.setYes(code, [&e, code](TAnswer&) {
      runAnswerOp("convertLegsWattToRatio", e.convertLegsWattToRatio, code);
    });
  }
  // Declining any of the four conversions converts nothing and only refreshes the editor.
  for (int code = 80; code <= 83; ++code)
    router.setNoByYesCode(code, [&e](TAnswer&) { runAnswerOp("refreshEditor", e.refreshEditor); });
}

// ---- library -----------------------------------------------------------------------------

void TSubsystemAnswers::deleteCurrentWorkout() {
  // Yes to question 9. The checks come before the removal: no file name ends it quietly with a log
  // line, a file outside the workout folders ends it with an error, and in both cases the library
  // is left as it is.
  TLibraryAnswerOps& l = p.ops.library;
  const QString file = l.currentWorkoutFile ? l.currentWorkoutFile() : QString();
  if (file.isEmpty()) {
    mlog::info("Delete empty workout: no workout file");
    return;
  }
  // Only a workout of the program's own folders is deleted.
  const QStringList folders = l.workoutFolders ? l.workoutFolders() : QStringList();
  if (!TFileUtils::isInsideFolders(file, folders)) {
    mlog::error("Delete empty workout refused outside the workout folders: " + file);
    return;
  }
  // A failed removal is only logged; the library is still reread or marked below.
  if (!QFile::remove(file)) mlog::error("Can´t delete workout " + file);
  // The list is reread at once only while the exercises tab is active; otherwise it is just marked
  // outdated. Without the callback the tab counts as not active.
  if (l.exercisesTabActive && l.exercisesTabActive())
    runAnswerOp("readAllExercises", l.readAllExercises);
  else
    runAnswerOp("markLibraryOutdated", l.markLibraryOutdated);
}

void TSubsystemAnswers::registerLibrary(TAnswerRouter& router) {
  TLibraryAnswerOps& l = p.ops.library;
  router.setYes(9, [this](TAnswer&) { deleteCurrentWorkout(); });
  // Whether a ride blocks the change is asked when the answer arrives, since that can change while
  // the question is open. When blocked, the handler neither opens nor forgets the downloaded
  // workout.
  router.setYes(31, [this, &l](TAnswer&) {
    if (p.rideBlocksWorkoutChange && p.rideBlocksWorkoutChange()) {
      p.questions.showInfo(translation::get(2011, "Please stop the running trainings first"),
                           TInfoType::error);
      return;
    }
    runAnswerOp("openDownloadedExercise", l.openDownloadedExercise);
  });
  // No and OK both forget the download and differ only in the flag: false for No, true for OK.
  router.setNo(31, [&l](TAnswer&) {
    runAnswerOp("forgetDownloadedExercise", l.forgetDownloadedExercise, false);
  });
  router.setOK(31, [&l](TAnswer&) {
    runAnswerOp("forgetDownloadedExercise", l.forgetDownloadedExercise, true);
  });
  router.setRelease(31, [&l](TAnswer&) { runAnswerOp("downloadOfferDropped", l.downloadOfferDropped); });
  // Yes and OK both add to the workout, with true, false and true, true; No adds nothing. All
  // three end with the ten-second info, so a new branch here needs that call too.
  router.setYes(55, [this, &l](TAnswer&) {
    runAnswerOp("addWarmUpCoolDown", l.addWarmUpCoolDown, true, false);
    showNextInfoFor10s();
  });
  router.setNo(55, [this](TAnswer&) { showNextInfoFor10s(); });
  router.setOK(55, [this, &l](TAnswer&) {
    runAnswerOp("addWarmUpCoolDown", l.addWarmUpCoolDown, true, true);
    showNextInfoFor10s();
  });
  router.setYes(104, [&l](TAnswer&) { runAnswerOp("openLastWorkout", l.openLastWorkout, true); });
  router.setOK(104, [&l](TAnswer&) { runAnswerOp("openLastWorkout", l.openLastWorkout, false); });
  router.setYes(105, [&l](TAnswer& answer) {
    runAnswerOp("btExerciseDescriptionClick", l.btExerciseDescriptionClick, answer.input);
  });
  // OK does not finish the matter: it goes on to question 133 with an explanation, while Yes hands
  // the entered text to the operation.
  router.setOK(105, [this](TAnswer&) {
    p.questions.showQuestion(
        translation::get(3154, "Depending on the quality of the elevation profile, you can change "
                               "the smoothing of the|Decrease elevation profiles (very good "
                               "quality, barometric measurement)|or increase (poor quality, "
                               "clicked together on map."),
        133, 133);
  });
  router.setYes(107, [&l](TAnswer&) { runAnswerOp("btWizardImportERGClick", l.btWizardImportERGClick); });
  router.setOK(107, [&l](TAnswer&) { runAnswerOp("btWizardGPXReadClick", l.btWizardGPXReadClick); });
  router.setYes(108, [&l](TAnswer&) {
    runAnswerOp("btWizardStructuredExercisesClick", l.btWizardStructuredExercisesClick);
  });
  router.setOK(108, [&l](TAnswer&) {
    runAnswerOp("btWizardGPXExercisesClick", l.btWizardGPXExercisesClick);
  });
}

// ---- platforms ---------------------------------------------------------------------------

TRider* TSubsystemAnswers::riderOf(TAnswer& answer, const char* label) {
  // The pointer form of any_cast gives null for an empty object or another type instead of
  // throwing. An empty object is passed over silently; a wrong type or a stored null pointer is
  // logged. Callers must handle the null result.
  TRider** rider = std::any_cast<TRider*>(&answer.object);
  if (!rider || !*rider) {
    if (answer.object.has_value()) mlog::error("Question " + QString::number(answer.yesCode) +
                                               ": the attached object is no rider");
    answer.object.reset();
    return nullptr;
  }
  mlog::info(QString("ModalResultObject (") + label + ")");
  // The pointer is copied out first because rider points into the storage that reset() destroys.
  // The object holds a plain pointer, so the reset does not delete the rider.
  TRider* taken = *rider;
  answer.object.reset();
  return taken;
}

void TSubsystemAnswers::registerPlatforms(TAnswerRouter& router) {
  TPlatformAnswerOps& pl = p.ops.platforms;
  router.setOK(41, [&pl](TAnswer&) { runAnswerOp("endUpload", pl.endUpload); });
  router.setOK(116, [this, &pl](TAnswer&) {
    mlog::info("Reset 116-Login-Info");
    p.questions.setModalFollowUpYes(-1);
    runAnswerOp("signInHintClosed", pl.signInHintClosed);
  });
  // A queued question: whatever the answer, the queue goes on.
  router.setYes(125, [this, &pl](TAnswer& answer) {
    p.questions.setModalFollowUpYes(0);
    // Without a rider only the zones are skipped; releasing the queue stands outside the condition
    // so that it happens either way.
    if (TRider* rider = riderOf(answer, "71"))
      runAnswerOp("applyPlatformZones", pl.applyPlatformZones, *rider, isRider1(*rider), 0);
    p.questions.setInQuestionQueue(false);
  });
  router.setNo(125, [this](TAnswer& answer) {
    mlog::info("ModalResultObject (45)");
    answer.object.reset();
    p.questions.setInQuestionQueue(false);
  });
  // 126 and 127 (the reset question of the zones editor) belong to the editor.
}

// Without the callback no rider counts as rider 1.
bool TSubsystemAnswers::isRider1(const TRider& rider) const {
  return p.isRider1 && p.isRider1(rider);
}

// ---- cloud and group riding --------------------------------------------------------------

void TSubsystemAnswers::registerCloudAndGroup(TAnswerRouter& router) {
  TCloudAnswerOps& c = p.ops.cloud;
  TGroupAnswerOps& g = p.ops.group;
  router.setYes(22, [&c](TAnswer&) {
    runAnswerOp("btDownloadMediaCodecsClick", c.btDownloadMediaCodecsClick);
  });
  router.setYes(49, [this, &c](TAnswer&) {
    runAnswerOp("downloadFirstListedWorkout", c.downloadFirstListedWorkout);
    runAnswerOp("markLibraryOutdated", p.ops.library.markLibraryOutdated);
  });
  router.setYes(46, [&g](TAnswer&) { runAnswerOp("prepareGroupSessionX", g.prepareGroupSessionX, true); });
  router.setNo(46, [&g](TAnswer&) { runAnswerOp("hideGroupDisplay", g.hideGroupDisplay); });
  // The host role is taken over before the session is prepared. Yes and No to 47 both prepare with
  // false; only Yes to 46 passes true.
  router.setYes(47, [&g](TAnswer&) {
    runAnswerOp("takeOverGroupSessionHost", g.takeOverGroupSessionHost);
    runAnswerOp("prepareGroupSessionX", g.prepareGroupSessionX, false);
  });
  router.setNo(47, [&g](TAnswer&) { runAnswerOp("prepareGroupSessionX", g.prepareGroupSessionX, false); });
  router.setYes(69, [&g](TAnswer&) {
    runAnswerOp("applyRemoteControlState", g.applyRemoteControlState);
  });
  router.setYes(112, [this, &g](TAnswer&) {
    // Everything is fetched at the moment of the answer. A missing callback gives two default
    // riders or an empty text, and the takeover is still called.
    const std::array<TGroupRider, 2> riders =
        p.groupRiders ? p.groupRiders() : std::array<TGroupRider, 2>{};
    p.group.takeOverHostRole(p.timer.gs, p.sessionTable,
                             p.computerName ? p.computerName() : QString(), riders,
                             p.programEmail ? p.programEmail() : QString(), g.enabledWardButtons);
  });
}

// ---- settings ----------------------------------------------------------------------------

void TSubsystemAnswers::registerSettings(TAnswerRouter& router) {
  TSettingsAnswerOps& s = p.ops.settings;
  router.setYes(70, [&s](TAnswer&) {
    runAnswerOp("activateAllFunctionalities", s.activateAllFunctionalities);
  });
  router.setNo(70, [&s](TAnswer&) {
    runAnswerOp("untickAllFunctionalities", s.untickAllFunctionalities);
  });
}

// ---- mailed codes of the riders' addresses -------------------------------------------------

void TSubsystemAnswers::checkRiderCode(int code, TAnswer& answer) {
  // answer.string holds the expected code, answer.input what the user typed. Questions 111 and 134
  // share this one codeCheck.
  const TMailedCodeCheck::TResult result = codeCheck.check(answer.string, answer.input);
  if (result != TMailedCodeCheck::TResult::match) {
    // The same question again; a spent code goes with it no more, so no
    // further try can match.
    QString expected = answer.string;
    if (result == TMailedCodeCheck::TResult::spent) {
      mlog::info("Mailed code void after " + QString::number(TMailedCodeCheck::kMaxTries) +
                 " wrong tries");
      expected.clear();
    }
    // answer.object is handed on uncleared, so the rider is still attached at the next try;
    // riderOf takes it only after a match.
    p.questions.showQuestion(translation::get(2290, "Wrong code, please check your email again:"),
                             code, code, answer.object, expected);
    return;
  }
  TRider* rider = riderOf(answer, code == 111 ? "70" : "134b");
  if (!rider) return;
  rider->verifiedEmail = scrambleToHex(rider->email, kVerifiedEmailKey);
  // The two questions part here: 111 only marks the connections as changed and goes on with the
  // platform tokens, while 134 saves them at once and goes on to the profile sync.
  if (code == 111) {
    runAnswerOp("markConnectionsChanged", p.ops.settings.markConnectionsChanged);
    runAnswerOp("verifyEmailForPlatformTokens", p.ops.platforms.verifyEmailForPlatformTokens);
    return;
  }
  runAnswerOp("saveConnections", p.ops.settings.saveConnections);
  const QString program = p.programEmail ? p.programEmail() : QString();
  // The program's own stored address is updated only when this rider uses the same one. Letter
  // case and blanks around the rider's entry do not matter, and an empty program address never
  // matches.
  if (!program.isEmpty() && rider->email.trimmed().compare(program, Qt::CaseInsensitive) == 0 &&
      p.storeVerifiedAddress)
    p.storeVerifiedAddress(rider->verifiedEmail);
  runAnswerOp("showProfileSync", p.ops.cloud.showProfileSync, rider);
}

void TSubsystemAnswers::registerMailedCodes(TAnswerRouter& router) {
  for (int code : {111, 134})
    router.setYes(code, [this, code](TAnswer& answer) { checkRiderCode(code, answer); });
  // Refusing the code switches token storage off. The save comes last so that it follows both
  // switches.
  router.setNo(111, [this](TAnswer& answer) {
    mlog::info("ModalResultObject (44)");
    answer.object.reset();
    runAnswerOp("storeTokensOff", p.ops.platforms.storeTokensOff);
    if (p.storeTokens) p.storeTokens(false);
    runAnswerOp("saveConnections", p.ops.settings.saveConnections);
  });
  // Only drops the attached rider pointer; no rider data changes and nothing is saved.
  router.setNo(134, [](TAnswer& answer) {
    mlog::info("ModalResultObject (134c)");
    answer.object.reset();
  });
}
