#pragma once
// A recording stand-in for the main window as the workout importers see it:
// it owns the current workout, keeps the riders and settings a test gives
// it, and writes every call into `calls` (posted texts into `infos` and
// `questions`), so tests check what the window was asked to do and in which
// order.

#include "../route_fixtures.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/workout/import/workout_import_context.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Base is the port the fake stands in for: the importers' port or one that
// extends it.
template <class Base = IWorkoutImportContext>
class TFakeImportContextFor : public Base {
public:
  struct TPosted {
    QString text;
    TImportInfoType type;
  };
  struct TQuestion {
    QString text;
    int yes;
    int no;
  };

  // ---- what the test sets up ----------------------------------------------
  std::unique_ptr<TRider> ownRider1;
  std::unique_ptr<TRider> ownRider2;
  bool tick1 = false;
  bool tick2 = false;
  int ftpEntry1 = -1;
  int ftpEntry2 = -1;
  QString exerciseDirectory = "/workouts";
  QString support = "support@example.org";
  bool bulk = false;
  TDateTime importDate = 0;
  QString importID;
  QMap<QString, QString> plannedDescriptions;
  QMap<QString, int> libraryRowsByCode;  // rows the library shows per code
  bool libraryOpens = true;               // opening the last row gives a workout
  bool downloadsVisible = false;

  // ---- what the importers did ---------------------------------------------
  std::unique_ptr<TExercise> current;
  QStringList calls;
  std::vector<TPosted> infos;
  std::vector<TQuestion> questions;
  QStringList modalResultObject;
  QString editorName;
  int editorMaxRatio = -1;
  double startPos = 0;
  bool simpleExercise = true;
  int freed = 0;
  int dropped = 0;

  TRider& makeRider(int nr, const QString& typeStr, int ftp) {
    auto rider = std::make_unique<TRider>();
    rider->typeStr = typeStr;
    rider->checkForNewRiderDetails(180, ftp, 750, 1800);
    TRider& ref = *rider;
    (nr == 1 ? ownRider1 : ownRider2) = std::move(rider);
    return ref;
  }
  // Replaces the current workout with a workout standing for a loaded one.
  TExercise& giveCurrent(const QString& name) {
    current = std::make_unique<TExercise>();
    current->name = name;
    return *current;
  }
  QStringList errorTexts() const {
    QStringList texts;
    for (const TPosted& info : infos)
      if (info.type == TImportInfoType::Error) texts << info.text;
    return texts;
  }
  bool called(const QString& name) const { return calls.contains(name); }

  // ---- the port ------------------------------------------------------------------
  void showInfo(const QString& info, TImportInfoType infoType) override {
    calls << "showInfo";
    infos.push_back({info, infoType});
  }
  void showQuestion(const QString& question, int yes, int no) override {
    calls << "showQuestion";
    questions.push_back({question, yes, no});
  }
  void setModalResultObject(const QStringList& playlist) override {
    calls << "setModalResultObject";
    modalResultObject = playlist;
  }
  void showHourglass() override { calls << "showHourglass"; }
  void hideHourglass() override { calls << "hideHourglass"; }
  void processMessages() override { calls << "processMessages"; }
  void pause(int milliseconds) override { calls << "pause " + QString::number(milliseconds); }

  TExercise* exercise() const override { return current.get(); }
  void freeExercise() override {
    calls << "freeExercise";
    ++freed;
    current.reset();
  }
  TExercise& newExercise() override {
    calls << "newExercise";
    current = std::make_unique<TExercise>();
    return *current;
  }
  void dropExercise() override {
    calls << "dropExercise";
    ++dropped;
    current.reset();
  }
  void resetSkipAndGroupState() override { calls << "resetSkipAndGroupState"; }
  void setStartPos(double pos) override { startPos = pos; }
  void setSimpleExercise(bool simple) override { simpleExercise = simple; }

  const TRider* rider1() const override { return ownRider1.get(); }
  const TRider* rider2() const override { return ownRider2.get(); }
  bool riderTicked(int riderNr) const override { return riderNr == 1 ? tick1 : tick2; }
  int ftp1() const override { return ftpEntry1; }
  int ftp2() const override { return ftpEntry2; }

  QString myExerciseDirectory() const override { return exerciseDirectory; }
  QString supportAddress() const override { return support; }

  bool inTrainingPeaksBulk() const override { return bulk; }
  TDateTime importExerciseDate() const override { return importDate; }
  QString lastWorkoutImportID() const override { return importID; }
  QString plannedWorkoutDescription(const QString& id) const override {
    return plannedDescriptions.value(id);
  }

  void selectEditorMaxRatio(int value) override { editorMaxRatio = value; }
  void setEditorName(const QString& name) override { editorName = name; }
  void resetMediaPlayer() override { calls << "resetMediaPlayer"; }
  void displayInitExercise(bool full, int a, int b) override {
    calls << QString("displayInitExercise %1 %2 %3").arg(full).arg(a).arg(b);
  }
  void showMediaSelector() override { calls << "showMediaSelector"; }
  // Not the importers' any more: the GPX port and the library adapter's window.
  void rearrangeQuickPanel() { calls << "rearrangeQuickPanel"; }

  int filterExercisesByCode(const QString& code) override {
    calls << "filterExercisesByCode " + code;
    return libraryRowsByCode.value(code, 0);
  }
  void openLastShownExercise() override {
    calls << "openLastShownExercise";
    if (libraryOpens) giveCurrent("from library");
  }
  bool downloadsOrWizardVisible() const override { return downloadsVisible; }
  void showWorkoutsPage() override { calls << "showWorkoutsPage"; }
};

using TFakeImportContext = TFakeImportContextFor<>;
