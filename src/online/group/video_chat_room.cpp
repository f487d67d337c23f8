/*
 * Books a conference room in two chained HTTP requests and reports the outcome through one
 * callback. createVideoChatRoom PUTs the JSON from roomBody, roomPut takes the room's id from the
 * answer and GETs that room, and roomGot takes the participant link from the second answer. Both
 * answers pass through videoChatAnswer, which itself ends the booking when the status is not 200.
 * The replies' handlers hold a weak reference to alive_, so once the booker is destroyed they do
 * nothing and done is not called.
 */
#include "online/group/video_chat_room.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "online/group/group_session_codec.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <optional>

TVideoChatRoomBooker::TVideoChatRoomBooker(TVideoChatService service)
    : service_(std::move(service)), network_(std::make_unique<QNetworkAccessManager>()) {}

// Defaulted here because unique_ptr needs the complete QNetworkAccessManager, which the header
// only declares. alive_ is the last member and so is destroyed first: a reply that finishes while
// network_ is being torn down already finds it expired.
TVideoChatRoomBooker::~TVideoChatRoomBooker() = default;

QString TVideoChatRoomBooker::escapeReferences(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Working on whole code points gives a character outside the 16-bit range one reference instead
  // of two: U+1F600 becomes "&#128512;", and "&" becomes "&#38;". Escape a text once only, as a
  // second pass would escape the "&" of the references.
  const QList<uint> codes = text.toUcs4();
  for (uint c : codes) {
    if (c == '&' || c == '"' || c == '\'' || c == '<' || c == '>' || c >= 128)
      out += "&#" + QString::number(c) + ";";
    else
      out += QChar(char16_t(c));
  }
  return out;
}

QJsonObject TVideoChatRoomBooker::roomBody(const TVideoChatRoomRequest& r) {
  const QString roomName =
      escapeReferences(translation::get(1649, "Spindora: Group-Session-Room") + " (" + r.sessionCode + ")");
  const QString invitation =
      escapeReferences(translation::get(1650, "Let's uns train the workout") + " " + r.workoutName + " " +
                       translation::get(1651, "together."));
  const qint64 begin = r.start.toMSecsSinceEpoch();
  // The room stays open 1800 seconds, half an hour, beyond the workout: a duration of 3600 gives
  // begin + 5400000 ms. The cast comes before the arithmetic so that a long duration cannot
  // overflow an int.
  const qint64 end = begin + (qint64(r.durationSeconds) + 1800) * 1000;
  QJsonObject body{{"name", roomName},
                   {"description", escapeReferences(r.workoutName)},
                   {"locked", "false"},
                   {"begin", TGroupSessionCodec::zuluText(begin)},
                   {"end", TGroupSessionCodec::zuluText(end)},
                   {"beginningOffsetMinutes", 15},
                   {"presentationSubscriber", "CONFERENCE"},
                   {"presentationView", "WEBCAM"},
                   {"lockOnClose", false},
                   {"idleTimeoutMinutes", 5},
                   {"logincode", false},
                   {"waitingroom", false},
                   {"grouproom", true},
                   {"individualLink", false},
                   {"personal", false},
                   {"template", false}};
  body.insert("invitation", QJsonObject{{"subject", roomName},
                                        {"body", invitation},
                                        {"fromName", r.sender},
                                        {"replyTo", r.sender}});
  body.insert("participants", QJsonObject{{"webcam", true},
                                          {"microphone", true},
                                          {"screensharing", true},
                                          {"whiteboard", true},
                                          {"chat1to1", true},
                                          {"chatGroup", true},
                                          {"files", false},
                                          {"raisehand", true},
                                          {"anonymous", true},
                                          {"enterWithoutModeratorAllowed", true}});
  body.insert("attendance", QJsonObject{{"activeLogging", false},
                                        {"activeAFKCheck", false},
                                        {"afkMinMinute", 5},
                                        {"afkMaxMinute", 14}});
  body.insert("moderator", QJsonObject{{"recording", false}});
  return body;
}

QString TVideoChatRoomBooker::jsonTextAfter(const QByteArray& answer, const QString& key) {
  const QString text = QString::fromUtf8(answer);
  const qsizetype at = text.indexOf("\"" + key + "\"");
  if (at < 0) return {};
  // The search starts behind the key's closing quote. In {"roomId":"ab12"} the key is at 1, the
  // search starts at 9, the quotes are at 10 and 15, and the four characters between them are
  // returned. This is a text search, not a JSON parser: the value has to be a string, escapes are
  // not decoded, and the first match at any depth counts.
  const qsizetype open = text.indexOf('"', at + key.size() + 2);
  if (open < 0) return {};
  const qsizetype close = text.indexOf('"', open + 1);
  if (close < 0) return {};
  return text.mid(open + 1, close - open - 1);
}

QString TVideoChatRoomBooker::roomsAddress() const {
  QString base = service_.baseAddress;
  // Accepts a base address with or without the final slash.
  if (!base.endsWith('/')) base += '/';
  return base + "api/verwaltung/v0.9.3/rooms";
}

QNetworkReply* TVideoChatRoomBooker::send(const QByteArray& verb, const QString& address, const QByteArray& body) {
  QNetworkRequest request{QUrl(address)};
  request.setRawHeader("accept", "application/json");
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setRawHeader("Authorization", "Bearer " + service_.token.toUtf8());
  // A transfer that stalls for three minutes is aborted; finished is still emitted then, so the
  // booking ends through the normal path.
  request.setTransferTimeout(kTimeoutMs);
  return network_->sendCustomRequest(request, verb, body);
}

void TVideoChatRoomBooker::createVideoChatRoom(const TVideoChatRoomRequest& request, TDone done) {
  const QByteArray body = QJsonDocument(roomBody(request)).toJson(QJsonDocument::Indented);
  mlog::info("Create room with the following settings: \r\n" + QString::fromUtf8(body));
  QNetworkReply* reply = send("PUT", roomsAddress(), body);
  // The handler holds a plain this, which is valid only while alive_ exists, so the weak pointer
  // is tested before any member is used. The reply is released in either case, with deleteLater
  // because it is still emitting its signal.
  std::weak_ptr<int> alive = alive_;
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, alive, reply, done = std::move(done)] {
    reply->deleteLater();
    if (!alive.expired()) roomPut(reply, done);
  });
}

namespace {

// The answer of a 200; otherwise the booking ends here with the status
// (none when the service was not reached).
std::optional<QByteArray> videoChatAnswer(QNetworkReply* reply, const TVideoChatRoomBooker::TDone& done) {
  // Without an HTTP response the attribute is missing and converts to 0, which separates an
  // unreachable service from a refusal. Any status but 200 counts as refused: a 404 gives the one
  // entry "404". When nullopt is returned done has already run, so the caller must simply return.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray answer = reply->readAll();
  if (status == 0) {
    mlog::error("Video-Chat-Creation not successful: " + reply->errorString());
    done({});
    return std::nullopt;
  }
  if (status != 200) {
    mlog::error("Video-Chat-Creation not successful: " + QString::number(status) + " - " + QString::fromUtf8(answer));
    done({QString::number(status)});
    return std::nullopt;
  }
  return answer;
}

}  // namespace

void TVideoChatRoomBooker::roomPut(QNetworkReply* reply, TDone done) {
  const std::optional<QByteArray> answer = videoChatAnswer(reply, done);
  if (!answer) return;
  mlog::info("Video-Chat-Creation successful: 200 - " + QString::fromUtf8(*answer));
  const QString roomId = jsonTextAfter(*answer, "roomId");
  if (roomId.isEmpty()) {
    // Without the room's identity there is no room to read the link of.
    mlog::error("Video-Chat-Creation not successful: no roomId in the answer");
    return done({});
  }
  // The PUT's answer supplies just the id; the link is read from the room itself. done moves on to
  // this second request, so exactly one of the two steps calls it.
  QNetworkReply* get = send("GET", roomsAddress() + "/" + roomId, {});
  std::weak_ptr<int> alive = alive_;
  QObject::connect(get, &QNetworkReply::finished, get, [this, alive, get, done = std::move(done)] {
    get->deleteLater();
    if (!alive.expired()) roomGot(get, done);
  });
}

void TVideoChatRoomBooker::roomGot(QNetworkReply* reply, TDone done) {
  const std::optional<QByteArray> answer = videoChatAnswer(reply, done);
  if (!answer) return;
  mlog::info("Video-Chat-Export successful: 200 - " + QString::fromUtf8(*answer));
  const QString link = jsonTextAfter(*answer, "participantLink");
  if (link.isEmpty()) {
    mlog::error("Video-Chat-Creation not successful: no participantLink in the answer");
    return done({});
  }
  // Success is told by the count of two entries; the second, the moderator code, is left empty.
  done({link, QString()});
}
