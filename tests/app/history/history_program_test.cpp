// The training tab as the program wires it: a stored training opened from
// the tab brings its workout through the library's loading and fills the
// laps grid, the charts, the zone pictures and the header; the upload
// question waits for the end of the store chain; failure reports go out only
// with the rider's consent to automatic mails.

#include "app/history/history_program.h"
#include "app/history/training_page.h"
#include "app/history/training_save_panel.h"
#include "app/history/training_store_window.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/save_open_panel.h"
#include "app/shell/question_panel.h"
#include "history_test_support.h"
#include "model/training/training_upload_list.h"
#include "model/workout/exercise_list.h"
#include "test_paths.h"
#include "ui/grid_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString kWorkout = QStringLiteral("/share/exercises/noMedia/Intervals-5x3.sptx");

std::unique_ptr<TExercise> bundledWorkout() {
  TExerciseList list;
  const QString file = sourceDir() + kWorkout;
  if (!list.read(file, "EN", sourceDir() + "/", sourceDir() + "/", "", "", "All") ||
      list.count() == 0)
    return nullptr;
  return list.take(0);
}

// Types the text into a control as key presses.
void typeInto(QWidget* control, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(control, &press);
  }
}

struct HistoryProgramTest : testing::Test {
  QTemporaryDir dir;
  QWidget tab;
  TTrainingPage page{&tab};
  TQuestionPanel questions;
  TTrainingStoreWindow storeWindow{questions, page, {}};
  TTrainingUploadList uploads;
  TTrainingStore store{storeWindow, uploads};
  TExerciseLibrary library{{}};
  TLoaderHooks loaderHooks;
  std::unique_ptr<TExerciseLoader> loader;
  std::unique_ptr<TRider> anna = riderWith("BIKE", 190, 250, 700);
  bool ridden = false;
  bool mailsAllowed = true;
  QStringList mails;
  bool finished = false;
  int riderSaves = 0;
  QString configured;
  THistoryHooks hooks;
  std::unique_ptr<THistoryProgram> program;
  LogCapture log;

  void SetUp() override {
    tab.resize(1366, 700);
    tab.show();
    anna->riderID = "{anna}";
    anna->name = "Anna Berg";
    store.folders.trainings = dir.filePath("Trainings");
    store.folders.programData = dir.path() + "/";
    store.folders.appPath = sourceDir() + "/";  // the installation holds the bundled workouts
    store.findRider = [this](const QString& id) { return id == anna->riderID ? anna.get() : nullptr; };
    // The library's loading prepares the preview unless an opened training stays.
    loaderHooks.displayInitExercise = [this](bool, bool keep) {
      if (program) program->selection().workoutPrepared(keep || store.keepLoadedTraining());
    };
    loader = std::make_unique<TExerciseLoader>(library, loaderHooks);
    // As the program: the stored chain's trainings are the riders' trainings.
    hooks.rider = [this](int index) {
      TSelectionRider rider;
      rider.training = store.riders[size_t(index)].training.get();
      rider.set = store.riders[size_t(index)].set;
      if (index == 0) {
        rider.rider = anna.get();
        rider.active = true;
        rider.ftp = 250;
        rider.maxBPM = 190;
      }
      return rider;
    };
    hooks.exercise = [this] { return loader->exercise(); };
    hooks.workoutRidden = [this] { return ridden; };
    hooks.loadWorkout = [this](const QString& file, const QString& sport) {
      loader->readExerciseFromFilename(file, sport, false);
    };
    hooks.findRider = store.findRider;
    hooks.finishChanged = [this](bool value) { finished = value; };
    hooks.automatedSendLogs = [this] { return mailsAllowed; };
    hooks.failureMail = [this](const QString& subject, const QString&) { mails << subject; };
    hooks.saveRiders = [this] { ++riderSaves; };
    hooks.storeDisplayInfo = [this](const QString& stored) { configured = stored; };
    program = std::make_unique<THistoryProgram>(store, page, storeWindow, uploads, hooks);
  }

  // A ride of the bundled workout by Anna, stored as a training file.
  QString storedRide(int seconds = 600) {
    std::unique_ptr<TExercise> workout = bundledWorkout();
    EXPECT_NE(workout, nullptr);
    if (!workout) return {};
    TTraining training(anna->riderID, anna->name, "", "power-1", "", "", workout->name, 190, 250,
                       700, 1800, workout.get(), true, anna.get());
    training.started = rideStart();
    training.isStarted = true;
    training.exerciseFilename = sourceDir() + kWorkout;
    addSeconds(training, 0, seconds / 2, 180, 130, 90);
    addSeconds(training, seconds / 2, seconds, 260, 155, 95);
    training.durationNetto = training.durationBrutto = qint64(seconds) * 1000;
    training.currentLap->durationNetto = training.currentLap->durationBrutto = training.durationNetto;
    training.isStopped = true;
    training.ended = at(training.durationNetto);
    QDir().mkpath(store.folders.trainings);
    const QString file = store.folders.trainings + "/Anna_Intervals_Training.sptt";
    training.save(file, training.myFormatSettings, true, false, 1, 0, -1, sourceDir() + "/",
                  store.folders.programData, "", "");
    return file;
  }

  template <typename T>
  T* control(const char* name) {
    return tab.findChild<T*>(name);
  }
};

TEST_F(HistoryProgramTest, AnOpenedTrainingShowsItsGridChartsZonesHeaderAndWorkout) {
  const QString file = storedRide();
  ASSERT_TRUE(QFile::exists(file));
  ASSERT_EQ(loader->exercise(), nullptr);

  EXPECT_TRUE(store.openStoredTraining(file).isEmpty());

  // The workout it was ridden with (its sport "BIKE", the record's word no
  // workout carries, filters nothing out) is the current one, and the opened
  // training stayed the loaded one (no preview replaced it).
  ASSERT_NE(loader->exercise(), nullptr) << log.messages().join("\n").toStdString();
  EXPECT_EQ(QFileInfo(loader->exercise()->filename).fileName(), "Intervals-5x3.sptx");
  ASSERT_NE(store.loadedTraining, nullptr);
  EXPECT_TRUE(store.loadedTraining->isStored);
  EXPECT_EQ(store.loadedTraining->filename, file);
  EXPECT_EQ(program->selection().checked, TTrainingSelection::loaded);
  EXPECT_EQ(control<QPushButton>("rbTrainingLoaded")->text(), "Loaded Training");

  const auto* grid = control<TGridView>("sgTrainingLaps");
  ASSERT_GT(grid->model()->rowCount(), 5);
  EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "Total");
  EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "10:00");
  const auto* chart = control<QLabel>("iTraining");
  EXPECT_FALSE(chart->pixmap().isNull());
  EXPECT_EQ(chart->pixmap().height(), grid->height());
  for (const char* zones : {"iTrainingBPM", "iTrainingWatt"}) {
    const auto* picture = control<QLabel>(zones);
    EXPECT_TRUE(picture->isVisible()) << zones;
    EXPECT_GT(picture->pixmap().height(), 50) << zones;
  }
  EXPECT_EQ(control<QLineEdit>("eTrainingsRiderName")->text(), "Anna Berg");
  EXPECT_EQ(control<QLineEdit>("eTrainingsExercise")->text(), loader->exercise()->name);
  EXPECT_EQ(control<QLineEdit>("eTrainingsFTP")->text(), "250");
  EXPECT_EQ(control<QLineEdit>("eTrainingsMaxBPM")->text(), "190");
  EXPECT_TRUE(control<QLineEdit>("eTrainingsRiderName")->isEnabled());
  EXPECT_TRUE(control<QLabel>("lTrainingsDate")->text().startsWith("2024-05-01"));
  // Its FIT file lies beside it: Upload can send it; Save waits for an edit.
  EXPECT_TRUE(control<QToolButton>("btTrainingsUpload")->isEnabled());
  EXPECT_FALSE(control<QToolButton>("btTrainingsSave")->isEnabled());
  // A stored training can be shared: its button shows in the action row,
  // beside the others and over none of them.
  const auto* share = control<QToolButton>("btTrainingsShare");
  EXPECT_TRUE(share->isVisible());
  EXPECT_TRUE(share->isEnabled());
  for (const char* other : {"btTrainingsDelete", "btTrainingsSave", "btTrainingsToDownload",
                            "btTrainingsUpload", "btTrainingsOpen"})
    EXPECT_FALSE(share->geometry().intersects(control<QWidget>(other)->geometry())) << other;
}

// The display options: the panel opens under its box; a switch the user
// changes redraws the charts and becomes the rider's choice, which the next
// training of his sets again.
TEST_F(HistoryProgramTest, ADisplayOptionBecomesTheRidersChoice) {
  store.openStoredTraining(storedRide());
  page.cbTrainingsDisplayInfoYClick();
  ASSERT_TRUE(page.displayInfoOpen());
  EXPECT_FALSE(control<QPushButton>("cbTrainingsDisplayInfoY")->isEnabled());
  // Only channels the ride has can be switched.
  EXPECT_TRUE(control<QCheckBox>("cbTrainingsDisplayInfo1")->isEnabled());   // power
  EXPECT_FALSE(control<QCheckBox>("cbTrainingsDisplayInfo2")->isEnabled());  // balance
  EXPECT_TRUE(control<QCheckBox>("cbTrainingsDisplayInfo5")->isEnabled());   // heart rate

  control<QCheckBox>("cbTrainingsDisplayInfo0")->setChecked(false);
  EXPECT_FALSE(page.chartOptions.allInOne);
  EXPECT_EQ(anna->displayConfig, "false|true|true|true|true|true|true|true");
  EXPECT_EQ(riderSaves, 1);
  EXPECT_EQ(configured, anna->displayConfig);
  control<QToolButton>("rTrainingsDisplayInfoExit")->click();
  EXPECT_FALSE(page.displayInfoOpen());

  // Another training of hers starts from her choice.
  page.displayOptions().states.fill(true);
  store.openStoredTraining(store.loadedTraining->filename);
  EXPECT_FALSE(page.displayOptions().states[TDisplayOptions::allInOne]);
}

// What the user types enables Save; the FTP and heart-rate edits keep digits
// (and ":" for a pace) only.
TEST_F(HistoryProgramTest, TypingIntoTheHeaderEnablesSave) {
  store.openStoredTraining(storedRide());
  auto* save = control<QToolButton>("btTrainingsSave");
  EXPECT_FALSE(save->isEnabled());
  auto* maxBPM = control<QLineEdit>("eTrainingsMaxBPM");
  maxBPM->clear();
  typeInto(maxBPM, "1a8x5");
  EXPECT_EQ(maxBPM->text(), "185");
  auto* ftp = control<QLineEdit>("eTrainingsFTP");
  ftp->clear();
  typeInto(ftp, "4:0b5");
  EXPECT_EQ(ftp->text(), "4:05");
  EXPECT_TRUE(save->isEnabled());
  save->click();
  EXPECT_FALSE(save->isEnabled());
  TTraining reread(store.loadedTraining->filename);
  reread.read(reread.myFormatSettings, true, sourceDir() + "/", dir.path() + "/", "", "");
  EXPECT_EQ(reread.maxBPM, 185);
  EXPECT_EQ(reread.ftp, 245);
}

TEST_F(HistoryProgramTest, DuringARideAnOpenedTrainingOnlyShows) {
  loader->readExerciseFromFilename(sourceDir() + "/share/exercises/noMedia/Ramp-Test.sptx", "All",
                                   false);
  ASSERT_NE(loader->exercise(), nullptr);
  const TExercise* ridden_ = loader->exercise();
  ridden = true;
  const QString file = storedRide();
  store.openStoredTraining(file);
  EXPECT_EQ(loader->exercise(), ridden_);
  ASSERT_NE(store.loadedTraining, nullptr);
  EXPECT_EQ(store.loadedTraining->filename, file);
  EXPECT_EQ(control<TGridView>("sgTrainingLaps")->model()->index(0, 0).data().toString(), "Total");
}

TEST_F(HistoryProgramTest, AMissingWorkoutIsLoggedAndTheTrainingShown) {
  const QString file = storedRide();
  // The stored path names a workout that is gone.
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(stored.readAll());
  stored.close();
  text.replace("Intervals-5x3.sptx", "Gone.sptx");
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
  stored.write(text.toUtf8());
  stored.close();

  store.openStoredTraining(file);
  EXPECT_EQ(loader->exercise(), nullptr);
  ASSERT_NE(store.loadedTraining, nullptr);
  EXPECT_TRUE(log.text().contains(QString::fromUtf8("Can\u00B4t find exercise for this training: ")));
  EXPECT_EQ(control<TGridView>("sgTrainingLaps")->model()->index(0, 0).data().toString(), "Total");
}

// A workout loaded for riding brings its preview: laps with the planned
// targets for rider 1, shown as the "Loaded Workout".
TEST_F(HistoryProgramTest, ALoadedWorkoutIsPreviewedForRider1) {
  loader->readExerciseFromFilename(sourceDir() + kWorkout, "All", false);
  ASSERT_NE(store.loadedTraining, nullptr);
  EXPECT_EQ(store.loadedTraining->riderID, "{anna}");
  EXPECT_EQ(store.loadedTraining->started, 0);
  EXPECT_GT(store.loadedTraining->lapList.size(), 1u);
  EXPECT_EQ(program->selection().checked, TTrainingSelection::rider1);
  // Rider 1 alone rides: his button, and no other, heads the tab.
  EXPECT_TRUE(control<QPushButton>("rbTrainingRider1")->isVisible());
  EXPECT_FALSE(control<QPushButton>("rbTrainingRider2")->isVisible());
  EXPECT_FALSE(control<QPushButton>("rbTrainingLoaded")->isVisible());
  program->selection().rbTrainingLoadedClick();
  EXPECT_EQ(control<QPushButton>("rbTrainingLoaded")->text(), "Loaded Workout");
  // Warm-up, five times 3 + 3 minutes, cool-down; the warm-up at 50 % of 250 W.
  EXPECT_EQ(store.loadedTraining->lapList.size(), 12u);
  const auto* grid = control<TGridView>("sgTrainingLaps");
  EXPECT_EQ(grid->model()->index(1, 0).data().toString(), "1");
  EXPECT_TRUE(grid->model()->index(1, 2).data().toString().startsWith("125"))
      << grid->model()->index(1, 2).data().toString().toStdString();
}

// After a ride: OK shows the stored training as rider 1's with its files;
// Cancel shows it unsaved, Save and Upload offered.
TEST_F(HistoryProgramTest, TheStoredRideIsRider1sTrainingOnTheTab) {
  for (bool ok : {true, false}) {
    auto training = finishedRide(130000);
    training->riderID = anna->riderID;
    store.riders[0] = {training, true, anna.get()};
    store.storeTrainings();
    if (ok) store.saveOk(kStoreRider1, dir.path(), "ride.sptt");
    else store.saveCancel(kStoreRider1, dir.path(), "unsaved.sptt");
    EXPECT_EQ(store.loadedTraining, training);
    EXPECT_EQ(program->selection().checked, TTrainingSelection::rider1);
    EXPECT_TRUE(control<QPushButton>("rbTrainingRider1")->isVisible());
    EXPECT_FALSE(control<QPushButton>("rbTrainingRider2")->isVisible());
    EXPECT_EQ(control<TGridView>("sgTrainingLaps")->model()->index(0, 1).data().toString(), "02:10");
    EXPECT_EQ(control<QLineEdit>("eTrainingsRiderName")->text(), "Anna Berg");
    if (ok) {
      EXPECT_TRUE(QFile::exists(dir.filePath("ride.fit")));
    }
    EXPECT_EQ(control<QToolButton>("btTrainingsSave")->isEnabled(), !ok) << ok;
    EXPECT_TRUE(control<QToolButton>("btTrainingsUpload")->isEnabled()) << ok;
    EXPECT_TRUE(finished);
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("unsaved.sptt")));
}

TEST_F(HistoryProgramTest, TheUploadQuestionWaitsForTheEndOfTheStoreChain) {
  EXPECT_TRUE(finished);  // nothing stored yet: the question may come
  auto training = finishedRide(12000);
  store.riders[0] = {training, true, anna.get()};
  store.storeTrainings();
  EXPECT_FALSE(finished);
  store.saveCancel(kStoreRider1, dir.path(), "x.sptt");
  EXPECT_TRUE(finished);
}

TEST_F(HistoryProgramTest, AFailedFtpStepIsMailedOnlyWithConsentAndTheChainGoesOn) {
  store.ftpEstimate = [](TTraining&) -> TFtpTestResult { throw std::runtime_error("no samples"); };
  for (bool allowed : {true, false}) {
    mails.clear();
    mailsAllowed = allowed;
    store.riders[0] = {finishedRide(12000), true, anna.get()};
    store.riders[1] = {finishedRide(12000), true, nullptr};
    store.storeTrainings();
    store.saveOk(kStoreRider1, dir.path(), allowed ? "a.sptt" : "b.sptt");
    EXPECT_EQ(mails, allowed ? QStringList{"displayTrainingLevelRect (4)"} : QStringList{});
    // No question: rider 2's panel follows at once.
    EXPECT_FALSE(finished);
    store.saveCancel(kStoreRider2, dir.path(), "c.sptt");
    EXPECT_TRUE(finished);
  }
  EXPECT_TRUE(log.messages().contains("ModalResultObject (27)"));
}

}  // namespace

// Two riders ride: the Auto Switch box stands beside rider 2's button and
// alternates the shown rider on each refresh. When the trainings are
// stored, the box is unticked and goes.
TEST_F(HistoryProgramTest, AutoSwitchAlternatesTheRidersWhileBothRideUnsaved) {
  bool tabActive = true;
  hooks.tabActive = [&tabActive] { return tabActive; };
  program.reset();  // the old program lets go of the page first
  program = std::make_unique<THistoryProgram>(store, page, storeWindow, uploads, hooks);
  std::array<std::shared_ptr<TTraining>, 2> rides{finishedRide(60000), finishedRide(60000)};
  for (size_t i = 0; i < 2; ++i) {
    rides[i]->isStopped = false;
    store.riders[i] = {rides[i], true, i == 0 ? anna.get() : nullptr};
  }
  TTrainingSelection& selection = program->selection();
  selection.displayRBTraining(TTrainingSelection::kRideStarts);
  auto* box = control<QCheckBox>("cbTrainingAutoSwitch");
  auto* two = control<QPushButton>("rbTrainingRider2");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(two->isVisible());
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->x(), two->x() + two->width() + 6);
  EXPECT_EQ(box->y(), two->y() + 9);

  // Unticked, the refresh keeps the rider; ticked, each refresh shows the other.
  const TTrainingSelection::TShown first = selection.checked;
  program->rideRefresh();
  EXPECT_EQ(selection.checked, first);
  box->click();
  EXPECT_TRUE(selection.autoSwitch);
  program->rideRefresh();
  EXPECT_NE(selection.checked, first);
  program->rideRefresh();
  EXPECT_EQ(selection.checked, first);
  // Off the tab nothing alternates.
  tabActive = false;
  program->rideRefresh();
  EXPECT_EQ(selection.checked, first);

  // Both trainings stored: no running unsaved training, so the box goes.
  for (auto& ride : rides) ride->isStored = true;
  selection.displayRBTraining(TTrainingSelection::kRideStarts);
  EXPECT_FALSE(box->isVisible());
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(selection.autoSwitch);
}

TEST_F(HistoryProgramTest, TheHeadersLapShowsOnlyWhileARiderRidesARouteOfOneLeg) {
  bool singleLegRoute = true;
  hooks.singleLegRoute = [&singleLegRoute] { return singleLegRoute; };
  program.reset();  // the old program lets go of the page first
  program = std::make_unique<THistoryProgram>(store, page, storeWindow, uploads, hooks);
  std::shared_ptr<TTraining> ride = finishedRide(60000);
  ride->isStopped = false;
  store.riders[0] = {ride, true, anna.get()};
  TTrainingSelection& selection = program->selection();
  struct TCase {
    bool route;
    bool stopped;
    bool shown;
  };
  for (const TCase& c : {TCase{true, false, true}, TCase{false, false, false},
                         TCase{true, true, false}, TCase{true, false, true}}) {
    singleLegRoute = c.route;
    ride->isStopped = c.stopped;
    selection.displayRBTraining(TTrainingSelection::kRideStarts);
    EXPECT_EQ(page.headerPanels().lapShown, c.shown) << c.route << c.stopped;
  }
}
