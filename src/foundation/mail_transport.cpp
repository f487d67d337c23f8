/*
 * Checks mail headers for line breaks and provides a transport that sends nothing: it records each
 * call and returns the prepared result. One mutex guards both the record and that result, so a
 * test can change the answer while workers send.
 */
#include "foundation/mail_transport.h"

namespace {

bool hasLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

}  // namespace

QString TMailMessage::headerError() const {
  // The order decides which field is named when several are bad: From comes before Subject.
  const std::pair<const char*, const QString*> fields[] = {
      {"From name", &fromName}, {"From", &fromAddress}, {"Reply-To", &replyTo},
      {"To", &to},              {"Subject", &subject},
  };
  for (const auto& [name, value] : fields) {
    if (hasLineBreak(*value)) return QStringLiteral("%1 contains a line break").arg(name);
  }
  return {};
}

TMailResult TRecordingMailTransport::send(const TMailServer& server, const TMailMessage& message) {
  std::lock_guard guard(lock_);
  calls_.push_back({server, message});
  return result_;
}

void TRecordingMailTransport::setResult(const TMailResult& result) {
  std::lock_guard guard(lock_);
  result_ = result;
}

// Takes no lock here, since setResult does and a std::mutex must not be locked twice by one
// thread.
void TRecordingMailTransport::resetResult() { setResult(success()); }

TMailResult TRecordingMailTransport::success() {
  TMailResult result;
  result.sent = true;
  // Listed in the order the requests run, not by their numbers; failure() relies on this order.
  result.completed = {TSmtpRequest::connect, TSmtpRequest::ehlo,   TSmtpRequest::auth,
                      TSmtpRequest::mailFrom, TSmtpRequest::rcptTo, TSmtpRequest::data,
                      TSmtpRequest::quit};
  return result;
}

TMailResult TRecordingMailTransport::failure(TSmtpRequest request, const QString& message,
                                             int errorCode) {
  const QVector<TSmtpRequest> chain = success().completed;
  TMailResult result;
  for (TSmtpRequest step : chain) {
    // Stops before the failing step: for rcptTo, completed holds connect, ehlo, auth and mailFrom.
    if (step == request) break;
    result.completed.push_back(step);
  }
  result.failedRequest = request;
  result.errorCode = errorCode;
  result.errorMessage = message;
  return result;
}

std::vector<TRecordingMailTransport::TCall> TRecordingMailTransport::calls() const {
  std::lock_guard guard(lock_);
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // sending.
  return calls_;
}
