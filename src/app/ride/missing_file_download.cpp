/*
 * Turns stored file names that begin with a folder placeholder into download entries, each with a
 * local path and a matching download address. A name is split into root and rest, the rest is
 * checked, and the joined path is checked again. A name that fails is logged and left out while
 * the others go on.
 */
#include "app/ride/missing_file_download.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"

#include <QDir>
#include <QUrl>

#include <optional>

namespace {

struct TResolved {
  QString root;      // the folder the placeholder stands for
  QString relative;  // the rest, with "/"
};

// The folder of a stored name's leading placeholder for the chosen device,
// and the rest of the name.
std::optional<TResolved> splitPlaceholder(const QString& stored, const TDownloadTarget& t) {
  // Any device number other than 1 or 2 means the data folder.
  const QString device = t.downloadDeviceM == 1   ? t.externalDevice1
                         : t.downloadDeviceM == 2 ? t.externalDevice2
                                                  : t.appPathRef;
  struct TPlaceholder {
    const char* text;
    QString root;
  };
  const TPlaceholder placeholders[] = {{"{programDataPath}\\", device},
                                       {"{programData}\\", device},
                                       // The installation folder serves only the data folder's device.
                                       {"{appPath}\\", t.downloadDeviceM == 0 ? t.appPath : QString()}};
  for (const TPlaceholder& placeholder : placeholders) {
    const QString text = QString::fromLatin1(placeholder.text);
    if (!stored.startsWith(text, Qt::CaseInsensitive)) continue;
    // A known placeholder without a folder refuses the name: with device 1 chosen, one starting
    // with "{appPath}\" is dropped.
    if (placeholder.root.trimmed().isEmpty()) return std::nullopt;
    // "{programData}\Videos\a b.mp4" leaves "Videos/a b.mp4".
    return TResolved{placeholder.root, stored.mid(text.size()).replace('\\', '/')};
  }
  return std::nullopt;
}

bool safeRelative(const QString& relative) {
  if (relative.isEmpty() || relative.startsWith('/') || QDir::isAbsolutePath(relative)) return false;
  // A drive ("C:") is absolute wherever the name is used.
  if (relative.size() > 1 && relative[1] == ':') return false;
  for (const QString& part : relative.split('/'))
    if (part == "..") return false;
  return true;
}

// The parts are encoded one by one, as encoding the whole would turn the slashes into %2F too.
// "Videos/a b.mp4" becomes "Videos/a%20b.mp4", and empty parts vanish.
QString encodedPath(const QString& relative) {
  QStringList parts;
  for (const QString& part : relative.split('/', Qt::SkipEmptyParts))
    parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
  return parts.join('/');
}

}  // namespace

TNecessaryFileList necessaryFilesFor(const QStringList& storedNames, const TDownloadTarget& target,
                                     const QString& lastUpdate) {
  TNecessaryFileList files;
  for (const QString& stored : storedNames) {
    const std::optional<TResolved> resolved = splitPlaceholder(stored, target);
    if (!resolved || !safeRelative(resolved->relative)) {
      mlog::error("Download refused, the name leads outside the program's folders: " + stored);
      continue;
    }
    const QString local = TFileUtils::adjustFilenameToOS(
        QDir::cleanPath(TFileUtils::adjustDir(resolved->root) + resolved->relative));
    // Looks at the finished path, after cleaning and the system's adjustment, which the check on
    // the relative part has not seen.
    if (!TFileUtils::isInsideFolders(local, {resolved->root})) {
      mlog::error("Download refused, the name leads outside the program's folders: " + stored);
      continue;
    }
    TNecessaryFile file;
    file.filename = local;
    file.ftpFilename = target.baseAddress + encodedPath(resolved->relative);
    // Keeps the placeholder form, so the entry can be matched to the name it came from.
    file.originalFilename = stored;
    file.lastUpdate = lastUpdate;
    files.push_back(std::move(file));
  }
  return files;
}
