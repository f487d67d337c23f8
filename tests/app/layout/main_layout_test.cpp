#include "app/display/widget_progress.h"
#include "app/layout/main_layout.h"
#include "app/shell/shell_context.h"
#include "app/shell/question_panel_widget.h"
#include "app/shell/spindora_f.h"
#include "app/shell/update_label_list.h"
#include "foundation/config_list.h"
#include "foundation/integer_utils.h"
#include "test_paths.h"
#include "ui/default_font.h"
#include "ui/grid_look.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/tab_control.h"
#include "window_invariants.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
#include <QFile>
#include <QTabWidget>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The window's font at a zoom: the program's default font scaled.
int rootPixels(int zoom) { return TIntegerUtils::roundEven(TDefaultFont::GetDefaultFontSize() * zoom / 100.0); }

// The whole window laid out by the form layout, headless.
class TMainLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    context.shell.finishedFormActivated = true;
  }
  void zoomTo(int percent) {
    layout.scale().loadTrackBarValue(percent);
    layout.scale().SetScaleValue();
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
  }
  QRect expected(const QString& name) {
    return physicalRect(layout.store().rect(name), layout.scale().zoom());
  }
  void showQuestion(int code) {
    context.questions.showQuestion("Ride on?", code, 0);
    context.questions.processPending();
  }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
};

// A start on the monitor the rider left the window on ("ScreenDisplay" 1):
// the next-monitor entry counts from that monitor, so its first click
// moves the window to the other one (it did not move from 0 to 1 before).
TEST_F(TMainLayoutTest, TheNextMonitorCountsFromTheMonitorTheStartChose) {
  TScreenViews& views = layout.screenViews();
  std::vector<int> movedTo;
  views.ports.moveToDisplay = [&movedTo](int display) { movedTo.push_back(display); };
  layout.initScale(1, 100);
  views.btSwitchClick(2);
  EXPECT_EQ(movedTo, std::vector<int>{0});
  EXPECT_EQ(views.currentDisplay, 0);
}

TEST_F(TMainLayoutTest, TabControlRightOfTheMenuFillsTheWindow) {
  zoomTo(100);
  QWidget* tabs = window.tabControl();
  EXPECT_EQ(tabs->geometry(), QRect(61, 0, 1366 - 61 - 8, 766));
  EXPECT_TRUE(window.rootLayout()->rect().contains(tabs->geometry()));
}

TEST_F(TMainLayoutTest, ZoomScalesControlsAndFonts) {
  zoomTo(150);
  EXPECT_FLOAT_EQ(layout.scale().getXWidth(), 1366 / 1.5f);
  EXPECT_EQ(window.tabControl()->geometry(), expected("TabControl"));
  EXPECT_EQ(window.tabControl()->x(), 92);  // 61 logical pixels at 150 %
  EXPECT_EQ(window.font().pixelSize(), rootPixels(150));
}

// The program's font and style sheet, as its start sets them, for one test.
class TProgramLook {
public:
  explicit TProgramLook(const QString& style = QStringLiteral("Dark")) {
    QFile file(sourceDir() + "/styles/" + style + ".style");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    TDefaultFont::install();
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  }
  ~TProgramLook() {
    qApp->setStyleSheet({});
    QApplication::setFont(before);
  }

private:
  QFont before = QApplication::font();
};

// The controls of a page as owners make them: a caption on a panel with a
// style sheet of its own (no font in it), a caption made once its parent
// shows, a control the program sized itself with one on it, a style sheet
// that sets its own size.
struct TFontCase {
  QLabel* own;
  QLabel* onOwn;
  QWidget* styled;
  QLabel* caption;
  QLabel* late;
  QLabel* sheetSized;
};

TFontCase makeControls(QWidget* page) {
  TFontCase c{};
  c.own = new QLabel("Big", page);
  QFont big = c.own->font();
  big.setPixelSize(30);
  c.own->setFont(big);
  c.onOwn = new QLabel("on big", c.own);
  c.styled = new QWidget(page);
  c.styled->setStyleSheet("background: #203040;");
  c.caption = new QLabel("Height (cm)", new QWidget(c.styled));
  c.sheetSized = new QLabel("Watt", page);
  c.sheetSized->setStyleSheet("font-size: 18px;");
  for (QWidget* control : page->findChildren<QWidget*>()) control->show();
  QApplication::processEvents();
  // Made while its parent shows.
  c.late = new QLabel("Weight (kg)", page);
  c.late->show();
  QApplication::processEvents();
  return c;
}

// Under the application's style sheet Qt gives a control its parent's font
// only while the parent has not shown yet, and neither a control with a
// style sheet of its own nor one made later: those showed the application's
// 13 px at every zoom. Each takes the window's size at the zoom, whether the
// zoom was set before the controls were made (a start) or changed after (the
// rider's zoom, there and back); a size of its own stays its own, and the
// controls on it take that one.
TEST_F(TMainLayoutTest, EveryControlWithoutASizeOfItsOwnShowsTheWindowsSizeAtTheZoom) {
  const TProgramLook look;
  struct TOrder {
    const char* name;
    int madeAt;
    std::vector<int> zooms;
  };
  // 90 gives the root the application's size: that must not make a
  // control's size its own from then on.
  for (const TOrder& order : {TOrder{"start", 150, {150}}, TOrder{"live", 100, {150, 90, 150, 100, 120}}}) {
    SCOPED_TRACE(order.name);
    zoomTo(order.madeAt);
    QWidget* page = window.page("tiPreferences");
    ASSERT_NE(page, nullptr);
    window.tabControl()->setCurrentWidget(page);
    auto* holder = new QWidget(page);
    holder->show();
    const TFontCase c = makeControls(holder);
    for (const int zoom : order.zooms) {
      SCOPED_TRACE(zoom);
      zoomTo(zoom);
      const int root = rootPixels(zoom);
      EXPECT_EQ(window.rootLayout()->font().pixelSize(), root);
      EXPECT_EQ(window.tabControl()->font().pixelSize(), root);
      EXPECT_EQ(page->font().pixelSize(), root);
      EXPECT_EQ(QFontInfo(c.styled->font()).pixelSize(), root);
      EXPECT_EQ(QFontInfo(c.caption->font()).pixelSize(), root);
      EXPECT_EQ(QFontInfo(c.late->font()).pixelSize(), root);
      EXPECT_EQ(c.own->font().pixelSize(), 30);
      EXPECT_EQ(QFontInfo(c.onOwn->font()).pixelSize(), 30);
      EXPECT_EQ(QFontInfo(c.sheetSized->font()).pixelSize(), 18);
    }
    // The program sizing a control the step had sized makes the size its own.
    QFont set = c.late->font();
    set.setPixelSize(25);
    c.late->setFont(set);
    zoomTo(order.madeAt == 100 ? 150 : 100);
    EXPECT_EQ(c.late->font().pixelSize(), 25);
    delete holder;
  }
}

// A check box's and a radio button's mark grow with the zoom as their texts
// do, in both looks: the style's 12 px box with its border of 2 is 16 px at
// 100 and 24 at 150, and back. A box with a style sheet of its own keeps its
// rules, and one whose owner gave it a larger mark (the start page's rider
// boxes) has that at the zoom.
TEST_F(TMainLayoutTest, TheMarksOfCheckBoxesAndRadioButtonsFollowTheZoom) {
  for (const QString style : {"Dark", "Light"}) {
    SCOPED_TRACE(style.toStdString());
    const TProgramLook look(style);
    zoomTo(100);
    QWidget* page = window.page("tiPreferences");
    ASSERT_NE(page, nullptr);
    window.tabControl()->setCurrentWidget(page);
    auto* holder = new QWidget(page);
    auto* plain = new QCheckBox("Trainer (Bike)", holder);
    auto* white = new QCheckBox("Rider 1", holder);
    white->setStyleSheet("color: white");
    auto* big = new QCheckBox(holder);
    big->setProperty("indicatorSide", 40);
    auto* radio = new QRadioButton("FTMS", holder);
    holder->show();
    for (QWidget* control : holder->findChildren<QWidget*>()) control->show();
    const auto side = [](QAbstractButton* box) {
      QStyleOptionButton option;
      option.initFrom(box);
      const bool isRadio = qobject_cast<QRadioButton*>(box) != nullptr;
      return box->style()
          ->subElementRect(isRadio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box)
          .width();
    };
    for (const int zoom : {100, 150, 100}) {
      SCOPED_TRACE(zoom);
      zoomTo(zoom);
      QApplication::processEvents();
      const double z = zoom / 100.0;
      const int border = int(std::lround(2 * z));
      EXPECT_EQ(side(plain), int(std::lround(12 * z)) + 2 * border);
      EXPECT_EQ(side(white), int(std::lround(12 * z)) + 2 * border);
      EXPECT_EQ(side(radio), int(std::lround(12 * z)) + 2 * border);
      EXPECT_EQ(side(big), int(std::lround(36 * z)) + 2 * border);  // 40 at 100, its border inside
      EXPECT_EQ(TIndicatorLook::ownSheet(white), "color: white") << white->styleSheet().toStdString();
      EXPECT_EQ(QFontInfo(plain->font()).pixelSize(), rootPixels(zoom));
    }
    delete holder;
  }
}

// An owner that changes a control's style (bold, italic: a status text or
// a search button as the label list shows it) leaves its size the
// window's: the next zoom gives it that zoom's size, and keeps the style.
TEST_F(TMainLayoutTest, AStyleChangedByItsOwnerKeepsAControlOnTheWindowsSize) {
  const TProgramLook look;
  zoomTo(100);
  QWidget* page = window.page("tiPreferences");
  ASSERT_NE(page, nullptr);
  window.tabControl()->setCurrentWidget(page);
  auto* search = new QPushButton("Search New", page);
  search->show();
  QApplication::processEvents();
  zoomTo(150);
  ASSERT_EQ(QFontInfo(search->font()).pixelSize(), rootPixels(150));
  QFont bold = search->font();
  bold.setBold(true);
  bold.setStrikeOut(false);
  search->setFont(bold);
  for (const int zoom : {100, 150, 100}) {
    SCOPED_TRACE(zoom);
    zoomTo(zoom);
    EXPECT_EQ(QFontInfo(search->font()).pixelSize(), rootPixels(zoom));
    EXPECT_TRUE(search->font().bold());
  }
  delete search;
}

// The same when the window's size already was the control's: the style
// posted to the update-label list before any re-layout saw the control, or
// set by its owner after a re-layout that found the size equal, fixed the
// zoom's size as the control's own (a Reconnect caption kept 150's size).
TEST_F(TMainLayoutTest, AStyleSetAtTheWindowsSizeLeavesTheSizeTheWindows) {
  const TProgramLook look;
  QWidget* page = window.page("tiPreferences");
  ASSERT_NE(page, nullptr);
  window.tabControl()->setCurrentWidget(page);
  const std::vector<std::pair<const char*, bool>> cases{{"through the list, not yet laid out", false},
                                                        {"by its owner, laid out at that size", true}};
  for (const auto& [name, laidOutFirst] : cases) {
    SCOPED_TRACE(name);
    zoomTo(150);
    auto* button = new QPushButton("Reconnect", page);
    button->setObjectName("btReconnectSome");
    button->show();
    QApplication::processEvents();
    ASSERT_EQ(QFontInfo(button->font()).pixelSize(), rootPixels(150));
    if (laidOutFirst) {
      layout.commit();
      QFont bold = button->font();
      bold.setBold(true);
      button->setFont(bold);
    } else {
      TUpdateLabelList labels;
      labels.setLookup([page](const TControlId& id) { return page->findChild<QWidget*>(id); });
      labels.addNewElementWithStyle("btReconnectSome", "Reconnect", TFontStyles{true, false, false, false}, {});
      labels.applyUpdateLabelList(false);
    }
    for (const int zoom : {100, 150, 100}) {
      SCOPED_TRACE(zoom);
      zoomTo(zoom);
      EXPECT_EQ(QFontInfo(button->font()).pixelSize(), rootPixels(zoom));
      EXPECT_TRUE(button->font().bold());
    }
    delete button;
  }
}

// A zoom changed while another tab shows leaves that tab's controls as they
// are, as it leaves their places; they take the new size when it shows.
TEST_F(TMainLayoutTest, AHiddenTabsControlsTakeTheZoomsSizeWhenTheTabShows) {
  const TProgramLook look;
  zoomTo(100);
  QTabWidget* tabs = window.tabControl();
  QWidget* shown = window.page("tiPreferences");
  QWidget* hidden = window.page("tiConfig");
  ASSERT_TRUE(shown && hidden);
  tabs->setCurrentWidget(hidden);
  auto* caption = new QLabel("Language", hidden);
  caption->show();
  QApplication::processEvents();
  tabs->setCurrentWidget(shown);
  QApplication::processEvents();
  zoomTo(150);
  EXPECT_EQ(QFontInfo(caption->font()).pixelSize(), rootPixels(100));
  tabs->setCurrentWidget(hidden);
  QApplication::processEvents();
  EXPECT_EQ(QFontInfo(caption->font()).pixelSize(), rootPixels(150));
}

TEST_F(TMainLayoutTest, AnUnchangedReLayoutSetsNothing) {
  zoomTo(125);
  layout.adapter().resetCounts();
  nowMs += 2000;
  layout.chain().MyResize(nullptr);
  EXPECT_EQ(layout.chain().myResizeCount(), 2);
  const TAdapterCounts& counts = layout.adapter().counts();
  EXPECT_EQ(counts.total(), 0) << counts.geometry << " " << counts.visibility << " " << counts.parent << " " << counts.font << " " << counts.order;
}

TEST_F(TMainLayoutTest, QuestionRightOfTheMenuWithItsButtonsInside) {
  zoomTo(100);
  showQuestion(1);  // Yes, OK and No
  TQuestionPanelWidget* panel = window.questionPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry(), QRect(61, 0, 1366 - 61, 250));
  const QRect yes = panel->btQuestionYes->geometry();
  const QRect ok = panel->btQuestionOK->geometry();
  const QRect no = panel->btQuestionNo->geometry();
  for (const QRect& button : {yes, ok, no}) {
    EXPECT_TRUE(panel->rect().contains(button)) << button.x();
    EXPECT_NEAR(button.height(), 33, 1);  // edges rounded, not sizes
  }
  EXPECT_LT(yes.right(), ok.left());
  EXPECT_LT(ok.right(), no.left());
  EXPECT_FALSE(panel->lQuestion->geometry().intersects(yes));
  zoomTo(150);
  EXPECT_EQ(panel->btQuestionYes->font().pixelSize(), rootPixels(150));
  EXPECT_EQ(panel->lQuestion->font().pixelSize(), rootPixels(150));
}

TEST_F(TMainLayoutTest, SettingsGoIntoTheConfiguration) {
  layout.scale().loadTrackBarValue(90);
  layout.scale().cbConfigWidthFixChange(4, false);
  TConfigList config;
  layout.storeSettings(config);
  EXPECT_EQ(config.getIntValue("DisplayScale", 0), 90);
  EXPECT_EQ(config.getIntValue("DisplayWidth", 0), 4);
}

// A page that shortened the panel (the route page under the ride panel for
// code 55): after the answer the panel's height is computed again without
// the page, ready for the next question.
TEST_F(TMainLayoutTest, AnAnswerGivesAShortenedPanelItsHeightAgain) {
  zoomTo(100);
  showQuestion(55);
  ASSERT_TRUE(layout.question().resizeQuestionDlgSize());
  const float shortened = layout.store().height("pQuestion");
  context.questions.btQuestionNoClick();
  EXPECT_GT(layout.store().height("pQuestion"), shortened);
  EXPECT_GE(layout.store().height("pQuestion"), 250);
}

// The plain grids take the style's cell look and the picture grids draw
// their pictures over the cell, whether they exist when the style is applied
// or are made by a page later (bound at the next re-layout).
TEST_F(TMainLayoutTest, GridsTakeTheirLooksFromTheStyleAndTheReLayout) {
  auto* laps = new QTableView(window.tabControl()->widget(0));
  laps->setObjectName("sgTrainingLaps");
  layout.styles().initStyle();  // no style file: light
  ASSERT_TRUE(gridLookOf(laps)->colours().has_value());
  EXPECT_EQ(gridLookOf(laps)->colours()->gridStandardColor,
            TStyleColours::forMode(false).gridStandardColor);
  EXPECT_FALSE(gridLookOf(laps)->stretchPictures());

  auto* saveOpen = new TGridView(window.tabControl()->widget(0));
  saveOpen->setObjectName("sgSaveOpen");
  auto* downloads = new TGridView(window.tabControl()->widget(0));
  downloads->setObjectName("sgDownloads");
  auto* other = new TGridView(window.tabControl()->widget(0));
  other->setObjectName("sgPlayList");
  zoomTo(100);
  // The save/open panel's grid and the downloads grid take both: the cell
  // look (header gradient, the grid's colour below the last row) and the
  // pictures.
  for (TGridView* grid : {saveOpen, downloads}) {
    EXPECT_TRUE(gridLookOf(grid)->stretchPictures());
    ASSERT_TRUE(gridLookOf(grid)->colours().has_value());
    EXPECT_EQ(gridLookOf(grid)->colours()->gridHeaderColor, TStyleColours::forMode(false).gridHeaderColor);
    EXPECT_TRUE(grid->horizontalHeader()->styleSheet().contains("qlineargradient"));
  }
  EXPECT_EQ(other->findChildren<TGridLook*>().size(), 0);  // not one of them
}

// The grids as the rider sees them in the Dark style (its style sheet on
// the application) and after a switch to Light: the grid's colour below its
// rows and the header's gradient, whether the cells are the standard look's
// (the storage grids) or the model's own (the legs grid, the play files,
// the editor's playlist).
TEST_F(TMainLayoutTest, EveryGridShowsTheGridColoursOfTheStyleAndFollowsASwitch) {
  TGridModel model;
  model.reset(1, 3);
  model.setCell(0, 0, "row");
  std::vector<TGridView*> grids;
  for (const char* name : {"sgStorage", "sgStorageFiles", "sgExercise", "sgPlayFiles", "sgEditorPlayList"}) {
    auto* grid = new TGridView(window.tabControl()->widget(0));
    grid->setObjectName(name);
    grid->setGridModel(&model);
    grid->setGeometry(0, 0, 300, 200);
    grid->show();
    grids.push_back(grid);
  }
  TConfigList config;
  for (const char* style : {"Dark", "Light"}) {
    config.storeStringValue("UIStyle", style);
    layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
    QApplication::processEvents();
    const TStyleColours colours = TStyleColours::forMode(QString(style) == "Dark");
    for (TGridView* grid : grids) {
      const std::string name = grid->objectName().toStdString() + " in " + style;
      const QImage shown = grid->grab().toImage();
      const QPoint belowRows(grid->viewport()->x() + 250, grid->viewport()->y() + 150);
      EXPECT_EQ(shown.pixelColor(belowRows), colours.gridBackgroundColor) << name;
      const QColor header = shown.pixelColor(1, grid->horizontalHeader()->height() / 2);
      for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
        const int a = (colours.gridHeaderColor.*channel)(), b = (colours.gridHeaderColor1.*channel)();
        EXPECT_GE((header.*channel)(), std::min(a, b) - 2) << name << " header " << header.name().toStdString();
        EXPECT_LE((header.*channel)(), std::max(a, b) + 2) << name << " header " << header.name().toStdString();
      }
    }
    // The storage grid's cells take the standard look.
    const QImage storage = grids[0]->viewport()->grab().toImage();
    EXPECT_EQ(storage.pixelColor(250, 5), colours.gridStandardColor) << style;
  }
  qApp->setStyleSheet({});
}

// Counts the style changes a widget is told of.
class TStyleChanges : public QObject {
public:
  explicit TStyleChanges(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StyleChange) ++count;
    return false;
  }
};

// Each re-layout binds the grids' looks; a grid whose style sheets stay the
// same is not polished again (with everything on it), a new style's are set.
TEST_F(TMainLayoutTest, AReLayoutInTheSameStyleLeavesTheGridsStyleSheetsAlone) {
  auto* grid = new TGridView(window.tabControl()->widget(0));
  grid->setObjectName("sgDownloads");
  zoomTo(100);
  const QString sheet = grid->styleSheet();
  ASSERT_FALSE(sheet.isEmpty());
  TStyleChanges onGrid(grid), onHeader(grid->horizontalHeader());
  for (const QSize size : {QSize(1600, 900), QSize(1366, 768)}) {
    window.resize(size);
    QApplication::processEvents();
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
  }
  EXPECT_EQ(layout.chain().myResizeCount(), 3);
  EXPECT_EQ(onGrid.count, 0);
  EXPECT_EQ(onHeader.count, 0);
  EXPECT_EQ(grid->styleSheet(), sheet);

  sgStandardGetCellLayout(grid, TStyleColours::forMode(true));
  EXPECT_NE(grid->styleSheet(), sheet);
  EXPECT_GT(onGrid.count, 0);
}

// A panel a page makes after the style was applied (the Rider tab's area,
// made at the first activation) takes the style's fill with the next
// re-layout, as it does when the style changes while it exists: the page
// looks the same whether the style was chosen at this start or before it.
TEST_F(TMainLayoutTest, APanelMadeAfterTheStyleTakesItsFillWithTheNextReLayout) {
  TConfigList config;
  for (const char* style : {"Light", "Dark"}) {
    SCOPED_TRACE(style);
    config.storeStringValue("UIStyle", style);
    layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
    auto* area = new QWidget(window.tabControl()->widget(0));
    area->setObjectName("pConnections");
    zoomTo(100);
    const QColor fill = QString(style) == "Light" ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x27, 0x27, 0x27);
    EXPECT_TRUE(area->autoFillBackground());
    EXPECT_EQ(area->palette().color(QPalette::Window).name().toStdString(), fill.name().toStdString());
    // A panel the owner coloured itself after that keeps its colour.
    QPalette own = area->palette();
    own.setColor(QPalette::Window, Qt::red);
    area->setPalette(own);
    zoomTo(100);
    EXPECT_EQ(area->palette().color(QPalette::Window), QColor(Qt::red));
    delete area;
  }
  qApp->setStyleSheet({});
}

TEST_F(TMainLayoutTest, AStyleColoursAGaugesRingNotItsBackground) {
  // The FTP ring lies over the power gauge; an opaque background would
  // hide the gauge and leave the ring's corners unpainted on the screen.
  auto* ftp = new TWidgetProgress(window.tabControl()->widget(0));
  ftp->setObjectName("pRider1FTP");
  TConfigList config;
  config.storeStringValue("UIStyle", "Dark");
  layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
  EXPECT_EQ(ftp->circleFillColor(), QColor::fromRgba(0xFF8520D3));
  EXPECT_FALSE(ftp->autoFillBackground());
  qApp->setStyleSheet({});
}

// The whole window at several screen sizes, zooms, views and styles: every
// shown control inside its parent, siblings overlapping only where the
// layout puts one over the other, a third pass equal to the second, and an
// unchanged re-layout that sets nothing.
// The side menu is laid out more than once in a general re-layout (its own
// step, the tab frame's height): the re-layout carries its rows onto the
// widgets with everything else in one pass; a change of the menu on its
// own (an entry shown) still shows at once.
TEST_F(TMainLayoutTest, TheSideMenuShowsItsRowsWithTheReLayoutsOnePass) {
  IMenuHost host;
  layout.createSideMenu(host, {}, false, true);
  zoomTo(100);
  TMyMenuItemList& menu = *layout.menu();
  const auto rowsOnTheWidgets = [&] {
    for (int i = 0; i < menu.count(); ++i) {
      const QString row = TMyMenuItemList::rowName(i);
      QWidget* widget = layout.adapter().widget(row);
      if (!widget) continue;
      EXPECT_EQ(widget->geometry(), expected(row)) << row.toStdString();
      EXPECT_EQ(widget->isHidden(), !layout.store().visible(row)) << row.toStdString();
    }
  };
  for (const QSize size : {QSize(1600, 900), QSize(1024, 600)}) {
    window.resize(size);
    QApplication::processEvents();
    // The window's new logical size (the resize check's first step), then
    // the re-layout alone.
    layout.scale().InitDisplayValues();
    layout.adapter().resetCounts();
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
    ASSERT_EQ(layout.chain().myResizeCount(), 2 + (size.width() == 1024 ? 1 : 0));
    EXPECT_EQ(layout.adapter().counts().passes, 1) << size.width();
    rowsOnTheWidgets();
  }
  layout.adapter().resetCounts();
  menu.showMicro();
  EXPECT_EQ(layout.adapter().counts().passes, 1);
  rowsOnTheWidgets();
}

// Page routines as the pages register them: each places its control and
// commits, which a routine run alone (its page opened) needs; one that reads
// the widgets afterwards asks for that. In the deferred resize (the general
// re-layout, then the editor's opening) every part goes onto the widgets in
// the re-layout's one pass, and what waited sees the widgets of that pass.
TEST_F(TMainLayoutTest, TheReLayoutCarriesThePagesRoutinesInOnePass) {
  zoomTo(100);
  TGeometryStore& store = layout.store();
  QWidget* page = window.tabControl()->currentWidget();
  auto* control = makePlacedControl<QWidget>(store, layout.adapter(), page,
                                             "pPageControl", {10, 10, 100, 40});
  float width = 100;
  bool playerShown = true;
  std::vector<QRect> seen;
  std::vector<QSize> pageSizes;  // what the routines read their room from
  const auto routine = [&] {
    pageSizes.push_back(page->size());
    width += 10;
    store.setWidth("pPageControl", width);
    layout.commit();
    layout.afterCommit([&] { seen.push_back(control->geometry()); });
  };
  layout.chain().setPageRoutine(TLayoutPage::player, {[&] { return playerShown; }, routine});
  layout.chain().setPageRoutine(TLayoutPage::download, {[] { return true; }, routine});
  layout.chain().setEditorRoutine({[] { return true; }, routine});
  layout.chain().setReclickActivePanel([&](QObject*) { routine(); });
  IMenuHost host;
  layout.createSideMenu(host, {}, false, true);

  window.resize(1600, 900);
  QApplication::processEvents();
  layout.adapter().resetCounts();
  nowMs += 2000;
  layout.chain().checkFormResize(nullptr, true);
  ASSERT_EQ(width, 100 + 10 * 4);  // player, downloads, re-opening, the editor once
  EXPECT_EQ(layout.adapter().counts().passes, 1);
  EXPECT_EQ(control->width(), 140);
  ASSERT_EQ(seen.size(), 4u);
  for (const QRect& place : seen) EXPECT_EQ(place.width(), 140);
  // The tab control took the new window size before the pages' routines.
  ASSERT_GT(page->width(), 1366 - 61);
  for (const QSize& size : pageSizes) EXPECT_EQ(size, page->size());

  // Alone, a routine carries its own change at once: the player's page
  // hidden in the next re-layout and opened after it.
  playerShown = false;
  window.resize(1500, 850);
  QApplication::processEvents();
  nowMs += 2000;
  layout.chain().checkFormResize(nullptr, true);
  ASSERT_TRUE(layout.chain().needResize(TLayoutPage::player));
  layout.adapter().resetCounts();
  seen.clear();
  layout.chain().openPage(TLayoutPage::player);
  EXPECT_EQ(layout.adapter().counts().passes, 1);
  EXPECT_EQ(control->width(), int(width));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].width(), int(width));
}

struct TWindowCase {
  QSize size;
  int zoom;
  const char* view;   // "normal", "compressed", "fullscreen"
  const char* style;  // "", "Dark", "Light"
  bool phone = false;  // the side menu in phone mode
};

class TWholeWindowTest : public TMainLayoutTest, public ::testing::WithParamInterface<TWindowCase> {
protected:
  void TearDown() override { qApp->setStyleSheet({}); }
  std::map<QString, QRect> snapshot() {
    std::map<QString, QRect> rects;
    for (const QString& name : layout.store().names()) {
      if (QWidget* widget = layout.adapter().widget(name)) rects[name] = widget->geometry();
    }
    return rects;
  }
  void relayout() {
    nowMs += 2000;
    layout.chain().MyResize(nullptr);
  }
  IMenuHost menuHost;
};

TEST_P(TWholeWindowTest, InvariantsHold) {
  const TWindowCase c = GetParam();
  if (*c.style) {
    QFile file(sourceDir() + "/styles/" + c.style + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  }
  const QString view = c.view;
  layout.flags().inCompressedView = view != "normal";
  layout.flags().inFullscreenMode = view == "fullscreen";
  window.tabControl()->setCurrentWidget(window.page("tiPreferences"));
  // The real menu in place of the stand-in, as the first activation makes it.
  layout.createSideMenu(menuHost, {}, c.phone, *c.style && QString(c.style) != "Light");
  window.resize(c.size);
  QApplication::processEvents();
  zoomTo(c.zoom);
  showQuestion(1);
  relayout();
  const std::map<QString, QRect> second = snapshot();
  relayout();
  EXPECT_EQ(snapshot(), second) << "pass 3 differs from pass 2";
  layout.adapter().resetCounts();
  relayout();
  EXPECT_EQ(layout.adapter().counts().total(), 0);

  expectWindowInvariants(layout, view == "fullscreen");
}

std::vector<TWindowCase> windowCases() {
  std::vector<TWindowCase> cases;
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1600, 900),
                           QSize(1920, 1080), QSize(3440, 1440)})
    for (int zoom : {100, 150})
      for (const char* view : {"normal", "compressed", "fullscreen"})
        cases.push_back({size, zoom, view, ""});
  for (const char* style : {"Dark", "Light"})
    for (int zoom : {100, 150}) cases.push_back({QSize(1366, 768), zoom, "normal", style});
  // Phone screens across (upright ones are narrower than the preferences'
  // design rows).
  for (const QSize size : {QSize(915, 412), QSize(800, 480), QSize(1024, 600)})
    for (int zoom : {100, 150})
      for (const char* view : {"normal", "compressed", "fullscreen"})
        cases.push_back({size, zoom, view, "", true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TWholeWindowTest, ::testing::ValuesIn(windowCases()),
                         [](const ::testing::TestParamInfo<TWindowCase>& info) {
                           const TWindowCase& c = info.param;
                           return std::to_string(c.size.width()) + "x" +
                                  std::to_string(c.size.height()) + "_" + std::to_string(c.zoom) +
                                  "_" + c.view + (*c.style ? std::string("_") + c.style : "") +
                                  (c.phone ? "_phone" : "");
                         });

}  // namespace

// Every answer button shows its whole caption, on the smallest window at the
// largest zoom too.
TEST_F(TMainLayoutTest, AnswerCaptionsFitTheirButtons) {
  window.resize(1024, 600);
  QApplication::processEvents();
  zoomTo(150);
  TQuestionPanelWidget* panel = window.questionPanel();
  for (int code = 0; code <= 140; ++code) {
    showQuestion(code);
    nowMs += 100;
    for (QPushButton* button : {panel->btQuestionYes, panel->btQuestionOK, panel->btQuestionNo}) {
      if (!button->isVisible() || button->text().isEmpty()) continue;
      const QFontMetrics metrics(button->font());
      QFont full = button->font();
      full.setPixelSize(rootPixels(150));
      int widest = 0;
      for (const QString& line : button->text().split('\n')) {
        EXPECT_LE(metrics.horizontalAdvance(line) + 8, button->width())
            << code << " " << line.toStdString() << " " << button->font().pixelSize();
        widest = std::max(widest, QFontMetrics(full).horizontalAdvance(line));
      }
      // A caption that fits keeps the window's font.
      if (widest + 12 <= button->width()) {
        EXPECT_EQ(button->font().pixelSize(), rootPixels(150)) << code;
      }
    }
  }
}

// A text the panel has room for shows whole, without a scroll bar; only a
// text longer than the panel's largest height scrolls.
TEST_F(TMainLayoutTest, AQuestionTextWithRoomShowsWithoutScrollBar) {
  TQuestionPanelWidget* panel = window.questionPanel();
  const QString sentence = "Your trainer lost its connection during the last interval. ";
  for (int zoom : {100, 150}) {
    zoomTo(zoom);
    for (int lines : {1, 4, 8, 10, 12, 15}) {
      QString text;
      for (int i = 0; i < lines; ++i) text += sentence.repeated(1 + i % 4) + "\n";
      context.questions.showQuestion(text.trimmed(), 1, 0);
      context.questions.processPending();
      QApplication::processEvents();
      const float height = layout.store().height("pQuestion");
      if (height >= 0.75f * layout.scale().getXHeight() - 1) continue;  // at its largest
      EXPECT_EQ(panel->lQuestion->verticalScrollBar()->maximum(), 0)
          << zoom << " " << lines << " " << height;
      EXPECT_FALSE(panel->lQuestion->verticalScrollBar()->isVisible()) << zoom << " " << lines;
      nowMs += 100;
    }
  }
}

// The browser and the video chat are drawn over the panel: a panel reaching
// a little into the view on the active page ends at its top; one reaching
// far into it, or a view on a page not shown, leaves the panel alone.
TEST_F(TMainLayoutTest, QuestionEndsAtTheTopOfTheBrowserOrVideoChat) {
  zoomTo(100);
  struct TCase {
    const char* tab;
    const char* view;
    float overlap;
    bool active;
    bool cut;
  };
  const TCase cases[] = {{"tiBrowser", "browser", 60, true, true},
                         {"tiBrowser", "browser", 150, true, false},
                         {"tiVideoChat", "videoChat", 60, true, true},
                         {"tiVideoChat", "videoChat", 60, false, false}};
  for (const TCase& c : cases) {
    QWidget* page = window.page(c.tab);
    ASSERT_NE(page, nullptr);
    auto* view = new QWidget(page);
    view->setObjectName(c.view);
    window.tabControl()->setCurrentWidget(c.active ? page : window.page("tiConfig"));
    const float header = layout.frame().getTabHeaderHeight();
    // The panel is 250 high from the top; the view starts overlap above its bottom.
    const float top = 250 - c.overlap;
    view->move(0, static_cast<int>(top - header));
    showQuestion(1);
    EXPECT_FLOAT_EQ(layout.store().height("pQuestion"), c.cut ? top : 250) << c.view << c.overlap;
    context.questions.btQuestionNoClick();
    delete view;
    nowMs += 100;
  }
}

// The equal tab headers follow the set of tabs shown: when a page shows
// fewer tabs, they get the room the others left and their captions show
// whole instead of ending in an ellipsis.
// The ride panel left on the player's page while another page shows is
// laid out by every re-layout; the controls on that page keep their places
// until it shows, and take the store's before it is painted.
TEST_F(TMainLayoutTest, AReLayoutLeavesAHiddenTabPageAloneUntilItShows) {
  zoomTo(100);
  TTabControl* tabs = window.tabControl();
  QWidget* player = window.page("tiPlayer");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(tabs->currentWidget(), player);
  ASSERT_TRUE(player->isHidden());
  auto* panel = makePlacedControl<QWidget>(layout.store(), layout.adapter(), player, "pRidePanelHere",
                                           {0, 0, 400, 120});
  auto* gauge = makePlacedControl<QLabel>(layout.store(), layout.adapter(), panel, "lGaugeHere",
                                          {10, 10, 80, 30});
  layout.commit();
  const QRect panelBefore = panel->geometry();
  const QRect gaugeBefore = gauge->geometry();
  const auto laidOutAgain = [&](float width) {
    layout.store().setWidth("pRidePanelHere", width);
    layout.store().setX("lGaugeHere", width - 90);
    layout.store().setFontSize("lGaugeHere", 20);
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
  };
  laidOutAgain(500);
  laidOutAgain(600);
  EXPECT_EQ(panel->geometry(), panelBefore);
  EXPECT_EQ(gauge->geometry(), gaugeBefore);
  EXPECT_NE(gauge->font().pixelSize(), 20);

  tabs->setCurrentWidget(player);
  EXPECT_TRUE(player->isVisible());
  EXPECT_EQ(panel->geometry(), expected("pRidePanelHere"));
  EXPECT_EQ(gauge->geometry(), expected("lGaugeHere"));
  EXPECT_EQ(gauge->font().pixelSize(), 20);
}

// The workout library is a page beside the tab control. While another page
// shows, a rider's drag (resize events every 50 ms, the ride display
// timer's step every 150 ms) and a zoom re-lay the window out and the frame
// sizes the library's grid each time: the grid keeps its place and font
// until the library shows, and takes the store's before it is painted.
TEST_F(TMainLayoutTest, ADragLeavesTheHiddenWorkoutLibraryAloneUntilItShows) {
  zoomTo(100);
  TGeometryStore& store = layout.store();
  QWidget* library = window.rootLayout()->findChild<QWidget*>("pWorkouts");
  ASSERT_NE(library, nullptr);
  auto* grid = makePlacedControl<QWidget>(store, layout.adapter(), library, "sgExercises", {20, 130, 0, 300});
  store.setFontSize("sgExercises", 12);
  // Shown once, the grid took its place and font; then another page shows.
  store.setVisible("pWorkouts", true);
  layout.commit();
  ASSERT_TRUE(grid->isVisible());
  ASSERT_EQ(grid->font().pixelSize(), 12);
  store.setVisible("pWorkouts", false);
  layout.commit();
  ASSERT_TRUE(library->isHidden());
  const QRect gridBefore = grid->geometry();
  const int fontBefore = grid->font().pixelSize();

  const int runsBefore = layout.chain().myResizeCount();
  QSize size = window.size();
  for (int event = 1; event <= 40; ++event) {
    size -= QSize(4, 2);
    window.resize(size);
    QApplication::processEvents();
    layout.chain().FormResize(nullptr);
    nowMs += 50;
    if (event % 3 == 0) layout.chain().riderDisplayStep();
  }
  for (int step = 0; step < 30 && layout.chain().stepPending(); ++step) {
    nowMs += 150;
    layout.chain().riderDisplayStep();
  }
  ASSERT_GT(layout.chain().myResizeCount(), runsBefore + 1);
  ASSERT_EQ(store.width("sgExercises"), store.width("pWorkouts") - 40);
  EXPECT_EQ(grid->geometry(), gridBefore);
  zoomTo(150);
  EXPECT_EQ(grid->geometry(), gridBefore);
  EXPECT_EQ(grid->font().pixelSize(), fontBefore);

  store.setVisible("pWorkouts", true);
  library->show();
  EXPECT_EQ(grid->geometry(), expected("sgExercises"));
  EXPECT_EQ(grid->font().pixelSize(), 18);
}

// The workout library opened over the player's tab: the tab control is
// hidden and the player's page stays its current tab. A drag re-lays the
// window out and the player's routine sizes its buttons each time; they
// keep their places and font until the tab control shows again.
TEST_F(TMainLayoutTest, ADragLeavesTheCurrentTabAloneWhileTheLibraryShows) {
  zoomTo(100);
  TGeometryStore& store = layout.store();
  QWidget* player = window.page("tiPlayer");
  ASSERT_NE(player, nullptr);
  window.tabControl()->setCurrentWidget(player);
  auto* row = makePlacedControl<QWidget>(store, layout.adapter(), player, "rRowHere", {0, 300, 600, 60});
  auto* button = makePlacedControl<QLabel>(store, layout.adapter(), row, "btPlayHere", {100, 5, 50, 50});
  store.setFontSize("btPlayHere", 12);
  layout.commit();
  ASSERT_TRUE(button->isVisible());
  store.setVisible("TabControl", false);
  store.setVisible("pWorkouts", true);
  layout.commit();
  ASSERT_TRUE(window.tabControl()->isHidden());
  ASSERT_FALSE(player->isHidden());
  const QRect rowBefore = row->geometry();
  const QRect buttonBefore = button->geometry();
  const int fontBefore = button->font().pixelSize();

  QSize size = window.size();
  for (int event = 1; event <= 20; ++event) {
    size -= QSize(4, 2);
    window.resize(size);
    QApplication::processEvents();
    store.setRect("btPlayHere", {100.f - event, 5, 50.f - event, 50.f - event});
    store.setY("rRowHere", 300.f - event);
    store.setFontSize("btPlayHere", 14);
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
  }
  EXPECT_EQ(row->geometry(), rowBefore);
  EXPECT_EQ(button->geometry(), buttonBefore);
  EXPECT_EQ(button->font().pixelSize(), fontBefore);

  store.setVisible("pWorkouts", false);
  store.setVisible("TabControl", true);
  layout.commit();
  EXPECT_TRUE(player->isVisible());
  EXPECT_EQ(row->geometry(), expected("rRowHere"));
  EXPECT_EQ(button->geometry(), expected("btPlayHere"));
  EXPECT_EQ(button->font().pixelSize(), 14);
}

TEST_F(TMainLayoutTest, TabHeadersShareTheWidthOfTheTabsShown) {
  zoomTo(100);
  TTabControl* tabs = window.tabControl();
  for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, true);
  nowMs += 2000;
  layout.chain().MyResize(nullptr);
  const float room = layout.store().width("TabControl") - 3;  // 1297 - 3
  EXPECT_EQ(tabs->equalTabBar()->tabWidth(), std::lround(room / tabs->count()));
  // A page shows its six tabs (the page model commits the change).
  for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, i >= 13 && i < 19);
  layout.commit();
  EXPECT_EQ(tabs->equalTabBar()->tabWidth(), std::lround(room / 6));
  QApplication::processEvents();
  for (int i = 13; i < 19; ++i) {
    const int caption = tabs->tabBar()->fontMetrics().horizontalAdvance(tabs->tabText(i));
    EXPECT_LT(caption, tabs->tabBar()->tabRect(i).width()) << tabs->tabText(i).toStdString();
  }
}
