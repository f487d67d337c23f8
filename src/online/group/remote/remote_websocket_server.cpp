/*
 * Accepts WebSocket clients from the local network and passes their text lines on once they have
 * shown the access code. A new socket is checked in accept, then is either dropped, admitted
 * through a code in its URL, or kept in waiting until its first message brings the code. Waiting
 * and admitted sockets are held in separate lists, and just the admitted ones receive broadcasts
 * and reach onMessage. Sockets leave through forget, drop or deactivate, and each of these must
 * clear the lists before the pointer dies.
 */
#include "online/group/remote/remote_websocket_server.h"

#include "foundation/mlog.h"

#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace {

bool remoteSameCode(const QString& given, const QString& expected) {
  // Compared in full whatever differs first.
  const QByteArray a = given.toUtf8();
  const QByteArray b = expected.toUtf8();
  // An empty expected code matches nothing, so without an access code set no client gets in.
  if (a.size() != b.size() || b.isEmpty()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

void remoteErase(std::vector<QWebSocket*>& list, QWebSocket* socket) {
  list.erase(std::remove(list.begin(), list.end(), socket), list.end());
}

}  // namespace

TRemoteWebSocketServer::TRemoteWebSocketServer() = default;

// May still call onDisconnect, so whatever that callback uses must outlive this object.
TRemoteWebSocketServer::~TRemoteWebSocketServer() { deactivate(); }

bool TRemoteWebSocketServer::localPeer(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);  // also a mapped IPv4 address
  if (isV4) {
    const QHostAddress a(v4);
    for (const auto& [net, bits] : {std::pair{"127.0.0.0", 8}, {"10.0.0.0", 8}, {"172.16.0.0", 12},
                                    {"192.168.0.0", 16}, {"169.254.0.0", 16}})
      if (a.isInSubnet(QHostAddress(QString::fromLatin1(net)), bits)) return true;
    return false;
  }
  return address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast();
}

// "/?code=a%20b" yields "a b". Without the parameter the result is empty, which accept takes as a
// code still to come by message.
QString TRemoteWebSocketServer::codeOfUrl(const QString& url) {
  return QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

bool TRemoteWebSocketServer::activate(QString* error) {
  if (active()) return true;
  server = std::make_unique<QWebSocketServer>(QStringLiteral("Spindora"),
                                              QWebSocketServer::NonSecureMode);
  if (!server->listen(QHostAddress::Any, wantedPort)) {
    if (error) *error = server->errorString();
    // Without the reset a server that never listened would stay behind.
    server.reset();
    return false;
  }
  QObject::connect(server.get(), &QWebSocketServer::newConnection, server.get(), [this] { accept(); });
  return true;
}

// onDisconnect is called once here however many clients were admitted, whereas forget calls it per
// client, so its calls cannot be counted against those of onConnect.
void TRemoteWebSocketServer::deactivate() {
  if (!server) return;
  std::vector<QWebSocket*> all = waiting;
  all.insert(all.end(), admitted.begin(), admitted.end());
  waiting.clear();
  const bool hadClients = !admitted.empty();
  admitted.clear();
  for (QWebSocket* socket : all) {
    // Cut first, since abort could otherwise raise disconnected and run forget on a socket that is
    // deleted right here.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    delete socket;
  }
  server->close();
  // The sockets are children of the server and must be gone by now, or they would be deleted
  // twice.
  server.reset();
  if (hadClients && onDisconnect) onDisconnect();
}

bool TRemoteWebSocketServer::active() const { return server && server->isListening(); }

quint16 TRemoteWebSocketServer::port() const { return active() ? server->serverPort() : 0; }

void TRemoteWebSocketServer::broadcast(const QString& line) {
  for (QWebSocket* socket : admitted) socket->sendTextMessage(line);
}

void TRemoteWebSocketServer::accept() {
  // One signal may stand for several pending connections, so the queue is emptied.
  while (server && server->hasPendingConnections()) {
    QWebSocket* socket = server->nextPendingConnection();
    if (!socket) return;
    QObject::connect(socket, &QWebSocket::disconnected, server.get(), [this, socket] { forget(socket); });
    if (!localPeer(socket->peerAddress())) {
      drop(socket, "address " + socket->peerAddress().toString() + " outside the local network");
      continue;
    }
    // Browsers send an Origin header with the handshake; its mere presence is enough to refuse,
    // even with an empty value.
    if (!socket->origin().isEmpty() ||
        socket->request().hasRawHeader(QByteArrayLiteral("Origin"))) {
      drop(socket, "a browser page (" + socket->origin() + ")");
      continue;
    }
    const QString urlCode = codeOfUrl(socket->requestUrl().toString());
    if (!urlCode.isEmpty()) {
      // A wrong code in the URL ends the connection at once; the first message is no second
      // chance.
      if (!remoteSameCode(urlCode, accessCode)) {
        drop(socket, QStringLiteral("wrong access code"));
        continue;
      }
      admit(socket);
      continue;
    }
    waiting.push_back(socket);
    QObject::connect(socket, &QWebSocket::textMessageReceived, server.get(),
                     [this, socket](const QString& message) { firstMessage(socket, message); });
  }
}

void TRemoteWebSocketServer::firstMessage(QWebSocket* socket, const QString& message) {
  if (std::find(waiting.begin(), waiting.end(), socket) == waiting.end()) return;
  remoteErase(waiting, socket);
  // Removes this one-time handler before admit connects the lasting one; the link from
  // disconnected to forget stays. The code message itself does not reach onMessage.
  QObject::disconnect(socket, &QWebSocket::textMessageReceived, nullptr, nullptr);
  // Trimming lets a code sent with a closing line break match.
  if (!remoteSameCode(message.trimmed(), accessCode)) {
    drop(socket, QStringLiteral("wrong access code"));
    return;
  }
  admit(socket);
}

void TRemoteWebSocketServer::admit(QWebSocket* socket) {
  admitted.push_back(socket);
  QObject::connect(socket, &QWebSocket::textMessageReceived, server.get(),
                   [this, socket](const QString& message) {
                     if (onMessage && std::find(admitted.begin(), admitted.end(), socket) !=
                                          admitted.end())
                       onMessage(message);
                   });
  mlog::remoteInfo("Connect remote TTMSFNCWebSocketConnection");
  // The socket is already in admitted, so a broadcast made from this callback reaches the new
  // client.
  if (onConnect) onConnect();
}

void TRemoteWebSocketServer::drop(QWebSocket* socket, const QString& why) {
  mlog::remoteInfo("Remote WebSocket client refused: " + why);
  mlog::info("Remote link: WebSocket client refused: " + why);
  // Also cuts the link to forget, which is why the list entry and the deletion are handled here
  // and no onDisconnect follows for a refused client.
  QObject::disconnect(socket, nullptr, nullptr, nullptr);
  remoteErase(waiting, socket);
  socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
  socket->deleteLater();
}

void TRemoteWebSocketServer::forget(QWebSocket* socket) {
  // Must be read before the lists are cleared, or no client would count as admitted.
  const bool wasAdmitted =
      std::find(admitted.begin(), admitted.end(), socket) != admitted.end();
  remoteErase(waiting, socket);
  remoteErase(admitted, socket);
  // Deletion is deferred because this runs inside the socket's own signal.
  socket->deleteLater();
  if (!wasAdmitted) return;
  mlog::remoteInfo("Disconnect remote TTMSFNCWebSocketConnection");
  if (onDisconnect) onDisconnect();
}
