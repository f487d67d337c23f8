// The transport's own rules, before anything goes over the wire, and the
// recording double other tests use.

#include "foundation/config_list.h"
#include "foundation/email_utils.h"
#include "foundation/main_thread.h"
#include "platform/mail/curl_mail_transport.h"

#include "smtp_test_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using namespace smtptest;

// The attachments' file names as Python's e-mail package decodes them from a
// received message, one per line.
QString namesDecodedByPython(const QString& messageFile) {
  // The path travels as sys.argv[1], so it needs no quoting inside the script. The script writes
  // no newline after the last name, which lets the result be compared with names.join('\n').
  QProcess python;
  python.start("python3", {"-c",
                           "import sys, email, email.policy\n"
                           "m = email.message_from_binary_file(open(sys.argv[1], 'rb'),"
                           " policy=email.policy.default)\n"
                           "sys.stdout.buffer.write('\\n'.join(a.get_filename()"
                           " for a in m.iter_attachments()).encode())\n",
                           messageFile});
  // The error text is returned in place of the names, so the caller's comparison fails and shows
  // what Python said.
  if (!python.waitForFinished(30000) || python.exitCode() != 0)
    return "python3 failed: " + QString::fromUtf8(python.readAllStandardError());
  return QString::fromUtf8(python.readAllStandardOutput());
}

TEST(CurlMailTransport, HeaderTextIsPlainOrEncodedWords) {
  struct TCase {
    QString text;
    QByteArray expected;
  };
  const std::vector<TCase> cases = {
      {"Logs 2024-05-01", "Logs 2024-05-01"},
      {"", ""},
      // A double quote would end the quoted display name: encoded.
      {"Say \"hi\"", "=?UTF-8?B?U2F5ICJoaSI=?="},
      {QString::fromUtf8("Grüße"), "=?UTF-8?B?R3LDvMOfZQ==?="},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TCurlMailTransport::encodeHeaderText(c.text), c.expected) << c.text.toStdString();
  }
}

TEST(CurlMailTransport, LongTextsSplitIntoShortWordsWithoutCuttingACharacter) {
  // 40 characters of 2 bytes and 3 of 4 bytes make 92 bytes, or 124 Base64 characters, too many
  // for one word. A word of 75 has 12 characters of frame, which leaves room for 60 of Base64, or
  // 45 bytes. As 45 is odd, filling the word by bytes alone would cut a 2-byte character in half.
  const QString text = QString(40, QChar(0x00FC)) + QString::fromUtf8("🚴🚴🚴");  // 2- and 4-byte
  const QByteArray encoded = TCurlMailTransport::encodeHeaderText(text);
  QString decoded;
  for (const QByteArray& word : encoded.split(' ')) {
    EXPECT_LE(word.size(), 75);
    // Drops the 10 characters of "=?UTF-8?B?" in front and the "?=" at the end.
    const QByteArray bytes = QByteArray::fromBase64(word.mid(10).chopped(2));
    // A cut character would decode to a replacement character, which encodes back to other bytes
    // than those received.
    EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes);  // whole characters only
    decoded += QString::fromUtf8(bytes);
  }
  EXPECT_EQ(decoded, text);
}

TEST(CurlMailTransport, RefusesBrokenHeadersAndMissingAttachmentsWithoutConnecting) {
  TMailServer server;
  server.host = "127.0.0.1";
  server.port = 1;  // nothing listens: a connect would fail differently
  TMailMessage message;
  message.fromName = "Spindora";
  message.fromAddress = "logs@spindora.test";
  message.to = "rider@spindora.test";
  // Written out as it is, the text after the line feed would become a header of its own and add a
  // receiver.
  message.subject = "Hi\nBcc: x@spindora.test";
  TCurlMailTransport transport;
  TMailResult result = transport.send(server, message);
  EXPECT_FALSE(result.sent);
  // Not even the connect step is listed: the check comes before any network work.
  EXPECT_TRUE(result.completed.isEmpty());
  EXPECT_EQ(result.errorMessage, "Subject contains a line break");

  QTemporaryDir dir;
  message.subject = "Hi";
  message.attachments = {dir.filePath("gone.zip")};
  result = transport.send(server, message);
  EXPECT_EQ(result.errorMessage, "Attachment not found: " + dir.filePath("gone.zip"));
}

// Raw UTF-8 in a header is not allowed: names beyond ASCII go out in the
// parameter encoding of RFC 2231, which mail programs decode.
TEST(CurlMailTransport, AttachmentNamesBeyondAsciiAreEncodedForMailPrograms) {
  QTemporaryDir dir;
  const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The server knows this one account, and the empty list means that it turns no receiver away.
  TSmtpTestServer smtp({{"logs@spindora.test", password}}, {}, dir.path());
  // The first name mixes 2-byte characters with a space and a percent sign, which is the escape
  // character itself. The second needs no encoding, and the third holds a 4-byte character.
  const QStringList names = {QString::fromUtf8("Größe 1%.txt"), "plain.txt",
                             QString::fromUtf8("Ride 🚴.fit")};
  TMailMessage message;
  message.fromName = "Spindora";
  message.fromAddress = "logs@spindora.test";
  message.to = "rider@spindora.test";
  message.subject = "Files";
  message.htmlBody = "<p>x</p>";
  for (const QString& name : names) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each file contains its own name, so the body check below also shows that names and contents
    // were not mixed up or reordered.
    file.write(name.toUtf8());
    message.attachments << file.fileName();
  }
  TMailServer server;
  server.host = "127.0.0.1";
  server.port = smtp.port();
  server.caFile = smtp.caFile();
  server.account = "logs@spindora.test";
  server.password = password;
  TCurlMailTransport transport;
  const TMailResult result = transport.send(server, message);
  ASSERT_TRUE(result.sent) << result.errorMessage.toStdString();
  ASSERT_EQ(smtp.mails().size(), 1u);
  const QByteArray data = smtp.mails()[0].data;
  // Where char is signed, a byte from 0x80 up would be negative and pass the comparison without
  // the cast.
  for (const char c : data) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "8-bit byte sent";

  const TParsedMail mail = parseMail(data);
  // The HTML body is part 0 and the three attachments follow, hence the i + 1 below.
  ASSERT_EQ(mail.parts.size(), 4u);
  // ö is C3 B6 and ß is C3 9F in UTF-8, the space becomes %20 and the percent sign %25. A plain
  // ASCII name keeps the ordinary quoted form.
  EXPECT_EQ(mail.parts[1].headers.at("content-disposition"),
            "attachment; filename*=UTF-8''Gr%C3%B6%C3%9Fe%201%25.txt");
  EXPECT_EQ(mail.parts[2].headers.at("content-disposition"), "attachment; filename=\"plain.txt\"");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mail.parts[i + 1].body, names[i].toUtf8());
  QFile received(dir.filePath("received.eml"));
  ASSERT_TRUE(received.open(QIODevice::WriteOnly));
  received.write(data);
  received.close();
  // Python's decoder knows nothing of the encoder under test, so a mistake shared by the encoder
  // and the literals above would still show.
  EXPECT_EQ(namesDecodedByPython(received.fileName()), names.join('\n'));
}

TEST(RecordingMailTransport, FailureKeepsTheStepsBeforeTheFailedOne) {
  const TMailResult result =
      TRecordingMailTransport::failure(TSmtpRequest::rcptTo, "550 No such user", 550);
  // Nobody lists these steps by hand: failure() works them out from the failed request, which is
  // itself not among them.
  EXPECT_EQ(result.completed, (QVector<TSmtpRequest>{TSmtpRequest::connect, TSmtpRequest::ehlo,
                                                     TSmtpRequest::auth, TSmtpRequest::mailFrom}));
  EXPECT_EQ(result.failedRequest, TSmtpRequest::rcptTo);
  EXPECT_FALSE(result.sent);
}

TEST(RecordingMailTransport, StandsInForTheServerBehindTheMailSender) {
  auto fake = std::make_shared<TRecordingMailTransport>();
  // The mail sender keeps its state in statics that outlive a test, so each test here resets it
  // before and after use.
  TEMailUtils::reset();
  TEMailUtils::setTransport(fake);
  TMailSettings settings;
  settings.host = "mail.spindora.test";
  settings.supportAddress = "support@spindora.test";
  settings.logSender = {"logs@spindora.test", "logs-account", "pw-from-config"};
  TEMailUtils::setSettings(settings);

  // Without an invitation mailbox in the configuration an invitation is
  // refused before it reaches the transport.
  bool done = false;
  TEMailUtils::sendHTMLEmailWithCallback("rider@spindora.test", "S", "a|b", "", false, false, "",
                                         "", "", 0, 0, [&] { done = true; }, false);
  // No wait is needed, as the refusal runs the callback before the call returns.
  EXPECT_TRUE(done);
  EXPECT_EQ(TEMailUtils::mailErrorMessage(), "SMTP sender not configured");
  EXPECT_TRUE(fake->calls().empty());

  // Starts a send and waits until the mail sender is idle again. It returns false after 30 s,
  // which the ASSERT_TRUE around each call turns into a test failure.
  const auto send = [] {
    TEMailUtils::sendEmail("rider@spindora.test", "S", "b", "", false, false, "", "", 0, 0, "");
    return TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(30));
  };
  fake->setResult(TRecordingMailTransport::failure(TSmtpRequest::data, "554 Rejected", 554));
  ASSERT_TRUE(send());
  EXPECT_FALSE(TEMailUtils::mailSent());
  EXPECT_EQ(TEMailUtils::mailErrorMessage(), "554 Rejected");
  // Back to the default outcome, a successful send. Without it the second mail would be rejected
  // as well.
  fake->resetResult();
  ASSERT_TRUE(send());
  EXPECT_TRUE(TEMailUtils::mailSent());
  // Two calls and not three: the refused invitation left no trace in the recording.
  ASSERT_EQ(fake->calls().size(), 2u);
  EXPECT_EQ(fake->calls()[1].server.host, "mail.spindora.test");
  // The settings above name no port, so this is the default.
  EXPECT_EQ(fake->calls()[1].server.port, 465);
  EXPECT_EQ(fake->calls()[1].server.account, "logs-account");
  EXPECT_EQ(fake->calls()[1].message.replyTo, "support@spindora.test");
  TEMailUtils::reset();
}

TEST(RecordingMailTransport, ATransportThatThrowsStillEndsTheSend) {
  struct TThrowing : TMailTransport {
    TMailResult send(const TMailServer&, const TMailMessage&) override {
      // Thrown while the send is under way. It has to end as a failed send with the exception's
      // text: if it got lost, busy() would stay true and the wait below would run out.
      throw std::runtime_error("network stack gone");
    }
  };
  TEMailUtils::reset();
  TEMailUtils::setTransport(std::make_shared<TThrowing>());
  TMailSettings settings;
  settings.host = "mail.spindora.test";
  // An address without account or password is enough for the send to reach the transport.
  settings.logSender = {"logs@spindora.test", "", ""};
  TEMailUtils::setSettings(settings);
  TEMailUtils::sendEmail("rider@spindora.test", "S", "b", "", false, false, "", "", 0, 0, "");
  ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(30)));
  EXPECT_FALSE(TEMailUtils::mailSent());
  EXPECT_EQ(TEMailUtils::mailErrorMessage(), "network stack gone");
  TEMailUtils::reset();
}

TEST(MailSettings, ComeFromTheConfiguration) {
  TConfigList config;
  // The spaces around the host are deliberate: the settings must come out trimmed.
  config.storeStringValue("MailServerHost", " smtp.spindora.test ");
  config.storeStringValue("MailSupportAddress", "support@spindora.test");
  config.storeStringValue("MailLogSenderAddress", "logs@spindora.test");
  // Characters with a meaning in markup have to come back unchanged.
  config.storeStringValue("MailLogSenderPassword", "pw & <stored>");
  config.storeStringValue("MailInviteSenderAddress", "invite@spindora.test");
  config.storeStringValue("MailInviteSenderAccount", "invite-login");
  const TMailSettings settings = TMailSettings::fromConfig(config);
  EXPECT_EQ(settings.host, "smtp.spindora.test");
  EXPECT_EQ(settings.port, 465);  // implicit TLS unless configured otherwise
  EXPECT_EQ(settings.supportAddress, "support@spindora.test");
  EXPECT_EQ(settings.logSender.account, "logs@spindora.test");  // the address when not given
  EXPECT_EQ(settings.logSender.password, "pw & <stored>");
  EXPECT_EQ(settings.inviteSender.account, "invite-login");
  EXPECT_TRUE(settings.inviteSender.password.isEmpty());
  EXPECT_TRUE(settings.caFile.isEmpty());
}

}  // namespace
