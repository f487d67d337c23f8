#pragma once
// The workout to ride until the exercise library takes over: a workout file
// (".sptx") is read, other formats (ERG, MRC, ZWO, the platforms' JSON) go
// through the workout importer; the result becomes the ride's workout and is
// prepared for riding. It is the importers' inputs and their window for
// that, and the route builder's inputs. Main thread only.

#include "app/library/workout_import_adapter.h"
#include "app/ride/ride_ports.h"
#include "model/workout/import/workout_import_context.h"

#include <functional>
#include <utility>

// The question panel's kind of an importer's message.
TInfoType rideInfoType(TImportInfoType type);

class TRideWorkoutLoader : public IWorkoutImportContext, public IWorkoutImportWindow {
public:
  struct TPorts {
    TRideState& state;
    TRideSettings& settings;
    TRidePosts& posts;
    std::function<bool(int rider)> riderTicked;
    // Prepares the new workout for riding (initExercise).
    std::function<void()> initExercise;
    // The folder of the rider's own workouts (route workouts go there).
    std::function<QString()> myExerciseDirectory;
    QString language;
  };
  explicit TRideWorkoutLoader(TPorts ports) : p(std::move(ports)) {}

  // Loads filename as the ride's workout; false (with a log line and the
  // importer's message) when it cannot be read. The workout that was loaded
  // before stays then.
  bool load(const QString& filename);
  // Whether the last load's import offered the media selector; the offer
  // is taken once. The import offers it before the library holds the new
  // workout, so whoever loads shows the selector once the workout is there.
  bool takeMediaOffer() { return std::exchange(mediaOffered_, false); }

  // ---- IWorkoutImportContext -------------------------------------------------------------
  const TRider* rider1() const override { return p.state.riders[0].rider; }
  const TRider* rider2() const override { return p.state.riders[1].rider; }
  bool riderTicked(int riderNr) const override;
  int ftp1() const override { return p.state.riders[0].ftp; }
  int ftp2() const override { return p.state.riders[1].ftp; }
  QString myExerciseDirectory() const override {
    return p.myExerciseDirectory ? p.myExerciseDirectory() : QString();
  }
  QString supportAddress() const override { return {}; }
  bool inTrainingPeaksBulk() const override { return false; }
  TDateTime importExerciseDate() const override { return 0; }
  QString lastWorkoutImportID() const override { return {}; }
  QString plannedWorkoutDescription(const QString&) const override { return {}; }
  int libraryRowsWithCode(const QString&) const override { return 0; }

  // ---- IWorkoutImportWindow --------------------------------------------------------------
  void showInfo(const QString& info, TImportInfoType infoType) override;
  void hideHourglass() override {}
  void pause(int) override {}
  TExercise* exercise() const override { return p.state.exercise; }
  void freeExercise() override;
  void adoptExercise(std::unique_ptr<TExercise> exercise) override;
  void resetSkipAndGroupState() override { p.state.skipCurSeqNr = 0; }
  void setStartPos(double) override {}
  void setSimpleExercise(bool simple) override { p.state.simpleExercise = simple; }
  void selectEditorMaxRatio(int) override {}
  void setEditorName(const QString&) override {}
  void resetMediaPlayer() override {}
  void displayInitExercise(bool, int, int) override {}
  void showMediaSelector() override { mediaOffered_ = true; }
  void rearrangeQuickPanel() override {}
  int filterExercisesByCode(const QString&) override { return 0; }
  void openLastShownExercise() override {}
  bool downloadsOrWizardVisible() const override { return false; }
  void showWorkoutsPage() override {}

private:
  TPorts p;
  bool mediaOffered_ = false;
};
