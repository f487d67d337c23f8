#include "test_shot.h"

#include <QFile>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace sptest {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
constexpr int kSubFilter = 1;

void appendBigEndian(QByteArray& out, quint32 value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

void writeBigEndian(char* at, quint32 value) {
  at[0] = char(value >> 24);
  at[1] = char(value >> 16);
  at[2] = char(value >> 8);
  at[3] = char(value);
}

// A chunk's length and type; its data follows, then closeChunk.
qsizetype openChunk(QByteArray& out, const char* type) {
  appendBigEndian(out, 0);
  const qsizetype start = out.size();
  out.append(type, 4);
  return start;
}

// Sets the length of the chunk whose type stands at start and appends the
// CRC-32 of its type and data.
void closeChunk(QByteArray& out, qsizetype start) {
  writeBigEndian(out.data() + start - 4, quint32(out.size() - start - 4));
  const auto* bytes = reinterpret_cast<const Bytef*>(out.constData() + start);
  appendBigEndian(out, quint32(crc32(crc32(0L, Z_NULL, 0), bytes, uInt(out.size() - start))));
}

void appendHeader(QByteArray& out, const QImage& rows, bool alpha) {
  const qsizetype start = openChunk(out, "IHDR");
  appendBigEndian(out, quint32(rows.width()));
  appendBigEndian(out, quint32(rows.height()));
  // 8 bits a channel, RGB (2) or RGBA (6); deflate, adaptive filtering
  // (each row names its own filter), no interlacing.
  const char rest[5] = {8, char(alpha ? 6 : 2), 0, 0, 0};
  out.append(rest, 5);
  closeChunk(out, start);
}

// A row as the Sub filter gives it: every byte less the same channel's byte
// a pixel to its left, so that a flat run of colour becomes a run of zeros,
// which zlib's run-length strategy packs as fast as it reads them. Read
// straight from the picture's 32-bit pixels, without a converted copy.
void filterRow(const QRgb* row, int width, bool alpha, uchar* filtered) {
  filtered[0] = kSubFilter;
  uchar* out = filtered + 1;
  QRgb left = 0;
  for (int x = 0; x < width; ++x) {
    const QRgb pixel = row[x];
    out[0] = uchar(qRed(pixel) - qRed(left));
    out[1] = uchar(qGreen(pixel) - qGreen(left));
    out[2] = uchar(qBlue(pixel) - qBlue(left));
    if (alpha) out[3] = uchar(qAlpha(pixel) - qAlpha(left));
    out += alpha ? 4 : 3;
    left = pixel;
  }
}

// The packed bytes leave zlib through a small buffer: the picture's whole
// size never lies in memory twice.
class TPacker {
public:
  explicit TPacker(QByteArray& out) : out(out) {}
  ~TPacker() {
    if (ready) deflateEnd(&z);
  }
  bool start() { return ready = deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) == Z_OK; }
  // False when zlib failed.
  bool pack(const uchar* bytes, size_t size, bool last) {
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = uInt(size);
    int result = Z_OK;
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<const char*>(buffer), qsizetype(sizeof buffer - z.avail_out));
    } while (result == Z_OK && (z.avail_out == 0 || z.avail_in > 0));
    return last ? result == Z_STREAM_END : result == Z_OK || result == Z_BUF_ERROR;
  }

private:
  QByteArray& out;
  z_stream z{};
  bool ready = false;
  Bytef buffer[1 << 16];
};

bool appendData(QByteArray& out, const QImage& pixels, bool alpha) {
  const qsizetype start = openChunk(out, "IDAT");
  TPacker packer(out);
  if (!packer.start()) return false;
  std::vector<uchar> filtered(size_t(pixels.width()) * (alpha ? 4 : 3) + 1);
  for (int y = 0; y < pixels.height(); ++y) {
    filterRow(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), pixels.width(), alpha, filtered.data());
    if (!packer.pack(filtered.data(), filtered.size(), y + 1 == pixels.height())) return false;
  }
  closeChunk(out, start);
  return true;
}

// The picture in the 32-bit format of straight colours the rows are read
// from; a window's grab is one already. Premultiplied colours go through
// Qt's converter, whose rounding the library writer's files show too.
QImage thirtyTwoBits(const QImage& picture, bool alpha) {
  if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32) return picture;
  return picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace

QByteArray TTestShot::encode(const QImage& picture) {
  if (picture.isNull()) return {};
  const bool alpha = picture.hasAlphaChannel();
  const QImage pixels = thirtyTwoBits(picture, alpha);
  QByteArray out(kSignature, 8);
  appendHeader(out, pixels, alpha);
  if (!appendData(out, pixels, alpha)) return {};
  closeChunk(out, openChunk(out, "IEND"));
  return out;
}

QString TTestShot::write(const QImage& picture, const QString& file) {
  if (picture.isNull()) return QStringLiteral("no picture to write to %1").arg(file);
  const QByteArray png = encode(picture);
  if (png.isEmpty()) return QStringLiteral("zlib could not pack the picture for %1").arg(file);
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return QStringLiteral("cannot write the screenshot %1: %2").arg(file, out.errorString());
  if (out.write(png) != png.size() || !out.flush())
    return QStringLiteral("the screenshot %1 was not written whole: %2").arg(file, out.errorString());
  return {};
}

::testing::AssertionResult TTestShot::save(const QImage& picture, const QString& file) {
  const QString failure = write(picture, file);
  if (failure.isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure.toStdString();
}

::testing::AssertionResult TTestShot::save(const QPixmap& picture, const QString& file) {
  return save(picture.toImage(), file);
}

}  // namespace sptest
