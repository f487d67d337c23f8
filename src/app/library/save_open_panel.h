#pragma once
// The in-window save/open panel pSaveOpen: every folder choice, file choice,
// open and save of the window's own files. The opener gives a mode, a
// title, a start folder, a proposed name, a filter and two follow-up codes;
// OK or Cancel closes the panel and runs exactly one follow-up, which its
// owner registered under the code (as answer rows are registered). A code
// nobody registered runs the common steps only. The grid is filled by the
// deferred-action worker (runDeferred), never in the handler that asks for
// it. Main thread only; TSaveOpenPanelWidget shows this state.

#include "ui/grid_model.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class TDirInfoList;

enum class TSaveOpenMode : int { SELECTDIR = 0, SELECTFILE = 1, SAVEFILE = 2, OPENFILE = 3 };

// What the panel needs of the window; empty hooks are skipped.
struct TSaveOpenHooks {
  // First of all when the panel opens: the window makes room for it (leaves
  // the split view, puts the exercise panel beside the pages, shown or
  // hidden as exercisePanelShown says for the OK code).
  std::function<void(int okCode)> opening;
  // Posts an information of the error type.
  std::function<void(const QString& text)> showError;
  // The mounted drives' root folders; empty: QStorageInfo's real volumes.
  std::function<QStringList()> drives;
  // The data root: the start folder when none is given.
  std::function<QString()> dataRoot;
  // The trainings folder ("MyTrainingsDirectory"): opening a training
  // (code 11) there shows no "..".
  std::function<QString()> trainingsFolder;
  // The columns Duration, Rider, Date and Workout of a training file (code
  // 11); empty: the file shows as a plain file row.
  std::function<QStringList(const QString& file)> trainingColumns;
  // The panel was opened or closed (the window disables its other panels).
  std::function<void(bool open)> panelShown;
  // Cancel with code 0 refreshes the player tab when it is active.
  std::function<void()> refreshPlayerTab;
  // The state changed; the widget shows it again.
  std::function<void()> changed;
};

class TSaveOpenPanel {
public:
  using TOkAction = std::function<void(const QString& folder, const QString& name)>;
  using TCancelAction = std::function<void()>;
  explicit TSaveOpenPanel(TSaveOpenHooks hooks = {});

  // The owners' follow-ups by code.
  void setOk(int code, TOkAction action) { okActions[code] = std::move(action); }
  void setCancel(int code, TCancelAction action) { cancelActions[code] = std::move(action); }

  // Whether the exercise panel shows above the panel while it is open for an
  // OK code: beside a save of a training, workout or playlist and the media
  // choices yes, beside opening a training no; other codes leave it as it is.
  static std::optional<bool> exercisePanelShown(int okCode);

  void ShowSaveOpen(TSaveOpenMode mode, const QString& title, const QString& folder,
                    const QString& filename, const QString& filter, int followUpOK,
                    int followUpCancel);
  // Asks for the grid of a folder at the worker's next run.
  void displaySaveOpenGrid(const QString& folder);
  // The deferred-action worker's step: fills a requested grid. True when it did.
  bool runDeferred();
  void doDisplaySaveOpenGrid(const QString& folder);

  // A click on a data row (0 = first row below the header). False when the
  // row was selected last time and is refused this once.
  bool sgSaveOpenSelectCell(int row);
  // Double click, a click on the row's action cell, touch gestures.
  void activateRow(int row);
  // The file-name edit changed.
  void setFilename(const QString& text);
  void chooseDrive(int index);
  void btSaveOpenOKClick();
  void btSaveOpenCancelClick();

  TGridModel& grid() { return sgSaveOpen; }
  int actionColumn() const { return sgSaveOpen.columnCount() - 1; }

  // The panel's state, as the widget shows it.
  bool visible = false;
  TSaveOpenMode saveOpenDialogMode = TSaveOpenMode::SELECTDIR;
  int saveOpenFollowUpOK = 0;
  int saveOpenFollowUpCancel = 0;
  QString saveOpenFileFilter;
  QString saveOpenLastSelection;
  QString saveOpenGridSelection;
  bool processDisplaySaveOpenGrid = false;
  int saveOpenLastSelectRow = -1;
  QString openBtText;
  QString saveOpenString;
  QString title;           // lSaveOpenInfo, "|" as line feeds
  QString folderLabel;     // lSaveOpenDir
  QString filename;        // eSaveOpenFilename
  bool filenameReadOnly = false;
  bool filenameShown = true;
  QString okCaption;
  bool okEnabled = false;
  QStringList drives;
  int selectedDrive = -1;

private:
  bool fileModes() const { return saveOpenDialogMode != TSaveOpenMode::SELECTDIR; }
  QString actionText() const;
  void setColumns();
  using TRows = QVector<QVector<QString>>;
  void addFolderRows(const TDirInfoList& folders, TRows& rows);
  void addFileRows(const QString& folder, TRows& rows);
  bool isFileRow(int row) const;
  void close();
  void notify();
  QString normalisedSaveName();

  TSaveOpenHooks hooks;
  TGridModel sgSaveOpen;
  std::map<int, TOkAction> okActions;
  std::map<int, TCancelAction> cancelActions;
};
