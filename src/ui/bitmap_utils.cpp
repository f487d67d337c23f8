/*
 * Turns Base64 text into images, and widgets into image files or Base64 text. Decoding strips
 * white space, is strict about the rest and leaves Qt to recognise the image format from the
 * bytes. On the way to text, a grabbed widget goes through a saved file that is read back and
 * deleted.
 */
#include "ui/bitmap_utils.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"

#include <QFile>
#include <QWidget>

#include <cmath>

namespace {

QByteArray decodeBase64(const QString& base64) {
  QByteArray ascii;
  ascii.reserve(base64.size());
  for (QChar c : base64) {
    // A character beyond ASCII becomes '?', which Base64 does not know, so decoding fails; cut to
    // one byte, U+0141 would pass as 'A'.
    if (!c.isSpace()) ascii.append(char(c.unicode() < 0x80 ? c.unicode() : '?'));
  }
  auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw EConvertError(QStringLiteral("Invalid Base64 text"));
  return *decoded;
}

}  // namespace

std::optional<QImage> TBitmapUtils::base64ToBitmap(const QString& base64) {
  if (base64.isEmpty()) return std::nullopt;
  QImage image;
  // Text of blanks alone decodes to no bytes, which load as no image: nullopt, not an exception.
  if (!image.loadFromData(decodeBase64(base64))) return std::nullopt;
  return image;
}

std::optional<QPixmap> TBitmapUtils::base64ToFNCBitmap(const QString& base64) {
  if (base64.isEmpty()) return std::nullopt;
  QPixmap pixmap;
  if (!pixmap.loadFromData(decodeBase64(base64))) return std::nullopt;
  return pixmap;
}

void TBitmapUtils::takeScreenshot(const QString& filename, QWidget* control, double maxWidth) {
  QImage shot = control->grab().toImage();
  if (maxWidth > 0 && maxWidth < shot.width()) {
    // Whole pixels rounded half to even, as everywhere in the program.
    const int width = int(std::nearbyint(maxWidth));
    // Height keeps the proportion: an 800 x 600 shot with maxWidth 200 becomes 200 x 150.
    const int height = int(std::nearbyint(maxWidth * shot.height() / shot.width()));
    shot = shot.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  const QString path = TFileUtils::adjustFilenameToOS(filename);
  if (!shot.save(path))
    throw EFileError(QStringLiteral("Cannot write image \"%1\"").arg(filename));
}

QString TBitmapUtils::takeScreenshotToBase64(const QString& filename, QWidget* control,
                                             bool writeFile, double maxWidth) {
  takeScreenshot(filename, control, maxWidth);
  const QString text = getBase64(filename);
  if (writeFile) TFileUtils::writeFile(filename + QStringLiteral(".txt"), text);
  return text;
}

QString TBitmapUtils::getBase64(const QString& filename) {
  QFile file(TFileUtils::adjustFilenameToOS(filename));
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(filename, file.errorString()));
  // The bytes must be in memory before the file goes.
  const QByteArray bytes = file.readAll();
  file.close();
  file.remove();
  return QString::fromLatin1(bytes.toBase64());
}
