// The training tab's controls: a stored training's grid, chart and zone
// pictures side by side, and the empty-state picture without a training.

#include "app/history/training_page.h"
#include "app/history/training_save_panel.h"
#include "app/history/training_store_window.h"
#include "app/library/save_open_panel.h"
#include "app/shell/question_panel.h"
#include "model/training/level_counter_list.h"
#include "model/training/training_upload_list.h"
#include "history_test_support.h"
#include "ui/default_font.h"
#include "ui/grid_view.h"

#include <QFile>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

// The training tab of 1200 x 600, shown.
struct TrainingTab : testing::Test {
  QWidget tab;
  TTrainingPage page{&tab};
  void SetUp() override {
    tab.resize(1200, 600);
    tab.show();
  }
  // A running minute with its heart-rate and power zones, shown as a ride
  // shows it.
  std::unique_ptr<TTraining> showMinuteWithZones() {
    auto training = startedTraining();
    training->targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
    training->targetBPMLevelCounterList->fillWithBPMDefaults(nullptr);
    training->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
    training->targetWattLevelCounterList->fillWithWattDefaults(nullptr, false);
    addSeconds(*training, 0, 60, 200, 130, 90);
    training->durationBrutto = training->durationNetto = 60000;
    page.view().displayTraining(training.get(), true, "T", false, true);
    return training;
  }
};

TEST_F(TrainingTab, AStoredTrainingFillsGridAndChart) {
  auto training = startedTraining();
  training->durationBrutto = training->durationNetto = 300000;
  addSeconds(*training, 0, 300, 200, 130, 90);
  page.setShownTraining([&training] { return training.get(); });
  page.tiTrainingsClick();
  const auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
  ASSERT_NE(grid, nullptr);
  // Below the fixed header: the total, one lap, the summary rows, an empty
  // row and the best powers a 5-minute ride has.
  EXPECT_EQ(grid->model()->rowCount(), 1 + 1 + 3 + 1 + 2);
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Lap");
  EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "Total");
  EXPECT_EQ(grid->model()->index(6, 1).data().toString(), "5s max");
  EXPECT_EQ(grid->model()->index(6, 2).data().toString(), "200");
  EXPECT_EQ(grid->columnWidth(0), 53);
  const auto* chart = tab.findChild<QLabel*>("iTraining");
  ASSERT_NE(chart, nullptr);
  // As high as the grid, under the header.
  EXPECT_EQ(chart->pixmap().height(), grid->height());
  EXPECT_GT(grid->geometry().top(), tab.findChild<QWidget*>("eTrainingsRiderName")->geometry().bottom());
  EXPECT_GT(chart->geometry().left(), grid->geometry().right());
}

// During and after a ride the ride panel lies over the tab's top (here on
// the window above the tab, as the program places it): the page's header,
// grid and chart start below it and go back up when it leaves.
TEST(TrainingPage, ThePageStartsBelowTheRidePanelOverTheTab) {
  QWidget window;
  window.resize(1300, 700);
  auto* tab = new QWidget(&window);
  tab->setGeometry(100, 40, 1200, 600);
  TTrainingPage page{tab};
  // The ride panel is made after the page, before the window is shown.
  auto* ridePanel = new QWidget(&window);
  ridePanel->setObjectName("pExercise");
  ridePanel->setGeometry(100, 0, 1100, 240);
  ridePanel->hide();
  window.show();
  auto training = startedTraining();
  training->durationBrutto = training->durationNetto = 120000;
  addSeconds(*training, 0, 120, 200, 130, 90);
  page.setShownTraining([&training] { return training.get(); });
  page.tiTrainingsClick();
  const auto* grid = tab->findChild<TGridView*>("sgTrainingLaps");
  const auto* open = tab->findChild<QPushButton*>("btTrainingsOpen");
  const auto* options = tab->findChild<QPushButton*>("cbTrainingsDisplayInfoY");
  const auto* chart = tab->findChild<QLabel*>("iTraining");
  ASSERT_TRUE(grid && open && options && chart);
  const int gridTop = grid->geometry().top();

  // 240 - 40: the panel's part over the tab.
  ridePanel->show();
  for (const QWidget* control : std::initializer_list<const QWidget*>{grid, open, options, chart})
    EXPECT_GE(control->geometry().top(), 200) << control->objectName().toStdString();
  EXPECT_EQ(grid->geometry().top(), gridTop + 200);
  EXPECT_EQ(grid->geometry().bottom(), tab->height() - 1);

  // A higher panel pushes the page further; a hidden one frees the top.
  ridePanel->resize(1100, 290);
  EXPECT_EQ(grid->geometry().top(), gridTop + 250);
  ridePanel->hide();
  EXPECT_EQ(grid->geometry().top(), gridTop);
  // Moved onto the tab itself, it still counts from the tab's top.
  ridePanel->setParent(tab);
  ridePanel->setGeometry(0, 0, 1100, 180);
  ridePanel->show();
  EXPECT_EQ(grid->geometry().top(), gridTop + 180);
}

// The header's Lap shows only for a route of one leg: it then keeps the
// row's right edge with the display options before it, and hands the click
// on; otherwise the options take the right edge.
TEST_F(TrainingTab, TheHeadersLapClosesTheRidersLaps) {
  int laps = 0;
  page.setTrainingLap([&laps] { ++laps; });
  auto* lap = tab.findChild<QPushButton*>("btTrainingLap");
  auto* options = tab.findChild<QPushButton*>("cbTrainingsDisplayInfoY");
  ASSERT_TRUE(lap && options);
  EXPECT_TRUE(lap->isHidden());
  EXPECT_EQ(options->geometry().right() + 1, tab.width() - 5);

  TTrainingHeaderPanels panels = page.headerPanels();
  panels.lapShown = true;
  page.setHeaderPanels(panels);
  EXPECT_FALSE(lap->isHidden());
  EXPECT_EQ(lap->geometry().right() + 1, tab.width() - 5);
  EXPECT_EQ(lap->geometry().top(), options->geometry().top());
  EXPECT_EQ(options->geometry().right() + 1, lap->geometry().left() - 5);
  lap->click();
  EXPECT_EQ(laps, 1);

  panels.lapShown = false;
  page.setHeaderPanels(panels);
  EXPECT_TRUE(lap->isHidden());
  EXPECT_EQ(options->geometry().right() + 1, tab.width() - 5);
}

// The header's row keeps off the window's left edge: the action panel's
// first button stands 5 in, and without the panel Open leads the row 10
// in. The panel's buttons run Save, Delete, Upload, Export, Share.
TEST_F(TrainingTab, TheHeaderRowKeepsOffTheWindowsEdge) {
  const auto* open = tab.findChild<QPushButton*>("btTrainingsOpen");
  const auto* first = tab.findChild<QWidget*>("btTrainingsSave");
  const auto* last = tab.findChild<QWidget*>("btTrainingsShare");
  ASSERT_TRUE(open && first && last);
  TTrainingHeaderPanels panels = page.headerPanels();
  panels.actionShown = false;
  page.setHeaderPanels(panels);
  EXPECT_EQ(open->x(), 10);

  panels.actionShown = true;
  page.setHeaderPanels(panels);
  EXPECT_EQ(first->x(), 5);
  EXPECT_GT(open->x(), last->geometry().right());
  int previousRight = -1;
  for (const char* name : {"btTrainingsSave", "btTrainingsDelete", "btTrainingsUpload",
                           "btTrainingsToDownload", "btTrainingsShare"}) {
    const auto* button = tab.findChild<QWidget*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_GT(button->x(), previousRight) << name;
    previousRight = button->geometry().right();
  }
}

// The info row ("User" and its edit, the others after it) and the date line
// start under the header row's first control, not at the window's edge:
// under the first action button while the action panel shows, under "Open
// Training" without it. The device line keeps its place after the date.
TEST_F(TrainingTab, TheInfoRowKeepsOffTheWindowsEdge) {
  const auto* user = tab.findChild<QLabel*>("lTrainingsRiderName");
  const auto* date = tab.findChild<QLabel*>("lTrainingsDate");
  const auto* devices = tab.findChild<QLabel*>("lTrainingsDevices");
  const auto* open = tab.findChild<QWidget*>("btTrainingsOpen");
  const auto* first = tab.findChild<QWidget*>("btTrainingsSave");
  ASSERT_TRUE(user && date && devices && open && first);
  for (const bool actions : {false, true}) {
    SCOPED_TRACE(actions ? "action panel shown" : "action panel hidden");
    TTrainingHeaderPanels panels = page.headerPanels();
    panels.actionShown = actions;
    panels.infoShown = true;
    page.setHeaderPanels(panels);
    const int left = actions ? first->x() : open->x();
    EXPECT_EQ(left, actions ? 5 : 10);
    EXPECT_EQ(user->x(), left);
    EXPECT_EQ(date->x(), left);
    EXPECT_GT(devices->x(), date->geometry().right());
  }
}

// The window's font grows with the zoom while the tab keeps its size: the
// header's captions still show whole ("Open Training", "Display options",
// "Lap") and the buttons stay apart.
TEST_F(TrainingTab, HeaderCaptionsFitTheZoomedFont) {
  TTrainingHeaderPanels panels = page.headerPanels();
  panels.lapShown = true;
  page.setHeaderPanels(panels);
  const std::array<const char*, 3> names{"btTrainingsOpen", "cbTrainingsDisplayInfoY", "btTrainingLap"};
  for (const int pixels : {14, 21, 28}) {
    QFont font = tab.font();
    font.setPixelSize(pixels);
    tab.setFont(font);
    std::vector<QRect> placed;
    for (const char* name : names) {
      const auto* button = tab.findChild<QPushButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const int room =
          button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
      EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()), room + 2)
          << name << " at " << pixels << " px";
      for (const QRect& other : placed)
        EXPECT_FALSE(other.intersects(button->geometry())) << name << " at " << pixels << " px";
      placed.push_back(button->geometry());
      EXPECT_LE(button->geometry().right() + 1, tab.width()) << name << " at " << pixels << " px";
    }
  }
}

// The info row's captions ("User", "Workout", "FTP", "BPM (max.)") keep their
// whole text in the tab's font, whatever the zoom made of it, and no edit
// lies over the caption before it.
TEST_F(TrainingTab, InfoRowCaptionsFitTheZoomedFont) {
  const std::array<std::pair<const char*, const char*>, 4> rows{
      {{"lTrainingsRiderName", "eTrainingsRiderName"},
       {"lTrainingsExercise", "eTrainingsExercise"},
       {"lTrainingsFTP", "eTrainingsFTP"},
       {"lTrainingsMaxBPM", "eTrainingsMaxBPM"}}};
  for (const int pixels : {14, 21, 28}) {
    QFont font = tab.font();
    font.setPixelSize(pixels);
    tab.setFont(font);
    int lastRight = -1;
    for (const auto& [labelName, editName] : rows) {
      const auto* label = tab.findChild<QLabel*>(labelName);
      const auto* edit = tab.findChild<QLineEdit*>(editName);
      ASSERT_NE(label, nullptr) << labelName;
      ASSERT_NE(edit, nullptr) << editName;
      EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()),
                label->contentsRect().width())
          << labelName << " at " << pixels << " px";
      EXPECT_GE(edit->geometry().left(), label->geometry().right() + 1)
          << editName << " at " << pixels << " px";
      EXPECT_GT(label->geometry().left(), lastRight) << labelName << " at " << pixels << " px";
      lastRight = edit->geometry().right();
    }
  }
}

// Every cell shows its whole text at zoom 150 in the program's font, the
// share sign "٪" (drawn from a fallback font) included: the columns are at
// least as wide as the cell's delegate asks for its text.
TEST_F(TrainingTab, TheLapCellsShowTheirWholeTextAtZoom150) {
  TTrainingPageLinks links;
  links.zoom = [] { return 1.5; };
  page.setLinks(links);
  // The program's font, which has no share sign of its own.
  ASSERT_TRUE(TDefaultFont::loadFont("SPINDORAFONT"));
  QFont font(TDefaultFont::GetDefaultFontFamilyName());
  font.setPixelSize(21);
  tab.setFont(font);
  auto training = showMinuteWithZones();
  auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
  ASSERT_NE(grid, nullptr);
  QStyleOptionViewItem option;
  option.initFrom(grid);
  option.font = grid->font();
  int shares = 0;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
      const QModelIndex index = grid->model()->index(row, c);
      const QString text = index.data().toString();
      if (text.isEmpty() || grid->isColumnHidden(c)) continue;
      if (text.contains(QChar(0x066A))) ++shares;
      EXPECT_GE(grid->columnWidth(c), grid->itemDelegate()->sizeHint(option, index).width())
          << text.toStdString();
    }
  EXPECT_GE(shares, 2) << "the watt and heart-rate shares";
}

// The header grows with the zoom as the window's font does: at zoom 150
// the date line (with its brackets) shows a whole line of its font and its
// whole text, above the grid, and the caption buttons hold their line; at
// zoom 100 the header keeps the design's places.
TEST_F(TrainingTab, TheHeaderGrowsWithTheZoom) {
  struct TCase {
    double zoom;
    int pixels;
  };
  double zoom = 1;
  TTrainingPageLinks links;
  links.zoom = [&zoom] { return zoom; };
  page.setLinks(links);
  TTrainingHeaderPanels panels = page.headerPanels();
  panels.infoShown = true;
  panels.infoHeight = 40;
  page.setHeaderPanels(panels);
  TTrainingHeader header;
  header.dateLine = "16.12.2026 10:02-10:47 [Duration: 0:44:10/0:45:00]\u00B3";
  page.showHeader(header, false);
  const auto* date = tab.findChild<QLabel*>("lTrainingsDate");
  const auto* grid = tab.findChild<QWidget*>("sgTrainingLaps");
  const auto* open = tab.findChild<QPushButton*>("btTrainingsOpen");
  ASSERT_TRUE(date && grid && open);
  for (const TCase& c : {TCase{1.0, 14}, TCase{1.5, 21}}) {
    SCOPED_TRACE(c.pixels);
    zoom = c.zoom;
    QFont font = tab.font();
    font.setPixelSize(c.pixels);
    tab.setFont(font);
    const QFontMetrics metrics(date->font());
    if (c.zoom == 1.0) {
      // The design's rows: header 36, edits 28, the line 2 below them;
      // the line under the first action button.
      EXPECT_EQ(date->geometry(), QRect(5, 66, 420, 12));
      continue;
    }
    EXPECT_GE(date->height(), metrics.height());
    EXPECT_GE(date->width(), metrics.horizontalAdvance(date->text()));
    EXPECT_LT(date->geometry().bottom(), grid->geometry().top());
    EXPECT_GE(open->height(), QFontMetrics(open->font()).height() + 6);
  }
}

// The low information area (40 at the design) at zoom 150 where the style
// gives the edits a tall row: the date line still shows a whole line of
// its font and its whole text, above the grid, the device line after it;
// a longer date shown later widens the line.
TEST_F(TrainingTab, TheDateLineStaysWholeUnderTallEditsAtZoom150) {
  TTrainingPageLinks links;
  links.zoom = [] { return 1.5; };
  page.setLinks(links);
  auto* user = tab.findChild<QLineEdit*>("eTrainingsRiderName");
  const auto* date = tab.findChild<QLabel*>("lTrainingsDate");
  const auto* devices = tab.findChild<QLabel*>("lTrainingsDevices");
  const auto* grid = tab.findChild<QWidget*>("sgTrainingLaps");
  ASSERT_TRUE(user && date && devices && grid);
  // The padding a style sheet gives the edits: their row takes its most.
  user->setStyleSheet("QLineEdit { padding: 14px 2px; }");
  TTrainingHeaderPanels panels = page.headerPanels();
  panels.infoShown = true;
  panels.infoHeight = 40;
  page.setHeaderPanels(panels);
  TTrainingHeader header;
  header.dateLine = "16.12.2026 10:02-10:47 [Duration: 0:44:10/0:45:00]";
  page.showHeader(header, false);
  QFont font = tab.font();
  font.setPixelSize(21);
  tab.setFont(font);
  ASSERT_GE(user->sizeHint().height(), 42) << "the edits' row at its most";
  const auto whole = [&] {
    const QFontMetrics metrics(date->font());
    EXPECT_GE(date->height(), metrics.height());
    EXPECT_GE(date->contentsRect().width(), metrics.horizontalAdvance(date->text()));
    EXPECT_LT(date->geometry().bottom(), grid->geometry().top());
    EXPECT_GE(date->y(), user->geometry().bottom());
    EXPECT_GT(devices->x(), date->geometry().right());
  };
  whole();
  header.dateLine = "16.12.2026 10:02-10:47 [Duration: 0:44:10/0:45:00] Wednesday, 16 December 2026";
  page.showHeader(header, false);
  whole();
}

// The laps grid at the window's zoom: its font grows with the zoom, and so
// do its rows and columns. Every row of a stored training holds a line of
// the font, and a cell whose text shows whole at zoom 100 (the totals, the
// best powers) shows it whole at 150 too; at 100 the grid keeps the
// design's rows of 20 and its first column's 53.
TEST_F(TrainingTab, TheLapsGridsCellsGrowWithTheZoom) {
  double zoom = 1;
  TTrainingPageLinks links;
  links.zoom = [&zoom] { return zoom; };
  page.setLinks(links);
  auto training = startedTraining();
  training->durationBrutto = training->durationNetto = 300000;
  addSeconds(*training, 0, 300, 200, 130, 90);
  page.setShownTraining([&training] { return training.get(); });
  auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
  ASSERT_NE(grid, nullptr);
  std::set<std::pair<int, int>> wholeAt100;
  for (const auto& [z, pixels] : {std::pair{1.0, 14}, std::pair{1.5, 21}}) {
    SCOPED_TRACE(pixels);
    zoom = z;
    QFont font = tab.font();
    font.setPixelSize(pixels);
    tab.setFont(font);
    page.tiTrainingsClick();
    const QAbstractItemModel& model = *grid->model();
    ASSERT_GT(model.rowCount(), 4);
    if (z == 1.0) {
      EXPECT_EQ(grid->rowHeight(0), 20);
      EXPECT_EQ(grid->columnWidth(0), 53);
    }
    const QFontMetricsF metrics(grid->font());
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    for (int row = 0; row < model.rowCount(); ++row) {
      EXPECT_GE(grid->rowHeight(row) - 1 + 0.5, metrics.height()) << "row " << row;
      for (int column = 0; column < model.columnCount(); ++column) {
        const QString text = model.index(row, column).data().toString();
        if (text.isEmpty() || grid->isColumnHidden(column)) continue;
        const bool whole = metrics.horizontalAdvance(text) <= grid->columnWidth(column) - 1 - 2 * margin + 0.5;
        if (z == 1.0 && whole) wholeAt100.insert({row, column});
        if (z != 1.0 && wholeAt100.count({row, column}))
          EXPECT_TRUE(whole) << "row " << row << " column " << column << " cuts \"" << text.toStdString()
                             << "\" at " << grid->columnWidth(column) << " px";
      }
    }
    // The grid holds its columns without a scroll bar across them.
    int columns = 0;
    for (int column = 0; column < model.columnCount(); ++column) columns += grid->columnWidth(column);
    EXPECT_LE(columns, grid->viewport()->width()) << "the columns pass the grid";
  }
  EXPECT_FALSE(wholeAt100.empty());
}

// Every text of the laps grid shows whole at zoom 100 and 150 in the
// window's font of that zoom: the heart rate with its share of the maximum
// ("130-68٪"), the speed's unit ("km/h"), the run's "Max Pace", the
// headers. A column is never narrower than its design width at the zoom,
// and the chart starts right of the grid, however wide it grew.
TEST_F(TrainingTab, EveryTextOfTheLapsGridShowsWholeAtBothZooms) {
  double zoom = 1;
  TTrainingPageLinks links;
  links.zoom = [&zoom] { return zoom; };
  page.setLinks(links);
  const std::array<int, 6> design{53, 66, 68, 40, 58, 40};
  for (const QString& sport : {QStringLiteral("BIKE"), QStringLiteral("Run")}) {
    auto training = startedTraining();
    training->sportType = sport;
    training->durationBrutto = training->durationNetto = 300000;
    training->distance = 5000;
    addSeconds(*training, 0, 300, 200, 130, 90);
    page.setShownTraining([&training] { return training.get(); });
    auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
    const auto* chart = tab.findChild<QLabel*>("iTraining");
    ASSERT_TRUE(grid && chart);
    for (const auto& [z, pixels] : {std::pair{1.0, 13}, std::pair{1.5, 20}}) {
      SCOPED_TRACE(sport.toStdString() + " at " + std::to_string(pixels) + " px");
      zoom = z;
      QFont font = tab.font();
      font.setPixelSize(pixels);
      tab.setFont(font);
      page.tiTrainingsClick();
      const QAbstractItemModel& model = *grid->model();
      const QFontMetricsF metrics(grid->font());
      const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
      QStringList texts;
      for (int column = 0; column < model.columnCount(); ++column) {
        if (grid->isColumnHidden(column)) continue;
        const int width = grid->columnWidth(column);
        EXPECT_GE(width, std::lround(design[size_t(column)] * z)) << "column " << column;
        const QString header = model.headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(width, grid->horizontalHeader()->sectionSizeHint(column)) << "header \"" << header.toStdString() << "\"";
        for (int row = 0; row < model.rowCount(); ++row) {
          const QString text = model.index(row, column).data().toString();
          texts << text;
          EXPECT_LE(metrics.horizontalAdvance(text), width - 1 - 2 * margin + 0.5)
              << "row " << row << " column " << column << " cuts \"" << text.toStdString() << "\" at "
              << width << " px";
        }
      }
      EXPECT_TRUE(texts.contains(sport == "BIKE" ? QString::fromUtf8("130-68\u066A") : QString("Max Pace")));
      EXPECT_TRUE(texts.contains("km/h"));
      int columns = 0;
      for (int column = 0; column < model.columnCount(); ++column) columns += grid->columnWidth(column);
      EXPECT_LE(columns, grid->viewport()->width()) << "the columns pass the grid";
      EXPECT_GT(chart->geometry().left(), grid->geometry().right());
    }
  }
}

// During a ride the grid keeps its rows: only the cells whose text changed
// are written again.
TEST_F(TrainingTab, ARideRefreshWritesOnlyTheChangedCells) {
  auto training = startedTraining();
  addSeconds(*training, 0, 200, 200, 130, 90);
  training->durationBrutto = training->durationNetto = 200000;
  page.view().displayTraining(training.get(), true, "T", false, true);
  const QAbstractItemModel* grid = tab.findChild<TGridView*>("sgTrainingLaps")->model();
  const int rows = grid->rowCount();
  int resets = 0, changes = 0;
  QObject::connect(grid, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  QObject::connect(grid, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });

  addSeconds(*training, 200, 250, 300, 140, 95);
  training->durationBrutto = training->durationNetto = 250000;
  page.view().displayTraining(training.get(), false, "T", false, true);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(grid->rowCount(), rows);
  EXPECT_GT(changes, 0);
  EXPECT_LT(changes, rows * grid->columnCount() / 2);
  EXPECT_EQ(grid->index(0, 1).data().toString(), "04:10");
  EXPECT_EQ(grid->index(0, 1).data().toString(), page.view().table().cell(1, 1));
}

// The picture buffer a label shows (its address).
const uchar* pictureBuffer(const QLabel* label) {
  const QImage image = label->pixmap().toImage();
  return image.constBits();
}

// A ride redraws the running training's pictures every few seconds, at the
// same size: drawn into the buffers already shown, a redraw asks the kernel
// for no new memory (new buffers of megabytes cost the main thread tens of
// milliseconds of page faults in the first redraws of every ride).
TEST_F(TrainingTab, ARideRedrawsItsPicturesIntoTheSameBuffers) {
  auto training = showMinuteWithZones();
  const auto* chart = tab.findChild<QLabel*>("iTraining");
  const auto* bpm = tab.findChild<QLabel*>("iTrainingBPM");
  const auto* watt = tab.findChild<QLabel*>("iTrainingWatt");
  ASSERT_TRUE(chart && bpm && watt);
  ASSERT_FALSE(chart->pixmap().isNull());
  const qint64 firstPicture = chart->pixmap().cacheKey();
  // Thirty ride seconds in the same zones (the zone pictures keep their
  // rows), the tab refreshed every five as the ride does.
  int newBuffers = 0;
  for (int second = 60; second < 90; second += 5) {
    const uchar* shown[] = {pictureBuffer(chart), pictureBuffer(bpm), pictureBuffer(watt)};
    addSeconds(*training, second, second + 5, 200, 130, 90);
    training->durationBrutto = training->durationNetto = (second + 5) * 1000;
    page.view().displayTraining(training.get(), false, "T", false, true);
    const uchar* now[] = {pictureBuffer(chart), pictureBuffer(bpm), pictureBuffer(watt)};
    for (int i = 0; i < 3; ++i) newBuffers += now[i] != shown[i] ? 1 : 0;
  }
  EXPECT_EQ(newBuffers, 0);
  // What the rider sees is the new picture, as high as the grid, and the
  // zone pictures beside it.
  EXPECT_NE(chart->pixmap().cacheKey(), firstPicture);
  EXPECT_EQ(chart->pixmap().height(), tab.findChild<TGridView*>("sgTrainingLaps")->height());
  EXPECT_TRUE(bpm->isVisible());
  EXPECT_TRUE(watt->isVisible());
  EXPECT_GT(watt->pixmap().height(), 50);
}

// Each re-layout at a new window size draws the pictures again: a window
// made smaller (a drag) has them drawn into the memory of the last ones,
// and asks the kernel for none; a picture somebody still holds (a copy
// taken to share it) keeps its pixels, and the next is drawn elsewhere.
TEST_F(TrainingTab, PicturesAtASmallerSizeAreDrawnIntoTheLastOnesMemory) {
  auto training = showMinuteWithZones();
  const auto* chart = tab.findChild<QLabel*>("iTraining");
  const auto* bpm = tab.findChild<QLabel*>("iTrainingBPM");
  const auto* watt = tab.findChild<QLabel*>("iTrainingWatt");
  ASSERT_TRUE(chart && bpm && watt);
  const uchar* first[] = {pictureBuffer(chart), pictureBuffer(bpm), pictureBuffer(watt)};
  QSize size = tab.size();
  for (int step = 1; step <= 6; ++step) {
    const QSize before = chart->pixmap().size();
    size -= QSize(4, 2);
    tab.resize(size);
    page.view().displayTraining(training.get(), true, "T", false, true);
    SCOPED_TRACE(step);
    EXPECT_NE(chart->pixmap().size(), before);
    EXPECT_EQ(pictureBuffer(chart), first[0]);
    EXPECT_EQ(pictureBuffer(bpm), first[1]);
    EXPECT_EQ(pictureBuffer(watt), first[2]);
  }
  const QImage held = chart->pixmap().toImage();
  const QImage heldPixels = held.copy();
  tab.resize(size - QSize(4, 2));
  page.view().displayTraining(training.get(), true, "T", false, true);
  EXPECT_NE(pictureBuffer(chart), held.constBits());
  EXPECT_EQ(held, heldPixels);
  // A larger window needs more than the memory holds: new memory.
  tab.resize(1300, 700);
  page.view().displayTraining(training.get(), true, "T", false, true);
  page.view().displayTraining(training.get(), true, "T", false, true);
  EXPECT_EQ(chart->pixmap().height(), tab.findChild<TGridView*>("sgTrainingLaps")->height());
}

// The Open button, the save/open panel's open list and its OK: the stored
// training becomes the loaded one and fills the tab.
TEST_F(TrainingTab, ATrainingOpenedFromThePanelIsShown) {
  QTemporaryDir dir;
  auto stored = startedTraining();
  addSeconds(*stored, 0, 300, 210, 130, 90);
  stored->durationBrutto = stored->durationNetto = 300000;
  stored->isStopped = true;
  stored->save(dir.filePath("ride.sptt"), stored->myFormatSettings, false, false, 1, 0, -1, "",
               dir.path() + "/", "", "");
  ASSERT_TRUE(QFile::exists(dir.filePath("ride.sptt")));

  TQuestionPanel questions;
  TTrainingStoreWindow storeWindow(questions, page, {});
  TTrainingUploadList uploads;
  TTrainingStore store(storeWindow, uploads);
  storeWindow.bind(store);
  store.folders.trainings = dir.path();
  page.setShownTraining([&store] { return store.loadedTraining.get(); });
  TSaveOpenHooks hooks;
  hooks.drives = [] { return QStringList{"/"}; };
  hooks.trainingsFolder = [&dir] { return dir.path(); };
  TSaveOpenPanel panel(hooks);
  TTrainingSavePanel savePanel(panel, store);
  storeWindow.attachPanel(savePanel);
  page.setOpenTraining([&savePanel] { savePanel.openTraining(); });

  tab.findChild<QPushButton*>("btTrainingsOpen")->click();
  ASSERT_TRUE(panel.visible);
  ASSERT_TRUE(panel.runDeferred());
  ASSERT_EQ(panel.grid().rowCount(), 1);
  EXPECT_TRUE(panel.sgSaveOpenSelectCell(0));
  panel.btSaveOpenOKClick();
  ASSERT_NE(store.loadedTraining, nullptr);
  const QAbstractItemModel* grid = tab.findChild<TGridView*>("sgTrainingLaps")->model();
  EXPECT_EQ(grid->index(0, 0).data().toString(), "Total");
  EXPECT_EQ(grid->index(0, 1).data().toString(), "05:00");
  EXPECT_EQ(grid->index(0, 2).data().toString().left(3), "210");
}

TEST(TrainingPage, WithoutATrainingTheEmptyStateIsShown) {
  QWidget tab;
  tab.resize(1000, 500);
  TTrainingPage page(&tab);
  tab.show();
  page.tiTrainingsClick();
  const auto* chart = tab.findChild<QLabel*>("iTraining");
  ASSERT_NE(chart, nullptr);
  const auto* grid = tab.findChild<TGridView*>("sgTrainingLaps");
  EXPECT_EQ(chart->pixmap().size(), QSize(1000 - 344 - 10, grid->height()));
}

}  // namespace
