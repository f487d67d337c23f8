// The training tab's choice of the shown training (rider 1, rider 2 or the
// loaded one), the preview of the current workout, the display options kept
// per rider, the header's edits and the Save and Upload buttons.

#include "app/history/display_options.h"
#include "app/history/training_actions.h"
#include "app/history/training_header.h"
#include "app/history/training_selection.h"
#include "app/history/training_store.h"
#include "history_test_support.h"
#include "model/training/training_upload_list.h"

#include <QFile>
#include "store_window_fake.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using RecordingWindow = TRecordingStoreWindow;

// A workout of two legs of 5 minutes at 50 % and 100 % of the FTP.
std::unique_ptr<TExercise> twoLegs() {
  auto workout = std::make_unique<TExercise>();
  workout->name = "Two legs";
  // Both legs go into one sequence. ThePreviewFollowsTheActiveRiders counts one lap per leg, so a
  // third leg here would break its expected lapList size of 2.
  TSequence* sequence = workout->addSequence();
  addLeg(*sequence, 50, 300);
  addLeg(*sequence, 100, 300);
  return workout;
}

// Joins a real store and a real selection to a recording window. The selection reaches riders and
// workout through hooks that read these members at the moment of the call, so a test sets up a
// situation by assigning the members and then calls the selection. The Actions fixture below adds
// the Save and Upload handlers on top of it.
struct Selection : testing::Test {
  RecordingWindow window;
  TTrainingUploadList uploads;
  // Members are built in the order they are declared, so window and uploads have to stand before
  // the store that is built from them.
  TTrainingStore store{window, uploads};
  std::unique_ptr<TRider> anna = riderWith("Road", 190, 250, 700);
  std::unique_ptr<TRider> ben = riderWith("Road", 180, 200, 800);
  std::array<TSelectionRider, 2> riders;
  std::unique_ptr<TExercise> workout = twoLegs();
  // One entry per call of the display hook, in call order, with the training and its tag. The
  // pointers own nothing and are compared by address, which tells the preview from a rider's own
  // ride.
  std::vector<std::pair<TTraining*, QString>> displays;
  // The names of the riders whose display options were asked for, in call order; a call without a
  // rider adds "-".
  QStringList optionRiders;
  std::unique_ptr<TTrainingSelection> selection;
  LogCapture log;

  // Also called by hand for each case of ThePreviewFollowsTheActiveRiders. It renews the riders'
  // rows, the hooks and the selection, but not the workout, the store's loaded training or the
  // recorded displays; a test that repeats it has to reset those itself.
  void SetUp() override {
    anna->riderID = "{anna}";
    anna->name = "Anna";
    ben->riderID = "{ben}";
    ben->name = "Ben";
    // No ride yet: the training pointer is null and the flag after it is false, while the rider is
    // active. The 250 and 190 are the figures Anna was made with above, as 200 and 180 are Ben's.
    riders[0] = {nullptr, false, anna.get(), true, 250, -1, -1, 190};
    riders[1] = {nullptr, false, ben.get(), true, 200, -1, -1, 180};
    store.findRider = [this](const QString& id) -> TRider* {
      return id == "{anna}" ? anna.get() : id == "{ben}" ? ben.get() : nullptr;
    };
    TSelectionHooks hooks;
    // Gives a copy of the row, so the selection sees the state at the time of the call and cannot
    // change the fixture's own row.
    hooks.rider = [this](int index) { return riders[size_t(index)]; };
    hooks.exercise = [this] { return workout.get(); };
    hooks.display = [this](TTraining* training, const QString& tag) {
      displays.push_back({training, tag});
    };
    hooks.setDisplayOptions = [this](const TRider* rider, int) {
      optionRiders << (rider ? rider->name : "-");
    };
    selection = std::make_unique<TTrainingSelection>(store, hooks);
  }
};

// Which rider's preview the current workout gets, and which rider buttons
// can be chosen, by who is active.
TEST_F(Selection, ThePreviewFollowsTheActiveRiders) {
  struct TCase {
    bool first, second, withWorkout;
    QString previewRider;  // empty: no preview; "-": the preview without rider
    bool enabled1, enabled2;
    // Compared only when enabled1 and enabled2 are equal. With a single enabled button the
    // expectation is worked out from that button: the second row enables just the first one, so
    // rider1 is expected there and not the loaded named in the row.
    TTrainingSelection::TShown checked;
  };
  // The row without a workout has to stay last. Its case resets the fixture's workout, and SetUp
  // does not build a new one, so rows after it would run without a workout too.
  const std::vector<TCase> cases{
      {true, true, true, "{anna}", true, true, TTrainingSelection::rider1},
      {true, false, true, "{anna}", true, false, TTrainingSelection::loaded},
      {false, true, true, "{ben}", false, true, TTrainingSelection::loaded},
      {false, false, true, "-", false, false, TTrainingSelection::loaded},
      // Without a workout there is nothing to preview, and no rider to choose.
      {true, false, false, "", false, false, TTrainingSelection::loaded},
  };
  for (const TCase& c : cases) {
    SetUp();
    // The store outlives the repeated SetUp. Without this reset the preview of the case before
    // would still be loaded, and the last case could not show that no preview is made.
    store.loadedTraining.reset();
    riders[0].active = c.first;
    riders[1].active = c.second;
    if (!c.withWorkout) workout.reset();
    selection->ResetLoadedTraining();
    const QString what = QString("%1 %2 %3").arg(c.first).arg(c.second).arg(c.withWorkout);
    if (c.previewRider.isEmpty()) {
      EXPECT_EQ(store.loadedTraining, nullptr) << what.toStdString();
    } else {
      ASSERT_NE(store.loadedTraining, nullptr) << what.toStdString();
      EXPECT_EQ(store.loadedTraining->riderID, c.previewRider == "-" ? "" : c.previewRider);
      // A start time of 0 is what sets a preview apart from a ridden training; the caption of the
      // loaded button depends on it in TheLoadedButtonNamesAPreviewAWorkout.
      EXPECT_EQ(store.loadedTraining->started, 0);
      // A lap per leg, carrying the planned targets.
      EXPECT_EQ(store.loadedTraining->lapList.size(), 2u);
    }
    EXPECT_EQ(selection->buttons[0].enabled, c.enabled1) << what.toStdString();
    EXPECT_EQ(selection->buttons[1].enabled, c.enabled2) << what.toStdString();
    // A single rider is chosen by the header's arrangement that follows.
    const TTrainingSelection::TShown expected =
        c.enabled1 == c.enabled2 ? c.checked
                                 : c.enabled1 ? TTrainingSelection::rider1 : TTrainingSelection::rider2;
    EXPECT_EQ(selection->checked, expected) << what.toStdString();
  }
}

// The header buttons for an event: the loaded training joins the riders'
// buttons only when it is a stored training of neither rider.
TEST_F(Selection, TheChoiceButtonsShareTheHeader) {
  auto stored = startedTraining();
  stored->isStored = true;
  // Plays no part in the table; it becomes rider 1's stopped ride after the loop.
  auto ridden = startedTraining();
  struct TCase {
    bool one, two, storedLoaded;
    std::array<bool, 3> shown;
    // The number of buttons shown together, so with two visible buttons both carry 2. The 0 of a
    // hidden button is a filler and is not compared.
    std::array<int, 3> share;
    TTrainingSelection::TShown checked;
  };
  // Each case starts with the loaded training chosen. With two riders that choice holds while its
  // button is shown (first row) and falls to rider 1 when it is not (second row). With a single
  // rider he is chosen, even beside a stored training (third row).
  const std::vector<TCase> cases{
      {true, true, true, {true, true, true}, {3, 3, 3}, TTrainingSelection::loaded},
      {true, true, false, {true, true, false}, {3, 3, 0}, TTrainingSelection::rider1},
      {false, true, true, {false, true, true}, {0, 2, 2}, TTrainingSelection::rider2},
      {true, false, false, {true, false, false}, {1, 0, 0}, TTrainingSelection::rider1},
      {false, false, true, {false, false, true}, {0, 0, 1}, TTrainingSelection::loaded},
  };
  // Riders with a button take part, so choosing one shows his training.
  auto first = startedTraining();
  auto second = startedTraining();
  for (const TCase& c : cases) {
    // Puts the choice back, so that the checked value found below comes from this case and not
    // from the one before.
    selection->check(TTrainingSelection::loaded);
    selection->buttons[0].enabled = c.one;
    selection->buttons[1].enabled = c.two;
    riders[0] = {c.one ? first.get() : nullptr, c.one, anna.get(), true, 250, -1, -1, 190};
    riders[1] = {c.two ? second.get() : nullptr, c.two, ben.get(), true, 200, -1, -1, 180};
    // The deleter does nothing because the unique_ptr named stored owns the training. An ordinary
    // shared_ptr would delete it when the next case replaces it, and the test's own pointer would
    // then delete it again.
    store.loadedTraining = c.storedLoaded ? std::shared_ptr<TTraining>(stored.get(), [](TTraining*) {})
                                          : nullptr;
    selection->displayRBTraining(TTrainingSelection::kLoadedReset);
    const QString what = QString("%1 %2 %3").arg(c.one).arg(c.two).arg(c.storedLoaded);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(selection->buttons[size_t(i)].shown, c.shown[size_t(i)]) << what.toStdString() << i;
      if (c.shown[size_t(i)]) {
        EXPECT_EQ(selection->buttons[size_t(i)].share, c.share[size_t(i)]) << what.toStdString() << i;
      }
    }
    EXPECT_EQ(selection->checked, c.checked) << what.toStdString();
  }
  // Opening a stored training without a running ride shows it alone.
  selection->buttons[0].enabled = true;
  // The last row of the table left the stored training loaded, so the event below has something to
  // show alone. Rider 2 gets an empty row to keep him out of the result.
  riders[0] = {ridden.get(), true, anna.get(), true, 250, -1, -1, 190};
  riders[1] = {};
  selection->buttons[1].enabled = false;
  // Rider 1's button is enabled and his row is set, yet it must stay hidden: his training has
  // stopped, so there is no running ride to offer beside the opened one.
  ridden->isStopped = true;
  selection->displayRBTraining(TTrainingSelection::kStoredOpened);
  EXPECT_FALSE(selection->buttons[0].shown);
  EXPECT_TRUE(selection->buttons[2].shown);
}

// Ben is chosen but not active, so asking for his training falls back to the preview. Nothing was
// loaded beforehand: the preview is made during these calls, and the same object reaches both the
// store and the display hook.
TEST_F(Selection, ARiderWhoDoesNotRideShowsThePreviewWithEveryActionOff) {
  selection->check(TTrainingSelection::rider2);
  riders[1].active = false;
  selection->showTrainingOfRider(1, true);
  ASSERT_NE(store.loadedTraining, nullptr);
  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(displays.back().first, store.loadedTraining.get());
  for (const TActionButton* button :
       {&selection->btDelete, &selection->btSave, &selection->btShare, &selection->btExport,
        &selection->btUpload})
    EXPECT_FALSE(button->enabled) << button->picture.toStdString();
  EXPECT_EQ(selection->btUpload.picture, "UploadD");
  EXPECT_FALSE(selection->editsEnabled);
  // Although Ben does not ride, the first display options asked for are his, since he is the
  // chosen rider.
  EXPECT_EQ(optionRiders.first(), "Ben");
}

TEST_F(Selection, TheLoadedButtonNamesAPreviewAWorkout) {
  selection->rbTrainingLoadedXChange();  // nothing loaded yet: nothing shown
  EXPECT_TRUE(displays.empty());
  // Now another button is the checked one. The handler is expected to notice this and say so in
  // the log, which is the sign the test looks for.
  selection->check(TTrainingSelection::rider1);
  selection->rbTrainingLoadedXChange();
  EXPECT_TRUE(log.messages().contains("rbTrainingLoadedXChange: rbTrainingLoadedX.notIsChecked"));

  selection->ResetLoadedTraining();
  selection->rbTrainingLoadedClick();
  EXPECT_EQ(selection->buttons[2].caption, "Loaded Workout");
  EXPECT_EQ(selection->buttons[2].picture(), "CheckedL");
  EXPECT_EQ(selection->buttons[0].picture(), "UncheckedL");
  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(displays.back().first, store.loadedTraining.get());

  // The caption is read again after a second click, once the same training has a start time: with
  // started at 0 it is "Loaded Workout", with a real start "Loaded Training".
  store.loadedTraining->started = rideStart();
  selection->rbTrainingLoadedClick();
  EXPECT_EQ(selection->buttons[2].caption, "Loaded Training");
}

// A ride refresh shows the chosen rider's running training, else the loaded one.
TEST_F(Selection, ARefreshShowsTheChosenRidersTraining) {
  auto first = startedTraining();
  riders[0] = {first.get(), true, anna.get(), true, 250, -1, -1, 190};
  selection->ResetLoadedTraining();
  // Choosing the rider already shows his training, so the record is cleared afterwards; the size
  // of 1 below then counts the refresh alone.
  selection->rbTrainingRiderClick(0);
  displays.clear();
  selection->refreshTrainingDisplay();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].first, first.get());
  // The row keeps its old pointer on purpose. The selection must go by set and not by the pointer,
  // which in a real run would point to freed memory; the refresh then falls back to the preview
  // loaded above.
  riders[0].set = false;  // the ride is over and its training freed
  displays.clear();
  selection->refreshTrainingDisplay();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(displays[0].first, store.loadedTraining.get());
}

TEST(DisplayOptions, StoredFormsSetTheSwitches) {
  using S = TDisplayOptions::TStates;
  struct TCase {
    QString stored;
    S states;
  };
  // Eight switches are read in order. With six or seven stored values the missing last ones come
  // out on: the third row has seven times false and ends with true. A string of two values is
  // dropped as a whole, so "true|false" gives eight switches on and its false has no effect.
  const std::vector<TCase> cases{
      {"false|true|false|true|false|true|false|true", {false, true, false, true, false, true, false, true}},
      {"true|true|false|true|true|true", {true, true, false, true, true, true, true, true}},
      {"false|false|false|false|false|false|false", {false, false, false, false, false, false, false, true}},
      {"", {true, true, true, true, true, true, true, true}},
      {"true|false", {true, true, true, true, true, true, true, true}},
  };
  for (const TCase& c : cases) EXPECT_EQ(TDisplayOptions::parse(c.stored), c.states) << c.stored.toStdString();
  // Only the full form can be checked this way round. Once parsed, the states no longer tell
  // whether six, seven or eight values were stored.
  EXPECT_EQ(TDisplayOptions::stored(cases[0].states), cases[0].stored);
}

TEST(DisplayOptions, TheRidersChoiceElseTheConfigurationsAndOnlyAUserChangeStoresOne) {
  LogCapture log;
  std::map<QString, QString> config{{"DisplayTrainingInfo", "false|false|false|false|false|false|false"}};
  // Stands for the configuration: a key that is missing gives the caller's fallback, and the map
  // is read at each call because it is captured by reference.
  TDisplayOptions options({[&config](const QString& key, const QString& fallback) {
    return config.count(key) ? config[key] : fallback;
  }});
  // The older key's all-off value counts as none: every switch on.
  options.states[3] = false;
  // Without a rider the configuration decides. Parsed as it stands, its seven false values would
  // leave just the last switch on, as in the test above; here they count as an empty string, so
  // the result equals parse("") and the switch turned off beforehand is on again.
  EXPECT_TRUE(options.setCbTrainingsDisplayInfo(nullptr, 0));
  EXPECT_EQ(options.states, TDisplayOptions::parse(""));
  EXPECT_TRUE(log.messages().contains("setCbTrainingsDisplayInfo empty"));

  // A rider's own string goes before the configuration. Applying it a second time reports false,
  // as nothing changes, and the applied string stays readable in lastDisplayTrainingInfo.
  TRider rider;
  rider.displayConfig = "false|true|true|false|true|true|true|true";
  EXPECT_TRUE(options.setCbTrainingsDisplayInfo(&rider, 1));
  EXPECT_FALSE(options.states[0]);
  EXPECT_FALSE(options.states[3]);
  EXPECT_FALSE(options.setCbTrainingsDisplayInfo(&rider, 1));  // already applied
  EXPECT_EQ(options.lastDisplayTrainingInfo, rider.displayConfig);

  // A user's change writes the whole current set, not just the changed switch. The switches still
  // come from the first rider's string, so other receives that string with its sixth value,
  // heartRate, turned to false, while the first rider's own string stays as it was. Without a
  // rider there is nowhere to store it, and the call reports false.
  TRider other;
  options.states[TDisplayOptions::heartRate] = false;
  EXPECT_TRUE(options.userChanged(&other, "L"));
  EXPECT_EQ(other.displayConfig, "false|true|true|false|true|false|true|true");
  EXPECT_EQ(rider.displayConfig, "false|true|true|false|true|true|true|true");
  EXPECT_FALSE(options.userChanged(nullptr, "L"));

  // At this point the switches at indexes 0, 3 and 5 are off. The chart has its own order, so the
  // channels are looked up by TChartChannel and not by the index of the switch.
  TChartOptions chart;
  options.applyTo(chart);
  EXPECT_FALSE(chart.allInOne);
  EXPECT_FALSE(chart.ticked[size_t(TChartChannel::heartRate)]);
  EXPECT_FALSE(chart.ticked[size_t(TChartChannel::cadence)]);
  EXPECT_TRUE(chart.ticked[size_t(TChartChannel::power)]);
}

TEST(TrainingHeader, EditsGoIntoTheTrainingOnlyAsNumbers) {
  struct TCase {
    TTrainingEdits edits;
    // The text that could not be read as a number, as takeEdits returns it; empty when the edits
    // were taken over.
    QString wrong;
    int ftp, maxBPM;
  };
  // The training starts with an FTP of 100 and a maximum heart rate of 150. "4:05" is read as 4 *
  // 60 + 5 = 245, and an empty field is stored as -1. One wrong field keeps all edits out: in the
  // last row 250 is a good number, yet the FTP stays 100 because "18 1" is not, and the exercise
  // keeps its name too.
  const std::vector<TCase> cases{
      {{"", "Tempo", "4:05", ""}, "", 245, -1},
      {{"", "Tempo", "255", "181"}, "", 255, 181},
      {{"", "Tempo", "", ""}, "", -1, -1},
      {{"", "Tempo", "25o", "181"}, "25o", 100, 150},
      {{"", "Tempo", "4:x5", ""}, "4:x5", 100, 150},
      {{"", "Tempo", "250", "18 1"}, "18 1", 100, 150},
  };
  for (const TCase& c : cases) {
    auto training = startedTraining(150, 100);
    EXPECT_EQ(TTrainingHeader::takeEdits(*training, c.edits), c.wrong);
    EXPECT_EQ(training->ftp, c.ftp) << c.edits.ftp.toStdString();
    EXPECT_EQ(training->maxBPM, c.maxBPM) << c.edits.maxBPM.toStdString();
    EXPECT_EQ(training->exercise, c.wrong.isEmpty() ? "Tempo" : "Free ride");
  }
  // A word that names no platform gives 0, which lets the rider's name edit tell a platform from a
  // person.
  EXPECT_EQ(TTrainingHeader::platformBitOf("STRAVA"), 0x1);
  EXPECT_EQ(TTrainingHeader::platformBitOf("intervals"), 0x80);
  EXPECT_EQ(TTrainingHeader::platformBitOf("Anna"), 0);
  // The lengths lie at the edges of the steps: 100 still has size 16, and one character more drops
  // it to 14.
  for (auto [length, size] : std::vector<std::pair<int, int>>{{100, 16}, {101, 14}, {121, 12}, {141, 10}})
    EXPECT_EQ(TTrainingHeader::fontSizeForDevices(length), size) << length;
  EXPECT_EQ(TTrainingHeader::fitFileOf("/t/ride.SPTT"), "/t/ride.fit");
}

// The header of a run: its threshold pace as m:ss; the rider's name, or his
// id when he is no longer in the list.
TEST(TrainingHeader, ARunShowsItsPaceAndAnUnknownRiderHisId) {
  auto runner = riderWith("Run", 190, 270);
  runner->name = "Cara";
  // The threshold pace is held in seconds in the same field as a ride's FTP in watts: 270 is shown
  // as 4:30.
  TTraining run("{cara}", "Cara", "", "", "", "", "Tempo run", 190, 270, 600, 1700, nullptr, false,
                runner.get());
  TTrainingHeader header = TTrainingHeader::of(run, runner.get(), nullptr);
  EXPECT_EQ(header.edits.riderName, "Cara");
  EXPECT_EQ(header.edits.ftp, "4:30");
  EXPECT_TRUE(header.run);
  header = TTrainingHeader::of(run, nullptr, nullptr);
  EXPECT_EQ(header.edits.riderName, "{cara}");
  // Zero stands for a value that is not set, so both fields stay empty instead of reading 0:00 and
  // 0.
  run.ftp = 0;
  run.maxBPM = 0;
  header = TTrainingHeader::of(run, nullptr, nullptr);
  EXPECT_TRUE(header.edits.ftp.isEmpty());
  EXPECT_TRUE(header.edits.maxBPM.isEmpty());
}

// Adds the handlers of the Save and Upload buttons to the Selection fixture, with a temporary
// folder for the files they write.
struct Actions : Selection {
  QTemporaryDir dir;
  // Notes the platform's tag instead of opening a page, so that the tests can see which one was
  // asked for.
  struct Platforms : ITrainingPlatforms {
    void openPlatformPage(const QString& tag) override { opened << tag; }
    QStringList opened;
  } platforms;
  std::unique_ptr<TTrainingActions> actions;

  void SetUp() override {
    // Has to run first: it makes the selection that the actions are built on.
    Selection::SetUp();
    store.folders.trainings = dir.filePath("Trainings");
    actions = std::make_unique<TTrainingActions>(store, *selection, uploads, &platforms);
  }
  // A finished ride of Anna's, as the loaded training under a file name.
  TTraining& loaded(bool stored) {
    auto training = std::shared_ptr<TTraining>(startedTraining().release());
    training->riderID = "{anna}";
    addSeconds(*training, 0, 60, 200, 130, 90);
    // In milliseconds, to match the 60 seconds of samples added above.
    training->durationNetto = training->durationBrutto = 60000;
    training->isStopped = true;
    training->ended = at(60000);
    training->filename = dir.filePath("ride.sptt");
    // Saving is what makes the training count as stored. Without it the training has a file name
    // but no file, which is the case the Save panel and the first upload are tested with.
    if (stored)
      training->save(training->filename, training->myFormatSettings, true, false, 1, 0, -1, "",
                     dir.path() + "/", "", "");
    // The store now shares the training, and the returned reference lives only as long as someone
    // holds it. A further call of this helper replaces the store's pointer, so an earlier
    // reference must not be used after it.
    store.loadedTraining = training;
    selection->check(TTrainingSelection::loaded);
    return *training;
  }
};

TEST_F(Actions, SaveWritesAStoredTrainingAtOnceAndOffersANewOneInThePanel) {
  TTraining& training = loaded(true);
  EXPECT_TRUE(actions->btTrainingsSaveClick({"Anna", "Tempo", "261", "185"}).isEmpty());
  EXPECT_EQ(window.saved, 1);
  EXPECT_TRUE(window.panels.empty());
  // Read back from the file into a new object, since the values in memory would not prove that
  // anything was written.
  TTraining reread(training.filename);
  reread.read(reread.myFormatSettings, true, "", dir.path() + "/", "", "");
  EXPECT_EQ(reread.ftp, 261);
  EXPECT_EQ(reread.maxBPM, 185);
  EXPECT_EQ(reread.exercise, "Tempo");

  // A value that is no number saves nothing and says which.
  EXPECT_EQ(actions->btTrainingsSaveClick({"Anna", "Tempo", "2x1", "185"}), "2x1");
  EXPECT_EQ(window.saved, 1);
  ASSERT_EQ(window.errors.size(), 1);
  EXPECT_TRUE(window.errors[0].contains("2x1"));

  TTraining& fresh = loaded(false);
  actions->btTrainingsSaveClick({"Anna", "Tempo", "", ""});
  // A training without a file goes through the panel: the click proposes the name taken from its
  // path, without the folder, and the training stays unstored until the panel is answered.
  ASSERT_EQ(window.panels.size(), 1u);
  EXPECT_EQ(window.panels[0].okCode, kStoreLoaded);
  EXPECT_EQ(window.panels[0].title, "Save Training");
  EXPECT_EQ(window.panels[0].proposedName, "ride.sptt");
  EXPECT_FALSE(fresh.isStored);
}

TEST_F(Actions, UploadQueuesTheShownTrainingOrOpensThePlatformOfItsMark) {
  // Two platform bits, therefore two entries in the upload queue further down.
  anna->useTrainingDataPlatform = 0x1 | 0x80;
  TTraining& training = loaded(false);
  actions->btTrainingsUploadClick({"Anna", "Tempo", "", ""});
  // Never stored: written first, with its TCX part, then queued per platform.
  EXPECT_TRUE(training.isStored);
  EXPECT_TRUE(QFile::exists(dir.filePath("ride.tcx")));
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0]->training.get(), &training);
  EXPECT_TRUE(platforms.opened.isEmpty());

  uploads.clear();
  // With a platform's tag on the button, the same click opens that platform's page and queues
  // nothing.
  selection->btUpload = {true, "Strava", "STRAVA"};
  actions->btTrainingsUploadClick({"Anna", "Tempo", "", ""});
  EXPECT_EQ(platforms.opened, QStringList{"STRAVA"});
  EXPECT_TRUE(uploads.empty());
}

TEST_F(Actions, APlatformsNameInTheRiderEditTakesItsMarkOff) {
  TTraining& training = loaded(true);
  // Two marks, 0x1 and 0x4. Typing "Strava" takes off 0x1, so 0x4 must be what remains.
  training.uploadedToPlatform = 0x1 | 0x4;
  selection->btUpload = {true, "TrainingPeaks", "TP"};
  // The returned name is what goes back into the edit. The edits passed along still hold the
  // platform's name as the rider, which must not replace "Anna".
  EXPECT_EQ(actions->eTrainingsRiderNameExit("Strava", {"Strava", "Tempo", "250", "190"}), "Anna");
  EXPECT_EQ(training.uploadedToPlatform, 0x4);
  EXPECT_EQ(window.saved, 1);
  EXPECT_EQ(selection->btUpload.picture, "Upload");
  EXPECT_TRUE(selection->btUpload.tag.isEmpty());
  EXPECT_TRUE(log.messages().contains("Remove uploaded info for id: 1"));

  // A platform it was not sent to: only the name comes back.
  EXPECT_EQ(actions->eTrainingsRiderNameExit("polar", {"polar", "Tempo", "250", "190"}), "Anna");
  EXPECT_EQ(training.uploadedToPlatform, 0x4);
  // Still the one save from before: when no mark changes, the file is not written again.
  EXPECT_EQ(window.saved, 1);
  // Any other word stays as typed.
  EXPECT_FALSE(actions->eTrainingsRiderNameExit("Annabel", {"Annabel", "Tempo", "250", "190"}));
}

}  // namespace
