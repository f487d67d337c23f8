// A finished workout download from the library: which file it brings, its
// offer for opening and the answers to the offer.

#include "app/display/ride_duties.h"
#include "app/program/downloaded_workout.h"
#include "app/shell/answer_ports.h"
#include "online/cloud/content/download_exercise.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TDownloadExercise> entryWith(const QString& ownFile, const QStringList& files) {
  auto entry = std::make_unique<TDownloadExercise>();
  entry->sptxFilename = ownFile;
  for (const QString& file : files) {
    auto necessary = std::make_unique<TNecessaryFile>();
    necessary->filename = file;
    entry->necessaryFileList.add(std::move(necessary));
  }
  return entry;
}

TEST(DownloadedWorkout, TheFileItBringsIsTheLastWorkoutAmongItsFiles) {
  struct Case {
    const char* what;
    QStringList files;
    bool embedded;
    QString expected;
  };
  const Case cases[] = {
      {"a workout and its video", {"/d/Hills.sptx", "/d/Hills.mp4"}, false, "/d/Hills.sptx"},
      {"two workouts: the last", {"/d/Hills.sptx", "/d/media/Hills.mp3", "/d/Hills2.SPTX"}, false, "/d/Hills2.SPTX"},
      {"only media: the entry's own file", {"/d/Hills.mp4"}, false, "/d/Own.sptx"},
      {"embedded: the entry's own file", {"/d/Other.sptx"}, true, "/d/Own.sptx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto entry = entryWith("/d/Own.sptx", c.files);
    if (c.embedded) entry->sptxContent = QStringList{"<xml/>"};
    EXPECT_EQ(downloadedWorkoutFile(*entry), c.expected);
  }
}

struct TOfferRig {
  TRideDutyState state;
  QStringList calls;
  TDownloadedWorkout workout{state,
                             {[this](TDisplayExerciseBase*, QString& name) {
                                calls << "grid " + name;
                                name = "7-A";  // the library turns it into the row's code
                              },
                              [this](const QString& file) { calls << "open " + file; },
                              [this] { calls << "resetDownloadCode"; },
                              [this] { calls << "showActionArea"; },
                              [this] { calls << "joinEventSession"; }}};
  TLibraryAnswerOps ops;
  TOfferRig() { workout.fill(ops); }
};

TEST(DownloadedWorkout, YesOpensTheDownloadedFileOnce) {
  TOfferRig rig;
  EXPECT_TRUE(rig.state.askForOpenDownload);  // offered from the start
  auto entry = entryWith("/d/Own.sptx", {"/d/Hills.sptx"});
  rig.workout.downloaded(entry.get(), "/d/Hills.sptx");
  // The offer keeps the file: the loader finds the row by it.
  EXPECT_EQ(rig.state.downloadSPTXFilename, "/d/Hills.sptx");
  rig.ops.openDownloadedExercise();
  EXPECT_EQ(rig.calls, (QStringList{"grid /d/Hills.sptx", "resetDownloadCode", "open /d/Hills.sptx", "showActionArea"}));
  EXPECT_TRUE(rig.state.downloadSPTXFilename.isEmpty());
  // Answered: a second Yes finds nothing to open.
  rig.calls.clear();
  rig.ops.openDownloadedExercise();
  EXPECT_TRUE(rig.calls.isEmpty());
}

// A cloud workout's text was written before the download ran: it is
// offered for opening, but its library row waits for the library's re-read
// (a row put in now would take the place of the workout of its code).
TEST(DownloadedWorkout, AWrittenCloudWorkoutIsOfferedWithoutTouchingTheLibrary) {
  TOfferRig rig;
  auto entry = entryWith("/d/myExercises/Ramp.sptx", {});
  entry->sptxContent = QStringList{"<xml/>"};
  rig.workout.downloaded(entry.get(), downloadedWorkoutFile(*entry));
  EXPECT_EQ(rig.state.downloadSPTXFilename, "/d/myExercises/Ramp.sptx");
  // Shown, then dropped by another question: it is to be asked again.
  rig.state.downloadOfferShown = true;
  rig.ops.downloadOfferDropped();
  EXPECT_FALSE(rig.state.downloadOfferShown);
  rig.ops.openDownloadedExercise();
  EXPECT_EQ(rig.calls, (QStringList{"resetDownloadCode", "open /d/myExercises/Ramp.sptx", "showActionArea"}));
}

TEST(DownloadedWorkout, AnEventsDownloadJoinsItsSessionAfterOpening) {
  TOfferRig rig;
  rig.state.downloadSPTXFilename = "/d/Race.sptx";
  rig.state.inEventDownloadFiles = true;
  rig.ops.openDownloadedExercise();
  EXPECT_EQ(rig.calls, (QStringList{"resetDownloadCode", "open /d/Race.sptx", "joinEventSession", "showActionArea"}));
  EXPECT_FALSE(rig.state.inEventDownloadFiles);
}

TEST(DownloadedWorkout, NoForgetsThisDownloadTodayNeverEveryOffer) {
  TOfferRig rig;
  rig.state.downloadSPTXFilename = "/d/Hills.sptx";
  rig.ops.forgetDownloadedExercise(false);
  EXPECT_TRUE(rig.state.downloadSPTXFilename.isEmpty());
  EXPECT_TRUE(rig.state.askForOpenDownload);
  rig.state.downloadSPTXFilename = "/d/Hills.sptx";
  rig.ops.forgetDownloadedExercise(true);
  EXPECT_TRUE(rig.state.downloadSPTXFilename.isEmpty());
  EXPECT_FALSE(rig.state.askForOpenDownload);
  EXPECT_TRUE(rig.calls.isEmpty());
}

}  // namespace
