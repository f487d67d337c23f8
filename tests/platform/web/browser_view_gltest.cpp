// The browser tab's view with the cookies of the cookie file: a page of a
// local server receives the restored cookie.

#include "foundation/cookie_store.h"
#include "media/browser_page.h"
#include "platform/web/browser_view.h"
#include "platform/web/web_cookie_store.h"
#include "web_serve.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(BrowserView, RestoredCookieReachesTheServer) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QByteArray request;
  // The server has no thread of its own: its handlers run while serveWebUntil below processes
  // events.
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
        request += socket->readAll();
        // The length counts the 12 characters of the paragraph and its line feed.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: 13\r\n\r\n"
                      "<p>hello</p>\n");
        socket->disconnectFromHost();
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  QTemporaryDir dir;
  const QString file = dir.path() + "/Spindora.bck";
  TCookie cookie;
  cookie.name = "session";
  cookie.value = "kept-42";
  cookie.domain = "127.0.0.1";
  cookie.path = "/";
  // Lies ahead of the time given to read below, so the cookie has not expired.
  cookie.expirationDate = QDateTime::currentDateTime().addDays(2);
  ASSERT_TRUE(TBrowserCookieFile::write(file, {cookie}));

  TBrowserView view{QString()};  // off the record in the test
  ASSERT_EQ(TBrowserCookieFile::read(view.cookies(), file, QDateTime::currentDateTime()), 1);
  // The page must not load before the view knows the cookie, or its request could go out without
  // it.
  ASSERT_TRUE(serveWebUntil([&] { return !view.cookies().knownCookies().isEmpty(); }));
  view.resize(400, 300);
  view.show();
  view.load(QUrl(QString("http://127.0.0.1:%1/page").arg(server.serverPort())));
  // The request may arrive in pieces; the blank line shows that all headers, Cookie included, are
  // there.
  ASSERT_TRUE(serveWebUntil([&] { return request.contains("\r\n\r\n"); }));
  EXPECT_TRUE(request.contains("session=kept-42")) << request.toStdString();
}

}  // namespace
