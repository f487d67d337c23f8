// The time-server client against a fake SNTP server on 127.0.0.1.

#include "online/group/sntp_client.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Answers each request with the transmit time it is given (epoch ms; 0
// sends an empty time).
class TFakeSntpServer {
public:
  explicit TFakeSntpServer(qint64 transmitMs) : transmitMs(transmitMs) {
    ready.bind(QHostAddress::LocalHost, 0);
    port = ready.localPort();
    ready.close();
  }
  void serve(int requests) {
    thread = std::thread([this, requests] {
      QUdpSocket socket;
      socket.bind(QHostAddress::LocalHost, port);
      bound = true;
      for (int i = 0; i < requests; ++i) {
        if (!socket.waitForReadyRead(10000)) return;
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
    });
    while (!bound) std::this_thread::yield();
  }
  ~TFakeSntpServer() {
    if (thread.joinable()) thread.join();
  }

  qint64 transmitMs;
  QUdpSocket ready;
  quint16 port = 0;
  std::atomic<bool> bound{false};
  std::atomic<int> received{0};
  std::thread thread;
};

constexpr qint64 kT0 = 1710072000000;

TEST(SntpClientTest, TheDifferenceCountsFromTheAnswer) {
  LogCapture log;
  // The server is 2.5 s ahead of our clock when asked; the answer comes 0.2 s later.
  TFakeSntpServer server(kT0 + 2500);
  server.serve(1);
  qint64 clock = kT0;
  const TSntpClient client("127.0.0.1", server.port, [&clock] { return std::exchange(clock, clock + 200); });
  EXPECT_EQ(client.syncTime(), 2300);
  EXPECT_TRUE(log.messages().contains("syncTime: 2.300s"));
}

TEST(SntpClientTest, AServerTimeBetweenRequestAndAnswerMeansNoDifference) {
  TFakeSntpServer server(kT0 + 100);
  server.serve(1);
  qint64 clock = kT0;
  const TSntpClient client("127.0.0.1", server.port, [&clock] { return std::exchange(clock, clock + 200); });
  EXPECT_EQ(client.measure(), 0);
}

TEST(SntpClientTest, ThreeEmptyAnswersGiveUp) {
  LogCapture log;
  TFakeSntpServer server(0);
  server.serve(3);
  const TSntpClient client("127.0.0.1", server.port, [] { return kT0; });
  EXPECT_EQ(client.syncTime(), 0);
  EXPECT_EQ(server.received, 3);
  const QStringList lines = log.messages();
  EXPECT_TRUE(lines.contains("syncTime: retry 1"));
  EXPECT_TRUE(lines.contains("syncTime: retry 2"));
  EXPECT_TRUE(lines.contains(QString::fromUtf8("syncTime: not possible²")));
}

TEST(SntpClientTest, TheConfiguredServer) {
  EXPECT_EQ(TSntpClient::server(""), std::make_pair(QString("pool.ntp.org"), quint16(123)));
  EXPECT_EQ(TSntpClient::server("time.example.org:1123"), std::make_pair(QString("time.example.org"), quint16(1123)));
  EXPECT_EQ(TSntpClient::server("time.example.org"), std::make_pair(QString("time.example.org"), quint16(123)));
}

}  // namespace
