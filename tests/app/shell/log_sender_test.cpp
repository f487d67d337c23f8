// Sending the logs end to end: the archive built with QuaZip and checked by
// unzip, the mail through libcurl to the local TLS SMTP server on 127.0.0.1,
// the subject, Reply-To, the downloads copy of a refused mail, and the
// consent for the program's own sends.

#include "../../foundation/test_files.h"
#include "app/shell/log_sender.h"
#include "checker_process.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "platform/mail/curl_mail_transport.h"
#include "qt_print.h"
#include "smtp_test_server.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>

using namespace smtptest;

namespace {

const QString kAccount = "logs@spindora.test";
const QString kSupport = "support@spindora.test";

// Records what would appear in the window: information as "type:text" and questions as
// "yes/no:text".
class TPosts : public IInfoPoster {
public:
  void showInfo(const QString& info, int type) override {
    posts << QString::number(type) + ":" + info;
  }
  void showQuestion(const QString& question, int yes, int no) override {
    posts << QString::number(yes) + "/" + QString::number(no) + ":" + question;
  }
  QStringList posts;
};

// Runs the log sender against a real SMTP server in the test, with its own home, data and logs
// folders. Time, consent, closing and rider data come from ports, so each test can set them.
class LogSenderTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The old values are kept because the environment belongs to the whole process and is put back
    // in TearDown().
    oldHome = qgetenv("HOME");
    oldXdg = qgetenv("XDG_CONFIG_HOME");
    // The user's downloads folder lies in the test's home.
    qputenv("HOME", (dir.path() + "/home").toUtf8());
    // Qt looks for the user's folder settings below this path, so a real configuration could
    // otherwise lead the downloads folder out of the test's home.
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/home/.config").toUtf8());
    QDir().mkpath(logs());
    // The file names begin with date and time, so the order by name is also the order by age.
    currentLog = logs() + "20240115_0930_Spindora.log";
    mlog::init(TAppFormats::myFormatSettings(), currentLog, "1010", false);
    writeBytes(logs() + "20240114_0800_Spindora.log", "older log");
    writeBytes(logs() + "20240114_0800_SpindoraRemoteBase.log", "remote log");
    writeBytes(logs() + "bugreportLog.txt", "crash");
    // Matches none of the log names and must never turn up in an archive.
    writeBytes(logs() + "notes.txt", "not sent");
    // A new random password for each test, so finding it in the log could not be chance.
    password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The server takes its accounts and the list of refused recipients when it is created; a later
    // change to the list would come too late.
    server = std::make_unique<TSmtpTestServer>(std::map<QString, QString>{{kAccount, password}},
                                               rejected, dir.path());
    TEMailUtils::reset();
    TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
    TMailSettings mail;
    mail.host = "127.0.0.1";
    mail.port = server->port();
    // The TLS certificate of the test server is checked against this file.
    mail.caFile = server->caFile();
    mail.supportAddress = kSupport;
    mail.logSender = {kAccount, kAccount, password};
    TEMailUtils::setSettings(mail);
    TEMailUtils::setMainWindow(&window);
  }
  void TearDown() override {
    // A mail still under way uses the server and the settings, so it has to end before either is
    // taken down.
    waitIdle();
    TEMailUtils::reset();
    // Holds for every test of this fixture: whatever was sent, the mail password must not appear
    // in the log. It is read before the log is closed.
    EXPECT_FALSE(readBytes(currentLog).contains(password.toUtf8()));
    mlog::prepareFree();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldXdg);
  }

  QString data() const { return dir.path() + "/data/"; }
  QString logs() const { return data() + "logs/"; }
  static void waitIdle() {
    ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); },
                                     std::chrono::seconds(60)));
  }

  // The first address is also the active rider's. The default list has an empty second entry, like
  // a rider without an address.
  std::unique_ptr<TLogSender> makeSender(QStringList emails = {"a@spindora.test", ""}) {
    TLogSenderPorts ports;
    ports.riderEmails = [emails] { return emails; };
    ports.activeRiderEmail = [emails] { return emails.value(0); };
    ports.hostName = [] { return QStringLiteral("trainer-pc"); };
    ports.automatedSendLogs = [this] { return automated; };
    // Atomic, because a worker thread may ask while the test changes it.
    ports.closing = [this] { return closing.load(); };
    // Pauses are skipped, so the tests do not wait for real time.
    ports.sleep = [](int) {};
    ports.takeSendLogsInfo = [] { return QStringList{"slow tick 120 ms"}; };
    return std::make_unique<TLogSender>(
        TLogSenderSettings{data(), dir.path() + "/install/", kSupport, "2.3.48b"}, ports);
  }

  // The one mail received, its archive written to a file.
  TParsedMail receivedMail(QString* archive = nullptr) {
    // The mail is sent in the background; looking at the server earlier could find nothing.
    waitIdle();
    const auto mails = server->mails();
    EXPECT_EQ(mails.size(), 1u);
    // The check above does not end the function, so an empty list must not reach front().
    if (mails.empty()) return {};
    TParsedMail mail = parseMail(mails.front().data);
    for (const TMimePart& part : mail.parts) {
      auto it = part.headers.find("content-disposition");
      // Only the part named LogFiles.zip is the archive. If there is none, the caller's string
      // stays empty, which the caller can check.
      if (it == part.headers.end() || !it->second.contains("LogFiles.zip") || !archive) continue;
      *archive = dir.filePath("received.zip");
      writeBytes(*archive, part.body);
    }
    return mail;
  }

  static QString run(const QString& program, const QStringList& arguments, int* exitCode) {
    const TCheckerRun result = runChecker(program, arguments);
    *exitCode = result.exitCode;
    return result.out;
  }

  QTemporaryDir dir;
  QByteArray oldHome, oldXdg;
  QString currentLog;
  QString password;
  QStringList rejected;
  std::unique_ptr<TSmtpTestServer> server;
  TPosts window;
  bool automated = true;
  std::atomic<bool> closing{false};
};

TEST_F(LogSenderTest, TheButtonSendsEveryLogWithReasonSenderAndVersion) {
  std::unique_ptr<TLogSender> sender = makeSender();
  QStringList help;
  // Stands for the help page: each call reports whether the button is enabled and the text beside
  // it.
  sender->setHelpControls([&help](bool enabled, const QString& text) {
    help << (enabled ? "on:" : "off:") + text;
  });
  TAnswerRouter router;
  int contactForms = 0;
  sender->registerAnswers(router, [&] { ++contactForms; });
  std::any object;
  QString text;
  // The text typed into the question becomes the reason in the mail's subject.
  TAnswer answer{73, 0, object, text, "saddle squeaks", "btQuestionYes"};
  (*router.yesRow(73))(answer);
  QString archive;
  const TParsedMail mail = receivedMail(&archive);
  // The parts in order: "Button" for a send by the user, the reason, the rider's address, the
  // computer's name and the program version.
  EXPECT_EQ(mail.headers.at("subject"),
            "Button-saddle squeaks-Log-Files from a@spindora.test [Windows:trainer-pc] 2.3.48b");
  EXPECT_EQ(mail.headers.at("reply-to"), "<a@spindora.test>");
  EXPECT_EQ(mail.headers.at("to"), "<" + kSupport.toUtf8() + ">");
  ASSERT_FALSE(archive.isEmpty());
  int exitCode = -1;
  // unzip tests the archive, so it is checked by a program other than the library that packed it.
  run("unzip", {"-t", archive}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  const QStringList members =
      run("unzip", {"-Z1", archive}, &exitCode).split('\n', Qt::SkipEmptyParts);
  // First the program's logs from old to new, then the remote log, then the crash report;
  // notes.txt is missing as intended.
  EXPECT_EQ(members, QStringList({"20240114_0800_Spindora.log", "20240115_0930_Spindora.log",
                                  "20240114_0800_SpindoraRemoteBase.log", "bugreportLog.txt"}));
  // The archive goes once mailed; the success is shown, the button is back.
  EXPECT_FALSE(QFile::exists(sender->archiveName()));
  // Type 3 and the text, and nothing else: a success asks no question.
  EXPECT_EQ(window.posts, QStringList({"3:Logfiles sent to Spindora-Support-Team"}));
  // The button is disabled as the first step and enabled again as the last, so no second send can
  // be started in between.
  EXPECT_EQ(help.first(), "off:");
  EXPECT_TRUE(help.contains("off:Logs zipped"));
  EXPECT_TRUE(help.last().startsWith("on:"));
  // The reason is used up by this mail and must not show up in the next one.
  EXPECT_TRUE(sender->sendLogsAddOn.isEmpty());
  EXPECT_EQ(contactForms, 0);
  const QStringList log = logMessages(currentLog);
  EXPECT_TRUE(log.contains("Mail/Rider a@spindora.test [Windows:trainer-pc]"));
  EXPECT_TRUE(log.contains("performanceInfo.addSendLogsInfo:"));
  EXPECT_TRUE(log.contains("slow tick 120 ms"));
}

TEST_F(LogSenderTest, TheOkAnswerLeavesTheHintOutAndOpensTheContactForm) {
  // No rider has an address here, so the subject says "Unknown".
  std::unique_ptr<TLogSender> sender = makeSender({"", ""});
  sender->setHelpControls([](bool, const QString&) {});
  TAnswerRouter router;
  int contactForms = 0;
  sender->registerAnswers(router, [&] { ++contactForms; });
  std::any object;
  QString text;
  // The text is still the question's own prompt. It is not a reason, so the subject must come
  // without it.
  TAnswer answer{73, 0, object, text, "Reason to send the logfile?", "btQuestionOK"};
  (*router.okRow(73))(answer);
  const TParsedMail mail = receivedMail();
  EXPECT_EQ(mail.headers.at("subject"),
            "Button-Log-Files from Unknown [Windows:trainer-pc] 2.3.48b");
  EXPECT_EQ(contactForms, 1);
}

TEST_F(LogSenderTest, TheProgramsOwnSendPacksTheCurrentLogAndShowsNothing) {
  std::unique_ptr<TLogSender> sender = makeSender();
  // From a worker, as the failing parts of the program call it.
  std::thread worker([&] { sender->sendLogMail("-BLE"); });
  // The mail is awaited before the join, since join() would block the main thread without running
  // work that was handed to it.
  ASSERT_TRUE(TMainThread::waitFor([&] { return server->mails().size() == 1; },
                                   std::chrono::seconds(60)));
  worker.join();
  QString archive;
  const TParsedMail mail = receivedMail(&archive);
  // Without the help window no send counts as the button's.
  EXPECT_EQ(mail.headers.at("subject"),
            "Exception-BLE-Log-Files from a@spindora.test [Windows:trainer-pc] 2.3.48b");
  int exitCode = -1;
  // Three logs, the older ones included, but not the crash report that the button's archive has.
  EXPECT_EQ(run("unzip", {"-Z1", archive}, &exitCode).trimmed(),
            "20240114_0800_Spindora.log\n20240115_0930_Spindora.log\n"
            "20240114_0800_SpindoraRemoteBase.log");
  EXPECT_TRUE(window.posts.isEmpty());
}

TEST_F(LogSenderTest, WithoutASenderOnlyTheCurrentLogGoes) {
  std::unique_ptr<TLogSender> sender = makeSender();
  sender->setHelpControls([](bool, const QString&) {});
  // The false marks a send by the program itself: the subject begins with "Exception" and nothing
  // is shown, although the help controls are set.
  sender->btDownloadSendLogsClickInner({}, false);
  QString archive;
  const TParsedMail mail = receivedMail(&archive);
  EXPECT_TRUE(mail.headers.at("subject").startsWith("Exception-Log-Files from "));
  int exitCode = -1;
  EXPECT_EQ(run("unzip", {"-Z1", archive}, &exitCode).trimmed(), "20240115_0930_Spindora.log");
  EXPECT_TRUE(window.posts.isEmpty());
}

TEST_F(LogSenderTest, WithoutConsentOrWhileClosingTheProgramSendsNothing) {
  std::unique_ptr<TLogSender> sender = makeSender();
  automated = false;
  sender->sendLogMail("-BLE");
  // Even with the help button named as the sender, a send marked as the program's own needs the
  // consent.
  sender->btDownloadSendLogsClickInner(TLogSender::kHelpSendLogs, false);
  automated = true;
  // The consent is back, so now only the closing program stands in the way.
  closing = true;
  sender->sendLogMail("-BLE");
  waitIdle();
  EXPECT_TRUE(server->mails().empty());
  // The "-BLE" of the calls that sent nothing must not be left over for the next mail.
  EXPECT_TRUE(sender->sendLogsAddOn.isEmpty());
  // The user's own send does not ask for the consent.
  automated = false;
  sender->btDownloadSendLogsClick(TLogSender::kHelpSendLogs);
  // Expects exactly one mail on the server, so it also confirms that none of the calls above sent
  // one.
  receivedMail();
}

// Every automatic log mail asks one rule: allowed until the rider turns it off.
TEST(AutomatedSendLogs, AllowedUnlessTheRiderTurnedItOff) {
  // An empty config stands for a rider who has never chosen; the answer is then yes.
  TConfigList config;
  EXPECT_TRUE(automatedSendLogsAllowed(config));
  config.storeBooleanValue("AutomatedSendLogs", false);
  EXPECT_FALSE(automatedSendLogsAllowed(config));
  config.storeBooleanValue("AutomatedSendLogs", true);
  EXPECT_TRUE(automatedSendLogsAllowed(config));
}

class RefusedLogMailTest : public LogSenderTest {
protected:
  void SetUp() override {
    // Has to be set before the base class starts the server, which is given the list at that
    // moment. The server then refuses the support address.
    rejected = {kSupport};
    LogSenderTest::SetUp();
  }
};

TEST_F(RefusedLogMailTest, ARefusedMailLeavesTheArchiveInDownloadsAndAsks119) {
  std::unique_ptr<TLogSender> sender = makeSender();
  sender->btDownloadSendLogsClick(TLogSender::kHelpSendLogs);
  waitIdle();
  // Asks Qt for the folder in the same way a program would, so the name is not just compared with
  // itself.
  const QString copy = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) +
                       "/Spindora_LogFiles.zip";
  EXPECT_EQ(copy, sender->manualCopyName());
  // The changed home is in effect: the copy lies in the test's folder and not in the real
  // downloads.
  EXPECT_TRUE(copy.startsWith(dir.path()));
  int exitCode = -1;
  run("unzip", {"-t", copy}, &exitCode);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(window.posts.size(), 1);
  // A refusal is posted as a question with 119 for both answers, and its text names the copy and
  // the address to send it to.
  EXPECT_TRUE(window.posts[0].startsWith("119/119:")) << window.posts[0].toStdString();
  EXPECT_TRUE(window.posts[0].contains(copy));
  EXPECT_TRUE(window.posts[0].contains(kSupport));
  // Only the copy in the downloads stays; the working archive is removed after a failure too.
  EXPECT_FALSE(QFile::exists(sender->archiveName()));
}

TEST_F(LogSenderTest, AStaleArchiveIsReplaced) {
  // The old content is not a zip at all, so adding to it instead of replacing it could not give
  // the single entry expected below.
  writeBytes(data() + "LogFiles.zip", "stale, not a zip");
  ASSERT_TRUE(TLogSender::zipFiles(data() + "LogFiles.zip", {logs() + "bugreportLog.txt"}));
  int exitCode = -1;
  EXPECT_EQ(run("unzip", {"-Z1", data() + "LogFiles.zip"}, &exitCode).trimmed(),
            "bugreportLog.txt");
  // A log that does not exist makes the whole call fail instead of being left out silently.
  EXPECT_FALSE(TLogSender::zipFiles(data() + "LogFiles.zip", {logs() + "missing.log"}));
}

}  // namespace
