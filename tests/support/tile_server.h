#pragma once
// A map tile server on 127.0.0.1 (a free port) for the map tests and the
// whole-ride bench: every request is answered with the same small green
// PNG tile, as a tile server on the web would answer the map, and its path
// is remembered. Serves from the thread that made it (its event loop).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class TTileServer : public QObject {
public:
  TTileServer() {
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(Qt::green);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          paths << QString::fromLatin1(socket->readAll().split(' ').value(1));
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nAccess-Control-Allow-Origin: *\r\n"
                        "Connection: close\r\nContent-Length: " +
                        QByteArray::number(png.size()) + "\r\n\r\n" + png);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  // The tile address for the map ("MapTileURL" of the main configuration).
  QString tileUrl() const { return QString("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.serverPort()); }

  QTcpServer server;
  QByteArray png;
  QStringList paths;  // of every request, in order
};
