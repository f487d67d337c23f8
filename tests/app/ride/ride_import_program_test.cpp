// A workout file the rider imports (ERG) through the ride's loader as the
// program wires it: the library takes the imported workout (held in memory
// until it is saved), the media selector is offered once the library holds
// it, answering "No" closes it and leaves the workout, its file and its
// playlists as they were; a batch import and a file that cannot be read
// offer nothing.

#include "ride_slots_rig.h"

#include "app/editor/view/media_selector_dialog.h"
#include "media/play_list.h"

#include <QFile>

#include <memory>

namespace {

class ImportOffersMedia : public RideOnSlots {
protected:
  void SetUp() override {
    RideOnSlots::SetUp();
    TLibrarySettings& s = library.settings();
    s.appPath = context.folders.appPath;
    s.appPathRef = context.folders.appPathRef;
    s.myExerciseDirectory = context.folders.appPathRef + "myExercises";
    QDir().mkpath(s.myExerciseDirectory);
    TMediaSelectorHooks hooks;
    hooks.autoMusic = [this] { ++autoMusic; };
    hooks.picked = [this](const QString&, const QString&) { ++picked; };
    hooks.closed = [this] { ++closed; };
    selector = new TfMediaSelector(window.get(), std::move(hooks));
    selector->hide();
    // As the program's editor media do: the selector over the window with
    // a local video long enough for the workout.
    ride->showMediaSelector = [this] {
      ++offers;
      workoutAtOffer = loader->exercise();
      selector->showRows("Name|Group|Duration|Size| | | ",
                         {{"Alps", "Video", "1:00:00", "1 GB", "", "P", "alps.mp4|3600"}});
    };
  }
  void addLinks(TRideProgram::TLinks& links) override {
    links.workout.ownWorkoutsFolder = [this] { return library.settings().myExerciseDirectory; };
  }
  QString copyOf(const QString& name) {
    const QString file = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(validationFile("workouts/over-unders.erg"), file));
    return file;
  }
  QPushButton* answer(const char* name) const { return selector->findChild<QPushButton*>(name); }

  TfMediaSelector* selector = nullptr;  // owned by the window
  int offers = 0, autoMusic = 0, picked = 0, closed = 0;
  const TExercise* workoutAtOffer = nullptr;
};

TEST_F(ImportOffersMedia, AChosenImportOffersTheSelectorAndNoLosesNothing) {
  ride->activate();
  const QString file = copyOf("over-unders.erg");
  const QByteArray bytes = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_TRUE(ride->loadWorkout(file, true)) << log().join("\n").toStdString();
  TExercise* imported = loader->exercise();
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(ride->state().exercise, imported);
  // Offered once (the import asks twice on the way), for the imported
  // workout, not the one before it.
  EXPECT_EQ(offers, 1);
  EXPECT_EQ(workoutAtOffer, imported);
  ASSERT_TRUE(selector->isVisible());
  EXPECT_TRUE(selector->firstStage());

  const int legs = imported->getLegCount();
  const int seconds = imported->getDuration();
  const QString playlist = imported->playlist;
  ASSERT_GT(seconds, 0);
  ASSERT_NE(answer("btAudioNoReady"), nullptr);
  answer("btAudioNoReady")->click();

  EXPECT_FALSE(selector->isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(autoMusic, 0);
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(loader->exercise(), imported);
  EXPECT_EQ(ride->state().exercise, imported);
  EXPECT_EQ(imported->getLegCount(), legs);
  EXPECT_EQ(imported->getDuration(), seconds);
  EXPECT_EQ(imported->playlist, playlist);
  EXPECT_FALSE(imported->containsVideo);
  QFile after(file);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(ImportOffersMedia, BatchImportsAndUnreadableFilesOfferNothing) {
  ride->activate();
  // A batch import (the start page's import and save) does not stop per file.
  ASSERT_TRUE(ride->loadWorkout(copyOf("batch.erg"), false));
  EXPECT_EQ(offers, 0);
  TExercise* kept = loader->exercise();
  ASSERT_NE(kept, nullptr);

  const QString bad = dir.filePath("broken.erg");
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n");
  out.close();
  EXPECT_FALSE(ride->loadWorkout(bad, true));
  EXPECT_EQ(offers, 0);
  EXPECT_FALSE(selector->isVisible());
  EXPECT_EQ(loader->exercise(), kept);
  // The ride takes the library's workout again on its next display tick.
  ride->displayTick();
  EXPECT_EQ(ride->state().exercise, kept);

  // The next chosen file offers again.
  ASSERT_TRUE(ride->loadWorkout(copyOf("chosen.erg"), true));
  EXPECT_EQ(offers, 1);
}

}  // namespace
