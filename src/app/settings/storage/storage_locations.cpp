/*
 * Runs the storage page's grid with the data folder in row 1 and the two alternative paths in rows
 * 2 and 3, and writes the user's choices into the start settings. Methods count rows from 1 but
 * the grid's cells from 0, hence the many "row - 1"; the stored device numbers count from 0 too,
 * with 0 for the data folder. tiStorageClick builds the grid from the settings, and
 * sgStorageCellClick handles the clicks in it. The folder dialog and the drive search both set a
 * path through setExternalStoragePath, which refuses overlapping folders and then renews links and
 * sizes. A port that isn't set is skipped.
 */
#include "app/settings/storage/storage_locations.h"

#include "app/settings/storage/volume_provider.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/integer_utils.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <numeric>

namespace {

constexpr int kStorageColumns = 10;

QString storageText(int id, const char* text) { return translation::get(id, QString::fromUtf8(text)); }

QString storageRowName(int row) {
  switch (row) {
    case 1: return storageText(1042, "Standard-Path");
    case 2: return storageText(1043, "Alt-Path 1");
    default: return storageText(1044, "Alt-Path 2");
  }
}

// Absolute, cleaned, with a trailing "/": the form the nesting test compares.
QString storageCleanDir(const QString& folder) {
  QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  if (!clean.endsWith('/')) clean += '/';
  return clean;
}

// Equal folders count as nested here, which is how the same folder is kept from being used twice.
// An empty path clashes with nothing, so an unset alternative path never causes a refusal.
bool storageNested(const QString& a, const QString& b) {
  if (a.trimmed().isEmpty() || b.trimmed().isEmpty()) return false;
  const QString x = storageCleanDir(a);
  const QString y = storageCleanDir(b);
  return x.startsWith(y) || y.startsWith(x);
}

}  // namespace

// Groups digits the German way whatever the system's language: 12345 gives "12.345".
QString storageCount(qint64 value) {
  QLocale german(QLocale::German);
  return german.toString(value);
}

TStorageLocations::TStorageLocations(TStorageStartSettings& storage, const QString& appPath,
                                     const QString& appPathRef, IVolumeProvider& volumes,
                                     TStorageLocationPorts ports)
    : storage_(storage), appPath_(appPath), appPathRef_(appPathRef), volumes_(volumes),
      ports_(std::move(ports)) {
  grid.reset(3, kStorageColumns);
  searchEnabled = storage_.storageSearchEnabled();
}

void TStorageLocations::emitChanged() {
  if (ports_.changed) ports_.changed();
}

// Any row but 2 gives the second alternative path, so callers let only rows 2 and 3 through. The
// reference leads into the settings; writing to it changes them.
QString& TStorageLocations::field(int row) {
  return row == 2 ? storage_.externalDevice1 : storage_.externalDevice2;
}

QString TStorageLocations::rowFolder(int row) const {
  switch (row) {
    case 1: return appPathRef_;
    case 2: return storage_.externalDevice1;
    case 3: return storage_.externalDevice2;
    default: return {};
  }
}

void TStorageLocations::tiStorageClick() {
  mlog::info("tiStorageClick");
  // Announced before the sizes are read, so the page can show the text during the work.
  lStorage = storageText(1045, "Read infos");
  emitChanged();
  grid.reset(3, kStorageColumns);
  grid.setHeader(1, storageText(1038, "Directory"));
  grid.setHeader(4, storageText(1039, "used mem"));
  grid.setHeader(5, storageText(1040, "free mem"));
  grid.setHeader(6, storageText(1046, "Copy/Move to"));
  grid.setHeader(8, storageText(1047, "Download Exercises to"));
  grid.setHeader(9, storageText(1048, "Media-Files to"));
  for (int row = 1; row <= 3; ++row) {
    const int r = row - 1;
    grid.setCell(r, 0, storageRowName(row));
    grid.setCell(r, 1, rowFolder(row));
    if (row > 1) {
      grid.setPicture(r, 2, rowFolder(row).isEmpty() ? QString() : QStringLiteral("Delete4"));
      grid.setPicture(r, 3, QStringLiteral("Search"));
    }
    // Holds the place until btStorageRefreshClick at the end of this method writes the real sizes.
    const QString unknown = rowFolder(row).isEmpty() ? QString() : QStringLiteral("???");
    grid.setCell(r, 4, unknown);
    grid.setCell(r, 5, unknown);
  }
  // Devices 0 to 2 are stored, rows 1 to 3 are marked.
  writeMarks(8, storage_.downloadDeviceE + 1);
  writeMarks(9, storage_.downloadDeviceM + 1);
  searchEnabled = storage_.storageSearchEnabled();
  setStorageCopyMoveLinks();
  btStorageRefreshClick();
  emitChanged();
}

// "Checked" on the chosen row, "Unchecked" on every other row with a folder.
void TStorageLocations::writeMarks(int column, int chosenRow) {
  for (int row = 1; row <= 3; ++row) {
    QString picture;
    // A row without a folder gets no picture, even when it is the chosen one.
    if (!rowFolder(row).isEmpty())
      picture = row == chosenRow ? QStringLiteral("Checked") : QStringLiteral("Unchecked");
    grid.setPicture(row - 1, column, picture);
  }
}

void TStorageLocations::writeSizes(int row) {
  const QString folder = rowFolder(row);
  const int r = row - 1;
  if (folder.isEmpty()) {
    grid.setCell(r, 4, {});
    grid.setCell(r, 5, {});
    return;
  }
  // A set path can be absent, such as a stick that was pulled out; it keeps its row and its
  // setting.
  if (!QFileInfo(folder).isDir()) {
    grid.setCell(r, 4, storageText(1041, "not found"));
    grid.setCell(r, 5, storageText(1041, "not found"));
    return;
  }
  qint64 free = volumes_.freeBytes(folder);
  // A negative number is taken as no answer from the volume provider, and the free space is asked
  // for another way.
  if (free < 0) free = TFileUtils::getDiskFree(folder);
  grid.setCell(r, 4, TStringUtils::getFileSizeStringExt(TFileUtils::getDirSize(folder, true), 2));
  grid.setCell(r, 5, TStringUtils::getFileSizeStringExt(free, 2));
}

void TStorageLocations::btStorageRefreshClick() {
  if (ports_.hourglass) ports_.hourglass(true);
  for (int row = 1; row <= 3; ++row) writeSizes(row);
  if (ports_.refreshFileList) ports_.refreshFileList();
  if (ports_.hourglass) ports_.hourglass(false);
  emitChanged();
}

// Columns 6 and 7 of a row name the two other locations as targets. A text stays empty when the
// row itself or the target has no folder. With only the first alternative path set, row 1 offers
// "Alt-Path 1", row 2 offers "Standard-Path" and row 3 nothing.
void TStorageLocations::setStorageCopyMoveLinks() {
  const QString link1 = storageRowName(1);
  const QString alt1 = storage_.externalDevice1.isEmpty() ? QString() : storageRowName(2);
  const QString alt2 = storage_.externalDevice2.isEmpty() ? QString() : storageRowName(3);
  const auto own = [this](int row, const QString& text) {
    return rowFolder(row).isEmpty() ? QString() : text;
  };
  grid.setCell(0, 6, alt1);
  grid.setCell(0, 7, alt2);
  grid.setCell(1, 6, own(2, link1));
  grid.setCell(1, 7, own(2, alt2));
  grid.setCell(2, 6, own(3, link1));
  grid.setCell(2, 7, own(3, alt1));
  TGridModel::TColumnLook look;
  look.colour = QColor::fromRgba(0xFFDF2D8E);
  look.alignment = Qt::AlignCenter;
  look.bold = true;
  look.underline = true;
  grid.setColumnLook(6, look);
  grid.setColumnLook(7, look);
}

// Turns the dialog's answer into a usable path; a cancelled dialog gives an empty one. "E:/Media"
// becomes "E:/Media/Spindora", while a path with "spindora" anywhere in it, in any case, gets no
// further level.
QString TStorageLocations::checkStoragePath(const QString& folder) {
  if (folder.trimmed().isEmpty()) return {};
  QString result = TFileUtils::adjustDir(folder);
  if (!result.toLower().contains("spindora")) result = TFileUtils::adjustDir(result + "Spindora");
  if (!QFileInfo(result).isDir()) {
    const bool made = QDir().mkdir(result);
    mlog::info("CheckStoragePath-CreateDir: " + result + "(" + (made ? "true" : "false"));
  }
  searchEnabled = storage_.storageSearchEnabled();
  return result;
}

// Returns the reason against the folder, or an empty text when it may be used. The row's own
// present path isn't compared, so it can be replaced by a folder above or below it.
QString TStorageLocations::refusal(int row, const QString& folder) const {
  const QString other = row == 2 ? storage_.externalDevice2 : storage_.externalDevice1;
  const auto clash = [&folder](const QString& place) { return storageNested(folder, place); };
  if (clash(appPathRef_) || clash(appPath_) || clash(other))
    return "The folder " + folder +
           " can't be an alternative path: it is, contains or lies inside the data folder, "
           "the program folder or the other alternative path.";
  return {};
}

void TStorageLocations::setExternalStoragePath(bool byUser, int row, const QString& folder) {
  if (row != 2 && row != 3) return;
  // Checked before anything is written, so a refusal leaves grid and settings as they were.
  const QString why = refusal(row, folder);
  if (!why.isEmpty()) {
    mlog::error(why);
    if (ports_.showError) ports_.showError(why);
    return;
  }
  const int r = row - 1;
  grid.setCell(r, 1, folder);
  if (ports_.configSaveEnabled) ports_.configSaveEnabled(1);
  grid.setCell(r, 4, QStringLiteral("???"));
  grid.setCell(r, 5, QStringLiteral("???"));
  QString& path = field(row);
  // Must be asked before the new folder is stored. A row that was empty has no pictures yet and
  // gets them now; its download marks start unchecked. Replacing a path instead requests an update
  // of the exercise list, provided one of the two download targets isn't the data folder.
  if (path.isEmpty()) {
    grid.setPicture(r, 8, QStringLiteral("Unchecked"));
    grid.setPicture(r, 9, QStringLiteral("Unchecked"));
    grid.setPicture(r, 2, QStringLiteral("Delete4"));
  } else if (storage_.downloadDeviceE != 0 || storage_.downloadDeviceM != 0) {
    if (ports_.setUpdateExerciseList) ports_.setUpdateExerciseList();
  }
  // Has to precede the two calls at the end, which read the folder from the settings and not from
  // the grid.
  path = folder;
  searchEnabled = storage_.storageSearchEnabled();
  (void)byUser;
  setStorageCopyMoveLinks();
  btStorageRefreshClick();
}

// Takes the first drive whose root holds a "Spindora" folder that is neither in use nor refused.
// device is 1 or 2 and belongs to row device + 1.
bool TStorageLocations::searchExternalStorage(int device) {
  for (const QString& root : volumes_.driveRoots()) {
    const QString candidate = TFileUtils::adjustDir(root + "Spindora");
    // Keeps the search for the second path from finding the folder the first one has just taken.
    if (candidate == storage_.externalDevice1 || candidate == storage_.externalDevice2) continue;
    const bool exists = QFileInfo(candidate).isDir();
    mlog::info("Search for " + candidate + " " + (exists ? "true" : "false"));
    // A refused folder is passed over silently here; setExternalStoragePath would show an error
    // for it.
    if (!exists || !refusal(device + 1, candidate).isEmpty()) continue;
    TFileUtils::checkDirSequence(candidate);
    setExternalStoragePath(false, device + 1, candidate);
    return true;
  }
  return false;
}

void TStorageLocations::btStorageSearchClick() {
  if (ports_.hourglass) ports_.hourglass(true);
  const auto count = [this] {
    return int(!storage_.externalDevice1.isEmpty()) + int(!storage_.externalDevice2.isEmpty());
  };
  // Compared with the count after the search: with one path set before and two after, one new path
  // is reported.
  const int before = count();
  // Only empty places are searched for, so a path the user has set is never replaced.
  if (storage_.externalDevice1.isEmpty()) searchExternalStorage(1);
  if (storage_.externalDevice2.isEmpty()) searchExternalStorage(2);
  const int found = count() - before;
  if (found > 0) {
    lStorage = storageText(1063, "Found") + " " + QString::number(found) + " " +
               (found == 1 ? storageText(1064, "new path") : storageText(1065, "new paths"));
    // Done once after both searches, however many paths were found.
    if (ports_.rereadLibrary) ports_.rereadLibrary();
  } else {
    if (ports_.showError)
      ports_.showError(storageText(2202,
                                   "I can´t find another USB-Stick or a SD-Card with the "
                                   "root-directory Spindora (z.B. D:\\Spindora)."));
    lStorage = storageText(1062, "Won't found any new paths");
  }
  if (ports_.hourglass) ports_.hourglass(false);
  emitChanged();
}

void TStorageLocations::sgStorageCellClick(int column, int row, bool byUser) {
  // Clicks on the header or below the three locations do nothing.
  if (row < 1 || row > 3) return;
  const int r = row - 1;
  // Removes an alternative path from the settings and the grid; the folder itself isn't touched.
  // The other alternative path keeps its row and its device number.
  if (column == 2 && row > 1) {
    if (field(row).isEmpty()) return;
    if (ports_.configSaveEnabled) ports_.configSaveEnabled(1);
    grid.setCell(r, 1, {});
    field(row).clear();
    // With one place free again there is something to search for.
    searchEnabled = true;
    for (int c : {2, 8, 9}) grid.setPicture(r, c, {});
    const int device = row - 1;
    // Downloads that went to the removed path fall back to the data folder, device 0, whose mark
    // is in the first grid row. Without this the setting would point to a location without a
    // folder.
    if (storage_.downloadDeviceE == device) {
      storage_.downloadDeviceE = 0;
      grid.setPicture(0, 8, QStringLiteral("Checked"));
    }
    if (storage_.downloadDeviceM == device) {
      storage_.downloadDeviceM = 0;
      grid.setPicture(0, 9, QStringLiteral("Checked"));
    }
    grid.setCell(r, 4, {});
    grid.setCell(r, 5, {});
    setStorageCopyMoveLinks();
    emitChanged();
    return;
  }
  if (column == 3 && row > 1) {
    if (!ports_.selectFolder) return;
    const QString answer = ports_.selectFolder(
        storageText(4016, "Choose an alternate folder for the workout/media-files"), field(row));
    const QString folder = checkStoragePath(answer);
    // An empty answer or the folder already set changes nothing, which also spares reading the
    // sizes again.
    if (!folder.isEmpty() && folder != field(row)) setExternalStoragePath(byUser, row, folder);
    return;
  }
  // A location without a folder can't become a download target.
  if ((column == 8 || column == 9) && !grid.cell(r, 1).isEmpty()) {
    int& device = column == 8 ? storage_.downloadDeviceE : storage_.downloadDeviceM;
    device = row - 1;
    writeMarks(column, row);
    // A call from the program moves the mark and the setting but neither requests a list update
    // nor enables saving.
    if (byUser) {
      if (ports_.setUpdateExerciseList) ports_.setUpdateExerciseList();
      if (ports_.configSaveEnabled) ports_.configSaveEnabled(1);
    }
    emitChanged();
  }
}

// fitted holds the width each column's content needs; a column missing from it counts as 0. The
// fixed extras are scaled by the zoom, the fitted widths are taken as they are.
QVector<int> TStorageLocations::columnWidths(const QVector<int>& fitted, int gridWidth, double zoom,
                                             int directoryFloor) const {
  // A logical width in pixels at the zoom, rounded as the window's layout rounds.
  const auto px = [zoom](int logical) { return std::max(0, TIntegerUtils::roundEven(logical * zoom)); };
  QVector<int> w(kStorageColumns, 0);
  const auto fit = [&fitted](int c) { return c < fitted.size() ? fitted[c] : 0; };
  w[0] = fit(0) + px(15);
  w[1] = fit(1) + px(5);
  // The delete pictures exist only for alternative paths that are set, so without any the column
  // is hidden.
  w[2] = (!storage_.externalDevice1.isEmpty() || !storage_.externalDevice2.isEmpty()) ? px(45) : 0;
  w[3] = px(45);
  w[4] = fit(4) + px(25);
  w[5] = fit(5) + px(25);
  w[6] = std::max(fit(6), px(125));
  // Without the second alternative path the link texts of this column are all empty, so it needs
  // no room.
  w[7] = storage_.externalDevice2.isEmpty() ? 0 : std::max(fit(7), px(125));
  w[8] = fit(8) + px(5);
  w[9] = fit(9) + px(5);
  const int rest = gridWidth - std::accumulate(w.begin(), w.end(), 0) - 3;
  // When space is missing only the directory column shrinks, not below directoryFloor or its own
  // width if that is smaller. With 300 wide, a floor of 120 and 100 missing it becomes 200; with
  // 250 missing it stops at 120 and the grid is wider than its frame. More than 10 spare pixels
  // are shared out in tenths: 57 spare give each visible column 5, and the remainder stays unused.
  if (rest < 0) {
    w[1] = std::max(std::min(w[1], directoryFloor), w[1] + rest);
  } else if (rest > 10) {
    // A hidden column (width 0) stays hidden.
    for (int& width : w)
      if (width > 0) width += rest / 10;
  }
  return w;
}
