/*
 * Builds the entries of download lists, orders them, and turns stored names with placeholders into
 * a local path and a remote address. For the ride's missing files, necessaryFilesFor resolves the
 * placeholder to a folder, checks the rest of the name, joins both, checks the joined path again
 * and only then adds an entry. A name that fails either check is logged and skipped, so the others
 * still go through.
 */
#include "online/cloud/content/necessary_file.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <optional>

std::unique_ptr<TNecessaryFile> TNecessaryFile::create(const QString& filename,
                                                       const QString& ftpFilename,
                                                       const QString& originalFilename,
                                                       const QString& filesize,
                                                       const QString& lastUpdate, int duration,
                                                       const TFormatSettings& formatSettings) {
  auto file = std::make_unique<TNecessaryFile>();
  file->filename = filename;
  file->ftpFilename = ftpFilename;
  file->originalFilename = originalFilename;
  // Works on a copy, so the error text below can quote the size as it was given. "1.234.567"
  // becomes 1234567, while an empty text keeps the -1 for unknown.
  const QString size = QString(filesize).remove('.');
  if (!size.isEmpty()) {
    bool ok = false;
    file->filesize = size.toLongLong(&ok);
    if (!ok) throw EConvertError("'" + filesize + "' is not a valid integer value");
  }
  if (lastUpdate.size() == 16) {
    try {
      file->lastUpdate = TStringUtils::myStrToDatetime(lastUpdate, formatSettings);
    } catch (const EConvertError&) {
      // A date of the right length but no date is unknown, as any other.
      file->lastUpdate = 0;
    }
  }
  file->duration = duration;
  return file;
}

TNecessaryFile& TNecessaryFileList::add(std::unique_ptr<TNecessaryFile> file) {
  // The list owns the file through a pointer, so the returned reference stays valid when the
  // vector grows or is sorted, until the file is removed. The pointer must not be null.
  items_.push_back(std::move(file));
  return *items_.back();
}

void TNecessaryFileList::removeFile(const QString& filename) {
  std::erase_if(items_, [&](const auto& file) { return file->filename == filename; });
}

namespace {

int extensionRank(const QString& originalFilename) {
  // Only the text from the last dot counts: "tour.v2.ZIP" gives ".zip" and rank 2. A name without
  // a dot goes to the end with rank 5.
  const int dot = originalFilename.lastIndexOf('.');
  if (dot < 0) return 5;
  const QString ext = originalFilename.mid(dot).toLower();
  if (ext == ".sptx") return 0;
  if (ext == ".sptp") return 1;
  if (ext == ".zip") return 2;
  if (QStringLiteral(".jpeg,.jpg,.png").contains(ext)) return 3;
  if (ext == ".sptf") return 4;
  return 5;
}

}  // namespace

bool TNecessaryFileList::Comparer(const TNecessaryFile& a, const TNecessaryFile& b) {
  return extensionRank(a.originalFilename) < extensionRank(b.originalFilename);
}

bool TNecessaryFileList::ComparerInfo(const TNecessaryFile& a, const TNecessaryFile& b) {
  if (a.group != b.group) return a.group < b.group;
  return a.info < b.info;
}

void TNecessaryFileList::sort(bool (*less)(const TNecessaryFile&, const TNecessaryFile&)) {
  // Stable, because Comparer treats all files of one rank as equal: two archives keep the order in
  // which they were added.
  std::stable_sort(items_.begin(), items_.end(),
                   [less](const auto& a, const auto& b) { return less(*a, *b); });
}

// ---- the ride's missing files ---------------------------------------------------------------

namespace {

struct TResolved {
  QString root;      // the folder the placeholder stands for
  QString relative;  // the rest, with "/"
};

// The folder of a stored name's leading placeholder for the chosen device,
// and the rest of the name.
std::optional<TResolved> splitPlaceholder(const QString& stored, const TDownloadTarget& t) {
  // Any value other than 1 or 2 selects the data folder.
  const QString device = t.downloadDeviceM == 1   ? t.externalDevice1
                         : t.downloadDeviceM == 2 ? t.externalDevice2
                                                  : t.appPathRef;
  struct TPlaceholder {
    const char* text;
    QString root;
  };
  // The closing brace and the backslash belong to the text, so "{programData}" can't match the
  // start of "{programDataPath}" and the order of the rows doesn't matter.
  const TPlaceholder placeholders[] = {{"{programDataPath}\\", device},
                                       {"{programData}\\", device},
                                       // The installation folder serves only the data folder's device.
                                       {"{appPath}\\", t.downloadDeviceM == 0 ? t.appPath : QString()}};
  for (const TPlaceholder& placeholder : placeholders) {
    const QString text = QString::fromLatin1(placeholder.text);
    if (!stored.startsWith(text, Qt::CaseInsensitive)) continue;
    // An empty root means the place isn't available for this device. With downloadDeviceM 1, a
    // name under "{appPath}" ends here and is refused by the caller.
    if (placeholder.root.trimmed().isEmpty()) return std::nullopt;
    // "{programData}\Media\a.png" gives the relative part "Media/a.png"; the placeholder matches
    // in any case.
    return TResolved{placeholder.root, stored.mid(text.size()).replace('\\', '/')};
  }
  return std::nullopt;
}

}  // namespace

bool isSafeRelativeName(const QString& relative) {
  const QString name = QString(relative).replace('\\', '/');
  if (name.isEmpty() || name.startsWith('/') || QDir::isAbsolutePath(name)) return false;
  // A drive ("C:") is absolute wherever the name is used.
  if (name.size() > 1 && name[1] == ':') return false;
  // Whole parts are compared: "a..b" passes, but "a/../b" is refused although it would end up
  // inside the folder.
  for (const QString& part : name.split('/'))
    if (part == "..") return false;
  return true;
}

QString encodedContentPath(const QString& relative) {
  QStringList parts;
  // Splitting comes before encoding, so the separators survive: "Media\my ride.png" becomes
  // "Media/my%20ride.png". Empty parts are dropped, so doubled slashes collapse.
  for (const QString& part : QString(relative).replace('\\', '/').split('/', Qt::SkipEmptyParts))
    parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
  return parts.join('/');
}

QString replacedFirst(QString text, const QString& what, const QString& with) {
  // An empty what is found at position 0, which puts with in front of the text.
  const int pos = text.indexOf(what);
  if (pos >= 0) text.replace(pos, what.size(), with);
  return text;
}

void logRefusedName(const QString& stored) {
  mlog::error("Download refused, the name leads outside the program's folders: " + stored);
}

TNecessaryFileList necessaryFilesFor(const QStringList& storedNames, const TDownloadTarget& target,
                                     TDateTime lastUpdate) {
  // Refused names leave no gap, so an index in the result need not match the index in storedNames.
  TNecessaryFileList files;
  for (const QString& stored : storedNames) {
    const std::optional<TResolved> resolved = splitPlaceholder(stored, target);
    if (!resolved || !isSafeRelativeName(resolved->relative)) {
      logRefusedName(stored);
      continue;
    }
    const QString local = TFileUtils::adjustFilenameToOS(
        QDir::cleanPath(TFileUtils::adjustDir(resolved->root) + resolved->relative));
    // Tests the cleaned and joined path, whereas the check above saw only the relative text.
    if (!TFileUtils::isInsideFolders(local, {resolved->root})) {
      logRefusedName(stored);
      continue;
    }
    auto file = std::make_unique<TNecessaryFile>();
    file->filename = local;
    file->ftpFilename = target.baseAddress + encodedContentPath(resolved->relative);
    // Keeps the stored form, whose extension Comparer ranks by. Size and duration stay at -1 for
    // unknown.
    file->originalFilename = stored;
    file->lastUpdate = lastUpdate;
    files.add(std::move(file));
  }
  return files;
}
