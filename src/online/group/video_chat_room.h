#pragma once
// Books a room at the video-conference service for a group session: PUT the
// room, then GET it for the participant link. Runs on the thread that owns
// it (the main thread); the answer comes back through a callback.
//
// The result follows the creation's rule: two entries (participant link,
// moderator code) on success, one (the HTTP status as text) when the
// service refused, none when the request failed otherwise.

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

struct TVideoChatRoomRequest {
  QString sessionCode;
  QString workoutName;
  int durationSeconds = 0;
  QString sender;
  QDateTime start;  // local time
};

struct TVideoChatService {
  QString baseAddress;  // ends with "/"; "api/verwaltung/v0.9.3/rooms" is appended
  QString token;        // never logged
};

class TVideoChatRoomBooker {
public:
  using TDone = std::function<void(const QStringList& result)>;
  static constexpr int kTimeoutMs = 180000;

  explicit TVideoChatRoomBooker(TVideoChatService service);
  ~TVideoChatRoomBooker();
  TVideoChatRoomBooker(const TVideoChatRoomBooker&) = delete;
  TVideoChatRoomBooker& operator=(const TVideoChatRoomBooker&) = delete;

  // createVideoChatRoom: done runs once, on this thread.
  void createVideoChatRoom(const TVideoChatRoomRequest& request, TDone done);

  // The room as the service is asked for it.
  static QJsonObject roomBody(const TVideoChatRoomRequest& request);
  // "&", quotes, "<", ">" and every character from 128 on as numeric references.
  static QString escapeReferences(const QString& text);
  // The first double-quoted text after the double-quoted key; empty when none.
  static QString jsonTextAfter(const QByteArray& answer, const QString& key);

private:
  QString roomsAddress() const;
  QNetworkReply* send(const QByteArray& verb, const QString& address, const QByteArray& body);
  void roomPut(QNetworkReply* reply, TDone done);
  void roomGot(QNetworkReply* reply, TDone done);

  TVideoChatService service_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
