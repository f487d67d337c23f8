// The library's pages and the Rider tab in the real program's window, each
// in the state a rider meets it in: the workouts page with a workout's info
// panel open, the save panel that a ride's Stop brings, the downloads page
// while a download from a local content server is under way (the server
// holds a file back until the test has looked), the Rider tab with one
// and with two riders, and the Extra tab with the devices the search found
// (at zoom 150 in the smallest window too). Each is laid out by the program's own resize chain
// at 1024x600, 1600x900 and 3440x1440 and at zoom 150, checked with the
// window's invariants (every control inside its parent and the window, only
// the declared overlaps, captions that fit, a re-layout that changes
// nothing) and saved as a screenshot.

#include "ride_window_rig.h"
#include "window_relayout.h"
#include "../layout/window_invariants.h"
#include "../../support/fault_http_server.h"

#include "app/layout/main_layout.h"

#include <gtest/gtest-spi.h>

#include <QFontMetricsF>
#include <QProgressBar>
#include <QSlider>

#include <cmath>
#include <map>
#include <memory>
#include <vector>
#include <utility>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_library_pages_window {

RIDE_WINDOW_SCREENS("library_pages");

namespace {

// The layout's clock: the system's plus the jumps the test makes, so that a
// re-layout the chain spaces by a second comes at once.
std::atomic<qint64> layoutClockJumps{0};
TMainLayout* mainLayout = nullptr;
TFaultHttpServer* contentServer = nullptr;

// The file of the "music" package whose answer the server holds back.
const QString kHeldFile = QStringLiteral("Pack Song Two.mp3");

struct TCell {
  QSize size;
  int zoom;  // percent
  QString name() const { return QString("%1x%2_%3").arg(size.width()).arg(size.height()).arg(zoom); }
};

const std::vector<TCell>& cells() {
  static const std::vector<TCell> all{
      {{1024, 600}, 100}, {{1600, 900}, 100}, {{3440, 1440}, 100}, {{1600, 900}, 150}};
  return all;
}

void relayoutNow() { window_relayout::relayoutNow(*mainLayout, layoutClockJumps); }

void settle() { window_relayout::settle(*mainLayout, layoutClockJumps); }

bool shows(const TWindowView& view, const char* panel) {
  auto* widget = view.find<QWidget>(panel);
  return widget && waitUntil([widget] { return widget->isVisible(); }, 10000);
}

// The rider's zoom: the preferences' slider, 5 % a step.
void setZoom(const TWindowView& view, int zoom) {
  auto* slider = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(slider, nullptr);
  slider->setValue(zoom / 5);
}

// The window at the cell's size and zoom, laid out, checked and saved as
// "<page>_<cell>". check: what the page itself must show in every cell.
// known: a fault of the page's own check that its owner still works on; its
// failures are printed, not counted (the window's invariants still count).
void inEveryCell(TSpindoraF& window, const QString& page, const char* panel,
                 const std::function<void(const TWindowView&)>& check = {}, const char* known = nullptr,
                 const std::vector<TCell>& in = cells()) {
  const TWindowView view{window};
  for (const TCell& cell : in) {
    SCOPED_TRACE((page + " " + cell.name()).toStdString());
    window.resize(cell.size);
    ASSERT_NO_FATAL_FAILURE(setZoom(view, cell.zoom));
    settle();
    relayoutNow();
    ASSERT_TRUE(shows(view, panel)) << panel << " no longer shows";
    expectWholeWindowInvariants(*mainLayout, false);
    // The page's own checks and a re-layout that changes nothing; the
    // controls a re-layout moves are named.
    const auto checks = [&] {
      if (check) check(view);
      for (const char* pass : {"second", "third"})
        EXPECT_EQ(window_relayout::relayoutChanges(*mainLayout, layoutClockJumps), QString())
            << "the " << pass << " re-layout changes something";
    };
    if (!known) {
      checks();
    } else {
      ::testing::TestPartResultArray failures;
      {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        checks();
      }
      std::printf("[ KNOWN    ] %s %s: %s (%d failures)\n", qPrintable(page), qPrintable(cell.name()), known,
                  failures.size());
      for (int i = 0; i < failures.size(); ++i) std::printf("    %s\n", failures.GetTestPartResult(i).message());
    }
    screenshot(window, page + "_" + cell.name());
  }
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(setZoom(view, 100));
  settle();
}

// A control's rectangle in the window's coordinates.
QRect inWindow(const TWindowView& view, const char* name) {
  QWidget* widget = view.find<QWidget>(name);
  return widget ? QRect(widget->mapTo(&view.window, QPoint(0, 0)), widget->size()) : QRect();
}

// The Rider tab: each shown rider's panel with its three blocks inside it,
// apart, and the log under the panels.
void riderTabArranged(const TWindowView& view, int riders) {
  for (int rider = 1; rider <= riders; ++rider) {
    const QString n = QString::number(rider);
    auto* panel = view.find<QWidget>("pConnections" + n);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible()) << "rider " << rider << "'s panel";
    QRect blocks[3];
    int i = 0;
    for (const QString block : {"General", "Values", "Devices"}) {
      auto* widget = view.find<QWidget>("pConnections" + n + block);
      ASSERT_TRUE(widget && widget->isVisible()) << block.toStdString();
      EXPECT_TRUE(panel->rect().contains(widget->geometry()))
          << block.toStdString() << " " << widget->geometry().x() << "," << widget->geometry().width() << " in "
          << panel->width();
      EXPECT_GT(widget->width(), 100) << block.toStdString();
      blocks[i++] = widget->geometry();
    }
    EXPECT_FALSE(blocks[0].intersects(blocks[1]) || blocks[0].intersects(blocks[2]) || blocks[1].intersects(blocks[2]));
  }
  if (riders == 2) {
    EXPECT_FALSE(inWindow(view, "pConnections1").intersects(inWindow(view, "pConnections2")));
  }
  auto* log = view.find<QWidget>("mConnections");
  ASSERT_NE(log, nullptr);
  if (log->isVisible()) {
    EXPECT_GE(inWindow(view, "mConnections").top(), inWindow(view, "pConnections1").bottom());
  }
}

// The Extra tab at zoom 150 in the smallest window and a middle one, and
// at zoom 100.
const std::vector<TCell> kExtraCells{{{1024, 600}, 150}, {{1600, 900}, 150}, {{1600, 900}, 100}};

// The Extra tab's grids: every text of their rows whole in the font the
// zoom gives them (the columns as wide as their texts, the rows as high as
// a line of them).
void extraGridsArranged(const TWindowView& view) {
  const std::pair<const char*, std::vector<int>> textColumns[] = {{"sgDevices", {0, 1, 2}}, {"sgProfiles", {0, 1}}};
  for (const auto& [name, columns] : textColumns) {
    auto* grid = view.find<QTableView>(name);
    ASSERT_TRUE(grid && grid->isVisible() && grid->model()) << name;
    const QFontMetricsF metrics(grid->font());
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
      EXPECT_GE(grid->rowHeight(row), std::ceil(metrics.height())) << name << " row " << row;
      for (const int column : columns) {
        const QString text = grid->model()->index(row, column).data().toString();
        // Qt draws a cell's text inside its focus frame's margin on each side.
        EXPECT_LE(metrics.horizontalAdvance(text), grid->columnWidth(column) - 6)
            << name << " \"" << text.toStdString() << "\"";
      }
    }
  }
  // The devices the search found are listed.
  EXPECT_GE(view.find<QTableView>("sgDevices")->model()->rowCount(), 3);
}

void openRiderTab(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_TRUE(shows(view, "tiConnections"));
}

// The bundled ramp workout's info panel, opened with a click on its name.
void openRampInfo(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Ramp and climb") >= 0; }));
  const QModelIndex name = grid->model()->index(gridRow(*grid, "Ramp and climb"), kColName);
  grid->scrollTo(name);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(name).center());
  ASSERT_TRUE(shows(view, "sgExercisesPanel"));
}

// The info panel lies inside the grid; its buttons inside it, apart.
void infoPanelArranged(const TWindowView& view) {
  auto* panel = view.find<QWidget>("sgExercisesPanel");
  ASSERT_TRUE(panel && panel->isVisible());
  EXPECT_TRUE(inWindow(view, "sgExercises").contains(inWindow(view, "sgExercisesPanel")));
  std::vector<QWidget*> buttons;
  for (const char* name : {"sgDownloadMusicAndVideo", "sgDownloadMusic", "sgDownloadVideo", "sgDownloadExerciseOnly",
                           "sgExercisesDelete", "sgExercisesGroup", "sgExercisesDone", "sgExercisesFavorits",
                           "sgExercisesZWO"})
    if (auto* button = view.find<QWidget>(name); button && button->isVisible()) buttons.push_back(button);
  EXPECT_FALSE(buttons.empty());
  for (QWidget* button : buttons)
    EXPECT_TRUE(panel->rect().contains(QRect(button->mapTo(panel, QPoint(0, 0)), button->size())))
        << button->objectName().toStdString();
}

// The ramp workout chosen with its row's choose button.
void chooseRamp(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Ramp and climb") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Ramp and climb"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

// The save panel fills the room beside the folded menu; its grid and
// buttons inside it.
void saveOpenArranged(const TWindowView& view) {
  auto* panel = view.find<QWidget>("pSaveOpen");
  ASSERT_TRUE(panel && panel->isVisible());
  EXPECT_NEAR(inWindow(view, "pSaveOpen").right(), view.window.width() - 1, 2);
  EXPECT_GT(panel->height(), view.window.height() / 3);
  // It starts at the ride panel's foot and leaves its buttons uncovered.
  expectSavePanelUnderTheRidePanel(view, true);
  for (const char* name : {"sgSaveOpen", "eSaveOpenFilename", "btSaveOpenOK", "btSaveOpenCancel"}) {
    auto* control = view.find<QWidget>(name);
    ASSERT_TRUE(control && control->isVisible()) << name;
    EXPECT_TRUE(panel->rect().contains(control->geometry())) << name;
  }
}

// The download's bars on the downloads page, over the whole page's width
// beside the grid, with their labels on them.
void downloadBarsArranged(const TWindowView& view) {
  for (const char* bar : {"pbDownloadAll", "pbDownloadStep"}) {
    auto* widget = view.find<QProgressBar>(bar);
    ASSERT_TRUE(widget && widget->isVisible()) << bar;
    EXPECT_EQ(widget->parentWidget()->objectName(), "pDownload2") << bar;
    EXPECT_GT(widget->width(), view.window.width() / 4) << bar;
  }
  EXPECT_FALSE(inWindow(view, "pbDownloadAll").intersects(inWindow(view, "pbDownloadStep")));
  EXPECT_FALSE(inWindow(view, "pbDownloadAll").intersects(inWindow(view, "sgDownloads")));
  // The label lies on its bar; at a fractional zoom their edges may round a
  // pixel apart.
  const QRect label = inWindow(view, "lDownloadStep"), bar = inWindow(view, "pbDownloadStep");
  EXPECT_LE((label.topLeft() - bar.topLeft()).manhattanLength(), 1) << "lDownloadStep";
  EXPECT_LE((label.bottomRight() - bar.bottomRight()).manhattanLength(), 1) << "lDownloadStep";
}

void secondRiderProfile(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(openRiderTab(view));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider2", "Ben"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsFTP2", "200"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsWeight2", "80"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsHeight2", "185"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("Ben"); }));
}

void libraryPages(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  window.resize(1600, 900);

  // The start page's code "music" lists the music package from the content
  // server; its download waits on the held file while the page is checked.
  contentServer->hold(kHeldFile);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_NO_FATAL_FAILURE(view.type("eWizardCode", "music"));
  auto* grid = view.find<QTableView>("sgDownloads");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && gridRow(*grid, "Music") >= 0; }))
      << QString::fromUtf8(fileBytes(mlog::filename())).right(4000).toStdString();
  // The code's update check may still run: the page asks the rider to wait
  // for it, who confirms and clicks again.
  const TQuestionView notice{window};
  for (int click = 0; click < 20 && !contentServer->holding(); ++click) {
    if (notice.shown() && notice.button("btQuestionOK") && notice.button("btQuestionOK")->isVisible())
      notice.button("btQuestionOK")->click();
    const QModelIndex download = grid->model()->index(gridRow(*grid, "Music"), grid->model()->columnCount() - 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(download).center());
    waitUntil([] { return contentServer->holding(); }, 3000);
  }
  ASSERT_TRUE(contentServer->holding()) << QString::fromUtf8(fileBytes(mlog::filename())).right(4000).toStdString();
  if (notice.shown() && notice.button("btQuestionOK") && notice.button("btQuestionOK")->isVisible())
    notice.button("btQuestionOK")->click();
  ASSERT_TRUE(shows(view, "pbDownloadAll"));
  inEveryCell(window, "downloads", "tiDownload", downloadBarsArranged);
  const auto logged = [](const char* line) { return QString::fromUtf8(fileBytes(mlog::filename())).count(line); };
  const auto runsEnded = [&] { return logged("Download workout with"); };
  const auto endsTaken = [&] { return logged("enabledDownloadButtons: finished"); };
  const qsizetype endedBefore = runsEnded(), takenBefore = endsTaken();
  contentServer->release();
  const QString song = dataRoot() + "downloads/media/freeMedia/Music/" + kHeldFile;
  EXPECT_TRUE(waitUntil([&] { return QFileInfo(song).size() > 0; }, 60000)) << song.toStdString();
  // The run ends (its summary line), and the bars go back where they stand.
  EXPECT_TRUE(waitUntil([&] { return runsEnded() > endedBefore; }, 60000));
  // The run's thread writes its summary before the window takes its end on
  // the main thread (the display worker's next rows: the list read again,
  // the buttons back, the bars back on their page); a page opened before
  // that would be laid out twice.
  EXPECT_TRUE(waitUntil([&] { return endsTaken() > takenBefore; }, 60000));
  settle();

  // The Rider tab with its first rider.
  ASSERT_NO_FATAL_FAILURE(openRiderTab(view));
  inEveryCell(window, "rider_one", "tiConnections", [](const TWindowView& v) { riderTabArranged(v, 1); });

  // The workouts page with the ramp's info panel.
  ASSERT_NO_FATAL_FAILURE(openRampInfo(view));
  inEveryCell(window, "workouts_info", "sgExercisesPanel", infoPanelArranged);
  ASSERT_NO_FATAL_FAILURE(view.click("iExercisesPanelClose"));

  // A short ride; its Stop asks to store it and the save panel shows.
  ASSERT_NO_FATAL_FAILURE(chooseRamp(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
  ASSERT_TRUE(shows(view, "pSaveOpen"));
  inEveryCell(window, "save_open", "pSaveOpen", saveOpenArranged);
  QString stored;
  ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));

  // The Rider tab with a second rider beside the first.
  ASSERT_NO_FATAL_FAILURE(secondRiderProfile(view));
  inEveryCell(window, "rider_two", "tiConnections", [](const TWindowView& v) { riderTabArranged(v, 2); });

  // The Extra tab with the devices the search found and both profiles.
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiConnections2"));
  inEveryCell(window, "extra", "tiConnections2", extraGridsArranged, nullptr, kExtraCells);
}

}  // namespace

TEST(RideLibraryPages, TheLibraryPagesAndTheRiderTabKeepTheirArrangementAtEverySize) {
  TFaultHttpServer server(QStringLiteral(CONTENT_PACK_DIR));
  contentServer = &server;
  // The content comes from the local server as from a cloud service's
  // content; the data root is one the program knows, whose configuration
  // names a time server that answers at once that it is not there (the
  // machine has no network).
  qputenv("SPINDORA_CLOUD_URL", QString("http://127.0.0.1:%1").arg(server.port()).toUtf8());
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList start;
  start.storeStringValue("ProgramDataDirectory", dataRoot());
  start.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  TConfigList config;
  config.storeStringValue("InternetCheckHost", "127.0.0.1:" + QString::number(server.port()));
  config.storeStringValue("TimeServer", "127.0.0.1:9");
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
  EXPECT_EQ(runRideProgram(libraryPages, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutNowMs = [] {
                               return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load();
                             };
                             hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
                           }),
            0);
  server.release();
  qunsetenv("SPINDORA_CLOUD_URL");
  contentServer = nullptr;
}

}  // namespace ride_library_pages_window
