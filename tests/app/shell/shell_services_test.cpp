/*
 * Exercises the shell's services for keeping the system awake, the busy cursor, file dialogs, the
 * version text and pending events. A test puts the paths to be "chosen" into the scripted dialogs,
 * calls the service, then compares its result and the arguments the dialogs recorded. Effects on
 * state are read from the context's flags, which the services share with the test, and from a
 * counting keep-awake backend. The log is opened before each fixture test and ended after it. The
 * filter conversion is a free function and is tested without the fixture.
 */
#include "app/shell/shell_services.h"

#include "shell_test_support.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/system_critical.h"

#include <QWidget>

namespace {

// Answers every dialog with what the test set; records the last call.
class ScriptedDialogs : public TFileDialogs {
public:
  QString saveFile(QWidget*, const QString&, const QString& folder, const QString& filter,
                   const QString& defaultName) override {
    lastFolder = folder;
    lastFilter = filter;
    lastDefaultName = defaultName;
    // value(0) gives an empty string for an empty list, so a cancelled dialog needs no check of
    // its own.
    return chosen.value(0);
  }
  QStringList openFiles(QWidget*, const QString&, const QString& folder, const QString&,
                        bool multiple) override {
    lastFolder = folder;
    lastMultiple = multiple;
    // The list is returned whole even when multiple is false, so a test for a single file must set
    // just one.
    return chosen;
  }
  QString selectDirectory(QWidget*, const QString&, const QString& folder) override {
    lastFolder = folder;
    return chosen.value(0);
  }
  QStringList chosen;  // empty: cancelled
  QString lastFolder, lastFilter, lastDefaultName;
  bool lastMultiple = false;
};

class ShellServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20240115_0930_Spindora.log",
               "1010", false);
  }
  void TearDown() override { mlog::prepareFree(); }
  QStringList log() const { return logMessages(dir.path() + "/20240115_0930_Spindora.log"); }

  QTemporaryDir dir;
  TShellContext context;
  ScriptedDialogs dialogs;
  QWidget window;
  // keepAwake takes ownership through the unique_ptr below; this pointer is kept only to read the
  // counters and must not be deleted. It has to be declared before keepAwake, which is initialized
  // from it.
  TCountingKeepAwake* backend = new TCountingKeepAwake;
  TSystemCritical keepAwake{std::unique_ptr<TKeepAwakeBackend>(backend)};
  // Last, because it is built from the members above and so is destroyed before them.
  TShellServices services{context.shell, context.start, keepAwake, dialogs, &window};
};

}  // namespace

TEST_F(ShellServicesTest, IdleModeSwitchesKeepAwakeAndLogs) {
  services.changeIdleMode(true);
  EXPECT_TRUE(context.shell.isIdleDeactivated);
  EXPECT_TRUE(keepAwake.isCritical());
  EXPECT_TRUE(backend->critical);
  services.changeIdleMode(false);
  EXPECT_FALSE(context.shell.isIdleDeactivated);
  EXPECT_FALSE(backend->critical);
  // One call per switch: a repeated call to the backend would fail here even if the final state
  // were right.
  EXPECT_EQ(backend->onCalls, 1);
  EXPECT_EQ(backend->offCalls, 1);
  // Compared with the complete log, so an additional message would fail the test too.
  const QStringList expected{"Change IdleMode: true", "Change IdleMode: false"};
  EXPECT_EQ(log(), expected);
}

TEST_F(ShellServicesTest, BusyCursorIsNotCounted) {
  services.showHourglass();
  EXPECT_TRUE(context.shell.doShowHourGlass);
  EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
  // Two shows and one hide must end with the arrow. Qt's application-wide override cursors are
  // stacked and would need a second restore.
  services.showHourglass();
  services.hideHourglass();
  EXPECT_FALSE(context.shell.doShowHourGlass);
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ShellServicesTest, BusyCursorWithoutWindowOnlyKeepsTheFlag) {
  // With a null window there is no cursor to set, but the flag must still follow both calls.
  TShellServices headless(context.shell, context.start, keepAwake, dialogs, nullptr);
  headless.showHourglass();
  EXPECT_TRUE(context.shell.doShowHourGlass);
  headless.hideHourglass();
  EXPECT_FALSE(context.shell.doShowHourGlass);
}

TEST_F(ShellServicesTest, OpenDialogJoinsChosenFilesInTheirOrder) {
  struct Case {
    QStringList chosen;
    bool multiple;
    QString result;
  };
  // The paths are joined with "|" in the order given: c, a, b stays c, a, b and isn't sorted.
  // Cancelling gives an empty string in both modes.
  const Case cases[] = {
      {{}, true, ""},
      {{}, false, ""},
      {{"/m/a.mp3"}, true, "/m/a.mp3"},
      {{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"}, true, "/m/c.mp3|/m/a.mp3|/m/b.mp3"},
  };
  for (const Case& c : cases) {
    dialogs.chosen = c.chosen;
    EXPECT_EQ(services.showOpenFileDialog("Open", "/start", "Audio|*.mp3", c.multiple), c.result);
    EXPECT_EQ(dialogs.lastFolder, "/start");
    EXPECT_EQ(dialogs.lastMultiple, c.multiple);
  }
}

TEST_F(ShellServicesTest, FolderDialogKeepsTheStartFolderOnlyWhenAsked) {
  dialogs.chosen = {};
  // With true, cancelling returns the start folder; with false it returns an empty string. A
  // folder really chosen wins over the start folder.
  EXPECT_EQ(services.showSelectDirectoryDialog("Folder", "/start/here", true), "/start/here");
  EXPECT_EQ(services.showSelectDirectoryDialog("Folder", "/start/here", false), "");
  dialogs.chosen = {"/chosen"};
  EXPECT_EQ(services.showSelectDirectoryDialog("Folder", "/start/here", true), "/chosen");
}

TEST_F(ShellServicesTest, SaveDialogPassesItsStartAndGivesEmptyWhenCancelled) {
  dialogs.chosen = {};
  EXPECT_EQ(services.showSaveFileDialog("Save", "/out", "CSV|*.csv", "ride.csv"), "");
  EXPECT_EQ(dialogs.lastDefaultName, "ride.csv");
  dialogs.chosen = {"/out/ride.csv"};
  EXPECT_EQ(services.showSaveFileDialog("Save", "/out", "CSV|*.csv", "ride.csv"), "/out/ride.csv");
}

TEST(FileFilterTest, StoredFiltersBecomeQtFilters) {
  struct Case {
    QString stored;
    QString qt;
  };
  // Stored filters alternate label and patterns, separated by "|". "Media|*.mp3;*.mp4|All|*.*"
  // becomes two Qt filters joined by ";;", with spaces between the patterns. A text without "|"
  // stays as it is. The label "ERG-Files (*.erg)" already ends in its Qt pattern, so nothing is
  // added, while "(*.gpx;*.zip)" differs from the Qt form and gets a second bracket.
  const Case cases[] = {
      {"Workouts|*.sptx", "Workouts (*.sptx)"},
      {"Media|*.mp3;*.mp4|All|*.*", "Media (*.mp3 *.mp4);;All (*.*)"},
      {"*.gpx", "*.gpx"},
      {"ERG-Files (*.erg)|*.erg", "ERG-Files (*.erg)"},
      {"GPX (*.gpx;*.zip)|*.gpx;*.zip", "GPX (*.gpx;*.zip) (*.gpx *.zip)"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(toQtFileFilter(c.stored), c.qt) << c.stored.toStdString();
}

TEST_F(ShellServicesTest, ProgramVersionLeavesOutBuildLetterA) {
  // The context starts with build letter b, which is shown; the letter a below is dropped.
  EXPECT_EQ(services.getProgramVersion(), "2.3.48b");
  context.start.versionBuild = "a";
  EXPECT_EQ(services.getProgramVersion(), "2.3.48");
}

TEST_F(ShellServicesTest, ProcessMessagesRunsPendingWork) {
  bool ran = false;
  // Queued, so the lambda waits in the event queue; a direct call would set ran before
  // processMessages() had done anything.
  QMetaObject::invokeMethod(&window, [&] { ran = true; }, Qt::QueuedConnection);
  TShellServices::processMessages();
  EXPECT_TRUE(ran);
  // No key is held in a headless run.
  EXPECT_FALSE(TShellServices::isControlKeyPressed());
  EXPECT_FALSE(TShellServices::isAltKeyPressed());
}
