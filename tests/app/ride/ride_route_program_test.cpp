// Routes and free rides as the program wires them: the library's loader,
// the ride on the connections' slots with the simulated trainer and power
// meter, the exercise panel's worker rows (the slope ramp, the route step
// and its end), the store chain's save panel. A route file ridden by the
// rider's distance leads the trainer up the route's slopes and ends the
// ride when its end is ridden; the stored GPS track passes the GPX 1.1
// schema and gpsbabel reads it. A route the rider chooses shows its facts
// and asks for a warm-up; one that cannot be read says why and keeps the
// loaded workout. A free training with two "+10 W" changes is
// kept as a workout of three legs. (The route's end holding a ride whose
// time ran out first is shown on fakes in route_follower_test.cpp.)

#include "ftms_grades.h"
#include "ride_store_rig.h"

#include "app/display/exercise_panel.h"
#include "app/program/ride_display_wiring.h"
#include "model/training/gpx_track_parts.h"
#include "model/workout/exercise_list.h"
#include "app/shell/question_panel_widget.h"
#include "run_program.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

class RoutesAndFreeRides : public RideWithStore {
protected:
  void SetUp() override {
    RideWithStore::SetUp();
    // As main() wires them: the panel's worker rows on the ride, the
    // speed model for routes read by the library's loader.
    panel = std::make_unique<TExercisePanel>(
        layout->store(), layout->adapter(), window->rootLayout(), toolTimer->worker(), uploads,
        [this] { return clock.nowMs(); }, [this] { return loader->exercise(); },
        TExerciseDisplayHooks{});
    wiring = std::make_unique<TRideDisplayWiring>(*panel, *ride, toolTimer->dispatcher(),
                                                  context.toolTimer, [this] { return clock.nowMs(); });
    loader->setSpeedCalculatorFactory([this] { return ride->speedModels().createSpeedCalculator(); });
    TLibrarySettings& s = library.settings();
    s.appPath = context.folders.appPath;
    s.appPathRef = context.folders.appPathRef;
    s.myExerciseDirectory = context.folders.appPathRef + "myExercises";
    QDir().mkpath(s.myExerciseDirectory);
  }
  void addLinks(TRideProgram::TLinks& links) override {
    RideWithStore::addLinks(links);
    links.workout.simple = [this] { return loader->simpleExercise; };
    links.workout.reloadFreeTraining = [this] {
      TLoadFlags flags;
      flags.interactive = flags.askGroupSession = flags.askWarmUp = false;
      loader->readExerciseFromFilename(QString(), loader->sportType, false, flags);
    };
    links.workout.ownWorkoutsFolder = [this] { return library.settings().myExerciseDirectory; };
  }
  void TearDown() override {
    clock.setSleepHook({});
    connections->close();
    wiring.reset();
    ride.reset();
    panel.reset();
    RideWithStore::TearDown();
  }
  void pedal(int watt) {
    ride->activate();
    connectRider1();
    ASSERT_TRUE(runUntil([&] { return ride->devices().power(0).initialised; }));
    meter->setPower(watt);
  }

  std::unique_ptr<TExercisePanel> panel;
  std::unique_ptr<TRideDisplayWiring> wiring;
};

TEST_F(RoutesAndFreeRides, ARouteRiddenByDistanceLeadsTheTrainerUpItsSlopesAndEndsWhenRidden) {
  pedal(200);
  const QString route = validationFile("tracks/Mojstrovka.gpx");
  ASSERT_TRUE(ride->loadWorkout(route));
  TRideState& state = ride->state();
  ASSERT_TRUE(state.exercise && state.exercise->containsGPXParts());
  const TSequence& seq = *state.exercise->sequenceList[0];
  ASSERT_TRUE(seq.gpxList && seq.gpxRawList);
  const double routeDistance = seq.gpxList->dist;

  // By distance: the question's No follows rider 1.
  ride->row().btPlay()->click();
  ASSERT_TRUE(runUntil([&] {
    context.questions.processShowPending();
    return context.questions.modalFollowUpYes() == 24;
  }));
  context.questions.btQuestionNoClick();
  ASSERT_EQ(state.useOfGPXData, 1);
  // The ride starts with the first pedal stroke.
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));

  // The planned clock follows the rider's place on the route; the ride
  // ends once the route is ridden, not by the route's planned time.
  ASSERT_TRUE(TMainThread::waitFor(
      [&] {
        run(5000, 250);
        return !context.toolTimer.exerciseTimerEnabled.load();
      },
      std::chrono::minutes(10)));
  const QStringList lines = log();
  EXPECT_FALSE(lines.filter("Flat start of Sequence").isEmpty());
  EXPECT_FALSE(lines.filter("Yet at the end of the gpx-route: ").isEmpty());
  // The sensor path's speed samples reach the worker's ride check, which
  // compares the rider's speed with the route's.
  EXPECT_FALSE(lines.filter(QRegularExpression("^Rider 1 \\(false\\): .* SpeedRatio: ")).isEmpty());
  const TTraining& t = training();
  {
    TTrainingGuard guard(t.mutex());
    EXPECT_TRUE(t.finishedGPX);
    ASSERT_TRUE(t.gpxValueListList && !t.gpxValueListList->empty());
    EXPECT_GE(t.gpxValueListList->back()->dist, routeDistance - 0.0005);
    EXPECT_GE(t.distanceInSeq, routeDistance - 1);
  }

  // The trainer: the steep start in 2 % steps, then the route's slopes.
  const QList<int> g = ftmsGrades(bike->controlPointLog());
  ASSERT_GE(g.size(), 3);
  EXPECT_EQ(g[0], 200);
  EXPECT_EQ(g[1], 400);
  QSet<int> distinct(g.begin(), g.end());
  EXPECT_GT(distinct.size(), 10) << "the route's slopes";

  // The store chain's save panel writes the training and its GPS track.
  ASSERT_TRUE(saveOpen->visible);
  saveOpen->btSaveOpenOKClick();
  const QStringList tracks = files({"*.gpx"});
  ASSERT_EQ(tracks.size(), 1) << files({"*"}).join(" ").toStdString();
  const QString track = trainings() + tracks[0];
  const TRun schema = ::run("xmllint", {"--noout", "--schema", validationFile("schemas/gpx-1.1.xsd"), track});
  EXPECT_EQ(schema.exitCode, 0) << schema.out.toStdString();
  const TRun babel = ::run("gpsbabel", {"-t", "-i", "gpx", "-f", track, "-o", "unicsv", "-F", "-"});
  ASSERT_EQ(babel.exitCode, 0) << babel.out.toStdString();
  const QStringList rows = babel.out.trimmed().split('\n');
  EXPECT_GT(rows.size(), 100) << "the route's points";
  ASSERT_GE(rows.size(), 2);
  EXPECT_TRUE(rows[1].contains("46.43")) << rows[1].toStdString();
}

// A route the rider chooses: its workout is kept beside his own workouts,
// its facts show in the next-info box for ten seconds and the warm-up
// question follows. A file that is no readable route says why and leaves
// that workout loaded.
TEST_F(RoutesAndFreeRides, AChosenRouteShowsItsFactsAndAsksAndABadOneKeepsIt) {
  ride->activate();
  const QString route = validationFile("tracks/Mojstrovka.gpx");
  ASSERT_TRUE(ride->loadWorkout(route, true));
  TRideState& state = ride->state();
  TExercise* loaded = state.exercise;
  ASSERT_TRUE(loaded);
  const QFileInfo kept(library.settings().myExerciseDirectory + "/GPX/Mojstrovka.sptx");
  EXPECT_TRUE(kept.exists());
  EXPECT_EQ(QFileInfo(loaded->filename), kept);
  EXPECT_EQ(loaded->comment, "GPX-Exercise for Mojstrovka");
  EXPECT_TRUE(ride->row().nextInfoVisible());
  EXPECT_EQ(context.toolTimer.showNextInfoTTL, clock.nowMs() + 10000);
  ASSERT_TRUE(context.questions.processShowPending());
  EXPECT_EQ(context.questions.modalFollowUpYes(), 55);
  EXPECT_EQ(context.questions.modalFollowUpNo(), 55);
  context.questions.btQuestionNoClick();

  QFile in(route);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QString broken = QString::fromUtf8(in.readAll())
                             .replace(QRegularExpression("lat=\"[^\"]*\""), "lat=\"north\"");
  const QString bad = dir.filePath("broken.gpx");
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(broken.toUtf8());
  out.close();
  EXPECT_FALSE(ride->loadWorkout(bad, true));
  EXPECT_EQ(state.exercise, loaded);
  EXPECT_EQ(loader->exercise(), loaded);
  EXPECT_EQ(QFileInfo(context.configList.getStringValue("ExerciseFile", QString(), false)), kept);
  ASSERT_TRUE(context.questions.processShowPending());
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::information);
  EXPECT_TRUE(window->questionPanel()->lQuestion->toPlainText().trimmed().startsWith(
      "Can´t read this gpx-file due of an unknown format: 'north'"))
      << window->questionPanel()->lQuestion->toPlainText().toStdString();
}

// A picture beside the route file (its name with ".jpeg" or ".jpg") is the
// route workout's start picture in the video panel and in the editor's
// start image field; a file of that name that holds no picture is logged
// and not shown, though the field names it.
// The video panel's pictures as the ride's media shows them.
class PictureMedia : public IRideMedia {
public:
  QStringList shownImages;
  void showImage(const QString& filename) override { shownImages << filename; }
};

TEST_F(RoutesAndFreeRides, AChosenRouteShowsThePictureBesideItsFile) {
  ride->activate();
  PictureMedia media;
  ride->setMedia(&media);
  QStringList editorImages;
  ride->showEditorStartImage = [&editorImages](const QString& file) { editorImages << file; };
  struct TCase {
    const char* image;
    bool picture;
  };
  for (const TCase& c : {TCase{"Tour.jpg", true}, TCase{"Ridge.jpeg", true}, TCase{"Broken.jpg", false}}) {
    SCOPED_TRACE(c.image);
    const QString image = dir.filePath(c.image);
    const QString route = QFileInfo(image).path() + "/" + QFileInfo(image).completeBaseName() + ".gpx";
    ASSERT_TRUE(QFile::copy(validationFile("tracks/Mojstrovka.gpx"), route));
    if (c.picture) {
      QImage picture(16, 9, QImage::Format_RGB32);
      picture.fill(Qt::darkGreen);
      ASSERT_TRUE(picture.save(image, "JPG"));
    } else {
      QFile text(image);
      ASSERT_TRUE(text.open(QIODevice::WriteOnly));
      text.write("no picture");
    }
    media.shownImages.clear();
    editorImages.clear();
    ASSERT_TRUE(ride->loadWorkout(route, true));
    EXPECT_EQ(media.shownImages, c.picture ? QStringList{image} : QStringList{});
    EXPECT_EQ(editorImages, QStringList{image});
    EXPECT_EQ(log().filter("Can´t open the image: " + image).size(), c.picture ? 0 : 1);
    context.questions.processShowPending();
    context.questions.btQuestionNoClick();
  }
  ride->showEditorStartImage = nullptr;
  ride->setMedia(nullptr);
}

TEST_F(RoutesAndFreeRides, AFreeTrainingWithTwoChangesIsKeptAsAWorkoutOfThreeLegs) {
  ASSERT_TRUE(library.readAllExercises());
  pedal(150);
  TLoadFlags flags;
  flags.interactive = false;
  loader->readExerciseFromFilename(QString(), loader->sportType, false, flags);
  TRideState& state = ride->state();
  ASSERT_TRUE(state.simpleExercise);
  ride->row().btPlay()->click();
  ASSERT_TRUE(runUntil([&] { return context.toolTimer.exerciseTimerEnabled.load(); }));

  // "+10 W" twice, as the rider's watt button changes the target.
  auto plusTen = [&] {
    state.rider1().session->changeWatt(10, true, false);
    state.doRedisplaySimpleExercise = true;
    ride->freeTraining().adjustFreeTrainingScale(0);
  };
  run(40000);
  plusTen();
  run(40000);
  plusTen();
  run(40000);
  ASSERT_EQ(state.exercise->sequenceList[0]->legCount(), 3);

  state.askForStop = 1;
  ride->row().btStop()->click();
  const QStringList kept =
      QDir(library.settings().myExerciseDirectory).entryList({"FreeTraining_*.sptx"});
  ASSERT_EQ(kept.size(), 1);
  TExerciseList read;
  const QString file = library.settings().myExerciseDirectory + "/" + kept[0];
  ASSERT_TRUE(read.read(file, "", context.folders.appPath, context.folders.appPathRef, "", "", ""));
  ASSERT_EQ(read.count(), 1);
  const TLegList& legs = read[0]->sequenceList[0]->legList;
  ASSERT_EQ(legs.size(), 3u);
  for (const auto& leg : legs) EXPECT_NEAR(leg->duration, 40, 1);
  EXPECT_LT(legs[0]->levelRatio, legs[1]->levelRatio);
  EXPECT_LT(legs[1]->levelRatio, legs[2]->levelRatio);
  // The kept workout is the one shown now; the next free training is fresh.
  EXPECT_FALSE(state.simpleExercise);
  EXPECT_EQ(QFileInfo(state.exercise->filename), QFileInfo(file));
  EXPECT_EQ(QFileInfo(training().exerciseFilename), QFileInfo(file));
  loader->readExerciseFromFilename(QString(), loader->sportType, false, flags);
  ASSERT_TRUE(state.simpleExercise);
  EXPECT_EQ(state.exercise->sequenceList[0]->legCount(), 1);
}

}  // namespace
