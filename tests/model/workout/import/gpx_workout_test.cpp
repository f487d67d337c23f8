// Route workouts: names, media beside the route files, the speed model's
// rider, the questions asked and the failures, through a fake window.

#include "import_test_support.h"
#include "model/workout/import/gpx_workout_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

namespace {

class TFakeGpxContext : public TFakeImportContextFor<IGpxWorkoutContext> {
public:
  bool devicesToConnect = false;
  bool maps = true;
  QString startImage;
  QStringList routeFacts;
  QStringList playlistFiles;
  QString editorComment;
  QString imageError;

  bool checkDevicesToConnectFirst(bool ask) override {
    calls << QString("checkDevicesToConnectFirst %1").arg(ask);
    return devicesToConnect;
  }
  void startPreBLESearch() override { calls << "startPreBLESearch"; }
  TExercise& initEditorForNewExercise(bool emptyPlaylists) override {
    calls << QString("initEditorForNewExercise %1").arg(emptyPlaylists);
    current = std::make_unique<TExercise>();
    current->name = "New workout (please change this name)";
    return *current;
  }
  void setContainsGPXParts(bool contains) override {
    calls << QString("setContainsGPXParts %1").arg(contains);
  }
  void setGpxOnlyExercise(bool only) override { calls << QString("setGpxOnlyExercise %1").arg(only); }
  bool mapsAllowed() const override { return maps; }
  QString uiLanguage() const override { return "en"; }
  void initSpeedCalculators() override { calls << "initSpeedCalculators"; }
  void setEditorComment(const QString& comment) override { editorComment = comment; }
  void setEditorStartImage(const QString& path) override { startImage = path; }
  void startRouteMap(const TGPXList& steps) override {
    calls << QString("startRouteMap %1").arg(steps.count() > 0);
  }
  void initExercise() override { calls << "initExercise"; }
  void displayExercise(const TExercise&, bool redraw) override {
    calls << QString("displayExercise %1").arg(redraw);
  }
  void displayExerciseProgress() override { calls << "displayExerciseProgress"; }
  void initPlayListGrid(int list, bool empty) override {
    calls << QString("initPlayListGrid %1 %2").arg(list).arg(empty);
  }
  void addFileToPlayList(const QString& file) override { playlistFiles << file; }
  QString showStartImage(const QString& file) override {
    calls << "showStartImage " + QFileInfo(file).fileName();
    return imageError;
  }
  void hideStartImage() override { calls << "hideStartImage"; }
  void showRouteFacts(const QStringList& lines) override {
    calls << "showRouteFacts";
    routeFacts = lines;
  }
  void showNextInfo() override { calls << "showNextInfo"; }
  void showRideTabs(bool gpxTab) override { calls << QString("showRideTabs %1").arg(gpxTab); }
  void showMapForPicture() override { calls << "showMapForPicture"; }
};

// 41 points 100 m and 20 s apart: 800 s at 18 km/h.
QByteArray routeBytes(double ele = 300) {
  return gpxText(gpxLine(41, 100, 20, ele)).toUtf8();
}

class GpxWorkout : public ::testing::Test {
protected:
  QString write(const QString& name, const QByteArray& bytes = routeBytes()) {
    return folder.write(name, bytes);
  }
  QString touch(const QString& name) { return folder.write(name, QByteArray("x")); }
  const TExercise& exercise() const { return *ctx.exercise(); }

  TRouteFolder folder;
  TFakeGpxContext ctx;
  TGpxWorkoutBuilder builder{ctx};
};

TEST_F(GpxWorkout, TwoFilesGiveTwoRouteSequencesAndAJoinedName) {
  const QString a = write("a.gpx");
  const QString b = folder.zip("b.gpx.zip", "b.gpx", routeBytes());
  builder.readExerciseFromGPX(a + "|" + b, true);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_EQ(exercise().name, "a_b");
  EXPECT_EQ(exercise().comment, "GPX-Exercise for a_b");
  EXPECT_EQ(exercise().filename, "/workouts/GPX/a_b.sptx");
  EXPECT_EQ(exercise().author, "Spindora");
  EXPECT_TRUE(exercise().importedExercise);
  EXPECT_TRUE(exercise().ratioExercise);
  EXPECT_EQ(exercise().smoothFactor, -1);
  ASSERT_EQ(exercise().sequenceList.size(), 2u);
  for (const auto& sequence : exercise().sequenceList) {
    EXPECT_EQ(sequence->name, "GPX-Workouts");
    ASSERT_EQ(sequence->legList.size(), 1u);
    const TLeg& leg = *sequence->legList[0];
    EXPECT_EQ(leg.levelRatio, 55);
    EXPECT_EQ(leg.legLevel, TLegLevel::XS);
    EXPECT_EQ(leg.rpm, -1);
    ASSERT_TRUE(sequence->gpxList);
    EXPECT_EQ(leg.duration, roundEven(sequence->gpxList->duration));
    EXPECT_NEAR(leg.duration, 800, 40);
  }
  EXPECT_EQ(exercise().sequenceList[1]->gpxFilename, b);
  EXPECT_EQ(ctx.editorName, "a_b");
  EXPECT_EQ(ctx.editorComment, "GPX-Exercise for a_b");
  const QStringList facts = exercise().sequenceList[0]->gpxList->info(TAppFormats::myFormatSettings());
  EXPECT_EQ(exercise().description, facts.join('|'));
  EXPECT_EQ(ctx.routeFacts, facts);
  // No video beside the routes: the warm-up question.
  ASSERT_EQ(ctx.questions.size(), 1u);
  EXPECT_EQ(ctx.questions[0].text,
            "Do you want to ride a warmup/cooldown before/after the GPX-Part");
  EXPECT_EQ(ctx.questions[0].yes, 55);
  EXPECT_EQ(ctx.questions[0].no, 55);
  EXPECT_TRUE(ctx.errorTexts().isEmpty());
  for (const char* call : {"initEditorForNewExercise 1", "setContainsGPXParts 1",
                           "initSpeedCalculators", "startRouteMap 1", "initExercise",
                           "setGpxOnlyExercise 1", "hideStartImage", "showRideTabs 1"})
    EXPECT_TRUE(ctx.called(call)) << call;
  EXPECT_FALSE(ctx.simpleExercise);
  EXPECT_EQ(ctx.calls.count("showHourglass"), 1);
}

TEST_F(GpxWorkout, AVideoNamedLikeTheRouteIsFoundAndTheSoundQuestionAsked) {
  TLogCapture log;
  const QString route = write("Tour.mp4.gpx");
  const QString video = touch("Tour.mp4");
  builder.readExerciseFromGPX(route, true);
  ASSERT_NE(ctx.exercise(), nullptr);
  ASSERT_EQ(ctx.questions.size(), 1u);
  EXPECT_TRUE(ctx.questions[0].text.startsWith("There is a video for this gpx-file, should I"));
  EXPECT_EQ(ctx.questions[0].yes, 61);
  EXPECT_EQ(ctx.questions[0].no, 61);
  EXPECT_EQ(ctx.modalResultObject, QStringList{video});
  EXPECT_TRUE(log.contains("ModalResultObject (23)"));

  // Two routes, one with a video: the plural question, a pause for the other.
  TFakeGpxContext second;
  const QString plain = write("Plain.gpx");
  TGpxWorkoutBuilder(second).readExerciseFromGPX(route + "|" + plain, true);
  ASSERT_EQ(second.questions.size(), 1u);
  EXPECT_TRUE(second.questions[0].text.startsWith("There is minimum one video for this"));
  ASSERT_EQ(second.modalResultObject.size(), 2);
  EXPECT_EQ(second.modalResultObject[0], video);
  EXPECT_EQ(second.modalResultObject[1],
            "Pause.p|" + QString::number(second.exercise()->sequenceList[1]->getDuration()));
}

TEST_F(GpxWorkout, MediaCandidatesInTheirOrder) {
  EXPECT_EQ(TGpxWorkoutBuilder::videoCandidates("/r/Tour.mp4.gpx"),
            (QStringList{"/r/Tour.mp4", "/r/Tour.mp4.mp4", "/r/Tour.mp4.avi"}));
  EXPECT_EQ(TGpxWorkoutBuilder::videoCandidates("/r/Tour.GPX.zip"),
            (QStringList{"/r/Tour.mp4", "/r/Tour.avi"}));
  EXPECT_EQ(TGpxWorkoutBuilder::startImageCandidates("/r/Tour.gpx"),
            (QStringList{"/r/Tour.jpeg", "/r/Tour.jpg"}));
  EXPECT_EQ(TGpxWorkoutBuilder::startImageCandidates("/r/Tour.mp4.gpx.zip"),
            (QStringList{"/r/Tour.mp4.jpeg", "/r/Tour.jpeg.zip", "/r/Tour.jpeg", "/r/Tour.mp4.jpg",
                         "/r/Tour.jpg.zip", "/r/Tour.jpg"}));
  // A video is looked for beside the route, the image too; the first found wins.
  const QString route = write("Tour.gpx");
  touch("Tour.avi");
  touch("Tour.jpg");
  builder.readExerciseFromGPX(route, true);
  EXPECT_TRUE(ctx.called("showStartImage Tour.jpg"));
  EXPECT_EQ(ctx.startImage, folder.path("Tour.jpg"));
  EXPECT_EQ(ctx.modalResultObject, QStringList{folder.path("Tour.avi")});
}

TEST_F(GpxWorkout, AStartImageWithoutVideoLeadsToTheWarmUpQuestion) {
  TLogCapture log;
  const QString route = write("Tour.gpx");
  touch("Tour.jpeg");
  ctx.imageError = "broken image";
  builder.readExerciseFromGPX(route, true);
  EXPECT_TRUE(ctx.called("showStartImage Tour.jpeg"));
  EXPECT_TRUE(log.contains("Can´t open the image: " + folder.path("Tour.jpeg") + " broken image"));
  ASSERT_EQ(ctx.questions.size(), 1u);
  EXPECT_EQ(ctx.questions[0].yes, 55);
  EXPECT_TRUE(ctx.modalResultObject.isEmpty());
  // Without asking nothing is posted.
  TFakeGpxContext quiet;
  TGpxWorkoutBuilder(quiet).readExerciseFromGPX(route, false);
  EXPECT_TRUE(quiet.questions.empty());
}

TEST(GpxWorkoutNames, JoinedNamesAndFileNames) {
  EXPECT_EQ(TGpxWorkoutBuilder::joinedRouteName({"/x/a.gpx", "/y/b.gpx.zip", "/z/c.GPX"}),
            "a_b_c.GPX");
  EXPECT_EQ(TGpxWorkoutBuilder::joinedRouteName({"/x/v.mp4.gpx"}), "v.mp4");
  EXPECT_EQ(TGpxWorkoutBuilder::routeWorkoutFilename("/w", "GPX-Tour de x.y"),
            "/w/GPX/GPX_Tour_de_x_y.sptx");
  EXPECT_EQ(TGpxWorkoutBuilder::routeWorkoutFilename("/w/", "a-b"), "/w/GPX/ab.sptx");
}

TEST(GpxSpeedRider, FromTheRiderOrTheDefaultAndMtbByFolder) {
  TFakeGpxContext ctx;
  const TSpeedRider plain;
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, nullptr, "/r/a.gpx"), plain);
  EXPECT_EQ(plain, (TSpeedRider{750, 1800, true, false, false, 150}));
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, nullptr, "/r/MTB/a.gpx"),
            (TSpeedRider{750, 1800, false, false, true, 150}));
  TRider& road = ctx.makeRider(2, "Road", 280);
  road.checkForNewRiderDetails(180, 280, 812, 1905);
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, &road, "/r/a.gpx"),
            (TSpeedRider{812, 1905, true, false, false, 280}));
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, &road, "C:\\Routes\\MTB\\a.gpx"),
            (TSpeedRider{812, 1905, false, false, true, 280}));
  TRider& tri = ctx.makeRider(1, "Triathlon", 300);
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(&tri, &road, "/r/a.gpx"),
            (TSpeedRider{750, 1800, false, true, false, 300}));
}

// Untimed routes are ridden at the pace of one speed model, made for the
// rider of the first file's folder: the MTB rider is slower than the road
// rider.
TEST_F(GpxWorkout, UntimedRoutesTakeThePaceOfTheFirstFilesRider) {
  std::vector<TGpxPoint> points = gpxLine(41, 100, 0);
  for (TGpxPoint& p : points) p.seconds.reset();
  const QByteArray untimed = gpxText(points).toUtf8();
  QDir().mkpath(folder.path("MTB"));
  const auto durationOf = [](const QString& files) {
    TFakeGpxContext window;
    TGpxWorkoutBuilder(window).readExerciseFromGPX(files, false);
    return window.exercise() ? window.exercise()->getDuration() : -1.0;
  };
  const QString plain = write("b.gpx", untimed);
  const double road = durationOf(write("a.gpx", untimed) + "|" + plain);
  const double mtb = durationOf(write("MTB/a.gpx", untimed) + "|" + plain);
  // Twice 4 km on the flat at 300 m with the rider's flat power, within 1 %.
  const auto seconds = [](const TSpeedRider& rider) {
    const TMySpeedCalculator model = speedCalculatorFor(rider);
    return 8000 / metresPerSecond(model, 0, 300, model.defaultWattFlat);
  };
  const double roadSeconds = seconds({});
  const double mtbSeconds = seconds({750, 1800, false, false, true, 150});
  EXPECT_NEAR(road, roadSeconds, roadSeconds / 100);
  EXPECT_NEAR(mtb, mtbSeconds, mtbSeconds / 100);
  EXPECT_GT(mtb, road + 60);
}

TEST_F(GpxWorkout, ARunnerRidesTheRouteAt75Percent) {
  ctx.makeRider(1, "Run", 250);
  builder.readExerciseFromGPX(write("run.gpx"), false);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_EQ(exercise().sportType, "Run");
  EXPECT_EQ(exercise().sequenceList[0]->legList[0]->levelRatio, 75);
}

TEST_F(GpxWorkout, UnreadableRoutesFailTheWholeWorkout) {
  QByteArray broken = routeBytes();
  broken.replace("lat=\"0.000000000\"", "lat=\"north\"");
  const QString bad = write("bad.gpx", broken);
  const QString good = write("good.gpx");
  for (const QString& files : {bad, good + "|" + bad}) {
    TFakeGpxContext window;
    TGpxWorkoutBuilder(window).readExerciseFromGPX(files, true);
    ASSERT_EQ(window.errorTexts().size(), 1) << files;
    EXPECT_TRUE(window.errorTexts()[0].startsWith(
        "Can´t read this gpx-file due of an unknown format: "))
        << window.errorTexts()[0];
    EXPECT_EQ(window.exercise(), nullptr) << files;
    EXPECT_EQ(window.calls.last(), "hideHourglass") << files;
    EXPECT_TRUE(window.questions.empty());
  }
}

TEST_F(GpxWorkout, ARouteWithoutPointsIsReported) {
  const QString empty = write("empty.gpx", gpxText({}).toUtf8());
  builder.readExerciseFromGPX(empty, true);
  EXPECT_EQ(ctx.errorTexts(), QStringList{"Error in file " + empty + ": no GPX-Data found."});
  EXPECT_EQ(ctx.exercise(), nullptr);
  EXPECT_TRUE(ctx.called("hideHourglass"));
  EXPECT_FALSE(ctx.called("initExercise"));
}

TEST_F(GpxWorkout, ARouteWithoutElevationStaysLoadedWithAWarning) {
  std::vector<TGpxPoint> points = gpxLine(41, 100, 20);
  for (TGpxPoint& point : points) point.ele.reset();
  const QString flat = write("flat.gpx", gpxText(points).toUtf8());
  builder.readExerciseFromGPX(flat, true);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_EQ(ctx.errorTexts(), QStringList{"File " + flat + ": contains no elevation data."});
  EXPECT_TRUE(ctx.called("showNextInfo"));
  EXPECT_TRUE(ctx.questions.empty());
}

TEST_F(GpxWorkout, DevicesAreConnectedFirstExceptForAPicture) {
  ctx.devicesToConnect = true;
  ctx.maps = false;
  builder.readExerciseFromGPX(write("a.gpx"), true);
  EXPECT_TRUE(ctx.called("checkDevicesToConnectFirst 1"));
  EXPECT_TRUE(ctx.called("startPreBLESearch"));
  EXPECT_TRUE(ctx.called("showRideTabs 0"));  // no map allowed: the player tab

  TFakeGpxContext picture;
  picture.devicesToConnect = true;
  TGpxWorkoutBuilder(picture).readExerciseFromGPX(write("b.gpx"), true, true);
  ASSERT_NE(picture.exercise(), nullptr);
  EXPECT_FALSE(picture.called("checkDevicesToConnectFirst 1"));
  EXPECT_FALSE(picture.called("initExercise"));
  EXPECT_TRUE(picture.questions.empty());
  EXPECT_TRUE(picture.called("startRouteMap 1"));
  EXPECT_EQ(picture.calls.last(), "showMapForPicture");
}

TEST(GpxWorkoutSamples, RealTracksBecomeRouteWorkouts) {
  for (const char* name : {"korita-zbevnica.gpx", "cerknicko-jezero.gpx", "Mojstrovka.gpx"}) {
    TFakeGpxContext ctx;
    const QString path = validationFile(QString("tracks/") + name);
    TGpxWorkoutBuilder(ctx).readExerciseFromGPX(path, true);
    ASSERT_NE(ctx.exercise(), nullptr) << name;
    EXPECT_TRUE(ctx.errorTexts().isEmpty()) << name << ctx.errorTexts().join('\n');
    const TSequence& sequence = *ctx.exercise()->sequenceList[0];
    ASSERT_TRUE(sequence.gpxList);
    EXPECT_GT(sequence.legList[0]->duration, 0) << name;
    EXPECT_EQ(ctx.exercise()->getDuration(), roundEven(sequence.gpxList->duration)) << name;
    EXPECT_EQ(ctx.exercise()->name, QString(name).remove(".gpx"));
  }
}

}  // namespace

namespace {

// A video route of 100 m in 100 s whose video is "ride.mp4" beside it.
QByteArray videoRouteBytes() {
  QStringList lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<kwt>",
                       "  <video-file-path>ride.mp4</video-file-path>",
                       "  <title de=\"Bergfahrt\" en=\"Climb\" />",
                       "  <framerate>30.0</framerate>", "  <start-frame>0</start-frame>",
                       "  <end-frame>3000</end-frame>",
                       "  <mapping frame=\"0\" distance=\"0\" />",
                       "  <mapping frame=\"3000\" distance=\"100\" />"};
  for (int metres = 0; metres <= 100; metres += 10) {
    lines << QString("  <altitude distance=\"%1\" height=\"%2\" />").arg(metres).arg(500 + metres / 10)
          << QString("  <position distance=\"%1\" lat=\"47.5\" lon=\"%2\" />")
                 .arg(metres)
                 .arg(11.0 + metres * 0.00001, 0, 'f', 6);
  }
  lines << "</kwt>";
  return lines.join('\n').toUtf8();
}

TEST_F(GpxWorkout, AVideoRouteTakesItsTitleAndPlaysItsVideo) {
  const QString route = write("climb.xml", videoRouteBytes());
  const QString video = touch("ride.mp4");
  builder.readExerciseFromGPX(route, true);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_TRUE(ctx.errorTexts().isEmpty()) << ctx.errorTexts().join('\n');
  EXPECT_EQ(exercise().name, "Climb");
  EXPECT_EQ(ctx.editorName, "Climb");
  EXPECT_EQ(exercise().filename, "/workouts/GPX/climb_xml.sptx");  // named before the title came
  EXPECT_EQ(exercise().playlist, "/workouts/GPX/climb_xml.sptp");
  EXPECT_EQ(ctx.playlistFiles, QStringList{video});
  // A video route's own video is no video beside a GPX file: the warm-up question.
  ASSERT_EQ(ctx.questions.size(), 1u);
  EXPECT_EQ(ctx.questions[0].yes, 55);

  // Without its video the route gets a pause and no playlist file.
  QFile::remove(video);
  TFakeGpxContext without;
  TGpxWorkoutBuilder(without).readExerciseFromGPX(route, true);
  ASSERT_NE(without.exercise(), nullptr);
  EXPECT_EQ(without.exercise()->name, "Climb");
  EXPECT_TRUE(without.exercise()->playlist.isEmpty());
  EXPECT_TRUE(without.playlistFiles.isEmpty());
}

TEST_F(GpxWorkout, ARouteOfOnePointIsNoWorkoutAndAsksNothing) {
  const QString route = write("point.gpx", gpxText(gpxLine(1, 100, 20)).toUtf8());
  builder.readExerciseFromGPX(route, true);
  EXPECT_EQ(ctx.exercise(), nullptr);
  EXPECT_TRUE(ctx.questions.empty());
  EXPECT_EQ(ctx.errorTexts(), QStringList{"Error in file " + route + ": no GPX-Data found."});
}

TEST_F(GpxWorkout, AVideoNamedOutsideTheRoutesFolderIsNotPlayed) {
  const QString outside = touch("secret.mp4");
  QDir().mkpath(folder.path("routes"));
  const QString route = write("routes/climb.xml",
                              videoRouteBytes().replace("ride.mp4", "..\\secret.mp4"));
  builder.readExerciseFromGPX(route, true);
  ASSERT_NE(ctx.exercise(), nullptr);
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_TRUE(ctx.playlistFiles.isEmpty());
  EXPECT_TRUE(exercise().playlist.isEmpty());
}

}  // namespace
