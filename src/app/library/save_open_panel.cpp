/*
 * Holds the state and logic of a save/open panel without drawing anything. ShowSaveOpen stores the
 * mode, filter and follow-up codes and requests a folder; runDeferred later fills the grid from
 * that request. Clicks on rows change filename and folderLabel or request another folder, and OK
 * or Cancel closes the panel and looks up the follow-up by its code. The mode and the OK code
 * together decide the column layout, which the row builders, isFileRow and the widget's column
 * sizing all rely on. State changes are reported through notify.
 */
#include "app/library/save_open_panel.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

QString withDelimiter(const QString& folder) { return TFileUtils::adjustDir(folder); }

// The roots of the real, mounted file systems.
QStringList mountedDrives() {
  // File systems kept in memory, layered over others or packed as images are left out, as are
  // volumes that are not ready. A root mounted more than once is listed once.
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QByteArray type = volume.fileSystemType();
    if (type == "tmpfs" || type == "devtmpfs" || type == "overlay" || type == "squashfs") continue;
    roots << withDelimiter(volume.rootPath());
  }
  roots.removeDuplicates();
  return roots;
}

// Decoded as UTF-8 because a caption may hold a character outside ASCII, as "Can´t open the
// following path:" does.
QString text(int id, const char* english) { return translation::get(id, QString::fromUtf8(english)); }

}  // namespace

TSaveOpenPanel::TSaveOpenPanel(TSaveOpenHooks hooks) : hooks(std::move(hooks)) {}

void TSaveOpenPanel::notify() {
  if (hooks.changed) hooks.changed();
}

// Caption of the action cell in file rows; folder rows show "Select" in every mode.
QString TSaveOpenPanel::actionText() const {
  switch (saveOpenDialogMode) {
    case TSaveOpenMode::SAVEFILE: return text(1068, "Save");
    case TSaveOpenMode::OPENFILE: return text(1027, "Open");
    default: return text(1012, "Select");
  }
}

// Three answers: code 8 gives true, code 11 gives false, and a code such as 12 gives nullopt,
// which means leave the exercise panel alone.
std::optional<bool> TSaveOpenPanel::exercisePanelShown(int okCode) {
  if ((okCode >= 6 && okCode <= 10) || (okCode >= 16 && okCode <= 18) || okCode == 21 ||
      okCode == 26 || okCode == 27)
    return true;
  if (okCode == 11) return false;
  return std::nullopt;
}

void TSaveOpenPanel::ShowSaveOpen(TSaveOpenMode mode, const QString& titleText,
                                  const QString& folderIn, const QString& name,
                                  const QString& filter, int followUpOK, int followUpCancel) {
  if (hooks.opening) hooks.opening(followUpOK);
  saveOpenLastSelectRow = -1;
  drives = hooks.drives ? hooks.drives() : mountedDrives();
  mlog::info("ShowSaveOpen(" + QString::number(followUpOK) + "/" + QString::number(followUpCancel) +
             "): " + titleText + "|" + folderIn + "|" + name + "|" + filter + "|" +
             QString::number(drives.size()));
  QString folder = folderIn;
  // A missing folder is kept only for SELECTDIR, which creates it further down. The file modes
  // fall back to the data root, or to the home folder without that hook.
  if (folder.isEmpty() || (mode != TSaveOpenMode::SELECTDIR && !QFileInfo(folder).isDir()))
    folder = hooks.dataRoot ? hooks.dataRoot() : QDir::homePath();
  // Compared without regard to case. With the drives "/" and "/media/usb/", the folder
  // "/media/usb/rides" first selects index 0, then index 1 because that root is longer. It stays
  // -1 when no root matches.
  selectedDrive = -1;
  for (int i = 0; i < drives.size(); ++i) {
    // The longest root that begins the folder is its drive.
    if (folder.toLower().startsWith(drives[i].toLower()) &&
        (selectedDrive < 0 || drives[i].size() > drives[selectedDrive].size()))
      selectedDrive = i;
  }
  title = QString(titleText).replace(u'|', u'\n');
  folderLabel = folder;
  // Mode, codes and filter must be stored before setFilename and setColumns run, since both read
  // them.
  saveOpenDialogMode = mode;
  saveOpenFollowUpOK = followUpOK;
  saveOpenFollowUpCancel = followUpCancel;
  saveOpenFileFilter = filter;
  mlog::info("process Grid for saveOpenMode: " + QString::number(static_cast<int>(mode)));
  if (mode == TSaveOpenMode::SELECTDIR) {
    // setFilename leaves okCaption alone in SELECTDIR mode, so the caption is set here. In the
    // file modes it copies openBtText, which therefore has to be set before that call.
    okCaption = openBtText = text(1014, "Select Directory");
    filenameShown = false;
    // A missing folder to choose is made, with every missing level.
    TFileUtils::checkDirSequence(folder);
  } else {
    filenameShown = true;
    filenameReadOnly = mode != TSaveOpenMode::SAVEFILE;
    if (mode == TSaveOpenMode::SELECTFILE) openBtText = text(1015, "Select File");
    else if (mode == TSaveOpenMode::OPENFILE) openBtText = text(1016, "Open File");
    else if (followUpOK == 7 || followUpOK == 8) openBtText = text(1285, "Save Result");
    else openBtText = text(1017, "Save File");
    mlog::info("process grid for saveOpenFollowUpOK: " + QString::number(followUpOK));
  }
  setFilename(name);
  setColumns();
  mlog::info("next step: displaySaveOpenGrid");
  // Only records the request. Until the worker runs, the grid has its new columns but no rows.
  displaySaveOpenGrid(folder);
  visible = true;
  if (hooks.panelShown) hooks.panelShown(true);
  mlog::info("finish: displaySaveOpenGrid");
  notify();
}

// Lays out 6, 3 or 2 columns and drops all rows. The last column is the action and gets no header.
// TSaveOpenPanelWidget::sizeColumns tells the layouts apart by their column count, so both must
// change together.
void TSaveOpenPanel::setColumns() {
  const QString name = fileModes() ? QStringLiteral("Directory/File Name")
                                   : text(1077, "Directory Name");
  if (fileModes() && saveOpenFollowUpOK == 11) {
    sgSaveOpen.reset(0, 6);
    sgSaveOpen.setHeader(1, text(1024, "Duration"));
    sgSaveOpen.setHeader(2, QStringLiteral("Rider"));
    sgSaveOpen.setHeader(3, text(1118, "Date"));
    sgSaveOpen.setHeader(4, QStringLiteral("Exercise"));
  } else if (fileModes() || !saveOpenFileFilter.isEmpty()) {
    sgSaveOpen.reset(0, 3);
    sgSaveOpen.setHeader(1, text(1078, "FileCount") + " (" + saveOpenFileFilter + ")");
  } else {
    sgSaveOpen.reset(0, 2);
  }
  sgSaveOpen.setHeader(0, name);
}

// Only one request is held: a second one before the worker's next run replaces the first.
void TSaveOpenPanel::displaySaveOpenGrid(const QString& folder) {
  saveOpenGridSelection = folder;
  processDisplaySaveOpenGrid = true;
}

bool TSaveOpenPanel::runDeferred() {
  if (!processDisplaySaveOpenGrid) return false;
  // Cleared before the fill, so a request made while the grid is being filled survives for the
  // next run.
  processDisplaySaveOpenGrid = false;
  doDisplaySaveOpenGrid(saveOpenGridSelection);
  return true;
}

void TSaveOpenPanel::doDisplaySaveOpenGrid(const QString& folder) {
  mlog::info("doDisplaySaveOpenGrid: " + folder);
  if (folder.isEmpty()) return;
  std::unique_ptr<TDirInfoList> folders;
  try {
    const QFileInfo info(TFileUtils::adjustFilenameToOS(folder));
    if (!info.isDir()) throw EFileError("not a folder");
    if (!info.isReadable() || !QDir(info.filePath()).isReadable()) throw EFileError("no access");
    folders = TFileUtils::getDirectories(folder, saveOpenFileFilter);
  } catch (const std::exception& e) {
    // The grid keeps what it showed.
    if (hooks.showError)
      hooks.showError(text(2294, "Can´t open the following path:") + " " + folder + " " +
                      QString::fromUtf8(e.what()));
    return;
  }
  // Set only once the folder could be read, and before addFolderRows, which compares it with the
  // trainings folder.
  saveOpenLastSelection = folder;
  folderLabel = folder;
  // Restores the plain headers first; the row builders append counts to them, which would
  // otherwise pile up from folder to folder.
  setColumns();
  TRows rows;
  addFolderRows(*folders, rows);
  if (fileModes()) addFileRows(folder, rows);
  const int columns = sgSaveOpen.columnCount();
  // The headers, now with their counts, are saved and put back around the reset that makes room
  // for the rows.
  QVector<QString> headers;
  for (int c = 0; c < columns; ++c) headers << sgSaveOpen.header(c);
  sgSaveOpen.reset(static_cast<int>(rows.size()), columns);
  for (int c = 0; c < columns; ++c) sgSaveOpen.setHeader(c, headers[c]);
  for (int row = 0; row < rows.size(); ++row)
    for (int c = 0; c < columns; ++c) sgSaveOpen.setCell(row, c, rows[row][c]);
  // The action texts read as links: centred, bold, underlined, in the accent colour.
  sgSaveOpen.setColumnLook(columns - 1, {QColor::fromRgba(0xFFDF2D8E),
                                         Qt::AlignCenter, true, true});
  saveOpenLastSelectRow = -1;
  // The name survives a change of folder, so OK stays on when one is set. Without a name it waits
  // for a row to be selected.
  okEnabled = !filename.isEmpty();
  mlog::info("doDisplaySaveOpenGrid: finished: " + folder);
  notify();
}

void TSaveOpenPanel::addFolderRows(const TDirInfoList& folders, TRows& rows) {
  const int columns = sgSaveOpen.columnCount();
  // Both sides pass through withDelimiter, so a closing separator on just one of them does not
  // matter.
  const bool trainingsHome =
      fileModes() && saveOpenFollowUpOK == 11 && hooks.trainingsFolder &&
      withDelimiter(hooks.trainingsFolder()) == withDelimiter(saveOpenLastSelection);
  for (const auto& dir : folders) {
    const QString count =
        dir->fileCount >= 0 ? TStringUtils::IntToStrFormated(dir->fileCount) : QString();
    if (dir->name == QLatin1String(".")) {
      // The "." entry carries the count of the shown folder itself. It becomes part of the header
      // instead of a row: "FileCount (*.gpx)" with 12 files reads "FileCount (*.gpx) (12)".
      if (!fileModes() && dir->fileCount >= 0 && columns == 3)
        sgSaveOpen.setHeader(1, sgSaveOpen.header(1) + " (" + count + ")");
      continue;
    }
    // Trainings are opened from inside their own folder.
    if (dir->name == QLatin1String("..") && trainingsHome) continue;
    QVector<QString> cells(columns);
    cells[0] = dir->name;
    // In the file modes the "d" marks a folder for isFileRow: 12 files give "d-12", and a negative
    // count, meaning none is known, gives "d". SELECTDIR shows the bare count. With two columns,
    // cell 1 is the action cell and is left to the line below.
    if (columns > 2)
      cells[1] = fileModes() ? (dir->fileCount >= 0 ? "d-" + count : QStringLiteral("d")) : count;
    cells[columns - 1] = text(1012, "Select");
    rows << cells;
  }
}

void TSaveOpenPanel::addFileRows(const QString& folder, TRows& rows) {
  const int columns = sgSaveOpen.columnCount();
  TFileInfoList files;
  TFileUtils::getFileList(files, withDelimiter(folder), saveOpenFileFilter, true);
  files.sort(saveOpenFollowUpOK == 11 ? TFileInfoList::ComparerDESCDate : TFileInfoList::ComparerASC);
  QString header = sgSaveOpen.header(1);
  // Cuts the filter off the header and puts the number of files there: "FileCount (*.gpx)" becomes
  // "FileCount (12)". For trainings, "Duration" becomes "Duration (12)".
  const qsizetype at = header.indexOf(QLatin1String(" ("));
  if (at >= 0) header = header.left(at);
  sgSaveOpen.setHeader(1, header + " (" + QString::number(files.size()) + ")");
  for (const auto& file : files) {
    QVector<QString> cells(columns);
    cells[0] = file->name;
    cells[1] = QStringLiteral("f");
    if (saveOpenFollowUpOK == 11 && hooks.trainingColumns) {
      const QStringList values = hooks.trainingColumns(file->getFilename());
      // Values fill cells 1 to 4 of the six columns and stop short of the action cell. The first
      // one replaces the "f"; an empty list leaves it, so the row still counts as a file.
      for (int c = 0; c < values.size() && c + 1 < columns - 1; ++c) cells[c + 1] = values[c];
    }
    cells[columns - 1] = actionText();
    rows << cells;
  }
}

// Tells file rows from folder rows by cell 1. With two columns that cell holds the action text, so
// no row is a file. A training's duration such as "1:05:00" is recognised by its colon, and an
// empty cell also means a file, since folder rows in the file modes start with "d".
bool TSaveOpenPanel::isFileRow(int row) const {
  const QString kind = sgSaveOpen.cell(row, 1);
  if (sgSaveOpen.columnCount() == 2) return false;
  if (saveOpenFollowUpOK == 11 && kind.contains(u':')) return true;
  return kind.isEmpty() || kind == QLatin1String("f");
}

bool TSaveOpenPanel::sgSaveOpenSelectCell(int row) {
  if (row < 0 || row >= sgSaveOpen.rowCount()) return false;
  // Clicking row 3 three times returns true, false, true, because the refusal forgets the row.
  if (row == saveOpenLastSelectRow) {
    // A second click on the same row is the first half of a double click.
    saveOpenLastSelectRow = -1;
    return false;
  }
  saveOpenLastSelectRow = row;
  const QString name = sgSaveOpen.cell(row, 0);
  if (!fileModes()) {
    // ".." stands for the folder above the one shown.
    folderLabel = name == QLatin1String("..") ? TFileUtils::removeOneDir(saveOpenLastSelection)
                                              : name;
  } else if (isFileRow(row)) {
    setFilename(name);
    folderLabel = saveOpenLastSelection;
  } else if (name != QLatin1String("..")) {
    setFilename(QString());
    folderLabel = name;
  }
  // Comes after setFilename, which switches OK off for an empty name in SAVEFILE mode; a selected
  // folder can still be confirmed.
  okEnabled = true;
  notify();
  return true;
}

void TSaveOpenPanel::activateRow(int row) {
  if (row < 0 || row >= sgSaveOpen.rowCount()) return;
  const QString name = sgSaveOpen.cell(row, 0);
  if (name == QLatin1String(".")) return;
  if (name == QLatin1String("..")) {
    displaySaveOpenGrid(TFileUtils::removeOneDir(saveOpenLastSelection));
  } else if (fileModes() && isFileRow(row)) {
    if (!filename.isEmpty()) btSaveOpenOKClick();
  } else {
    // The name cell is used as the folder path itself; nothing is joined to it.
    displaySaveOpenGrid(name);
  }
}

// Reached from the widget's edit as well as from this class. Only SAVEFILE ties OK to the name;
// the other modes keep okEnabled as it is.
void TSaveOpenPanel::setFilename(const QString& textIn) {
  filename = textIn;
  if (saveOpenDialogMode == TSaveOpenMode::SAVEFILE) okEnabled = !filename.isEmpty();
  if (fileModes()) okCaption = filename.isEmpty() ? text(1014, "Select Directory") : openBtText;
  notify();
}

void TSaveOpenPanel::chooseDrive(int index) {
  if (index < 0 || index >= drives.size()) return;
  selectedDrive = index;
  displaySaveOpenGrid(drives[index]);
}

// Does not notify; the callers do so once the rest of their state is set.
void TSaveOpenPanel::close() {
  visible = false;
  if (hooks.panelShown) hooks.panelShown(false);
}

// Splits folders off the typed name, moves them into folderLabel and creates that folder.
// "/runs/may/a.fit" becomes "runs\may\a.fit"; the last separator is at 8, so folderLabel gains
// "runs/may" and "a.fit" is returned. Only this last part goes through the file name conversion.
QString TSaveOpenPanel::normalisedSaveName() {
  QString name = filename;
  name.replace(u'/', u'\\');
  while (name.startsWith(u'\\')) name.remove(0, 1);
  const qsizetype last = name.lastIndexOf(u'\\');
  if (last >= 0) {
    // "sub\name" saves into the sub-folder of the folder shown.
    QString sub = name.left(last);
    sub.replace(u'\\', u'/');
    folderLabel = withDelimiter(folderLabel) + sub;
    name = name.mid(last + 1);
  }
  const QString safe = TStringUtils::getStringForFilenameX(name);
  if (safe != name) {
    mlog::info("Filename bef: " + name);
    name = safe;
    mlog::info("Filename now: " + name);
  }
  QDir().mkpath(TFileUtils::adjustFilenameToOS(folderLabel));
  return name;
}

void TSaveOpenPanel::btSaveOpenOKClick() {
  // One press runs one follow-up: OK is off from now until the next opening.
  if (!visible || !okEnabled) return;
  mlog::info("SaveOpenOK " + QString::number(saveOpenFollowUpOK));
  okEnabled = false;
  close();
  // Must run before folder is read below, because it may extend folderLabel.
  if (saveOpenDialogMode == TSaveOpenMode::SAVEFILE) filename = normalisedSaveName();
  // Code, folder and name are copied before any outside code runs: a follow-up may call
  // ShowSaveOpen again, which overwrites these fields.
  const int code = saveOpenFollowUpOK;
  const QString folder = withDelimiter(folderLabel);
  const QString name = filename;
  notify();
  const auto action = okActions.find(code);
  if (action != okActions.end() && action->second) action->second(folder, name);
}

void TSaveOpenPanel::btSaveOpenCancelClick() {
  if (!visible) return;
  mlog::info("SaveOpenCancel " + QString::number(saveOpenFollowUpCancel));
  okEnabled = false;
  close();
  const int code = saveOpenFollowUpCancel;
  notify();
  // Code 0 stands for no owner's follow-up: the player tab is refreshed and cancelActions is not
  // searched.
  if (code == 0) {
    if (hooks.refreshPlayerTab) hooks.refreshPlayerTab();
    return;
  }
  const auto action = cancelActions.find(code);
  if (action != cancelActions.end() && action->second) action->second();
}
