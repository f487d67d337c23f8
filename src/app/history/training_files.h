#pragma once
// The trainings page's file buttons: Open (the open-training panel, or the
// question whether to create a missing trainings folder; with Ctrl a TCX
// file's statistics), Delete (the question whose Yes removes the loaded
// training's files), Export (the shown training's TCX and FIT files into a
// folder for a manual upload, or by mail to its rider) and the laps grid's
// "Export CSV". File choices go through the window's save/open panel; each
// export remembers what it offered until the panel's OK.
//
// Main thread only.

#include "app/history/training_header.h"
#include "app/history/training_selection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class ITrainingDeviceList;
class TRider;
class TSaveOpenPanel;
class TTraining;
class TTrainingStore;

// The panel's follow-ups of the exports and of the TCX statistics.
enum TTrainingFileCode {
  kReadTcxStatistics = 1104,
  kExportTrainingFiles = 1105,
  kExportTrainingCsv = 1107,
};

// Questions of the file buttons (their answers are rows of the shell).
enum TTrainingFileQuestion { kDeleteTrainingYes = 5, kCreateTrainingsFolder = 13 };

struct TTrainingFilesHooks {
  std::function<TSelectionRider(int index)> rider;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showError;
  // The common work of a tab switch before the open panel shows.
  std::function<void()> tabClickCheck;
  // The user's downloads folder.
  std::function<QString()> downloadsFolder;
  // The configuration's "TCX by mail".
  std::function<bool()> exportByMail;
  // The reply-to address of export mails (the product's mailbox).
  std::function<QString()> replyTo;
  // The header's edits (taken into the loaded training before an export saves it).
  std::function<TTrainingEdits()> edits;
  std::function<QDate()> today = [] { return QDate::currentDate(); };
  const ITrainingDeviceList* devices = nullptr;
};

class TTrainingFiles {
public:
  TTrainingFiles(TTrainingStore& store, TTrainingSelection& selection, TSaveOpenPanel& panel,
                 TTrainingFilesHooks hooks);
  ~TTrainingFiles();
  TTrainingFiles(const TTrainingFiles&) = delete;
  TTrainingFiles& operator=(const TTrainingFiles&) = delete;

  void btTrainingsOpenClick(bool ctrlHeld);
  void btTrainingsDeleteClick();
  void btTrainingsToDownloadClick();
  void exportTrainingCSV();

  // The panel's OK of the exports (folder with its delimiter, chosen name).
  void exportFilesTo(const QString& folder, const QString& name);
  void writeCsv(const QString& folder, const QString& name);

  // The training Export and the CSV work on: rider 1's or rider 2's while
  // chosen and taking part, else the loaded one; index -1 for the loaded.
  TTraining* exportedTraining(int& riderIndex) const;

private:
  void mailFiles(TTraining& training, const QString& tcx, const QString& fit,
                 const QString& garminFit);
  TRider* riderOf(const TTraining& training) const;

  TTrainingStore& store;
  TTrainingSelection& selection;
  TSaveOpenPanel& panel;
  TTrainingFilesHooks hooks;
  // What Export offered: the training's own TCX name, its reworked copy, the FIT files.
  struct TPendingExport {
    QString tcx, reworked, fit, garminFit;
  } pending;
  QStringList pendingCsv;
};
