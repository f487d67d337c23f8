/*
 * Looks through the storage locations for files that no workout uses, for duplicates and for files
 * that workouts name but that are not there, and hands them over as a list for deletion. A click
 * first checks that the device is connected and the library is built, then collectFileUsage
 * gathers the data and the click handler turns it into table rows. The usage has to be counted
 * completely before the files on disk are filtered, as the filter asks it about each file. Nothing
 * is deleted here; the list goes to the transfer object.
 */
#include "app/settings/storage/clean_up_scan.h"

#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_transfer.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "online/cloud/content/file_usage_list.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString cleanUpText(int id, const char* text) { return translation::get(id, QString::fromUtf8(text)); }

// The file as it lies on disk: the name itself, else the one entry of its
// folder that differs only in case; empty when there is none.
QString cleanUpExisting(const QString& file) {
  if (file.trimmed().isEmpty()) return {};
  const QFileInfo info(file);
  // The exact name is tried first, so the folder is read only on a miss. If "Ride.MP4" is asked
  // for and "ride.mp4" lies there, the path with "ride.mp4" is returned. The case of the folder
  // names is not evened out.
  if (info.isFile()) return file;
  const QDir dir = info.dir();
  if (!dir.exists()) return {};
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
    if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(name);
  return {};
}

// Tells by the name alone whether a file is left out of the clean-up. The name must come in lower
// case, as the endings are compared as written: "route.gpx" matches, "clip.mp4" does not.
bool cleanUpProgramFile(const QString& lowerName) {
  static const QStringList endings{
      "dlst.zip", ".gpx", ".tcx", ".version", ".next", ".dlst", ".sptx", ".sptp", ".sptf",
      ".txt", ".spll", ".dwlt", ".log", ".sptt", ".sptc", ".spcc", ".bak", ".pdf", ".cfg",
      ".csv", ".style",
      // Files the program keeps for itself: never offered for deletion.
      ".tmp", ".fit", ".sprp", ".crash", ".bak2", ".bck", ".h265", ".log.zip",
      // The local cloud service's database and its companions.
      ".sqlite", ".sqlite-shm", ".sqlite-wal", ".sqlite-journal"};
  for (const QString& e : endings)
    if (lowerName.endsWith(e)) return true;
  return lowerName.contains(".lang.") || TFileUtils::matchesMask(lowerName, "startpage_*.zip") ||
         (lowerName.startsWith("logfiles") && lowerName.endsWith(".zip"));
}

// Folders (below a location) whose files are the rider's own records or the
// program's working files.
bool cleanUpKeptFolder(const QString& relativeLower) {
  // Whole folder names are compared, at any depth: "videos/logs/2/" matches, "mylogs/" does not.
  // The path must be in lower case and relative to the location, so that the location's own folder
  // names play no part.
  static const QStringList folders{"mytrainings", "trainings", "logs", "import", "styles",
                                   "metronome"};
  for (const QString& part : relativeLower.split('/', Qt::SkipEmptyParts))
    if (folders.contains(part)) return true;
  return false;
}

}  // namespace

TCleanUpScan::TCleanUpScan(TStorageLocations& locations, TStorageTransfer& transfer,
                           TCleanUpPorts ports)
    : locations_(locations), transfer_(transfer), ports_(std::move(ports)) {}

// Counts one reference to a file. A file that is found is counted under its spelling on disk, a
// missing one is noted with the place that names it.
void TCleanUpScan::count(TFileUsageList& usage, const QString& file, const QString& foundIn) {
  const QString existing = cleanUpExisting(file);
  if (existing.isEmpty()) {
    usage.addNotExistingFile(file, foundIn);
    return;
  }
  usage.countEntry(existing, locations_.appPath(), locations_.rowFolder(1),
                   locations_.rowFolder(2), locations_.rowFolder(3));
}

// True means the file is not offered for deletion. The rules are tried in turn and the first that
// fits decides.
bool TCleanUpScan::kept(const QString& folder, const QString& name, bool onlyDownloads) const {
  if (cleanUpProgramFile(name.toLower())) return true;
  for (const auto& own : {ports_.myMediaDirectory, ports_.myExerciseDirectory}) {
    const QString dir = own ? own() : QString();
    // An unset directory has to be skipped: each path starts with the empty string, so all files
    // would be kept.
    if (!dir.trimmed().isEmpty() && folder.startsWith(dir)) return true;
  }
  const QString appPath = locations_.appPath();
  // Compared for equality, so this covers only files lying directly in these three folders, not
  // those in folders below them.
  if (!appPath.isEmpty() &&
      (folder == appPath || folder == appPath + "media/" || folder == appPath + "images/"))
    return true;
  if (onlyDownloads && !folder.contains(locations_.rowFolder(1) + "downloads/")) return true;
  // Cutting off the root leaves the part below the location: root "D:/ride/" and folder
  // "D:/ride/Logs/" give "logs/", which is a kept folder.
  for (int row = 1; row <= 3; ++row) {
    const QString root = locations_.rowFolder(row);
    if (!root.isEmpty() && folder.startsWith(root) &&
        cleanUpKeptFolder(folder.mid(root.size()).toLower()))
      return true;
  }
  return false;
}

// Fills usage with the files the workouts refer to and files with those on disk that are neither
// kept nor used. On return, usage holds only what removeNonDuplicates leaves.
void TCleanUpScan::collectFileUsage(TFileUsageList& usage, TFileInfoList& files,
                                    bool onlyDownloads) {
  const QVector<TCleanUpWorkout> workouts = ports_.workouts ? ports_.workouts() : QVector<TCleanUpWorkout>{};
  for (const TCleanUpWorkout& w : workouts) {
    if (!w.startImage.trimmed().isEmpty()) count(usage, w.startImage.trimmed(), w.filename);
    for (const QString& gpx : w.gpxFiles)
      if (!gpx.isEmpty()) count(usage, gpx, w.filename);
    const QString playlist = w.playlist.trimmed();
    if (playlist.isEmpty()) continue;
    // The playlist is looked up before it is read, so that its entries are read from, and noted
    // under, the name it has on disk.
    const QString existing = cleanUpExisting(playlist);
    if (existing.isEmpty()) {
      usage.addNotExistingFile(playlist, w.filename);
      continue;
    }
    count(usage, existing, w.filename);
    const std::optional<QStringList> entries =
        ports_.playlistEntries ? ports_.playlistEntries(existing) : std::nullopt;
    if (!entries) continue;
    for (const QString& entry : *entries)
      if (entry.toLower() != "pause.p") count(usage, entry, existing);
  }
  usage.sort();

  // From here on usage is complete. A reference counted after the filter below would come too
  // late, and its file would be listed as unused. Rows without a folder, such as a device that is
  // not connected, are passed over.
  for (int row = 1; row <= 3; ++row) {
    const QString root = locations_.rowFolder(row);
    if (!root.isEmpty() && QFileInfo(root).isDir())
      TFileUtils::getFileList(files, root, QStringLiteral("*.*"), false);
  }
  // Walks backwards because erase returns the element after the removed one; the next step back
  // then lands on the one before it, and none is skipped.
  for (auto it = files.end(); it != files.begin();) {
    --it;
    const TFileInfo& f = **it;
    if (kept(f.directory, f.name, onlyDownloads) || usage.isFileUsed(f.getFilename()))
      it = files.erase(it);
  }
  // Must come after the filter, which still needs the entries of files that exist only once to
  // know that they are used.
  usage.removeNonDuplicates();
}

// Shortens a folder for display only: with "/data/" as row 1, "/data/media/" becomes
// "{appRef}/media/". The first root that fits wins, so the order of the table matters when one
// root lies inside another.
QString TCleanUpScan::placeholder(const QString& folder) const {
  const std::pair<QString, const char*> roots[] = {{locations_.rowFolder(1), "{appRef}/"},
                                                   {locations_.appPath(), "{appPath}/"},
                                                   {locations_.rowFolder(2), "{ext1}/"},
                                                   {locations_.rowFolder(3), "{ext2}/"}};
  for (const auto& [root, name] : roots)
    if (!root.isEmpty() && folder.contains(root))
      return QString(folder).replace(folder.indexOf(root), root.size(), name);
  return folder;
}

void TCleanUpScan::btStorageCleanUpClick() {
  const TStorageStartSettings& s = locations_.storage();
  const int media = s.downloadDeviceM;
  // The settings 1 and 2 stand for the folders of rows 2 and 3, hence the + 1. With any other
  // value no device is checked.
  if ((media == 1 || media == 2) && !QFileInfo(locations_.rowFolder(media + 1)).isDir()) {
    if (ports_.showError)
      ports_.showError(cleanUpText(2043, "Connect the following device first: ") +
                       locations_.rowFolder(media + 1));
    return;
  }
  if (ports_.libraryBuilt && !ports_.libraryBuilt()) {
    // Without the library every downloaded file would look unused.
    const QString text = QStringLiteral("The workout library is not read yet; the clean-up waits for it.");
    mlog::info(text);
    if (ports_.showError) ports_.showError(text);
    return;
  }
  // Switched on only after the early returns, so each path that turns the hourglass on also
  // reaches the call that turns it off.
  if (ports_.hourglass) ports_.hourglass(true);
  transfer_.moveVisible = false;
  // The processMessages calls let the user click during the scan, so the button stays disabled
  // until the list is there.
  transfer_.processEnabled = false;
  transfer_.processText = cleanUpText(1051, "Delete");
  transfer_.processHint = cleanUpText(7447, "Delete the selected data");
  transfer_.tag = QStringLiteral("delete");
  locations_.lStorage = cleanUpText(1052, "Check for cleanup");
  if (ports_.processMessages) ports_.processMessages();

  TFileUsageList usage;
  TFileInfoList files;
  collectFileUsage(usage, files, false);

  const int total = int(files.size()) + usage.count();
  // Refreshes the text at each tenth position only. Both loops share one count: with 120 files,
  // the first usage entry is position 120.
  const auto progress = [this, total](int position) {
    if (position % 10 != 0) return;
    locations_.lStorage = cleanUpText(1057, "Process") + " " + storageCount(position) + " " +
                          cleanUpText(1058, "of") + " " + storageCount(total);
    if (ports_.processMessages) ports_.processMessages();
  };
  QVector<TStorageFileRow> rows;
  // Splits at the last dot: "ride.final.mp4" gives "ride.final" and "mp4". A name without a dot
  // gets an empty type.
  const auto nameCells = [](const QString& name) {
    const int dot = name.lastIndexOf('.');
    return std::pair{dot < 0 ? name : name.left(dot), dot < 0 ? QString() : name.mid(dot + 1)};
  };
  for (int i = 0; i < int(files.size()); ++i) {
    progress(i);
    const TFileInfo& f = *files[size_t(i)];
    const auto [bare, type] = nameCells(f.name);
    // The seven cells follow the order of the headings passed to showCleanUpList; the last holds
    // the full path, as the folder cell is shortened. The flag after them is true for files that
    // exist and false for missing ones.
    rows.append({{QString(), placeholder(f.directory), bare, type,
                  TStringUtils::getFileSizeStringExt(TFileUtils::getFileSize(f.getFilename()), 1),
                  cleanUpText(1059, "not used"), f.getFilename()},
                 true});
  }
  int duplicates = 0, missing = 0;
  for (int u = 0; u < usage.count(); ++u) {
    progress(int(files.size()) + u);
    const TFileUsage& entry = usage[u];
    const QString lower = entry.originalFilename.toLower();
    // Names containing .sptp or .sptx go by the downloadDeviceE setting, other files by
    // downloadDeviceM.
    const int preferred =
        lower.contains(".sptp") || lower.contains(".sptx") ? s.downloadDeviceE : s.downloadDeviceM;
    const QString name = TFileUtils::removePath(entry.originalFilename);
    const auto [bare, type] = nameCells(name);
    for (const QString& folder : entry.getDuplicateDirs(preferred)) {
      const QString dir = TFileUtils::adjustDir(folder);
      // A negative counter marks a file that was not found. It has no size to read, so a dash is
      // shown, and the reason names where it is referred to.
      const bool gone = entry.useageCounter < 0;
      rows.append({{QString(), placeholder(dir), bare, type,
                    gone ? QStringLiteral("-")
                         : TStringUtils::getFileSizeStringExt(TFileUtils::getFileSize(dir + name), 1),
                    gone ? cleanUpText(1041, "not found") + " (" + entry.foundIn + ")"
                         : cleanUpText(1060, "duplicate"),
                    dir + name},
                   !gone});
      gone ? ++missing : ++duplicates;
    }
  }
  transfer_.showCleanUpList({QString(), cleanUpText(1038, "Directory"), cleanUpText(1053, "File"),
                             cleanUpText(1023, "Type"), cleanUpText(1054, "Size"),
                             cleanUpText(1055, "Reason"), cleanUpText(1056, "Filename")},
                            rows);
  transfer_.processEnabled = true;
  // Example: "12 entries (7/3/2)" means 7 unused files, 3 duplicates and 2 missing ones. The three
  // add up to the total, as each adds one row.
  locations_.lStorage = QString::number(rows.size()) + " " + cleanUpText(1061, "entries") + " (" +
                        QString::number(files.size()) + "/" + QString::number(duplicates) + "/" +
                        QString::number(missing) + ")";
  if (ports_.hourglass) ports_.hourglass(false);
  if (ports_.processMessages) ports_.processMessages();
}
