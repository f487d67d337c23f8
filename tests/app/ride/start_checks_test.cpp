// The checks before a ride starts: workout, riding mode, media files,
// devices, and the wait for the first pedal stroke.

#include "ride_test_support.h"

#include <QFile>

namespace {

// Sets up workout, settings, devices and media files, then calls the checks and reads their answer
// from the returned bool, the posted messages and the ride state. checkStartPossible stops at the
// first check that objects, so a test sees one message per call, and the order of the checks
// matters. Questions carry a code for yes and for no, which identifies the question.
// checkAutoPauseForStart and askGPXDurationMode are called directly, without the other checks.
class StartChecks : public RideRig {
protected:
  void SetUp() override {
    RideRig::SetUp();
    devices.rideWith(0, &trainer);
  }
  // A bike workout whose legs offer alternative slopes: all of them, or
  // only the first legs, and only first or also second alternatives.
  std::unique_ptr<TExercise> altWorkout(bool allLegs, bool onlyAlt1) {
    auto e = workoutOf({{{60, 50}, {60, 90}}});
    for (auto& leg : e->sequenceList[0]->legList) leg->levelResistanceAlt1 = 2;
    // -99 marks a leg without an alternative, which turns the workout into a mixed one.
    if (!allLegs) e->sequenceList[0]->legList[1]->levelResistanceAlt1 = -99;
    if (!onlyAlt1) e->sequenceList[0]->legList[0]->levelResistanceAlt2 = 4;
    return e;
  }
  // The size matters as well as the presence: the tests use 5000 bytes for a good file and 999 for
  // a broken download. A failed ASSERT in here ends only this helper, not the calling test.
  void writeFile(const QString& path, int bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
  }
};

TEST_F(StartChecks, WorkoutMustBeThereAndNotEmpty) {
  EXPECT_FALSE(checks.checkStartPossible());
  // Must be an ASSERT, since the next lines dereference the message.
  ASSERT_NE(lastPost(), nullptr);
  EXPECT_EQ(lastPost()->text, "No workout to start is loaded.");
  EXPECT_EQ(lastPost()->type, TInfoType::error);

  load(workoutOf({{}, {}}));
  EXPECT_FALSE(checks.checkStartPossible());
  EXPECT_TRUE(lastPost()->text.startsWith("This workout is still empty."));
  EXPECT_EQ(lastPost()->type, TInfoType::error);
}

TEST_F(StartChecks, RidingModeQuestionByTheWorkoutsAlternatives) {
  struct TCase {
    bool allLegs, onlyAlt1;
    int code;
    QString textStart;
  };
  // One leg without an alternative gives 92 with Mixed-Mode. If all legs have one, the code is 93
  // with first alternatives only, and 58 as soon as one leg has a second.
  const std::vector<TCase> cases{
      {false, true, 92, "Do you want to ride this workout in ERG-Mode or in Mixed-Mode (ERG&SIM)?"},
      {true, true, 93, "Do you want to ride this workout in ERG-Mode or in SIM-Mode?"},
      {true, false, 58, "Do you want to ride this workout in ERG-Mode or in SIM-Mode?"},
  };
  for (const TCase& c : cases) {
    load(altWorkout(c.allLegs, c.onlyAlt1));
    posted.clear();
    EXPECT_FALSE(checks.checkStartPossible());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].question);
    EXPECT_EQ(posted[0].yes, c.code);
    EXPECT_EQ(posted[0].no, c.code);
    EXPECT_TRUE(posted[0].text.startsWith(c.textStart)) << posted[0].text.toStdString();
    EXPECT_EQ(posted[0].text.contains("Mixed-Mode: relax intervals"), c.code != 93);
    // -1 means not chosen yet. Asking alone doesn't change it, so another start would ask again.
    EXPECT_EQ(state.useLevelResistanceAlt, -1);
  }
  // Once chosen, the workout is not asked about again.
  state.useLevelResistanceAlt = 0;
  posted.clear();
  // 0 is a choice as well, so the check must compare with -1 and not test for zero.
  EXPECT_TRUE(checks.checkStartPossible());
  EXPECT_TRUE(posted.empty());
}

TEST_F(StartChecks, UnknownFtpMakesItASimRideBeforeAnyOtherQuestion) {
  setFtp(0, 0);
  // This flag and the two buttons are set beforehand so that the test can see the check clear
  // them.
  state.riders[0].forceSIMMode = true;
  state.buttons.ergSimShown = {true, true};
  media.files = {"/nowhere/missing.mp3"};  // would be asked next
  load(altWorkout(false, true));
  EXPECT_FALSE(checks.checkStartPossible());
  // Exactly one message: neither the riding mode nor the missing file is asked about in the same
  // call.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].yes, 59);
  EXPECT_EQ(posted[0].no, 59);
  EXPECT_TRUE(posted[0].text.startsWith("As we don´t know your current FTP"));
  // The state is switched already when the question is posted, before any answer.
  EXPECT_EQ(state.useLevelResistanceAlt, 2);
  EXPECT_FALSE(state.riders[0].forceSIMMode);
  EXPECT_EQ(view.buttons.ergSimShown, (std::array<bool, 2>{false, false}));
}

TEST_F(StartChecks, NoQuestionWithoutATickedTrainerOrForOtherSports) {
  devices.box[0].trainer = false;
  load(altWorkout(false, true));
  EXPECT_TRUE(checks.checkStartPossible());
  devices.box[0].trainer = true;
  // The trainer is ticked again here, but with both rider panels hidden it doesn't count.
  settings.riderPanelShown = {false, false};  // no rider panel shown
  EXPECT_TRUE(checks.checkStartPossible());
  settings.riderPanelShown = {true, false};
  auto run = altWorkout(false, true);
  // This workout has the alternatives that lead to a question in a road ride, so the sport alone
  // prevents it.
  run->sportType = "Run";
  load(std::move(run));
  EXPECT_TRUE(checks.checkStartPossible());
  EXPECT_TRUE(posted.empty());
}

TEST_F(StartChecks, MissingMediaFiles) {
  load(workoutOf({{{60, 50}}}));
  const QString data = settings.appPathRef;
  writeFile(data + "videos/here.mp4", 5000);
  struct TCase {
    const char* name;
    QStringList files;
    bool downloading;
    int yes;  // 0: an error
    QString hint;
    QStringList offered;
  };
  // A missing file below the program's data folder can be downloaded and leads to a question, one
  // elsewhere only to an error. "pause.p" and web addresses are not looked up as files, so they
  // are never reported as missing.
  const std::vector<TCase> cases{
      {"outside, not downloadable", {"/elsewhere/song.mp3"}, false, 0, "", {}},
      {"downloadable", {data + "videos/gone.mp4", "pause.p", "https://x/y.mp4"}, false, 42,
       "Should I download the file(s)?", {"{programData}\\videos\\gone.mp4"}},
      {"while a download runs", {"{programData}\\videos\\gone.mp4"}, true, 42,
       "Please wait until the current download is finished.", {"{programData}\\videos\\gone.mp4"}},
  };
  for (const TCase& c : cases) {
    media.files = c.files;
    // Every case also has a file that exists, to show that only the missing ones are listed.
    media.files << data + "videos/here.mp4";
    media.downloading = c.downloading;
    posted.clear();
    EXPECT_FALSE(checks.checkStartPossible()) << c.name;
    ASSERT_EQ(posted.size(), 1u) << c.name;
    const QString header = "Can´t start as the following file(s) was not found:";
    EXPECT_TRUE(posted[0].text.startsWith(header)) << c.name;
    EXPECT_FALSE(posted[0].text.contains("here.mp4")) << c.name;
    EXPECT_FALSE(posted[0].text.contains("pause.p")) << c.name;
    if (c.yes == 0) {
      EXPECT_FALSE(posted[0].question) << c.name;
      EXPECT_EQ(posted[0].type, TInfoType::error) << c.name;
      EXPECT_EQ(posted[0].text, header + "\n/elsewhere/song.mp3");
      continue;
    }
    EXPECT_EQ(posted[0].yes, 42) << c.name;
    EXPECT_EQ(posted[0].no, 42) << c.name;
    // The text is split into lines: 0 is the header, 1 the hint, 2 the first missing file.
    EXPECT_EQ(posted[0].text.split("\n").value(1), c.hint) << c.name;
    // The rider reads the file's place on this machine; the stored form is
    // only what the download is given.
    EXPECT_EQ(posted[0].text.split("\n").value(2), data + "videos/gone.mp4") << c.name;
    // any_cast throws unless the type matches exactly, so the message must carry a shared_ptr to a
    // QStringList.
    auto offered = std::any_cast<std::shared_ptr<QStringList>>(posted[0].object);
    EXPECT_EQ(*offered, c.offered) << c.name;
  }
  // None of the failed checks above may set the flag. It is set only once all files are found.
  EXPECT_FALSE(state.skipPlaylistCheck);
  media.files = {data + "videos/here.mp4"};
  posted.clear();
  EXPECT_TRUE(checks.checkStartPossible());
  EXPECT_TRUE(state.skipPlaylistCheck);
}

TEST_F(StartChecks, MediaNameLeadingOutOfTheFoldersIsRefused) {
  load(workoutOf({{{60, 50}}}));
  // Exists, but outside every folder of the program: neither found nor offered.
  writeFile(dir.path() + "/secret.mp4", 5000);
  // The name begins with a known placeholder, but ".." leads out of that folder again. The check
  // has to judge the resolved path and not the start of the name.
  media.files = {"{programData}\\..\\secret.mp4"};
  EXPECT_FALSE(checks.checkStartPossible());
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_FALSE(posted[0].question);
  EXPECT_EQ(posted[0].type, TInfoType::error);
  // The message shows the name as stored, since it was not accepted as a path.
  EXPECT_TRUE(posted[0].text.endsWith("{programData}\\..\\secret.mp4"));
  EXPECT_TRUE(QFile::exists(dir.path() + "/secret.mp4"));
  EXPECT_TRUE(log().contains("Media file outside the program's folders refused: "
                             "{programData}\\..\\secret.mp4"));
}

TEST_F(StartChecks, BrokenDownloadIsDeletedOnlyInTheDownloadsFolder) {
  load(workoutOf({{{60, 50}}}));
  const QString broken = settings.appPathRef + "downloads/clip.mp4";
  const QString small = settings.appPathRef + "videos/clip.mp4";
  // This path starts with the downloads folder but ends in "other". Comparing only the beginning
  // of the text would delete a file that is no download.
  const QString traversal = settings.appPathRef + "downloads/../other/clip.mp4";
  writeFile(broken, 999);
  writeFile(small, 999);
  writeFile(settings.appPathRef + "other/clip.mp4", 999);
  media.files = {broken, small, traversal};
  EXPECT_FALSE(checks.checkStartPossible());
  EXPECT_FALSE(QFile::exists(broken));
  EXPECT_TRUE(QFile::exists(small));
  EXPECT_TRUE(QFile::exists(settings.appPathRef + "other/clip.mp4"));
  // The broken one is offered for download again.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].yes, 42);
  // Only the deleted file is on the list. The one in "videos" has the same 999 bytes, yet it is
  // neither deleted nor offered.
  EXPECT_EQ(*std::any_cast<std::shared_ptr<QStringList>>(posted[0].object),
            QStringList{"{programData}\\downloads\\clip.mp4"});
}

TEST_F(StartChecks, DevicesAreAskedOncePerRide) {
  load(workoutOf({{{60, 50}}}));
  devices.connectFirst = true;
  EXPECT_FALSE(checks.checkStartPossible());
  EXPECT_TRUE(log().contains("ConnectAllDevicesFirst=true"));
  // Nothing is changed between the two calls: the first stops for the devices, the second goes
  // through.
  EXPECT_TRUE(checks.checkStartPossible());
  EXPECT_TRUE(log().contains("checkStartPossible done"));
}

// ---- the first pedal stroke -------------------------------------------------------------------

TEST_F(StartChecks, ReadyMeterAtZeroWattsWaitsForThePedals) {
  state.lastWatt[0] = 0;
  // False means the ride has to wait. The flag set with it marks the wait as one for the start.
  EXPECT_FALSE(checks.checkAutoPauseForStart());
  EXPECT_TRUE(state.autoPauseForStart);
  EXPECT_EQ(view.nextInfo, "The workouts starts as soon you begin.");
  EXPECT_EQ(view.nextInfoBorder, 0xFFDF2D8Eu);
  // The TTL is a point in time, not a duration: the hint stays for one minute from now.
  EXPECT_EQ(timer.showNextInfoTTL, nowMs + 60000);
  EXPECT_TRUE(log().contains("checkAutoPauseForStart: 0 0 true not"));
}

TEST_F(StartChecks, NoWaitWithPowerWithoutMeterOnRunsAndInGroups) {
  struct TCase {
    const char* name;
    int watt;
    bool meterReady;
    QString sport;
    bool group;
    bool deactivated;
  };
  // Each case differs from the waiting situation in the test above by one condition, and that one
  // is enough to start at once. The two run entries show that the sport is compared without regard
  // to case.
  const std::vector<TCase> cases{
      {"already pedalling", 120, true, "Road", false, false},
      {"meter not initialised", 0, false, "Road", false, false},
      {"run", 0, true, "run", false, false},
      {"RUN in capitals", 0, true, "RUN", false, false},
      {"group session", 0, true, "Road", true, false},
      {"switched off", 0, true, "Road", false, true},
  };
  for (const TCase& c : cases) {
    // Cleared for each case, so that the check below sees only what this call did.
    state.autoPauseForStart = false;
    state.lastWatt[0] = c.watt;
    devices.powers[0].initialised = c.meterReady;
    state.sportType = c.sport;
    timer.gs.isGroupSession = c.group;
    settings.deactivateNewAutoPause = c.deactivated;
    EXPECT_TRUE(checks.checkAutoPauseForStart()) << c.name;
    EXPECT_FALSE(state.autoPauseForStart) << c.name;
  }
  EXPECT_FALSE(view.nextInfoShown);
}

TEST_F(StartChecks, RouteQuestionByTheReadyPowerMeters) {
  EXPECT_TRUE(checks.askGPXDurationMode());
  EXPECT_EQ(lastPost()->yes, 24);
  // Rider 2 gets a power meter but no trainer. The meter alone changes the question from 24 to 25.
  devices.rideWith(1, nullptr);
  EXPECT_TRUE(checks.askGPXDurationMode());
  EXPECT_EQ(lastPost()->yes, 25);
  devices.powers = {};
  posted.clear();
  EXPECT_FALSE(checks.askGPXDurationMode());
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(state.useOfGPXData, 0);
  // Without a ready meter there is nothing to ask, so the interval choice follows directly. The
  // count of 1 also shows that the two questions before did not trigger it.
  EXPECT_EQ(intervalChoices, 1);
}

}  // namespace
