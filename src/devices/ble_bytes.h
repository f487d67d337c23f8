#pragma once
// Bounds-checked little-endian reads and writes of Bluetooth records. A read
// whose bytes lie beyond the record (or before it) gives no value, so a
// short or garbled notification can never be read past its end.

#include <QByteArray>
#include <bit>
#include <optional>

class TBleBytes {
public:
  TBleBytes() = delete;

  static bool has(const QByteArray& data, int pos, int size) {
    return pos >= 0 && size >= 0 && pos + size <= data.size();
  }
  static std::optional<int> u8(const QByteArray& data, int pos) {
    if (!has(data, pos, 1)) return std::nullopt;
    return int(quint8(data[pos]));
  }
  static std::optional<int> u16(const QByteArray& data, int pos) {
    if (!has(data, pos, 2)) return std::nullopt;
    return int(quint8(data[pos])) | (int(quint8(data[pos + 1])) << 8);
  }
  static std::optional<int> s16(const QByteArray& data, int pos) {
    const auto v = u16(data, pos);
    if (!v) return std::nullopt;
    return int(qint16(quint16(*v)));
  }
  static std::optional<int> u24(const QByteArray& data, int pos) {
    if (!has(data, pos, 3)) return std::nullopt;
    return int(quint8(data[pos])) | (int(quint8(data[pos + 1])) << 8) | (int(quint8(data[pos + 2])) << 16);
  }
  static std::optional<quint32> u32(const QByteArray& data, int pos) {
    const auto low = u16(data, pos), high = u16(data, pos + 2);
    if (!low || !high) return std::nullopt;
    return quint32(*low) | (quint32(*high) << 16);
  }
  // An IEEE 754 single, as the sensors with float fields send it.
  static std::optional<float> float32(const QByteArray& data, int pos) {
    const auto bits = u32(data, pos);
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(*bits);
  }

  static void putU8(QByteArray& data, int value) { data.append(char(quint8(value))); }
  // The low 16 bits, low byte first (a negative value as two's complement).
  static void putU16(QByteArray& data, int value) {
    data.append(char(quint8(value & 0xFF)));
    data.append(char(quint8((value >> 8) & 0xFF)));
  }
  static QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) putU8(b, v);
    return b;
  }
};
