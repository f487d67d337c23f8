#pragma once
// The mail transport over libcurl: SMTP with implicit TLS ("smtps://"),
// AUTH LOGIN, and a MIME message of one UTF-8 HTML part plus the attached
// files (both Base64-encoded, so any byte survives any server).

#include "foundation/mail_transport.h"

class TCurlMailTransport : public TMailTransport {
public:
  TMailResult send(const TMailServer& server, const TMailMessage& message) override;

  // The Subject header value: the text itself when it is printable ASCII,
  // otherwise an RFC 2047 encoded word in UTF-8 Base64.
  static QByteArray encodeHeaderText(const QString& text);
};
