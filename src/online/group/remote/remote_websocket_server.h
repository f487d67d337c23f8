#pragma once
// The WebSocket carrier of the remote link. A client is admitted only from
// this machine or the local network (loopback, private and link-local
// addresses), never from a web page (a browser sends an "Origin" header),
// and only with the installation's access code: "?code=" on the address it
// opens, or its first message. A client failing any of these is closed and
// nothing it sent is carried out. Admitted clients' messages go to
// onMessage; status lines go to every admitted client. Lives on the main
// thread; Qt's sockets queue what they send.

#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWebSocket;
class QWebSocketServer;

class TRemoteWebSocketServer {
public:
  static constexpr quint16 kDefaultPort = 5050;

  TRemoteWebSocketServer();
  ~TRemoteWebSocketServer();
  TRemoteWebSocketServer(const TRemoteWebSocketServer&) = delete;
  TRemoteWebSocketServer& operator=(const TRemoteWebSocketServer&) = delete;

  // The port to listen on (0: any free port, for tests).
  void setPort(quint16 port) { wantedPort = port; }
  void setAccessCode(const QString& code) { accessCode = code; }

  // Starts listening; false with the reason in error when the port is taken.
  bool activate(QString* error = nullptr);
  // Closes every client and stops listening.
  void deactivate();
  bool active() const;
  quint16 port() const;

  int clientCount() const { return static_cast<int>(admitted.size()); }
  void broadcast(const QString& line);

  // An address a client may come from.
  static bool localPeer(const QHostAddress& address);
  // The code carried by an address's query ("code=").
  static QString codeOfUrl(const QString& url);

  std::function<void()> onConnect;
  std::function<void()> onDisconnect;
  std::function<void(const QString& message)> onMessage;

private:
  void accept();
  void admit(QWebSocket* socket);
  void firstMessage(QWebSocket* socket, const QString& message);
  void drop(QWebSocket* socket, const QString& why);
  void forget(QWebSocket* socket);

  std::unique_ptr<QWebSocketServer> server;
  quint16 wantedPort = kDefaultPort;
  QString accessCode;
  std::vector<QWebSocket*> waiting;   // connected, code not given yet
  std::vector<QWebSocket*> admitted;
};
