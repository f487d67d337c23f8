/*
 * Sends one HTTP request and waits for its end in a nested event loop, so the caller gets a return
 * value instead of signals. send takes the body from the first source that isn't empty: multipart
 * fields, form fields, raw bytes. Then either the finished signal or the timer ends the wait, and
 * the reply is copied into a plain struct. A new network manager per call means no cookies carry
 * over; the proxy chosen in the constructor is what the calls share.
 */
#include "online/platforms/platform_http.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

TPlatformHttp::TPlatformHttp(const QString& proxyText) {
  // Splits at the last colon and needs a host before it: "proxyhost:8080" sets a proxy, while
  // ":8080", "proxyhost" and an empty text set none.
  const int colon = proxyText.lastIndexOf(':');
  if (colon > 0)
    proxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxyText.left(colon),
                          quint16(proxyText.mid(colon + 1).toUInt()));
}

QByteArray TPlatformHttp::encodeForm(const QList<QPair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    // Both halves are encoded before joining, so separators inside a value can't split it: the
    // field "a b" with value "x&y" becomes a%20b=x%26y.
    body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return body;
}

namespace {

std::unique_ptr<QHttpMultiPart> platformMultipart(const QList<TPlatformFormField>& fields) {
  auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
  for (const TPlatformFormField& field : fields) {
    QHttpPart part;
    QByteArray disposition = "form-data; name=\"" + field.name.toUtf8() + "\"";
    // The file name is what makes a server treat the part as a file instead of a plain field.
    if (!field.fileName.isEmpty()) disposition += "; filename=\"" + field.fileName.toUtf8() + "\"";
    part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
    if (!field.contentType.isEmpty())
      part.setHeader(QNetworkRequest::ContentTypeHeader, field.contentType);
    part.setBody(field.value);
    multipart->append(part);
  }
  return multipart;
}

}  // namespace

TPlatformReply TPlatformHttp::send(const TPlatformRequest& request) const {
  QNetworkAccessManager manager;
  if (proxy) manager.setProxy(*proxy);
  if (!request.challengeOrigin.isEmpty()) {
    // Shared with the handler, so the flag survives from one challenge to the next within this
    // request.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, &manager,
                     [request, answered](QNetworkReply* challenged, QAuthenticator* auth) {
                       const QUrl origin(request.challengeOrigin);
                       const QUrl from = challenged->url();
                       // Ports are compared as written: an origin without a port doesn't match an
                       // address that spells out the default one. On a mismatch auth stays
                       // unfilled and the request ends with the server's refusal.
                       const bool sameOrigin =
                           from.scheme() == origin.scheme() &&
                           from.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
                           from.port(-1) == origin.port(-1);
                       // Wrong credentials are not offered again and again.
                       if (!sameOrigin || *answered) return;
                       *answered = true;
                       auth->setUser(request.challengeUser);
                       auth->setPassword(request.challengePassword);
                     });
  }
  QNetworkRequest out(request.url);
  // Redirects aren't followed; a 302 comes back to the caller as an answer with that status.
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : request.headers) out.setRawHeader(name, value);
  QNetworkReply* reply = nullptr;
  // Has to outlive the reply, because Qt reads the parts while it sends. Qt also writes the
  // content type with the boundary, so request.contentType isn't used in this branch.
  std::unique_ptr<QHttpMultiPart> multipart;
  if (!request.multipart.isEmpty()) {
    multipart = platformMultipart(request.multipart);
    reply = manager.sendCustomRequest(out, request.method, multipart.get());
  } else {
    QByteArray body = request.body;
    if (!request.urlEncoded.isEmpty()) {
      out.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
      body = encodeForm(request.urlEncoded);
    } else if (!request.contentType.isEmpty()) {
      out.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    }
    // A GET goes out without a body, even if one was given.
    reply = request.method == "GET" ? manager.get(out)
                                    : manager.sendCustomRequest(out, request.method, body);
  }
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    // Set before abort(), because abort() emits finished at once and so ends the loop.
    timedOut = true;
    reply->abort();
  });
  // By name: Qt's network thread may hold the last reference to this
  // connection, and a functor connection's slot object would then be freed
  // there by code compiled into this program, out of sight of Qt's locks.
  QObject::connect(reply, SIGNAL(finished()), &loop, SLOT(quit()));
  timer.start(request.timeoutMs);
  // A reply that is already finished doesn't emit finished again; entering the loop then would
  // wait for the timer.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  TPlatformReply answer;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A 404 or 500 counts as answered, since a status arrived. A time-out doesn't, even when the
  // status came before it and only the body was late.
  answer.answered = status.isValid() && !timedOut;
  answer.status = status.toInt();
  answer.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  answer.body = reply->readAll();
  if (!answer.answered)
    answer.error = timedOut ? QStringLiteral("Timeout after %1 ms").arg(request.timeoutMs)
                            : reply->errorString();
  // Deleted while the manager, its parent, and the multipart data still exist.
  delete reply;
  return answer;
}
