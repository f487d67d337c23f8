#pragma once
// One blocking HTTP GET: the client behind content downloads, version files,
// the manual and the program's installer, implemented on libcurl by
// platform/http. A fetch blocks the calling thread until the body has
// arrived or failed, so callers run it on a worker thread.
//
// The rules every implementation keeps (the test double too):
// - only a status of 200 to 299 is success; any other status is a failure
//   and its body never reaches the sink;
// - the user and password answer the server's authentication challenge
//   only on the host they were given for, only over https (plain http only
//   to 127.0.0.1), and never on a redirect to another host;
// - the proxy ("host:port") is applied only when it is a host, ":" and an
//   integer port;
// - progress reports the content length (0 when unknown) and the bytes
//   read so far, at least once at the start and once at the end;
// - stop is asked while the transfer runs (about once a second while it
//   waits); true ends it as a failure, "Stopped".

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

class QIODevice;

struct THttpFetchOptions {
  int connectTimeoutMs = 180000;
  qint64 responseTimeoutMs = 18000000;
  QString proxy;  // "host:port"; empty: none
  // Basic or digest credentials for authHost.
  QString user;
  QString password;
  QString authHost;
  std::function<void(qint64 contentLength, qint64 readCount)> progress;
  // A fetch whose owner goes away (the program closing) ends early.
  std::function<bool()> stop;
};

struct THttpFetchResult {
  bool ok = false;
  int status = 0;       // the last response's status; 0 without one
  QString error;        // empty when ok
  qint64 received = 0;  // body bytes written to the sink
};

class IHttpFetch {
public:
  virtual ~IHttpFetch() = default;
  // GETs url into sink (opened for writing). Never throws.
  virtual THttpFetchResult get(const QString& url, QIODevice& sink,
                               const THttpFetchOptions& options) = 0;
  // The same into memory.
  THttpFetchResult get(const QString& url, QByteArray& body, const THttpFetchOptions& options);

  // Whether the credentials may go to url (see the rules above).
  static bool credentialsAllowed(const QString& url, const THttpFetchOptions& options);
  // The proxy's host and port; false when the text is none.
  static bool parseProxy(const QString& text, QString* host, int* port);
  static bool isSuccess(int status) { return status >= 200 && status <= 299; }
  // The error text of a status that is no success.
  static QString statusError(int status);
};

// Test double: answers from a table of addresses and records every request.
// Keeps the rules above: non-2xx answers write nothing, credentials are
// noted only where they are allowed, progress runs in steps of stepBytes.
// Safe to use from any thread.
class TRecordingHttpFetch : public IHttpFetch {
public:
  struct TAnswer {
    int status = 200;
    QByteArray body;
    QString transportError;  // set: no response at all (a refused connection)
  };
  struct TCall {
    QString url;
    bool sentCredentials = false;
  };

  using IHttpFetch::get;
  THttpFetchResult get(const QString& url, QIODevice& sink,
                       const THttpFetchOptions& options) override;

  // The answer for url; several answers for one url are used in turn, the
  // last one again and again. Unknown addresses answer 404.
  void add(const QString& url, TAnswer answer);
  void setStepBytes(qint64 bytes);
  std::vector<TCall> calls() const;
  int callCount(const QString& url) const;

private:
  mutable std::mutex lock_;
  std::vector<std::pair<QString, TAnswer>> answers_;
  std::vector<TCall> calls_;
  qint64 stepBytes_ = 1 << 20;
};
