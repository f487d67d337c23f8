// Route workouts: names, media beside the route files, the speed model's
// rider, the question chosen and the failures, from the builder's outcome.

#include "import_test_support.h"
#include "model/workout/import/gpx_workout_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

namespace {

// Makes a new builder for each call, so nothing carries over from one build to the next in a test.
// Several routes are passed as one text with | between the paths, and the language is fixed so
// that it cannot change the results.
TRouteOutcome build(IWorkoutImportContext& ctx, const QString& files, bool ask,
                    bool forPicture = false, bool maps = true) {
  return TGpxWorkoutBuilder(ctx, {maps, "en"}).readExerciseFromGPX(files, ask, forPicture);
}

QStringList errorTexts(const TRouteOutcome& outcome) {
  return importErrorTexts(outcome.messages);
}

// 41 points 100 m and 20 s apart: 800 s at 18 km/h.
QByteArray routeBytes(double ele = 300) {
  // 41 points have 40 steps between them, 4000 m in 800 s or 5 m/s. One elevation for all points
  // keeps the route flat.
  return gpxText(gpxLine(41, 100, 20, ele)).toUtf8();
}

class GpxWorkout : public ::testing::Test {
protected:
  QString write(const QString& name, const QByteArray& bytes = routeBytes()) {
    return folder.write(name, bytes);
  }
  // For media only the name and the presence of the file count here, so a single byte is enough
  // content.
  QString touch(const QString& name) { return folder.write(name, QByteArray("x")); }

  TRouteFolder folder;
  TFakeImportContext ctx;
};

// A plain and a zipped route together: each gives a sequence with one leg, and the workout's name
// joins both file names without their endings.
TEST_F(GpxWorkout, TwoFilesGiveTwoRouteSequencesAndAJoinedName) {
  const QString a = write("a.gpx");
  const QString b = folder.zip("b.gpx.zip", "b.gpx", routeBytes());
  const TRouteOutcome outcome = build(ctx, a + "|" + b, true);
  // Asserted because the workout is dereferenced next; a failed build leaves it null.
  ASSERT_TRUE(outcome.built);
  ASSERT_NE(outcome.workout, nullptr);
  const TExercise& exercise = *outcome.workout;
  EXPECT_EQ(exercise.name, "a_b");
  EXPECT_EQ(exercise.comment, "GPX-Exercise for a_b");
  EXPECT_EQ(exercise.filename, "/workouts/GPX/a_b.sptx");
  EXPECT_EQ(exercise.author, "Spindora");
  EXPECT_TRUE(exercise.importedExercise);
  EXPECT_TRUE(exercise.ratioExercise);
  EXPECT_EQ(exercise.smoothFactor, -1);
  ASSERT_EQ(exercise.sequenceList.size(), 2u);
  for (const auto& sequence : exercise.sequenceList) {
    EXPECT_EQ(sequence->name, "GPX-Workouts");
    ASSERT_EQ(sequence->legList.size(), 1u);
    const TLeg& leg = *sequence->legList[0];
    EXPECT_EQ(leg.levelRatio, 55);
    EXPECT_EQ(leg.legLevel, TLegLevel::XS);
    EXPECT_EQ(leg.rpm, -1);
    ASSERT_TRUE(sequence->gpxList);
    // The leg takes the route's own duration, rounded to whole seconds. It need not be exactly
    // 800, so the check below allows 5 percent, which is 40 s.
    EXPECT_EQ(leg.duration, roundEven(sequence->gpxList->duration));
    EXPECT_NEAR(leg.duration, 800, 40);
  }
  EXPECT_EQ(exercise.sequenceList[1]->gpxFilename, b);
  EXPECT_EQ(outcome.editorName, "a_b");
  EXPECT_EQ(outcome.editorComment, "GPX-Exercise for a_b");
  const QStringList facts = exercise.sequenceList[0]->gpxList->info(TAppFormats::myFormatSettings());
  // With several routes the description still holds the facts of the first one only, in one text
  // with | between them.
  EXPECT_EQ(exercise.description, facts.join('|'));
  EXPECT_EQ(outcome.routeFacts, facts);
  EXPECT_TRUE(outcome.mapsAllowed);
  // No video beside the routes: a pause per route and the warm-up question.
  EXPECT_EQ(outcome.media.playlist,
            (QStringList{"Pause.p|" + QString::number(exercise.sequenceList[0]->getDuration()),
                         "Pause.p|" + QString::number(exercise.sequenceList[1]->getDuration())}));
  // Code 55 is the warm-up question and carries no files. Code 61, in the tests below, is the
  // question about a video and carries the list to play.
  EXPECT_EQ(outcome.question.code, 55);
  EXPECT_EQ(outcome.question.text,
            "Do you want to ride a warmup/cooldown before/after the GPX-Part");
  EXPECT_TRUE(outcome.question.object.isEmpty());
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_FALSE(outcome.noElevation);
}

// Without .gpx the route's name is already the name of the video, Tour.mp4, so this is the first
// candidate to match.
TEST_F(GpxWorkout, AVideoNamedLikeTheRouteIsFoundAndTheSoundQuestionChosen) {
  TLogCapture log;
  const QString route = write("Tour.mp4.gpx");
  const QString video = touch("Tour.mp4");
  const TRouteOutcome one = build(ctx, route, true);
  ASSERT_TRUE(one.built);
  EXPECT_TRUE(one.media.videoBesideGpx);
  EXPECT_EQ(one.question.code, 61);
  EXPECT_TRUE(one.question.text.startsWith("There is a video for this gpx-file, should I"));
  EXPECT_EQ(one.question.object, QStringList{video});
  EXPECT_TRUE(log.contains("Finish read GPX-file " + route));

  // Two routes, one with a video: the plural question, a pause for the other.
  const QString plain = write("Plain.gpx");
  const TRouteOutcome two = build(ctx, route + "|" + plain, true);
  ASSERT_TRUE(two.built);
  EXPECT_EQ(two.question.code, 61);
  EXPECT_TRUE(two.question.text.startsWith("There is minimum one video for this"));
  // One entry per route, in route order, so that the second route does not start while the first
  // one's video is meant. The size is asserted before the entries are indexed.
  ASSERT_EQ(two.question.object.size(), 2);
  EXPECT_EQ(two.question.object[0], video);
  EXPECT_EQ(two.question.object[1],
            "Pause.p|" + QString::number(two.workout->sequenceList[1]->getDuration()));
}

TEST_F(GpxWorkout, MediaCandidatesInTheirOrder) {
  // The name without its route ending is tried as it stands only if it already ends like a video.
  // Then .mp4 and .avi are added, in this order. "Tour.GPX.zip" loses both endings, whatever their
  // case, and leaves just the two added forms.
  EXPECT_EQ(TGpxWorkoutBuilder::videoCandidates("/r/Tour.mp4.gpx"),
            (QStringList{"/r/Tour.mp4", "/r/Tour.mp4.mp4", "/r/Tour.mp4.avi"}));
  EXPECT_EQ(TGpxWorkoutBuilder::videoCandidates("/r/Tour.GPX.zip"),
            (QStringList{"/r/Tour.mp4", "/r/Tour.avi"}));
  EXPECT_EQ(TGpxWorkoutBuilder::startImageCandidates("/r/Tour.gpx"),
            (QStringList{"/r/Tour.jpeg", "/r/Tour.jpg"}));
  // All .jpeg names come before the .jpg ones. For each the image ending replaces first .gpx.zip,
  // then .mp4.gpx with .zip kept, then all three endings.
  EXPECT_EQ(TGpxWorkoutBuilder::startImageCandidates("/r/Tour.mp4.gpx.zip"),
            (QStringList{"/r/Tour.mp4.jpeg", "/r/Tour.jpeg.zip", "/r/Tour.jpeg", "/r/Tour.mp4.jpg",
                         "/r/Tour.jpg.zip", "/r/Tour.jpg"}));
  // A video is looked for beside the route, the image too; the first found wins.
  const QString route = write("Tour.gpx");
  touch("Tour.avi");
  touch("Tour.jpg");
  const TRouteOutcome outcome = build(ctx, route, true);
  EXPECT_EQ(outcome.media.startImage, folder.path("Tour.jpg"));
  // Neither Tour.mp4 nor Tour.jpeg exists, so the search goes on to the second candidate in both
  // lists.
  EXPECT_EQ(outcome.question.object, QStringList{folder.path("Tour.avi")});
  // The start image is only shown: the workout keeps none.
  EXPECT_TRUE(outcome.workout->startImage.isEmpty());
}

TEST_F(GpxWorkout, AStartImageWithoutVideoLeadsToTheWarmUpQuestion) {
  const QString route = write("Tour.gpx");
  touch("Tour.jpeg");
  const TRouteOutcome asked = build(ctx, route, true);
  EXPECT_EQ(asked.media.startImage, folder.path("Tour.jpeg"));
  EXPECT_FALSE(asked.media.videoBesideGpx);
  EXPECT_EQ(asked.question.code, 55);
  EXPECT_TRUE(asked.question.object.isEmpty());
  // Without asking nothing is chosen.
  const TRouteOutcome quiet = build(ctx, route, false);
  ASSERT_TRUE(quiet.built);
  // Code 0 stands for no question. The workout is built all the same, so asking has no influence
  // on whether it can be ridden.
  EXPECT_EQ(quiet.question.code, 0);
  EXPECT_TRUE(quiet.question.text.isEmpty());
}

TEST(GpxWorkoutNames, JoinedNamesAndFileNames) {
  // Folders are dropped and the names joined with underscores. The endings .gpx and .gpx.zip go,
  // but matching depends on case here, so c.GPX keeps its own.
  EXPECT_EQ(TGpxWorkoutBuilder::joinedRouteName({"/x/a.gpx", "/y/b.gpx.zip", "/z/c.GPX"}),
            "a_b_c.GPX");
  EXPECT_EQ(TGpxWorkoutBuilder::joinedRouteName({"/x/v.mp4.gpx"}), "v.mp4");
  // Blanks and dots become underscores, and so does the hyphen of the leading "GPX-", while the
  // hyphen in "a-b" is simply dropped. A slash at the end of the folder is not doubled.
  EXPECT_EQ(TGpxWorkoutBuilder::routeWorkoutFilename("/w", "GPX-Tour de x.y"),
            "/w/GPX/GPX_Tour_de_x_y.sptx");
  EXPECT_EQ(TGpxWorkoutBuilder::routeWorkoutFilename("/w/", "a-b"), "/w/GPX/ab.sptx");
}

TEST(GpxSpeedRider, FromTheRiderOrTheDefaultAndMtbByFolder) {
  TFakeImportContext ctx;
  const TSpeedRider plain;
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, nullptr, "/r/a.gpx"), plain);
  // The three flags stand for road, triathlon and MTB, and one of them is set in each rider
  // expected here. The last number is the rider's power, 150 if there is no rider.
  EXPECT_EQ(plain, (TSpeedRider{750, 1800, true, false, false, 150}));
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, nullptr, "/r/MTB/a.gpx"),
            (TSpeedRider{750, 1800, false, false, true, 150}));
  TRider& road = ctx.makeRider(2, "Road", 280);
  road.checkForNewRiderDetails(180, 280, 812, 1905);
  // 812 and 1905 are the details just given to the rider, and 280 is his power; nothing is left of
  // the defaults.
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, &road, "/r/a.gpx"),
            (TSpeedRider{812, 1905, true, false, false, 280}));
  // The MTB folder overrules the rider's road sport but keeps his numbers. It is recognised
  // between backslashes as well as slashes.
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(nullptr, &road, "C:\\Routes\\MTB\\a.gpx"),
            (TSpeedRider{812, 1905, false, false, true, 280}));
  TRider& tri = ctx.makeRider(1, "Triathlon", 300);
  // If both riders are given, the first one decides alone: sport, details and power are all his.
  EXPECT_EQ(TGpxWorkoutBuilder::speedRiderFor(&tri, &road, "/r/a.gpx"),
            (TSpeedRider{750, 1800, false, true, false, 300}));
}

// Untimed routes are ridden at the pace of one speed model, made for the
// rider of the first file's folder: the MTB rider is slower than the road
// rider.
TEST_F(GpxWorkout, UntimedRoutesTakeThePaceOfTheFirstFilesRider) {
  std::vector<TGpxPoint> points = gpxLine(41, 100, 0);
  // Takes the times away altogether. A time of 0 would still be a value, and the duration would
  // not have to come from the speed model.
  for (TGpxPoint& p : points) p.seconds.reset();
  const QByteArray untimed = gpxText(points).toUtf8();
  QDir().mkpath(folder.path("MTB"));
  // Gives -1 when no workout was built, so that the comparisons below fail instead of a null
  // pointer being read.
  const auto durationOf = [this](const QString& files) {
    const TRouteOutcome outcome = build(ctx, files, false);
    return outcome.workout ? outcome.workout->getDuration() : -1.0;
  };
  const QString plain = write("b.gpx", untimed);
  // Both runs have the same second file and differ only in the folder of the first, so any
  // difference in time comes from the rider chosen there.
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
  // The model time covers the full 8000 m at MTB pace. If the second file, which lies outside the
  // MTB folder, were ridden at road pace, the sum would fall short of it.
  EXPECT_NEAR(mtb, mtbSeconds, mtbSeconds / 100);
  EXPECT_GT(mtb, road + 60);
}

TEST_F(GpxWorkout, ARunnerRidesTheRouteAt75Percent) {
  ctx.makeRider(1, "Run", 250);
  const TRouteOutcome outcome = build(ctx, write("run.gpx"), false);
  ASSERT_NE(outcome.workout, nullptr);
  EXPECT_EQ(outcome.workout->sportType, "Run");
  // A runner gets 75 here, where the workout built without a rider in the first test has 55.
  EXPECT_EQ(outcome.workout->sequenceList[0]->legList[0]->levelRatio, 75);
}

// Routes that give nothing to ride: no workout, the one error, no question.
TEST_F(GpxWorkout, RoutesThatCannotBeRiddenGiveTheirErrorAndNoWorkout) {
  QByteArray broken = routeBytes();
  // Makes the latitude a text that is no number. The file stays well formed otherwise, so it is
  // the value that makes it unreadable.
  broken.replace("lat=\"0.000000000\"", "lat=\"north\"");
  const QString bad = write("bad.gpx", broken);
  const QString good = write("good.gpx");
  const QString empty = write("empty.gpx", gpxText({}).toUtf8());
  const QString point = write("point.gpx", gpxText(gpxLine(1, 100, 20)).toUtf8());
  const QString unreadable = "Can´t read this gpx-file due of an unknown format: ";
  const struct {
    QString files;
    QString error;  // the start of the one error text
  } cases[] = {
      {bad, unreadable},
      // A further file that cannot be read fails the workout like the first.
      {good + "|" + bad, unreadable},
      {folder.path("missing.gpx"), "Error in file " + folder.path("missing.gpx") + ": no GPX-Data found."},
      {empty, "Error in file " + empty + ": no GPX-Data found."},
      // A route of one point has no step to ride.
      {point, "Error in file " + point + ": no GPX-Data found."},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so a finish line logged for one set of files cannot be taken
    // for that of another.
    TLogCapture log;
    const TRouteOutcome outcome = build(ctx, c.files, true);
    EXPECT_FALSE(outcome.built) << c.files;
    EXPECT_EQ(outcome.workout, nullptr) << c.files;
    ASSERT_EQ(errorTexts(outcome).size(), 1) << c.files;
    EXPECT_TRUE(errorTexts(outcome)[0].startsWith(c.error)) << errorTexts(outcome)[0];
    EXPECT_EQ(outcome.question.code, 0) << c.files;
    EXPECT_FALSE(log.contains("Finish read GPX-file " + c.files)) << c.files;
  }
}

TEST_F(GpxWorkout, ARouteWithoutElevationIsBuiltWithAWarningAndNoQuestion) {
  std::vector<TGpxPoint> points = gpxLine(41, 100, 20);
  // A missing elevation differs from one of 0 m: only the missing one brings the warning. The
  // route is still built, but no question is asked although asking was requested.
  for (TGpxPoint& point : points) point.ele.reset();
  const QString flat = write("flat.gpx", gpxText(points).toUtf8());
  const TRouteOutcome outcome = build(ctx, flat, true);
  ASSERT_TRUE(outcome.built);
  ASSERT_NE(outcome.workout, nullptr);
  EXPECT_TRUE(outcome.noElevation);
  EXPECT_EQ(errorTexts(outcome), QStringList{"File " + flat + ": contains no elevation data."});
  EXPECT_EQ(outcome.question.code, 0);
}

TEST_F(GpxWorkout, APictureCollectsNoMediaAndAsksNothing) {
  const QString route = write("Tour.mp4.gpx");
  touch("Tour.mp4");
  touch("Tour.jpg");
  // Asking is on and both media files match the route's name, so the empty results below come from
  // the picture flag alone. The last argument is the maps permission, which is passed on to the
  // outcome unchanged.
  const TRouteOutcome outcome = build(ctx, route, true, true, false);
  ASSERT_TRUE(outcome.built);
  EXPECT_TRUE(outcome.forPicture);
  EXPECT_FALSE(outcome.mapsAllowed);
  EXPECT_TRUE(outcome.media.playlist.isEmpty());
  EXPECT_TRUE(outcome.media.startImage.isEmpty());
  EXPECT_TRUE(outcome.routeFacts.isEmpty());
  EXPECT_EQ(outcome.question.code, 0);
}

TEST(GpxWorkoutSamples, RealTracksBecomeRouteWorkouts) {
  for (const char* name : {"korita-zbevnica.gpx", "cerknicko-jezero.gpx", "Mojstrovka.gpx"}) {
    TFakeImportContext ctx;
    const QString path = validationFile(QString("tracks/") + name);
    const TRouteOutcome outcome = build(ctx, path, true);
    ASSERT_NE(outcome.workout, nullptr) << name;
    EXPECT_TRUE(outcome.messages.empty()) << name << importTexts(outcome.messages).join('\n');
    const TSequence& sequence = *outcome.workout->sequenceList[0];
    ASSERT_TRUE(sequence.gpxList);
    EXPECT_GT(sequence.legList[0]->duration, 0) << name;
    // One file gives one sequence with one leg, so the whole workout lasts as long as its route,
    // rounded to seconds.
    EXPECT_EQ(outcome.workout->getDuration(), roundEven(sequence.gpxList->duration)) << name;
    EXPECT_EQ(outcome.workout->name, QString(name).remove(".gpx"));
  }
}

TEST_F(GpxWorkout, AVideoRouteTakesItsTitleAndPlaysItsVideo) {
  const QString route = write("climb.xml", videoRouteBytes());
  const QString video = touch("ride.mp4");
  const TRouteOutcome outcome = build(ctx, route, true);
  ASSERT_NE(outcome.workout, nullptr);
  EXPECT_TRUE(outcome.messages.empty()) << importTexts(outcome.messages).join('\n');
  EXPECT_EQ(outcome.workout->name, "Climb");
  EXPECT_EQ(outcome.editorName, "Climb");
  // The ending .xml is not dropped like .gpx, so its dot becomes an underscore. The title from the
  // document changes the name shown, but not the file name, and the playlist shares the stem of
  // the latter.
  EXPECT_EQ(outcome.workout->filename, "/workouts/GPX/climb_xml.sptx");  // named before the title came
  EXPECT_EQ(outcome.workout->playlist, "/workouts/GPX/climb_xml.sptp");
  EXPECT_EQ(outcome.media.playlistFiles, QStringList{video});
  // A video route's own video is no video beside a GPX file: the warm-up question.
  EXPECT_EQ(outcome.question.code, 55);

  // Without its video the route gets a pause and no playlist file.
  QFile::remove(video);
  const TRouteOutcome without = build(ctx, route, true);
  ASSERT_NE(without.workout, nullptr);
  EXPECT_EQ(without.workout->name, "Climb");
  EXPECT_TRUE(without.workout->playlist.isEmpty());
  EXPECT_TRUE(without.media.playlistFiles.isEmpty());
  EXPECT_EQ(without.media.playlist,
            QStringList{"Pause.p|" + QString::number(without.workout->sequenceList[0]->getDuration())});
}

TEST_F(GpxWorkout, AVideoNamedOutsideTheRoutesFolderIsNotPlayed) {
  const QString outside = touch("secret.mp4");
  QDir().mkpath(folder.path("routes"));
  // The route lies one folder deeper than the video, and its entry climbs out with a backslash
  // path. The path does lead to a file, but only files within the route's own folder are played.
  const QString route = write("routes/climb.xml",
                              videoRouteBytes().replace("ride.mp4", "..\\secret.mp4"));
  const TRouteOutcome outcome = build(ctx, route, true);
  ASSERT_NE(outcome.workout, nullptr);
  // Rules out the simple reason for an empty playlist: the video is there, and it is left out
  // because of where it lies.
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_TRUE(outcome.media.playlistFiles.isEmpty());
  EXPECT_TRUE(outcome.workout->playlist.isEmpty());
}

}  // namespace
