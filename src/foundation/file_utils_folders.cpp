// TFileUtils: folder statistics, clean-up and media types.

#include "foundation/file_utils.h"

#include "foundation/mlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

// The same text serves as file-dialog mask and as lookup table for hasExtensionIn, so each entry
// must be "*" plus the extension in small letters, separated by ";" without blanks.
const QString kAudioExtensions = QStringLiteral("*.mp3;*.wav");
const QString kVideoExtensions = QStringLiteral("*.mp4;*.avi");
const QString kImageExtensions = QStringLiteral("*.jpeg;*.jpg;*.png;*.bmp;*.gif");
// Links the media pages accept as videos.
const QStringList kVideoSiteAddresses = {QStringLiteral("http://www.youtube.com/"),
                                         QStringLiteral("https://www.youtube.com/")};
// Folders that are really a saved item's companion folder, or system folders,
// are not offered in the save/open panel.
const QStringList kHiddenFolderEndings = {".sptt", ".sptx", ".sptp", ".tcx", ".gpx"};
const QString kSystemVolumeFolder = QStringLiteral("System Volume Information");

// Hidden and system files are included, so the counts and sizes cover them and the clean-up
// methods delete them too when a mask matches.
constexpr QDir::Filters kAllFiles = QDir::Files | QDir::Hidden | QDir::System;
// NoDotAndDotDot is what keeps the recursive walks finite: with ".." listed they would climb to
// the parent folder.
constexpr QDir::Filters kSubFolders =
    QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// The extension with its dot, in small letters, is one of the list's.
bool hasExtensionIn(const QString& filename, const QString& extensionList) {
  // "Clip.MP3" gives ".mp3" and matches. A name without a dot is compared whole and so matches
  // nothing, as each listed extension starts with a dot.
  const int dot = filename.lastIndexOf('.');
  const QString extension = (dot < 0 ? filename : filename.mid(dot)).toLower();
  for (const QString& listed : extensionList.split(';'))
    if (listed.mid(1) == extension) return true;  // "*.mp3" -> ".mp3"
  return false;
}

// Files matching mask in dir and all its sub-folders (links not entered).
int countMatchingFiles(const QString& dir, const QString& mask) {
  const QDir folder(dir);
  int count = 0;
  for (const QString& name : folder.entryList(kAllFiles))
    if (TFileUtils::matchesMask(name, mask)) ++count;
  // A link may point back to a folder above, which would make the recursion endless.
  for (const QFileInfo& sub : folder.entryInfoList(kSubFolders))
    if (!sub.isSymLink()) count += countMatchingFiles(sub.filePath(), mask);
  return count;
}

// The sum over the masks of the files below dir matching each; -1 when no
// mask is given.
int countForMasks(const QString& dir, const QStringList& masks, bool topDirOnly) {
  if (masks.isEmpty()) return -1;
  // Masks are counted one by one, so a file matching two of them counts twice: "a.jpg" adds 2 for
  // "*.jpg;*.*".
  int count = 0;
  for (const QString& mask : masks) {
    if (!topDirOnly) {
      count += countMatchingFiles(dir, mask);
      continue;
    }
    for (const QString& name : QDir(dir).entryList(kAllFiles))
      if (TFileUtils::matchesMask(name, mask)) ++count;
  }
  return count;
}

// Full paths of the files of path that match filter, or nullopt when the
// folder cannot be listed.
std::optional<QStringList> matchingFiles(const QString& path, const QString& filter) {
  const QString folder = TFileUtils::adjustFilenameToOS(path);
  // nullopt lets callers tell a folder that cannot be listed from one without matching files,
  // which gives an empty list.
  if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isReadable()) return std::nullopt;
  // An empty filter gives no masks, so no file matches and nothing gets deleted.
  const QStringList masks = TFileUtils::parseMasks(filter);
  QStringList files;
  const QDir dir(folder);
  for (const QFileInfo& file : dir.entryInfoList(kAllFiles))
    for (const QString& mask : masks)
      if (TFileUtils::matchesMask(file.fileName(), mask)) {
        files << file.filePath();
        // One match is enough. Listing a file once per matching mask would distort the surplus in
        // removeFilesButX and try to delete the file twice.
        break;
      }
  return files;
}

// A file that cannot be deleted is logged and the rest are still tried. Callers get no result, so
// true from removeFiles or removeFilesButX means only that the folder could be listed.
void deleteFiles(const QStringList& files) {
  for (const QString& file : files)
    if (!QFile::remove(file)) mlog::info(QStringLiteral("Can´t delete ") + file);
}

}  // namespace

int TFileUtils::getFileCount(const QString& dir) {
  const QString folder = adjustFilenameToOS(dir);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
  return int(QDir(folder).entryList(kAllFiles).size());
}

int TFileUtils::getFileCountRecursive(const QString& path) {
  const QString folder = adjustFilenameToOS(path);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
  int count = 0;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(kAllFiles | kSubFolders)) {
    // Sub-folders count as entries as well: two files and a folder holding one file give 4. A
    // linked folder counts as one entry and is not entered.
    ++count;
    if (entry.isDir() && !entry.isSymLink()) count += getFileCountRecursive(entry.filePath());
  }
  return count;
}

// Sums the file sizes of the folder and, with subdir, of its sub-folders. Sub-folders whose name
// starts with "." are left out, while files with such names are counted on each level.
qint64 TFileUtils::getDirSize(const QString& dir, bool subdir) {
  const QString folder = adjustDir(adjustFilenameToOS(dir));
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
  qint64 size = 0;
  const QDir listed(folder);
  for (const QFileInfo& file : listed.entryInfoList(kAllFiles)) size += file.size();
  if (!subdir) return size;
  for (const QFileInfo& sub : listed.entryInfoList(kSubFolders))
    if (!sub.fileName().startsWith('.') && !sub.isSymLink())
      size += getDirSize(sub.filePath(), true);
  return size;
}

qint64 TFileUtils::getDiskFree(const QString& path) {
  const QString folder = adjustFilenameToOS(path);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return -1;
  const QStorageInfo storage(folder);
  // -1 stands for "unknown", so that 0 keeps its meaning of a full disk.
  if (!storage.isValid() || !storage.isReady()) return -1;
  return storage.bytesAvailable();
}

qint64 TFileUtils::getFileSize(const QString& filename) {
  const QFileInfo file(adjustFilenameToOS(filename));
  // -1 covers a missing file and a folder; 0 is a file that exists but is empty.
  return file.isFile() ? file.size() : -1;
}

qint64 TFileUtils::getFileSizeX(const QString& filename, bool /*skipIfNecessary*/) {
  return getFileSize(filename);
}

TDateTime TFileUtils::getFileChangeDate(const QString& filename) {
  const QFileInfo file(adjustFilenameToOS(filename));
  return file.exists() ? TDateTimeUtils::fromQDateTime(file.lastModified()) : 0.0;
}

std::unique_ptr<TDirInfoList> TFileUtils::getDirectories(const QString& path,
                                                         const QString& mask) {
  auto result = std::make_unique<TDirInfoList>();
  const QString folder = adjustFilenameToOS(path);
  // The file-system root stands where the save/open panel knew drive roots:
  // no "..", and no counts (a count of the whole disk is not wanted there).
  const bool atRoot = QDir(folder).isRoot() || folder.endsWith(QStringLiteral(":\\")) ||
                      folder.endsWith(':');
  // Without masks countForMasks returns -1 at once, so at the root neither "." nor the sub-folders
  // are walked.
  const QStringList masks = atRoot ? QStringList() : parseMasks(mask);
  // "." counts only the files directly in the folder, whereas each sub-folder below is counted
  // with its whole tree. The two navigation entries are added first and stay outside the sorting.
  result->add(QStringLiteral("."), countForMasks(folder, masks, true));
  if (!atRoot) result->add(QStringLiteral(".."), -1);

  QStringList subFolders;
  for (const QFileInfo& sub : QDir(folder).entryInfoList(kSubFolders)) {
    const QString name = sub.fileName();
    // The endings are compared with regard to case: a folder "ride.gpx" is hidden, "ride.GPX" is
    // shown.
    const bool companion = std::any_of(kHiddenFolderEndings.begin(), kHiddenFolderEndings.end(),
                                       [&](const QString& ending) { return name.endsWith(ending); });
    if (!companion && name != kSystemVolumeFolder) subFolders << sub.filePath();
  }
  // The full paths share the same parent, so this orders by folder name, ignoring case.
  subFolders.sort(Qt::CaseInsensitive);
  for (const QString& sub : subFolders) result->add(sub, countForMasks(sub, masks, false));
  return result;
}

bool TFileUtils::removeFiles(const QString& path, const QString& filter) {
  const auto files = matchingFiles(path, filter);
  if (!files) return false;
  deleteFiles(*files);
  return true;
}

bool TFileUtils::removeFilesButX(const QString& path, const QString& filter, int remainFiles) {
  auto files = matchingFiles(path, filter);
  if (!files) return false;
  // Names that begin with a date sort oldest first, so the last ones stay.
  files->sort(Qt::CaseInsensitive);
  // With 10 matching files and remainFiles 3 the surplus is 7, and the first seven in name order
  // go. Fewer files than remainFiles give a negative surplus and nothing is deleted; a negative
  // remainFiles counts as 0 and removes all matches.
  const qsizetype surplus = files->size() - std::max(remainFiles, 0);
  if (surplus > 0) deleteFiles(files->mid(0, surplus));
  return true;
}

bool TFileUtils::isAudio(const QString& filename) {
  return hasExtensionIn(filename, kAudioExtensions);
}

bool TFileUtils::isVideo(const QString& filename) {
  // Links are tested before the extension because they need not end in one. The addresses must be
  // listed in small letters, as they are compared with the lowered name.
  const QString lower = filename.toLower();
  for (const QString& address : kVideoSiteAddresses)
    if (lower.startsWith(address)) return true;
  return hasExtensionIn(filename, kVideoExtensions);
}

bool TFileUtils::isAudioOrVideo(const QString& filename) {
  // Goes by the extension alone, so a video page link that isVideo accepts is not matched here.
  return hasExtensionIn(filename, kAudioExtensions + ';' + kVideoExtensions);
}

bool TFileUtils::isImage(const QString& filename) {
  return hasExtensionIn(filename, kImageExtensions);
}

QString TFileUtils::getImageExtensions() { return kImageExtensions; }

QString TFileUtils::getImageExtensionsForOpenDlg() {
  // Builds a description and mask pair separated by "|", the filter form parseMasks also reads.
  return QStringLiteral("Image-Files (") + kImageExtensions + QStringLiteral(")|") +
         getImageExtensions();
}
