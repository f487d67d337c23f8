#pragma once
// spindora-cloud's HTTP side: "/v1/..." goes to the table handler
// (TTableApi), "/content/..." to the content files. Runs on one thread with
// Qt's event loop; the handler answers each request before the next.
//
// A body over 4 MiB is answered with 413; a client that keeps sending far
// beyond that without finishing a request is cut off, so no request can
// fill the memory.

#include "online/service/content_files.h"
#include "online/tablestore/table_api.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

#include <functional>

class TCloudService : public QAbstractHttpServer {
public:
  // Bytes a connection may send beyond the largest body before it is closed.
  static constexpr qint64 kHeaderAllowance = 1024 * 1024;

  TCloudService(TTableApi& api, TContentFiles content, std::function<void(const QString&)> log);

  // Listens on address and port (0: a free port); the port, 0 when it failed.
  quint16 listenOn(const QHostAddress& address, quint16 port);

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  int serveContent(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);
  int serveApi(const QHttpServerRequest& request, QTcpSocket* socket, const QString& path);

  TTableApi& api_;
  TContentFiles content_;
  std::function<void(const QString&)> log_;
};
