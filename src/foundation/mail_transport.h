#pragma once
// Sending one e-mail over SMTP: the transport behind the application's mail
// senders (foundation/email_utils.h), implemented by platform/mail. A send blocks the calling thread until the server has answered the
// last command, so callers run it on a worker thread.
//
// The transport reports which SMTP requests completed, numbered as the log
// lines show them (connect 0, EHLO 10, AUTH 11, MAIL FROM 2, RCPT TO 4,
// DATA 5, QUIT 6), and the request that failed with the server's or the
// connection's message. Passwords never leave the transport: not in results,
// not in error texts.

#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <vector>

// Request numbers as written in the log lines.
enum class TSmtpRequest : int {
  connect = 0,
  mailFrom = 2,
  rcptTo = 4,
  data = 5,
  quit = 6,
  ehlo = 10,
  auth = 11,
};

// Where and as whom a mail is sent. Implicit TLS from the first byte and
// AUTH LOGIN are fixed.
struct TMailServer {
  QString host;
  int port = 465;
  QString account;
  QString password;
  // Extra certificate authority file (PEM) to trust; empty: the system's.
  QString caFile;
  // Upper bound for a whole send, so a dead server cannot hold a worker.
  int timeoutSeconds = 120;
};

struct TMailMessage {
  QString fromName;     // display name, sent in double quotes
  QString fromAddress;  // also the envelope sender
  QString replyTo;      // empty: no Reply-To header
  QString to;           // the one receiver
  QString subject;
  QString htmlBody;         // sent as UTF-8 HTML
  QStringList attachments;  // file names, attached as they are

  // The first header field that holds a CR or LF (header injection), as
  // "<field> contains a line break"; empty when the headers are clean.
  QString headerError() const;
};

struct TMailResult {
  bool sent = false;  // the server accepted the DATA command
  // Requests that completed without error, in order.
  QVector<TSmtpRequest> completed;
  // The request that failed (only meaningful when errorMessage is set).
  TSmtpRequest failedRequest = TSmtpRequest::connect;
  // The server's reply code (400 and above), else the client's error number.
  int errorCode = 0;
  QString errorMessage;
};

class TMailTransport {
public:
  virtual ~TMailTransport() = default;
  // Sends one mail; blocks until done. Never throws.
  virtual TMailResult send(const TMailServer& server, const TMailMessage& message) = 0;
};

// Test double: records every send and answers with a prepared result (a full
// successful chain by default). Safe to use from any thread.
class TRecordingMailTransport : public TMailTransport {
public:
  struct TCall {
    TMailServer server;
    TMailMessage message;
  };

  TMailResult send(const TMailServer& server, const TMailMessage& message) override;

  // The answer of the next sends; resetResult() goes back to success.
  void setResult(const TMailResult& result);
  void resetResult();
  // Answers success, or a failure of request at that step with message.
  static TMailResult success();
  static TMailResult failure(TSmtpRequest request, const QString& message, int errorCode = 1);

  std::vector<TCall> calls() const;

private:
  mutable std::mutex lock_;
  std::vector<TCall> calls_;
  TMailResult result_ = success();
};
