// The answer rows the shell owns, answered through the question panel: the
// program's own questions and the rows of subsystems still to come, whose
// operations are recorded here.

#include "../../foundation/test_files.h"
#include "app/shell/group_session.h"
#include "app/shell/mailed_code.h"
#include "app/shell/program_answers.h"
#include "app/shell/start_settings.h"
#include "app/shell/subsystem_answers.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/scramble.h"
#include "model/rider/rider.h"
#include "platform/mail/curl_mail_transport.h"
#include "shell_test_support.h"
#include "smtp_test_server.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// ---- recording ---------------------------------------------------------------------------

QString argText(const QString& text) { return text; }
QString argText(bool value) { return value ? "true" : "false"; }
QString argText(int value) { return QString::number(value); }
QString argText(const TRider& rider) { return rider.name; }
// Needs its own overload: without it a TRider* would convert to bool and be recorded as "true"
// whoever the rider is. A null pointer reads "none", which is how showProfileSync(none) comes
// about.
QString argText(TRider* rider) { return rider ? rider->name : "none"; }

// Builds an operation that appends its name and arguments to calls, so a test can compare one list
// of strings for both the calls made and their order. For example, recorder<bool, bool>(c,
// "addWarmUpCoolDown") called with true and false appends "addWarmUpCoolDown(true,false)".
template <class... Args>
std::function<void(Args...)> recorder(QStringList& calls, const QString& name) {
  // The list is held by reference and must outlive the operation; the name is copied because the
  // caller's temporary is gone when the operation runs.
  return [&calls, name](Args... args) {
    // Braces evaluate the pack from left to right, so the texts stand in parameter order. An empty
    // pack leaves the list empty and the entry becomes "name()".
    const QStringList texts{argText(args)...};
    calls << name + "(" + texts.join(",") + ")";
  };
}

// Every operation of the rows records its call.
void recordAll(TAnswerOps& o, QStringList& c) {
  o.media.addFileToPlayList = recorder<const QString&, bool, bool, const TControlId&>(c, "addFileToPlayList");
  o.media.btPlayListSaveClick = recorder<const TControlId&>(c, "btPlayListSaveClick");
  o.media.deactivatePlaylists = recorder<>(c, "deactivatePlaylists");
  o.media.generateStrengthClimb = recorder<const TControlId&>(c, "generateStrengthClimb");
  o.media.createMetronomePlayList = recorder<>(c, "createMetronomePlayList");
  o.media.showBrowser = recorder<>(c, "showBrowser");
  o.editor.btEditorAutoMusicClick = recorder<const TControlId&>(c, "btEditorAutoMusicClick");
  o.editor.convertLegsRatioToWatt = recorder<int>(c, "convertLegsRatioToWatt");
  o.editor.convertLegsWattToRatio = recorder<int>(c, "convertLegsWattToRatio");
  o.editor.refreshEditor = recorder<>(c, "refreshEditor");
  o.editor.saveEditedWorkout = recorder<>(c, "saveEditedWorkout");
  o.library.readAllExercises = recorder<>(c, "readAllExercises");
  o.library.markLibraryOutdated = recorder<>(c, "markLibraryOutdated");
  o.library.openDownloadedExercise = recorder<>(c, "openDownloadedExercise");
  o.library.forgetDownloadedExercise = recorder<bool>(c, "forgetDownloadedExercise");
  o.library.addWarmUpCoolDown = recorder<bool, bool>(c, "addWarmUpCoolDown");
  o.library.openLastWorkout = recorder<bool>(c, "openLastWorkout");
  o.library.btExerciseDescriptionClick = recorder<const QString&>(c, "btExerciseDescriptionClick");
  o.library.btWizardImportERGClick = recorder<>(c, "btWizardImportERGClick");
  o.library.btWizardGPXReadClick = recorder<>(c, "btWizardGPXReadClick");
  o.library.btWizardStructuredExercisesClick = recorder<>(c, "btWizardStructuredExercisesClick");
  o.library.btWizardGPXExercisesClick = recorder<>(c, "btWizardGPXExercisesClick");
  o.platforms.endUpload = recorder<>(c, "endUpload");
  o.platforms.applyPlatformZones = recorder<TRider&, bool, int>(c, "applyPlatformZones");
  o.cloud.btDownloadMediaCodecsClick = recorder<>(c, "btDownloadMediaCodecsClick");
  o.cloud.downloadFirstListedWorkout = recorder<>(c, "downloadFirstListedWorkout");
  o.cloud.showProfileSync = recorder<TRider*>(c, "showProfileSync");
  o.platforms.verifyEmailForPlatformTokens = recorder<>(c, "verifyEmailForPlatformTokens");
  o.platforms.storeTokensOff = recorder<>(c, "storeTokensOff");
  o.settings.markConnectionsChanged = recorder<>(c, "markConnectionsChanged");
  o.group.prepareGroupSessionX = recorder<bool>(c, "prepareGroupSessionX");
  o.group.takeOverGroupSessionHost = recorder<>(c, "takeOverGroupSessionHost");
  o.group.hideGroupDisplay = recorder<>(c, "hideGroupDisplay");
  o.group.applyRemoteControlState = recorder<>(c, "applyRemoteControlState");
  o.group.enabledWardButtons = recorder<bool>(c, "enabledWardButtons");
  o.settings.copyOrMoveProgramData = recorder<bool>(c, "copyOrMoveProgramData");
  o.settings.activateAllFunctionalities = recorder<>(c, "activateAllFunctionalities");
  o.settings.untickAllFunctionalities = recorder<>(c, "untickAllFunctionalities");
  o.settings.displayZones = recorder<TRider&, bool>(c, "displayZones");
  o.settings.saveConnections = recorder<>(c, "saveConnections");
  o.window.playerTabRule = recorder<const TControlId&>(c, "playerTabRule");
  o.window.hideBackground = recorder<>(c, "hideBackground");
  o.window.showNextInfo = recorder<>(c, "showNextInfo");
  o.window.normalQuestionSize = recorder<>(c, "normalQuestionSize");
  // Written by hand because this operation returns a value, while recorder builds functions that
  // return void.
  o.window.closeWindow = [&c] {
    c << "closeWindow()";
    return true;
  };
}

// View without widgets: it remembers whether the panel is shown and hands out input as the text
// the rider typed. Tests set input before they answer.
class TRecordingView : public IQuestionView {
public:
  bool visible = false;
  QString input;
  void showPanel(const QString&, const TQuestionLayout&) override { visible = true; }
  void hidePanel() override { visible = false; }
  bool panelVisible() const override { return visible; }
  int panelBottom() const override { return 500; }
  QString inputText() const override { return input; }
  void setButtonsEnabled(bool) override {}
  void hideInput() override {}
};

// Writes into the same list as the operations of recordAll, so calls from both sides keep their
// common order. A playerTabRule or hideBackground entry reads the same whether it came through
// this window or through the operations.
class TRecordingWindow : public IQuestionWindow {
public:
  explicit TRecordingWindow(QStringList& calls) : calls(calls) {}
  QStringList& calls;
  int enables = 0;
  // Counts only the calls that give the window back; disabling it adds nothing, so one question
  // shown and answered raises the counter by one.
  void enablePanels(bool enabled) override { enables += enabled ? 1 : 0; }
  void playerTabRule(const TControlId& sender) override { calls << "playerTabRule(" + sender + ")"; }
  void hideBackground() override { calls << "hideBackground()"; }
};

// Keeps direct writes and queued host updates apart as readable text. A direct write stays open
// until the test calls answer(), which lets a test look at the state between the request and the
// service's reply.
class TRecordingTable : public IGroupSessionTable {
public:
  // Optional hook that runs before the write is recorded; when empty it is skipped.
  std::function<void()> onWrite;
  QStringList writes, queued;
  int sent = 0;
  // The service answers later, as the cloud's table does.
  TWriteDone pending;
  void dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) override {
    if (onWrite) onWrite();
    writes << rowId + ":" + text(pairs);
    // There is room for one open write: a second dbUpdateX before answer() would replace the first
    // callback, which would then not be called.
    pending = std::move(done);
  }
  // The callback is taken out of pending before it runs, so a write started from inside it can
  // store its own callback without losing it.
  void answer(bool written, const QString& text = "OK") { std::exchange(pending, {})(written, text); }
  void queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) override {
    queued << rowId + ":" + text(pairs);
  }
  int queuedUpdates() const override { return int(queued.size()) - sent; }
  // Only index 0, the head of the queue, counts as sent, so an entry sent from another position
  // would show up as a wrong count in the tests.
  void dbSessionUpdateEntry(int index) override { sent += index == 0 ? 1 : 0; }
  // Joins the pairs in the order they were given, so the expected strings also fix the column
  // order: "hostName= isHost=false" is an empty host name followed by the flag.
  static QString text(const TNameValuePairs& pairs) {
    QStringList parts;
    for (const auto& [name, value] : pairs) parts << name + "=" + value;
    return parts.join(" ");
  }
};

enum class TKind { yes, no, ok };

// ---- the shell's rows on the panel ------------------------------------------------------

class AnswerRowsTest : public ::testing::Test {
protected:
  // Wires a real question panel to both sets of answer rows, with recording ends on the outside.
  // The operations in ops are still empty here; a test that wants to see them calls recordAll
  // afterwards, and the rows then find the filled ones.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Each test logs into its own temporary folder, so log() sees nothing from earlier tests.
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20240115_0930_Spindora.log", "1010",
               false);
    panel.setView(&view);
    panel.setWindow(&window);
    rider.name = "Anna";
    rider.pwrZones = std::make_unique<TRiderZoneList>();
    rider.bpmZones = std::make_unique<TRiderZoneList>();
    // The first three ports are the test's own objects, so what a row changes in config or cloud
    // can be read back there. The remaining ports are filled by the assignments below.
    TProgramAnswerPorts programPorts{config, cloud, ops, {}, {}, {}, {}, {}, {}, {}};
    programPorts.saveConfiguration = [this] { calls << "saveConfiguration()"; };
    programPorts.resetFormCaption = [this] { calls << "resetFormCaption()"; };
    programPorts.inputFirstUserProfile = [this] { calls << "inputFirstUserProfile()"; };
    programPorts.showStartPage = [this] { calls << "showStartPage()"; };
    // A question posted by a row goes back to the same panel and waits there; the test has to call
    // processShowPending before it is on display.
    programPorts.showQuestion = [this](const QString& text, int yes, int no) {
      panel.showQuestion(text, yes, no);
    };
    programPorts.supportAddress = [] { return QStringLiteral("support@spindora.test"); };
    // Read at the moment a code is made, so a test can change random between two mails and tell
    // the codes apart.
    programPorts.randomNumber = [this] { return random; };
    program = std::make_unique<TProgramAnswers>(std::move(programPorts));
    program->registerAnswers(panel.router());
    // The clock, the ride block and the riders are read on each call, so a test may change those
    // members after SetUp. Whether a rider is the program's own is decided by the object's
    // address, not by name or email.
    TSubsystemAnswerPorts ports{ops, panel, timer, group, table, [this] { return nowMs; },
                                [this] { return rideBlocks; }, [this] { return riders; },
                                [] { return QStringLiteral("me@spindora.test"); },
                                [] { return QStringLiteral("trainer-pc"); },
                                [this](const TRider& r) { return &r == &rider; },
                                [this](const QString& scrambled) {
                                  calls << "storeVerifiedAddress(" + scrambled + ")";
                                },
                                [this](bool store) { calls << "storeTokens(" + argText(store) + ")"; }};
    subsystems = std::make_unique<TSubsystemAnswers>(std::move(ports));
    subsystems->registerAnswers(panel.router());
  }
  void TearDown() override { mlog::prepareFree(); }

  // Posts a question and brings it on display, since showQuestion alone leaves it pending. The
  // assertion ends only this helper, not the calling test, so a test goes on after a failure here.
  void ask(int yes, int no, std::any object = {}, const QString& string = {}) {
    panel.showQuestion("Question", yes, no, std::move(object), string);
    ASSERT_TRUE(panel.processShowPending());
  }
  void answer(TKind kind) {
    if (kind == TKind::yes) panel.btQuestionYesClick();
    if (kind == TKind::no) panel.btQuestionNoClick();
    if (kind == TKind::ok) panel.btQuestionOKClick();
  }
  QStringList log() const { return logMessages(mlog::filename()); }

  // Members are destroyed in reverse order. The two answer objects at the end go first, while the
  // panel, operations, config and table they were given still exist, and this folder goes last.
  QTemporaryDir dir;
  QStringList calls;
  TAnswerOps ops;
  TRecordingView view;
  // Takes calls by reference, so calls has to be declared before it.
  TRecordingWindow window{calls};
  // In milliseconds since the epoch, this is 09:30:00 UTC. The time stamp expected in the host
  // start test is computed from it, so the two have to change together.
  qint64 nowMs = 1705311000000;
  TQuestionPanel panel{[this] { return nowMs; }};
  TConfigList config;
  TCloudStartSettings cloud;
  TToolTimerState timer;
  TGroupSession group;
  TRecordingTable table;
  TRider rider;
  bool rideBlocks = false;
  std::array<TGroupRider, 2> riders{};
  // A one-digit number on purpose: the mailed code must come out as "0007", which shows the
  // padding to four digits.
  quint32 random = 7;
  std::unique_ptr<TProgramAnswers> program;
  std::unique_ptr<TSubsystemAnswers> subsystems;
};

// Table test of which operations an answer triggers, with which arguments and in which order. A
// question carries one code for Yes and one for No; the OK rows are found by the Yes code, which
// is why cases such as 41 and 118 leave the No code at 0.
TEST_F(AnswerRowsTest, EachRowCallsItsSubsystemsOperations) {
  recordAll(ops, calls);
  struct TCase {
    int yes, no;
    TKind kind;
    // Travels with the question as its string; the playlist rows use it as the file name, as in
    // "song.mp3" for code 3.
    QString string;
    QStringList expected;
  };
  const std::vector<TCase> cases{
      {0, 0, TKind::yes, {}, {"playerTabRule(btQuestionYes)"}},
      {3, 3, TKind::yes, "song.mp3",
       {"addFileToPlayList(song.mp3,false,true,btQuestionYes)", "playerTabRule(btQuestionYes)"}},
      {4, 4, TKind::no, "clip.mp4",
       {"addFileToPlayList(clip.mp4,true,false,btQuestionNo)", "playerTabRule(btQuestionNo)"}},
      {6, 6, TKind::yes, {}, {"btPlayListSaveClick(cbPlayEdit)", "playerTabRule(btQuestionYes)"}},
      {9, 9, TKind::no, {}, {"saveEditedWorkout()"}},
      {16, 16, TKind::yes, {}, {"inputFirstUserProfile()"}},
      {22, 22, TKind::yes, {}, {"btDownloadMediaCodecsClick()"}},
      {23, 23, TKind::yes, {}, {"deactivatePlaylists()"}},
      {31, 31, TKind::yes, {}, {"openDownloadedExercise()"}},
      {31, 31, TKind::no, {}, {"forgetDownloadedExercise(false)"}},
      {31, 31, TKind::ok, {}, {"forgetDownloadedExercise(true)"}},
      {41, 0, TKind::ok, {}, {"endUpload()"}},
      {44, 44, TKind::yes, {}, {"btEditorAutoMusicClick(btQuestionYes)"}},
      {45, 45, TKind::ok, {}, {"btEditorAutoMusicClick(btQuestionOK)"}},
      {45, 45, TKind::no, {}, {"btEditorAutoMusicClick(btQuestionNo)"}},
      {46, 46, TKind::yes, {}, {"prepareGroupSessionX(true)"}},
      {46, 46, TKind::no, {}, {"hideGroupDisplay()"}},
      {47, 47, TKind::yes, {}, {"takeOverGroupSessionHost()", "prepareGroupSessionX(false)"}},
      {47, 47, TKind::no, {}, {"prepareGroupSessionX(false)"}},
      {49, 49, TKind::yes, {}, {"downloadFirstListedWorkout()", "markLibraryOutdated()"}},
      {55, 55, TKind::yes, {}, {"addWarmUpCoolDown(true,false)", "showNextInfo()"}},
      {55, 55, TKind::no, {}, {"showNextInfo()"}},
      {55, 55, TKind::ok, {}, {"addWarmUpCoolDown(true,true)", "showNextInfo()"}},
      {56, 56, TKind::yes, {}, {"generateStrengthClimb(btQuestionYes)", "playerTabRule(btQuestionYes)"}},
      {56, 56, TKind::no, "climb.mp4",
       {"addFileToPlayList(climb.mp4,false,false,btQuestionNo)", "playerTabRule(btQuestionNo)"}},
      {69, 69, TKind::yes, {}, {"applyRemoteControlState()"}},
      {70, 70, TKind::yes, {}, {"activateAllFunctionalities()"}},
      {70, 70, TKind::no, {}, {"untickAllFunctionalities()"}},
      {80, 80, TKind::yes, {}, {"convertLegsRatioToWatt(80)"}},
      {83, 83, TKind::yes, {}, {"convertLegsWattToRatio(83)"}},
      {81, 81, TKind::no, {}, {"refreshEditor()"}},
      {90, 0, TKind::ok, {}, {"normalQuestionSize()"}},
      {95, 95, TKind::yes, {}, {"createMetronomePlayList()"}},
      {104, 104, TKind::yes, {}, {"openLastWorkout(true)"}},
      {104, 104, TKind::ok, {}, {"openLastWorkout(false)"}},
      {107, 107, TKind::yes, {}, {"btWizardImportERGClick()"}},
      {107, 107, TKind::ok, {}, {"btWizardGPXReadClick()"}},
      {108, 108, TKind::yes, {}, {"btWizardStructuredExercisesClick()"}},
      {108, 108, TKind::ok, {}, {"btWizardGPXExercisesClick()"}},
      {109, 0, TKind::ok, {}, {"hideBackground()"}},
      {115, 0, TKind::ok, {}, {"showBrowser()"}},
      {118, 0, TKind::ok, {}, {"closeWindow()"}},
  };
  for (const TCase& c : cases) {
    // Cleared before the question is asked, so entries of the previous case can't satisfy or spoil
    // this one.
    calls.clear();
    ask(c.yes, c.no, {}, c.string);
    answer(c.kind);
    // Compares the whole list, so an extra call or a changed order fails as well as a missing one.
    EXPECT_EQ(calls, c.expected) << c.yes << "/" << c.no << " answer " << int(c.kind);
  }
  // The typed value goes to the workout's description.
  calls.clear();
  // What inputText returns when the row for 105 asks for the typed value; the question itself
  // carries no string here.
  view.input = "245";
  ask(105, 105);
  answer(TKind::yes);
  EXPECT_EQ(calls, QStringList({"btExerciseDescriptionClick(245)"}));
}

TEST_F(AnswerRowsTest, EveryCodeAnswersWithoutItsSubsystemAndTheMarkerFollowsTheAnswer) {
  // No operation is there: every row still gives the window back.
  for (int code = 0; code <= 137; ++code) {
    // Runs each code through all three answers, also where an answer has no row of its own,
    // because the panel has to close and give the window back in that case too.
    for (TKind kind : {TKind::yes, TKind::no, TKind::ok}) {
      ask(code, code);
      // While a question is open no result is given yet; -1 marks that state.
      ASSERT_EQ(panel.modalResultGiven(), -1);
      // Taken after the question is on display, so the comparison below counts only what the
      // answer itself does.
      const int enables = window.enables;
      answer(kind);
      EXPECT_FALSE(view.visible) << code;
      EXPECT_EQ(window.enables, enables + 1) << code;
      // Yes leaves 1 and No leaves 0. OK keeps -1, the same value as an unanswered question, so a
      // caller can't tell OK from "not answered" by this marker.
      const int expected = kind == TKind::yes ? 1 : kind == TKind::no ? 0 : -1;
      EXPECT_EQ(panel.modalResultGiven(), expected) << code << " answer " << int(kind);
      // A question a row posts (39, 105, 135) is dropped here.
      panel.processShowPending();
      // Closes a question or information the row has posted, so the next ask() starts from a
      // hidden panel.
      if (panel.display() != TQuestionPanel::TDisplay::hidden) panel.btQuestionNoClick();
    }
  }
  // An operation that isn't set is reported in the log by its name instead of being called. Two
  // names are checked here, one from the library operations and one from the group operations.
  EXPECT_TRUE(log().contains("openLastWorkout: not available yet"));
  EXPECT_TRUE(log().contains("prepareGroupSessionX: not available yet"));
}

// Some answers lead to a further question. After 39 comes 89 whichever button was pressed; Yes
// passes true to copyOrMoveProgramData, OK passes false, and No asks on without calling it.
TEST_F(AnswerRowsTest, ChainsPostTheirNextQuestion) {
  recordAll(ops, calls);
  struct TCase {
    int code;
    TKind kind;
    int next;
    QStringList expected;
  };
  const std::vector<TCase> cases{{39, TKind::yes, 89, {"copyOrMoveProgramData(true)"}},
                                 {39, TKind::no, 89, {}},
                                 {39, TKind::ok, 89, {"copyOrMoveProgramData(false)"}},
                                 {105, TKind::ok, 133, {}}};
  for (const TCase& c : cases) {
    calls.clear();
    ask(c.code, c.code);
    answer(c.kind);
    EXPECT_EQ(calls, c.expected) << c.code;
    // The next question is only pending after the answer, so it must be shown before its code can
    // be read.
    ASSERT_TRUE(panel.processShowPending()) << c.code;
    EXPECT_EQ(panel.modalFollowUpYes(), c.next) << c.code;
    // Answers the posted question so that it doesn't stay open under the next case.
    panel.btQuestionNoClick();
  }
}

// A queued question holds the queue until it is answered. The rows for 125 must release it even if
// the attached object has the wrong type, otherwise later questions would stay stuck behind it.
TEST_F(AnswerRowsTest, QueuedZonesQuestionReopensTheQueueWhateverItCarries) {
  recordAll(ops, calls);
  for (TKind kind : {TKind::yes, TKind::no}) {
    // Runs once with a TRider* as the rows expect it and once with a string, for both answers,
    // which makes four rounds.
    for (std::any object : {std::any(&rider), std::any(QString("not a rider"))}) {
      calls.clear();
      // The object is copied into the queue entry, so the loop's own copy is still filled when it
      // is examined further down.
      panel.appendToQueue({"Zones from the platform?", 125, 125, object, {}});
      panel.processQueue();
      ASSERT_TRUE(panel.processShowPending());
      ASSERT_TRUE(panel.inQuestionQueue());
      answer(kind);
      EXPECT_FALSE(panel.inQuestionQueue());
      if (kind == TKind::yes) {
        EXPECT_EQ(panel.modalFollowUpYes(), 0);
      }
      // The pointer form of any_cast gives null on another type instead of throwing. So zones are
      // expected in just one of the four rounds: Yes with a real rider.
      const bool zones = kind == TKind::yes && std::any_cast<TRider*>(&object);
      EXPECT_EQ(calls, zones ? QStringList{"applyPlatformZones(Anna,true,0)"} : QStringList{});
    }
  }
  EXPECT_TRUE(log().contains("Question 125: the attached object is no rider"));
}

// The OK row of 116 sets the Yes code to -1 after the answer, so the finished login can't be taken
// for one still being asked for.
TEST_F(AnswerRowsTest, FinishedPlatformLoginEndsItsCode) {
  ask(116, 0);
  panel.btQuestionOKClick();
  EXPECT_EQ(panel.modalFollowUpYes(), -1);
  EXPECT_TRUE(log().contains("Reset 116-Login-Info"));
}

// With a ride blocking, Yes on 31 must not open the downloaded workout. The rider gets an error
// information instead, which is posted like a question and has to be shown first.
TEST_F(AnswerRowsTest, DownloadedWorkoutWaitsForTheRunningRide) {
  recordAll(ops, calls);
  rideBlocks = true;
  ask(31, 31);
  answer(TKind::yes);
  EXPECT_TRUE(calls.isEmpty());
  ASSERT_TRUE(panel.processShowPending());
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::information);
  EXPECT_EQ(panel.showInfoType(), TInfoType::error);
}

// No operations are set here: the end time is written to the timer state by the row itself and
// doesn't depend on showNextInfo being there. The test clock stands still, so the sum is exact.
TEST_F(AnswerRowsTest, WarmUpShowsTheNextInfoForTenSeconds) {
  ask(55, 55);
  answer(TKind::no);
  EXPECT_EQ(timer.showNextInfoTTL, nowMs + 10000);
}

// Yes on 9 deletes the current workout file, but only if it really lies in one of the workout
// folders. The test tries a file elsewhere, a path that merely starts like the folder, and a file
// that belongs there.
TEST_F(AnswerRowsTest, EmptyWorkoutIsDeletedOnlyInsideTheWorkoutFolders) {
  recordAll(ops, calls);
  const QString own = dir.path() + "/data/myExercises/";
  QDir().mkpath(own);
  QDir().mkpath(dir.path() + "/elsewhere");
  const QString inside = own + "Empty.sptx";
  const QString outside = dir.path() + "/elsewhere/Empty.sptx";
  writeBytes(inside, "x");
  writeBytes(outside, "x");
  QString current;
  bool onExercises = true;
  // These operations refer to local variables, so the test can switch the file and the tab between
  // answers; they are valid only until the test ends.
  ops.library.currentWorkoutFile = [&] { return current; };
  ops.library.workoutFolders = [&] { return QStringList{own}; };
  ops.library.exercisesTabActive = [&] { return onExercises; };

  current = outside;
  ask(9, 9);
  answer(TKind::yes);
  // Nothing may happen to a file outside: it stays, and the library isn't read again either.
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_TRUE(calls.isEmpty());

  // As text this path begins with the workout folder, but resolved it leads to the file in
  // elsewhere. A plain comparison of the beginnings would delete that file; the path has to be
  // resolved first.
  current = own + "../myExercises/../../elsewhere/Empty.sptx";
  ask(9, 9);
  answer(TKind::yes);
  EXPECT_TRUE(QFile::exists(outside));

  current = inside;
  ask(9, 9);
  answer(TKind::yes);
  EXPECT_FALSE(QFile::exists(inside));
  // With the exercises tab in front the list is read again at once, since the deleted workout is
  // on display there.
  EXPECT_EQ(calls, QStringList({"readAllExercises()"}));

  calls.clear();
  // The previous answer deleted the file, so it is written again for the second run.
  writeBytes(inside, "x");
  // With another tab in front the library is only marked as outdated, and reading it is left for
  // later.
  onExercises = false;
  ask(9, 9);
  answer(TKind::yes);
  EXPECT_EQ(calls, QStringList({"markLibraryOutdated()"}));
}

// ---- the first rider and the existing profile --------------------------------------------

TEST_F(AnswerRowsTest, LaterCountsTheRefusalAndSavesIt) {
  recordAll(ops, calls);
  int expected = 0;
  // The three questions share one counter, so it isn't reset between them: 1 after code 16, 2
  // after 135, 3 after 136.
  for (int code : {16, 135, 136}) {
    calls.clear();
    ask(code, code);
    answer(TKind::no);
    ++expected;
    EXPECT_EQ(cloud.skipConfigureRiderQuestion, expected);
    // The count is kept twice, in the running settings and in the configuration that is saved, and
    // both must agree after each refusal.
    EXPECT_EQ(config.getIntValue("skipConfigureRiderQuestion", 0), expected);
    EXPECT_EQ(calls, QStringList({"resetFormCaption()", "hideBackground()", "saveConfiguration()",
                                  "showStartPage()"}))
        << code;
  }
}

// The verified address is stored scrambled. If it unscrambles to the program's current address, OK
// on 135 goes straight to the profile sync and no code is made, so mailedCode stays empty.
TEST_F(AnswerRowsTest, ExistingProfileOfAVerifiedAddressSyncsWithoutAMail) {
  recordAll(ops, calls);
  config.storeStringValue("EmailAddress", "anna@spindora.test");
  config.storeStringValue("verifiedEmailAddress", scrambleToHex("anna@spindora.test", 9148));
  ask(135, 135);
  answer(TKind::ok);
  EXPECT_EQ(calls, QStringList({"showProfileSync(none)", "playerTabRule(btQuestionOK)"}));
  EXPECT_TRUE(program->mailedCode().isEmpty());
}

// Adds a local SMTP server and the real curl transport, so the mails of the verification rows are
// sent over a connection and can be read back. The mail settings are global to TEMailUtils,
// therefore they are reset before and after each test.
class VerificationMailTest : public AnswerRowsTest {
protected:
  void SetUp() override {
    AnswerRowsTest::SetUp();
    password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The server gets the list of refused receivers here, so a derived class must fill rejected
    // before it calls this SetUp.
    server = std::make_unique<smtptest::TSmtpTestServer>(
        std::map<QString, QString>{{kAccount, password}}, rejected, dir.path());
    TEMailUtils::reset();
    TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
    TMailSettings mail;
    mail.host = "127.0.0.1";
    mail.port = server->port();
    mail.caFile = server->caFile();
    mail.supportAddress = "support@spindora.test";
    mail.logSender = {kAccount, kAccount, password};
    TEMailUtils::setSettings(mail);
    // Mail results come back through this poster as questions or information on the panel, which
    // lets the tests pick them up with processShowPending.
    TEMailUtils::setMainWindow(&poster);
    config.storeStringValue("EmailAddress", "anna@spindora.test");
  }
  void TearDown() override {
    // A mail may still be under way when a test ends. It must be finished before the settings are
    // reset and the server and panel are destroyed.
    waitIdle();
    TEMailUtils::reset();
    AnswerRowsTest::TearDown();
  }
  // Mails are sent beside the test, so their effects can be checked only once TEMailUtils is no
  // longer busy; waiting longer than a minute fails.
  static void waitIdle() {
    ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(60)));
  }

  static inline const QString kAccount = "logs@spindora.test";
  QString password;
  QStringList rejected;
  std::unique_ptr<smtptest::TSmtpTestServer> server;
  TQuestionInfoPoster poster{panel};
};

TEST(MailedCodeCheck, TrimmedAnyCaseNeverEmptyAndFiveTries) {
  using R = TMailedCodeCheck::TResult;
  struct TCase {
    QString expected, typed;
    R result;
  };
  // Codes are compared as text: "042" is not "0042" although the numbers are equal, while blanks
  // around the code and upper or lower case don't matter. An empty or blank expected code matches
  // nothing, not even an empty input.
  const std::vector<TCase> cases{{"0042", " 0042 ", R::match}, {"AbC1", "abc1", R::match},
                                 {"0042", "042", R::wrong},    {"", "", R::wrong},
                                 {"  ", " ", R::wrong},        {"0042", "", R::wrong}};
  for (const TCase& c : cases) {
    // A new object for each case, because wrong tries add up inside it.
    TMailedCodeCheck check;
    EXPECT_EQ(check.check(c.expected, c.typed), c.result)
        << c.expected.toStdString() << "/" << c.typed.toStdString();
  }
  TMailedCodeCheck check;
  // One try fewer than the limit: these are wrong but leave the code valid, and the next wrong one
  // gives spent instead of wrong.
  for (int i = 1; i < TMailedCodeCheck::kMaxTries; ++i) EXPECT_EQ(check.check("0042", "1"), R::wrong);
  EXPECT_EQ(check.check("0042", "2"), R::spent);
  // A new code starts its own tries.
  EXPECT_EQ(check.check("7781", "1"), R::wrong);
  // One wrong try before it doesn't hurt: below the limit the right code still matches.
  EXPECT_EQ(check.check("7781", "7781"), R::match);
}

// The rows for 134 and 111 get the rider as the question's object and the mailed code as its
// string. After a match both store the scrambled address in the rider, but they go on differently.
TEST_F(AnswerRowsTest, RidersCodeVerifiesHisAddress) {
  recordAll(ops, calls);
  rider.email = "me@spindora.test";  // the program's address too
  view.input = " 0042 ";
  ask(134, 134, &rider, "0042");
  answer(TKind::yes);
  const QString scrambled = scrambleToHex("me@spindora.test", kVerifiedEmailKey);
  EXPECT_EQ(rider.verifiedEmail, scrambled);
  // storeVerifiedAddress appears because the rider's address is the program's address as well, so
  // one code verifies both. The profile sync comes last, after the results have been saved.
  EXPECT_EQ(calls, QStringList({"saveConnections()", "storeVerifiedAddress(" + scrambled + ")",
                                "showProfileSync(Anna)"}));
  EXPECT_TRUE(log().contains("ModalResultObject (134b)"));

  calls.clear();
  // Emptied so that the check below proves that 111 sets the address itself and doesn't just find
  // the value left by 134.
  rider.verifiedEmail.clear();
  ask(111, 111, &rider, "0042");
  answer(TKind::yes);
  EXPECT_EQ(rider.verifiedEmail, scrambled);
  EXPECT_EQ(calls, QStringList({"markConnectionsChanged()", "verifyEmailForPlatformTokens()"}));

  calls.clear();
  ask(111, 111, &rider, "0042");
  answer(TKind::no);
  // No gives up storing the tokens: the platforms are told, the setting is turned off, and the
  // connections are saved last.
  EXPECT_EQ(calls, QStringList({"storeTokensOff()", "storeTokens(false)", "saveConnections()"}));
}

// A wrong code asks the same question again with the same code in its string. The last allowed try
// asks again too, but with an empty string, and an empty code can't be matched any more.
TEST_F(AnswerRowsTest, WrongRiderCodesAskAgainUntilTheCodeIsSpent) {
  recordAll(ops, calls);
  view.input = "1111";
  ask(111, 111, &rider, "0042");
  // The tries before the last one; each time the question must come back with 111 and the code
  // intact.
  for (int i = 1; i < TMailedCodeCheck::kMaxTries; ++i) {
    answer(TKind::yes);
    ASSERT_TRUE(panel.processShowPending());
    EXPECT_EQ(panel.modalFollowUpYes(), 111);
    EXPECT_EQ(panel.modalResultString(), "0042");
  }
  answer(TKind::yes);
  ASSERT_TRUE(panel.processShowPending());
  EXPECT_EQ(panel.modalResultString(), "");
  // The right code no longer counts, nor does an empty one.
  for (const QString& typed : {QString("0042"), QString()}) {
    view.input = typed;
    answer(TKind::yes);
    ASSERT_TRUE(panel.processShowPending());
    EXPECT_EQ(panel.modalFollowUpYes(), 111);
  }
  EXPECT_TRUE(rider.verifiedEmail.isEmpty());
  // Wrong tries leave no trace: nothing is saved and no operation is called in the whole course.
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(log().contains("Mailed code void after 5 wrong tries"));
}

// Runs the whole way for the program's own address: OK on 135 mails the code, 136 asks for it, a
// wrong input asks again, and the right one stores the address in scrambled form.
TEST_F(VerificationMailTest, TheTypedCodeVerifiesTheProgramsAddress) {
  ask(135, 135);
  answer(TKind::ok);
  waitIdle();
  ASSERT_TRUE(panel.processShowPending());
  ASSERT_EQ(panel.modalFollowUpYes(), 136);
  view.input = "0008";
  answer(TKind::yes);
  ASSERT_TRUE(panel.processShowPending());
  ASSERT_EQ(panel.modalFollowUpYes(), 136);
  // The wrong code must not have stored anything before the right one is typed.
  EXPECT_TRUE(config.getStringValue("verifiedEmailAddress", "", false).isEmpty());
  view.input = " 0007";
  answer(TKind::yes);
  EXPECT_EQ(unscrambleFromHex(config.getStringValue("verifiedEmailAddress", "", false),
                              kVerifiedEmailKey),
            "anna@spindora.test");
  // A used code is cleared, so it can't be used a second time.
  EXPECT_TRUE(program->mailedCode().isEmpty());
}

TEST_F(VerificationMailTest, FiveWrongCodesMailANewOne) {
  ask(135, 135);
  answer(TKind::ok);
  waitIdle();
  // Changed after the first mail has gone out, so the second code differs from "0007" and the two
  // can be told apart.
  random = 4321;
  view.input = "9999";
  // Each round first shows the question posted by the mail or by the previous wrong answer. The
  // last round uses up the code and starts the second mail, hence the wait after the loop.
  for (int i = 0; i < TMailedCodeCheck::kMaxTries; ++i) {
    ASSERT_TRUE(panel.processShowPending());
    answer(TKind::yes);
  }
  waitIdle();
  EXPECT_EQ(program->mailedCode(), "4321");
  EXPECT_EQ(server->mails().size(), 2u);
  // The code of the first mail must no longer count once the new one has been sent.
  view.input = "0007";
  ASSERT_TRUE(panel.processShowPending());
  answer(TKind::yes);
  EXPECT_TRUE(config.getStringValue("verifiedEmailAddress", "", false).isEmpty());
}

TEST_F(VerificationMailTest, TheCodeIsMailedWithFourDigitsAndAskedFor) {
  ask(135, 135);
  answer(TKind::ok);
  waitIdle();
  EXPECT_EQ(program->mailedCode(), "0007");
  EXPECT_EQ(panel.modalResultString(), "0007");
  const auto mails = server->mails();
  ASSERT_EQ(mails.size(), 1u);
  const smtptest::TParsedMail mail = smtptest::parseMail(mails.front().data);
  EXPECT_EQ(mails.front().receivers, QStringList({"anna@spindora.test"}));
  EXPECT_EQ(mail.headers.at("subject"), "Spindora-Email-Verification");
  EXPECT_TRUE(mail.headers.at("reply-to").contains("support@spindora.test"));
  QByteArray text;
  // The bodies of all parts are joined, so the text is found whichever part of the mail carries
  // it.
  for (const smtptest::TMimePart& part : mail.parts) text += part.body;
  EXPECT_TRUE(text.contains("Please input the code 0007 in Spindora-App")) << text.toStdString();
  ASSERT_TRUE(panel.processShowPending());
  EXPECT_EQ(panel.modalFollowUpYes(), 136);
  EXPECT_TRUE(log().contains("ModalResultObject (136)"));
}

class RefusedVerificationMailTest : public VerificationMailTest {
protected:
  void SetUp() override {
    // Must come before the base SetUp, which hands the list to the server when it creates it.
    rejected << "anna@spindora.test";
    VerificationMailTest::SetUp();
  }
};

TEST_F(RefusedVerificationMailTest, ARefusedMailStillAsksForTheCodeWithTheError) {
  random = 123456;  // only four digits are used
  ask(135, 135);
  answer(TKind::ok);
  waitIdle();
  EXPECT_EQ(program->mailedCode(), "3456");
  // The server refused the receiver, so no mail is stored. The code exists all the same and the
  // question for it is still asked.
  EXPECT_TRUE(server->mails().empty());
  ASSERT_TRUE(panel.processShowPending());
  EXPECT_EQ(panel.modalFollowUpYes(), 136);
  // The error follows the address after "||" and begins with 550, the SMTP reply for a refused
  // mailbox. Only the beginning is compared, as the rest of the reply is the server's wording.
  EXPECT_TRUE(anyStartsWith(log(), "Ask: Can't send the verification-email to synchronize the "
                                   "user-profile token in the cloud: anna@spindora.test||550"))
      << log().join("\n").toStdString();
}

// ---- group session -----------------------------------------------------------------------

class GroupSessionTest : public AnswerRowsTest {
protected:
  static std::shared_ptr<TGroupSessionEntity> entity(qint64 id) {
    auto row = std::make_shared<TGroupSessionEntity>();
    row->ID = id;
    return row;
  }
  void SetUp() override {
    AnswerRowsTest::SetUp();
    resetSession();
  }
  // Also called between the cases of one test, because taking over the host role changes the host
  // ID, the timer state and the queue.
  void resetSession() {
    table.queued.clear();
    table.sent = 0;
    timer.gs = TGroupStartState();
    group.hostEntity = entity(11);
    group.hostID = "H1";
    // Rows and IDs belong together by position: row 21 goes with S1 and row 22 with S2, in the
    // order of the two local riders.
    group.riderEntities = {entity(21), entity(22)};
    group.riderIDs = {"S1", "S2"};
  }
};

TEST_F(GroupSessionTest, HostStartWritesItsRowAndStartsTenSecondsAfterItsStamp) {
  // The difference to the service's clock goes into the stamp that is written, which therefore
  // ends in .250. It isn't added to the local start time, which is checked against the local clock
  // below.
  timer.gs.syncTimeDiff = 250;
  std::vector<bool> finished;
  // The start is counted from this moment, not from the arrival of the service's reply.
  const qint64 answered = nowMs;
  group.prepareHostStart(timer.gs, table, [this] { return nowMs; }, [&](bool ready) { finished.push_back(ready); });
  EXPECT_EQ(table.writes, QStringList({"11:sessionStatus=2 userStatus=2 currentDuration=-10000 "
                                       "currentTimeStampZulu=2024-01-15T09:30:00.250Z"}));
  // Nothing is ready before the service has written the row.
  EXPECT_TRUE(group.gridInUpdate);
  EXPECT_FALSE(timer.gs.isGroupSessionHostReady);
  EXPECT_EQ(timer.gs.groupSessionStartAt, 0);
  EXPECT_TRUE(finished.empty());
  // The answer takes 300 ms, which count into the ten seconds.
  nowMs += 300;
  table.answer(true);
  EXPECT_EQ(finished, std::vector<bool>{true});
  EXPECT_EQ(timer.gs.groupSessionStartAt, answered + 10000);
  EXPECT_TRUE(timer.gs.isGroupSessionHostReady);
  EXPECT_FALSE(timer.gs.isGroupSessionStarted);
  EXPECT_FALSE(group.gridInUpdate);
  // The row object holds seconds, while the value written to the table is in milliseconds: -10.0
  // here is -10000 there.
  EXPECT_EQ(group.hostEntity->currentDuration, -10.0);
  EXPECT_TRUE(log().contains("end: Prepare start for GroupSession"));
}

TEST_F(GroupSessionTest, AWriteTheServiceRefusedLeavesTheHostNotReady) {
  // Values that differ from what a start would write, so the checks at the end can tell a kept row
  // from a changed one.
  group.hostEntity->sessionStatus = 1;
  group.hostEntity->userStatus = 1;
  group.hostEntity->currentTimeStampZulu = "2024-01-15T09:29:00.000Z";
  std::vector<bool> finished;
  group.prepareHostStart(timer.gs, table, [this] { return nowMs; }, [&](bool ready) { finished.push_back(ready); });
  table.answer(false, "HTTP 503");
  EXPECT_EQ(finished, std::vector<bool>{false});
  // The update flag must be released after a failure as well, or the grid would stay marked as
  // being updated.
  EXPECT_FALSE(group.gridInUpdate);
  EXPECT_FALSE(timer.gs.isGroupSessionHostReady);
  EXPECT_EQ(timer.gs.groupSessionStartAt, 0);
  // The row keeps what the service still holds.
  EXPECT_EQ(group.hostEntity->sessionStatus, 1);
  EXPECT_EQ(group.hostEntity->userStatus, 1);
  EXPECT_EQ(group.hostEntity->currentTimeStampZulu, "2024-01-15T09:29:00.000Z");
  EXPECT_TRUE(log().contains("Prepare start for GroupSession failed: HTTP 503"));
  EXPECT_FALSE(log().contains("end: Prepare start for GroupSession"));
}

TEST_F(GroupSessionTest, WithoutAHostRowNothingIsWritten) {
  group.hostEntity = nullptr;
  std::vector<bool> finished;
  group.prepareHostStart(timer.gs, table, [this] { return nowMs; }, [&](bool ready) { finished.push_back(ready); });
  // The callback runs at once, without table.answer(), because there is no write to wait for. A
  // caller must therefore be ready to be called back before prepareHostStart returns.
  EXPECT_EQ(finished, std::vector<bool>{false});
  EXPECT_TRUE(table.writes.isEmpty());
  EXPECT_FALSE(group.gridInUpdate);
  EXPECT_FALSE(timer.gs.isGroupSessionHostReady);
}

// Yes on 112 takes the role from the old host row and gives it to the row of the first local rider
// who is riding. Both changes go through the queue, the old host's first, and the new host's ID
// becomes the session's.
TEST_F(GroupSessionTest, TakingOverTheHostRole) {
  recordAll(ops, calls);
  struct TCase {
    std::array<TGroupRider, 2> riders;
    QStringList queued;
    QString hostID;
  };
  const std::vector<TCase> cases{
      // Nobody rides here: only the old host row gives up the role.
      {{}, {"11:hostName= isHost=false"}, "H1"},
      {{TGroupRider{true, "anna@spindora.test", "Anna"}, TGroupRider{true, "", "Ben"}},
       {"11:hostName=anna@spindora.test isHost=false", "21:hostName=anna@spindora.test isHost=true"},
       "S1"},
      // Without an address of his own the program's address names the host.
      {{TGroupRider{false, "anna@spindora.test", "Anna"}, TGroupRider{true, "", "Ben"}},
       {"11:hostName=me@spindora.test isHost=false", "22:hostName=me@spindora.test isHost=true"},
       "S2"}};
  for (const TCase& c : cases) {
    // The case before has changed the host ID and filled the queue, so each case starts again from
    // host H1 and an empty queue.
    resetSession();
    calls.clear();
    riders = c.riders;
    ask(112, 112);
    answer(TKind::yes);
    EXPECT_EQ(table.queued, c.queued);
    // A single send of the queue's head is expected per answer, even where two updates are
    // waiting; the second one stays queued.
    EXPECT_EQ(table.sent, 1);
    EXPECT_EQ(group.hostID, c.hostID);
    // Set in the first case as well, where nobody rides and the host ID stays H1.
    EXPECT_TRUE(timer.gs.isGroupSessionHost);
    EXPECT_EQ(calls, QStringList({"enabledWardButtons(true)"}));
  }
}

}  // namespace
