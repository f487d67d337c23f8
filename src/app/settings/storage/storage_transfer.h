#pragma once
// The storage page's file list (sgStorageFiles) and what its process
// buttons do: the copy/move list of one location against another, ticking
// whole folders, and copying, moving or deleting the ticked files with the
// files that belong to them (text files, known-media records, the workout
// beside its playlist). The clean-up scan shows its list here too. Every
// file goes through TSafeFileOps: nothing is overwritten, the first failure
// stops the run and leaves its source whole. Main thread only.

#include "ui/grid_model.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class TSafeFileOps;
class TStorageLocations;

struct TStorageTransferPorts {
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text)> showInfo;
  std::function<void(bool busy)> hourglass;
  // The text of the chosen language item (its language files stay home).
  std::function<QString()> language;
  // Lets the window paint the status line during a long run.
  std::function<void()> processMessages;
  // The page shows the fields again.
  std::function<void()> changed;
  // The clean-up list is built again (the refresh while it is shown).
  std::function<void()> runCleanUp;
};

// One row of the file list; cells[0] is unused (the check box).
struct TStorageFileRow {
  QStringList cells;
  bool checkBox = true;
};

class TStorageTransfer {
public:
  enum class TMode { copy, move, remove };

  TStorageTransfer(TStorageLocations& locations, TSafeFileOps& ops, TStorageTransferPorts ports);

  // Opening the page: no list, both process buttons disabled.
  void clear();
  // A copy/move link (column 6 or 7 of row 1..3) was clicked.
  void sgStorageCellButtonClick(int column, int row);
  // The refresh rebuilds the list that is shown.
  void refreshList();
  // The check box of a data row (0 = the page's row 1) changes.
  void sgStorageFilesCellCheckBoxClick(int row);
  void setTicked(int row, bool ticked);
  bool ticked(int row) const;
  // Process button: copy or move the ticked rows of the copy/move list, or
  // delete those of the clean-up list (move is ignored then).
  void btStorageProcessMoveClick(bool move);
  // The files a run handles, the ticked rows' files first.
  QStringList workList(TMode mode) const;

  // The clean-up list: header and rows replace what is shown.
  void showCleanUpList(const QStringList& header, const QVector<TStorageFileRow>& rows);

  TGridModel grid;  // sgStorageFiles
  QString tag;      // "copy": a copy/move list; "delete": the clean-up list
  QString processText;
  QString processHint;
  bool processEnabled = false;
  bool moveVisible = false;
  QString storageSourceDir;
  QString storageTargetDir;

private:
  bool buildCopyMoveList();
  void fill(const QStringList& header, const QVector<TStorageFileRow>& rows);
  void addCompanions(QStringList& list, const QString& file, TMode mode, int typeColumn,
                     int row) const;
  // The page's status line (shared with the location grid).
  void setStatus(const QString& text);
  void emitChanged();

  TStorageLocations& locations_;
  TSafeFileOps& ops_;
  TStorageTransferPorts ports_;
  QVector<int> ticks_;  // per data row: -1 no box, 0 unticked, 1 ticked
};
