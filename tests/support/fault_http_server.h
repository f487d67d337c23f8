#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for the download tests:
// it serves files of a folder below "/content/" and answers single paths
// with scripted faults (a status, a wrong body, a dropped connection, a
// redirect, an authentication challenge), or holds one file's answer back
// until the test lets it go (a download that stays under way). One request
// per connection, on a thread of its own; every request is recorded with
// its Authorization header. Stopped and joined by its destructor.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class TFaultHttpServer {
public:
  struct TFault {
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders;  // "Name: value\r\n" lines
    bool drop = false;        // close without an answer
  };
  struct TRequest {
    QString path;
    QByteArray authorization;
  };

  explicit TFaultHttpServer(QString contentRoot = {}) : root_(std::move(contentRoot)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~TFaultHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  int port() const { return port_; }
  QString base() const { return "http://127.0.0.1:" + QString::number(port_) + "/content/"; }

  // Answers for a path ("/content/..."), used in turn; the last one stays.
  void script(const QString& path, std::vector<TFault> faults) {
    std::lock_guard<std::mutex> guard(lock_);
    scripts_[path] = std::deque<TFault>(faults.begin(), faults.end());
  }
  // Basic credentials every content request must carry ("user:password").
  void requireAuth(const QByteArray& userColonPassword) {
    std::lock_guard<std::mutex> guard(lock_);
    auth_ = "Basic " + userColonPassword.toBase64();
  }
  // The answer to a request whose decoded path ends with pathEnd waits
  // until release(); the requests after it wait behind it.
  void hold(const QString& pathEnd) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ = pathEnd;
  }
  void release() { released_ = true; }
  // A held request waits now.
  bool holding() const { return waiting_; }
  std::vector<TRequest> requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }
  int count(const QString& path) const {
    int n = 0;
    for (const TRequest& r : requests())
      if (r.path == path) ++n;
    return n;
  }

private:
  void serve() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      if (::poll(&wait, 1, 50) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  static QByteArray readHead(int client) {
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n")) {
      pollfd wait{client, POLLIN, 0};
      if (::poll(&wait, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, n);
    }
    return head;
  }

  static void sendAll(int client, const QByteArray& data) {
    qsizetype sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::send(client, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += n;
    }
  }

  static QByteArray response(int status, const QByteArray& body, const QByteArray& headers) {
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
  }

  void answer(int client) {
    const QByteArray head = readHead(client);
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty()) return;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    const QString path = first.size() > 1 ? QString::fromUtf8(first[1]) : QString();
    QByteArray authorization;
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("authorization:")) authorization = line.mid(14).trimmed();
    TFault fault;
    bool scripted = false;
    QByteArray needed;
    {
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back({path, authorization});
      needed = auth_;
      auto it = scripts_.find(path);
      if (it != scripts_.end() && !it->second.empty()) {
        fault = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        scripted = true;
      }
    }
    if (!needed.isEmpty() && path.startsWith("/content/") && authorization != needed) {
      sendAll(client, response(401, "no", "WWW-Authenticate: Basic realm=\"content\"\r\n"));
      return;
    }
    bool held = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      held = !held_.isEmpty() && QUrl::fromPercentEncoding(path.toUtf8()).endsWith(held_);
    }
    if (held) {
      waiting_ = true;
      while (!released_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      waiting_ = false;
    }
    if (scripted) {
      if (!fault.drop) sendAll(client, response(fault.status, fault.body, fault.extraHeaders));
      return;
    }
    const QString relative = QUrl::fromPercentEncoding(path.mid(9).toUtf8());
    QFile file(root_ + "/" + relative);
    if (root_.isEmpty() || !path.startsWith("/content/") || relative.contains("..") ||
        !file.open(QIODevice::ReadOnly)) {
      sendAll(client, response(404, "not found", {}));
      return;
    }
    sendAll(client, response(200, file.readAll(), {}));
  }

  QString root_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> released_{false};
  std::atomic<bool> waiting_{false};
  std::thread thread_;
  mutable std::mutex lock_;
  std::map<QString, std::deque<TFault>> scripts_;
  QByteArray auth_;
  QString held_;
  std::vector<TRequest> requests_;
};
