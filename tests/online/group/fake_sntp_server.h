#pragma once
// A fake SNTP server on 127.0.0.1 so that no test asks a public time server.

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QString>
#include <QUdpSocket>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <thread>

// Answers up to `requests` requests with the transmit time it is given
// (epoch ms; 0 sends an empty time). Gives up 10 s after serve() or when
// destroyed, so a test that never asks does not wait.
class TFakeSntpServer {
public:
  explicit TFakeSntpServer(qint64 transmitMs) : transmitMs(transmitMs) {
    // A local server needs no proxy: the system's proxy look-up stays out.
    ready.setProxy(QNetworkProxy::NoProxy);
    ready.bind(QHostAddress::LocalHost, 0);
    port = ready.localPort();
    ready.close();
  }
  TFakeSntpServer(const TFakeSntpServer&) = delete;
  TFakeSntpServer& operator=(const TFakeSntpServer&) = delete;
  ~TFakeSntpServer() {
    stopping = true;
    if (thread.joinable()) thread.join();
  }

  void serve(int requests) {
    thread = std::thread([this, requests] {
      QUdpSocket socket;
      socket.setProxy(QNetworkProxy::NoProxy);
      socket.bind(QHostAddress::LocalHost, port);
      bound = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int answered = 0;
      while (answered < requests && !stopping && std::chrono::steady_clock::now() < deadline) {
        if (!socket.waitForReadyRead(50)) continue;
        answer(socket);
        ++answered;
      }
    });
    while (!bound) std::this_thread::yield();
  }
  // "TimeServer" as the configuration names this server.
  QString address() const { return "127.0.0.1:" + QString::number(port); }

  qint64 transmitMs;
  QUdpSocket ready;
  quint16 port = 0;
  std::atomic<bool> bound{false};
  std::atomic<bool> stopping{false};
  std::atomic<int> received{0};
  std::thread thread;

private:
  void answer(QUdpSocket& socket) {
    QByteArray request(int(socket.pendingDatagramSize()), '\0');
    QHostAddress from;
    quint16 fromPort = 0;
    socket.readDatagram(request.data(), request.size(), &from, &fromPort);
    ++received;
    QByteArray reply(48, '\0');
    reply[0] = 0x24;
    if (transmitMs > 0) {
      const quint64 seconds = quint64(transmitMs / 1000) + 2208988800ULL;
      const quint64 fraction = (quint64(transmitMs % 1000) << 32) / 1000;
      qToBigEndian<quint32>(quint32(seconds), reinterpret_cast<uchar*>(reply.data()) + 40);
      qToBigEndian<quint32>(quint32(fraction + 1), reinterpret_cast<uchar*>(reply.data()) + 44);
    }
    socket.writeDatagram(reply, from, fromPort);
  }
};
