#pragma once
// The difference between an internet time server's clock and ours, asked
// over SNTP (RFC 4330) on a UDP socket. Blocking: run it off the main thread.

#include <QString>

#include <functional>
#include <optional>

struct TSntpResult {
  qint64 serverMs = 0;  // the server's transmit time, epoch ms; 0 when none
  qint64 t0 = 0, t1 = 0;  // our clock when asked and when answered
};

class TSntpClient {
public:
  static constexpr int kTries = 3;
  static constexpr int kTimeoutMs = 2000;

  // nowMs: our clock (epoch ms); tests inject one.
  TSntpClient(QString host, quint16 port, std::function<qint64()> nowMs = {});

  // One request; serverMs 0 when no usable answer came within the time-out.
  TSntpResult ask() const;

  // Up to three requests until one gives a time; the difference server
  // minus our clock after the answer, 0 when the server time lies between
  // the request and the answer; none when every try failed. Logs
  // "syncTime: retry 1" / "syncTime: retry 2".
  std::optional<qint64> measure() const;

  // measure() with its log: "syncTime: " + seconds with 3 decimals + "s",
  // or "syncTime: not possible²" (then 0).
  qint64 syncTime() const;

  // "TimeServer" of the configuration: "host" or "host:port"; default
  // pool.ntp.org:123.
  static std::pair<QString, quint16> server(const QString& configured);

private:
  QString host;
  quint16 port;
  std::function<qint64()> nowMs;
};
