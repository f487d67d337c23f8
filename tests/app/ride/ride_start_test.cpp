// Pressing Play: the chain of checks, the riders' trainings and journals,
// the ride clock, the wait for the first pedal stroke and the group start.

#include "ride_test_support.h"

#include <QFile>

namespace {

// Presses Play for a rider with a trainer who is already pedalling, then reads the outcome from
// the ride state, the tool timer, the posted messages, the log and the journal file. The workout
// has to be in place before the press, and a test that needs another starting point changes the
// state after SetUp. Questions are answered without a dialog: the handler is looked up in the
// router, which has the rows of the start only once registerAnswers has run.
class RideStart : public RideRig {
protected:
  void SetUp() override {
    RideRig::SetUp();
    devices.rideWith(0, &trainer);
    // At 0 W the press would end in the wait for the first pedal stroke with the clock still off,
    // so the other tests need a value here.
    state.lastWatt[0] = 150;  // already pedalling
  }
  QString journal() const {
    return TCrashJournal::journalFilename(settings.trainingsDirectory, rider.riderID);
  }
  // A journal that cannot be opened gives an empty list, so callers check the size before they
  // index. Text that ends in a line break gives an empty last entry, which counts in that size.
  QStringList journalLines() const {
    QFile f(journal());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split("\r\n");
  }
  // Answers the question on display through its row.
  void answer(bool yes, int code) {
    std::any object;
    QString text;
    TAnswer a{code, code, object, text, {}, yes ? "btQuestionYes" : "btQuestionNo"};
    // The row for "no" takes two codes; the questions here use the same one for both. A missing
    // row ends only this helper, not the calling test, which goes on with the failure recorded.
    const TAnswerRouter::THandler* row = yes ? router.yesRow(code) : router.noRow(code, code);
    ASSERT_NE(row, nullptr) << code;
    // Set before the handler runs, because the start it may trigger reads the result through the
    // rig: 1 for yes, 0 for no, -1 while no answer is given.
    modalResultGiven = yes ? 1 : 0;
    (*row)(a);
  }
  TAnswerRouter router;
};

TEST_F(RideStart, PlayStartsTheRideWithJournalAndTrainerTarget) {
  load(workoutOf({{{300, 88}, {60, 50}}}));
  start.btPlayClick("btPlay");
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("Start Play -1 false"));
  EXPECT_TRUE(lines.contains("PlayInner: TrainingRider1.Started"));
  EXPECT_TRUE(lines.contains("Finish Start Play"));
  // indexOf gives -1 for a missing line, which would pass as "earlier"; the contains checks above
  // rule that out.
  EXPECT_LT(lines.indexOf("Start Play -1 false"), lines.indexOf("PlayInner: TrainingRider1.Started"));
  EXPECT_LT(lines.indexOf("PlayInner: TrainingRider1.Started"), lines.indexOf("Finish Start Play"));
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  ASSERT_TRUE(state.rider1().trainingSet);
  EXPECT_TRUE(state.rider1().training->isStarted);
  // The first leg's 88 % comes out as 220 W, which is 0.88 x 250; another threshold for the rig's
  // rider changes this number.
  EXPECT_TRUE(trainer.commands.contains("setWatt 220")) << trainer.commands.join(", ").toStdString();
  EXPECT_FALSE(view.buttons.playEnabled);
  EXPECT_TRUE(view.buttons.pauseEnabled);
  EXPECT_TRUE(view.buttons.stopEnabled);
  EXPECT_TRUE(state.doWriteCrashFile);
  EXPECT_TRUE(journal().endsWith("RIDER-1.sptt.tmp")) << journal().toStdString();
  const QStringList records = journalLines();
  // Stops the test here when the journal is too short, as records[2] would read past the end of
  // the list.
  ASSERT_GE(records.size(), 3);
  EXPECT_TRUE(records[2].startsWith("S|")) << records.join("\n").toStdString();
  EXPECT_EQ(timer.showNextInfoTTL, nowMs + 10000);
  // The result stands at -1 after the start, so a later press does not count as an answered
  // question.
  EXPECT_EQ(modalResultGiven, -1);
}

// Playlists with entries at Play are the video panel's content, even when
// the start is then refused: the page's layouts draw no hint for an empty
// panel over the clips they show.
TEST_F(RideStart, PlaylistsWithEntriesAreThePanelsContentFromPlayOn) {
  struct Case {
    QStringList lists;
    bool refused;
    int marks;
  };
  // The third case has two entries but one mark: the panel is marked once per start, not per
  // entry. Its missing clip refuses the start, and the mark is still made.
  for (const Case& c : {Case{{}, false, 0}, Case{{"pause.p"}, false, 1},
                        Case{{"pause.p", dir.path() + "/data/gone.mp4"}, true, 1}}) {
    SCOPED_TRACE(c.lists.join(", ").toStdString());
    media.files = c.lists;
    media.realImageMarks = 0;
    // Set back for each case, so that a check skipped in one start cannot hide the missing clip in
    // the next.
    state.skipPlaylistCheck = false;
    load(workoutOf({{{300, 88}}}));
    start.btPlayClick("btPlay");
    EXPECT_EQ(timer.exerciseTimerEnabled, !c.refused);
    EXPECT_EQ(media.realImageMarks, c.marks);
    // Ends the ride so that the next case begins from a stopped one; a refused start has nothing
    // to stop.
    if (timer.exerciseTimerEnabled) stop.btStopClick("btStop");
  }
}

// A play file previewed before Play: the start ends the preview ("Stop
// Play" no longer offered, both playlists from their top) and shows the
// workout's start picture where it names one that exists; the next start
// finds no preview to end.
TEST_F(RideStart, PlayAfterAPreviewEndsItAndShowsTheStartPicture) {
  const QString picture = dir.path() + "/start.png";
  QFile file(picture);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // No real picture is needed: the test compares only the path that was shown, and the file has to
  // exist.
  file.write("png");
  file.close();
  struct Case {
    bool preview;
    QString startImage;
    int ended;
    QStringList shown;
  };
  // The ended count follows the preview alone and the picture follows the file alone: an empty or
  // missing picture shows nothing though a preview ended, and the last case shows the picture with
  // no preview to end.
  for (const Case& c : {Case{true, picture, 1, {picture}}, Case{true, "", 1, {}},
                        Case{true, dir.path() + "/gone.png", 1, {}}, Case{false, picture, 0, {}}}) {
    SCOPED_TRACE(c.startImage.toStdString() + (c.preview ? " after a preview" : " without one"));
    media.previewsEnded = 0;
    media.shownImages.clear();
    auto workout = workoutOf({{{300, 88}}});
    workout->startImage = c.startImage;
    load(std::move(workout));
    state.previewUsed = c.preview;
    start.btPlayClick("btPlay");
    EXPECT_FALSE(state.previewUsed);
    EXPECT_EQ(media.previewsEnded, c.ended);
    EXPECT_EQ(media.shownImages, c.shown);
    EXPECT_TRUE(timer.exerciseTimerEnabled);
    stop.btStopClick("btStop");
  }
}

// The trainings folder as the settings store it: its placeholder names the
// data root even before the folder exists (a first ride makes it), never a
// folder named after the placeholder below the working folder.
TEST(RideTrainingsFolder, PlaceholdersNameTheRootsWhetherTheFolderExistsOrNot) {
  // The two roots differ, so a placeholder resolved to the wrong one fails. The result ends in
  // exactly one slash with or without a closing backslash in the setting, and a plain absolute
  // path only gains that slash.
  TRideSettings roots;
  roots.appPath = "/opt/spindora/";
  roots.appPathRef = "/home/anna/Documents/Spindora/";
  EXPECT_EQ(rideTrainingsFolder("{programData}\\myTrainings\\", roots), "/home/anna/Documents/Spindora/myTrainings/");
  EXPECT_EQ(rideTrainingsFolder("{programData}\\myTrainings", roots), "/home/anna/Documents/Spindora/myTrainings/");
  EXPECT_EQ(rideTrainingsFolder("/media/usb/Trainings", roots), "/media/usb/Trainings/");
}

TEST_F(RideStart, JournalThatCannotBeCreatedIsReportedAndTheRideGoesOn) {
  // A file where the trainings folder should be.
  QFile blocker(dir.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The path runs through a regular file, so the folder below it cannot be made whatever rights
  // the test runs with.
  settings.trainingsDirectory = dir.path() + "/blocked/myTrainings/";
  load(workoutOf({{{300, 88}}}));
  start.btPlayClick("btPlay");
  EXPECT_FALSE(state.doWriteCrashFile);
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_TRUE(lastPost()->text.startsWith("Cannot create the Crash-Log: ")) << lastPost()->text.toStdString();
  EXPECT_EQ(lastPost()->type, TInfoType::error);
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_TRUE(state.rider1().training->isStarted);
  EXPECT_TRUE(log().contains("Finish Start Play"));
}

TEST_F(RideStart, RefusedStartGivesPlayBackAndAnAnswerSkipsTheChecks) {
  auto e = workoutOf({{{60, 50}, {60, 90}}});
  // A second resistance level on one leg is enough to make the start ask for the riding mode,
  // question 92, instead of starting.
  e->sequenceList[0]->legList[0]->levelResistanceAlt1 = 2;
  load(std::move(e));
  start.registerAnswers(router);
  start.btPlayClick("btPlay");
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_EQ(lastPost()->yes, 92);
  EXPECT_TRUE(log().contains("Can't start Play"));
  EXPECT_TRUE(log().contains("enabledPlay (btPlayClickInner)"));
  EXPECT_TRUE(view.buttons.playEnabled);
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  EXPECT_FALSE(state.rider1().trainingSet);

  // An answer that re-enters the inner start passes the checks by.
  modalResultGiven = 1;
  // Emptied so that the check below sees only what the second start posts. The same workout is
  // still loaded, so a repeated check would ask 92 again.
  posted.clear();
  start.btPlayClickInner("btPlay");
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  // The number in this line is the modal result: 1 here, -1 for an unanswered press.
  EXPECT_TRUE(log().contains("Start Play 1 true"));
}

TEST_F(RideStart, RidingModeAnswersRecordTheChoiceAndStart) {
  struct TCase {
    bool yes;
    int code;
    int mode;
    bool starts;
  };
  // "Yes" to 92, 93 and 58 gives mode 0, while "no" gives 1, 2 and 1. Question 59 differs: "yes"
  // gives 2, and "no" leaves the mode at -1 and starts nothing.
  const std::vector<TCase> cases{{true, 92, 0, true},  {false, 92, 1, true}, {true, 93, 0, true},
                                 {false, 93, 2, true}, {true, 58, 0, true},  {false, 58, 1, true},
                                 {true, 59, 2, true},  {false, 59, -1, false}};
  start.registerAnswers(router);
  for (const TCase& c : cases) {
    auto e = workoutOf({{{60, 50}, {60, 90}}});
    e->sequenceList[0]->legList[0]->levelResistanceAlt1 = 2;
    // Training, clock and mode go back to their values before a start; otherwise the clock left on
    // by one case would make the next look started.
    state.rider1().trainingSet = false;
    state.rider1().training.reset();
    load(std::move(e));
    timer.exerciseTimerEnabled = false;
    state.useLevelResistanceAlt = -1;
    answer(c.yes, c.code);
    EXPECT_EQ(state.useLevelResistanceAlt, c.mode) << c.yes << " " << c.code;
    EXPECT_EQ(timer.exerciseTimerEnabled.load(), c.starts) << c.yes << " " << c.code;
  }
}

TEST_F(RideStart, RouteAnswersChooseTheRouteModeAndStart) {
  start.registerAnswers(router);
  struct TCase {
    bool yes;
    int code;
    bool rider2Meter;
    int mode;
  };
  // "No" to 24 depends on rider 2's power meter: mode 1 without it, mode 2 with it. "No" to 25
  // gives 2 even without the meter, and "yes" gives 0 either way.
  const std::vector<TCase> cases{{true, 24, false, 0}, {true, 25, true, 0}, {false, 24, false, 1},
                                 {false, 24, true, 2},  {false, 25, false, 2}};
  for (const TCase& c : cases) {
    load(workoutOf({{{60, 50}}}));
    // The index counts from 0, so this is rider 2.
    devices.powers[1] = {c.rider2Meter, c.rider2Meter, "P2"};
    answer(c.yes, c.code);
    EXPECT_EQ(state.useOfGPXData, c.mode) << c.yes << " " << c.code;
    EXPECT_TRUE(log().contains("Use of GPX-Data: " + QString::number(c.mode)));
  }
  // The counter runs on over the loop: five answers, at least five choices.
  EXPECT_GE(intervalChoices, 5);
}

TEST_F(RideStart, RideWaitsForTheFirstPedalStrokeThenStarts) {
  // Takes back the power that SetUp gave the rider.
  state.lastWatt[0] = 0;
  load(workoutOf({{{300, 88}}}));
  start.btPlayClick("btPlay");
  EXPECT_TRUE(state.autoPauseForStart);
  EXPECT_TRUE(log().contains("Can't start Play because no power values"));
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  EXPECT_TRUE(view.buttons.stopEnabled);
  EXPECT_EQ(view.nextInfo, "The workouts starts as soon you begin.");
  // The training is made only when the ride really starts; while waiting, only Stop is on offer.
  EXPECT_FALSE(state.rider1().trainingSet);

  // Power arrives: the sensor path presses Play (deferred action 6).
  state.lastWatt[0] = 95;
  advance(4000);
  start.btPlayClickX("btPlay");
  EXPECT_FALSE(state.autoPauseForStart);
  EXPECT_FALSE(view.nextInfoShown);
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  EXPECT_TRUE(state.rider1().training->isStarted);
}

TEST_F(RideStart, GroupParticipantWaitsForTheHost) {
  timer.gs.isGroupSession = true;
  timer.gs.isGroupSessionHost = false;
  load(workoutOf({{{300, 88}}}));
  start.btPlayClick("btPlay");
  EXPECT_EQ(view.countdown, "Wait");
  EXPECT_EQ(view.countdownWidth, 240);
  EXPECT_TRUE(timer.gs.isGroupSessionUserReady);
  // The participant reports himself under his own index, 0, with user status 2; the host below
  // writes a row for rider -1 with status 3.
  ASSERT_EQ(group.rows.size(), 1u);
  EXPECT_EQ(group.rows[0].rider, 0);
  EXPECT_EQ(group.rows[0].userStatus, 2);
  EXPECT_FALSE(view.buttons.playEnabled);
  EXPECT_TRUE(view.buttons.stopEnabled);
  EXPECT_FALSE(timer.exerciseTimerEnabled);
  EXPECT_FALSE(state.rider1().trainingSet);
  EXPECT_TRUE(log().contains("begin: wait for started GroupSession (Play disabled)"));
  EXPECT_TRUE(log().contains("end: wait for started GroupSession"));
}

TEST_F(RideStart, HostStartsTheSessionRows) {
  timer.gs.isGroupSession = true;
  timer.gs.isGroupSessionHost = true;
  // With the host already marked as ready, a single press starts the clock, where the participant
  // above is left waiting.
  timer.gs.isGroupSessionHostReady = true;
  load(workoutOf({{{300, 88}}}));
  start.btPlayClick("btPlay");
  EXPECT_TRUE(timer.exerciseTimerEnabled);
  ASSERT_EQ(group.rows.size(), 1u);
  EXPECT_EQ(group.rows[0].rider, -1);
  EXPECT_EQ(group.rows[0].sessionStatus, 3);
  EXPECT_EQ(group.rows[0].userStatus, 3);
}

TEST_F(RideStart, SportOfTheWorkoutMustFitTheRider) {
  auto e = workoutOf({{{60, 50}}});
  e->sportType = "Run";
  load(std::move(e));
  start.btPlayClick("btPlay");
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_EQ(lastPost()->text, "You need to activate first a Run-user profile to start this workout.");
  EXPECT_FALSE(timer.exerciseTimerEnabled);

  rider.typeStr = "Run";
  auto bike = workoutOf({{{60, 50}}});
  load(std::move(bike));
  start.btPlayClick("btPlay");
  // A message left over from the first refusal cannot pass here, since it names a Run-user
  // profile.
  EXPECT_TRUE(lastPost()->text.startsWith("You need to activate first a bike user profile"));
}

TEST_F(RideStart, WorkoutNamedWithQIsNotStoredAsTheLastOne) {
  QStringList stored;
  // Built by hand from the rig's parts because the last port, which receives the name to store,
  // has to write into this test's list.
  TRideStart::TPorts ports{state, settings, timer, posts, view, devices, group, media, history,
                           checks, clock, targets, [this] { return nowMs; },
                           [this] { return modalResultGiven; }, [this](int v) { modalResultGiven = v; },
                           [] { return 1; }, [] { return false; }, {}, {},
                           [&stored](const QString& name) { stored << name; }};
  TRideStart storing(ports);
  for (const QString& name : {QString("quick.sptx"), QString("Over-unders.sptx")}) {
    const QString file = dir.path() + "/" + name;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file stays empty: the workout is built in memory and only its file name points here.
    f.close();
    auto e = workoutOf({{{60, 50}}});
    e->filename = file;
    e->name = name;
    state.rider1().trainingSet = false;
    state.ownExercise(std::move(e));
    // Called on this start object, not on the rig's own, so that the one being tested prepares the
    // workout before its Play.
    storing.initExercise();
    storing.btPlayClick("btPlay");
  }
  // Comparing the whole list also shows that the other name is stored once, not repeatedly.
  EXPECT_EQ(stored, QStringList{"Over-unders.sptx"});
}

}  // namespace
