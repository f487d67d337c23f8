// The save/open panel: walking folders, choosing and the one follow-up.

#include "app/library/save_open_panel.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a temporary folder tree and a panel whose hooks write into errors and okRuns, so
// results are read from these lists and from the grid.
class SaveOpenPanelTest : public ::testing::Test {
protected:
  SaveOpenPanelTest() {
    // Ends with a slash, so paths are made by plain joining.
    root = dir.path() + "/";
    for (const char* folder : {"trainings/2025", "data"}) QDir().mkpath(root + folder);
    // The dates in the names give the tests a known order, and note.txt has to be kept out by the
    // filter *.sptt.
    for (const char* file : {"trainings/a_20250101.sptt", "trainings/b_20250301.sptt",
                             "trainings/2025/c_20250201.sptt", "trainings/note.txt"}) {
      QFile f(root + file);
      // EXPECT and not ASSERT, because a fatal assertion returns from the function and can't be
      // used in a constructor.
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TSaveOpenHooks hooks;
    hooks.showError = [this](const QString& text) { errors << text; };
    hooks.drives = [] { return QStringList{"/"}; };
    hooks.dataRoot = [this] { return root + "data"; };
    hooks.trainingsFolder = [this] { return root + "trainings"; };
    panel = std::make_unique<TSaveOpenPanel>(hooks);
    // Folder and name are joined with a bar, so one comparison covers both, and the length of
    // okRuns tells how often a follow-up ran.
    panel->setOk(7, [this](const QString& folder, const QString& name) {
      okRuns << folder + "|" + name;
    });
    panel->setOk(11, [this](const QString& folder, const QString& name) {
      okRuns << folder + "|" + name;
    });
  }

  // The names in column 0.
  QStringList names() {
    QStringList result;
    for (int row = 0; row < panel->grid().rowCount(); ++row) result << panel->grid().cell(row, 0);
    return result;
  }
  // Opening only prepares the listing; runDeferred does the work that fills the grid. Tests that
  // look at rows need both steps, in this order.
  void open(TSaveOpenMode mode, const QString& folder, const QString& name, int ok, int cancel = 0) {
    panel->ShowSaveOpen(mode, "Title|second line", folder, name, "*.sptt", ok, cancel);
    ASSERT_TRUE(panel->runDeferred());
  }

  QTemporaryDir dir;
  QString root;
  QStringList errors;
  QStringList okRuns;
  // Declared last and so destroyed first, while the lists and the root that its hooks refer to
  // still exist.
  std::unique_ptr<TSaveOpenPanel> panel;
};

}  // namespace

TEST_F(SaveOpenPanelTest, TheGridIsFilledByTheWorkerNotByTheOpener) {
  panel->ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open Training", root + "trainings", "", "*.sptt",
                      11, 0);
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(panel->title, "Open Training");
  EXPECT_EQ(panel->grid().rowCount(), 0);
  EXPECT_TRUE(panel->runDeferred());
  // One opening leaves one piece of work; once it is done there is nothing more to run.
  EXPECT_FALSE(panel->runDeferred());
  EXPECT_EQ(panel->grid().columnCount(), 6);
  // Newest training first, the sub-folder before the files, no "..".
  EXPECT_EQ(names(), QStringList({root + "trainings/2025", "b_20250301.sptt", "a_20250101.sptt"}));
  // The 2 counts the two training files and not the sub-folder, although the grid has three rows.
  EXPECT_EQ(panel->grid().header(1), "Duration (2)");
  EXPECT_EQ(panel->grid().cell(1, 5), "Open");
}

TEST_F(SaveOpenPanelTest, OpeningATrainingFromASubFolderOffersTheWayBack) {
  open(TSaveOpenMode::OPENFILE, root + "trainings/2025", "", 11);
  EXPECT_EQ(names(), QStringList({"..", "c_20250201.sptt"}));
  // Row 0 is "..". Going up lists a new folder, which again waits for runDeferred.
  panel->activateRow(0);
  ASSERT_TRUE(panel->runDeferred());
  EXPECT_EQ(panel->folderLabel, root + "trainings");
  // Under code 11 the trainings folder is the top, so there is no way further up.
  EXPECT_FALSE(names().contains(".."));
  // Other codes show ".." in the trainings folder too.
  open(TSaveOpenMode::SAVEFILE, root + "trainings", "x.sptt", 7);
  EXPECT_TRUE(names().contains(".."));
  EXPECT_EQ(panel->grid().header(1), "FileCount (2)");
  // A folder shows the number of its files after "d-"; 2025 holds one.
  EXPECT_EQ(panel->grid().cell(names().indexOf(root + "trainings/2025"), 1), "d-1");
}

TEST_F(SaveOpenPanelTest, ASubFolderInTheNameSavesIntoANewSubFolder) {
  open(TSaveOpenMode::SAVEFILE, root + "trainings", "", 7);
  EXPECT_FALSE(panel->okEnabled);
  EXPECT_EQ(panel->okCaption, "Select Directory");
  // Both kinds of slash divide the name: new and deeper become folders under trainings, and
  // Ride.sptt remains as the file name.
  panel->setFilename("new/deeper\\Ride.sptt");
  EXPECT_TRUE(panel->okEnabled);
  EXPECT_EQ(panel->okCaption, "Save Result");
  panel->btSaveOpenOKClick();
  // The follow-up gets the folder with a slash at its end, whereas folderLabel is shown without
  // one.
  EXPECT_EQ(okRuns, QStringList{root + "trainings/new/deeper/|Ride.sptt"});
  EXPECT_TRUE(QFileInfo(root + "trainings/new/deeper").isDir());
  EXPECT_FALSE(panel->visible);
}

TEST_F(SaveOpenPanelTest, UnsafeNamesAreFixedBeforeTheFollowUp) {
  open(TSaveOpenMode::SAVEFILE, root + "trainings", "Ride: 1?*.sptt", 7);
  panel->btSaveOpenOKClick();
  ASSERT_EQ(okRuns.size(), 1);
  // Takes what follows the bar. The folder is left out because on Windows its path has a colon of
  // its own.
  const QString name = okRuns[0].section('|', 1);
  EXPECT_FALSE(name.contains(':'));
  EXPECT_FALSE(name.contains('?'));
  EXPECT_FALSE(name.contains('*'));
  EXPECT_TRUE(name.endsWith(".sptt")) << name.toStdString();
}

TEST_F(SaveOpenPanelTest, OnePressRunsOneFollowUp) {
  open(TSaveOpenMode::SAVEFILE, root + "trainings", "a.sptt", 7);
  panel->btSaveOpenOKClick();
  // The first press uses up the follow-up, so neither a second press nor a cancel after it may run
  // anything.
  panel->btSaveOpenOKClick();
  panel->btSaveOpenCancelClick();
  EXPECT_EQ(okRuns.size(), 1);
  // A code nobody registered runs the common steps only.
  open(TSaveOpenMode::SAVEFILE, root + "trainings", "a.sptt", 99, 98);
  panel->btSaveOpenCancelClick();
  EXPECT_FALSE(panel->visible);
  EXPECT_EQ(okRuns.size(), 1);
}

TEST_F(SaveOpenPanelTest, TheSameRowTwiceIsRefusedOnce) {
  open(TSaveOpenMode::OPENFILE, root + "trainings", "", 11);
  const int file = names().indexOf("a_20250101.sptt");
  EXPECT_TRUE(panel->sgSaveOpenSelectCell(file));
  EXPECT_EQ(panel->filename, "a_20250101.sptt");
  // Choosing the row that is already chosen is refused once and then accepted again, so the
  // answers alternate: true, false, true.
  EXPECT_FALSE(panel->sgSaveOpenSelectCell(file));
  EXPECT_TRUE(panel->sgSaveOpenSelectCell(file));
  // A double click on a file row with a name runs OK.
  panel->activateRow(file);
  EXPECT_EQ(okRuns, QStringList{root + "trainings/|a_20250101.sptt"});
}

TEST_F(SaveOpenPanelTest, ChoosingAFolderHandsOnTheParentForDotDot) {
  panel->ShowSaveOpen(TSaveOpenMode::SELECTDIR, "Folder", root + "trainings/2025", "", "", 6, 0);
  ASSERT_TRUE(panel->runDeferred());
  ASSERT_EQ(names().first(), "..");
  QString chosen;
  // Code 6 gets its follow-up after the panel was opened, which works because it is needed only
  // when OK is pressed.
  panel->setOk(6, [&chosen](const QString& folder, const QString&) { chosen = folder; });
  panel->sgSaveOpenSelectCell(0);
  panel->btSaveOpenOKClick();
  // The panel was opened in trainings/2025 with ".." chosen, so the folder handed on is the parent
  // itself and not a path ending in "..".
  EXPECT_EQ(chosen, root + "trainings/");
  // A missing folder to choose is made.
  panel->ShowSaveOpen(TSaveOpenMode::SELECTDIR, "Folder", root + "made/here", "", "", 6, 0);
  // Made by ShowSaveOpen itself: the folder exists before runDeferred is called.
  EXPECT_TRUE(QFileInfo(root + "made/here").isDir());
}

TEST_F(SaveOpenPanelTest, AFolderThatCannotBeListedIsReportedAndTheGridStays) {
  open(TSaveOpenMode::OPENFILE, root + "trainings", "", 11);
  const QStringList before = names();
  // note.txt exists but is a file, so listing it as a folder fails. The call goes straight to the
  // listing and needs no runDeferred.
  panel->doDisplaySaveOpenGrid(root + "trainings/note.txt");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can´t open the following path: " + root + "trainings/note.txt"))
      << errors[0].toStdString();
  EXPECT_EQ(names(), before);
  // The last selection may move only after a listing worked, or the panel would show the rows of
  // one folder and remember another.
  EXPECT_EQ(panel->saveOpenLastSelection, root + "trainings");
}

// The window makes room before anything of the panel shows: the exercise
// panel above it beside every save and choice, not beside opening a
// training; codes of other openers leave it alone.
TEST(SaveOpenPanelOpening, TheWindowMakesRoomFirstWithTheExercisePanelByTheOkCode) {
  QStringList steps;
  TSaveOpenHooks hooks;
  hooks.drives = [] { return QStringList{"/"}; };
  // Both hooks write into the same list, which makes their order visible; with two lists only the
  // calls themselves could be checked.
  hooks.opening = [&steps](int ok) { steps << "opening " + QString::number(ok); };
  hooks.panelShown = [&steps](bool open) { steps << (open ? "shown" : "closed"); };
  TSaveOpenPanel panel(hooks);
  panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open Training", QDir::tempPath(), "", "*.sptt", 11, 0);
  EXPECT_EQ(steps, QStringList({"opening 11", "shown"}));

  const struct {
    int ok;
    // Three answers are possible: true shows the exercise panel, false hides it, and nullopt
    // leaves it as it is.
    std::optional<bool> shown;
  } cases[] = {{5, std::nullopt}, {6, true},  {7, true},  {8, true},  {10, true},          {11, false},
               {12, std::nullopt}, {15, std::nullopt}, {16, true}, {18, true}, {19, std::nullopt},
               {21, true}, {26, true}, {27, true}, {28, std::nullopt}};
  // Optionals are compared with optionals, so a false where nullopt is expected counts as a
  // failure. For code 5 the answer must be nullopt, for 11 a real false.
  for (const auto& c : cases) EXPECT_EQ(TSaveOpenPanel::exercisePanelShown(c.ok), c.shown) << c.ok;
}
