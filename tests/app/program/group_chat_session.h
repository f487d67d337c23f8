#pragma once
// One program joining a group session that another rider's row already
// holds: the test starts spindora-cloud on a free port, puts the host's row
// (with the room link of a video chat) into it and points the program at
// it; a loopback page on 127.0.0.1 stands in for the chat room. The rider's
// library holds the session's workout under its code, so opening it from
// Workouts asks to join.

#include "group_programs_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace group_chat_session {

inline const QString kCode = QStringLiteral("qch12");

// The chat room: a page that shows the size its view gives it, and the
// paths asked for.
struct TChatPageServer {
  QTcpServer server;
  QStringList paths;
  TChatPageServer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          paths << QString::fromLatin1(socket->readAll().split(' ').value(1));
          const QByteArray page =
              "<!DOCTYPE html><html><body style=\"margin:0;background:#2a6f4a;color:#fff;font:24px sans-serif\">"
              "<p id=\"size\"></p><script>function show(){document.getElementById('size').textContent="
              "'chat room '+innerWidth+'x'+innerHeight}show();onresize=show;</script></body></html>";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                        "Content-Length: " +
                        QByteArray::number(page.size()) + "\r\n\r\n" + page);
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString link() const { return QString("http://127.0.0.1:%1/room.html").arg(server.serverPort()); }
};

// The service (the group rig's, without children), with the host's row of
// the session; the program started afterwards finds it through the
// environment.
class TSessionService {
public:
  bool start(const QString& chatLink, const QString& host, QString* error) {
    if (!rig_.startService()) {
      *error = rig_.serviceError();
      return false;
    }
    const QByteArray inserted =
        rig_.curl("POST", "/v1/tables/cloudGroupSession/rows",
                  QJsonObject{{"rows", QJsonArray{group_programs_rig::hostRow(kCode, "PC-A", host, chatLink)}}});
    if (!inserted.contains("\"ID\"") && !inserted.contains("\"id\"")) {
      *error = QString::fromUtf8(inserted);
      return false;
    }
    qputenv("SPINDORA_CLOUD_URL", rig_.url().toUtf8());
    qputenv("SPINDORA_CLOUD_KEY_FILE", rig_.keyFile().toUtf8());
    return true;
  }
  ~TSessionService() {
    qunsetenv("SPINDORA_CLOUD_URL");
    qunsetenv("SPINDORA_CLOUD_KEY_FILE");
  }

private:
  group_programs_rig::TGroupRig rig_;
};

// The session's workout in the rider's own folder under the session's code.
inline void groupWorkout() { group_programs_rig::groupWorkout(kCode); }

using group_programs_rig::logText;
using group_programs_rig::tableText;

// "Group ride" chosen on the workouts page; the program asks to join the
// running session: yes. The join ends with the table showing the host's
// row beside the rider's own.
inline void joinFromWorkouts(const TWindowView& view, const QString& host, const QString& rider) {
  ASSERT_NO_FATAL_FAILURE(group_programs_rig::openGroupWorkout(view));
  ASSERT_NO_FATAL_FAILURE(answer(TQuestionView{view.window}, "Would you join the running group-exercise",
                                 "btQuestionYes"));
  ASSERT_NO_FATAL_FAILURE(group_programs_rig::waitForJoin());
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    const QString text = tableText(table);
    return text.contains(host) && text.contains(rider);
  }, 60000)) << qPrintable(tableText(table));
}

}  // namespace group_chat_session
