// The first activation's wiring: the status window over the main window, the
// translation table, the mail sender with the configured server, and crash
// reports of the last run.

#include "shell_test_support.h"

#include "app/shell/crash_report_offer.h"
#include "foundation/email_utils.h"
#include "foundation/main_thread.h"
#include "foundation/translation.h"
#include "platform/mail/curl_mail_transport.h"
#include "smtp_test_server.h"
#include "ui/status_form.h"

#include <QApplication>
#include <QLabel>
#include <QUuid>
#include <QWidget>

using smtptest::parseMail;
using smtptest::TSmtpTestServer;

namespace {

// Used on both sides: as the login the test server accepts and as the configured sender address,
// so a recorded mail can be matched to its account.
const QString kLogAccount = "logs@spindora.test";

// The mail state behind TEMailUtils is static and outlives a test, so SetUp and TearDown both
// reset it. A test writes its configuration files first and then calls activate(), because
// FormCreate reads them; waitIdle() comes before any look at server->mails(), since a mail may
// still be under way when the activation returns.
class StartWiring : public ShellStart {
protected:
  void SetUp() override {
    ShellStart::SetUp();
    TEMailUtils::reset();
    TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
    // Random for each test, so finding it in the log can only mean that the program wrote it
    // there.
    password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    server = std::make_unique<TSmtpTestServer>(std::map<QString, QString>{{kLogAccount, password}},
                                               QStringList{}, dir.path());
  }
  void TearDown() override {
    // Waits while the controller and the server still exist; the server is a member and goes with
    // the fixture, after TearDown.
    waitIdle();
    controller.reset();
    TEMailUtils::reset();
    // The translation table is shared by the whole process; pointing it at a file that is not
    // there keeps the German text of one test out of the next.
    translation::init(dir.path() + "/no-such-table");
    ShellStart::TearDown();
  }
  static void waitIdle() {
    // Gives up after 60 seconds. ASSERT_TRUE leaves just this function, so after a timeout the
    // caller still runs its own checks.
    ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(60)));
  }

  // The start configuration with the test server as the mail server.
  void configureMail(std::initializer_list<std::pair<QString, QString>> more = {}) {
    // Port and certificate file are taken from the running server, so this needs SetUp to be done.
    // Entries of "more" are stored after these.
    std::vector<std::pair<QString, QString>> keys{
        {"MailServerHost", "127.0.0.1"},
        {"MailServerPort", QString::number(server->port())},
        {"MailServerCaFile", server->caFile()},
        {"MailSupportAddress", "support@spindora.test"},
        {"MailLogSenderAddress", kLogAccount},
        {"MailLogSenderPassword", password}};
    keys.insert(keys.end(), more.begin(), more.end());
    QDir().mkpath(dataRoot());
    TConfigList list;
    for (const auto& [key, value] : keys) list.storeStringValue(key, value);
    list.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  }

  // With a null host there is no window to cover and the progress goes to the log alone. A failed
  // FormCreate ends this helper, not the calling test.
  void activate(QWidget* host = nullptr) {
    ASSERT_TRUE(startup().FormCreate());
    TDisplayFacts display;
    display.workArea = QSize(1920, 1080);
    startup().FormActivate(display, host);
  }

  QString password;
  std::unique_ptr<TSmtpTestServer> server;
};

// Notes how the status window appears on its host.
class StatusWatcher : public QObject {
public:
  // A filter on the application sees events of widgets that do not exist yet. That is needed here
  // because FormActivate creates and removes the status window before it returns.
  explicit StatusWatcher(QWidget& host) : host(host) { qApp->installEventFilter(this); }
  ~StatusWatcher() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Paint) return false;
    auto* status = dynamic_cast<TStatusF*>(watched);
    if (!status) return false;
    if (event->type() == QEvent::Show) {
      shownAsWindow = status->isWindow();
      // geometry() is in the parent's coordinates, so comparing it with host.rect() has a meaning
      // only when the host is the parent.
      coversHost = status->parentWidget() == &host && status->geometry() == host.rect();
      hostChildEnabled = sibling && sibling->isEnabled();
      ++shows;
    } else {
      texts << status->lStatus->text();
      // The space after the percent sign belongs to the match, and "100% Initialized" does not
      // start with "10%".
      if (status->lStatus->text().startsWith("10% ")) {
        childEnabledAtTen = sibling && sibling->isEnabled();
        // Qt keeps children in stacking order and raise() moves a widget to the end, so the last
        // child is the one in front.
        inFrontAtTen = host.children().last() == status;
      }
    }
    return false;
  }
  QWidget& host;
  QWidget* sibling = nullptr;
  int shows = 0;
  // The flags start with the values the tests reject, so a status window that is not seen at all
  // fails the checks.
  bool shownAsWindow = true;
  bool coversHost = false;
  bool hostChildEnabled = true;
  bool childEnabledAtTen = true;
  bool inFrontAtTen = false;
  QStringList texts;
};

// The mail server is configured as in the sending tests, so an empty mailbox here comes from the
// missing consent and not from missing settings.
TEST_F(StartWiring, ACrashReportIsShownButNotMailedWithoutConsent) {
  configureMail();
  writeConfig(dataRoot() + "Spindora.sptc", {{"AutomatedSendLogs", "false"}});
  QDir().mkpath(dataRoot() + "logs");
  QFile report(dataRoot() + "logs/bugreportLog.txt");
  ASSERT_TRUE(report.open(QIODevice::WriteOnly));
  report.write("Spindora crash report\nreason: SIGSEGV\nattachments:\n\nstack trace:\nend of report\n\n");
  // Closing flushes the text to disk; the activation opens the file by its path.
  report.close();
  activate();
  waitIdle();
  EXPECT_TRUE(server->mails().empty());
  context.questions.processPending();
  EXPECT_EQ(context.questions.showInfoType(), TInfoType::error);
  EXPECT_TRUE(log().contains("Crash report not sent: AutomatedSendLogs is off"));
}

}  // namespace

TEST_F(StartWiring, StatusWindowCoversTheMainWindowWithItsPercentSteps) {
  QWidget host;
  host.resize(1000, 700);
  auto* page = new QWidget(&host);
  host.show();
  StatusWatcher watcher(host);
  watcher.sibling = page;
  activate(&host);

  EXPECT_EQ(watcher.shows, 1);
  EXPECT_FALSE(watcher.shownAsWindow) << "no separate window";
  EXPECT_TRUE(watcher.coversHost);
  EXPECT_FALSE(watcher.hostChildEnabled) << "the window behind is not usable meanwhile";
  EXPECT_TRUE(watcher.texts.contains("10% Initialize Spindora")) << watcher.texts.join(", ").toStdString();
  // Gone afterwards, and the window is usable again.
  for (QObject* child : host.children()) EXPECT_EQ(dynamic_cast<TStatusF*>(child), nullptr);
  EXPECT_TRUE(page->isEnabled());
  const QStringList lines = log();
  EXPECT_TRUE(lines.contains("0 - 0% Initialize Spindora"));
  EXPECT_TRUE(lines.contains("10 - 10% Initialize Spindora"));
  EXPECT_TRUE(lines.contains("100 - 100% Initialized Spindora"));
  EXPECT_EQ(lines.last(), "set doFinishInit");
}

TEST_F(StartWiring, TranslationTableOfTheChosenLanguageIsLoaded) {
  QDir().mkpath(install() + "docs");
  QFile table(install() + "docs/Spindora.lang.DE");
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.write("2711=Logdateien senden\n");
  table.close();
  QDir().mkpath(dataRoot());
  writeConfig(dataRoot() + "Spindora.sptc", {{"Language", "DE"}});
  activate();
  // The fallback text differs from the table's, so this result proves that the entry was read.
  EXPECT_EQ(translation::get(2711, "Send logfiles"), "Logdateien senden");
  EXPECT_TRUE(context.shell.translationInitialised);
  EXPECT_EQ(context.shell.language, "DE");
  // The line ends in 1 with this table; the first-activation test, which writes no table, expects
  // 0 there.
  EXPECT_TRUE(log().contains("Read translations " + install() + "docs/Spindora.lang.DE 1"));
}

TEST_F(StartWiring, AMailFromTheProgramReachesTheConfiguredServer) {
  configureMail();
  activate();
  TEMailUtils::sendEmail("support@spindora.test", "Logs", "<p>see attached</p>", "", false, false,
                         "Mail sent", "Mail not sent", 0, 0, "");
  waitIdle();
  ASSERT_EQ(server->mails().size(), 1u) << TEMailUtils::mailErrorMessage().toStdString();
  EXPECT_EQ(server->mails()[0].user, kLogAccount);
  EXPECT_EQ(server->mails()[0].receivers, QStringList{"support@spindora.test"});
  // The outcome reaches the question panel.
  context.questions.processPending();
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::information);
  EXPECT_EQ(context.questions.showInfoType(), TInfoType::confirmation);
  EXPECT_FALSE(QFile(logFile()).readAll().contains(password.toUtf8()));
}

TEST_F(StartWiring, CrashReportOfTheLastRunIsOfferedOnce) {
  configureMail();
  QDir().mkpath(dataRoot() + "logs");
  const QString crashedLog = dataRoot() + "logs/20240114_2000_Spindora.log";
  // The temporary QFile creates an empty file and closes it at once. Its existence is what counts:
  // the listed gone.log is not created and must not become an attachment.
  QFile(crashedLog).open(QIODevice::WriteOnly);
  QFile report(dataRoot() + "logs/bugreportLog.txt");
  ASSERT_TRUE(report.open(QIODevice::WriteOnly));
  report.write(("Spindora crash report\nreason: SIGSEGV (invalid memory access)\nattachments:\n" +
                crashedLog + "\n" + dataRoot() + "logs/gone.log" +
                "\nstack trace:\n#0 somewhere\nend of report\n\n")
                   .toUtf8());
  report.close();
  activate();
  waitIdle();

  ASSERT_EQ(server->mails().size(), 1u) << TEMailUtils::mailErrorMessage().toStdString();
  const auto mail = parseMail(server->mails()[0].data);
  EXPECT_EQ(server->mails()[0].receivers, QStringList{"support@spindora.test"});
  EXPECT_TRUE(mail.headers.at("subject").startsWith("ExceptionReport (2.3.48b) "));
  // Part 0 is the mail's text, parts 1 and 2 are the attachments. Of the two listed logs one
  // exists, so 1 + 1 + 1 = 3.
  ASSERT_EQ(mail.parts.size(), 3u) << "the report and the crashed run's log";
  EXPECT_TRUE(mail.parts[1].headers.at("content-disposition").contains("bugreportLog.txt"));
  EXPECT_TRUE(mail.parts[2].headers.at("content-disposition").contains("20240114_2000_Spindora.log"));
  context.questions.processPending();
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::information);
  EXPECT_EQ(context.questions.showInfoType(), TInfoType::error);
  EXPECT_TRUE(QFile::exists(dataRoot() + "logs/bugreportLog.txt")) << "kept for sending logs";

  // The next start offers nothing more; a new crash is offered again.
  controller.reset();
  mlog::prepareFree();
  activate();
  waitIdle();
  EXPECT_EQ(server->mails().size(), 1u);
  EXPECT_TRUE(TCrashReportOffer::pending(dataRoot() + "logs/bugreportLog.txt").attachments.isEmpty());
  QFile again(dataRoot() + "logs/bugreportLog.txt");
  // Appending keeps the report already offered at the head of the file, so the new one must be
  // recognised behind it.
  ASSERT_TRUE(again.open(QIODevice::Append));
  again.write("Spindora crash report\nreason: std::terminate\nattachments:\n\nstack trace:\nend of report\n\n");
  again.close();
  EXPECT_TRUE(TCrashReportOffer::pending(dataRoot() + "logs/bugreportLog.txt").any);
}

TEST_F(StartWiring, TheStatusShownAheadOfTheActivationIsTheOneItReportsOn) {
  QWidget host;
  host.resize(1000, 700);
  host.show();
  QWidget* status = startup().showStatusAhead(&host);
  ASSERT_NE(status, nullptr);
  // Before the window's pages exist: the first step, not yet logged.
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->geometry(), host.rect());
  EXPECT_EQ(static_cast<TStatusF*>(status)->lStatus->text(), "0% Initialize Spindora");
  EXPECT_FALSE(log().contains("0 - 0% Initialize Spindora"));
  // A page made behind it meanwhile is usable until the activation starts.
  auto* page = new QWidget(&host);
  page->show();
  EXPECT_TRUE(page->isEnabled());
  // The page was added last and so lies in front of the status window; the activation has to bring
  // its window forward again.
  EXPECT_EQ(host.children().indexOf(page), host.children().size() - 1);
  // Installed after the status window was shown, so a Show event counted from here on would be a
  // second window.
  StatusWatcher watcher(host);
  watcher.sibling = page;
  activate(&host);

  EXPECT_EQ(watcher.shows, 0) << "no second status window";
  EXPECT_FALSE(watcher.childEnabledAtTen) << "the page made meanwhile is covered too";
  EXPECT_TRUE(watcher.inFrontAtTen);
  EXPECT_TRUE(watcher.texts.contains("10% Initialize Spindora")) << watcher.texts.join(", ").toStdString();
  for (QObject* child : host.children()) EXPECT_EQ(dynamic_cast<TStatusF*>(child), nullptr);
  EXPECT_TRUE(page->isEnabled());
  // The log as without it: the steps after the initialisation routine.
  const QStringList lines = log();
  const qsizetype initialised = lines.indexOf("Tool initialised");
  // indexOf gives -1 for a missing line, and any found position would pass the comparison below
  // against -1.
  ASSERT_GE(initialised, 0);
  EXPECT_GT(lines.indexOf("0 - 0% Initialize Spindora"), initialised);
  EXPECT_TRUE(lines.contains("100 - 100% Initialized Spindora"));
}
