/*
 * Builds the pool of start-page pictures from a zip archive and draws one of them. The constructor
 * hands the archive to readArchive, which searches the list member line by line as plain text and
 * adds a page per picture line of the asked language. Errors travel as exceptions: one for a
 * single picture is logged and skipped there, one for the archive or its list makes the
 * constructor fall back to the default page. So pages_ is not empty afterwards, which getStartPage
 * relies on.
 */
#include "online/cloud/content/start_page_list.h"

#include "foundation/mlog.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Archive members larger than this are no start-page pictures.
constexpr qint64 kMaxMemberSize = 50 * 1024 * 1024;

QByteArray readMember(QuaZip& zip, const QString& member) {
  if (!zip.setCurrentFile(member))
    throw std::runtime_error(("no member " + member).toStdString());
  QuaZipFile file(&zip);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("cannot open member " + member).toStdString());
  // usize() is the size the archive declares, so an oversized member is refused before its data is
  // read. The read below stops one byte past the limit, which is enough to notice more data than
  // was declared.
  if (file.usize() > kMaxMemberSize)
    throw std::runtime_error(("member too large: " + member).toStdString());
  QByteArray bytes = file.read(kMaxMemberSize + 1);
  if (bytes.size() > kMaxMemberSize)
    throw std::runtime_error(("member too large: " + member).toStdString());
  return bytes;
}

// The value of an attribute found by its lower-case search text in the
// lower-cased line, taken from the original line.
QString valueAfter(const QString& line, const QString& lower, const QString& search) {
  const int pos = lower.indexOf(search);
  if (pos < 0) return {};
  // The position found in lower is applied to line, so both must match character by character.
  // Searching " filename=" in a line with filename="A.png" gives A.png in its original case.
  const int open = line.indexOf('"', pos + search.size());
  if (open < 0) return {};
  const int close = line.indexOf('"', open + 1);
  return close < 0 ? QString() : line.mid(open + 1, close - open - 1);
}

}  // namespace

TStartPageList::TStartPageList(const QString& filename, const QString& language,
                               const QImage& defaultBitmap, TRandom random)
    : random_(std::move(random)) {
  mlog::info("Init start-page");
  if (!QFileInfo(filename).isFile()) {
    addDefault(defaultBitmap);
    mlog::info("Standard-Start-Page inited");
    return;
  }
  try {
    readArchive(filename, language, defaultBitmap);
    if (pages_.empty()) addDefault(defaultBitmap);
    mlog::info("Start-Page inited");
  } catch (const std::exception& e) {
    mlog::error(QString("Can`t read start-page-config: ") + e.what());
    addDefault(defaultBitmap);
    mlog::info("Standard-Start-Page inited");
  }
}

void TStartPageList::addDefault(const QImage& defaultBitmap) {
  pages_.push_back(std::make_unique<TStartPage>(defaultBitmap, QString(), true));
}

void TStartPageList::readArchive(const QString& filename, const QString& language,
                                 const QImage& defaultBitmap) {
  QuaZip zip(filename);
  if (!zip.open(QuaZip::mdUnzip))
    throw std::runtime_error(
        QString("cannot open archive %1 (error %2)").arg(filename).arg(zip.getZipError()).toStdString());
  const QStringList lines =
      QString::fromUtf8(readMember(zip, "Spindora.start")).split('\n');
  // The closing quote is part of the search text, so language "de" does not match a line for
  // "de-at".
  const QString pageStart = "<startpage language=\"" + language.toLower() + "\"";
  for (const QString& raw : lines) {
    const QString line = QString(raw).remove('\r');
    const QString lower = line.toLower();
    // Tested before the language filter and without a continue: such a line adds the default page
    // for any language and can still add its own picture.
    if (lower.contains("replaceoriginal=\"false\"")) addDefault(defaultBitmap);
    if (!lower.contains(pageStart)) continue;
    const QString member = valueAfter(line, lower, " filename=");
    const QString link = valueAfter(line, lower, " link=");
    try {
      QImage picture;
      if (!picture.loadFromData(readMember(zip, member)))
        throw std::runtime_error("no picture");
      pages_.push_back(std::make_unique<TStartPage>(std::move(picture), link, false));
    } catch (const std::exception& e) {
      mlog::error("Can`t read bitmap " + member + " in " + filename + ": " + e.what());
    }
  }
}

const TStartPage& TStartPageList::getStartPage() const {
  const int n = count();
  // The clamp keeps the result of a passed generator in range: with 3 pages a drawn 3 becomes 2.
  const int drawn = random_ ? random_(n) : int(QRandomGenerator::global()->bounded(n));
  return *pages_[size_t(std::clamp(drawn, 0, n - 1))];
}
