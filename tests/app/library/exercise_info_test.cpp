// What the info panel shows of a library entry: variant buttons with their
// tags and looks, the free training, the marks, export and delete.

#include "app/library/exercise_info.h"
#include "app/library/exercise_marks.h"
#include "library_fixtures.h"
#include "model/rider/rider.h"
#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/rider_plan.h"
#include "model/workout/sequence.h"

#include <QFileInfo>
#include <QImage>

namespace {

// Gives the workout a sequence with one leg, so code that walks sequences or legs has something to
// read. The pointer comes back raw because the tests pass it on to the library's list through
// add(), which keeps it from then on.
TExercise* localWorkout(const QString& code, const QString& file, bool audio, bool video) {
  auto* e = new TExercise;
  e->code = code;
  e->name = "Workout " + code;
  e->filename = file;
  e->containsAudio = audio;
  e->containsVideo = video;
  auto seq = std::make_unique<TSequence>();
  auto leg = std::make_unique<TLeg>();
  leg->duration = 600;
  leg->levelRatio = 200;
  seq->legList.push_back(std::move(leg));
  e->sequenceList.push_back(std::move(seq));
  return e;
}

class Info : public ::testing::Test {
protected:
  Info() : library(folders.settings()) {
    library.readAllExercises();  // the free training is entry 0
    rider.riderID = "r1";
  }

  // Searches for the entry that holds the variant instead of assuming the last index, since the
  // list may put a variant into an existing entry. The index as text is the grid code that read()
  // takes; an empty string means no entry holds it.
  QString add(TDisplayExerciseBase* variant) {
    library.list().addEntry(variant);
    for (int i = 0; i < library.list().count(); ++i)
      if (library.list()[i]->holds(variant)) return QString::number(i);
    return {};
  }

  // Builds the marks and the context anew for each call, so a change to the rider or the list
  // between two calls shows in the next view. Both contexts point to locals and fixture members,
  // so they are valid just for the duration of this call.
  TExerciseInfoView read(const QString& code) {
    TMarksContext m;
    m.library = &library;
    // Rider slot two is null, so the marks have to cope with a single rider; riderActive below
    // agrees by saying yes for index 0 alone.
    m.riders = [this] { return std::array<TRider*, 2>{&rider, nullptr}; };
    m.riderActive = [](int i) { return i == 0; };
    TExerciseMarks marks(m);
    TExerciseInfoContext c;
    c.library = &library;
    c.marks = &marks;
    c.appPath = folders.path("app/");
    c.dataRoot = folders.path("data/");
    c.baseAddress = "https://content.example";
    // Stands in for the download lookup: a fixed size of 3 MiB (3 * 1024 * 1024 bytes), and
    // statusNew is false for the code "up01" alone. That one flag is what turns a button's title
    // from "Download" into "Update".
    c.downloadFacts = [](const TDisplayExerciseBase& v) {
      TDownloadFacts facts;
      facts.size = 3 * 1024 * 1024;
      facts.statusNew = v.code != "up01";
      facts.startImage = v.image;
      return facts;
    };
    return TExerciseInfo::read(code, c);
  }

  // Must stay declared before library: members are built in declaration order, and the constructor
  // makes the library from folders.settings().
  LibraryFolders folders;
  TExerciseLibrary library;
  TRider rider;
};

}  // namespace

TEST_F(Info, FreeTrainingShowsItsTextAndTheDefaultPicture) {
  const TExerciseInfoView view = read("0");
  EXPECT_TRUE(view.freeTraining);
  EXPECT_TRUE(view.html.startsWith("You control the resistance by yourself in a free training."));
  EXPECT_EQ(view.pictureFile, folders.path("app/images/Spindora.jpg"));
  EXPECT_FALSE(view.showMediaList);
}

TEST_F(Info, VariantButtonsOfLocalAndDownloadableWorkouts) {
  // With music but no video, the one variant serves two buttons: the music slot gets "-A" and the
  // plain slot "-E2". The library resolves "-E2" to the music variant with sound and video
  // suppressed, so the workout can also be ridden silently.
  const QString music = add(localWorkout("mu01", folders.path("data/downloads/m.sptx"), true, false));
  TExerciseInfoView view = read(music);
  EXPECT_TRUE(view.buttons[kSlotMusic].visible);
  EXPECT_EQ(view.buttons[kSlotMusic].title, "Open");
  EXPECT_EQ(view.buttons[kSlotMusic].tag, music + "-A");
  EXPECT_EQ(view.buttons[kSlotMusic].look, "ButtonCStyle42_Pink");
  EXPECT_EQ(view.buttons[kSlotOnly].tag, music + "-E2");
  EXPECT_EQ(view.buttons[kSlotOnly].title, "Open");
  EXPECT_FALSE(view.buttons[kSlotVideo].visible);
  EXPECT_TRUE(view.html.endsWith("Code: mu01"));

  // Only downloadable: "Download" or "Update" with the size, in the Lila look.
  for (const char* code : {"dl01", "up01"}) {
    // A catalogue entry is no TExercise and has no workout file, which is why the panel offers a
    // download and hides delete, export and group.
    auto* offer = new TCatalogueEntry;
    offer->code = code;
    offer->name = "Offer";
    offer->containsAudio = true;
    const QString grid = add(offer);
    view = read(grid);
    const TVariantButton& b = view.buttons[kSlotMusic];
    EXPECT_TRUE(b.visible) << code;
    EXPECT_EQ(b.look, "ButtonCStyle42_Lila");
    EXPECT_EQ(b.tag, grid + "-A");
    EXPECT_TRUE(b.title.startsWith(QString(code) == "dl01" ? "Download (" : "Update (")) << b.title.toStdString();
    EXPECT_TRUE(b.title.contains("3")) << b.title.toStdString();
    EXPECT_FALSE(view.showDelete || view.showExport || view.showGroup);
  }
}

TEST_F(Info, PlanDoneToggleExportAndDelete) {
  // Two properties set here decide the later checks: the path under data/myExercises makes the
  // workout deletable, and ratioExercise selects ZWO instead of ERG for the export.
  TExercise* planned = localWorkout("pl01", folders.path("data/myExercises/p.sptx"), false, false);
  planned->plan = "Plan 1";
  planned->ratioExercise = true;
  const QString plan = add(planned);
  TExerciseInfoView view = read(plan);
  // Nobody follows the plan: the favourite button instead.
  EXPECT_FALSE(view.showDone);
  EXPECT_TRUE(view.showFavourite);
  EXPECT_EQ(view.favourite.tag, "ADD_CODE:pl01");
  rider.currentPlan = "Plan 1";
  // The plan object has to exist before addDoneExercise() is called through the pointer further
  // down. Following a plan swaps the favourite button for the done button.
  rider.riderPlan = std::make_unique<TRiderPlan>();
  view = read(plan);
  EXPECT_TRUE(view.showDone);
  EXPECT_FALSE(view.showFavourite);
  EXPECT_EQ(view.done.caption, "Tick on");
  // Done workouts are recorded by the workout's own code, not by its grid code, and the button's
  // tag "INACT|pl01" carries that same code.
  rider.riderPlan->addDoneExercise("pl01", {}, 0, 0, 0);
  view = read(plan);
  EXPECT_EQ(view.done.caption, "Tick off");
  EXPECT_EQ(view.done.tag, "INACT|pl01");
  // A %FTP workout exports ZWO, an own one can be deleted.
  EXPECT_TRUE(view.showExport);
  EXPECT_EQ(view.exportCaption, "Export ZWO-file");
  EXPECT_TRUE(view.showDelete);

  // Watts: ERG; built in: not deletable.
  const QString builtIn = add(localWorkout("bi01", folders.path("app/exercises/noMedia/b.sptx"), false, false));
  view = read(builtIn);
  EXPECT_EQ(view.exportCaption, "Export ERG-file");
  EXPECT_FALSE(view.showDelete);
  // A route: no export.
  TExercise* route = localWorkout("gp01", folders.path("data/myExercises/g.sptx"), false, false);
  // A GPX file on the first sequence makes the workout a route. It is set before add(), so the
  // view is read from the finished workout.
  route->sequenceList[0]->gpxFilename = "route.gpx";
  view = read(add(route));
  EXPECT_FALSE(view.showExport);
  EXPECT_TRUE(view.showGroup);
}

TEST_F(Info, PictureOfADownloadComesFromTheContentHost) {
  EXPECT_EQ(TExerciseInfo::pictureAddress("{programData}\\downloads\\media\\freeMedia\\a.jpg",
                                          "https://content.example"),
            "https://content.example/downloads/media/freeMedia/a.jpg");
  // An address is formed just for paths below downloads: the placeholder gives way to the host and
  // backslashes become slashes. Another folder yields an empty address, not a wrong one.
  EXPECT_EQ(TExerciseInfo::pictureAddress("{programData}\\other\\a.jpg", "https://content.example"), "");
  auto* offer = new TCatalogueEntry;
  offer->code = "im01";
  offer->image = "{programData}\\downloads\\media\\freeMedia\\im01.jpg";
  const TExerciseInfoView view = read(add(offer));
  // The picture is given either as an address or as a file, so the file stays empty here.
  EXPECT_EQ(view.pictureUrl, "https://content.example/downloads/media/freeMedia/im01.jpg");
  EXPECT_TRUE(view.pictureFile.isEmpty());
}

// The picture the panel falls back to lies in the built program's installation
// folder, as the ride's start picture and the desktop link's icon do.
TEST(ExerciseInfo, TheDefaultPicturesAreShippedWithTheProgram) {
  // The data folder is found relative to the built program: a program in /x/bin gives
  // /x/bin/../share/spindora/. The trailing slash is needed because file names are appended
  // directly.
  const QString appPath = QFileInfo(SPINDORA_PROGRAM).absolutePath() + "/../share/spindora/";
  const QImage info(TExerciseInfo::defaultPicture(appPath));
  ASSERT_FALSE(info.isNull()) << TExerciseInfo::defaultPicture(appPath).toStdString();
  EXPECT_GE(info.width(), 640);
  EXPECT_FALSE(QImage(appPath + "images/Spindora.png").isNull());
}
