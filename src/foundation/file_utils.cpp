#include "foundation/file_utils.h"

#include "foundation/mlog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

const QString kAppPathPlaceholder = QStringLiteral("{appPath}");
const QString kProgramDataPlaceholder = QStringLiteral("{programData}");
const QString kProgramDataPathPlaceholder = QStringLiteral("{programDataPath}");

// The first entry of a downloaded archive is read whole; anything larger than
// this is not a text we ship and would only exhaust memory.
constexpr qint64 kMaxZipEntrySize = 200LL * 1024 * 1024;
constexpr std::size_t kZipReadPiece = 16 * 1024;
constexpr qint64 kGzChunkSize = 1048576;

bool isDelimiter(QChar c) { return c == '/' || c == '\\'; }

int lastDelimiter(const QString& text) {
  return std::max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
}

// Replaces the first occurrence of the placeholder with its "\" (stored form)
// or, failing that, with "/" by root. Case-sensitive.
QString replacePlaceholder(const QString& text, const QString& placeholder,
                           const QString& root) {
  for (const QChar delimiter : {QChar('\\'), QChar('/')}) {
    const QString stored = placeholder + delimiter;
    const int pos = text.indexOf(stored);
    if (pos >= 0) return QString(text).replace(pos, stored.size(), root);
  }
  return text;
}

bool candidateExists(const QString& path) { return QFileInfo::exists(path); }

// One listed file: its folder (ending in "/") and its name.
struct TListedFile {
  QString directory;
  QString name;
};

// Files of dir in name order, then (unless topDirOnly) those of each
// sub-folder, depth first. Linked folders are not entered, so a link loop
// cannot make the walk endless.
void collectFiles(const QString& dir, bool topDirOnly, std::vector<TListedFile>& out) {
  const QDir folder(dir);
  const QString directory = TFileUtils::adjustDir(dir);
  const QFileInfoList files =
      folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& file : files) out.push_back({directory, file.fileName()});
  if (topDirOnly) return;
  const QFileInfoList dirs = folder.entryInfoList(
      QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& sub : dirs)
    if (!sub.isSymLink()) collectFiles(directory + sub.fileName(), false, out);
}

bool listableFolder(const QString& directory) {
  return !directory.trimmed().isEmpty() && QFileInfo(directory).isDir();
}

// Matches one token of the mask (a character, "?" or a "[set]") at maskPos
// against c; tokenLength is the token's length in the mask.
bool tokenMatches(const QString& mask, int maskPos, QChar c, int& tokenLength) {
  const QChar m = mask[maskPos];
  tokenLength = 1;
  if (m == '?') return true;
  if (m == '[') {
    const int close = mask.indexOf(']', maskPos + 1);
    if (close > maskPos + 1) {
      tokenLength = close - maskPos + 1;
      int pos = maskPos + 1;
      const bool negate = mask[pos] == '!';
      if (negate) ++pos;
      const QChar lower = c.toLower();
      bool found = false;
      while (pos < close && !found) {
        const QChar from = mask[pos].toLower();
        if (pos + 2 < close && mask[pos + 1] == '-') {
          const QChar to = mask[pos + 2].toLower();
          found = lower >= from && lower <= to;
          pos += 3;
        } else {
          found = lower == from;
          ++pos;
        }
      }
      return found != negate;
    }
  }
  return m.toLower() == c.toLower();
}

// The breaks are found by the library's search for a character, not by a
// look at every character: a file of megabytes has a break every few dozen.
QStringList splitLines(const QString& text) {
  QStringList lines;
  const QStringView view(text);
  const qsizetype size = view.size();
  qsizetype start = 0;
  qsizetype cr = view.indexOf(u'\r');
  qsizetype lf = view.indexOf(u'\n');
  while (cr >= 0 || lf >= 0) {
    const qsizetype at = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
    lines << text.mid(start, at - start);
    start = at + (at == cr && lf == at + 1 ? 2 : 1);
    if (cr >= 0 && cr < start) cr = view.indexOf(u'\r', start);
    if (lf >= 0 && lf < start) lf = view.indexOf(u'\n', start);
  }
  if (start < size) lines << text.mid(start);
  return lines;
}

// Text by its byte-order mark; without one UTF-8, and windows-1252 for bytes
// that are not UTF-8 (files written by older tools in the Western code page).
QString decodeText(const QByteArray& bytes) {
  if (const auto encoding = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*encoding);  // skips the mark itself
    const QString text = decoder(bytes);
    if (!decoder.hasError()) return text;
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  QStringDecoder ansi("windows-1252");
  if (ansi.isValid()) return ansi(bytes);
  return QString::fromLatin1(bytes);
}

QByteArray readAll(const QString& filename) {
  QFile file(filename);
  if (QFileInfo(filename).isDir() || !file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\": %2")
                         .arg(filename, QFileInfo(filename).isDir() ? QStringLiteral("is a folder")
                                                                    : file.errorString()));
  return file.readAll();
}

// A file that is missing may have been renamed by a newer download that put
// a different number or prefix before its first "-": look for the one file
// below the same folder whose name ends the same way.
QString findRenamedFile(const QString& filename) {
  const QString name = TFileUtils::removePath(filename);
  const int dash = name.indexOf('-');
  const QString rest = (dash < 0 ? name : name.mid(dash + 1)).trimmed();
  if (rest.isEmpty()) return {};  // "*" alone would match any file
  const QString folder = TFileUtils::getPath(filename);
  if (!listableFolder(folder)) return {};
  // The rest is a name, not a mask text: ";" and "|" must not split it, and
  // "[", "*" and "?" in it stand for themselves.
  QString literal;
  for (const QChar c : rest)
    literal += (c == '[' || c == '*' || c == '?') ? QStringLiteral("[") + c + QStringLiteral("]")
                                                  : QString(c);
  TFileInfoList found;
  TFileUtils::getFileListExt(found, folder, {QStringLiteral("*") + literal}, false);
  return found.size() == 1 ? found.front()->getFilename() : QString();
}

QString toBase64Lines(const QByteArray& bytes) {
  const QByteArray encoded = bytes.toBase64();
  QString result;
  result.reserve(encoded.size() + encoded.size() / 38);
  for (qsizetype pos = 0; pos < encoded.size(); pos += 76) {
    if (pos > 0) result += QStringLiteral("\r\n");
    result += QString::fromLatin1(encoded.mid(pos, 76));
  }
  return result;
}

// Lists the folder once and appends, mask by mask, every file whose name (or
// full path) matches; a file matching two masks is appended twice.
void appendMatching(TFileInfoList& result, const QString& directory, const QStringList& maskList,
                    bool topDirOnly, bool fullPath) {
  const QString folder = TFileUtils::adjustFilenameToOS(directory);
  if (!listableFolder(folder)) return;
  std::vector<TListedFile> files;
  collectFiles(folder, topDirOnly, files);
  for (const QString& mask : maskList) {
    if (mask.isEmpty()) continue;
    for (const TListedFile& file : files)
      if (TFileUtils::matchesMask(fullPath ? file.directory + file.name : file.name, mask))
        result.add(file.name, file.directory);
  }
}

// Where a date of the 2020s starts in a name ("_2024..." or "-2024..."), -1
// when it carries none.
qsizetype dateMarkPosition(const QString& name) {
  qsizetype pos = name.indexOf(QStringLiteral("_202"));
  if (pos < 0) pos = name.indexOf(QStringLiteral("-202"));
  return pos < 0 ? -1 : pos + 1;
}

}  // namespace

// --- list types ---------------------------------------------------------------

QString TFileInfo::getFilename() const { return TFileUtils::adjustDir(directory) + name; }

bool TFileInfoList::ComparerASC(const TFileInfo& a, const TFileInfo& b) {
  const int byDir = QString::compare(a.directory, b.directory, Qt::CaseSensitive);
  if (byDir != 0) return byDir < 0;
  return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
}

bool TFileInfoList::ComparerDESC(const TFileInfo& a, const TFileInfo& b) {
  const int byDir = QString::compare(a.directory, b.directory, Qt::CaseSensitive);
  if (byDir != 0) return byDir < 0;
  return QString::compare(a.name, b.name, Qt::CaseSensitive) > 0;
}

bool TFileInfoList::ComparerDESCDate(const TFileInfo& a, const TFileInfo& b) {
  const int byDir = QString::compare(a.directory, b.directory, Qt::CaseSensitive);
  if (byDir != 0) return byDir < 0;
  const qsizetype dateA = dateMarkPosition(a.name), dateB = dateMarkPosition(b.name);
  if (dateA >= 0 && dateB >= 0)
    return QString::compare(a.name.mid(dateA), b.name.mid(dateB), Qt::CaseSensitive) > 0;
  return QString::compare(a.name, b.name, Qt::CaseSensitive) > 0;
}

void TFileInfoList::add(const QString& name, const QString& directory) {
  push_back(std::make_unique<TFileInfo>(name, directory));
}

void TFileInfoList::sort(TComparer comparer) {
  std::stable_sort(begin(), end(),
                   [comparer](const auto& a, const auto& b) { return comparer(*a, *b); });
}

bool TDirInfoList::Comparer(const TDirInfo& a, const TDirInfo& b) {
  return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
}

void TDirInfoList::add(const QString& name, int fileCount) {
  push_back(std::make_unique<TDirInfo>(name, fileCount));
}

// --- data folders ---------------------------------------------------------------

QString TFileUtils::getDefaultAppPath() {
  const QString programDir = QCoreApplication::instance()
                                 ? QCoreApplication::applicationDirPath()
                                 : QDir::currentPath();
  const QDir share(programDir + QStringLiteral("/../share/spindora"));
  if (share.exists()) return adjustDir(share.canonicalPath());
  return adjustDir(programDir);
}

QString TFileUtils::getDefaultAppPathRef() {
  return adjustDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
         QStringLiteral("Spindora/");
}

bool TFileUtils::createPrivateDir(const QString& dir) {
  if (QFileInfo(dir).isDir()) return true;
  if (!QDir().mkpath(dir)) return false;
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
  return true;
}

// --- placeholders and folders ---------------------------------------------------

QString TFileUtils::nativeFilename(const QString& filename, const QString& appPath,
                                  const QString& appPathRef) {
  QString native = replacePlaceholder(filename, kAppPathPlaceholder, appPath);
  native = replacePlaceholder(native, kProgramDataPlaceholder, appPathRef);
  native = replacePlaceholder(native, kProgramDataPathPlaceholder, appPathRef);
  return adjustFilenameToOS(native);
}

QStringList TFileUtils::filenameCandidates(const QString& filename, const QString& appPath,
                                           const QString& appPathRef,
                                           const QString& externalDevice1,
                                           const QString& externalDevice2,
                                           bool withAppPathInRef) {
  QStringList candidates;
  if (filename.isEmpty()) return candidates;
  candidates << nativeFilename(filename, appPath, appPathRef);
  // Content that once lay in the installation folder may have moved into the
  // data root.
  if (withAppPathInRef)
    candidates << adjustFilenameToOS(replacePlaceholder(filename, kAppPathPlaceholder, appPathRef));
  for (const QString& device : {externalDevice1, externalDevice2}) {
    if (device.isEmpty()) continue;
    const QString onDevice = replacePlaceholder(filename, kProgramDataPlaceholder, device);
    candidates << adjustFilenameToOS(
        replacePlaceholder(onDevice, kProgramDataPathPlaceholder, device));
  }
  return candidates;
}

QString TFileUtils::searchFilename(const QString& filename, const QString& appPath,
                                   const QString& appPathRef, const QString& externalDevice1,
                                   const QString& externalDevice2) {
  const QString found =
      searchFilenameElseEmpty(filename, appPath, appPathRef, externalDevice1, externalDevice2);
  return found.isEmpty() ? filename : found;
}

QString TFileUtils::searchFilenameElseEmpty(const QString& filename, const QString& appPath,
                                            const QString& appPathRef,
                                            const QString& externalDevice1,
                                            const QString& externalDevice2) {
  const QStringList candidates = filenameCandidates(filename, appPath, appPathRef,
                                                    externalDevice1, externalDevice2, true);
  for (const QString& candidate : candidates)
    if (candidateExists(candidate)) return candidate;
  return {};
}

QString TFileUtils::getAppSharedDownloadsPath(const QString& /*appPathRef*/) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // A new account has no Downloads folder until the desktop makes one: save
  // dialogs would then start in the working folder and copies would fail.
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    if (QDir().mkpath(folder))
      mlog::info(QStringLiteral("Created the downloads folder ") + folder);
    else
      mlog::info(QStringLiteral("Can´t create the downloads folder ") + folder);
  }
  return folder;
}

QString TFileUtils::checkDirSequence(const QString& completeDir) {
  if (QFileInfo(adjustFilenameToOS(completeDir)).isDir()) return {};
  mlog::info(QStringLiteral("CheckDirSequence: ") + completeDir);
  QStringList pieces = QString(completeDir).replace('\\', '/').split('/');
  QString current;
  if (!pieces.isEmpty() && pieces.first().isEmpty()) {
    pieces.removeFirst();
    current = QStringLiteral("/");
  }
  QStringList notes;
  for (const QString& piece : pieces) {
    current = adjustDir(current + piece);
    if (QFileInfo(current).isDir()) {
      notes << QStringLiteral("Dir exists: ") + current;
    } else {
      const bool created = QDir().mkdir(current);
      notes << QStringLiteral("Created Dir: ") + current + QStringLiteral(" (") +
                   (created ? QStringLiteral("true") : QStringLiteral("false")) +
                   QStringLiteral(")");
    }
  }
  const QString joined = notes.join(QStringLiteral("\r\n"));
  mlog::info(QStringLiteral("CheckedDirSequence: ") + joined);
  return joined;
}

// --- path texts -------------------------------------------------------------------

namespace {

// The absolute native form of path with symbolic links followed for the part
// that exists (the system resolves ".." there) and "." and ".." removed from
// the rest.
QString resolvedPath(const QString& path) {
  QString existing = QFileInfo(TFileUtils::adjustFilenameToOS(path)).absoluteFilePath();
  QString rest;
  while (!QFileInfo::exists(existing)) {
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return QDir::cleanPath(existing + rest);
    rest = existing.mid(slash) + rest;
    existing.truncate(slash);
  }
  return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

}  // namespace

bool TFileUtils::isInsideFolders(const QString& filename, const QStringList& folders) {
  if (filename.trimmed().isEmpty()) return false;
  const QString file = resolvedPath(filename);
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    QString root = resolvedPath(folder);
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    if (file.startsWith(root)) return true;
  }
  return false;
}

QStringList TFileUtils::downloadFolders(const QString& appPathRef, const QString& externalDevice1,
                                        const QString& externalDevice2) {
  QStringList folders;
  for (const QString& root : {appPathRef, externalDevice1, externalDevice2})
    if (!root.trimmed().isEmpty()) folders << adjustDir(root) + QStringLiteral("downloads");
  return folders;
}

QString TFileUtils::adjustDir(const QString& dir) {
  if (dir.trimmed().isEmpty()) return dir;
  if (isDelimiter(dir.back())) return dir;
  return dir + QDir::separator();
}

QString TFileUtils::adjustFilenameToOS(const QString& filename) {
  if (QDir::separator() == '/') return QString(filename).replace('\\', '/');
  return QString(filename).replace('/', '\\');
}

QString TFileUtils::getPath(const QString& filename) {
  const int pos = lastDelimiter(filename);
  return pos < 0 ? QString() : filename.left(pos + 1);
}

QString TFileUtils::removePath(const QString& filename) {
  return filename.mid(lastDelimiter(filename) + 1);
}

QString TFileUtils::getSuffix(const QString& filename) {
  return filename.mid(filename.lastIndexOf('.') + 1);
}

QString TFileUtils::removeSuffix(const QString& filename) {
  const int pos = filename.lastIndexOf('.');
  return pos < 0 ? QString() : filename.left(pos);
}

QString TFileUtils::removeOneDir(const QString& dir) {
  QString text = dir;
  if (!text.isEmpty() && isDelimiter(text.back())) text.chop(1);
  const QChar delimiter = text.contains('\\') ? QChar('\\') : QChar('/');
  const int first = text.indexOf(delimiter);
  if (first < 0) return {};
  const int last = text.lastIndexOf(delimiter);
  if (first == last) return text.left(first + 1);  // the root ("C:\", "/")
  return text.left(last);
}

QString TFileUtils::removeLeadingTrailingDelimiter(const QString& directory) {
  QString text = directory;
  if (!text.isEmpty() && isDelimiter(text.front())) text.remove(0, 1);
  int pos = text.indexOf('\\');
  if (pos < 0) pos = text.indexOf('/');
  if (pos >= 0 && pos == text.size() - 1) text.chop(1);
  return text;
}

QStringList TFileUtils::splitPathParts(const QString& filename) {
  const QString path = getPath(filename);
  if (path.isEmpty()) return {};
  return QString(path).replace('/', '\\').split('\\');
}

bool TFileUtils::isDirectoryNotation(const QString& dir) {
  return dir == QStringLiteral(".") || dir == QStringLiteral("..");
}

// --- masks and file lists ---------------------------------------------------------

QStringList TFileUtils::parseMasks(const QString& mask) {
  QStringList masks;
  if (!mask.contains('|')) {
    for (const QString& piece : mask.split(';'))
      if (!piece.isEmpty()) masks << piece;
    return masks;
  }
  const QStringList pieces = mask.split('|');
  QSet<QString> seen;
  for (qsizetype i = 1; i < pieces.size(); i += 2) {
    for (const QString& piece : pieces[i].split(';')) {
      if (piece.isEmpty() || seen.contains(piece.toLower())) continue;
      seen.insert(piece.toLower());
      masks << piece;
    }
  }
  return masks;
}

bool TFileUtils::matchesMask(const QString& text, const QString& mask) {
  if (mask == QStringLiteral("*.*") || mask == QStringLiteral("*")) return true;
  qsizetype t = 0, m = 0, starMask = -1, starText = 0;
  const qsizetype textSize = text.size(), maskSize = mask.size();
  while (t < textSize) {
    if (m < maskSize && mask[m] == '*') {
      starMask = ++m;
      starText = t;
      continue;
    }
    int tokenLength = 1;
    if (m < maskSize && tokenMatches(mask, int(m), text[t], tokenLength)) {
      m += tokenLength;
      ++t;
      continue;
    }
    if (starMask < 0) return false;
    m = starMask;  // let the last "*" take one more character
    t = ++starText;
  }
  while (m < maskSize && mask[m] == '*') ++m;
  return m == maskSize;
}

void TFileUtils::getFileList(TFileInfoList& result, const QString& directory, const QString& mask,
                             bool topDirOnly) {
  getFileListExt(result, directory, parseMasks(mask), topDirOnly);
}

void TFileUtils::getFileListExt(TFileInfoList& result, const QString& directory,
                                const QStringList& maskList, bool topDirOnly) {
  appendMatching(result, directory, maskList, topDirOnly, false);
}

void TFileUtils::getFileListLongMask(TFileInfoList& result, const QString& directory,
                                     const QString& mask, bool topDirOnly) {
  getFileListExtLongMask(result, directory, parseMasks(mask), topDirOnly);
}

void TFileUtils::getFileListExtLongMask(TFileInfoList& result, const QString& directory,
                                        const QStringList& maskList, bool topDirOnly) {
  appendMatching(result, directory, maskList, topDirOnly, true);
}

// --- reading and writing -------------------------------------------------------------

QStringList TFileUtils::readFileUTF8(const QString& filename) {
  QString path = adjustFilenameToOS(filename);
  if (!QFileInfo::exists(path)) {
    path = findRenamedFile(path);
    if (path.isEmpty()) return {};
  }
  return linesOfBytes(readAll(path));
}

QStringList TFileUtils::linesOfBytes(const QByteArray& bytes) { return splitLines(decodeText(bytes)); }

QStringList TFileUtils::readFileUTF8Safe(const QString& filename) {
  try {
    return readFileUTF8(filename);
  } catch (const std::exception& e) {
    // Moved aside rather than deleted: the owner fetches the file again
    // because the name is free, and nothing is lost for good.
    // Whatever stands under the name (a bad file, a folder) goes aside.
    const QString path = adjustFilenameToOS(filename);
    if (QFileInfo::exists(path)) {
      QFile::remove(path + QStringLiteral(".crash"));
      QDir().rename(path, path + QStringLiteral(".crash"));
    }
    mlog::error(QStringLiteral("readFileUTF8Safe: ") + QString::fromStdString(e.what()));
    return {QStringLiteral("Can´t open file: ") + filename};
  }
}

namespace {
// The unzip library reads an archive's directory a few bytes at a time, each
// read after a seek: on a file that is a system call or two per field, and a
// damaged archive is searched backwards for its directory in small steps. An
// archive no larger than the entry it may hold is read into memory first.
std::unique_ptr<QIODevice> archiveDevice(const QString& path) {
  auto file = std::make_unique<QFile>(path);
  if (file->size() > kMaxZipEntrySize || !file->open(QIODevice::ReadOnly))
    return file;  // read where it lies; one that cannot be opened fails in QuaZip
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(file->readAll());
  return buffer;
}
}  // namespace

std::optional<QStringList> TFileUtils::readFileUTF8FromZip(const QString& filename) {
  if (!filename.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
    return readFileUTF8(filename);
  const std::unique_ptr<QIODevice> archive = archiveDevice(adjustFilenameToOS(filename));
  QuaZip zip(archive.get());
  if (!zip.open(QuaZip::mdUnzip)) {
    mlog::info(QStringLiteral("Can´t read info from ") + filename + QStringLiteral(": ") +
               QStringLiteral("cannot open archive (error %1)").arg(zip.getZipError()));
    return std::nullopt;
  }
  if (zip.getEntriesCount() <= 0 || !zip.goToFirstFile())
    throw EFileError(QStringLiteral("Archive \"%1\" holds no entry").arg(filename));
  QuaZipFileInfo64 info;
  if (zip.getCurrentFileInfo(&info) && qint64(info.uncompressedSize) > kMaxZipEntrySize)
    throw EFileError(QStringLiteral("First entry of \"%1\" is too large").arg(filename));
  QuaZipFile entry(&zip);
  if (!entry.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot read the first entry of \"%1\"").arg(filename));
  // Read piece by piece: one read of the largest size allowed would take
  // that much memory for every archive, however small its entry.
  QByteArray bytes;
  char piece[kZipReadPiece];
  for (qint64 got; (got = entry.read(piece, sizeof piece)) > 0;) {
    bytes.append(piece, got);
    if (bytes.size() > kMaxZipEntrySize)
      throw EFileError(QStringLiteral("First entry of \"%1\" is too large").arg(filename));
  }
  return splitLines(decodeText(bytes));
}

QString TFileUtils::readFileToString(const QString& filename) {
  return readFileUTF8(filename).join(QStringLiteral("\r\n"));
}

void TFileUtils::writeFile(const QString& filename, const QString& line) {
  writeFile2(filename, QStringList{line});
}

namespace {

// Appends line in UTF-8. Nearly every line the program writes is ASCII,
// which is encoded straight into the buffer (Qt's encoder takes a run of
// ASCII several characters at a time): a converted copy of each of a file's
// hundred thousand lines cost an allocation per line. Any other line is
// converted on its own, as before (a lone surrogate half becomes "?" in
// that line, as QString::toUtf8 writes it).
void appendUtf8(QByteArray& bytes, QStringEncoder& ascii, const QString& line) {
  if (!QtPrivate::isAscii(QStringView(line))) {
    bytes += line.toUtf8();
    return;
  }
  const qsizetype at = bytes.size();
  bytes.resize(at + line.size());
  ascii.appendToBuffer(bytes.data() + at, line);
}

QByteArray fileBytesOf(const QStringList& lines) {
  // Sized once: a file of megabytes grown line by line is moved to a larger
  // buffer again and again. A character outside ASCII takes up to three
  // bytes (a surrogate pair four, for its two).
  qsizetype size = 3;
  for (const QString& line : lines)
    size += (QtPrivate::isAscii(QStringView(line)) ? line.size() : 3 * line.size()) + 2;
  QByteArray bytes;
  bytes.reserve(size);
  bytes += "\xEF\xBB\xBF";
  QStringEncoder ascii(QStringEncoder::Utf8);
  for (const QString& line : lines) {
    appendUtf8(bytes, ascii, line);
    bytes += "\r\n";
  }
  return bytes;
}

// Writes every byte to fd; false on the first failing write.
bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

QByteArray TFileUtils::bytesOfLines(const QStringList& lines) { return fileBytesOf(lines); }

void TFileUtils::writePrivateFile2(const QString& filename, const QStringList& lines) {
  writePrivateBytes(filename, fileBytesOf(lines));
}

void TFileUtils::writePrivateBytes(const QString& filename, const QByteArray& bytes) {
  const QString path = adjustFilenameToOS(filename);
  // mkstemp makes the file with mode 0600: no other user can open it while
  // it is written, nor keep it open to read it later.
  QByteArray name = QFile::encodeName(path) + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(filename, qt_error_string(errno)));
  QString failure;
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) failure = qt_error_string(errno);
  if (::close(fd) != 0 && failure.isEmpty()) failure = qt_error_string(errno);
  if (failure.isEmpty() && std::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
    failure = qt_error_string(errno);
  if (!failure.isEmpty()) {
    ::unlink(name.constData());
    throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(filename, failure));
  }
}

void TFileUtils::writeFile2(const QString& filename, const QStringList& lines) {
  writeBytes(filename, fileBytesOf(lines));
}

void TFileUtils::writeBytes(const QString& filename, const QByteArray& bytes) {
  // Written beside and renamed over the old file, so a failed write never
  // leaves half a file behind.
  QSaveFile file(adjustFilenameToOS(filename));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFileError(
        QStringLiteral("Cannot write file \"%1\": %2").arg(filename, file.errorString()));
}

QString TFileUtils::getBase64(const QString& filename) {
  if (!QFileInfo::exists(adjustFilenameToOS(filename))) return {};
  return toBase64Lines(readFileToString(filename).toUtf8());
}

QString TFileUtils::getBase64BinaryFile(const QString& filename) {
  const QString path = adjustFilenameToOS(filename);
  if (!QFileInfo(path).isFile()) return {};
  return toBase64Lines(readAll(path));
}

void TFileUtils::encodeFileBase64(const QString& filename, const QString& newFilename) {
  writeFile(newFilename, getBase64BinaryFile(filename));
}

bool TFileUtils::gzFile(const QString& filename) {
  const QString path = adjustFilenameToOS(filename);
  const QString target = path + QStringLiteral(".gz");
  if (QFileInfo::exists(target)) return true;
  QFile input(path);
  if (!QFileInfo(path).isFile() || !input.open(QIODevice::ReadOnly)) return false;
  // Compressed under a temporary name, so a ".gz" that exists is complete.
  const QString partial = target + QStringLiteral(".part");
  gzFile_s* output = gzopen(QFile::encodeName(partial).constData(), "wb");
  if (!output) return false;
  bool ok = true;
  while (ok && !input.atEnd()) {
    const QByteArray chunk = input.read(kGzChunkSize);
    ok = !chunk.isEmpty() &&
         gzwrite(output, chunk.constData(), unsigned(chunk.size())) == int(chunk.size());
  }
  ok = gzclose(output) == Z_OK && ok;
  if (ok) ok = QFile::rename(partial, target);
  if (!ok) QFile::remove(partial);
  return ok;
}
