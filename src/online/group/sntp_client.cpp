/*
 * Asks a time server for its clock with one 48-byte UDP request and turns the answer into an
 * offset to add to the local clock. ask() makes one exchange and leaves serverMs at 0 when it
 * fails, measure() repeats it until a time comes, and syncTime() turns a missing result into 0.
 */
#include "online/group/sntp_client.h"

#include "foundation/mlog.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// Seconds from 1900 (NTP era 0) to 1970.
constexpr quint64 kNtpToUnixSeconds = 2208988800ULL;

}  // namespace

TSntpClient::TSntpClient(QString host, quint16 port, std::function<qint64()> nowMs)
    : host(std::move(host)), port(port), nowMs(std::move(nowMs)) {
  if (!this->nowMs) this->nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// A part after the last colon that is no port from 1 to 65535 stays in the host, and the port is
// then 123.
std::pair<QString, quint16> TSntpClient::server(const QString& configured) {
  const QString text = configured.trimmed();
  if (text.isEmpty()) return {QStringLiteral("pool.ntp.org"), 123};
  const int colon = text.lastIndexOf(':');
  if (colon > 0) {
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (ok && p > 0 && p < 65536) return {text.left(colon), quint16(p)};
  }
  return {text, 123};
}

TSntpResult TSntpClient::ask() const {
  TSntpResult result;
  QHostAddress address(host);
  if (address.isNull()) {
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.addresses().isEmpty()) return result;
    address = info.addresses().front();
  }
  QUdpSocket socket;
  QByteArray request(48, '\0');
  request[0] = 0x23;  // no leap warning, version 4, client
  result.t0 = nowMs();
  if (socket.writeDatagram(request, address, port) != request.size()) return result;
  if (!socket.waitForReadyRead(kTimeoutMs)) return result;
  QByteArray answer(int(socket.pendingDatagramSize()), '\0');
  socket.readDatagram(answer.data(), answer.size());
  result.t1 = nowMs();
  if (answer.size() < 48) return result;
  const auto* bytes = reinterpret_cast<const uchar*>(answer.constData());
  const quint64 seconds = qFromBigEndian<quint32>(bytes + 40);
  const quint64 fraction = qFromBigEndian<quint32>(bytes + 44);
  if (seconds <= kNtpToUnixSeconds) return result;  // no time given
  // The fraction counts 1/2^32 seconds: 2147483648 * 1000 >> 32 gives 500 ms. The product needs
  // the 64-bit type.
  result.serverMs = qint64((seconds - kNtpToUnixSeconds) * 1000 + ((fraction * 1000) >> 32));
  return result;
}

std::optional<qint64> TSntpClient::measure() const {
  TSntpResult r;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) mlog::info("syncTime: retry " + QString::number(attempt));
    r = ask();
    if (r.serverMs > 0) break;
  }
  if (r.serverMs <= 0) return std::nullopt;
  // Asked at 1000 and answered at 1080, a server time of 1050 gives 0, while 1500 gives 420.
  if (r.serverMs >= r.t0 && r.serverMs <= r.t1) return 0;
  return r.serverMs - r.t1;
}

qint64 TSntpClient::syncTime() const {
  const std::optional<qint64> diff = measure();
  if (!diff) {
    mlog::info(QString::fromUtf8("syncTime: not possible²"));
    return 0;
  }
  mlog::info("syncTime: " + QString::number(double(*diff) / 1000.0, 'f', 3) + "s");
  return *diff;
}
