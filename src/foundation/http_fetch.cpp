/*
 * Holds the parts common to fetchers, namely fetching into memory, the rule for sending a login,
 * and proxy parsing, plus a fetcher that answers from a prepared list instead of the network.
 * Answers are queued with add before get is called, and calls and callCount then tell what was
 * requested. The list, the call log and the step size are shared between threads under one lock.
 */
#include "foundation/http_fetch.h"

#include <QBuffer>
#include <QUrl>

#include <algorithm>

THttpFetchResult IHttpFetch::get(const QString& url, QByteArray& body,
                                 const THttpFetchOptions& options) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // The cast selects the overload that writes to a device. What arrived before a failure is
  // dropped, so body is empty unless ok is set.
  THttpFetchResult result = get(url, static_cast<QIODevice&>(buffer), options);
  body = result.ok ? buffer.data() : QByteArray();
  return result;
}

bool IHttpFetch::credentialsAllowed(const QString& url, const THttpFetchOptions& options) {
  if (options.user.isEmpty() || options.authHost.isEmpty()) return false;
  const QUrl address(url);
  if (address.host().compare(options.authHost, Qt::CaseInsensitive) != 0) return false;
  if (address.scheme() == "https") return true;
  return address.scheme() == "http" && address.host() == "127.0.0.1";
}

bool IHttpFetch::parseProxy(const QString& text, QString* host, int* port) {
  const QString trimmed = text.trimmed();
  const int colon = trimmed.indexOf(':');
  // Rejects a missing colon and an empty host alike. host and port are written only on success, so
  // callers keep their old values otherwise.
  if (colon <= 0) return false;
  bool number = false;
  const int value = trimmed.mid(colon + 1).toInt(&number);
  if (!number || value <= 0 || value > 65535) return false;
  *host = trimmed.left(colon);
  *port = value;
  return true;
}

QString IHttpFetch::statusError(int status) {
  return "HTTP status " + QString::number(status);
}

THttpFetchResult TRecordingHttpFetch::get(const QString& url, QIODevice& sink,
                                          const THttpFetchOptions& options) {
  // An address without a prepared answer gets status 404.
  TAnswer answer{404, {}, {}};
  qint64 step = 0;
  {
    // The lock ends before the sink and the callbacks run, so a callback may itself use calls() or
    // add() without a deadlock.
    std::lock_guard<std::mutex> guard(lock_);
    calls_.push_back({url, credentialsAllowed(url, options)});
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
      if (it->first != url) continue;
      answer = it->second;
      // Used in turn: a later answer for the same address follows.
      const auto later = std::find_if(std::next(it), answers_.end(),
                                      [&url](const auto& entry) { return entry.first == url; });
      // The last answer for an address is kept and repeats: with A and B queued, three calls give
      // A, B, B.
      if (later != answers_.end()) answers_.erase(it);
      break;
    }
    step = stepBytes_;
  }
  THttpFetchResult result;
  if (!answer.transportError.isEmpty()) {
    result.error = answer.transportError;
    return result;
  }
  result.status = answer.status;
  if (!isSuccess(answer.status)) {
    result.error = statusError(answer.status);
    return result;
  }
  const qint64 length = answer.body.size();
  if (options.progress) options.progress(length, 0);
  // A body of 10 bytes with step 4 goes out as 4, 4 and 2. An empty body skips the loop, and with
  // it the stop check, and succeeds.
  for (qint64 pos = 0; pos < length; pos += step) {
    if (options.stop && options.stop()) {
      result.error = QStringLiteral("Stopped");
      return result;
    }
    const qint64 count = std::min(step, length - pos);
    if (sink.write(answer.body.constData() + pos, count) != count) {
      result.error = "Can´t write: " + sink.errorString();
      return result;
    }
    result.received += count;
    if (options.progress) options.progress(length, result.received);
  }
  result.ok = true;
  return result;
}

void TRecordingHttpFetch::add(const QString& url, TAnswer answer) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.emplace_back(url, std::move(answer));
}

void TRecordingHttpFetch::setStepBytes(qint64 bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  // At least 1, since a step of 0 would leave the loop in get at the same position for ever.
  stepBytes_ = std::max<qint64>(1, bytes);
}

std::vector<TRecordingHttpFetch::TCall> TRecordingHttpFetch::calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

int TRecordingHttpFetch::callCount(const QString& url) const {
  std::lock_guard<std::mutex> guard(lock_);
  return int(std::count_if(calls_.begin(), calls_.end(),
                           [&url](const TCall& call) { return call.url == url; }));
}
