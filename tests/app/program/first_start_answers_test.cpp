// The first start's questions as the program wires them: where the data is
// kept (15) and the smartphone mode (99). "Proceed" writes the start
// configuration, so that the next start of the program asks no more; a data
// root that cannot be written gives way to the user's documents folder; the
// answers go on with the first rider's question.

#include "app/program/answer_wiring.h"
#include "app/shell/page_controller.h"
#include "page_ports_fake.h"
#include "shell_test_support.h"


namespace {

// One start of the program on the test's folders, with the answer rows.
struct TProgramStart {
  explicit TProgramStart(const TStartEnvironment& environment)
      : startup(TStartupServices::of(context), environment),
        answers({context, pages, startup, [] { return qint64(1705311000000); }}) {
    pages.setPorts(&pagePorts);
    pages.initTabs();
  }
  ~TProgramStart() { mlog::prepareFree(); }

  // Window creation and first activation; the question it posts, if any.
  int activate() {
    EXPECT_TRUE(startup.FormCreate());
    TDisplayFacts display;
    display.workArea = QSize(1920, 1080);
    display.phone = phone;
    startup.FormActivate(display);
    return pendingQuestion();
  }
  int pendingQuestion() {
    if (!context.questions.processShowPending()) return 0;
    return context.questions.modalFollowUpYes();
  }
  QStringList log() const { return logMessages(mlog::filename()); }

  bool phone = false;
  TShellContext context;
  TGeometryStore store;
  TTabsFake tabs;
  TRecordingPagePorts pagePorts;
  TPageController pages{store, tabs, false};
  TStartupController startup;
  TAnswerWiring answers;
};

class FirstStartAnswers : public ShellStart {
protected:
  QString userRoot() const { return dir.path() + "/user/Documents/Spindora/"; }
  std::unique_ptr<TProgramStart> start() { return std::make_unique<TProgramStart>(environment); }
};

TEST_F(FirstStartAnswers, ProceedWritesTheStartConfigurationAndTheNextStartAsksNoMore) {
  {
    auto first = start();
    ASSERT_EQ(first->activate(), 15);
    first->context.questions.btQuestionYesClick();
    TConfigList saved;
    saved.read(dataRoot() + "Spindora.cfg");
    EXPECT_EQ(saved.getStringValue("ProgramDataDirectory", "", false), dataRoot());
    EXPECT_TRUE(QFile::exists(dataRoot() + "Spindora.sptc"));
    // The start goes on with the first rider.
    EXPECT_EQ(first->pendingQuestion(), 16);
  }
  auto second = start();
  EXPECT_EQ(second->activate(), 16) << "the second start asks for the first rider only";
  EXPECT_EQ(second->context.folders.appPathRef, dataRoot());
  EXPECT_TRUE(second->log().contains("Finished FormActivate (1)"));
}

TEST_F(FirstStartAnswers, AnUnwritableDataRootMovesToTheUserDocumentsForGood) {
  {
    auto first = start();
    ASSERT_EQ(first->activate(), 15);
    // Nothing can be written under the name of the start configuration.
    ASSERT_TRUE(QDir().mkpath(dataRoot() + "Spindora.cfg"));
    TFirstStartAnswers answers({first->context, first->startup, first->answers.ops(), dataRoot(),
                                userRoot(), {}, {}});
    answers.keepDataInProfilePath();
    EXPECT_EQ(first->context.folders.appPathRef, userRoot());
    TConfigList saved;
    saved.read(userRoot() + "Spindora.cfg");
    EXPECT_EQ(saved.getStringValue("ProgramDataDirectory", "", false), userRoot());
    EXPECT_EQ(first->startup.readIniPathFromRegistry(),
              userRoot());
    EXPECT_EQ(first->pendingQuestion(), 16);
  }
  auto second = start();
  EXPECT_EQ(second->activate(), 16);
  EXPECT_EQ(second->context.folders.appPathRef, userRoot());
}

TEST_F(FirstStartAnswers, SmartphoneModeComesFirstAndEitherAnswerGoesOnWithTheFirstRider) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Smartphone-Mode" : "Standard-Mode");
    QDir(dir.path() + "/home").removeRecursively();
    auto s = start();
    s->phone = true;
    ASSERT_EQ(s->activate(), 15);
    s->context.questions.btQuestionYesClick();
    ASSERT_EQ(s->pendingQuestion(), 99);
    yes ? s->context.questions.btQuestionYesClick() : s->context.questions.btQuestionNoClick();
    EXPECT_EQ(s->pendingQuestion(), 16);
    TConfigList saved;
    saved.read(dataRoot() + "Spindora.sptc");
    if (yes) {
      EXPECT_TRUE(saved.getBooleanValue("PhoneModeNew", false));
      EXPECT_FALSE(saved.getBooleanValue("ShowAllControls", true));
    } else {
      EXPECT_FALSE(saved.getBooleanValue("PhoneMode", true));
    }
  }
}

TEST_F(FirstStartAnswers, IndividualPathGoesOnUnlessTheFolderNeedsARestart) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart notice" : "empty folder");
    QDir(dir.path() + "/home").removeRecursively();
    auto s = start();
    ASSERT_EQ(s->activate(), 15);
    bool chosen = false;
    s->answers.ops().settings.btConfigProgramDataDirectoryClick = [&] {
      chosen = true;
      if (restart) s->context.questions.setModalFollowUpYes(118);
    };
    s->context.questions.btQuestionNoClick();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(s->pendingQuestion(), restart ? 0 : 16);
  }
}

}  // namespace
