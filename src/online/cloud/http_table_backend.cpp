/*
 * Sends a table call as an HTTP request and blocks in a local event loop until the reply finishes
 * or abort is called. The two methods meet through lock_: send publishes its loop in waiting_, and
 * abort, from another thread, makes it quit. aborted_ is not reset, so later calls give up without
 * waiting.
 */
#include "online/cloud/http_table_backend.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

THttpTableBackend::THttpTableBackend(QUrl base, QByteArray key, int timeoutMs)
    : base_(std::move(base)), key_(std::move(key)), timeoutMs_(timeoutMs) {}

THttpTableBackend::~THttpTableBackend() = default;

void THttpTableBackend::abort() {
  std::lock_guard guard(lock_);
  aborted_ = true;
  // Queued, because abort can come between setting waiting_ and exec(), where a direct quit would
  // be lost. Holding lock_ keeps the loop alive here, since send clears waiting_ under the same
  // lock before the loop goes.
  if (waiting_) QMetaObject::invokeMethod(waiting_, &QEventLoop::quit, Qt::QueuedConnection);
}

TTableAnswer THttpTableBackend::send(const TTableCall& call) {
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QUrl url = base_;
  // A base path /api/ and a call path /v1/tables give /api/v1/tables, without a double slash.
  url.setPath(base_.path().chopped(base_.path().endsWith('/') ? 1 : 0) + call.path, QUrl::TolerantMode);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  if (!key_.isEmpty()) request.setRawHeader("Authorization", "Bearer " + key_);
  request.setTransferTimeout(timeoutMs_);
  const QByteArray body = call.method == "GET" ? QByteArray() : QJsonDocument(call.body).toJson(QJsonDocument::Compact);
  QNetworkReply* reply = call.method == "GET" ? network_->get(request)
                                              : network_->sendCustomRequest(request, call.method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  bool wait = false;
  {
    std::lock_guard guard(lock_);
    wait = !aborted_;
    if (wait) waiting_ = &loop;
  }
  if (wait && !reply->isFinished()) loop.exec();
  {
    std::lock_guard guard(lock_);
    waiting_ = nullptr;
  }
  if (!reply->isFinished()) reply->abort();
  TTableAnswer answer;
  // Without an HTTP response the attribute is missing and toInt gives 0, which selects Qt's own
  // error text below.
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
  answer.body = document.object();
  if (answer.status == 0) {
    answer.error = reply->errorString();
  } else if (!answer.ok()) {
    answer.error = answer.body.value("error").toString();
    if (answer.error.isEmpty()) answer.error = "HTTP " + QString::number(answer.status);
  }
  delete reply;
  return answer;
}
