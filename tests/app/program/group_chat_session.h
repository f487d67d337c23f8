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

// The service, with the host's row of the session; the program started
// afterwards finds it through the environment.
class TSessionService {
public:
  bool start(const QString& chatLink, const QString& host, QString* error) {
    if (!folder_.isValid()) return false;
    keyFile_ = folder_.filePath("key");
    if (!service_.start(SPINDORA_CLOUD_PROGRAM, {"--db", folder_.filePath("cloud.sqlite"), "--key-file", keyFile_})) {
      *error = service_.error();
      return false;
    }
    const QByteArray inserted =
        curl("/v1/tables/cloudGroupSession/rows", QJsonObject{{"rows", QJsonArray{hostRow(chatLink, host)}}});
    if (!inserted.contains("\"ID\"") && !inserted.contains("\"id\"")) {
      *error = QString::fromUtf8(inserted);
      return false;
    }
    qputenv("SPINDORA_CLOUD_URL", service_.url().toString().toUtf8());
    qputenv("SPINDORA_CLOUD_KEY_FILE", keyFile_.toUtf8());
    return true;
  }
  ~TSessionService() {
    qunsetenv("SPINDORA_CLOUD_URL");
    qunsetenv("SPINDORA_CLOUD_KEY_FILE");
    service_.stop();
  }

private:
  // The host on computer "PC-A", waiting for the session's start.
  static QJsonObject hostRow(const QString& chatLink, const QString& host) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QJsonObject{{"sessionCode", kCode},
                       {"isHost", "true"},
                       {"startTime", QDate::currentDate().toString("yyyy-MM-dd")},
                       {"computerName", "PC-A"},
                       {"hostName", host},
                       {"userName", host},
                       {"userInfo", ""},
                       {"userStatus", "0"},
                       {"currentTimeStampZulu", now.toString("yyyy-MM-ddThh:mm:ss.zzzZ")},
                       {"currentDuration", "0"},
                       {"sessionStatus", "0"},
                       {"distance", "-1"},
                       {"distanceTime", "0"},
                       {"videoChat", chatLink},
                       {"videoChatModeratorCode", ""}};
  }
  // One request as curl sends it; the key goes in a header file, not on
  // the command line.
  QByteArray curl(const QString& path, const QJsonObject& body) {
    const QString header = folder_.filePath("header");
    {
      QFile file(header);
      if (!file.open(QIODevice::WriteOnly)) return {};
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      file.write("Authorization: Bearer " + fileBytes(keyFile_).trimmed() + "\n");
    }
    QProcess p;
    p.start("curl", {"-sS", "-X", "POST", "-H", "@" + header, "-H", "Content-Type: application/json",
                     "--data-binary", QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                     service_.url().toString() + path});
    p.waitForFinished(60000);
    QFile::remove(header);
    return p.readAllStandardOutput() + p.readAllStandardError();
  }

  QTemporaryDir folder_;
  QString keyFile_;
  TServiceProcess service_;
};

// The session's workout in the rider's own folder: the bundled ramp and
// climb (no media) under another name and the session's code.
inline void groupWorkout() {
  const QString folder = dataRoot() + "myExercises/";
  ASSERT_TRUE(QDir().mkpath(folder));
  QByteArray text = fileBytes(QCoreApplication::applicationDirPath() +
                              "/../share/spindora/exercises/noMedia/Ramp-And-Climb.sptx");
  ASSERT_FALSE(text.isEmpty());
  text.replace("<name>Ramp and climb</name>", "<name>Group ride</name>");
  text.replace("<code>rclmb</code>", "<code>" + kCode.toUtf8() + "</code>");
  QFile file(folder + "Group-Ride.sptx");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

using group_programs_rig::logText;
using group_programs_rig::tableText;

// "Group ride" chosen on the workouts page; the program asks to join the
// running session: yes. The join ends with the table showing the host's
// row beside the rider's own.
inline void joinFromWorkouts(const TWindowView& view, const QString& host, const QString& rider) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Group ride") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Group ride"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_NO_FATAL_FAILURE(answer(TQuestionView{view.window}, "Would you join the running group-exercise",
                                 "btQuestionYes"));
  ASSERT_TRUE(waitUntil([] { return logText().contains("prepareGroupSessionX_Step4: finished"); }, 60000))
      << qPrintable(logText().right(3000));
  auto* table = view.find<QTableView>("sgGroupSession");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    const QString text = tableText(table);
    return text.contains(host) && text.contains(rider);
  }, 60000)) << qPrintable(tableText(table));
}

}  // namespace group_chat_session
