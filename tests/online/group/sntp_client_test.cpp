// The time-server client against a fake SNTP server on 127.0.0.1.

#include "online/group/sntp_client.h"
#include "fake_sntp_server.h"
#include "log_capture.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Checks how TSntpClient turns a server's time into a clock difference in milliseconds, when it
// gives up, and how it reads a configured server name. The clock is passed in as a function, and a
// fake server on the loopback gives a fixed time.
constexpr qint64 kT0 = 1710072000000;

TEST(SntpClientTest, TheDifferenceCountsFromTheAnswer) {
  LogCapture log;
  // The server is 2.5 s ahead of our clock when asked; the answer comes 0.2 s later.
  TFakeSntpServer server(kT0 + 2500);
  server.serve(1);
  qint64 clock = kT0;
  // Each reading returns the clock and then moves it on by 200, so the request is stamped kT0 and
  // the answer kT0 + 200. The difference is 2500 - 200 = 2300.
  const TSntpClient client("127.0.0.1", server.port, [&clock] { return std::exchange(clock, clock + 200); });
  EXPECT_EQ(client.syncTime(), 2300);
  EXPECT_TRUE(log.messages().contains("syncTime: 2.300s"));
}

TEST(SntpClientTest, AServerTimeBetweenRequestAndAnswerMeansNoDifference) {
  TFakeSntpServer server(kT0 + 100);
  server.serve(1);
  qint64 clock = kT0;
  // The server's 100 lies between the readings 0 and 200, so the result is 0 and not 100 - 200 =
  // -100.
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
