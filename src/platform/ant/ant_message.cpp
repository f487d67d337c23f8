/*
 * Frames ANT messages for sending, cuts a received byte stream back into messages, and decodes
 * heart-rate pages and the key text. Both directions rest on the same XOR checksum. The parser
 * keeps unfinished bytes between calls, so one parser must see the bytes of one stream in order.
 */
#include "platform/ant/ant_message.h"

#include <QRegularExpression>

QByteArray TAntMessageCodec::encode(quint8 id, const QByteArray& data) {
  QByteArray frame;
  frame.append(char(TAntIds::sync));
  frame.append(char(quint8(data.size())));
  frame.append(char(id));
  frame.append(data);
  frame.append(char(checksum(frame)));
  return frame;
}

quint8 TAntMessageCodec::checksum(const QByteArray& bytes) {
  quint8 sum = 0;
  for (char c : bytes) sum ^= quint8(c);
  return sum;
}

std::vector<TAntMessage> TAntMessageParser::feed(const QByteArray& bytes) {
  pending_.append(bytes);
  std::vector<TAntMessage> messages;
  while (!pending_.isEmpty()) {
    const qsizetype start = pending_.indexOf(char(TAntIds::sync));
    if (start < 0) {
      pending_.clear();
      break;
    }
    pending_.remove(0, start);
    if (pending_.size() < 4) break;
    const int length = quint8(pending_[1]);
    // Sync, length, id and checksum add four bytes to the data, so a length of 1 means a 5-byte
    // frame. An incomplete frame stays in pending_ for the next call.
    const qsizetype frameSize = length + 4;
    if (pending_.size() < frameSize) break;
    const QByteArray frame = pending_.left(frameSize);
    // XOR over a frame including its checksum byte gives 0: A4 01 4A 00 yields EF, and EF ^ EF is
    // 0.
    if (TAntMessageCodec::checksum(frame) != 0) {
      // Not a frame after all (or a damaged one): resynchronise after this
      // sync byte rather than skipping a whole frame length.
      ++dropped_;
      pending_.remove(0, 1);
      continue;
    }
    messages.push_back({quint8(frame[2]), frame.mid(3, length)});
    pending_.remove(0, frameSize);
  }
  return messages;
}

std::optional<TAntHrPage> decodeAntHrPage(const QByteArray& payload) {
  if (payload.size() < 8) return std::nullopt;
  return TAntHrPage{quint8(payload[6]), quint8(payload[7])};
}

std::optional<TAntNetworkKey> parseAntNetworkKey(const QString& text) {
  QString digits = text.trimmed();
  digits.replace(QRegularExpression(QStringLiteral("0[xX]([0-9A-Fa-f]{2})")), QStringLiteral("\\1"));
  digits.remove(QRegularExpression(QStringLiteral("[\\s,:-]")));
  static const QRegularExpression hex16(QStringLiteral("^[0-9A-Fa-f]{16}$"));
  if (!hex16.match(digits).hasMatch()) return std::nullopt;
  TAntNetworkKey key{};
  // The match above guarantees 16 hexadecimal digits, so each pair converts without a failure
  // check.
  for (int i = 0; i < 8; ++i) key[size_t(i)] = quint8(digits.mid(i * 2, 2).toUInt(nullptr, 16));
  return key;
}
