/*
 * Refreshes the data root from the installation folder, moves the essential files to a newly
 * chosen data root and renames stored media files whose names hold accents or apostrophes. The
 * helpers at the top do the file work: the copy and move helpers log a failure and return false,
 * while reading and writing stored text throws EFileError. The migrations catch such errors, log
 * them and go on. migrateFilenames first renames the files on disk and then cleans the lists that
 * name them, so both end with the same spelling. The methods share the folders in paths_, and the
 * callbacks in ports_ may be empty.
 */
#include "app/shell/data_folders.h"

#include "app/shell/answer_router.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace {

// These two paths are appended to the result of folder(), so they must not start with a slash.
const QString kDownloadList = QStringLiteral("downloads/Spindora.dlst.zip");
const QString kFreeMedia = QStringLiteral("downloads/media/freeMedia/");
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// A folder root with exactly one trailing "/".
QString folder(const QString& root) {
  // On Windows "D:\Ride\" and "D:/Ride//" both become "D:/Ride/", so callers can append a relative
  // name without checking the delimiter.
  QString path = QDir::fromNativeSeparators(root);
  while (path.endsWith('/') && path.size() > 1) path.chop(1);
  return path + '/';
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

// Copies through a temporary file renamed over the target, so a failed copy
// leaves the old target whole. Logs a failure.
bool copyReplacing(const QString& source, const QString& target) {
  namespace fs = std::filesystem;
  // The temporary file lies beside the target, so the final rename stays on one volume and never
  // has to copy data.
  const QString part = target + ".part";
  std::error_code error;
  // A ".part" left by an interrupted copy has to go first: copy_file is given no overwrite option
  // and would fail on it.
  fs::remove(part.toStdString(), error);
  fs::copy_file(source.toStdString(), part.toStdString(), error);
  // Unlike QFile::rename, this rename replaces an existing target, which is what makes the refresh
  // of a shipped file work.
  if (!error) fs::rename(part.toStdString(), target.toStdString(), error);
  if (!error) return true;
  fs::remove(part.toStdString(), error);
  mlog::error("Can´t copy " + source + " to " + target + ": " +
              QString::fromStdString(std::error_code(error).message()));
  return false;
}

// A copy that leaves an existing target alone.
bool copyKeeping(const QString& source, const QString& target) {
  // QFile::copy refuses an existing target too; testing first turns that case into a success
  // instead of a logged error.
  if (exists(target)) return true;
  QFile file(source);
  if (file.copy(target)) return true;
  mlog::error("Can´t copy " + source + " to " + target + ": " + file.errorString());
  return false;
}

// Copies every file of the source folder's top level into the target folder.
void copyFolderFiles(const QString& sourceFolder, const QString& targetFolder) {
  const QDir dir(sourceFolder);
  // A missing source folder gives an empty list, so nothing is copied. The target folder must
  // exist already; copyNewerDataFiles creates it beforehand.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
    copyReplacing(dir.filePath(name), folder(targetFolder) + name);
}

// Whether the installation's version file is newer than the data root's:
// either has fewer than three lines, or the third lines compare greater.
bool installationIsNewer(const QString& appPath, const QString& appPathRef) {
  QStringList installed, stored;
  try {
    installed = TFileUtils::readFileUTF8(appPath + "docs/Spindora.version");
    stored = TFileUtils::readFileUTF8(appPathRef + "docs/Spindora.version");
  } catch (const EFileError& e) {
    // An unreadable version file counts as newer, so a damaged or incomplete data root is filled
    // again rather than left as it is.
    mlog::error(QString("Can´t read Spindora.version: ") + e.what());
    return true;
  }
  if (installed.size() < 3 || stored.size() < 3) return true;
  // Equal third lines give 0 and therefore false, so an unchanged installation is not copied again
  // at each start.
  return QString::compare(installed[2], stored[2], Qt::CaseSensitive) > 0;
}

// A text file's lines with the form it was stored in, so a rewrite changes
// nothing but the lines.
struct TStoredText {
  bool bom = false;
  // The default stays in force when the text read holds no line end at all.
  QString lineEnd = QStringLiteral("\r\n");
  QStringList lines;
  bool finalLineEnd = true;

  static TStoredText read(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) throw EFileError("Can´t open " + file + ": " + in.errorString());
    QByteArray bytes = in.readAll();
    TStoredText text;
    text.bom = bytes.startsWith(kBom);
    // The mark is cut off before decoding, or the first line would begin with an invisible
    // character. write() puts it back.
    if (text.bom) bytes.remove(0, kBom.size());
    QString all = QString::fromUtf8(bytes);
    // One "\r\n" anywhere makes the whole file count as "\r\n"; only a file with nothing but "\n"
    // keeps the short form.
    if (!all.contains("\r\n") && all.contains('\n')) text.lineEnd = QStringLiteral("\n");
    // Must be noted before the last line end is chopped below: "a\nb" gives false and "a\nb\n"
    // gives true, though both end as the lines "a" and "b".
    text.finalLineEnd = all.isEmpty() || all.endsWith('\n');
    all.replace("\r\n", "\n");
    // Without this, split would return an additional empty line after the last line end.
    if (all.endsWith('\n')) all.chop(1);
    text.lines = all.isEmpty() ? QStringList() : all.split('\n');
    return text;
  }

  void write(const QString& file) const {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or a short write leaves the old text in place.
    QSaveFile out(file);
    QByteArray bytes = bom ? kBom : QByteArray();
    bytes += lines.join(lineEnd).toUtf8();
    if (finalLineEnd && !lines.isEmpty()) bytes += lineEnd.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
      throw EFileError("Can´t write " + file + ": " + out.errorString());
  }
};

QStringList listFiles(const QString& directory, const QString& mask, bool topDirOnly) {
  QStringList files;
  // A missing folder is an ordinary case (no downloads yet) and gives an empty list, not an error.
  if (!QDir(directory).exists()) return files;
  QDirIterator it(directory, {mask}, QDir::Files,
                  topDirOnly ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  // The iterator promises no order; sorting makes the processing and the log repeatable.
  files.sort();
  return files;
}

// Removes a folder tree that holds no file at all, deepest folders first.
void removeEmptyTree(const QString& path) {
  if (!QDir(path).exists() || !listFiles(path, "*", false).isEmpty()) return;
  QStringList dirs;
  QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) dirs << it.next();
  // A folder's path is longer than that of its parent, so sorting by length puts children first:
  // "a/b/c" (5 characters) goes before "a/b" (3).
  std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) {
    return a.size() > b.size();
  });
  // rmdir refuses a folder that is not empty, so a hidden file, which listFiles does not report,
  // still keeps its folder and the folders above it.
  for (const QString& dir : dirs) QDir().rmdir(dir);
  QDir().rmdir(path);
}

// Moves a file unless the target exists; only files inside the given roots.
// False when the file is there and could not be moved.
bool moveKeeping(const QString& source, const QString& target, const QStringList& roots) {
  // Nothing to move and a target already present both count as success; in the second case neither
  // file is touched.
  if (!exists(source) || exists(target)) return true;
  if (!TFileUtils::isInsideFolders(source, roots)) {
    mlog::error("Can´t move " + source + ": outside the data folders");
    return false;
  }
  // Qt falls back to copying and deleting when a plain rename is impossible, so the new data root
  // may be on another drive.
  if (QFile::rename(source, target)) return true;
  mlog::error("Can´t move " + source + " to " + target);
  return false;
}

}  // namespace

TDataFolders::TDataFolders(TDataFolderPaths paths, TDataFolderPorts ports)
    : paths_(std::move(paths)), ports_(std::move(ports)) {}

// The data root comes first. The device entries may be empty strings, which migrateFilenames
// skips.
QStringList TDataFolders::roots() const {
  return {paths_.appPathRef, paths_.externalDevice1, paths_.externalDevice2};
}

void TDataFolders::copyNewerDataFiles() {
  const QString from = folder(paths_.appPath);
  const QString to = folder(paths_.appPathRef);
  // Has to be asked before the loop below creates "docs", or a new data root would never be
  // recognised and would miss its first "Spindora.cfg".
  const bool isNew = !QDir(to + "docs").exists();
  for (const QString& sub : QStringList{"docs", "images", "styles", "media", "exercises",
                             "exercises/noMedia", "exercises/webMedia"}) {
    // Runs even when no refresh follows, so a folder that has gone missing is created again.
    // mkpath succeeds on folders that exist.
    if (!QDir().mkpath(to + sub)) mlog::error("Can´t create " + to + sub);
  }
  if (!isNew && !installationIsNewer(from, to)) return;
  if (isNew) copyKeeping(from + "Spindora.cfg", to + "Spindora.cfg");
  mlog::info("Newer version: copy from " + from + " to " + to);
  for (const QString& file : QStringList{"Spindora.cloud", "docs/Spindora.version", "docs/Spindora.txt"}) {
    // These files are optional in the installation; the test keeps a missing one from being logged
    // as a failed copy.
    if (exists(from + file)) copyReplacing(from + file, to + file);
  }
  for (const QString& name : QDir(from + "docs").entryList({"Spindora.lang.*"}, QDir::Files))
    copyReplacing(from + "docs/" + name, to + "docs/" + name);
  for (const QString& sub : QStringList{"images", "styles", "media", "exercises/noMedia",
                             "exercises/webMedia"})
    copyFolderFiles(from + sub, to + sub);
}

// The entries serve two purposes: migrateStoredName resolves them to files on disk, and
// cleanListedFiles searches for them, unresolved, as text in the playlists. They therefore have to
// stay in the exact stored spelling, with references, backslashes and placeholder.
QStringList TDataFolders::migratedMediaNames() {
  // Track number, artist and title of the downloaded music, and the lyric
  // texts of the titles that have them.
  const QString music = QStringLiteral("{programData}\\downloads\\media\\freeMedia\\Music\\");
  const QString spin = QStringLiteral("{programData}\\downloads\\media\\freeMedia\\SpinClass\\");
  return {
      music + "01 - Nordlicht - Rider&#39;s Dawn.mp3",
      music + "Nordlicht - Rider&#39;s Dawn.EN.txt",
      music + "02 - Nordlicht - Don&#39;t Stop Now.mp3",
      music + "Nordlicht - Don&#39;t Stop Now.EN.txt",
      music + "03 - Kettenblatt - Caf&#180;e Climb.mp3",
      music + "Kettenblatt - Caf&#180;e Climb.EN.txt",
      music + "04 - Kettenblatt - Rock &#39;n&#39; Roll Cadence.mp3",
      music + "Kettenblatt - Rock &#39;n&#39; Roll Cadence.EN.txt",
      music + "05 - Velo Stereo - It&#39;s a Long Way Up.mp3",
      music + "Velo Stereo - It&#39;s a Long Way Up.EN.txt",
      music + "06 - Velo Stereo - Riders&#39; Lullaby.mp3",
      spin + "01 - Tempo Club - Can&#39;t Catch Me.mp3",
      spin + "Tempo Club - Can&#39;t Catch Me.EN.txt",
      spin + "02 - Tempo Club - Ol&#180;e Sprint.mp3",
      spin + "Tempo Club - Ol&#180;e Sprint.EN.txt",
      spin + "03 - Drehzahl - Won&#39;t Look Back.mp3",
      spin + "Drehzahl - Won&#39;t Look Back.EN.txt",
      spin + "04 - Drehzahl - Summit&#39;s Call.mp3",
      spin + "Drehzahl - Summit&#39;s Call.EN.txt",
      spin + "05 - Drehzahl - Rock &#39;n&#39; Roll Intervals.mp3",
      spin + "Drehzahl - Rock &#39;n&#39; Roll Intervals.EN.txt",
      // Listed twice in the shipped table; the second pass finds nothing.
      music + "01 - Nordlicht - Rider&#39;s Dawn.mp3",
  };
}

// Resolves one stored name below the given root and renames the file found there. Failures are
// thrown as EFileError for migrateFilenames to log, so a normal return means that the file was
// renamed or was not there.
bool TDataFolders::migrateStoredName(const QString& storedName, const QString& root) {
  QString path = TStringUtils::replaceSpecialCharactersFromXML(storedName);
  for (const QString& placeholder : QStringList{"{appPath}\\", "{programData}\\", "{programDataPath}\\"}) {
    // "{appPath}\" leads to the installation folder whichever root is being tried; the other two
    // placeholders lead to the root passed in.
    if (!path.startsWith(placeholder)) continue;
    path = folder(placeholder == QLatin1String("{appPath}\\") ? paths_.appPath : root) +
           path.mid(QString(placeholder).size());
  }
  path = TFileUtils::adjustFilenameToOS(path);
  // Each entry is tried under several roots, so a missing file is expected and not an error. It
  // also lets a repeated run pass over files already renamed.
  if (!exists(path)) return true;
  const QFileInfo old(path);
  // Only the file's own name changes: a folder's apostrophe is the user's.
  QString name = old.fileName();
  // "01 - Nordlicht - Rider's Dawn.mp3" becomes "01 - Nordlicht - Riders Dawn.mp3", the spelling
  // that cleanListedFiles leaves in the playlists.
  name.remove(QChar(0x00B4)).remove('`').remove('\'');
  const QString renamed = old.path() + "/" + name;
  mlog::info("Found to migrate: " + path + " to " + renamed);
  if (!TFileUtils::isInsideFolders(path, roots()))
    throw EFileError(path + " is outside the data folders");
  // The old file goes only once the new name holds a file.
  if (!exists(renamed) && !QFile::copy(path, renamed))
    throw EFileError("Can´t copy to " + renamed);
  // The existence test above is also true for a folder; the old file may be deleted only when a
  // real file bears the new name.
  if (!QFileInfo(renamed).isFile()) throw EFileError(renamed + " is no file");
  if (!QFile::remove(path)) throw EFileError("Can´t delete " + path);
  return true;
}

// Tries every entry under every root that is set. One failure makes the result false but does not
// stop the remaining entries or the cleaning of the lists.
bool TDataFolders::migrateFilenames(const QStringList& storedNames) {
  mlog::info("Start migrate filenames");
  bool result = true;
  for (const QString& entry : storedNames) {
    for (const QString& root : roots()) {
      // folder() would turn an empty root into "/", and the entry would then be looked up from the
      // top of the file system.
      if (root.isEmpty()) continue;
      try {
        migrateStoredName(entry, root);
      } catch (const std::exception& e) {
        mlog::error("Can´t migrate " + entry + ": " + e.what());
        result = false;
      }
    }
  }
  try {
    cleanListedFiles(storedNames);
  } catch (const std::exception& e) {
    mlog::error(QString("Can´t migrate: ") + e.what());
    result = false;
  }
  mlog::info("Finished migrate filenames");
  return result;
}

// Playlists are changed in place, while known-media files keep their lines and gain cleaned
// copies. An unreadable or unwritable file ends the run with an exception, which migrateFilenames
// logs and reports as false.
void TDataFolders::cleanListedFiles(const QStringList& storedNames) {
  const QString ref = folder(paths_.appPathRef);
  QStringList playlists = listFiles(ref + "downloads/exercises", "*.sptp", false);
  mlog::info("Found " + QString::number(playlists.size()) + " files to check in " + ref);
  // Known-media files are taken from the top level of this one folder only; the playlists are
  // searched with all their subfolders, on the external devices too.
  const QStringList knownMedia = listFiles(ref + kFreeMedia, "*.sptf", true);
  mlog::info("Found " + QString::number(knownMedia.size()) + " sptf-files to check in " + ref);
  for (const QString& device : QStringList{paths_.externalDevice1, paths_.externalDevice2}) {
    if (device.isEmpty() || !QDir(device).exists()) continue;
    const QStringList found = listFiles(folder(device) + "downloads/exercises", "*.sptp", false);
    mlog::info("Found " + QString::number(found.size()) + " files to check in " + device);
    playlists << found;
  }
  for (const QString& file : playlists) {
    TStoredText text = TStoredText::read(file);
    bool changed = false;
    for (QString& line : text.lines) {
      // Only lines that hold one of the stored names are cleaned, so apostrophes in other titles
      // and texts stay.
      const bool named = std::any_of(storedNames.begin(), storedNames.end(),
                                     [&line](const QString& n) { return line.contains(n); });
      if (!named || !(line.contains("&#39;") || line.contains("&#180;"))) continue;
      // Clears the references from the whole line, not just from the matched name: "Rock
      // &#39;n&#39; Roll Cadence" becomes "Rock n Roll Cadence".
      line.remove("&#39;").remove("&#180;");
      changed = true;
    }
    if (changed) text.write(file);
  }
  for (const QString& file : knownMedia) {
    TStoredText text = TStoredText::read(file);
    // Fixed before the loop, which appends to the same list. Walking down from the old last line
    // never reaches the added ones, and comparing the sizes afterwards shows whether anything has
    // to be written.
    const qsizetype count = text.lines.size();
    for (qsizetype i = count - 1; i >= 0; --i) {
      // A copy, not a reference, because append may move the list's storage.
      const QString line = text.lines[i];
      if (line.contains(QChar(0x00B4)) || line.contains('\''))
        text.lines.append(QString(line).remove(QChar(0x00B4)).remove('\''));
    }
    if (text.lines.size() != count) text.write(file);
  }
}

// Replaces the en dash by a hyphen in three file names and in the texts of the workouts. Failures
// are only logged; the result is true in either case.
bool TDataFolders::migrateFilenames2() {
  const QString ref = folder(paths_.appPathRef);
  const QString dash = QString(QChar(0x2013));
  const QString media = ref + kFreeMedia + "gpx/Triathlon/";
  for (const QString& suffix : QStringList{".mp4", ".jpg", ".mp4.gpx.zip"}) {
    const QString old = media + "Berlin " + dash + " BerlinWoMan Triathlon" + suffix;
    const QString renamed = media + "Berlin - BerlinWoMan Triathlon" + suffix;
    if (!exists(old)) continue;
    // QFile::rename does not overwrite, so when the new name is already taken the old file is
    // deleted instead.
    const bool done = exists(renamed) ? QFile::remove(old) : QFile::rename(old, renamed);
    if (!done) mlog::error("Can´t migrate " + old);
  }
  const QStringList groups = {"freeAudio", "freeMedia", "freeVideo", "noMedia"};
  for (const QString& group : groups) {
    const QString dir = ref + "downloads/exercises/" + group + "/GPX/Triathlon/";
    QStringList files = {dir + "BerlinWoMan_Triathlon.sptx"};
    if (group != "noMedia") files << dir + "BerlinWoMan_Triathlon.sptp";
    for (const QString& file : files) {
      if (!exists(file)) continue;
      try {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) throw EFileError(in.errorString());
        QByteArray bytes = in.readAll();
        // Closed before the file is replaced, since Windows does not let an open file be renamed
        // over.
        in.close();
        if (!bytes.contains(dash.toUtf8())) continue;
        // Works on the raw bytes, so byte order mark, line ends and encoding stay as they are.
        // Every en dash in the file is replaced, not just the one in the video's name.
        bytes.replace(dash.toUtf8(), "-");
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
          throw EFileError(out.errorString());
      } catch (const std::exception& e) {
        mlog::error("Can´t migrate " + file + ": " + e.what());
      }
    }
  }
  return true;
}

bool TDataFolders::miniMoveNewAppPathRef(const QString& oldPath, const QString& newPath) {
  const QString from = folder(oldPath);
  const QString to = folder(newPath);
  // The old folder written with other delimiters or other case is no move; going on would treat
  // each file as its own target.
  if (QString::compare(from, to, Qt::CaseInsensitive) == 0) return true;
  // The folder being left comes from the argument, not from paths_, which might already hold the
  // new one.
  const QStringList movable = {from, paths_.externalDevice1, paths_.externalDevice2};
  // Has to be read before the moves, which would otherwise put these very files there and make it
  // true.
  const bool hadConfiguration = exists(to + "Spindora.sptc") || exists(to + "Spindora.spcc");
  // Collects the result of all the steps. moveKeeping stands to the left of && below so that it
  // still runs after an earlier failure.
  bool moved = QDir().mkpath(to);
  // The connections (riders, devices) move with the main configuration, or
  // the next start would miss them.
  for (const QString& name : QStringList{"Spindora.sptc", "Spindora.sptc.bak", "Spindora.version.next",
                              "Spindora.spcc", "Spindora.spcc.bak"})
    moved = moveKeeping(from + name, to + name, movable) && moved;
  // The folder must be there before the callback moves the running log into it. A failure there is
  // logged and does not change the result.
  QDir().mkpath(to + "logs");
  if (ports_.moveLogfile) {
    try {
      ports_.moveLogfile(to + "logs/");
    } catch (const std::exception& e) {
      mlog::error(QString("Can´t move logfile: ") + e.what());
    }
  }
  QDir().rmdir(from + "logs");  // only when it is empty
  if (exists(from + kDownloadList)) {
    QDir().mkpath(to + "downloads");
    moved = moveKeeping(from + kDownloadList, to + kDownloadList, movable) && moved;
    // Leaves the old tree whole as long as it still holds a visible file, such as a downloaded
    // video.
    removeEmptyTree(from + "downloads");
  } else if (!hadConfiguration && ports_.checkForUpdates) {
    // Neither the old folder has a download list nor the new one a configuration, so the list has
    // to be fetched.
    ports_.checkForUpdates();
  }
  // The configuration found in the new folder was kept and has yet to be read, which takes a
  // restart. Code 89 leads to the handlers set in registerAnswers.
  if (hadConfiguration && ports_.showQuestion)
    ports_.showQuestion(translation::get(2341, "Spindora will be closed now, please start to "
                                               "reread the configuration again."),
                        89, 0);
  return moved;
}

void TDataFolders::registerAnswers(TAnswerRouter& router, std::function<void()> closeWindow,
                                   std::function<void(const QString&)> showError) {
  // Both callbacks are captured by value because the handler runs long after this method has
  // returned. If closing throws, the user is asked to close the program by hand.
  const auto close = [closeWindow, showError](TAnswer&) {
    try {
      if (closeWindow) closeWindow();
    } catch (const std::exception& e) {
      mlog::error(QString("Can´t close automatically: ") + e.what());
      if (showError)
        showError(translation::get(2340, "Please close Spindora to reread the configuration."));
    }
  };
  router.setYes(89, close);
  router.setOK(89, close);
}
