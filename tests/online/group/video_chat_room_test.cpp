// Booking a video-chat room against a REST service on 127.0.0.1 that
// records what it is asked: the room's times and texts, the JSON it is
// sent, and what a refusal or an answer without a room leaves behind.

#include "event_waits.h"
#include "online/group/video_chat_room.h"
#include "log_capture.h"
#include "qt_print.h"
#include "time_zone_scope.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace {

// One HTTP exchange per connection; answers are taken in turn.
class TRoomService {
public:
  struct TRecorded {
    QByteArray method, path, authorization, body;
  };
  struct TAnswer {
    int status = 200;
    QByteArray body;
  };

  TRoomService() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
      }
    });
  }
  QString base() const { return "http://127.0.0.1:" + QString::number(server.serverPort()) + "/"; }

  std::deque<TAnswer> answers;
  std::vector<TRecorded> recorded;

private:
  void read(QTcpSocket* socket) {
    QByteArray& data = buffers[socket];
    data += socket->readAll();
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    qsizetype length = 0;
    TRecorded r;
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    for (const QByteArray& line : lines) {
      const QByteArray lower = line.toLower();
      if (lower.startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
      if (lower.startsWith("authorization:")) r.authorization = line.mid(14).trimmed();
    }
    if (data.size() < headEnd + 4 + length) return;
    r.body = data.mid(headEnd + 4, length);
    recorded.push_back(r);
    const TAnswer a = answers.empty() ? TAnswer{500, "{}"} : answers.front();
    if (!answers.empty()) answers.pop_front();
    socket->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: application/json\r\n"
                  "Connection: close\r\nContent-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body);
    socket->disconnectFromHost();
    buffers.erase(socket);
  }

  QTcpServer server;
  std::map<QTcpSocket*, QByteArray> buffers;
};

class VideoChatRoomTest : public ::testing::Test {
protected:
  std::optional<QStringList> book(const TVideoChatRoomRequest& request) {
    TVideoChatRoomBooker booker({service.base(), kToken});
    std::optional<QStringList> result;
    booker.createVideoChatRoom(request, [&result](const QStringList& r) { result = r; });
    // A guard against a hang, not a timing check.
    QDeadlineTimer guard(60000);
    while (!result && !guard.hasExpired()) sptest::serveEventsOrRest();
    return result;
  }
  static TVideoChatRoomRequest request(const QString& name = "Tempo", const QString& sender = "anna@spindora.test") {
    return {"qab12", name, 3600, sender, QDateTime(QDate(2024, 7, 1), QTime(20, 0))};
  }
  QJsonObject putBody() const { return QJsonDocument::fromJson(service.recorded.at(0).body).object(); }

  static inline const QString kToken = QStringLiteral("$12$abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX");
  LogCapture log;
  TimeZoneScope zone{"Europe/Berlin"};
  TRoomService service;
};

TEST_F(VideoChatRoomTest, BooksTheRoomAndReadsTheParticipantLink) {
  service.answers = {{200, R"({"roomId": "r-77", "other": "x"})"},
                     {200, R"({"participantLink": "https://meet.test/r-77?p=1"})"}};
  const auto result = book(request());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (QStringList{"https://meet.test/r-77?p=1", ""}));
  ASSERT_EQ(service.recorded.size(), 2u);
  EXPECT_EQ(service.recorded[0].method, "PUT");
  EXPECT_EQ(service.recorded[0].path, "/api/verwaltung/v0.9.3/rooms");
  EXPECT_EQ(service.recorded[1].method, "GET");
  EXPECT_EQ(service.recorded[1].path, "/api/verwaltung/v0.9.3/rooms/r-77");
  EXPECT_EQ(service.recorded[0].authorization, "Bearer " + kToken.toUtf8());
  // 20:00 in Berlin's summer is 18:00 UTC; the room stays open half an hour past the workout.
  const QJsonObject body = putBody();
  EXPECT_EQ(body["begin"].toString(), "2024-07-01T18:00:00.000Z");
  EXPECT_EQ(body["end"].toString(), "2024-07-01T19:30:00.000Z");
  EXPECT_EQ(body["name"].toString(), "Spindora: Group-Session-Room (qab12)");
  EXPECT_EQ(body["invitation"].toObject()["fromName"].toString(), "anna@spindora.test");
  // The token is sent, never written down.
  EXPECT_FALSE(log.text().contains(kToken));
}

TEST_F(VideoChatRoomTest, TextsWithMarkupAndQuotesStayIntact) {
  service.answers = {{401, R"({"error": "unauthorized"})"}};
  const auto result = book(request("Sprints & <Hills>", "Tom \"the rocket\" \\ Smith"));
  ASSERT_TRUE(result);
  ASSERT_EQ(service.recorded.size(), 1u);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(service.recorded[0].body, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << service.recorded[0].body.toStdString();
  const QJsonObject body = doc.object();
  EXPECT_EQ(body["description"].toString(), "Sprints &#38; &#60;Hills&#62;");
  EXPECT_EQ(body["invitation"].toObject()["fromName"].toString(), "Tom \"the rocket\" \\ Smith");
}

TEST_F(VideoChatRoomTest, RefusalsAndAnswersWithoutARoom) {
  struct TCase {
    const char* what;
    std::deque<TRoomService::TAnswer> answers;
    QStringList result;
    size_t requests;
  };
  const std::vector<TCase> cases{
      {"refused key: its status, no GET", {{401, "{}"}}, {"401"}, 1},
      {"no roomId: a failure, no GET to the bare rooms address", {{200, R"({"status": "ok"})"}}, {}, 1},
      {"the GET refused", {{200, R"({"roomId": "r1"})"}, {404, "{}"}}, {"404"}, 2},
      {"the GET without a link", {{200, R"({"roomId": "r1"})"}, {200, "{}"}}, {}, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    service.recorded.clear();
    service.answers = c.answers;
    const auto result = book(request());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.result);
    EXPECT_EQ(service.recorded.size(), c.requests);
  }
}

TEST_F(VideoChatRoomTest, ServiceOutOfReachGivesNoEntry) {
  TVideoChatRoomBooker booker({"http://127.0.0.1:1/", kToken});
  std::optional<QStringList> result;
  booker.createVideoChatRoom(request(), [&result](const QStringList& r) { result = r; });
  QDeadlineTimer guard(60000);
  while (!result && !guard.hasExpired()) sptest::serveEventsOrRest();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->isEmpty());
}

}  // namespace
