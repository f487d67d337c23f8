// The application's mail sender end to end: libcurl against a local SMTP
// server with implicit TLS on 127.0.0.1, the outcome coming back to the main
// thread with its log lines, posts, controls, attachments and callbacks.

#include "../../foundation/test_files.h"
#include "foundation/email_utils.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "platform/mail/curl_mail_transport.h"
#include "smtp_test_server.h"
#include "ui/mail_widgets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace smtptest;

namespace {

// One record for both kinds of post, so a single vector keeps their order. For an information yes
// and no stay 0, for a question type stays 0.
struct TPost {
  QString text;
  int type = 0;  // information type, or 0 for a question
  int yes = 0;
  int no = 0;
  bool operator==(const TPost&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of TPost.
// Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const TPost& post, std::ostream* os) {
  *os << "{\"" << post.text.toStdString() << "\", " << post.type << ", " << post.yes << ", "
      << post.no << "}";
}

class TRecordingWindow : public IInfoPoster {
public:
  void showInfo(const QString& info, int infoType) override { posts.push_back({info, infoType}); }
  void showQuestion(const QString& question, int yes, int no) override {
    posts.push_back({question, 0, yes, no});
  }
  std::vector<TPost> posts;
};

// Each account is both the login name and the sender address of its mailbox, which lets the tests
// tell from a received mail which mailbox was used.
const QString kLogAccount = "logs@spindora.test";
const QString kInviteAccount = "invite@spindora.test";

class EMailTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    logFile = dir.filePath("mail.log");
    mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
    // Made afresh for each run: no password lives in the source.
    logPassword = QUuid::createUuid().toString(QUuid::WithoutBraces);
    invitePassword = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The map holds the logins the server accepts. The list holds the receivers it refuses, which
    // the tests see as "550 5.1.1 No such user".
    server = std::make_unique<TSmtpTestServer>(
        std::map<QString, QString>{{kLogAccount, logPassword}, {kInviteAccount, invitePassword}},
        QStringList{"nobody@spindora.test"}, dir.path());
    // Clears the static state an earlier test may have left, before this test's own setup goes in.
    TEMailUtils::reset();
    TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
    TEMailUtils::setSettings(settings());
    // The mail sender gets pointers to members of this fixture, so TearDown has to reset it before
    // they are destroyed.
    TEMailUtils::setMainWindow(&window);
    TEMailUtils::setMainSendLogsControls(TMailWidgets::sendLogsControls(&mainButton, &mainLabel));
    TEMailUtils::setTexts("Logfiles: send us your logfile", "Send logfiles", "Send E-Mail");
  }

  void TearDown() override {
    // A send still running would use the server, the window and the log, so it must end before the
    // reset and before the log is read.
    waitIdle();
    TEMailUtils::reset();
    // Whatever went wrong, the passwords never reached the log.
    const QByteArray log = readBytes(logFile);
    for (const QString& secret : {logPassword, invitePassword}) {
      EXPECT_FALSE(log.contains(secret.toUtf8()));
      // The LOGIN mechanism sends the password as Base64, so that form would give it away in the
      // log just as well.
      EXPECT_FALSE(log.contains(secret.toUtf8().toBase64()));
    }
    mlog::prepareFree();
  }

  // Built anew on each call, so a test can alter its copy and later get the good settings back.
  // Port and CA file are known only once the server runs.
  TMailSettings settings() const {
    TMailSettings s;
    s.host = "127.0.0.1";
    s.port = server->port();
    s.caFile = server->caFile();
    s.supportAddress = "support@spindora.test";
    s.logSender = {kLogAccount, kLogAccount, logPassword};
    s.inviteSender = {kInviteAccount, kInviteAccount, invitePassword};
    return s;
  }

  // An ASSERT macro returns from the function it stands in, which must therefore be void. After a
  // timeout the test is marked as failed, but the caller carries on.
  static void waitIdle() {
    ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); },
                                     std::chrono::seconds(60)));
  }

  QStringList logLines() const {
    // Lines end in CR LF. Skipping empty parts drops the piece after the last line end.
    return QString::fromUtf8(readBytes(logFile)).split("\r\n", Qt::SkipEmptyParts);
  }
  // The log lines without time and thread: "Info message".
  QStringList logMessages() const {
    QStringList messages;
    // Takes all that follows the first dash, later dashes included: "a-b-c" gives "b-c". That
    // keeps a message such as "Init SSL-SMTP-Client" whole.
    for (const QString& line : logLines()) messages.append(line.section('-', 1));
    return messages;
  }

  // The success code is fixed at 0, so a sent mail is posted as an information. A nonzero errorNr
  // turns the failure post into a question with that code.
  void sendLogMail(const QString& receiver, const QString& attachment, bool deleteAfter,
                   int errorNr = 0) {
    TEMailUtils::sendEmail(receiver, "Logs", "<p>Logs attached</p>", attachment, false,
                           deleteAfter, "Mail sent", "Mail not sent", 0, errorNr, "");
  }

  // Declared first and so destroyed last, after the server that was given its path.
  QTemporaryDir dir;
  QString logFile;
  QString logPassword;
  QString invitePassword;
  std::unique_ptr<TSmtpTestServer> server;
  TRecordingWindow window;
  QPushButton mainButton;
  QLabel mainLabel;
};

TEST_F(EMailTest, LogBundleArrivesWithItsAttachmentAndHeaders) {
  const QString bundle = dir.filePath("logs.zip");
  QByteArray bytes;
  // 37 is odd and so shares no factor with 256: 256 steps in a row hit each value once (0, 37, 74,
  // ..., and i = 7 gives 259 % 256 = 3). NUL, CR and LF are thus among the bytes that must survive
  // the transfer.
  for (int i = 0; i < 5000; ++i) bytes.append(char(i * 37 % 256));  // every byte value
  writeBytes(bundle, bytes);

  // The outcome is handled on the main thread, so the controls stay disabled until waitIdle() lets
  // it in, however quick the server is.
  sendLogMail("support@spindora.test", bundle, true);
  // While on its way: the controls are disabled and say so.
  EXPECT_FALSE(mainButton.isEnabled());
  EXPECT_EQ(mainLabel.text(), "Send E-Mail");
  waitIdle();

  ASSERT_EQ(server->mails().size(), 1u);
  const TReceivedMail received = server->mails()[0];
  EXPECT_EQ(received.authMechanism, "LOGIN");
  EXPECT_EQ(received.user, kLogAccount);
  EXPECT_EQ(received.mailFrom, "<" + kLogAccount + ">");
  EXPECT_EQ(received.receivers, QStringList{"support@spindora.test"});
  const TParsedMail mail = parseMail(received.data);
  EXPECT_EQ(mail.headers.at("from"), "\"Spindora\" <" + kLogAccount.toUtf8() + ">");
  EXPECT_EQ(mail.headers.at("reply-to"), "<support@spindora.test>");
  EXPECT_EQ(mail.headers.at("subject"), "Logs");
  ASSERT_EQ(mail.parts.size(), 2u);
  EXPECT_TRUE(mail.parts[0].headers.at("content-type").contains("text/html"));
  EXPECT_EQ(mail.parts[0].body, "<p>Logs attached</p>");
  EXPECT_TRUE(mail.parts[1].headers.at("content-disposition").contains("logs.zip"));
  EXPECT_EQ(mail.parts[1].body, bytes);

  EXPECT_TRUE(TEMailUtils::mailSent());
  EXPECT_EQ(window.posts, (std::vector<TPost>{{"Mail sent", 3}}));
  EXPECT_TRUE(mainButton.isEnabled());
  EXPECT_EQ(mainLabel.text(), "Send logfiles");
  EXPECT_FALSE(QFile::exists(bundle));  // deleted after the send
  const QStringList log = logMessages();
  const QStringList chain = {"Info Init SSL-SMTP-Client",   "Info Init SSL-Context",
                             "Info Inited SSL-SMTP",        "Info start sendMail (ICS)",
                             "Info RequestDone Rq=0 Error=0", "Info RequestDone Rq=10 Error=0",
                             "Info RequestDone Rq=11 Error=0", "Info RequestDone Rq=2 Error=0",
                             "Info RequestDone Rq=4 Error=0", "Info RequestDone Rq=5 Error=0",
                             "Info RequestDone Rq=6 Error=0", "Info Quit SMTP"};
  // Only the last 12 lines are compared, so anything logged before the send does not matter. The
  // other tests show some of the numbers at work: Rq=0 fails when nothing listens, Rq=11 on a
  // wrong password and Rq=4 on an unknown receiver.
  EXPECT_EQ(log.mid(log.size() - chain.size()), chain);
}

TEST_F(EMailTest, Utf8BodyAndSubjectArriveIntact) {
  // Covers UTF-8 sequences of two (ü), three (東) and four bytes (🚴).
  const QString text = QString::fromUtf8("<p>Grüße, Ærø – 東京 🚴</p>");
  const QString subject = QString::fromUtf8("Einladung: Fahrt am Dienstag – 東京 🚴 nach Zürich");
  TEMailUtils::sendEmail("rider@spindora.test", subject, text, "", false, false, "", "", 0, 0, "");
  waitIdle();
  ASSERT_EQ(server->mails().size(), 1u);
  const TParsedMail mail = parseMail(server->mails()[0].data);
  EXPECT_TRUE(mail.parts[0].headers.at("content-type").toLower().contains("charset=utf-8"));
  EXPECT_EQ(QString::fromUtf8(mail.parts[0].body), text);
  // Encoded words in UTF-8 Base64, decoded and joined as a mail reader does.
  QString decoded;
  // The subject's own spaces lie inside the Base64, so splitting at spaces separates whole words
  // and loses nothing. The spaces between the words are not part of the text.
  for (const QByteArray& word : mail.headers.at("subject").split(' ')) {
    ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
    EXPECT_LE(word.size(), 75);
    decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10).chopped(2)));
  }
  EXPECT_EQ(decoded, subject);
  EXPECT_TRUE(window.posts.empty());  // no texts given: nothing posted
}

TEST_F(EMailTest, FailureTextsCarryTheServersMessage) {
  struct TCase {
    const char* name;
    // Applied to a fresh copy of the good settings, so the wrong password of the first case does
    // not carry over into the second.
    std::function<void(TMailSettings&)> change;
    QString receiver;
    QString failedLine;  // the log line of the failed request
    QString message;     // what follows "||" in the posted text
  };
  const std::vector<TCase> cases = {
      {"wrong password", [](TMailSettings& s) { s.logSender.password = "not-it"; },
       "rider@spindora.test", "Can`t send mail: RequestDone Rq=11 Error=535 5.7.8 Authentication failed",
       "535 5.7.8 Authentication failed"},
      {"unknown receiver", [](TMailSettings&) {}, "nobody@spindora.test",
       "Can`t send mail: RequestDone Rq=4 Error=550 5.1.1 No such user", "550 5.1.1 No such user"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    window.posts.clear();
    TMailSettings s = settings();
    c.change(s);
    TEMailUtils::setSettings(s);
    sendLogMail(c.receiver, "", false);
    waitIdle();
    EXPECT_FALSE(TEMailUtils::mailSent());
    EXPECT_EQ(TEMailUtils::mailErrorMessage(), c.message);
    // The post joins the caller's own failure text and the server's reply with "||".
    EXPECT_EQ(window.posts, (std::vector<TPost>{{"Mail not sent||" + c.message, 3}}));
    const QStringList log = logMessages();
    EXPECT_TRUE(log.contains("Info " + c.failedLine));
    // The session is closed in order after a failure too: these lines come after that of the
    // failed request.
    EXPECT_EQ(log.mid(log.size() - 2),
              QStringList({"Info RequestDone Rq=6 Error=0", "Info Quit SMTP"}));
    EXPECT_TRUE(mainButton.isEnabled());
  }
  EXPECT_TRUE(server->mails().empty());

  // A good send after a failed one is reported as sent, and the reverse.
  TEMailUtils::setSettings(settings());
  // The outcome belongs to the latest send alone, so neither result may stick to the next mail.
  sendLogMail("rider@spindora.test", "", false);
  waitIdle();
  EXPECT_TRUE(TEMailUtils::mailSent());
  sendLogMail("nobody@spindora.test", "", false);
  waitIdle();
  EXPECT_FALSE(TEMailUtils::mailSent());
}

TEST_F(EMailTest, NoServerListeningFailsAtConnect) {
  TMailSettings s = settings();
  {
    // A port that was free a moment ago.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe closes at the end of the block, so
    // nothing listens there when the mail is sent.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    s.port = probe.serverPort();
  }
  TEMailUtils::setSettings(s);
  sendLogMail("rider@spindora.test", "", false);
  waitIdle();
  EXPECT_FALSE(TEMailUtils::mailSent());
  ASSERT_EQ(window.posts.size(), 1u);
  EXPECT_TRUE(window.posts[0].text.startsWith("Mail not sent||"));
  // The wording of a failed connect is not fixed here; there only has to be some text after the
  // separator.
  EXPECT_GT(window.posts[0].text.size(), QString("Mail not sent||").size());
  EXPECT_TRUE(logMessages().filter("Can`t send mail: RequestDone Rq=0 Error=").size() == 1);
}

TEST_F(EMailTest, FailedLogSendingLeavesTheBundleForAManualSend) {
  const QString bundle = dir.filePath("logs.zip");
  const QString manual = dir.filePath("downloads/Spindora-logs.zip");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("downloads")));
  writeBytes(manual, "older bundle");  // overwritten
  writeBytes(bundle, "zipped logs");
  TEMailUtils::setManualSendPath(manual);

  // Asks for deletion after the send and gives 119 as the error code. When the receiver is
  // refused, the bundle's content must reach the manual path before the bundle itself is deleted,
  // or the user would have nothing left to send by hand.
  sendLogMail("nobody@spindora.test", bundle, true, 119);
  waitIdle();
  EXPECT_EQ(readBytes(manual), "zipped logs");
  EXPECT_FALSE(QFile::exists(bundle));  // deleted also after the failure
  // With an error code the failure becomes a question, and the code serves as both the yes and the
  // no answer.
  EXPECT_EQ(window.posts,
            (std::vector<TPost>{{"Mail not sent||550 5.1.1 No such user", 0, 119, 119}}));
}

TEST_F(EMailTest, InvitationsGoOutOneAfterAnotherThroughTheCallback) {
  const QStringList receivers = {"anna@spindora.test", "nobody@spindora.test",
                                 "ben@spindora.test"};
  QStringList outcome;
  int next = 0;
  // Declared before sendNext because the two need each other. sendNext captures it by reference
  // and reads it when called, by which time the function below has been assigned; calling sendNext
  // earlier would pass on an empty callback.
  std::function<void()> processNextMailReceiver;
  const auto sendNext = [&] {
    TEMailUtils::sendHTMLEmailWithCallback(receivers[next], "Invitation",
                                           "Hello|Join my ride|Bye", "", true, false,
                                           "host@spindora.test", "", "", 0, 0,
                                           processNextMailReceiver, false);
  };
  processNextMailReceiver = [&] {
    // The outcome must be read before the next send starts, as that one replaces it.
    outcome.append(receivers[next] + (TEMailUtils::mailSent()
                                          ? QString(" sent")
                                          : " failed: " + TEMailUtils::mailErrorMessage()));
    // The next mail starts from inside the callback of the last. This works only if the mail
    // sender is no longer busy when it runs the callback; otherwise the second mail would be
    // refused as "SMTP component not ready".
    if (++next < receivers.size()) sendNext();
  };
  sendNext();
  EXPECT_TRUE(mainButton.isEnabled());  // invitations leave the controls alone
  // Waits for the counter and not for an idle sender, since the chain is complete only when the
  // third callback has run.
  ASSERT_TRUE(TMainThread::waitFor([&] { return next == receivers.size(); },
                                   std::chrono::seconds(60)));

  EXPECT_EQ(outcome, QStringList({"anna@spindora.test sent",
                                  "nobody@spindora.test failed: 550 5.1.1 No such user",
                                  "ben@spindora.test sent"}));
  const auto mails = server->mails();
  // Two of three: the refused receiver in the middle does not stop the chain.
  ASSERT_EQ(mails.size(), 2u);
  for (const TReceivedMail& received : mails) {
    EXPECT_EQ(received.user, kInviteAccount);  // each kind logs in with its own mailbox
    const TParsedMail mail = parseMail(received.data);
    EXPECT_EQ(mail.headers.at("from"), "\"Spindora\" <" + kInviteAccount.toUtf8() + ">");
    EXPECT_EQ(mail.headers.at("reply-to"), "<host@spindora.test>");
    // Each "|" in the text becomes a line break, so three pieces give three lines.
    EXPECT_EQ(mail.parts[0].body, "Hello\r\nJoin my ride\r\nBye");  // once, as lines
  }
  EXPECT_TRUE(window.posts.empty());
}

TEST_F(EMailTest, DoNotReplyWithoutReplyToNamesTheSupportMailbox) {
  // The first flag is set and the reply-to is empty: the flag changes the display name, and the
  // empty address falls back to the support mailbox. The mail still goes out through the log
  // account.
  TEMailUtils::sendEmail("rider@spindora.test", "Code", "123456", "", true, false, "", "", 0, 0,
                         "");
  waitIdle();
  ASSERT_EQ(server->mails().size(), 1u);
  const TParsedMail mail = parseMail(server->mails()[0].data);
  EXPECT_EQ(mail.headers.at("from"), "\"doNotReply-Spindora\" <" + kLogAccount.toUtf8() + ">");
  EXPECT_EQ(mail.headers.at("reply-to"), "<support@spindora.test>");
}

TEST_F(EMailTest, HeaderInjectionAndBadAddressesAreRefusedBeforeSending) {
  struct TCase {
    QString receiver;
    QString subject;
    QString replyTo;
    QString message;
  };
  // The first three cases put a line break into each header the caller can fill, the second with a
  // lone LF, which must be refused just like CR LF. The last two are addresses without an @.
  const std::vector<TCase> cases = {
      {"rider@spindora.test", "Hi\r\nBcc: victim@spindora.test", "", "Subject contains a line break"},
      {"rider@spindora.test\nBcc: victim@spindora.test", "Hi", "", "To contains a line break"},
      {"rider@spindora.test", "Hi", "host@spindora.test\r\nX-Evil: 1", "Reply-To contains a line break"},
      {"not-an-address", "Hi", "", "Invalid receiver address: not-an-address"},
      {"rider@spindora.test", "Hi", "nobody", "Invalid reply-to address: nobody"},
  };
  const QString attachment = dir.filePath("invite.txt");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    window.posts.clear();
    // Written again for each case, because a refused send deletes its attachment too.
    writeBytes(attachment, "x");
    bool calledBack = false;
    TEMailUtils::sendHTMLEmailWithCallback(c.receiver, c.subject, "body", attachment, false, true,
                                           c.replyTo, "", "Not sent", 0, 0,
                                           [&] { calledBack = true; }, true);
    // Refused at once: no worker, outcome posted, attachment deleted, callback run.
    EXPECT_FALSE(TEMailUtils::busy());
    EXPECT_TRUE(calledBack);
    EXPECT_FALSE(TEMailUtils::mailSent());
    EXPECT_EQ(TEMailUtils::mailErrorMessage(), c.message);
    EXPECT_EQ(window.posts, (std::vector<TPost>{{"Not sent||" + c.message, 3}}));
    EXPECT_FALSE(QFile::exists(attachment));
    EXPECT_TRUE(mainButton.isEnabled());
    EXPECT_TRUE(logMessages().contains("Error Can´t send email: " + c.receiver + "/" + c.message));
  }
  EXPECT_TRUE(server->logins().isEmpty());  // nothing went over the wire
}

TEST_F(EMailTest, ASendWhileBusyIsRefusedAndTheRunningOneFinishes) {
  TEMailUtils::sendEmail("anna@spindora.test", "First", "one", "", false, false, "First sent",
                         "First failed", 0, 0, "");
  // The first send counts as running as soon as the call returns, and its end is seen only once
  // the main thread waits. The second call is therefore sure to meet a busy sender.
  ASSERT_TRUE(TEMailUtils::busy());
  TEMailUtils::sendEmail("ben@spindora.test", "Second", "two", "", false, false, "Second sent",
                         "Second failed", 0, 0, "");
  // Refused at once, while the first keeps the controls.
  EXPECT_EQ(window.posts,
            (std::vector<TPost>{{"Second failed||SMTP component not ready", 3}}));
  EXPECT_FALSE(mainButton.isEnabled());
  EXPECT_TRUE(logMessages().contains(
      "Error Can´t send email: ben@spindora.test/SMTP component not ready"));
  waitIdle();
  // The refusal stands first although its mail was started second: it was posted at once, the
  // other only when the send had ended.
  EXPECT_EQ(window.posts,
            (std::vector<TPost>{{"Second failed||SMTP component not ready", 3},
                                {"First sent", 3}}));
  // Reports the mail that finished last, so the refusal in between does not linger.
  EXPECT_TRUE(TEMailUtils::mailSent());
  EXPECT_TRUE(mainButton.isEnabled());
  ASSERT_EQ(server->mails().size(), 1u);
  EXPECT_EQ(server->mails()[0].receivers, QStringList{"anna@spindora.test"});
}

TEST_F(EMailTest, QuestionCodesAndTheHelpWindowControls) {
  QPushButton helpButton;
  QLabel helpLabel;
  TEMailUtils::setHelpSendLogsControls(TMailWidgets::sendLogsControls(&helpButton, &helpLabel));
  // Here 57 is the success code, so the good outcome is posted as a question with 57 for both
  // answers. The error code after it stays 0.
  TEMailUtils::sendEmail("rider@spindora.test", "Result", "ok", "", false, false, "Sent, again?",
                         "", 57, 0, "");
  EXPECT_FALSE(helpButton.isEnabled());
  EXPECT_EQ(helpLabel.text(), "Send E-Mail");
  waitIdle();
  EXPECT_EQ(window.posts, (std::vector<TPost>{{"Sent, again?", 0, 57, 57}}));
  EXPECT_TRUE(helpButton.isEnabled());
  // The help window goes back to the long text and the main window to "Send logfiles": setTexts()
  // gave one for each.
  EXPECT_EQ(helpLabel.text(), "Logfiles: send us your logfile");
}

TEST_F(EMailTest, TheCrashReportersMailSendsCopiesAndRemovesThem) {
  const QString report = dir.filePath("bugreportLog.txt");
  writeBytes(report, "crash at 0x0");
  QStringList dialogs;
  // The reporter shows its errors through this function instead of a window. A successful send
  // calls it not at all, so the list stays empty until the second mail.
  TICSEMailUtils::setMessageDialog([&](const QString& text) { dialogs.append(text); });
  // sendEmail() has no parameter for the CA file, so it is set beforehand and holds for both
  // mails.
  TICSEMailUtils::setCaFile(server->caFile());
  const QString copy = QDir::temp().filePath("bugreportLog.txt");

  TICSEMailUtils::sendEmail("127.0.0.1", server->port(), kLogAccount, logPassword,
                            "crash@spindora.test", "Crash", "<p>report</p>", "user@spindora.test",
                            {report});
  ASSERT_TRUE(TMainThread::waitFor([] { return !TICSEMailUtils::busy(); },
                                   std::chrono::seconds(60)));
  ASSERT_EQ(server->mails().size(), 1u);
  const TParsedMail mail = parseMail(server->mails()[0].data);
  EXPECT_EQ(mail.headers.at("reply-to"), "<user@spindora.test>");
  EXPECT_EQ(mail.parts.at(1).body, "crash at 0x0");
  EXPECT_FALSE(QFile::exists(copy));   // the temporary copy is gone
  EXPECT_TRUE(QFile::exists(report));  // the reporter's file stays
  EXPECT_TRUE(dialogs.isEmpty());

  // The same report with a wrong password: the copy has to go after a failed send as well, and the
  // text now reaches the dialog.
  TICSEMailUtils::sendEmail("127.0.0.1", server->port(), kLogAccount, "not-it",
                            "crash@spindora.test", "Crash", "x", "", {report});
  ASSERT_TRUE(TMainThread::waitFor([] { return !TICSEMailUtils::busy(); },
                                   std::chrono::seconds(60)));
  EXPECT_EQ(dialogs, QStringList{"Can`t send mail: RequestDone Rq=11 Error=535 5.7.8 "
                                 "Authentication failed"});
  EXPECT_FALSE(QFile::exists(copy));
  // The function refers to the local list, so it is taken out before that list goes away.
  TICSEMailUtils::setMessageDialog({});
}

// The temporary folder is shared by every user of the computer: a file of
// the report's name there may be another user's, or a link he planted.
TEST_F(EMailTest, TheCrashReportersCopiesLieInAFolderOnlyTheUserReaches) {
  // A folder of its own in place of the real temporary one, so that its whole content can be
  // listed and compared.
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  const QByteArray oldTemp = qgetenv("TMPDIR");
  qputenv("TMPDIR", shared.path().toUtf8());
  // Runs on each way out of the test, a failed ASSERT included, so later tests do not inherit a
  // folder that has been deleted.
  const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
  // Makes sure that Qt follows the changed variable; if not, the checks below would look into the
  // wrong folder.
  ASSERT_EQ(QDir::tempPath(), QDir::cleanPath(shared.path()));
  const QString planted = shared.filePath("bugreportLog.txt");
  writeBytes(planted, "another user's file");
  const QString report = dir.filePath("bugreportLog.txt");
  writeBytes(report, "crash at 0x0");
  TICSEMailUtils::setCaFile(server->caFile());

  TICSEMailUtils::sendEmail("127.0.0.1", server->port(), kLogAccount, logPassword,
                            "crash@spindora.test", "Crash", "<p>report</p>", "", {report});
  // The copies are made before the send goes to its thread.
  const QFileInfoList folders = QDir(shared.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
  // The planted file does not count here, as only folders are listed. The send makes a single one.
  EXPECT_EQ(folders.size(), 1);
  for (const QFileInfo& folder : folders) {
    // Qt reports the owner's rights under both the User and the Owner flags, so both sets are
    // masked out. What remains are the rights of the group and of others, and there must be none:
    // rwx------ passes, rwxr-x--- does not.
    EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
              QFile::Permissions());
    EXPECT_EQ(readBytes(QDir(folder.filePath()).filePath("bugreportLog.txt")), "crash at 0x0");
  }
  ASSERT_TRUE(TMainThread::waitFor([] { return !TICSEMailUtils::busy(); },
                                   std::chrono::seconds(60)));
  ASSERT_EQ(server->mails().size(), 1u);
  const TParsedMail mail = parseMail(server->mails()[0].data);
  EXPECT_EQ(mail.parts.at(1).body, "crash at 0x0");
  EXPECT_TRUE(mail.parts[1].headers.at("content-disposition").contains("bugreportLog.txt"));
  // The other user's file is left as it was, and no copy stays behind.
  EXPECT_EQ(readBytes(planted), QByteArray("another user's file"));
  // The listing takes in files and folders, so the private folder has to be gone too and not just
  // the copy in it.
  EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"bugreportLog.txt"});
}

}  // namespace
