/*
 * Lists the files one storage location has and another lacks, then copies, moves or deletes the
 * ticked ones. A link click sets the source and target folders and builds the rows; ticks are kept
 * beside the grid, one per row; the run collects the full names from the last column, adds files
 * that belong to them and stops at the first failure. The tag decides between deleting and copying
 * or moving, so it has to match the list on show. Status texts are written into the locations
 * object, which the page reads.
 */
#include "app/settings/storage/storage_transfer.h"

#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/storage_locations.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int kTransferColumns = 6;

QString transferText(int id, const char* text) { return translation::get(id, QString::fromUtf8(text)); }

// "*" and "?" only, without regard to case: names may hold "[" or "]".
bool transferMaskMatch(const QString& name, const QString& mask) {
  // Other characters are escaped, so the dots of a mask stay literal. The anchored pattern must
  // cover the whole name: "Song.*.txt" takes "Song.en.txt" but not "MySong.en.txt".
  QString pattern;
  for (const QChar c : mask) {
    if (c == '*')
      pattern += ".*";
    else if (c == '?')
      pattern += '.';
    else
      pattern += QRegularExpression::escape(QString(c));
  }
  const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::CaseInsensitiveOption);
  return re.match(name).hasMatch();
}

// The files directly in folder whose names match mask, in name order.
QStringList transferFilesIn(const QString& folder, const QString& mask) {
  QStringList result;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
    if (transferMaskMatch(name, mask)) result << dir.filePath(name);
  return result;
}

// Also used on full paths, where it relies on the file name having an extension; otherwise a dot
// in a folder name would be taken as the cut.
QString transferBare(const QString& name) {
  const int dot = name.lastIndexOf('.');
  return dot < 0 ? name : name.left(dot);
}

QString transferType(const QString& name) {
  const int dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

// The name the text files of a file start with: "03 - Song.mp3" -> "Song.".
QString transferTextStem(const QString& file) {
  // The final dot is kept so that "Song." does not pick up "Songbook.en.txt". A prefix is cut off
  // only if it consists of digits, and a name without an extension gives an empty stem, for which
  // no text files are looked up.
  QString bare = TFileUtils::removePath(file);
  const int dash = bare.indexOf(" - ");
  if (dash > 0) {
    const QString prefix = bare.left(dash);
    if (std::all_of(prefix.begin(), prefix.end(), [](QChar c) { return c.isDigit(); }))
      bare = bare.mid(dash + 3);
  }
  const int dot = bare.lastIndexOf('.');
  return dot < 0 ? QString() : bare.left(dot + 1);
}

// Files that stay where they are; folder is the file's folder below the source.
bool transferDropped(const TFileInfo& file, const QString& folder, const QString& language) {
  static const QStringList endings{
      ".sptf", ".txt", ".spll", ".dwlt", ".log", ".sptt", ".sptc", ".spcc", ".bak", ".pdf",
      ".csv", ".bak2", ".bck", ".version.next", ".cfg", ".h265", ".crash", ".sprp", ".dlst.zip",
      "startpage_en.zip", "startpage_de.zip", "logfiles.zip",
      // The local cloud service's database stays with the service.
      ".sqlite", ".sqlite-shm", ".sqlite-wal", ".sqlite-journal"};
  // These are matched anywhere in the path below the source, so nested folders are covered too.
  // Plain "downloads" is not held back, because the listed names carry an extra first letter.
  static const QStringList folders{"import", "logs", "mdownloads", "xdownloads", "ydownloads",
                                   "mytrainings", "metronome", "styles"};
  const QString name = file.name.toLower();
  for (const QString& e : endings)
    if (name.endsWith(e)) return true;
  const QString dir = folder.toLower();
  for (const QString& f : folders)
    if (dir.contains(f)) return true;
  return !language.isEmpty() && name.endsWith(".lang." + language.toLower());
}

}  // namespace

TStorageTransfer::TStorageTransfer(TStorageLocations& locations, TSafeFileOps& ops,
                                   TStorageTransferPorts ports)
    : locations_(locations), ops_(ops), ports_(std::move(ports)) {
  clear();
}

void TStorageTransfer::emitChanged() {
  if (ports_.changed) ports_.changed();
}

// Lets waiting events run so the text can appear during long loops. Callers therefore switch
// processEnabled off before the first call.
void TStorageTransfer::setStatus(const QString& text) {
  locations_.lStorage = text;
  emitChanged();
  if (ports_.processMessages) ports_.processMessages();
}

// Also the starting state: six columns without rows and an empty tag. The source and target
// folders and the button texts are left alone.
void TStorageTransfer::clear() {
  grid.reset(0, kTransferColumns);
  ticks_.clear();
  tag.clear();
  processEnabled = false;
  locations_.lStorage.clear();
}

void TStorageTransfer::fill(const QStringList& header, const QVector<TStorageFileRow>& rows) {
  grid.reset(int(rows.size()), int(header.size()));
  for (int c = 0; c < header.size(); ++c) grid.setHeader(c, header[c]);
  // Holds one entry per grid row: -1 for a row without check box, 0 for unticked, 1 for ticked.
  // Filling the grid again drops earlier ticks.
  ticks_ = QVector<int>(rows.size(), -1);
  for (int r = 0; r < rows.size(); ++r) {
    for (int c = 1; c < rows[r].cells.size() && c < header.size(); ++c)
      grid.setCell(r, c, rows[r].cells[c]);
    if (rows[r].checkBox) {
      ticks_[r] = 0;
      grid.setPicture(r, 0, QStringLiteral("Unchecked"));
    }
  }
}

// Fills the grid and nothing more; the tag, the button texts and processEnabled stay as the caller
// has set them.
void TStorageTransfer::showCleanUpList(const QStringList& header,
                                       const QVector<TStorageFileRow>& rows) {
  fill(header, rows);
}

bool TStorageTransfer::ticked(int row) const {
  return row >= 0 && row < ticks_.size() && ticks_[row] == 1;
}

void TStorageTransfer::setTicked(int row, bool on) {
  // Rows without a check box are passed over, so the range loops below need not test for them.
  if (row < 0 || row >= ticks_.size() || ticks_[row] < 0) return;
  ticks_[row] = on ? 1 : 0;
  grid.setPicture(row, 0, on ? QStringLiteral("Checked") : QStringLiteral("Unchecked"));
}

void TStorageTransfer::sgStorageFilesCellCheckBoxClick(int row) {
  if (row < 0 || row >= ticks_.size() || ticks_[row] < 0) return;
  const bool on = !ticked(row);
  setTicked(row, on);
  // In a clean-up list a click changes its own row and no others.
  if (tag == "delete") return;
  const int last = grid.rowCount();
  // The "." row stands for the whole list. A row with an empty full name is a folder row and
  // passes its tick to the rows after it while their directory starts with its own, subfolders
  // included. This works because the rows of a folder follow one another; the first row outside
  // ends the loop.
  if (row == 0 && grid.cell(0, 1) == ".") {
    for (int r = 1; r < last; ++r) setTicked(r, on);
  } else if (grid.cell(row, 5).isEmpty()) {
    const QString folder = grid.cell(row, 1);
    for (int r = row + 1; r < last && grid.cell(r, 1).startsWith(folder); ++r) setTicked(r, on);
  }
  emitChanged();
}

void TStorageTransfer::sgStorageCellButtonClick(int column, int row) {
  if ((column != 6 && column != 7) || row < 1 || row > 3) return;
  // Per source row, the target rows for columns 6 and 7. Column 7 in row 2 reads targets[1][1] =
  // 3, so alternative path 1 goes to alternative path 2.
  static const int targets[3][2] = {{2, 3}, {1, 3}, {1, 2}};
  const QString source = locations_.rowFolder(row);
  const QString target = locations_.rowFolder(targets[row - 1][column - 6]);
  // An empty cell shows no link, so the click must not change the source and target of the list on
  // show.
  if (locations_.grid.cell(row - 1, column).isEmpty()) return;
  storageSourceDir = source;
  storageTargetDir = target;
  const QString connect = transferText(2043, "Connect the following device first: ");
  // Both folders must exist now, since a removable device may be gone although its path is still
  // set. The message names the folder that failed.
  for (const QString& folder : {source, target}) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
      if (ports_.showError) ports_.showError(connect + folder);
      return;
    }
  }
  buildCopyMoveList();
}

bool TStorageTransfer::buildCopyMoveList() {
  if (ports_.hourglass) ports_.hourglass(true);
  moveVisible = true;
  processEnabled = false;
  processText = transferText(1049, "Copy");
  processHint = transferText(7134, "Copy the selected data");
  tag = QStringLiteral("copy");
  setStatus(transferText(1067, "Read directory"));

  const QString source = storageSourceDir;
  TFileInfoList all;
  TFileUtils::getFileList(all, source, QStringLiteral("*.*"), false);
  // The steps below compare neighbours: files of one folder have to be adjacent, and a .sptp file
  // has to come just before its .sptx file to share a row.
  all.sort(TFileInfoList::ComparerASC);
  const QString language = ports_.language ? ports_.language() : QString();
  // Plain pointers into the list above, which keeps ownership and must not change while they are
  // in use.
  std::vector<const TFileInfo*> files;
  for (const auto& f : all) {
    if (!f->directory.startsWith(source) ||
        transferDropped(*f, f->directory.mid(source.size()), language))
      continue;
    // With source "D:/Spindora/" and target "E:/Spindora/", "D:/Spindora/downloads/a.mp3" is
    // looked up as "E:/Spindora/downloads/a.mp3". A file of that name is enough to leave it out;
    // size and content are not compared.
    const QString there = storageTargetDir + f->getFilename().mid(source.size());
    if (QFileInfo::exists(there)) continue;
    files.push_back(f.get());
  }

  const auto size = [](const QString& path, bool folder) {
    return TStringUtils::getFileSizeStringExt(
        folder ? TFileUtils::getDirSize(path, true) : TFileUtils::getFileSize(path), 1);
  };
  const QString allInDir = transferText(1066, "All in Dir");
  QVector<TStorageFileRow> rows;
  const int n = int(files.size());
  // The size shown is that of the folder on disk, so it also counts files that are not listed.
  if (n >= 2) rows.append({{QString(), ".", "All", QString(), size(source, true), QString()}, true});
  QString kept;
  bool markDownloads = false, markExercises = false, markMedia = false;
  for (int i = 0; i < n; ++i) {
    const TFileInfo& f = *files[size_t(i)];
    if (i % 10 == 0)
      setStatus("Process " + storageCount(i) + " of " + storageCount(n));
    if (f.directory != kept) {
      // Adds a heading the first time a directory contains the given part. If the first such file
      // lies in "downloads/media/", both "downloads/" and "downloads/media/" get a row, outer one
      // first.
      const auto once = [&](bool& mark, const QString& part, const QString& label) {
        if (mark || !f.directory.contains(part)) return;
        mark = true;
        const QString rel = part.mid(1);
        rows.append({{QString(), rel, label, QString(), size(source + rel, true), QString()}, true});
      };
      const int before = int(rows.size());
      once(markDownloads, "/downloads/", QStringLiteral("downloads"));
      once(markExercises, "/downloads/exercises/", allInDir);
      once(markMedia, "/downloads/media/", allInDir);
      // A folder of two or more files gets its own row, unless it just got
      // one above; the source folder itself is the "." row.
      const QString rel = f.directory.mid(source.size());
      const bool headed = int(rows.size()) > before && rows.last().cells[1] == rel;
      if (!headed && !rel.isEmpty() && i + 1 < n && files[size_t(i) + 1]->directory == f.directory)
        rows.append({{QString(), f.directory.mid(source.size()), allInDir, QString(),
                      size(f.directory, true), QString()},
                     true});
      kept = f.directory;
    }
    const QString type = transferType(f.name);
    if (i > 0 && !rows.isEmpty()) {
      const TFileInfo& before = *files[size_t(i) - 1];
      TStorageFileRow& last = rows.last();
      // The last row must still be that of the .sptp file, not a folder heading. It then stands
      // for both files with type "sptx+sptp", keeps the .sptp full name, and addCompanions() uses
      // the type to bring the .sptx file along.
      if (type == "sptx" && transferType(before.name) == "sptp" &&
          transferBare(before.name) == transferBare(f.name) && before.directory == f.directory &&
          last.cells[5] == before.getFilename()) {
        last.cells[3] = "sptx+" + last.cells[3];
        continue;
      }
    }
    rows.append({{QString(), f.directory.mid(source.size()), transferBare(f.name), type,
                  size(f.getFilename(), false), f.getFilename()},
                 true});
  }
  fill({QString(), transferText(1038, "Directory"), transferText(1053, "File"),
        transferText(1023, "Type"), transferText(1054, "Size"), transferText(1056, "Filename")},
       rows);
  processEnabled = true;
  locations_.lStorage.clear();
  if (ports_.hourglass) ports_.hourglass(false);
  emitChanged();
  return true;
}

void TStorageTransfer::refreshList() {
  if (tag == "delete") {
    if (ports_.runCleanUp) ports_.runCleanUp();
    return;
  }
  if (grid.header(1).isEmpty()) return;
  for (int row = 1; row <= 3; ++row) {
    if (locations_.rowFolder(row).isEmpty() || locations_.rowFolder(row) != storageSourceDir)
      continue;
    // The target row behind column 6, in step with the table in sgStorageCellButtonClick(). For
    // source row 2 and target row 3 this is 1, the folders differ, and column 7 is clicked again.
    const int first = row == 1 ? 2 : 1;
    sgStorageCellButtonClick(storageTargetDir == locations_.rowFolder(first) ? 6 : 7, row);
    return;
  }
}

// Adds the files that travel with a ticked one. Text files and .sptf records are kept out of the
// copy list, so this is how they reach the target. When deleting, text files alone are added.
void TStorageTransfer::addCompanions(QStringList& list, const QString& file, TMode mode,
                                     int typeColumn, int row) const {
  if (mode != TMode::remove && grid.cell(row, typeColumn) == "sptx+sptp")
    TStringUtils::addNew(list, transferBare(file) + ".sptx");
  const QString stem = transferTextStem(file);
  const QString folder = TFileUtils::getPath(file);
  if (!stem.isEmpty()) {
    bool shared = false;
    if (mode == TMode::remove) {
      // A text file also describes another media file of the same name: it stays.
      for (const QString& other : transferFilesIn(folder, stem + "*")) {
        if (other == file || other.endsWith(".txt", Qt::CaseInsensitive)) continue;
        // Deleting "Song.mp3" keeps "Song.en.txt" while "Song.wav" remains in the folder. If
        // "Song.wav" is in the list as well, nothing needs the text any more and it goes too.
        if (transferTextStem(other).compare(stem, Qt::CaseInsensitive) == 0 && !list.contains(other))
          shared = true;
      }
    }
    if (!shared)
      for (const QString& text : transferFilesIn(folder, stem + "*.txt")) TStringUtils::addNew(list, text);
  }
  if (mode != TMode::remove && file.contains("/media/")) {
    QStringList records = transferFilesIn(folder, "*.sptf");
    // The folder above is tried when the media file's own folder holds no record.
    if (records.isEmpty()) records = transferFilesIn(TFileUtils::removeOneDir(folder), "*.sptf");
    for (const QString& record : records) TStringUtils::addNew(list, record);
  }
}

QStringList TStorageTransfer::workList(TMode mode) const {
  QStringList list;
  const int last = grid.columnCount() - 1;
  QStringList own;
  for (int r = 0; r < grid.rowCount(); ++r)
    if (ticked(r) && !grid.cell(r, last).isEmpty()) own << grid.cell(r, last);
  // The ticked files must be in the list before any companions are looked up, because
  // addCompanions() checks there whether another media file is going too. Folder rows have no full
  // name and add nothing themselves.
  list = own;
  for (int r = 0; r < grid.rowCount(); ++r)
    if (ticked(r) && !grid.cell(r, last).isEmpty())
      addCompanions(list, grid.cell(r, last), mode, 3, r);
  return list;
}

void TStorageTransfer::btStorageProcessMoveClick(bool move) {
  const TMode mode = tag == "delete" ? TMode::remove : (move ? TMode::move : TMode::copy);
  if (ports_.hourglass) ports_.hourglass(true);
  processEnabled = false;
  // Taken before the first status text, so events handled during the run cannot change what is
  // processed.
  const QStringList list = workList(mode);
  const QString word = mode == TMode::copy ? "Copy " : mode == TMode::move ? "Move " : "Delete ";
  const QString n = storageCount(list.size());
  setStatus(word + n + " files");
  // Set for every run, as the alternative paths can change in between.
  ops_.setAllowedRoots({locations_.rowFolder(1), locations_.rowFolder(2), locations_.rowFolder(3)});
  int failedAt = -1;
  for (int h = 0; h < list.size() && failedAt < 0; ++h) {
    if (h % 10 == 0) setStatus(word + storageCount(h) + "-" + n + " files");
    const QString& file = list[h];
    // The branches below that set just a message count on a new result not being ok.
    TFileOpResult r;
    QString target;
    if (mode == TMode::remove) {
      mlog::info("Delete file: " + file);
      r = ops_.removeFile(file);
    } else {
      const int at = file.indexOf(storageSourceDir);
      if (at < 0 || storageSourceDir.isEmpty() || !ops_.isAllowed(file)) {
        r.message = "outside the storage locations " + file;
      } else {
        // Replaces the source folder at the place where it was found and keeps the rest of the
        // path, so the subfolders are the same in the target.
        target = QString(file).replace(at, storageSourceDir.size(), storageTargetDir);
        if (!ops_.isAllowed(target)) {
          r.message = "outside the storage locations " + target;
        } else if (QFileInfo::exists(target)) {
          // An existing target is never overwritten and counts as done; in a move the source file
          // then stays where it is. Companions can get here because they are added without a look
          // at the target.
          r = TFileOpResult::success();
        } else if (!TSafeFileOps::makeFolders(TFileUtils::getPath(target))) {
          r.message = "cannot create the folder " + TFileUtils::getPath(target);
        } else {
          mlog::info(word + file + " -> " + target);
          r = mode == TMode::copy ? ops_.copyFile(file, target) : ops_.moveFile(file, target);
        }
      }
    }
    if (r.ok) continue;
    failedAt = h;
    if (mode == TMode::remove) {
      mlog::error("Error while delete: " + r.message);
      if (ports_.showError)
        ports_.showError(transferText(2046, "Can´t delete file ") + file + ": " + r.message);
    } else {
      const bool copying = mode == TMode::copy;
      mlog::error((copying ? "Error while copy: " : "Error while move: ") + r.message);
      if (ports_.showError)
        ports_.showError((copying ? transferText(2044, "Can´t copy file ")
                                  : transferText(2045, "Can´t move file ")) +
                         file + " -> " + target + ": " + r.message);
    }
  }
  if (ports_.processMessages) ports_.processMessages();
  // Reading the list again writes its own status text and clears it, so the closing text has to be
  // set after this.
  locations_.btStorageRefreshClick();
  processEnabled = true;
  if (ports_.hourglass) ports_.hourglass(false);
  if (failedAt >= 0) {
    // The run stopped: how far it came, never the success text.
    setStatus(word + storageCount(failedAt) + " of " + n + " files");
    return;
  }
  // The number includes companions and files that were already in the target, so it can be higher
  // than the number of ticks.
  const QString done = n + " " +
                       (mode == TMode::copy   ? transferText(1789, "files copied.")
                        : mode == TMode::move ? transferText(1790, "files moved.")
                                              : transferText(1791, "files deleted."));
  setStatus(done);
  if (ports_.showInfo) ports_.showInfo(done);
}
