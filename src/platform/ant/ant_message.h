#pragma once
// The ANT message protocol as an ANT USB stick speaks it: framing of
// messages (sync byte, length, id, data, XOR checksum), the message ids and
// channel events the heart-rate receiver uses, the heart-rate data page and
// the network key read from configuration.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

using TAntNetworkKey = std::array<quint8, 8>;

namespace TAntIds {
constexpr quint8 sync = 0xA4;
// Configuration and control messages (host to stick).
constexpr quint8 unassignChannel = 0x41;
constexpr quint8 assignChannel = 0x42;
constexpr quint8 channelPeriod = 0x43;
constexpr quint8 searchTimeout = 0x44;
constexpr quint8 channelRfFrequency = 0x45;
constexpr quint8 setNetworkKey = 0x46;
constexpr quint8 resetSystem = 0x4A;
constexpr quint8 openChannel = 0x4B;
constexpr quint8 closeChannel = 0x4C;
constexpr quint8 requestMessage = 0x4D;
constexpr quint8 channelId = 0x51;
constexpr quint8 addToIdList = 0x59;
constexpr quint8 configIdList = 0x5A;
// Messages from the stick.
constexpr quint8 channelEvent = 0x40;  // response or event: channel, message id, code
constexpr quint8 broadcastData = 0x4E;
constexpr quint8 acknowledgedData = 0x4F;
constexpr quint8 burstData = 0x50;
constexpr quint8 startup = 0x6F;
// Codes of a channel event (message id 1 in the event's second byte).
constexpr quint8 responseNoError = 0x00;
constexpr quint8 eventChannelClosed = 0x07;
}  // namespace TAntIds

// The ANT+ heart-rate profile's channel parameters.
namespace TAntHrProfile {
constexpr quint8 deviceType = 120;
constexpr quint16 channelPeriod = 8070;  // 4.06 Hz
constexpr quint8 rfFrequency = 57;       // 2457 MHz
}  // namespace TAntHrProfile

// One message: id and data bytes (without sync, length and checksum).
struct TAntMessage {
  quint8 id = 0;
  QByteArray data;
};

class TAntMessageCodec {
public:
  TAntMessageCodec() = delete;
  // The framed bytes of a message: sync, length, id, data, checksum.
  static QByteArray encode(quint8 id, const QByteArray& data);
  // XOR of all bytes.
  static quint8 checksum(const QByteArray& bytes);
};

// Splits the stick's byte stream into messages. Bytes before a sync byte and
// frames with a wrong checksum are dropped (counted in droppedFrames), so a
// garbled transfer costs only the messages it touches.
class TAntMessageParser {
public:
  std::vector<TAntMessage> feed(const QByteArray& bytes);
  int droppedFrames() const { return dropped_; }

private:
  QByteArray pending_;
  int dropped_ = 0;
};

// What a heart-rate data page (8 bytes, any page number) carries for the
// receiver: the beat event count (byte 6) and the computed heart rate
// (byte 7). Empty for a payload shorter than 8 bytes.
struct TAntHrPage {
  quint8 beatCount = 0;
  quint8 heartRate = 0;
};
std::optional<TAntHrPage> decodeAntHrPage(const QByteArray& payload);

// The network key from its configuration text: 16 hexadecimal digits,
// optionally separated by spaces, commas, colons or dashes and each pair
// optionally written "0x..". Empty for anything else.
std::optional<TAntNetworkKey> parseAntNetworkKey(const QString& text);

// The configuration key that holds the network key.
inline const QString kAntNetworkKeyConfig = QStringLiteral("AntPlusNetworkKey");
