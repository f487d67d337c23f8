// What the window does with a route workout: the builder's outcome shown in
// the order the ride needs it, and a route that gives nothing to ride
// leaving the current workout as it was.

#include "import_test_support.h"
#include "route_window_fake.h"

#include <gtest/gtest.h>

namespace {

// 41 points 100 m and 20 s apart; without elevation when flat.
QByteArray routeBytes(bool withElevation = true) {
  // 41 points have 40 gaps between them, so the route is 4 km long and takes 800 s.
  std::vector<TGpxPoint> points = gpxLine(41, 100, 20, 300);
  if (!withElevation)
    for (TGpxPoint& point : points) point.ele.reset();
  return gpxText(points).toUtf8();
}

class RouteWorkoutAdapter : public ::testing::Test {
protected:
  TRouteOutcome read(const QString& files, bool ask = true, bool forPicture = false,
                     bool maps = true) {
    // Builder and adapter get the same window and live for this one call. The outcome is returned
    // by value and can be checked after both are gone.
    TGpxWorkoutBuilder builder(window, {maps, "en"});
    return TRouteWorkoutAdapter(builder, window).readExerciseFromGPX(files, ask, forPicture);
  }
  // The single byte makes the file exist, which is all these tests need of a picture or video;
  // nothing here could be shown or played.
  QString touch(const QString& name) { return folder.write(name, QByteArray("x")); }

  TRouteFolder folder;
  TFakeRouteWindow window;
};

TEST_F(RouteWorkoutAdapter, ABuiltRouteIsConnectedMadeCurrentShownAndAsked) {
  TLogCapture log;
  const QString route = folder.write("Tour.gpx", routeBytes());
  touch("Tour.jpg");
  window.devicesToConnect = true;
  window.imageError = "broken image";
  window.giveCurrent("before");
  // maps is off here and the ride tabs are shown with 0. Tests below that leave maps on expect
  // showRideTabs 1.
  const TRouteOutcome outcome = read(route, true, false, false);
  ASSERT_TRUE(outcome.built);
  EXPECT_EQ(outcome.workout, nullptr) << "the window holds it";
  ASSERT_NE(window.exercise(), nullptr);
  EXPECT_EQ(window.exercise()->name, "Tour");
  // The whole list is compared, so an extra, missing or moved call fails. Devices are dealt with
  // before the hourglass, the old workout is freed before the new one is adopted, and the
  // hourglass is gone before the question appears.
  EXPECT_EQ(window.calls,
            (QStringList{"checkDevicesToConnectFirst 1", "startPreBLESearch", "showHourglass",
                         "freeExercise", "resetSkipAndGroupState", "adoptExercise",
                         "emptyPlaylists", "setContainsGPXParts 1", "initSpeedCalculators",
                         "startRouteMap 1", "rearrangeQuickPanel", "initExercise",
                         "setGpxOnlyExercise 1", "displayExercise 1", "displayExerciseProgress",
                         "initPlayListGrid 0 0", "initPlayListGrid 1 0", "resetMediaPlayer",
                         "hideStartImage", "showStartImage Tour.jpg", "showRouteFacts",
                         "hideHourglass", "showRideTabs 0", "showQuestion"}));
  EXPECT_FALSE(window.simpleExercise);
  EXPECT_EQ(window.editorName, "Tour");
  EXPECT_EQ(window.editorComment, "GPX-Exercise for Tour");
  EXPECT_EQ(window.startImage, folder.path("Tour.jpg"));
  // An image that can't be opened is only logged. The workout stays current and, as the last check
  // shows, no message is put in the rider's way.
  EXPECT_TRUE(log.contains("Can´t open the image: " + folder.path("Tour.jpg") + " broken image"));
  EXPECT_EQ(window.routeFacts, outcome.routeFacts);
  EXPECT_FALSE(window.routeFacts.isEmpty());
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].yes, 55);
  EXPECT_EQ(window.questions[0].no, 55);
  EXPECT_TRUE(window.infos.empty());
}

TEST_F(RouteWorkoutAdapter, TheVideoQuestionHandsThePlaylistOver) {
  TLogCapture log;
  // Without .gpx the name is that of the video beside it, and this video is expected in the
  // playlist handed over with the question.
  const QString route = folder.write("Tour.mp4.gpx", routeBytes());
  const QString video = touch("Tour.mp4");
  read(route);
  ASSERT_EQ(window.questions.size(), 1u);
  // Both answers carry the same code, 61 with a video and 55 in the test without one.
  EXPECT_EQ(window.questions[0].yes, 61);
  EXPECT_EQ(window.questions[0].no, 61);
  EXPECT_EQ(window.modalResultObject, QStringList{video});
  EXPECT_TRUE(log.contains("ModalResultObject (23)"));
  EXPECT_TRUE(window.called("showRideTabs 1"));
  // Without asking: the same workout, no question.
  TFakeRouteWindow quiet;
  // A second window, since questions and calls pile up in the first and would hide whether this
  // import asked anything.
  TGpxWorkoutBuilder builder(quiet, {true, "en"});
  TRouteWorkoutAdapter(builder, quiet).readExerciseFromGPX(route, false);
  ASSERT_NE(quiet.exercise(), nullptr);
  EXPECT_TRUE(quiet.questions.empty());
}

TEST_F(RouteWorkoutAdapter, AVideoRoutesVideoGoesIntoThePlaylist) {
  // Unlike Tour.mp4 above, ride.mp4 shares nothing with the name of its route, so the route's file
  // name can't lead to it.
  const QString route = folder.write("climb.xml", videoRouteBytes());
  const QString video = touch("ride.mp4");
  read(route);
  ASSERT_NE(window.exercise(), nullptr);
  EXPECT_EQ(window.playlistFiles, QStringList{video});
  EXPECT_EQ(window.editorName, "Climb");
}

// A route that gives nothing to ride: its error, and the workout the window
// held stays current.
TEST_F(RouteWorkoutAdapter, ABadRouteLeavesTheCurrentWorkoutAlone) {
  QByteArray broken = routeBytes();
  // A latitude that is no number makes the route unreadable. If the helper ever wrote its
  // coordinates differently, nothing would be replaced, the route would build, and the check of
  // outcome.built would fail.
  broken.replace("lat=\"0.000000000\"", "lat=\"north\"");
  const QString bad = folder.write("bad.gpx", broken);
  // Well-formed text without a single point: the second way to have nothing to ride.
  const QString empty = folder.write("empty.gpx", gpxText({}).toUtf8());
  for (const QString& files : {bad, empty}) {
    TFakeRouteWindow before;
    before.giveCurrent("kept");
    TGpxWorkoutBuilder builder(before, {true, "en"});
    const TRouteOutcome outcome =
        TRouteWorkoutAdapter(builder, before).readExerciseFromGPX(files, true);
    EXPECT_FALSE(outcome.built) << files;
    ASSERT_NE(before.exercise(), nullptr) << files;
    EXPECT_EQ(before.exercise()->name, "kept");
    // A successful import frees the old workout before the new one is adopted, so a bad route has
    // to be found out before that step.
    EXPECT_EQ(before.freed, 0) << files;
    EXPECT_EQ(before.calls, (QStringList{"checkDevicesToConnectFirst 1", "showHourglass",
                                         "hideHourglass", "showInfo"}))
        << files;
    ASSERT_EQ(before.errorTexts().size(), 1) << files;
    // value(0) gives an empty text for an empty list where [0] would be out of range, so a lacking
    // message shows up as a failed comparison.
    EXPECT_EQ(before.errorTexts()[0], importErrorTexts(outcome.messages).value(0));
    EXPECT_TRUE(before.questions.empty());
  }
}

// A window that cannot take the workout now keeps its own and shows nothing
// of the route.
TEST_F(RouteWorkoutAdapter, AWorkoutTheWindowRefusesShowsNothingOfTheRoute) {
  window.refusesWorkouts = true;
  read(folder.write("a.gpx", routeBytes()));
  // The hourglass has to be taken down on this way out as well, or it would stay over the workout
  // the window kept.
  EXPECT_EQ(window.calls.last(), "hideHourglass");
  EXPECT_FALSE(window.called("startRouteMap 1"));
  EXPECT_FALSE(window.called("initExercise"));
  EXPECT_TRUE(window.questions.empty());
}

TEST_F(RouteWorkoutAdapter, ARouteWithoutElevationShowsTheFactsAgainAndWarns) {
  const QString flat = folder.write("flat.gpx", routeBytes(false));
  read(flat);
  ASSERT_NE(window.exercise(), nullptr);
  const qsizetype tabs = window.calls.indexOf("showRideTabs 1");
  // indexOf gives -1 when the entry is missing; stopping here keeps mid from being called with it.
  ASSERT_GE(tabs, 0);
  // Only the end of the list is compared: after the tabs the warning comes where the question
  // would otherwise be.
  EXPECT_EQ(window.calls.mid(tabs), (QStringList{"showRideTabs 1", "showNextInfo", "showInfo"}));
  EXPECT_EQ(window.errorTexts(), QStringList{"File " + flat + ": contains no elevation data."});
  EXPECT_TRUE(window.questions.empty());
}

TEST_F(RouteWorkoutAdapter, APictureConnectsNothingAndShowsTheMap) {
  window.devicesToConnect = true;
  read(folder.write("b.gpx", routeBytes()), true, true);
  ASSERT_NE(window.exercise(), nullptr);
  // devicesToConnect is set to true above, so the check is left out because of the picture and not
  // for want of devices.
  EXPECT_FALSE(window.called("checkDevicesToConnectFirst 1"));
  EXPECT_FALSE(window.called("initExercise"));
  EXPECT_FALSE(window.called("showRouteFacts"));
  EXPECT_TRUE(window.called("startRouteMap 1"));
  // The map for the picture comes last, after the route was given to it with startRouteMap.
  EXPECT_EQ(window.calls.last(), "showMapForPicture");
  EXPECT_TRUE(window.questions.empty());
}

}  // namespace
