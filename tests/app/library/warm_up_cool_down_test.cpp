// The warm-up/cool-down variant of a route workout.

#include "app/library/exercise_save.h"
#include "app/library/warm_up_cool_down.h"
#include "library_fixtures.h"
#include "media/play_list.h"
#include "qt_print.h"
#include "workout_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Checks how a route workout gains a warm-up or cool-down sequence, and what that does to its file
// name, code and playlists. The fixture supplies one 1200-second route plus temporary library
// folders. Each test sets the route's file name first, because its folder decides whether the
// variant keeps the name or gets a new one.
class WarmUpTest : public ::testing::Test {
protected:
  WarmUpTest() : library(folders.settings()), saver(library, {}) {
    e = std::make_unique<TExercise>();
    e->name = "Route";
    e->code = "r1";
    addSequence(*e, {1200});
    e->playlist = folders.path("data/downloads/exercises/Route.sptp");
  }
  TPlayEntry* add(TPlayList& list, const QString& file, double seconds, int bpm = 0) {
    auto entry = std::make_unique<TPlayEntry>();
    entry->filename = file;
    entry->duration = entry->maxDuration = seconds;
    entry->bpm = bpm;
    return list.add(std::move(entry));
  }

  // Members are built in this order: the library reads its settings from the folders, and the
  // saver takes the library.
  LibraryFolders folders;
  TExerciseLibrary library;
  TExerciseSaver saver;
  std::unique_ptr<TExercise> e;
  // A fixed seed keeps any random choice the same on every run.
  std::mt19937 random{5};
};

}  // namespace

TEST_F(WarmUpTest, DownloadedRouteKeepsItsPlainNameInTheOwnGpxFolder) {
  e->filename = folders.path("data/downloads/exercises/Route.sptx");
  TPlayList list1, list2, files;
  add(list1, "/m/own.mp3", 1200, 80);
  add(list2, "/v/route.mp4", 1200);
  // Each song is 700 seconds long, more than the 600-second warm-up, so the one placed in front
  // has to be shortened.
  for (int i = 0; i < 4; ++i) add(files, "/m/s" + QString::number(i) + ".mp3", 700, 80);
  EXPECT_TRUE(TWarmUpCoolDown::addWarmUpCoolDown(*e, true, false, library.settings().myExerciseDirectory,
                                                 saver, {&list1, &list2, &files}, random));
  const QString gpx = folders.path("data/myExercises/GPX/");
  EXPECT_EQ(e->filename, gpx + "Route.sptx");
  EXPECT_FALSE(QFile::exists(gpx + "Route.sptx"));
  ASSERT_EQ(e->sequenceList.size(), 2u);
  EXPECT_EQ(e->sequenceList[0]->name, "WarmUp");
  EXPECT_EQ(e->sequenceList[0]->getDuration(), 600);
  EXPECT_EQ(e->sequenceList[0]->legList[0]->rpm, 80);
  ASSERT_EQ(list2.count(), 2);
  // A pause as long as the warm-up holds the route video back until the route itself begins.
  EXPECT_TRUE(list2[0]->isPause());
  EXPECT_EQ(list2[0]->duration, 600);
  // The warm-up's music stands in front of the route's.
  ASSERT_EQ(list1.count(), 2);
  EXPECT_EQ(list1[0]->duration, 600);
  EXPECT_EQ(list1[1]->filename, "/m/own.mp3");
  EXPECT_TRUE(e->code.isEmpty());
  EXPECT_TRUE(e->addWarmUpCoolDownToGPX);
  EXPECT_EQ(e->playlist, gpx + "Route.sptp");
}

TEST_F(WarmUpTest, RouteOfTheOwnGpxFolderIsWrittenAndTheVariantRenamed) {
  const QString gpx = folders.path("data/myExercises/GPX/");
  e->filename = gpx + "Route.sptx";
  EXPECT_FALSE(TWarmUpCoolDown::addWarmUpCoolDown(*e, true, true, library.settings().myExerciseDirectory,
                                                  saver, {}, random));
  EXPECT_TRUE(QFile::exists(gpx + "Route.sptx"));
  // The route already occupies the plain name here, so the variant takes a suffix and
  // originalFilename keeps pointing at the route.
  EXPECT_EQ(e->filename, gpx + "Route_B.sptx");
  EXPECT_EQ(e->originalFilename, gpx + "Route.sptx");
  ASSERT_EQ(e->sequenceList.size(), 3u);
  EXPECT_EQ(e->sequenceList[2]->name, "CoolDown");
  // 600 warm-up + 1200 route + 600 cool-down = 2400 seconds.
  EXPECT_EQ(e->getDuration(), 2400);
}
