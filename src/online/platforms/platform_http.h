#pragma once
// One HTTP request to a training platform, sent synchronously: the calling
// thread waits in a local event loop of its own. Platform routines run on
// the platform worker, never on the main thread, so the window stays alive
// while a platform answers slowly.
//
// Multipart fields go out in the order given; URL-encoded form values are
// always percent-encoded; paths are sent as given ("//" stays).

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

struct TPlatformFormField {
  QString name;
  QByteArray value;
  QString fileName;     // a file part when not empty
  QByteArray contentType;
};

struct TPlatformRequest {
  QByteArray method = "GET";
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  QList<TPlatformFormField> multipart;            // multipart/form-data when not empty
  QList<QPair<QString, QString>> urlEncoded;      // else an URL-encoded form when not empty
  QByteArray body;                                // else this body
  QByteArray contentType;                         // of the body
  int timeoutMs = 180000;
  // Answers a server's authentication challenge once, and only when the
  // challenge comes from this origin ("scheme://host:port").
  QString challengeOrigin, challengeUser, challengePassword;
};

struct TPlatformReply {
  bool answered = false;  // an HTTP answer came (any status)
  int status = 0;
  QString statusText;
  QByteArray body;
  QString error;  // transport error or time-out when not answered

  QString text() const { return QString::fromUtf8(body); }
};

class TPlatformHttp {
public:
  // proxy: "host:port" from the configuration page, empty for none.
  explicit TPlatformHttp(const QString& proxy = {});
  TPlatformReply send(const TPlatformRequest& request) const;

  // The URL-encoded form body: names and values percent-encoded, in order.
  static QByteArray encodeForm(const QList<QPair<QString, QString>>& fields);

private:
  std::optional<QNetworkProxy> proxy;
};
