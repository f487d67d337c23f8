/*
 * Ties the invitation form, the workout's upload and the creation of the session together. The
 * context's hook starts the creation object, which can call back to open the form; the form's
 * ports work on the loaded workout and upload it, and the upload's hook then requests the session
 * row from what the form holds. A race run skips the form and requests its row directly, with
 * raceRunning_ deciding where an error is shown. What the ports change in the workout's comment
 * and author is remembered, so that the upload port can undo it on failure.
 */
#include "app/program/group_create_wiring.h"

#include "app/downloads/downloads_page.h"
#include "app/group/group_session_controller.h"
#include "app/group/invite_form.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/program/computer_name.h"
#include "app/program/downloads_page_wiring.h"
#include "app/program/group_wiring.h"
#include "online/group/race/race_event_tables.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "foundation/mlog.h"
#include "media/play_list.h"
#include "model/workout/exercise.h"
#include "online/cloud/cloud_workouts.h"
#include "online/group/group_session_creation.h"
#include "ui/logical_geometry.h"

#include <QComboBox>

#include <utility>

namespace {

TInvitationLinks programInvitationLinks(const TConfigList& config) {
  const auto text = [&config](const char* key) { return config.getStringValue(key, "", false).trimmed(); };
  // The five store pages in one entry, separated by "|".
  const auto stores = [&text](const char* key) {
    std::array<QString, 5> pages;
    const QStringList listed = text(key).split('|');
    // Entries keep their position: "a||c" fills the first and third page and leaves the others
    // empty. A sixth entry is ignored.
    for (size_t i = 0; i < pages.size() && i < size_t(listed.size()); ++i) pages[i] = listed[qsizetype(i)].trimmed();
    return pages;
  };
  TInvitationLinks links;
  links.webAddress = text("ProgramWebAddress");
  links.webAddressDE = text("ProgramWebAddressDE");
  links.demoVideoAddress = text("DemoVideoAddress");
  links.codePictureAddress = text("CodePictureAddress");
  links.codePictureAddressDE = text("CodePictureAddressDE");
  links.storeAddresses = stores("StoreAddresses");
  links.storeAddressesDE = stores("StoreAddressesDE");
  links.tutorialAddress = text("TutorialAddress");
  links.tutorialAddressDE = text("TutorialAddressDE");
  links.audioSetupAddress = text("AudioSetupAddress");
  links.audioSetupAddressDE = text("AudioSetupAddressDE");
  links.advertisingAddress = text("AdvertisingAddress");
  return links;
}

}  // namespace

TGroupCreateWiring::TGroupCreateWiring(TGroupCreateWiringParts p) : parts(p) {
  TAppContext& c = p.context;
  TGroupSessionController* controller = p.group.controller();
  TStellarDSHandlers* stellar = p.downloadsPage.stellarHandlers();
  TCloudWorkouts* workouts = p.downloadsPage.cloudWorkouts();
  // All four are needed, so the group and downloads wiring must be set up before this object. If
  // one is missing, invite_ and creation_ stay null, the context's hook is not set and
  // createRaceSession answers false.
  if (!c.myCloudHelper || !controller || !stellar || !workouts) return;

  const QString service = c.configList.getStringValue("VideoChatService", "", false);
  // Without a configured service no booker is made, and the port for creating a room stays unset
  // further down.
  if (!service.isEmpty())
    booker_ = std::make_unique<TVideoChatRoomBooker>(
        TVideoChatService{service, c.configList.getStringValue("VideoChatToken", "", false)});

  TInviteFormPorts invitePorts;
  // The parameter p ends with the constructor. Captures like this one bind to the object behind
  // the reference, not to p, and so stay valid in the stored callbacks.
  invitePorts.setBusy = [&s = p.services](bool busy) { busy ? s.showHourglass() : s.hideHourglass(); };
  invitePorts.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  invitePorts.showInfo = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::information); };
  // Captured as a reference to the pointer, so a combo box made later is still found; until then
  // the language is EN.
  invitePorts.language = [&combo = p.cbConfigLanguage] {
    return combo ? combo->currentText() : QStringLiteral("EN");
  };
  invitePorts.stampComment = [this, &loader = p.loader](const QString& prefix) {
    TExercise* workout = loader.exercise();
    if (!workout) return;
    // The comment and each translation are saved before the prefix goes in, because the upload
    // port restores them from these copies. Without a loaded workout nothing is saved or marked.
    commentBefore_ = workout->comment;
    commentTransBefore_.clear();
    for (int i = 0; i < workout->commentTrans.count(); ++i) commentTransBefore_ << workout->commentTrans[i].translation;
    TFInvite::stampWorkoutComment(*workout, prefix);
    commentStamped_ = true;
    if (workoutFieldsChanged) workoutFieldsChanged();
  };
  invitePorts.takeAuthor = [this, &loader = p.loader](const QString& sender) {
    TExercise* workout = loader.exercise();
    // Cleared first, so a name given during an earlier invitation is not mistaken for one given
    // now.
    authorTaken_.clear();
    if (!workout || !TFInvite::takeEmptyAuthor(*workout, sender)) return;
    // Read back from the workout instead of copied from the sender, so the comparison in the
    // upload port is made against exactly what was stored.
    authorTaken_ = workout->author;
    mlog::info("Group-Session workout author: " + workout->author);
    if (workoutFieldsChanged) workoutFieldsChanged();
  };
  invitePorts.upload = [this, &d = p.downloadsPage, &loader = p.loader, &library = p.library, &one = p.playList,
                        &two = p.playList2](const QString& code, const QString& sender, const QDateTime& start) {
    const TLibrarySettings& s = library.settings();
    TSessionCopy copy{s.myExerciseDirectory, code, start,
                      [&one, &two] { return one.count() > 0 || (two && two->count() > 0); },
                      [&one, &two, &s](const QString& file) {
                        // Playlist 2 goes along in the same save, as a null pointer when there is
                        // none.
                        one.saveAs(file, s.appPath, s.appPathRef, s.externalDevice1, s.externalDevice2, two.get());
                      }};
    const QString failed =
        d.page().uploadForInvitation(prepareSessionUpload(loader.exercise(), copy, d.uploadSources()), sender);
    // The session's copy joins the library (group "My\Group").
    if (failed.isEmpty()) library.updateExerciseList = true;
    // Both marks are emptied before the early return. After a successful upload the prefix and the
    // author therefore stay in the workout, and the next invitation starts without leftovers.
    const bool stamped = std::exchange(commentStamped_, false);
    const QString authorTaken = std::exchange(authorTaken_, QString());
    TExercise* workout = loader.exercise();
    if (failed.isEmpty() || !workout) return failed;
    bool changed = false;
    // The saved translations are matched by index alone. If 3 were saved and the workout now has
    // 2, neither the comment nor the translations are put back.
    if (stamped && workout->commentTrans.count() == commentTransBefore_.size()) {
      workout->comment = commentBefore_;
      for (int i = 0; i < workout->commentTrans.count(); ++i)
        workout->commentTrans[i].translation = commentTransBefore_[i];
      changed = true;
    }
    // The workout had no author before this Invite: a later one by another
    // sender gives it his name.
    if (!authorTaken.isEmpty() && workout->author == authorTaken) {
      // Reached only while the author is still the name that was given; one entered in the
      // meantime stays.
      workout->author.clear();
      changed = true;
    }
    if (changed && workoutFieldsChanged) workoutFieldsChanged();
    return failed;
  };
  invitePorts.backToPage = [&pages = p.pages](bool editor) { pages.showPanel(editor ? "pEditor" : "pWorkouts"); };
  invitePorts.commit = [&layout = p.layout] { layout.commit(); };
  invitePorts.links = programInvitationLinks(c.configList);
  invite_ = std::make_unique<TFInvite>(p.window.rootLayout(), p.layout.store(), std::move(invitePorts));
  p.layout.adapter().bind("pInvite", invite_->panel());
  // The controls get their places at the first showing; bound now by name.
  for (QWidget* child : invite_->panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->objectName().isEmpty()) p.layout.adapter().bind(child->objectName(), child);

  TGroupCreationPorts ports;
  ports.computerName = [&c] { return installationComputerName(c.configList); };
  ports.riders = [&answers = p.answers] { return groupJoinRiders(answers); };
  ports.setBusy = [&s = p.services](bool busy) { busy ? s.showHourglass() : s.hideHourglass(); };
  ports.showGroupSessionInvitation = [this](const QString& code) { showGroupSessionInvitation(code); };
  ports.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  ports.displayGroupSessionError = [this](const QString& text) {
    // The creation object has one error port for both kinds of session. For a race run the text
    // goes to raceSessionError, otherwise to the form. The flag is cleared before the handler
    // runs, so a handler that starts another race session can set it again.
    if (raceRunning_) {
      raceRunning_ = false;
      if (raceSessionError) raceSessionError(text);
      return;
    }
    invite_->setMessageStr(text);
    invite_->displayGroupSessionError(text);
  };
  ports.processInvitationMails = [this] { invite_->processInvitationMails(); };
  // A race run's session row is stored: the run is published to the lanes.
  ports.raceSessionCreated = [this, &group = p.group] {
    // The race session is done, so a later error belongs to the form again. The run published is
    // the one the dialog holds at this moment, and without a dialog nothing is published.
    raceRunning_ = false;
    TRaceEventTables* tables = group.raceTables();
    if (tables && tables->dialog()) tables->publishRun(tables->dialog()->myRunID());
  };
  ports.videoChatShown = [this] { return invite_->videoChatShown(); };
  ports.videoChatChecked = [this] { return invite_->videoChatChecked(); };
  ports.lastVideoChat = [&c] { return c.configList.getBooleanValue("LastVideoChat", true); };
  ports.storeLastVideoChat = [&c](bool on) {
    c.configList.storeBooleanValue("LastVideoChat", on);
    // Or-ed in, so that bits already waiting to be saved stay set.
    c.shell.configSaveBits |= 1;
  };
  if (booker_)
    ports.createVideoChatRoom = [this](const TVideoChatRoomRequest& request, TVideoChatRoomBooker::TDone done) {
      booker_->createVideoChatRoom(request, std::move(done));
    };
  ports.meetingUrl = [&c] { return c.configList.getStringValue("VideoChatURL", "", false); };
  TDownloadsPage& page = p.downloadsPage.page();
  ports.stepBar = [&page](int value, const QString& text) { page.showStep(value, text); };
  ports.allBar = [&page](int value, const QString& text) { page.showAll(value, text); };
  ports.enableDownloadButtons = [&page](bool on) { page.enabledDownloadButtons(on); };
  creation_ = std::make_unique<TGroupSessionCreation>(*c.myCloudHelper, *stellar, controller->answers(), ports);

  // The workout is stored under the code: the session row follows.
  workouts->setInvitationHooks([this](const QString& text) { invite_->displayGroupSessionError(text); },
                               [this, &loader = p.loader] {
                                 // The form is read when the hook runs, so the code, sender and
                                 // start time are those it holds then. Without a loaded workout
                                 // the name and the duration keep their defaults.
                                 TGroupCreationRequest request;
                                 request.code = invite_->qCode();
                                 request.withVideoChat = invite_->videoChatChecked();
                                 request.displayProgress = true;
                                 request.invitor = invite_->senderText();
                                 request.start = invite_->chosenStart();
                                 if (const TExercise* e = loader.exercise()) {
                                   request.workoutName = e->name;
                                   request.durationSeconds = e->getDuration();
                                 }
                                 creation_->createGroupSessionX(request);
                               });
  // Set last, because the callback uses creation_ without testing it.
  c.createGroupSession = [this] { creation_->btExercisesCreateGroupSessionClick(); };
}

TGroupCreateWiring::~TGroupCreateWiring() {
  // The context's callback and the upload's hooks both reach creation_, so they are emptied before
  // it is reset. It goes ahead of the other members because its own ports use the form and the
  // booker.
  parts.context.createGroupSession = {};
  if (TCloudWorkouts* workouts = parts.downloadsPage.cloudWorkouts()) workouts->setInvitationHooks({}, {});
  creation_.reset();
}

bool TGroupCreateWiring::createRaceSession(const QString& code) {
  if (!creation_) return false;
  TGroupCreationRequest request;
  request.code = code;
  request.invitor = QStringLiteral("Race-Organizer");
  request.start = QDateTime::currentDateTime();
  if (const TExercise* e = parts.loader.exercise()) {
    request.workoutName = e->name;
    request.durationSeconds = e->getDuration();
  }
  // Set before the call, so an error reported from within it already goes to the race dialog's
  // handler and not to the form.
  raceRunning_ = true;
  creation_->createGroupSessionX(request);
  // True says only that the creation was started; a failure comes later or meanwhile through
  // raceSessionError.
  return true;
}

void TGroupCreateWiring::placeInvite() {
  TMainLayout& layout = parts.layout;
  const TLogicalRect place = TFInvite::formPlace(layout.store(), layout.frame().getTabHeaderHeight());
  // The form takes top before left and height before width.
  invite_->myResizeTab(place.y, place.x, place.height, place.width);
}

void TGroupCreateWiring::showGroupSessionInvitation(const QString& code) {
  TAppContext& c = parts.context;
  mlog::info("Activate tab");
  TInviteSetup setup;
  setup.qCode = code;
  const std::array<TGroupRider, 2> riders = parts.answers.groupRiders();
  // The first entry that is not blank wins, and both addresses come before both names. If rider 1
  // has only a name and rider 2 has an address, the sender is rider 2's address.
  for (const QString& candidate : {riders[0].email, riders[1].email, riders[0].name, riders[1].name})
    if (!candidate.trimmed().isEmpty()) {
      setup.sender = candidate.trimmed();
      break;
    }
  setup.videoChatShown = c.configList.getBooleanValue("AllowedForVideoChat", false);
  setup.videoChatChecked = c.configList.getBooleanValue("LastVideoChat", true);
  setup.start = TFInvite::proposedStart(QDateTime::currentDateTime());
  const TExercise* exercise = parts.loader.exercise();
  setup.text = TInvitationTexts::templateText(c.configList.getBooleanValue("AllowedForVideoChat", true), code,
                                              exercise ? exercise->name : QString(),
                                              programInvitationLinks(c.configList));
  // Decided before the form is shown: if the workouts page is not visible now, the way back leads
  // to the editor.
  setup.backToEditor = !parts.layout.store().visible("pWorkouts");
  placeInvite();
  // The hourglass goes before the form appears, since the form waits for the user's input.
  parts.services.hideHourglass();
  invite_->show(setup);
}
