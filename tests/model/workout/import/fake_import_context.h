#pragma once
// A recording stand-in for the program as the workout importers see it: it
// keeps the riders and settings a test gives them and, as the window of the
// import adapter or of the route adapter, owns the current workout and
// writes every call into `calls` (posted texts into `infos` and
// `questions`), so tests check what the window was asked to do and in which
// order. Its methods override those of whichever ports it stands in for.

#include "../route_fixtures.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "model/workout/import/import_steps.h"
#include "model/workout/import/workout_import_context.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>

// Base and More are the ports the fake stands in for: the importers' inputs
// or a port that extends them, and the window ports of the app tests.
template <class Base = IWorkoutImportContext, class... More>
class TFakeImportContextFor : public Base, public More... {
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
    for (const TPosted& info : posted())
      if (info.type == TImportInfoType::Error) texts << info.text;
    return texts;
  }
  bool called(const QString& name) const { return calls.contains(name); }

  // The record of readers called on their own: what they post counts as
  // posted here, after what the window was given.
  TImportRecord* watched = nullptr;
  std::vector<TPosted> posted() const {
    std::vector<TPosted> all = infos;
    if (watched)
      for (const TImportMessage& message : watched->messages) all.push_back({message.text, message.type});
    return all;
  }
  void clearInfos() {
    infos.clear();
    if (watched) watched->messages.clear();
  }

  // ---- the importers' inputs ------------------------------------------------------
  const TRider* rider1() const { return ownRider1.get(); }
  const TRider* rider2() const { return ownRider2.get(); }
  bool riderTicked(int riderNr) const { return riderNr == 1 ? tick1 : tick2; }
  int ftp1() const { return ftpEntry1; }
  int ftp2() const { return ftpEntry2; }

  QString myExerciseDirectory() const { return exerciseDirectory; }
  QString supportAddress() const { return support; }

  bool inTrainingPeaksBulk() const { return bulk; }
  TDateTime importExerciseDate() const { return importDate; }
  QString lastWorkoutImportID() const { return importID; }
  QString plannedWorkoutDescription(const QString& id) const {
    return plannedDescriptions.value(id);
  }
  int libraryRowsWithCode(const QString& code) const { return libraryRowsByCode.value(code, 0); }

  // ---- the window ------------------------------------------------------------------
  void showInfo(const QString& info, TImportInfoType infoType) {
    calls << "showInfo";
    infos.push_back({info, infoType});
  }
  void showQuestion(const QString& question, int yes, int no, std::any object) {
    calls << "showQuestion";
    questions.push_back({question, yes, no});
    if (const auto* playlist = std::any_cast<QStringList>(&object)) modalResultObject = *playlist;
  }
  void showHourglass() { calls << "showHourglass"; }
  void hideHourglass() { calls << "hideHourglass"; }
  void pause(int milliseconds) { calls << "pause " + QString::number(milliseconds); }

  TExercise* exercise() const { return current.get(); }
  void freeExercise() {
    calls << "freeExercise";
    ++freed;
    current.reset();
  }
  void adoptExercise(std::unique_ptr<TExercise> exercise) {
    calls << "adoptExercise";
    current = std::move(exercise);
  }
  // A new empty workout for a reader called on its own; the window's
  // current one in the route tests.
  TExercise& newExercise() {
    current = std::make_unique<TExercise>();
    return *current;
  }
  void resetSkipAndGroupState() { calls << "resetSkipAndGroupState"; }
  void setStartPos(double pos) { startPos = pos; }
  void setSimpleExercise(bool simple) { simpleExercise = simple; }

  void selectEditorMaxRatio(int value) { editorMaxRatio = value; }
  void setEditorName(const QString& name) { editorName = name; }
  void resetMediaPlayer() { calls << "resetMediaPlayer"; }
  void displayInitExercise(bool full, int a, int b) {
    calls << QString("displayInitExercise %1 %2 %3").arg(full).arg(a).arg(b);
  }
  void showMediaSelector() { calls << "showMediaSelector"; }
  void rearrangeQuickPanel() { calls << "rearrangeQuickPanel"; }

  int filterExercisesByCode(const QString& code) {
    calls << "filterExercisesByCode " + code;
    return libraryRowsByCode.value(code, 0);
  }
  void openLastShownExercise() {
    calls << "openLastShownExercise";
    if (libraryOpens) giveCurrent("from library");
  }
  bool downloadsOrWizardVisible() const { return downloadsVisible; }
  void showWorkoutsPage() { calls << "showWorkoutsPage"; }
};

using TFakeImportContext = TFakeImportContextFor<>;
