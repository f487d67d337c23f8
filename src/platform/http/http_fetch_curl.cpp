/*
 * Fetches one address into a QIODevice with a blocking libcurl transfer. While curl runs, it calls
 * back for body data and for progress; both callbacks share one state struct on the caller's
 * stack, which collects the byte count and the reason for an early end. After the transfer that
 * state, the curl code and the HTTP status are turned into a single result.
 */
#include "platform/http/http_fetch_curl.h"

#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

struct THttpSink {
  CURL* curl = nullptr;
  QIODevice* device = nullptr;
  const THttpFetchOptions* options = nullptr;
  qint64 received = 0;
  bool writeFailed = false;
  bool stopped = false;
};

// Gives the status of the latest response, or 0 before one has arrived. With a 401 followed by a
// 200 in one transfer, the callbacks therefore see the change.
long responseStatus(CURL* curl) {
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// Bodies of answers that are no success (a 401 before the credentials, a
// 404 page) are read and dropped: they never reach the file.
size_t writeHttpChunk(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<THttpSink*>(user);
  const qint64 length = qint64(size * count);
  // Claiming the whole chunk as handled lets curl carry on with the transfer although nothing was
  // stored.
  if (!IHttpFetch::isSuccess(int(responseStatus(sink->curl)))) return size * count;
  // A short write counts as a failure. Returning fewer bytes than were offered makes curl end the
  // transfer, and the flag lets the result carry the device's own error text.
  if (sink->device->write(data, length) != length) {
    sink->writeFailed = true;
    return 0;
  }
  sink->received += length;
  return size * count;
}

int reportHttpProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  auto* sink = static_cast<THttpSink*>(user);
  // Asked before the status check, so that a stop also works while connecting or during the body
  // of an error answer.
  if (sink->options->stop && sink->options->stop()) {
    sink->stopped = true;
    return 1;  // curl ends the transfer
  }
  if (!IHttpFetch::isSuccess(int(responseStatus(sink->curl)))) return 0;
  // Reported by the bytes that reached the sink, so the last report equals
  // the length.
  if (sink->options->progress) sink->options->progress(qint64(total), sink->received);
  return 0;
}

}  // namespace

THttpFetchResult THttpFetch::get(const QString& url, QIODevice& sink,
                                 const THttpFetchOptions& options) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  THttpFetchResult result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = QStringLiteral("HTTP client not available");
    return result;
  }
  THttpSink state{curl, &sink, &options, 0, false};
  const QByteArray address = url.toUtf8();
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The first address may be plain http, but a redirect to http makes the transfer fail.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
  // This limit covers the whole transfer, body included.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.responseTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeHttpChunk);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportHttpProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  // curl leaves progress calls off by default; without this line neither the stop check nor the
  // progress report would run.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  QByteArray proxy;
  QString proxyHost;
  int proxyPort = 0;
  if (parseProxy(options.proxy, &proxyHost, &proxyPort)) {
    proxy = proxyHost.toUtf8();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(proxyPort));
  }
  const QByteArray user = options.user.toUtf8();
  const QByteArray password = options.password.toUtf8();
  if (credentialsAllowed(url, options)) {
    // Sent only after the server's challenge; curl keeps them from other
    // hosts a redirect leads to (CURLOPT_UNRESTRICTED_AUTH stays off).
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  const CURLcode code = curl_easy_perform(curl);
  // The status belongs to the handle, so it is read before the cleanup.
  result.status = int(responseStatus(curl));
  curl_easy_cleanup(curl);
  result.received = state.received;
  // The order matters: a stop or a failed write also makes curl return an error code, so these two
  // are tested first to report the real cause. An HTTP error status comes last, since curl itself
  // counts such a transfer as complete.
  if (state.stopped) {
    result.error = QStringLiteral("Stopped");
  } else if (state.writeFailed) {
    result.error = "Can´t write: " + sink.errorString();
  } else if (code != CURLE_OK) {
    result.error = QString::fromUtf8(*message ? message : curl_easy_strerror(code));
  } else if (!isSuccess(result.status)) {
    result.error = statusError(result.status);
  } else {
    result.ok = true;
  }
  return result;
}
