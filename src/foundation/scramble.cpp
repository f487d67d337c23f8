/*
 * Turns text into upper-case hex digits by XORing its UTF-8 bytes with a stream derived from a
 * key, and back again. Both directions run through applyKeyStream and need the same key to restore
 * the text.
 */
#include "foundation/scramble.h"

#include <QByteArray>

namespace {

// XORs bytes with the key stream; the key moves on with each scrambled byte,
// which is the output when scrambling and the input when unscrambling.
QByteArray applyKeyStream(const QByteArray& bytes, int key, bool scrambling) {
  // Only the low 16 bits count: key 65537 acts like 1.
  quint16 k = static_cast<quint16>(key);
  QByteArray out(bytes.size(), '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const quint8 in = static_cast<quint8>(bytes[i]);
    const quint8 result = in ^ static_cast<quint8>(k >> 8);
    const quint8 scrambled = scrambling ? result : in;
    // The unsigned factor keeps the product from overflowing int; the cast then wraps it to 16
    // bits.
    k = static_cast<quint16>((static_cast<quint16>(k + scrambled)) * 40913u + 27049u);
    out[i] = static_cast<char>(result);
  }
  return out;
}

int hexDigit(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

QString scrambleToHex(const QString& text, int key) {
  return QString::fromLatin1(applyKeyStream(text.toUtf8(), key, true).toHex().toUpper());
}

QString unscrambleFromHex(const QString& hex, int key) {
  // Malformed input yields an empty string, not an error.
  if (hex == "null" || hex.isEmpty() || hex.size() % 2 != 0) return {};
  const QString upper = hex.toUpper();
  QByteArray bytes(upper.size() / 2, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const int high = hexDigit(upper[2 * i]);
    const int low = hexDigit(upper[2 * i + 1]);
    if (high < 0 || low < 0) return {};
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  return QString::fromUtf8(applyKeyStream(bytes, key, false));
}
