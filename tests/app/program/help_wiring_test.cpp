// The help page as the program wires it: the side menu's Help entry shows
// it over the start page's place through the geometry store, its send-logs
// button asks 73 and the Yes answer mails the logs.

#include "../../foundation/test_files.h"
#include "app/program/app_context.h"
#include "app/program/content_wiring.h"
#include "online/cloud/content/download_exercise.h"
#include "online/cloud/content/download_list.h"
#include "foundation/file_utils.h"
#include "app/program/download_wiring.h"
#include "app/program/help_wiring.h"
#include "app/shell/rider_display_worker.h"
#include "../../support/fault_http_server.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/startup_controller.h"
#include "app/shell/tab_pages.h"
#include "foundation/format_settings.h"
#include "foundation/keep_awake_backend.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/system_critical.h"
#include "ui/geometry_adapter.h"
#include "page_ports_fake.h"
#include "qt_print.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Clicks go from the menu to the page controller, which changes visibility in the geometry store;
// the adapter then carries the store's values to the bound widgets. Questions run through
// context.questions, and mails end in the recording transport. Later members are built from
// references to earlier ones, so the declaration order has to stay.
class HelpWiringTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Ends with a slash because file names are appended to it directly.
    context.folders.appPathRef = dir.path() + "/data/";
    QDir().mkpath(context.folders.appPathRef + "logs");
    mlog::init(TAppFormats::myFormatSettings(),
               context.folders.appPathRef + "logs/20240115_0930_Spindora.log", "1010", false);
    context.mailSettings.supportAddress = "support@spindora.test";
    context.mailSettings.host = "127.0.0.1";
    context.mailSettings.logSender = {"logs@spindora.test", "logs@spindora.test", "unused"};
    // The mail settings and the transport are static and outlive a single test. The reset comes
    // first, so nothing from an earlier test remains, and the settings have to be filled in before
    // they are handed over.
    TEMailUtils::reset();
    TEMailUtils::setSettings(context.mailSettings);
    TEMailUtils::setTransport(transport);
    // The window owns this widget as its parent, and the download tests find it again by its
    // object name. The name also has to match the one used for the binding and the store.
    auto* wizard = new QWidget(&window);
    wizard->setObjectName("pWizard");
    adapter.bind("pWizard", wizard);
    // The help page is expected to take over exactly this rectangle. Its left edge of 170 equals
    // the menu panel's width.
    store.setRect("pWizard", {170, 0, 800, 600});
    menu.addEntries({});
    menu.panelHeight = 700;
    menu.panelWidth = 170;
    menu.paintMenu(0);
    pages.setMenu(&menu);
    pages.initTabs();
    // The start page must be showing first, so that a test can see the help page replace it.
    pages.showPanel("pWizard");
  }
  void TearDown() override {
    // A mail may still be under way when the test ends, so this waits, for up to 30 seconds,
    // before the transport and the log that the sending may use are taken away.
    TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(30));
    TEMailUtils::reset();
    mlog::prepareFree();
  }

  QTemporaryDir dir;
  TAppContext context;
  QWidget window;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TTabsFake tabs;
  TPageController pages{store, tabs, false};
  TMyMenuItemList menu{store, pages, "pMenu", 0, false, false, false};
  TQtFileDialogs dialogs;
  TSystemCritical keepAwake{std::make_unique<TCountingKeepAwake>()};
  TShellServices services{context.shell, context.start, keepAwake, dialogs, &window};
  TStartupController startup{TStartupServices::of(context), {}};
  // Shared, because the mail utilities hold the transport while the test reads its recorded calls.
  std::shared_ptr<TRecordingMailTransport> transport = std::make_shared<TRecordingMailTransport>();
  int commits = 0;
};

TEST_F(HelpWiringTest, TheMenusHelpShowsThePageAndItsSendLogsMailsTheLogs) {
  // The callback stands in for the window's layout commit: it counts the call and applies the
  // store at scale 1.0. Without the apply, the page's rectangle would change in the store but not
  // on the widget.
  THelpWiring help({context, &window, store, adapter, [this] {
                      ++commits;
                      adapter.apply(1.0);
                    },
                    pages, services, startup});
  // Building the wiring is what registers these rows, before the help page has been opened. A null
  // row would leave its question's Yes without effect.
  for (int code : {21, 57, 64, 73, 89}) EXPECT_NE(context.questions.router().yesRow(code), nullptr) << code;
  EXPECT_NE(context.questions.router().okRow(73), nullptr);
  ASSERT_TRUE(context.ports.checkRatingQuestion);

  menu.menuItemClickForTransId(TMyMenuItemList::kHelp, true);
  // An ASSERT, because the lines below dereference the form.
  ASSERT_NE(help.helpForm(), nullptr);
  EXPECT_TRUE(store.visible("pHelp"));
  EXPECT_FALSE(store.visible("pWizard"));
  EXPECT_EQ(store.rect("pHelp"), store.rect("pWizard"));
  EXPECT_GT(commits, 0);
  QWidget* page = help.helpForm()->pHelp;
  // At scale 1.0 the widget's geometry equals the rectangle that SetUp stored for the start page.
  EXPECT_EQ(page->geometry(), QRect(170, 0, 800, 600));
  // The window is not shown in this test, so isVisible() would be false for a widget inside it.
  // isHidden() tells only whether the page itself is hidden.
  EXPECT_FALSE(page->isHidden());
  EXPECT_EQ(help.helpForm()->lHelpUpdate->text(), "No update available");
  EXPECT_TRUE(help.helpForm()->lHelpDownloadVersion->text().startsWith("Workout-Listen-Version: "));
  EXPECT_GT(help.helpForm()->btHelpSendLogs->width(), 0);

  help.helpForm()->btHelpSendLogs->click();
  // The click only queues the question; it has to be brought up here before Yes can answer it.
  ASSERT_TRUE(context.questions.processShowPending());
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::question);
  context.questions.btQuestionYesClick();
  // The mail does not have to be out when the click returns, so the test waits until one call is
  // recorded. On a timeout the log is printed to show how far the sending came.
  ASSERT_TRUE(TMainThread::waitFor([this] { return transport->calls().size() == 1; },
                                   std::chrono::seconds(30)))
      << readBytes(context.folders.appPathRef + "logs/20240115_0930_Spindora.log").toStdString();
  const TMailMessage mail = transport->calls().front().message;
  EXPECT_EQ(mail.to, "support@spindora.test");
  // Only the two ends of the subject are compared; the system details between "[Windows:" and "]"
  // are left open.
  EXPECT_TRUE(mail.subject.startsWith("Button-Log-Files from Unknown [Windows:"))
      << mail.subject.toStdString();
  EXPECT_TRUE(mail.subject.endsWith("] 2.3.48b")) << mail.subject.toStdString();
}

}  // namespace

namespace {

TEST_F(HelpWiringTest, NoUpdateGoesOnWithTheFirstStartsQuestion) {
  THelpWiring help({context, &window, store, adapter, [] {}, pages, services, startup});
  // Marks this as a first start, the condition under which declining the update leads on to the
  // question about the data folder.
  context.start.emptyCfgListAtStart = true;
  context.folders.programDataDirectory = "/home/rider/Documents/Spindora/";
  // Both answers carry 21, so No finds a row of its own and does not merely close the question.
  context.questions.showQuestion("There is a new program version. Should I start the update?", 21,
                                 21);
  ASSERT_TRUE(context.questions.processShowPending());
  context.questions.btQuestionNoClick();
  // The No row queues the next question, and this second call brings it up.
  ASSERT_TRUE(context.questions.processShowPending());
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::question);
  EXPECT_EQ(context.questions.modalFollowUpYes(), 15);
}

}  // namespace

namespace {

// Refuses every close, as the window does while a ride runs.
struct TRefusingClose : QObject {
  // Both steps are needed. A close event starts out accepted, so ignore() is what makes close()
  // fail, and returning true keeps the window from handling the event and accepting it again.
  // Other events pass through.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    event->ignore();
    return true;
  }
};

TEST_F(HelpWiringTest, RestartNoticeClosesTheWindowAndReportsARefusal) {
  THelpWiring help({context, &window, store, adapter, [] {}, pages, services, startup});
  // The window has to be visible first, or the checks on isVisible() could not tell a refused
  // close from a successful one.
  window.show();
  TRefusingClose refusing;
  window.installEventFilter(&refusing);
  context.questions.showQuestion("Spindora will be closed now", 89, 0);
  ASSERT_TRUE(context.questions.processShowPending());
  context.questions.btQuestionOKClick();
  EXPECT_TRUE(window.isVisible());
  // The refusal arrives as a new notice in the queue, of the error type, in addition to the log
  // line.
  ASSERT_TRUE(context.questions.processShowPending());
  EXPECT_EQ(context.questions.display(), TQuestionPanel::TDisplay::information);
  EXPECT_EQ(context.questions.showInfoType(), TInfoType::error);
  EXPECT_TRUE(logMessages(mlog::filename())
                  .contains("Can´t close automatically: the window refused to close"));

  // The same notice again without the filter: now the close goes through, which shows that the
  // first refusal left the row usable.
  window.removeEventFilter(&refusing);
  context.questions.showQuestion("Spindora will be closed now", 89, 0);
  ASSERT_TRUE(context.questions.processShowPending());
  context.questions.btQuestionOKClick();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace

namespace {

// The help page's manual button: the missing manual is fetched from the
// content server, the deferred-action worker opens it afterwards.
TEST_F(HelpWiringTest, TheManualButtonFetchesTheMissingManualAndOpensIt) {
  // Serves the content pack's folder under "/content", so "/content/pdf/Spindora_EN.pdf" is the
  // pack's "pdf/Spindora_EN.pdf". Its request counter tells a download from a reuse of the local
  // file.
  TFaultHttpServer server(CONTENT_PACK_DIR);
  context.configList.storeStringValue("DownloadURLY", server.base());
  // Both folders are the same here, so the fetched manual is looked for directly under appPathRef.
  context.folders.programDataDirectory = context.folders.appPathRef;
  context.shell.language = "EN";
  THelpWiring help({context, &window, store, adapter, [] {}, pages, services, startup});
  TContentWiring content({context, window.findChild<QWidget*>("pWizard"), store, adapter, {}});
  // The clock stands still at 0, and the worker does its deferred actions only when the test calls
  // riderDisplayTimer().
  TRiderDisplayWorker worker([] { return qint64(0); });
  TRecordingUrlOpener opener;
  TDownloadWiring downloads({context, content, startup, worker, opener, [] { return false; }});
  // The help page does not know the downloads; this hook joins the two. It holds downloads by
  // reference, so it must not be called once downloads is gone.
  help.openManual = [&downloads] { downloads.help().btHelpLocaleClick(true); };

  menu.menuItemClickForTransId(TMyMenuItemList::kHelp, true);
  ASSERT_NE(help.helpForm(), nullptr);
  auto* manual = help.helpForm()->pHelp->findChild<QPushButton*>("btHelpLocale");
  ASSERT_NE(manual, nullptr);
  manual->click();
  // Waits for the download to end. Nothing may be opened yet, because opening is left to the
  // worker's next timer step.
  downloads.engine().waitForRun();
  EXPECT_TRUE(opener.urls().isEmpty());
  worker.riderDisplayTimer();
  const QString pdf = context.folders.appPathRef + "Spindora.pdf";
  EXPECT_EQ(opener.urls(), QStringList{QUrl::fromLocalFile(pdf).toString()});
  // The local name drops the language suffix: Spindora_EN.pdf on the server becomes Spindora.pdf,
  // with the same bytes.
  EXPECT_EQ(readBytes(pdf), readBytes(QString(CONTENT_PACK_DIR) + "/pdf/Spindora_EN.pdf"));
  EXPECT_EQ(server.count("/content/pdf/Spindora_EN.pdf"), 1);
  // Present and current: opened at once, nothing fetched.
  manual->click();
  // No timer step lies between the click and this check, so the second opening came directly from
  // the click, while the request count stays at 1.
  EXPECT_EQ(opener.urls().size(), 2);
  EXPECT_EQ(server.count("/content/pdf/Spindora_EN.pdf"), 1);
}

TEST_F(HelpWiringTest, TheVersionLineFetchesTheListAndTheStartPageAgainEachTime) {
  TFaultHttpServer server(CONTENT_PACK_DIR);
  context.configList.storeStringValue("DownloadURLY", server.base());
  context.folders.programDataDirectory = context.folders.appPathRef;
  context.shell.language = "EN";
  THelpWiring help({context, &window, store, adapter, [] {}, pages, services, startup});
  TContentWiring content({context, window.findChild<QWidget*>("pWizard"), store, adapter, {}});
  TRiderDisplayWorker worker([] { return qint64(0); });
  TRecordingUrlOpener opener;
  TDownloadWiring downloads({context, content, startup, worker, opener, [] { return false; }});
  help.checkDownloadList = [&downloads] { downloads.lHelpDownloadVersionClick(); };
  menu.menuItemClickForTransId(TMyMenuItemList::kHelp, true);
  ASSERT_NE(help.helpForm(), nullptr);
  QLabel* line = help.helpForm()->lHelpDownloadVersion;
  const QString list = "/content/downloads/Spindora.dlst.zip";
  // The language in this name is lower case, although the setting is "EN".
  const QString startPage = "/content/downloads/startPage_en.zip";
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    // A label has no click() of its own, so the test builds the press and the release by hand. The
    // release names the left button as its cause but reports no button as still held.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the label's new text can be checked right after the release.
    QApplication::sendEvent(line, &press);
    QApplication::sendEvent(line, &release);
    EXPECT_EQ(line->text(), "Updated Workout-List");
    // The order counts: first the run must end, then the timer step carries out what the run left
    // for the worker.
    downloads.engine().waitForRun();
    worker.riderDisplayTimer();
    // Fetched on every click, although one run fetches each at most once otherwise.
    EXPECT_EQ(server.count(list), click);
    // The counter adds up over both rounds: 1 after the first click, 2 after the second. A cached
    // list or start page would leave it at 1.
    EXPECT_EQ(server.count(startPage), click);
    // The fetched list is recorded as current again.
    EXPECT_NE(context.start.versions.currentDownloadVersion, -1);
  }
  EXPECT_TRUE(QFile::exists(context.folders.appPathRef + "downloads/Spindora.dlst.zip"));
}

}  // namespace

namespace {

// The catalogue's entries fetch their files from the content server the
// rider chose ("DownloadURLY"), where the list came from, not from the
// default content host.
TEST_F(HelpWiringTest, TheCataloguesFilesComeFromTheChosenContentServer) {
  TFaultHttpServer server(CONTENT_PACK_DIR);
  context.configList.storeStringValue("DownloadURLY", server.base());
  context.folders.programDataDirectory = context.folders.appPathRef;
  const QString list = TFileUtils::adjustDir(context.folders.programDataDirectory) + "downloads/Spindora.dlst.zip";
  // QFile::copy does not create folders, so the target's folder has to exist first.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(list).path()));
  ASSERT_TRUE(QFile::copy(QString(CONTENT_PACK_DIR) + "/downloads/Spindora.dlst.zip", list));
  // The downloads page's read of the start page's code "music".
  TDownloadListRead args = TContentWiring::catalogueReadArgs(context);
  TDownloadedFiles nothingYet;
  // Only the address is stored, so nothingYet has to live until read() has returned.
  args.downloadedFiles = &nothingYet;
  args.code = "music";
  TDownloadList catalogue;
  ASSERT_EQ(catalogue.read(args), 0);
  const TDownloadExercise* music = catalogue.getForCode("music");
  ASSERT_NE(music, nullptr);
  // The loop alone would also pass for an entry without files. The count of exactly 2 rules that
  // out.
  int files = 0;
  for (const TNecessaryFile& file : music->necessaryFileList) {
    EXPECT_TRUE(file.ftpFilename.startsWith(server.base())) << file.ftpFilename.toStdString();
    ++files;
  }
  EXPECT_EQ(files, 2);
}

}  // namespace
