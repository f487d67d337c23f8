/*
 * Answers HTTP requests by path prefix: the table API replies in JSON, the content folder with
 * files, and other paths get a JSON 404. listenOn comes first, as it opens the port and binds the
 * guarded server that hands over the connections. Each connection carries its byte count as a
 * socket property, raised as data arrives and set back to zero when handleRequest receives a
 * complete request. The serve methods send the reply themselves and return its status for the log
 * line.
 */
#include "online/service/cloud_service.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr char kUnhandledBytes[] = "spUnhandledBytes";

// Counts what each connection sends until a request is complete; one that
// sends more than any allowed request is closed.
class TGuardedTcpServer : public QTcpServer {
public:
  using QTcpServer::QTcpServer;

  QTcpSocket* nextPendingConnection() override {
    QTcpSocket* socket = QTcpServer::nextPendingConnection();
    if (!socket) return socket;
    // A dynamic property keeps the count with the socket, so it goes away with the connection and
    // no separate table needs cleaning up.
    socket->setProperty(kUnhandledBytes, qint64(0));
    // Connected before the HTTP server's own reader, so it counts first.
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      const qint64 total = socket->property(kUnhandledBytes).toLongLong() + socket->bytesAvailable();
      socket->setProperty(kUnhandledBytes, total);
      // Both allowances add up: with a 4 MiB body and 1 MiB on top, a count of 5 MiB still passes
      // and one byte more aborts the connection without a reply.
      if (total > TTableApi::kMaxBody + TCloudService::kHeaderAllowance) socket->abort();
    });
    return socket;
  }
};

QByteArray methodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
  }
}

// HTTP header names are case-insensitive, so "authorization" matches too; the first match wins and
// an absent header gives an empty array.
QByteArray header(const QHttpServerRequest& request, const QByteArray& name) {
  for (const auto& [key, value] : request.headers())
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QHttpServerResponder::StatusCode statusCode(int status) {
  return static_cast<QHttpServerResponder::StatusCode>(status);
}

}  // namespace

TCloudService::TCloudService(TTableApi& api, TContentFiles content,
                             std::function<void(const QString&)> log)
    : api_(api), content_(std::move(content)), log_(std::move(log)) {}

quint16 TCloudService::listenOn(const QHostAddress& address, quint16 port) {
  auto* server = new TGuardedTcpServer(this);
  // Listening must succeed before bind, and the error text has to be read before the server is
  // deleted.
  if (!server->listen(address, port)) {
    if (log_) log_("can´t listen on " + address.toString() + ":" + QString::number(port) + ": " +
                   server->errorString());
    delete server;
    return 0;
  }
  bind(server);
  // With port 0 the system picks a free port, so the server is asked for the real number.
  return server->serverPort();
}

bool TCloudService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  socket->setProperty(kUnhandledBytes, qint64(0));
  QElapsedTimer timer;
  timer.start();
  // Decoded here, so "/content/a%2Fb" reaches the content files as "a/b" and their checks see an
  // encoded ".." in plain form.
  const QString path = request.url().path(QUrl::FullyDecoded);
  int status = 404;
  if (path.startsWith("/v1/")) {
    status = serveApi(request, socket, path);
  } else if (path.startsWith("/content/")) {
    status = serveContent(request, socket, path.mid(int(qstrlen("/content/"))));
  } else {
    makeResponder(request, socket).write(TApiResponse{404, {{"error", "no such path"}}}.json(),
                                         "application/json", statusCode(404));
  }
  // Never the headers: they carry the key.
  if (log_)
    log_(QString::fromLatin1(methodName(request.method())) + " " + path.left(200) + " " +
         QString::number(status) + " " + QString::number(timer.elapsed()) + " ms");
  // True tells the base class that the request is answered; false would lead to missingHandler and
  // a second reply.
  return true;
}

void TCloudService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(statusCode(404));
}

int TCloudService::serveApi(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path) {
  TApiRequest call{methodName(request.method()), path, request.body(), header(request, "Authorization")};
  const TApiResponse response = api_.handle(call);
  makeResponder(request, socket).write(response.json(), "application/json", statusCode(response.status));
  return response.status;
}

int TCloudService::serveContent(const QHttpServerRequest& request, QTcpSocket* socket,
                                const QString& path) {
  QHttpServerResponder responder = makeResponder(request, socket);
  if (request.method() != QHttpServerRequest::Method::Get) {
    responder.write(statusCode(405));
    return 405;
  }
  const TContentAnswer found = content_.resolve(path, header(request, "Authorization"));
  if (found.status == 401) {
    responder.write({{"WWW-Authenticate", found.challenge}}, statusCode(401));
    return 401;
  }
  if (found.status != 200) {
    responder.write(statusCode(found.status));
    return found.status;
  }
  // On the heap because sending can go on after this method returns; until the responder takes it
  // over, a failed open has to delete it here.
  auto* file = new QFile(found.file);
  if (!file->open(QIODevice::ReadOnly)) {
    delete file;
    responder.write(statusCode(404));
    return 404;
  }
  responder.write(file, found.mimeType);  // the responder owns the file from here
  return 200;
}
