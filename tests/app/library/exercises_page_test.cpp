// The workouts page: the grid on its page, the count in the header, and
// Choose or a double click loading the row's workout.

#include "app/library/exercise_filter_bar.h"
#include "app/library/exercise_info_panel.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "library_fixtures.h"
#include "model/rider/rider.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QProcess>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

QString headerOf(TExercisesPage& page) {
  return page.view()->model()->headerData(0, Qt::Horizontal).toString();
}

QStringList itemsOf(const QComboBox* choice) {
  QStringList items;
  for (int i = 0; i < choice->count(); ++i) items << choice->itemText(i);
  return items;
}

// Names of the rows the grid shows.
QStringList shownNames(TExercisesPage& page) {
  QStringList names;
  for (int row = 0; row < page.model().rowCount(); ++row)
    if (!page.view()->isRowHidden(row)) names << page.model().cell(row, kColName);
  return names;
}

// The page wired to the library and the loader as the program wires them.
class WiredPage {
public:
  explicit WiredPage(const LibraryFolders& folders) : library(folders.settings()) {
    TLoaderHooks loaderHooks;
    loaderHooks.rideRunning = [this] { return riding; };
    loaderHooks.showError = [this](const QString& text) { errors << text; };
    loader = std::make_unique<TExerciseLoader>(library, loaderHooks);
    TLibraryHooks hooks;
    hooks.rideRunning = [this] { return riding; };
    hooks.rememberCurrent = [this] {
      return loader->exercise() ? loader->exercise()->filename : QString();
    };
    hooks.freeExercise = [this] { loader->freeExercise(); };
    hooks.reloadRemembered = [this](const QString& file) {
      loader->readExerciseFromFilename(file, "All", false, TLoadFlags{});
    };
    library.setHooks(hooks);
    widget.resize(1200, 700);
    page = std::make_unique<TExercisesPage>(library, *loader, &widget);
    TExercisesPageHooks pageHooks;
    pageHooks.selectDirectory = [this](const QString& title, const QString& start) {
      dialogs << title + "|" + start;
      return dialogAnswer;
    };
    pageHooks.showEditorSelector = [this] { ++editorOpened; };
    pageHooks.showInfo = [this](const QString& text) { infos << text; };
    page->setHooks(pageHooks);
    library.readAllExercises();
    page->refresh();
  }

  QString codeOf(const QString& code) const {
    for (int i = 0; i < library.list().count(); ++i)
      if (library.list()[i]->code == code) return QString::number(i);
    return QString();
  }

  TExerciseLibrary library;
  std::unique_ptr<TExerciseLoader> loader;
  QWidget widget;
  std::unique_ptr<TExercisesPage> page;
  bool riding = false;
  QStringList errors, infos, dialogs;
  QString dialogAnswer;
  int editorOpened = 0;
};

// The height the header and the shown rows take in the grid.
int shownRowsHeight(const TGridView& view) {
  int height = view.horizontalHeader()->height();
  for (int row = 0; row < view.model()->rowCount(); ++row)
    if (!view.isRowHidden(row)) height += view.rowHeight(row);
  return height;
}

}  // namespace

TEST(ExercisesPage, TheGridFillsItsPageAndChooseLoadsTheRow) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  folders.add("data/myExercises", "Mine.sptx", "mine");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  TExerciseLoader loader(library);
  QWidget page;
  page.resize(1200, 600);
  TExercisesPage exercises(library, loader, &page);
  loader.setSelectGridRow([&exercises](int row) { exercises.selectRow(row); });
  exercises.refresh();
  EXPECT_EQ(exercises.view()->model()->headerData(0, Qt::Horizontal).toString(), "Name (3)");
  // A rebuild held back during a ride runs when the page is opened.
  folders.add("data/myExercises", "Later.sptx", "late");
  library.updateExerciseList = true;
  page.show();
  EXPECT_FALSE(library.updateExerciseList);

  TGridView* view = exercises.view();
  EXPECT_EQ(view->objectName(), "sgExercises");
  EXPECT_EQ(view->geometry(), QRect(10, 168, 1180, 422));  // below the page's controls and filter rows
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Name (4)");
  for (int hidden : {kColGroup, kColContent, kColCode, kColGridCode})
    EXPECT_TRUE(view->isColumnHidden(hidden)) << hidden;
  EXPECT_FALSE(view->isColumnHidden(kColChoose));

  // Four rows leave most of the page empty: the hint shows under them.
  ASSERT_TRUE(exercises.infoLabel()->isVisible());
  EXPECT_EQ(exercises.infoLabel()->text(), "This are all exercises fitting to the current filter.");
  EXPECT_GT(exercises.infoLabel()->y(), view->y() + 4 * 60);

  const auto rowOf = [&library](const QString& code) {
    for (int i = 0; i < library.list().count(); ++i)
      if (library.list()[i]->code == code) return i;
    return -1;
  };
  const int alpha = rowOf("alph");
  emit view->clicked(view->model()->index(alpha, kColName));
  EXPECT_EQ(loader.exercise(), nullptr);  // only the Choose picture loads
  emit view->clicked(view->model()->index(alpha, kColChoose));
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_EQ(loader.exercise()->code, "alph");
  EXPECT_EQ(view->selectedRow(), alpha);
  emit view->doubleClicked(view->model()->index(rowOf("mine"), kColType));
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_EQ(loader.exercise()->code, "mine");
}

// The layout moves and sizes the grid on its own (a zoom change does, with
// the page's size unchanged): the hint under the short list follows the
// grid's new height, goes when the rows fill most of it and comes back.
TEST(ExercisesPage, TheHintUnderAShortListFollowsTheGridTheLayoutPlaced) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  folders.add("data/myExercises", "Mine.sptx", "mine");
  WiredPage wired(folders);
  wired.widget.show();
  TGridView* view = wired.page->view();
  QLabel* hint = wired.page->infoLabel();
  ASSERT_TRUE(hint->isVisible());
  const int rows = shownRowsHeight(*view);

  struct Case {
    const char* what;
    int gridHeight;
    bool shown;
  };
  for (const Case& c : {Case{"a smaller grid", rows * 3, true}, Case{"rows fill most of it", rows + 20, false},
                        Case{"a larger grid again", rows * 5, true}}) {
    SCOPED_TRACE(c.what);
    view->setGeometry(10, 200, 900, c.gridHeight);
    wired.page->placeOverGrid();
    ASSERT_EQ(hint->isVisible(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(hint->geometry(), QRect(20, 200 + rows + 5, 870, c.gridHeight - rows - 10));
  }
}

// The page shows before the layout gives the grid its place (the page's
// first opening: the grid still at the size it was made with, its rows
// filling it): the hint under the short list comes once the grid has its
// height, with no call of the layout's.
TEST(ExercisesPage, TheHintComesWhenTheGridTakesItsHeightAfterThePageShowed) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  folders.add("data/myExercises", "Mine.sptx", "mine");
  WiredPage wired(folders);
  wired.widget.show();
  TGridView* view = wired.page->view();
  QLabel* hint = wired.page->infoLabel();
  view->setGeometry(10, 200, 250, 100);
  wired.page->placeOverGrid();
  ASSERT_FALSE(hint->isVisible()) << "the rows fill the small grid";
  view->setGeometry(10, 200, 900, 450);
  EXPECT_TRUE(hint->isVisible());
  const int rows = shownRowsHeight(*view);
  EXPECT_EQ(hint->geometry(), QRect(20, 200 + rows + 5, 870, 450 - rows - 10));
}

TEST(ExercisesPage, TheTypeChoiceFiltersTheGridAndTakesBackAFilterThatLeavesNoRow) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Ramp check.sptx", "rmp1", "vo2-30on-20off-x16x3.zwo",
              false, false, 6, [](TExercise& e) { e.exerciseType = TExerciseType::TEST; });
  folders.add("app/exercises/noMedia", "Steady.sptx", "st01");
  folders.add("data/myExercises", "Base.sptx", "", "vo2-30on-20off-x16x3.zwo", false, false, 6,
              [](TExercise& e) { e.plan = "Plan 2"; });
  folders.add("data/myExercises", "Mine.sptx", "");
  folders.add("data/downloads/exercises", "Together.sptx", "q123");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  QComboBox* choice = page.typeChoice();
  EXPECT_EQ(choice->objectName(), "cbExercisesType");
  EXPECT_EQ(itemsOf(choice), QStringList({"all", "My", "FTP-Tests", "Structured",
                                           "Real Course (GPX)", "Group-Sessions", "Favorits",
                                           "Plan 2"}));
  EXPECT_EQ(headerOf(page), "Name (6)");

  choice->setCurrentIndex(2);  // FTP tests
  EXPECT_EQ(shownNames(page), QStringList{"Ramp check"});
  EXPECT_EQ(headerOf(page), "Name (1/6)");
  choice->setCurrentIndex(5);  // group sessions
  EXPECT_EQ(shownNames(page), QStringList{"Together"});
  choice->setCurrentIndex(7);  // the plan
  EXPECT_EQ(shownNames(page), QStringList{"Base"});
  // Another fill of the grid (a workout was saved) keeps the plan chosen.
  page.refreshExerciseGrid();
  EXPECT_EQ(choice->currentIndex(), 7);
  EXPECT_EQ(shownNames(page), QStringList{"Base"});
  EXPECT_TRUE(wired.infos.isEmpty());

  // No route workout: the filter goes, the rider is told, the choice shows "all".
  for (int noRows : {4, 6}) {  // routes; favourites nobody marked
    wired.infos.clear();
    choice->setCurrentIndex(noRows);
    EXPECT_EQ(choice->currentIndex(), 0) << noRows;
    EXPECT_EQ(headerOf(page), "Name (6)") << noRows;
    EXPECT_EQ(wired.infos, QStringList{"No fitting exercise found. You can create also your own workouts \"create new workout\"."}) << noRows;
  }
  // A rebuilt library starts at "all".
  choice->setCurrentIndex(1);  // own workouts; the plan's workout is grouped by its plan
  EXPECT_EQ(shownNames(page), QStringList{"Mine"});
  wired.library.readAllExercises();
  page.refresh();
  EXPECT_EQ(choice->currentIndex(), 0);
  EXPECT_EQ(headerOf(page), "Name (6)");
}

TEST(ExercisesPage, CtrlOnNewWorkoutReadsAChosenFolderAndTheLoadedWorkoutStaysLoaded) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  QDir().mkpath(folders.path("elsewhere/sub"));
  folders.add("elsewhere/sub", "Beta.sptx", "beta");
  folders.add("elsewhere", "Gamma.sptx", "gamm");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  EXPECT_EQ(page.newButton()->objectName(), "btExerciseNew");
  EXPECT_EQ(page.newButton()->text(), "Create new workout");
  wired.loader->readExercise(wired.codeOf("alph"));
  ASSERT_NE(wired.loader->exercise(), nullptr);
  const QString alpha = wired.loader->exercise()->filename;

  // A plain click is the editor's; a cancelled folder choice changes nothing.
  page.btExerciseNewClick(Qt::NoModifier);
  EXPECT_EQ(wired.editorOpened, 1);
  EXPECT_TRUE(wired.dialogs.isEmpty());
  page.btExerciseNewClick(Qt::ControlModifier);
  EXPECT_EQ(wired.dialogs, QStringList{"Choose a folder to read workouts|" + wired.library.exercisePath3});
  EXPECT_EQ(headerOf(page), "Name (2)");

  wired.dialogAnswer = folders.path("elsewhere");
  page.btExerciseNewClick(Qt::ControlModifier);
  EXPECT_EQ(headerOf(page), "Name (2)");
  EXPECT_EQ(shownNames(page), QStringList({"Gamma", "Beta"}));
  EXPECT_EQ(page.model().cell(1, kColGroup), "My\\sub");
  // The workout loaded before is still loaded, now from its file.
  ASSERT_NE(wired.loader->exercise(), nullptr);
  EXPECT_EQ(wired.loader->exercise()->filename, alpha);
  EXPECT_EQ(wired.library.list().indexOf(wired.loader->exercise()), -1);

  // With Alt the whole library comes back, the loaded workout its entry again.
  page.btExerciseNewClick(Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(wired.dialogs.size(), 2);
  EXPECT_EQ(headerOf(page), "Name (2)");
  EXPECT_EQ(shownNames(page), QStringList({"Free Training", "Alpha"}));
  ASSERT_NE(wired.loader->exercise(), nullptr);
  EXPECT_EQ(wired.library.list().indexOf(wired.loader->exercise()), 1);

  // Row 0 of a folder's list is a workout file, not the free training.
  page.btExerciseNewClick(Qt::ControlModifier);
  wired.loader->readExercise("0");
  ASSERT_NE(wired.loader->exercise(), nullptr);
  EXPECT_EQ(wired.loader->exercise()->name, "Gamma");
  EXPECT_FALSE(wired.loader->simpleExercise);

  // During a ride the rider is told to stop it first; nothing is asked or read.
  wired.riding = true;
  page.btExerciseNewClick(Qt::ControlModifier);
  page.btExerciseNewClick(Qt::NoModifier);
  EXPECT_EQ(wired.errors, QStringList({"Please stop the running trainings first",
                                       "Please stop the running trainings first"}));
  EXPECT_EQ(wired.dialogs.size(), 3);
  EXPECT_EQ(wired.editorOpened, 1);
  EXPECT_FALSE(wired.library.readExercisesFromFolder(folders.path("elsewhere")));
  EXPECT_EQ(wired.library.list().count(), 2);
}

TEST(ExercisesPage, TheMediaChoiceShowsTheRowsWithThatMediaAndTheirVariant) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Plain.sptx", "pl01");
  folders.add("app/exercises/noMedia", "Ramp check.sptx", "rmp1", "vo2-30on-20off-x16x3.zwo",
              false, false, 6, [](TExercise& e) { e.exerciseType = TExerciseType::TEST; });
  folders.add("data/downloads/exercises", "Tunes.sptx", "tu01", "around-80-pct.zwo", true);
  WiredPage wired(folders);
  // The catalogue offers "Plain" with music, not yet downloaded.
  class TCatalogueEntry : public TDisplayExerciseBase {
  public:
    int getDuration() const override { return 1800; }
  };
  auto* download = new TCatalogueEntry;
  download->code = "pl01";
  download->name = "Plain";
  download->containsAudio = true;
  wired.library.list()[int(wired.codeOf("pl01").toInt())]->put(download);
  TExercisesPage& page = *wired.page;
  page.refresh();
  QComboBox* media = page.mediaChoice();
  EXPECT_EQ(media->objectName(), "cbExercisesMedia");
  EXPECT_EQ(itemsOf(media), QStringList({"all", "with music", "with video", "with video and music"}));
  const auto picture = [&](const QString& code) {
    return page.model().picture(wired.codeOf(code).toInt(), kColChoose);
  };
  EXPECT_EQ(picture("pl01"), "Choose");

  media->setCurrentIndex(1);
  EXPECT_EQ(shownNames(page), QStringList({"Tunes", "Plain"}));
  EXPECT_EQ(headerOf(page), "Name (2/4)");
  EXPECT_EQ(wired.library.currContentType, TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO);
  EXPECT_EQ(picture("pl01"), "Download");
  EXPECT_EQ(picture("tu01"), "Choose");

  // The tests have no music: the media filter gives way and the rider is told.
  page.typeChoice()->setCurrentIndex(2);
  EXPECT_EQ(shownNames(page), QStringList{"Ramp check"});
  EXPECT_EQ(media->currentIndex(), 0);
  EXPECT_EQ(wired.infos, QStringList{"The FTP-Tests have no backgound music and/or video. So we removed this filter."});
  EXPECT_EQ(picture("pl01"), "Choose");
  page.typeChoice()->setCurrentIndex(0);

  // No video anywhere: the filter is taken back, rows and pictures show all.
  wired.infos.clear();
  media->setCurrentIndex(2);
  EXPECT_EQ(media->currentIndex(), 0);
  EXPECT_EQ(headerOf(page), "Name (4)");
  EXPECT_EQ(wired.library.currContentType, TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
  EXPECT_EQ(picture("pl01"), "Choose");
  EXPECT_EQ(wired.infos.size(), 1);
}

namespace {

class TOffer : public TDisplayExerciseBase {
public:
  int getDuration() const override { return 1800; }
};

int rowNamed(TExercisesPage& page, const QString& name) {
  for (int row = 0; row < page.model().rowCount(); ++row)
    if (page.model().cell(row, kColName) == name) return row;
  return -1;
}

}  // namespace

TEST(ExercisesPage, TheInfoPanelOpensUnderTheRowMovesAndCloses) {
  LibraryFolders folders;
  for (const char* name : {"Alpha.sptx", "Bravo.sptx", "Charlie.sptx"})
    folders.add("data/myExercises", name, QString(name).left(2).toLower() + "01");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  const int rows = page.model().rowCount();
  const int alpha = rowNamed(page, "Alpha");
  const QString count = headerOf(page);
  page.sgExercisesCellClick(alpha, kColName);
  ASSERT_EQ(page.detailRow(), alpha + 1);
  EXPECT_EQ(headerOf(page), count);  // detail rows are no workouts
  EXPECT_EQ(page.model().rowCount(), rows + page.detailRowCount());
  EXPECT_FALSE(page.infoPanel()->isHidden());
  // The detail rows copy their row, so filters treat them alike.
  EXPECT_EQ(page.model().cell(alpha + 1, kColGridCode), page.model().cell(alpha, kColGridCode));
  // Its own row again: closed.
  page.sgExercisesCellClick(alpha, kColName);
  EXPECT_EQ(page.detailRow(), -1);
  EXPECT_EQ(page.model().rowCount(), rows);
  EXPECT_TRUE(page.infoPanel()->isHidden());
  // Another row below the open panel: the panel moves under it.
  page.sgExercisesCellClick(alpha, kColName);
  const int charlieShown = rowNamed(page, "Charlie");
  page.sgExercisesCellClick(charlieShown, kColName);
  const int charlie = rowNamed(page, "Charlie");
  EXPECT_EQ(charlie, charlieShown - 4);
  EXPECT_EQ(page.detailRow(), charlie + 1);
  EXPECT_EQ(page.model().rowCount(), rows + page.detailRowCount());
  EXPECT_EQ(page.infoPanel()->info().gridCode, page.model().cell(charlie, kColGridCode));
  // Any filter change closes the panel first.
  page.durationClick(TDurationButton::min45);
  EXPECT_EQ(page.detailRow(), -1);
  EXPECT_EQ(page.model().rowCount(), rows);
}

// On a low page the panel is taller than the room under its workout's row:
// the grid scrolls on until the whole panel lies in its view.
TEST(ExercisesPage, TheInfoPanelOfALowPageLiesWholeInTheGridsView) {
  LibraryFolders folders;
  for (const char* name : {"Alpha.sptx", "Bravo.sptx", "Charlie.sptx"})
    folders.add("data/myExercises", name, QString(name).left(2).toLower() + "01");
  WiredPage wired(folders);
  wired.widget.resize(1200, 480);
  wired.widget.show();
  QApplication::processEvents();
  TExercisesPage& page = *wired.page;
  QWidget* viewport = page.view()->viewport();
  const int alpha = rowNamed(page, "Alpha");
  const auto rowRect = [&page](int row) { return page.view()->visualRect(page.view()->model()->index(row, 0)); };
  // The panel under the row would end below the view.
  ASSERT_GT(rowRect(alpha).bottom() + 1 + 240, viewport->height());
  page.sgExercisesCellClick(alpha, kColName);
  QApplication::processEvents();
  ASSERT_FALSE(page.infoPanel()->isHidden());
  const QRect panel = page.infoPanel()->geometry();
  EXPECT_GE(panel.top(), 0);
  EXPECT_LE(panel.bottom(), viewport->height() - 1) << "the panel ends at " << panel.bottom() << " in a view "
                                                    << viewport->height() << " high";
  // A high page keeps the workout's row above its panel.
  page.sgExercisesCellClick(alpha, kColName);
  wired.widget.resize(1200, 900);
  QApplication::processEvents();
  page.sgExercisesCellClick(alpha, kColName);
  QApplication::processEvents();
  const int shown = rowNamed(page, "Alpha");
  EXPECT_GE(rowRect(shown).top(), 0);
  EXPECT_EQ(page.infoPanel()->y(), rowRect(shown).bottom() + 1);
}

TEST(ExercisesPage, ThePictureOfTheNewestFetchWins) {
  LibraryFolders folders;
  WiredPage wired(folders);
  TExerciseInfoPanel& panel = *wired.page->infoPanel();
  TExerciseInfoView view;
  view.pictureUrl = "http://127.0.0.1:9/first.jpg";
  panel.showInfo(view);
  view.pictureUrl = "http://127.0.0.1:9/second.jpg";
  panel.showInfo(view);
  ASSERT_EQ(panel.downloadImageIndex(), 2);
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The answers arrive in reverse order: the newer one stays.
  panel.pictureArrived(2, png, "second");
  panel.pictureArrived(1, png, "first");
  EXPECT_EQ(panel.shownPicture(), "second");
  // A broken answer is logged and changes nothing.
  panel.pictureArrived(2, "not a picture", "broken");
  EXPECT_EQ(panel.shownPicture(), "second");
}

TEST(ExercisesPage, OpeningDownloadingAndTheRefreshAfterADownload) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Mine.sptx", "mi01");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  std::vector<TDisplayExerciseBase*> downloads;
  TExercisesPageHooks hooks = page.pageHooks();
  hooks.startWorkoutDownload = [&downloads](TDisplayExerciseBase& v) { downloads.push_back(&v); };
  hooks.showVideos = [] { return false; };
  page.setHooks(hooks);
  auto* offer = new TOffer;
  offer->code = "dn07";
  offer->name = "Offered";
  offer->containsAudio = true;
  offer->group = "freeAudio\\Road";
  wired.library.list().addEntry(offer);
  page.refresh();
  const QString code = wired.codeOf("dn07");
  const int row = rowNamed(page, "Offered");
  ASSERT_GE(row, 0);
  // One download only: it starts at once (the recording port takes it).
  page.sgExercisesCellClick(row, kColChoose);
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0], offer);
  EXPECT_EQ(wired.loader->exercise(), nullptr);
  // The port finishes it: the downloaded workout takes the entry's slot.
  const QString saved = folders.add("data/downloads/exercises", "Offered.sptx", "dn07",
                                    "vo2-30on-20off-x16x3.zwo", true, false);
  QString downloadSPTXFilename = folders.path("data/downloads/exercises/Offered.sptx");
  page.updateExerciseGrid(offer, downloadSPTXFilename);
  EXPECT_EQ(downloadSPTXFilename, code + "-A");
  EXPECT_EQ(page.model().picture(row, kColChoose), "Choose");
  EXPECT_EQ(page.model().picture(row, kColMedia), "ContentAudio");
  const TDisplayExerciseBase* now = wired.library.getDisplayExerciseByCode(downloadSPTXFilename, 1);
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(TDisplayExercise::isLocal(now));
  EXPECT_EQ(now->group, "freeAudio\\Road");
  // A double click (the Choose column) now loads it.
  page.sgExercisesCellClick(row, kColName);  // the panel first, to see it closes
  page.sgExercisesCellClick(row, kColChoose);
  ASSERT_NE(wired.loader->exercise(), nullptr);
  EXPECT_EQ(wired.loader->exercise()->code, "dn07");
  EXPECT_EQ(page.detailRow(), -1);
  // A file that is no workout leaves the library as it was.
  QString broken = folders.path("data/downloads/exercises/Broken.sptx");
  folders.addBroken("data/downloads/exercises", "Broken.sptx");
  auto* other = new TOffer;
  other->code = "zz01";
  wired.library.list().addEntry(other);
  const int entries = wired.library.list().count();
  page.updateExerciseGrid(other, broken);
  EXPECT_EQ(wired.library.list().count(), entries);
  EXPECT_TRUE(wired.library.list()[entries - 1]->holds(other));
  (void)saved;
}

TEST(ExercisesPage, TheExportWritesTheFileChosenInTheSaveDialog) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Ratio & Co.sptx", "rc01");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  QString asked;
  const QString target = folders.path("export.zwo");
  TExercisesPageHooks hooks = page.pageHooks();
  hooks.downloadsFolder = [] { return QString("/downloads"); };
  hooks.saveFileDialog = [&](const QString& title, const QString& folder, const QString& filter,
                             const QString& name) {
    asked = title + "|" + folder + "|" + filter + "|" + name;
    return target;
  };
  page.setHooks(hooks);
  const QString code = wired.codeOf("rc01");
  page.sgExercisesZWOClick(code);
  EXPECT_EQ(asked, "Store the zwo-File|/downloads|ZWO-Files (*.zwo)|*.zwo|Ratio & Co.zwo");
  ASSERT_TRUE(QFile::exists(target));
  QProcess lint;
  lint.start("xmllint", {"--noout", target});
  lint.waitForFinished(30000);
  EXPECT_EQ(lint.exitCode(), 0);
  // Cancelled: nothing written.
  QFile::remove(target);
  hooks.saveFileDialog = [](const QString&, const QString&, const QString&, const QString&) {
    return QString();
  };
  page.setHooks(hooks);
  page.sgExercisesZWOClick(code);
  EXPECT_FALSE(QFile::exists(target));
}

TEST(ExercisesPage, FilterButtonsSearchAndClear) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Short.sptx", "sh01", "vo2-30on-20off-x16x3.zwo");
  folders.add("data/myExercises", "Other.sptx", "ot01");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  QMap<QString, QString> stored;
  TExercisesPageHooks hooks = page.pageHooks();
  hooks.storeString = [&stored](const QString& key, const QString& value) { stored[key] = value; };
  page.setHooks(hooks);
  const int all = page.model().rowCount();
  page.eExerciseSearchExit("shor");
  EXPECT_EQ(shownNames(page), QStringList{"Short"});
  EXPECT_TRUE(page.filterBar()->clearButton()->isEnabled());
  page.eExerciseSearchExit("ot01");  // a code
  EXPECT_EQ(shownNames(page), QStringList{"Other"});
  page.storeExercisesFilter();
  EXPECT_EQ(stored["ExercisesFilter2"], "10:ot01");
  EXPECT_EQ(stored["ExercisesFilterBt"], "btExercisesAllMin|btExercisesWithAll|btExercisesAllExerciseTypes|");
  page.filterBar()->clearButton()->click();
  EXPECT_EQ(int(shownNames(page).size()), all);
  EXPECT_FALSE(page.filterBar()->clearButton()->isEnabled());
  EXPECT_TRUE(page.filterBar()->searchText().isEmpty());
  // The buttons carry their marks in their captions' colours.
  page.filterBar()->button("btExercisesOpenMy")->click();
  EXPECT_TRUE(page.filterBar()->button("btExercisesOpenMy")->property("marked").toBool());
  EXPECT_FALSE(page.filterBar()->button("btExercisesAll")->property("marked").toBool());
  // Sorting the content picture column by the hidden content column.
  page.sortColumn(kColMedia, Qt::AscendingOrder);
  EXPECT_TRUE(page.model().cell(0, kColContent).startsWith("/C:"));
  page.sortColumn(kColChoose, Qt::AscendingOrder);
  EXPECT_TRUE(page.model().cell(0, kColContent).startsWith("/X:"));
  page.sortColumn(kColMedia, Qt::AscendingOrder);
  EXPECT_TRUE(page.model().cell(0, kColContent).startsWith("/C:"));
}

// The start page's kinds on the page: the type choice follows, a kind with
// no workout leaves every row with the rider told, the filter buttons go
// back to "all", and the free training is opened from the last shown row.
TEST(ExercisesPage, TheStartPagesKindsFilterTheGridAndOpenTheFreeTraining) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Steady.sptx", "st01");
  folders.add("app/exercises/noMedia", "Ramp check.sptx", "rmp1", "vo2-30on-20off-x16x3.zwo",
              false, false, 6, [](TExercise& e) { e.exerciseType = TExerciseType::TEST; });
  WiredPage w(folders);
  TExercisesPage& page = *w.page;
  const int all = shownNames(page).size();

  page.btExercisesClearFilterClick();
  EXPECT_TRUE(page.wizardFilter(TWizardKind::ftpTest));
  EXPECT_EQ(shownNames(page), QStringList{"Ramp check"});
  EXPECT_EQ(page.typeChoice()->currentText(), "FTP-Tests");
  page.resetExercisesFilterButtons();
  EXPECT_EQ(page.filters().marks(), TFilterMarks());

  page.btExercisesClearFilterClick();
  EXPECT_FALSE(page.wizardFilter(TWizardKind::own));
  EXPECT_EQ(shownNames(page).size(), all);
  EXPECT_EQ(page.typeChoice()->currentIndex(), 0);
  ASSERT_FALSE(w.infos.isEmpty());
  EXPECT_TRUE(w.infos.last().startsWith("No fitting exercise found, please create them first"));

  page.btExercisesClearFilterClick();
  EXPECT_TRUE(page.wizardFilter(TWizardKind::freeTraining));
  EXPECT_EQ(shownNames(page).size(), 1);
  EXPECT_TRUE(page.openLastShownRow());
  ASSERT_NE(w.loader->exercise(), nullptr);
  EXPECT_EQ(w.loader->exercise()->group, "Free");
}

// The rider switches the window's style while the workouts are listed: the
// rows' colours, the text and the media pictures take the new look in
// place; the filter, the sorting and the rows stay as they were.
TEST(ExercisesPage, AStyleChangeGivesTheFilledGridItsLookWithoutARefill) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  folders.add("app/exercises/noMedia", "Beta.sptx", "beta");
  folders.add("data/myExercises", "Mine.sptx", "mine");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  const auto look = [](bool dark) {
    TExerciseGridOptions options;
    options.bitmapSuffix = dark ? "_Dark" : "";
    options.standardColour = dark ? QColor(0xFF272727) : QColor(0xFFFFFFFF);
    options.alternateColour = dark ? QColor(0xFF343638) : QColor(0xFFF0FFF0);
    options.fontColour = dark ? QColor(0xFFFFFFFF) : QColor(0xFF000000);
    return options;
  };
  bool dark = true;
  page.setOptions([&] { return look(dark); });
  page.refresh();
  page.sortColumn(kColName, Qt::DescendingOrder);
  page.eExerciseSearchExit("a");
  const QStringList shown = shownNames(page);
  ASSERT_GE(page.model().rowCount(), 3);
  // Each row's colour kind, as the fill and the sort left it.
  std::vector<bool> alternate;
  const auto background = [&page](int row) {
    return page.model().data(page.model().index(row, kColName), Qt::BackgroundRole).value<QColor>();
  };
  for (int row = 0; row < page.model().rowCount(); ++row) alternate.push_back(background(row) == look(true).alternateColour);
  for (const bool nowDark : {false, true}) {
    dark = nowDark;
    page.styleChanged();
    SCOPED_TRACE(nowDark ? "dark" : "light");
    for (int row = 0; row < page.model().rowCount(); ++row) {
      EXPECT_EQ(background(row), alternate[size_t(row)] ? look(nowDark).alternateColour : look(nowDark).standardColour)
          << "row " << row;
      const QString picture = page.model().picture(row, kColMedia);
      if (picture.isEmpty()) continue;
      EXPECT_TRUE(picture.startsWith("Content")) << picture.toStdString();
      EXPECT_EQ(picture.endsWith("_Dark"), nowDark) << picture.toStdString();
      EXPECT_FALSE(picture.endsWith("_Dark_Dark")) << picture.toStdString();
    }
    EXPECT_EQ(page.model().data(page.model().index(0, kColName), Qt::ForegroundRole).value<QColor>(),
              look(nowDark).fontColour);
    EXPECT_EQ(shownNames(page), shown);
  }
}

// The loader names the loaded workout by its place in the library list; the
// grid shows it elsewhere once sorted, and lower while an info panel is open
// above it. The highlight must land on the workout that was loaded.
TEST(ExercisesPage, ALoadedWorkoutIsSelectedInASortedGridAndBelowAnOpenPanel) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Alpha.sptx", "alph");
  folders.add("data/myExercises", "Beta.sptx", "beta");
  folders.add("data/myExercises", "Gamma.sptx", "gamm");
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  wired.loader->setSelectGridRow([&page](int entry) { page.selectRow(entry); });
  page.sortColumn(kColName, Qt::DescendingOrder);
  const auto selectedName = [&page] {
    const int row = page.view()->selectedRow();
    return row < 0 ? QString() : page.model().cell(row, kColName);
  };
  for (const QString name : {"Alpha", "Gamma"}) {
    SCOPED_TRACE(name.toStdString());
    page.sgExercisesCellClick(rowNamed(page, name), kColChoose);
    ASSERT_NE(wired.loader->exercise(), nullptr);
    EXPECT_EQ(wired.loader->exercise()->name, name);
    EXPECT_EQ(selectedName(), name);
  }
  // The info panel of the first row puts its detail rows above Beta.
  page.sgExercisesCellClick(0, kColName);
  ASSERT_EQ(page.detailRow(), 1);
  page.sgExercisesCellClick(rowNamed(page, "Beta"), kColChoose);
  ASSERT_NE(wired.loader->exercise(), nullptr);
  EXPECT_EQ(wired.loader->exercise()->name, "Beta");
  EXPECT_EQ(selectedName(), "Beta");
}

// The window's layout sizes the picture after the panel was filled: the
// picture follows the size it gets then.
TEST(ExercisesPage, TheInfoPictureFollowsTheSizeTheLayoutGivesItLater) {
  LibraryFolders folders;
  WiredPage wired(folders);
  TExerciseInfoPanel& panel = *wired.page->infoPanel();
  panel.setPlacedByLayout(true);
  auto* label = panel.findChild<QLabel*>("sgExercisesImage");
  ASSERT_NE(label, nullptr);
  label->setGeometry(0, 0, 0, 0);
  QImage image(64, 32, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString file = folders.path("picture.png");
  ASSERT_TRUE(image.save(file));
  wired.widget.show();
  TExerciseInfoView view;
  view.pictureFile = file;
  panel.showInfo(view);
  panel.show();
  label->setGeometry(10, 10, 200, 160);
  ASSERT_FALSE(label->pixmap().isNull());
  EXPECT_EQ(label->pixmap().size(), QSize(200, 100));
}

// A plan rider's workout of the day that was only offered for download: the
// finished download takes its place in the library, and the rider's workout
// of the day follows it (before, the rider kept the freed offer).
TEST(ExercisesPage, AFinishedDownloadBecomesTheRidersWorkoutOfTheDay) {
  LibraryFolders folders;
  WiredPage wired(folders);
  TExercisesPage& page = *wired.page;
  TRider rider;
  TLibraryHooks hooks;
  hooks.riders = [&rider] { return std::array<TRider*, 2>{&rider, nullptr}; };
  wired.library.setHooks(hooks);
  auto* offer = new TOffer;
  offer->code = "dn08";
  offer->name = "Planned";
  wired.library.list().addEntry(offer);
  page.refresh();
  rider.workoutOfTheDay = std::shared_ptr<TDisplayExerciseBase>(std::shared_ptr<void>(), offer);
  folders.add("data/downloads/exercises", "Planned.sptx", "dn08");
  QString downloaded = folders.path("data/downloads/exercises/Planned.sptx");
  page.updateExerciseGrid(offer, downloaded);
  const TDisplayExerciseBase* now = wired.library.getDisplayExerciseByCode(downloaded, 1);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(rider.workoutOfTheDay.get(), now);
  EXPECT_EQ(rider.workoutOfTheDay->name, "Planned");
}

// The window's zoom gives the shown grid a larger font, the list's first
// and its header's after it: the columns are fitted to their texts again
// at once, not at the page's next resize ("Endurance" and the durations
// whole, the captions whole).
TEST(ExercisesPage, TheColumnsFitTheirTextsAfterTheZoomGrowsTheGridsFont) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  folders.add("data/myExercises", "Mine.sptx", "mine");
  WiredPage wired(folders);
  // A narrow window: little room to spread over the columns.
  wired.widget.resize(800, 600);
  wired.widget.show();
  TGridView* grid = wired.page->view();
  QHeaderView* header = grid->horizontalHeader();
  QFont larger = grid->font();
  larger.setPixelSize(2 * QFontMetrics(grid->font()).height());
  grid->setFont(larger);
  header->setFont(larger);
  const QAbstractItemView* cells = grid;
  for (int column : {kColName, kColLevel, kColType, kColDuration}) {
    const int texts = std::max(cells->sizeHintForColumn(column), header->sectionSizeHint(column));
    EXPECT_GE(grid->columnWidth(column), texts) << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
  }
}
