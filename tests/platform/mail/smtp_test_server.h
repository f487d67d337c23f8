/*
 * A test builds TSmtpTestServer, points its client at port() and caFile(), and afterwards looks at
 * mails() and logins(). The constructor makes the certificate, starts the thread and returns once
 * the port is known. In the thread, serve cuts the byte stream of each connection into lines, and
 * handle answers them one by one through a small state machine held in TSession. The session
 * belongs to the server thread alone; just the finished mails and the login list cross threads,
 * under lock_. The free functions at the end are independent of the server and take the data of a
 * received mail apart into headers and decoded parts.
 */
#pragma once
// A small SMTP server with implicit TLS for the mail tests. It listens on
// 127.0.0.1 on a free port with a self-signed certificate made at start (its
// PEM file is the client's trust anchor), runs on its own thread, offers
// AUTH LOGIN and PLAIN, refuses configured receivers at RCPT TO, keeps every
// accepted mail, and stops by itself after a minute at the latest.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace smtptest {

struct TCertificate {
  QByteArray certificatePem;
  QByteArray keyPem;
};

// The returned array is a deep copy, since the memory still belongs to the BIO and goes away with
// BIO_free.
inline QByteArray bioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return QByteArray(data, qsizetype(size));
}

// A P-256 key and a self-signed certificate for 127.0.0.1, valid for a day.
inline TCertificate makeCertificate() {
  TCertificate result;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // The value counts from zero, so 2 means X.509 version 3, which the extensions below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starting a minute in the past makes the certificate valid at the moment of its first use.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, which together with signing by its own key makes the
  // certificate self-signed.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // The client connects to an IP address, so the address has to be in the alternative name as an
  // IP entry; CA:TRUE lets the same certificate serve as the trust anchor.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_EXTENSION_free(ext);
  }
  // The signature covers all fields and extensions, so it has to come after the last change to the
  // certificate.
  X509_sign(cert, key, EVP_sha256());
  BIO* certBio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(certBio, cert);
  result.certificatePem = bioText(certBio);
  BIO* keyBio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
  result.keyPem = bioText(keyBio);
  BIO_free(certBio);
  BIO_free(keyBio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return result;
}

struct TReceivedMail {
  QString authMechanism;
  QString user;
  QString mailFrom;
  QStringList receivers;
  QByteArray data;  // the message as sent, dot-stuffing removed
};

class TSmtpTestServer : public QThread {
public:
  // accounts: user -> password. rejected: receivers refused with 550.
  TSmtpTestServer(std::map<QString, QString> accounts, QStringList rejected = {},
                  const QString& folder = QDir::tempPath())
      : accounts_(std::move(accounts)), rejected_(std::move(rejected)) {
    const TCertificate pem = makeCertificate();
    certificate_ = QSslCertificate(pem.certificatePem);
    key_ = QSslKey(pem.keyPem, QSsl::Ec);
    caFile_ = QDir(folder).filePath(QStringLiteral("smtp-test-ca.pem"));
    QFile file(caFile_);
    if (file.open(QIODevice::WriteOnly)) file.write(pem.certificatePem);
    // The future is taken and the certificate fields are filled before start(), because run()
    // reads those fields and fulfils the promise from the other thread.
    std::future<quint16> ready = portPromise_.get_future();
    start();
    // Blocks until run() has called listen, so a client can connect as soon as the constructor
    // returns. If listening failed, the port is 0.
    port_ = ready.get();
  }

  ~TSmtpTestServer() override {
    // Ends the event loop and joins the thread before the members that run() and its handlers use
    // are destroyed.
    quit();
    wait();
  }

  quint16 port() const { return port_; }
  QString caFile() const { return caFile_; }

  std::vector<TReceivedMail> mails() const {
    std::lock_guard guard(lock_);
    return mails_;
  }
  // Logins tried, accepted or not, as "MECHANISM user".
  QStringList logins() const {
    std::lock_guard guard(lock_);
    return logins_;
  }

protected:
  void run() override {
    // Created inside run() so that the server and its sockets live in this thread and their
    // signals are handled by exec() below.
    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate_);
    config.setPrivateKey(key_);
    // Clients are not asked for a certificate; they identify themselves by AUTH.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(config);
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
      while (QTcpSocket* socket = server.nextPendingConnection()) serve(socket);
    });
    QTimer::singleShot(60000, &server, [this] { quit(); });  // stops by itself
    server.listen(QHostAddress::LocalHost, 0);
    portPromise_.set_value(server.serverPort());
    exec();
  }

private:
  struct TSession {
    enum class TState { command, user, password, data } state = TState::command;
    QByteArray buffer;
    bool authenticated = false;
    TReceivedMail mail;
  };

  // Sets up one connection. The session is shared with the readyRead handler and so lives as long
  // as that connection to the socket does.
  void serve(QTcpSocket* socket) {
    auto session = std::make_shared<TSession>();
    auto* ssl = qobject_cast<QSslSocket*>(socket);
    const auto greet = [socket] { socket->write("220 127.0.0.1 ESMTP test\r\n"); };
    // The greeting must travel encrypted, so it waits for the handshake if that is still running.
    if (ssl && !ssl->isEncrypted()) QObject::connect(ssl, &QSslSocket::encrypted, socket, greet);
    else greet();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, session] {
      session->buffer += socket->readAll();
      qsizetype end;
      // TCP keeps no line limits: one read may hold several lines or half of one. After
      // "NOOP\r\nQU" the NOOP is answered and "QU" stays in the buffer for the next read.
      while ((end = session->buffer.indexOf("\r\n")) >= 0) {
        const QByteArray line = session->buffer.left(end);
        session->buffer.remove(0, end + 2);
        const QByteArray reply = handle(*session, line);
        // Lines of the mail text give an empty reply, as SMTP answers the text once, after its
        // end.
        if (!reply.isEmpty()) socket->write(reply);
        if (reply.startsWith("221")) socket->disconnectFromHost();
      }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

  bool checkLogin(const QString& user, const QString& password) const {
    const auto it = accounts_.find(user);
    return it != accounts_.end() && it->second == password;
  }

  void login(TSession& session, const QString& mechanism, const QString& user,
             const QString& password) {
    session.mail.authMechanism = mechanism;
    session.mail.user = user;
    session.authenticated = checkLogin(user, password);
    // The session needs no lock, but logins_ is also read from the test's thread. The password is
    // not recorded.
    std::lock_guard guard(lock_);
    logins_.append(mechanism + " " + user);
  }

  // Takes one line without its CRLF and returns the full reply. The states user, password and data
  // consume the line whatever it says, so a mail text containing "QUIT" is not taken for a
  // command.
  QByteArray handle(TSession& s, const QByteArray& line) {
    using TState = TSession::TState;
    switch (s.state) {
      case TState::user:
        s.mail.user = QString::fromUtf8(QByteArray::fromBase64(line));
        s.state = TState::password;
        return "334 UGFzc3dvcmQ6\r\n";
      case TState::password:
        s.state = TState::command;
        login(s, "LOGIN", s.mail.user, QString::fromUtf8(QByteArray::fromBase64(line)));
        return s.authenticated ? "235 2.7.0 Authentication successful\r\n"
                               : "535 5.7.8 Authentication failed\r\n";
      case TState::data:
        // A lone dot ends the text. This check comes before the unstuffing below, which turns a
        // sent ".." into a "." belonging to the mail.
        if (line == ".") {
          s.state = TState::command;
          std::lock_guard guard(lock_);
          // Stores a copy, so a second mail on the same connection keeps the login's user and
          // mechanism; MAIL FROM clears the receivers and the text.
          mails_.push_back(s.mail);
          return "250 2.0.0 Queued\r\n";
        }
        s.mail.data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
        return {};
      case TState::command:
        break;
    }
    // Upper case serves to recognise the command only. Arguments are cut from the original line,
    // because base64 and addresses depend on case.
    const QByteArray upper = line.toUpper();
    if (upper.startsWith("EHLO"))
      return "250-127.0.0.1\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n";
    if (upper.startsWith("HELO")) return "250 127.0.0.1\r\n";
    if (upper.startsWith("AUTH LOGIN")) {
      // The user name may come along with the command; then the prompt for it is skipped and the
      // password is asked for at once.
      const QByteArray initial = line.mid(10).trimmed();
      if (initial.isEmpty()) {
        s.state = TState::user;
        return "334 VXNlcm5hbWU6\r\n";
      }
      s.mail.user = QString::fromUtf8(QByteArray::fromBase64(initial));
      s.state = TState::password;
      return "334 UGFzc3dvcmQ6\r\n";
    }
    if (upper.startsWith("AUTH PLAIN")) {
      // The decoded text is three fields separated by NUL: "\0anna\0pw" splits into "", "anna" and
      // "pw". value() gives an empty array for a field that is absent, so a malformed login is
      // simply looked up with empty text.
      const QList<QByteArray> parts = QByteArray::fromBase64(line.mid(10).trimmed()).split('\0');
      login(s, "PLAIN", parts.value(1), parts.value(2));
      return s.authenticated ? "235 2.7.0 ok\r\n" : "535 5.7.8 Authentication failed\r\n";
    }
    if (upper.startsWith("MAIL FROM:")) {
      if (!s.authenticated) return "530 5.7.0 Authentication required\r\n";
      // Kept as sent, including angle brackets and any parameters, unlike the receivers, which
      // lose their brackets.
      s.mail.mailFrom = QString::fromUtf8(line.mid(10).trimmed());
      s.mail.receivers.clear();
      s.mail.data.clear();
      return "250 2.1.0 Ok\r\n";
    }
    if (upper.startsWith("RCPT TO:")) {
      const QString receiver = QString::fromUtf8(line.mid(8).trimmed()).remove('<').remove('>');
      // The comparison is exact and case-sensitive. A refused receiver is not recorded, and the
      // session goes on with the others.
      if (rejected_.contains(receiver)) return "550 5.1.1 No such user\r\n";
      s.mail.receivers.append(receiver);
      return "250 2.1.5 Ok\r\n";
    }
    if (upper == "DATA") {
      s.state = TState::data;
      return "354 End data with <CR><LF>.<CR><LF>\r\n";
    }
    if (upper == "QUIT") return "221 2.0.0 Bye\r\n";
    if (upper == "RSET" || upper == "NOOP") return "250 2.0.0 Ok\r\n";
    return "500 5.5.2 Unknown command\r\n";
  }

  const std::map<QString, QString> accounts_;
  const QStringList rejected_;
  QSslCertificate certificate_;
  QSslKey key_;
  QString caFile_;
  quint16 port_ = 0;
  std::promise<quint16> portPromise_;
  // Guards mails_ and logins_; mutable so that the const getters can lock it.
  mutable std::mutex lock_;
  std::vector<TReceivedMail> mails_;
  QStringList logins_;
};

// --- reading a received MIME message --------------------------------------

struct TMimePart {
  std::map<QByteArray, QByteArray> headers;  // lower-case names
  QByteArray body;                           // decoded
};

struct TParsedMail {
  std::map<QByteArray, QByteArray> headers;
  std::vector<TMimePart> parts;
};

// Names are lower-cased for lookup, and a repeated header keeps its last value.
inline std::map<QByteArray, QByteArray> parseHeaders(const QByteArray& block) {
  std::map<QByteArray, QByteArray> headers;
  QByteArray last;
  for (const QByteArray& line : block.split('\n')) {
    const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
    if ((l.startsWith(' ') || l.startsWith('\t')) && !last.isEmpty()) {
      // "Subject: one" followed by " two" becomes "one two": the fold shrinks to a single space.
      headers[last] += " " + l.trimmed();  // folded line
      continue;
    }
    const qsizetype colon = l.indexOf(':');
    // Skips lines without a colon or with an empty name, the empty last line among them.
    if (colon <= 0) continue;
    last = l.left(colon).trimmed().toLower();
    headers[last] = l.mid(colon + 1).trimmed();
  }
  return headers;
}

// Decodes base64 only, after removing the line breaks; a body in another encoding is returned
// unchanged.
inline QByteArray decodeBody(const std::map<QByteArray, QByteArray>& headers,
                             const QByteArray& body) {
  const auto it = headers.find("content-transfer-encoding");
  if (it != headers.end() && it->second.toLower() == "base64")
    return QByteArray::fromBase64(QByteArray(body).replace("\r\n", ""));
  return body;
}

inline TParsedMail parseMail(const QByteArray& data) {
  TParsedMail mail;
  const qsizetype split = data.indexOf("\r\n\r\n");
  mail.headers = parseHeaders(data.left(split));
  const QByteArray body = data.mid(split + 4);
  const QByteArray type = mail.headers["content-type"];
  const qsizetype b = type.indexOf("boundary=");
  // Without a boundary the mail is a single part that shares the mail's headers.
  if (b < 0) {
    mail.parts.push_back({mail.headers, decodeBody(mail.headers, body)});
    return mail;
  }
  // From multipart/mixed; boundary="abc"; x=y the 9 characters of "boundary=" are skipped, the
  // quotes dropped and the rest cut at the semicolon, giving "--abc".
  const QByteArray boundary = "--" + QByteArray(type.mid(b + 9)).replace('"', "").split(';')[0];
  const QList<QByteArray> chunks = body.split('\n');
  QByteArray current;
  bool inPart = false;
  const auto flush = [&] {
    // At the first boundary no part is open yet, so the text before it is dropped.
    if (!inPart) return;
    const qsizetype end = current.indexOf("\r\n\r\n");
    TMimePart part;
    part.headers = parseHeaders(current.left(end));
    QByteArray partBody = current.mid(end + 4);
    // The line break before a boundary belongs to the boundary, not to the body.
    if (partBody.endsWith("\r\n")) partBody.chop(2);
    part.body = decodeBody(part.headers, partBody);
    mail.parts.push_back(part);
  };
  for (const QByteArray& raw : chunks) {
    const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    if (line.startsWith(boundary)) {
      flush();
      current.clear();
      // "--abc--" closes the last part, and what follows it is ignored.
      inPart = !line.startsWith(boundary + "--");
      continue;
    }
    if (inPart) current += line + "\r\n";
  }
  return mail;
}

}  // namespace smtptest
