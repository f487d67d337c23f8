#include "platform/mail/curl_mail_transport.h"

#include <QDateTime>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

void initCurlOnce() {
  // curl_global_init is not thread-safe; the first send may come from any worker.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Follows the SMTP conversation through curl's debug output to know which
// request is running, which completed, and the server's last reply. It never
// keeps what the client sends (the AUTH LOGIN lines carry the credentials).
struct TConversation {
  TSmtpRequest current = TSmtpRequest::connect;
  QVector<TSmtpRequest> completed;
  // The first error reply and the request it answered; the QUIT that
  // follows a failure must not hide either.
  QByteArray errorReply;
  TSmtpRequest failedRequest = TSmtpRequest::connect;

  void start(TSmtpRequest next) {
    // A new command goes out only after the previous one was answered well.
    if (errorReply.isEmpty() && (completed.isEmpty() || completed.back() != current))
      completed.push_back(current);
    current = next;
  }

  void onCommand(const QByteArray& line) {
    const QByteArray upper = line.toUpper();
    if (upper.startsWith("EHLO ") || upper.startsWith("HELO ")) start(TSmtpRequest::ehlo);
    else if (upper.startsWith("AUTH ")) start(TSmtpRequest::auth);
    else if (upper.startsWith("MAIL FROM:")) start(TSmtpRequest::mailFrom);
    else if (upper.startsWith("RCPT TO:")) start(TSmtpRequest::rcptTo);
    else if (upper == "DATA\r\n") start(TSmtpRequest::data);
    else if (upper == "QUIT\r\n") start(TSmtpRequest::quit);
  }

  void onReply(const QByteArray& line) {
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    if (ok && code >= 400 && errorReply.isEmpty()) {
      errorReply = line.trimmed();
      failedRequest = current;
    }
  }

  int errorReplyCode() const { return errorReply.left(3).toInt(); }
};

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* conversation = static_cast<TConversation*>(user);
  const QByteArray line(data, qsizetype(size));
  if (type == CURLINFO_HEADER_OUT) conversation->onCommand(line);
  else if (type == CURLINFO_HEADER_IN) conversation->onReply(line);
  return 0;
}

struct TCurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* s) const { curl_slist_free_all(s); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

using TCurlPtr = std::unique_ptr<CURL, TCurlFree>;
using TSlistPtr = std::unique_ptr<curl_slist, TCurlFree>;
using TMimePtr = std::unique_ptr<curl_mime, TCurlFree>;

void append(TSlistPtr& list, const QByteArray& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.constData());
  if (grown) {
    list.release();
    list.reset(grown);
  }
}

QByteArray angle(const QString& address) { return "<" + address.trimmed().toUtf8() + ">"; }

TSlistPtr buildHeaders(const TMailMessage& message) {
  TSlistPtr headers;
  append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8());
  append(headers, "From: \"" + TCurlMailTransport::encodeHeaderText(message.fromName) + "\" " +
                      angle(message.fromAddress));
  append(headers, "To: " + angle(message.to));
  if (!message.replyTo.trimmed().isEmpty()) append(headers, "Reply-To: " + angle(message.replyTo));
  append(headers, "Subject: " + TCurlMailTransport::encodeHeaderText(message.subject));
  return headers;
}

bool isAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A header holds no raw 8-bit text: a name beyond ASCII goes out as an
// RFC 2231 parameter, UTF-8 with the bytes outside the attribute characters
// percent-encoded. curl then writes no disposition of its own.
QByteArray attachmentDisposition(const QString& name) {
  return "Content-Disposition: attachment; filename*=UTF-8''" +
         name.toUtf8().toPercentEncoding("!#$&+^`|");
}

// The HTML part first, then one part per attached file.
TMimePtr buildBody(CURL* curl, const TMailMessage& message) {
  TMimePtr mime(curl_mime_init(curl));
  curl_mimepart* html = curl_mime_addpart(mime.get());
  const QByteArray body = message.htmlBody.toUtf8();
  curl_mime_data(html, body.constData(), size_t(body.size()));
  curl_mime_type(html, "text/html; charset=utf-8");
  curl_mime_encoder(html, "base64");
  for (const QString& file : message.attachments) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    const QString name = QFileInfo(file).fileName();
    curl_mime_filedata(part, QFile::encodeName(file).constData());
    // The name also picks the content type.
    curl_mime_filename(part, name.toUtf8().constData());
    curl_mime_encoder(part, "base64");
    if (!isAscii(name)) {
      TSlistPtr headers;
      append(headers, attachmentDisposition(name));
      curl_mime_headers(part, headers.release(), 1);  // the part frees the list
    }
  }
  return mime;
}

// A missing attachment would only show after MAIL and RCPT went out; check
// before anything goes over the wire.
QString missingAttachment(const TMailMessage& message) {
  for (const QString& file : message.attachments) {
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) return file;
  }
  return {};
}

TMailResult finish(CURLcode code, const TConversation& conversation, const char* errorText) {
  TMailResult result;
  result.completed = conversation.completed;
  if (code == CURLE_OK) {
    // QUIT goes out when curl closes the connection; its reply ends the send.
    for (TSmtpRequest step : {conversation.current, TSmtpRequest::quit}) {
      if (!result.completed.contains(step)) result.completed.push_back(step);
    }
    result.sent = true;
    return result;
  }
  if (!conversation.errorReply.isEmpty()) {
    result.failedRequest = conversation.failedRequest;
    result.errorCode = conversation.errorReplyCode();
    result.errorMessage = QString::fromUtf8(conversation.errorReply);
  } else {
    result.failedRequest = conversation.current;
    result.errorCode = int(code);
    result.errorMessage = QString::fromUtf8(errorText && *errorText ? errorText
                                                                    : curl_easy_strerror(code));
  }
  return result;
}

}  // namespace

QByteArray TCurlMailTransport::encodeHeaderText(const QString& text) {
  bool plain = true;
  for (QChar c : text) plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F && c != '"';
  if (plain) return text.toLatin1();
  // Encoded words stay under 76 characters: at most 45 bytes of UTF-8 each,
  // never cutting a character in two.
  QByteArray out;
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (!out.isEmpty()) out += ' ';
    out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, units).toUtf8();
    if (chunk.size() + bytes.size() > 45) flush();
    chunk += bytes;
    i += units - 1;
  }
  flush();
  return out;
}

TMailResult TCurlMailTransport::send(const TMailServer& server, const TMailMessage& message) {
  const QString headerError = message.headerError();
  const QString missing = missingAttachment(message);
  if (!headerError.isEmpty() || !missing.isEmpty()) {
    TMailResult refused;
    refused.errorCode = int(headerError.isEmpty() ? CURLE_READ_ERROR : CURLE_BAD_FUNCTION_ARGUMENT);
    refused.errorMessage =
        headerError.isEmpty() ? QStringLiteral("Attachment not found: ") + missing : headerError;
    return refused;
  }

  initCurlOnce();
  TCurlPtr curl(curl_easy_init());
  if (!curl) {
    TMailResult refused;
    refused.errorCode = int(CURLE_FAILED_INIT);
    refused.errorMessage = QStringLiteral("SMTP client could not be created");
    return refused;
  }
  CURL* c = curl.get();
  TConversation conversation;
  char errorText[CURL_ERROR_SIZE] = {};

  const QByteArray url = QStringLiteral("smtps://%1:%2").arg(server.host).arg(server.port).toUtf8();
  const QByteArray account = server.account.toUtf8();
  const QByteArray password = server.password.toUtf8();
  const QByteArray caFile = QFile::encodeName(server.caFile);
  const QByteArray from = angle(message.fromAddress);
  TSlistPtr receivers;
  append(receivers, angle(message.to));
  TSlistPtr headers = buildHeaders(message);
  TMimePtr body = buildBody(c, message);

  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_USERNAME, account.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  if (!server.caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, receivers.get());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, body.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long(server.timeoutSeconds));
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);  // QUIT at the end of this send
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugCallback);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &conversation);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds the debug callback only

  const CURLcode code = curl_easy_perform(c);
  TMailResult result = finish(code, conversation, errorText);
  // Cleaning up may still send QUIT through the callback: do it while the
  // conversation exists.
  curl.reset();
  return result;
}
