// The shell's answer rows as the program wires them: the first rider's
// question opens the Rider tab, "Later" is saved with the main
// configuration, an activated rider's box is ticked, and every code with a
// row is listed in the log.

#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/shell/page_controller.h"
#include "app/shell/startup_controller.h"
#include "app/shell/tab_pages.h"
#include "foundation/format_settings.h"
#include "page_ports_fake.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

namespace {

// Answers questions by code on a real page controller and application context, with fakes for the
// tabs, the geometry store and the page ports. answer() queues a question, brings it up and clicks
// Yes or No; the wired row for that code then acts on the pages, the configuration or the rider
// list. The log and the configuration go to a temporary folder, which is declared first and
// therefore removed after the objects that use it. The log is opened in SetUp, once its folder
// exists, and released in TearDown before that folder goes.
class AnswerWiringTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    context.folders.appPathRef = dir.path() + "/data/";
    QDir().mkpath(context.folders.appPathRef + "logs");
    mlog::init(TAppFormats::myFormatSettings(),
               context.folders.appPathRef + "logs/20240115_0930_Spindora.log", "1010", false);
    pages.setPorts(&riderPage);
    pages.initTabs();
    context.connectionList = std::make_unique<TConfigList>();
    context.ports.showStartPage = [this] { pages.showPanel("pWizard"); };
  }
  void TearDown() override { mlog::prepareFree(); }

  // The same code serves as the Yes and the No code, so one number reaches either row. The
  // question must be shown before the click, which answers the panel that is up.
  void answer(int code, bool yes) {
    context.questions.showQuestion("Would configure the first rider?", code, code);
    ASSERT_TRUE(context.questions.processShowPending());
    yes ? context.questions.btQuestionYesClick() : context.questions.btQuestionNoClick();
  }
  QStringList log() const { return logMessages(mlog::filename()); }

  QTemporaryDir dir;
  TAppContext context;
  TGeometryStore store;
  TTabsFake tabs;
  TRecordingPagePorts riderPage;
  TPageController pages{store, tabs, false};
  TStartupController startup{TStartupServices::of(context), {}};
  TAnswerWiring answers{{context, pages, startup, [] { return qint64(1705311000000); }}};
};

TEST_F(AnswerWiringTest, FirstRiderOpensTheRiderTabWithANewRider) {
  answer(16, true);
  EXPECT_EQ(pages.getActivePanel(), "tiConnections");
  // tabs.shown goes by position, so the index is looked up by key in kTabPages and the test
  // survives a reordering of the tabs.
  EXPECT_TRUE(tabs.shown[size_t(std::distance(
      kTabPages.begin(), std::find_if(kTabPages.begin(), kTabPages.end(),
                                      [](const auto& tab) { return tab.key == "connections"; })))]);
  EXPECT_EQ(riderPage.calls.count("createFirstRider"), 1);

  // With a rider the Rider tab shows him.
  context.riderList = std::make_unique<TRiderList>();
  context.riderList->add(std::make_unique<TRider>());
  answer(135, true);
  EXPECT_EQ(pages.getActivePanel(), "tiConnections");
  // Still 1 from the first answer: with a rider in the list, 135 opens the tab without making
  // another.
  EXPECT_EQ(riderPage.calls.count("createFirstRider"), 1);
}

TEST_F(AnswerWiringTest, LaterIsSavedWithTheMainConfiguration) {
  context.shell.finishedFormActivated = true;
  answer(16, false);
  // The second No shows that the answer is counted and not just flagged: the value must be 2.
  answer(16, false);
  EXPECT_EQ(context.cloud.skipConfigureRiderQuestion, 2);
  EXPECT_EQ(pages.getActivePanel(), "pWizard");
  // A fresh list read from the file proves the count was written; the default 0 would give a
  // missing entry away.
  TConfigList saved;
  saved.read(context.folders.appPathRef + "Spindora.sptc");
  EXPECT_EQ(saved.getIntValue("skipConfigureRiderQuestion", 0), 2);
}

TEST_F(AnswerWiringTest, ActivatedRiderIsTickedAndKeptWithTheConnections) {
  // The index starts at zero while the names start at one, so 1 means cbConnectionsRider2 and
  // "RiderTwo".
  answers.activateRider(1);
  EXPECT_TRUE(context.enableCheckBoxList.getCurrentState("cbConnectionsRider2"));
  EXPECT_FALSE(context.enableCheckBoxList.getCurrentState("cbConnectionsRider1"));
  EXPECT_TRUE(context.connectionList->getBooleanValue("RiderTwo", false));
}

TEST_F(AnswerWiringTest, TheLogListsEveryCodeWithARow) {
  TAnswerWiring::logAnswerRows(context.questions.router());
  const QStringList lines = log();
  // value(0) gives an empty string when no line matches, so the checks below fail instead of
  // reading past the end.
  const QString yes = lines.filter(QRegularExpression("^Answer rows Yes: ")).value(0);
  // The blanks around a code keep " 16 " from matching inside 116.
  EXPECT_TRUE(yes.contains(" 16 ") && yes.contains(" 112 ") && yes.endsWith(" 135 136")) << yes.toStdString();
  EXPECT_TRUE(lines.contains("Answer rows No by Yes code: 80 81 82 83"));
  EXPECT_FALSE(lines.filter(QRegularExpression("^Answer rows OK: 31 36 39 41 ")).isEmpty());
}

}  // namespace
