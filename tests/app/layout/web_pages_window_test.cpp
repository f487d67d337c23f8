#include "app/layout/main_layout.h"
#include "app/layout/media_pages_layout.h"
#include "app/layout/web_pages_widgets.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/tab_control.h"
#include "window_driving.h"
#include "window_invariants.h"
#include "test_shot.h"

#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QFont>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The whole window with the web-view pages' views made by stand-ins of
// their owners (plain widgets under the owners' names), headless.
class TWebPagesWindowTest : public ::testing::TestWithParam<const char*>, protected TWindowDriving {
protected:
  void SetUp() override {
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    context.shell.finishedFormActivated = true;
    // No rider rides: the address bar does not line up under their steps.
    for (const char* rider : {"rRider1", "rRider2"}) layout.store().setVisible(rider, false);
  }
  void makeViews() {
    QWidget* browserPage = window.page("tiBrowser");
    auto* bar = new QWidget(browserPage);
    bar->setObjectName("rBrowserBar");
    auto* row = new QHBoxLayout(bar);
    for (const char* name : {"bBrowserBackward", "bBrowserForward", "bBrowserStop", "bBrowserReload",
                             "bBrowserAddFavorit", "bBrowserSetup"}) {
      auto* button = new QPushButton(bar);
      button->setObjectName(name);
      // As the owner's row makes them: narrow buttons of a fixed width.
      button->setFixedWidth(36);
      row->addWidget(button);
    }
    auto* edit = new QLineEdit(bar);
    edit->setObjectName("eBrowserUrl");
    row->addWidget(edit);
    auto* history = new QComboBox(bar);
    history->setObjectName("cbBrowserURL");
    history->addItem("https://example.org");
    row->addWidget(history);
    view("browserView", browserPage);
    view("videoChat", window.page("tiVideoChat"));
    view("osMapX", window.page("tiGPX"));
  }
  QWidget* view(const char* name, QWidget* page) {
    auto* widget = new QWidget(page);
    widget->setObjectName(name);
    widget->setGeometry(page->rect());
    widget->show();
    return widget;
  }
  // The player page's panel, on which the session table stands by default.
  QWidget* playerPanel() {
    auto* player = new QWidget(window.page("tiPlayer"));
    player->setObjectName("rPlayer");
    layout.adapter().bind("rPlayer", player);
    layout.store().setRect("rPlayer", {0, 0, 600, 400});
    return player;
  }
  // Shows `table` as the session table on the player panel.
  void placeSessionTable(QWidget* table, float width, float height) {
    TGeometryStore& store = layout.store();
    table->setObjectName("sgGroupSession");
    store.setParent("sgGroupSession", "rPlayer");
    store.setRect("sgGroupSession", {0, 0, width, height});
    store.setVisible("sgGroupSession", true);
    layout.adapter().bind("sgGroupSession", table);
  }
  TMainLayout& drivenLayout() override { return layout; }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  QString active = "tiPreferences";
  QString exerciseParent = "LAYOUT";
  TWebPagesWidgets pages{layout, window,
                         {[this] { return active; },
                          [this](const QString& name) { exerciseParent = name; },
                          [] { return false; },
                          [this] { return music; },
                          [this] { ++soundMoves; },
                          {},
                          [this] { return route; },
                          [this] { fits.push_back(mapAtFit()); }}};
  bool music = false;
  int soundMoves = 0;
  // The route map's fits, each with the map's size against its page's room
  // at that moment.
  bool route = false;
  struct TFit {
    QSize map;
    QSize room;
  };
  TFit mapAtFit() {
    const QWidget* map = layout.adapter().widget("mapY");
    const QWidget* area = layout.adapter().widget("rGPX");
    if (!map || !area) return {};
    return {map->size(), QSize(area->width(), area->height() - map->y())};
  }
  std::vector<TFit> fits;
};

const std::map<QString, std::pair<const char*, const char*>> kPageParts{
    {"tiBrowser", {"rBrowser", "browserView"}},
    {"tiVideoChat", {"pVideoChat", "videoChat"}},
    {"tiGPX", {"rGPX", "mapY"}}};

// Every size and zoom: the page's view fills its area inside the page, the
// layout settles after one pass, and an unchanged layout moves nothing.
TEST_P(TWebPagesWindowTest, ResizedPagesKeepTheirArrangement) {
  const QString tab = GetParam();
  const auto [area, viewName] = kPageParts.at(tab);
  makeViews();
  active = tab;
  window.tabControl()->setCurrentWidget(window.page(tab));
  QApplication::processEvents();
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080)}) {
    for (const int zoom : {100, 150}) {
      settleAt(window, size, zoom);
      layout.adapter().resetCounts();
      relayout();
      EXPECT_EQ(layout.adapter().counts().total(), 0) << size.width() << " " << zoom;

      expectWindowInvariants(layout, false);
      QWidget* areaWidget = layout.adapter().widget(area);
      QWidget* viewWidget = layout.adapter().widget(viewName);
      ASSERT_NE(viewWidget, nullptr) << tab.toStdString();
      EXPECT_EQ(viewWidget->parentWidget(), areaWidget);
      EXPECT_EQ(areaWidget->parentWidget(), window.page(tab));
      // The area spans the page's width down to the page's bottom.
      EXPECT_NEAR(areaWidget->width(), window.page(tab)->width(), 1) << size.width() << " " << zoom;
      EXPECT_NEAR(areaWidget->geometry().bottom(), window.page(tab)->rect().bottom(), 2);
      EXPECT_NEAR(viewWidget->geometry().right(), areaWidget->rect().right(), 1);
      EXPECT_NEAR(viewWidget->geometry().bottom(), areaWidget->rect().bottom(), 1);
      EXPECT_TRUE(viewWidget->isVisible());
    }
  }
  EXPECT_EQ(exerciseParent, tab.mid(2).toUpper());
}

INSTANTIATE_TEST_SUITE_P(Pages, TWebPagesWindowTest,
                         ::testing::Values("tiBrowser", "tiVideoChat", "tiGPX"));

// A page that is not shown keeps its views where their owners put them.
TEST_F(TWebPagesWindowTest, HiddenPagesAreNotLaidOut) {
  makeViews();
  QWidget* chat = window.page("tiVideoChat")->findChild<QWidget*>("videoChat");
  const QRect before = chat->geometry();
  zoomTo(125);
  relayout();
  EXPECT_EQ(chat->parentWidget(), window.page("tiVideoChat"));
  EXPECT_EQ(chat->geometry(), before);
  EXPECT_EQ(exerciseParent, "LAYOUT");
}

// The map's notice ("no tiles", "try again") keeps its band above the map:
// the views the map's owner makes on the page take their design places.
TEST_F(TWebPagesWindowTest, TheMapNoticeStandsInItsBandAboveTheMap) {
  makeViews();
  auto* notice = new QLabel("Try to load GPX-Map", window.page("tiGPX"));
  notice->setObjectName("lMapError");
  // Its owner shows it, through the layout as everything placed on a page.
  layout.store().setVisible("lMapError", true);
  active = "tiGPX";
  window.tabControl()->setCurrentWidget(window.page("tiGPX"));
  QApplication::processEvents();
  settleAt(window, QSize(1366, 768), 100);
  relayout();
  QWidget* map = layout.adapter().widget("mapY");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(layout.adapter().widget("lMapError"), notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_GT(notice->height(), 10);
  EXPECT_EQ(notice->parentWidget(), map->parentWidget());
  EXPECT_GE(map->geometry().top(), notice->geometry().bottom()) << map->y() << " " << notice->y();
  EXPECT_NEAR(notice->width(), map->width(), 1);
}

// A riding route stays whole on the map: each layout that gives the map a
// new size (window size, zoom) fits the route to the map at that size once;
// a layout or an opening that leaves the map as it was keeps the rider's own
// zoom, and so does a map its owner hides or one without a route.
TEST_F(TWebPagesWindowTest, TheRouteIsFittedOnceToEachNewMapSize) {
  makeViews();
  route = true;
  active = "tiGPX";
  window.tabControl()->setCurrentWidget(window.page("tiGPX"));
  QApplication::processEvents();
  settleAt(window, QSize(1366, 768), 100);
  QWidget* map = layout.adapter().widget("mapY");
  ASSERT_NE(map, nullptr);
  struct TStep {
    const char* what;
    std::function<void()> act;
    size_t newFits;
  };
  const auto resizeTo = [this](QSize size) {
    window.resize(size);
    QApplication::processEvents();
    relayout();
  };
  const auto reopen = [this] {
    active = "tiPlayer";
    window.tabControl()->setCurrentWidget(window.page("tiPlayer"));
    QApplication::processEvents();
    active = "tiGPX";
    window.tabControl()->setCurrentWidget(window.page("tiGPX"));
    QApplication::processEvents();
    relayout();
  };
  const TStep steps[] = {
      {"smaller window", [&] { resizeTo({1024, 600}); }, 1},
      {"same size again", [&] { relayout(); }, 0},
      {"tab opened again", reopen, 0},
      {"zoom 150", [&] { zoomTo(150); }, 1},
      {"larger window", [&] { resizeTo({1920, 1080}); }, 1},
      {"hidden map", [&] { map->hide(); resizeTo({1600, 900}); map->show(); }, 0},
      {"no route", [&] { route = false; resizeTo({1366, 768}); route = true; }, 0},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    fits.clear();
    step.act();
    ASSERT_EQ(fits.size(), step.newFits);
    for (const TFit& fit : fits) {
      EXPECT_FALSE(fit.map.isEmpty());
      EXPECT_EQ(fit.map, fit.room) << "the route is fitted before the map stands at its new size";
    }
  }
}

// The address bar's controls in one row at the page's top, the history
// beside the edit, nothing of the row overlapping.
TEST_F(TWebPagesWindowTest, AddressBarControlsInOneRow) {
  makeViews();
  active = "tiBrowser";
  window.tabControl()->setCurrentWidget(window.page("tiBrowser"));
  zoomTo(100);
  relayout();
  QWidget* bar = layout.adapter().widget("rBrowserBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->layout(), nullptr);
  EXPECT_EQ(bar->findChild<QWidget*>("bBrowserBackward")->x(), 5);
  EXPECT_EQ(bar->findChild<QWidget*>("bBrowserReload")->x(), 5 + 32 + 10);
  EXPECT_TRUE(bar->findChild<QWidget*>("cbBrowserURL")->isVisible());
  const QWidget* view = layout.adapter().widget("browserView");
  EXPECT_EQ(view->y(), bar->geometry().bottom() + 1);
}

// The address bar's buttons come from their owner's row with fixed widths;
// once the page's layout has them, they take the widths it sets at every
// zoom, and re-laying out an unchanged page touches none of them.
TEST_F(TWebPagesWindowTest, AddressBarButtonsTakeTheirWidthsAfterAZoomChange) {
  makeViews();
  active = "tiBrowser";
  window.tabControl()->setCurrentWidget(window.page("tiBrowser"));
  zoomTo(100);
  relayout();
  zoomTo(150);
  // The zoom's own re-layout and the one it leaves pending.
  relayout();
  for (const char* pass : {"second", "third"}) {
    layout.adapter().resetCounts();
    relayout();
    EXPECT_EQ(layout.adapter().counts().total(), 0) << "the " << pass << " re-layout at 150 %";
  }
  for (const char* name : {"bBrowserBackward", "bBrowserForward", "bBrowserStop", "bBrowserReload",
                           "bBrowserAddFavorit", "bBrowserSetup"}) {
    const QWidget* button = layout.adapter().widget(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->geometry(), physicalRect(layout.store().rect(name), 1.5)) << name;
    EXPECT_GT(button->width(), 36) << name;
  }
}

// A group session's table, its display choice and its clock (stand-ins
// bound as the player page binds them) go onto the video-chat page while it
// shows: the table left of the chat, inside the page, the choice and the
// clock on one line above it. The player page's layout takes them back.
TEST_F(TWebPagesWindowTest, TheSessionTableStandsBesideTheVideoChat) {
  makeViews();
  // The chat's reload button, as the session's owner makes it on the tab.
  auto* reload = new QPushButton(window.page("tiVideoChat"));
  reload->setObjectName("bVideoChatReload");
  TGeometryStore& store = layout.store();
  QWidget* player = playerPanel();
  auto* clock = new QWidget(player);
  clock->setObjectName("rGroupSessionTime");
  auto* label = new QWidget(clock);
  label->setObjectName("lGroupSessionTime");
  store.setRect("lGroupSessionTime", {0, 0, 90, 26});
  store.setParent("lGroupSessionTime", "rGroupSessionTime");
  layout.adapter().bind("lGroupSessionTime", label);
  auto* table = new QWidget(player);
  table->setObjectName("sgGroupSession");
  auto* choice = new QComboBox(player);
  choice->setObjectName("cbGroupSessionDisplay");
  for (QWidget* widget : {table, static_cast<QWidget*>(choice), clock}) {
    const QString name = widget->objectName();
    store.setParent(name, "rPlayer");
    store.setRect(name, {0, 0, widget == table ? 320.0f : 90.0f, 26});
    store.setVisible(name, true);
    layout.adapter().bind(name, widget);
    widget->show();
  }
  // The player's sound control, with music in the first playlist.
  auto* sound = new QWidget(player);
  sound->setObjectName("rSound");
  store.setParent("rSound", "rPlayer");
  store.setRect("rSound", {300, 0, 250, 56});
  layout.adapter().bind("rSound", sound);
  music = true;
  active = "tiVideoChat";
  window.tabControl()->setCurrentWidget(window.page("tiVideoChat"));
  QApplication::processEvents();
  for (const int zoom : {100, 150}) {
    SCOPED_TRACE(zoom);
    settleAt(window, QSize(1366, 768), zoom);
    QWidget* area = layout.adapter().widget("pVideoChat");
    QWidget* chat = layout.adapter().widget("videoChat");
    for (QWidget* widget : {table, static_cast<QWidget*>(choice), clock}) {
      EXPECT_EQ(widget->parentWidget(), area) << widget->objectName().toStdString();
      EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    }
    EXPECT_EQ(table->x(), 0);
    EXPECT_NEAR(chat->x(), table->geometry().right() + 1, 1);
    EXPECT_LE(table->geometry().bottom(), area->rect().bottom());
    EXPECT_LT(choice->geometry().bottom(), table->y());
    EXPECT_EQ(clock->y(), choice->y());
    EXPECT_NEAR(clock->x(), choice->geometry().right() + 1, 1);
    // The sound control in one bar above the table, beside the chat.
    EXPECT_EQ(sound->parentWidget(), area);
    EXPECT_GT(soundMoves, 0);
    EXPECT_LT(sound->geometry().bottom(), choice->y());
    EXPECT_NEAR(sound->geometry().right(), table->geometry().right(), 1);
    EXPECT_LE(sound->geometry().right(), chat->x());
    // The reload button heads the table's column, the sound bar beside it.
    EXPECT_EQ(reload->parentWidget(), area);
    EXPECT_TRUE(reload->isVisible());
    EXPECT_LT(reload->geometry().bottom(), choice->y());
    EXPECT_NEAR(sound->x(), reload->geometry().right() + 1, 1);
    EXPECT_EQ(sound->height(), reload->height());
  }
  QDir().mkpath(QStringLiteral(SPINDORA_SCREENS_DIR));
  EXPECT_TRUE(
      sptest::TTestShot::save(window.grab(), QStringLiteral(SPINDORA_SCREENS_DIR) + "/web_pages_session_table.png"));
  // The player page shows again: its layout takes them back.
  TGroupGridLayout::takePlayFilesPlace(store);
  layout.commit();
  for (QWidget* widget : {table, static_cast<QWidget*>(choice), clock})
    EXPECT_EQ(widget->parentWidget(), player) << widget->objectName().toStdString();
  // The session over: the chat takes the whole page, the button goes.
  store.setVisible("sgGroupSession", false);
  relayout();
  EXPECT_FALSE(reload->isVisible());
}

// Without music the sound control stays on the player page.
TEST_F(TWebPagesWindowTest, WithoutMusicTheSoundControlStaysOnThePlayerPage) {
  makeViews();
  TGeometryStore& store = layout.store();
  QWidget* player = playerPanel();
  auto* table = new QWidget(player);
  placeSessionTable(table, 320, 200);
  auto* sound = new QWidget(player);
  sound->setObjectName("rSound");
  store.setParent("rSound", "rPlayer");
  store.setRect("rSound", {300, 0, 250, 56});
  layout.adapter().bind("rSound", sound);
  active = "tiVideoChat";
  window.tabControl()->setCurrentWidget(window.page("tiVideoChat"));
  settleAt(window, QSize(1366, 768), 100);
  EXPECT_EQ(table->parentWidget(), layout.adapter().widget("pVideoChat"));
  EXPECT_EQ(sound->parentWidget(), player);
  EXPECT_EQ(soundMoves, 0);
}

// The session table's columns follow the width the layout gives the table
// at every zoom: four value columns of fixed width and the names in the
// rest of the room inside the table's frame (all five in view); a table too
// narrow for the names hides them until it grows again. Column 0 of the
// cases is the names' logical share at that zoom, the frame not taken off.
TEST_F(TWebPagesWindowTest, TheSessionTableColumnsFollowItsWidthAndZoom) {
  TGeometryStore& store = layout.store();
  TGridModel model;
  model.reset(0, 5);
  auto* table = new TGridView(playerPanel());
  table->setGridModel(&model);
  placeSessionTable(table, 380, 300);
  // The table as the rider sees it: its page shown (a page that does not
  // show keeps its controls as they are until it shows).
  window.tabControl()->setCurrentWidget(window.page("tiPlayer"));
  QApplication::processEvents();
  struct TCase { int zoom; float width; std::array<int, 5> columns; };
  for (const TCase& c : {TCase{100, 380, {150, 75, 37, 75, 43}},
                         TCase{125, 380, {188, 94, 46, 94, 54}},
                         TCase{125, 300, {88, 94, 46, 94, 54}},
                         TCase{100, 200, {0, 75, 37, 75, 43}},
                         TCase{150, 400, {255, 112, 56, 112, 64}}}) {
    SCOPED_TRACE(testing::Message() << c.zoom << " % " << c.width);
    store.setWidth("sgGroupSession", c.width);
    settleAt(window, QSize(1366, 768), c.zoom);
    EXPECT_EQ(table->isColumnHidden(0), c.columns[0] == 0);
    for (int column = 1; column < 5; ++column)
      EXPECT_EQ(table->horizontalHeader()->sectionSize(column), c.columns[size_t(column)]) << column;
    if (c.columns[0] == 0) continue;
    const int values = c.columns[1] + c.columns[2] + c.columns[3] + c.columns[4];
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), table->contentsRect().width() - values);
    EXPECT_NEAR(table->horizontalHeader()->sectionSize(0), c.columns[0] - 2 * table->frameWidth(), 1);
    EXPECT_EQ(table->horizontalHeader()->length(), table->contentsRect().width());
  }
}

}  // namespace

namespace {

// The pixel size a cell of the table shows (row -1: the header).
int cellPixels(const TGridModel& model, int row, int column) {
  const QVariant font = row < 0 ? model.headerData(column, Qt::Horizontal, Qt::FontRole)
                                : model.data(model.index(row, column), Qt::FontRole);
  return font.isValid() ? font.value<QFont>().pixelSize() : -1;
}

}  // namespace

// The session table's cells get their font sizes from the logical width at
// the zoom: the header, the names and the totals (last) row smaller than
// the values, larger from 1400 logical pixels on. A refill with another
// number of riders keeps them, the totals row being the new last row.
TEST_F(TWebPagesWindowTest, TheSessionTableFontsFollowTheWidthAndZoom) {
  TGridModel model;
  model.reset(3, 5);
  model.setColumnLook(2, {QColor(Qt::red), Qt::AlignCenter, true, false});
  auto* table = new TGridView(playerPanel());
  table->setGridModel(&model);
  placeSessionTable(table, 380, 300);
  struct TCase { QSize size; int zoom; bool narrow; int edge; int body; };
  for (const TCase& c : {TCase{{1366, 768}, 100, true, 11, 14}, TCase{{1600, 900}, 100, false, 12, 16},
                         TCase{{1600, 900}, 125, true, 14, 18}, TCase{{1920, 1080}, 125, false, 15, 20},
                         TCase{{1366, 768}, 150, true, 16, 21}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << " " << c.zoom << " %");
    settleAt(window, c.size, c.zoom);
    ASSERT_EQ(layout.scale().getXWidth() < 1400, c.narrow) << layout.scale().getXWidth();
    for (int column = 0; column < 5; ++column) EXPECT_EQ(cellPixels(model, -1, column), c.edge);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(cellPixels(model, row, 0), c.edge);
    for (int column = 1; column < 5; ++column) {
      EXPECT_EQ(cellPixels(model, 0, column), c.body) << column;
      EXPECT_EQ(cellPixels(model, 1, column), c.body) << column;
      EXPECT_EQ(cellPixels(model, 2, column), c.edge) << column;
    }
    // The bold value column keeps its look at the size.
    EXPECT_TRUE(model.data(model.index(1, 2), Qt::FontRole).value<QFont>().bold());
  }
  // A commit at the same width and zoom repaints no cell.
  int repaints = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&model, &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });
  layout.commit();
  EXPECT_EQ(repaints, 0);
  QObject::disconnect(counting);
  // One more rider: the old totals row shows values, the new last row totals.
  model.reset(4, 5);
  EXPECT_EQ(cellPixels(model, 2, 1), 21);
  EXPECT_EQ(cellPixels(model, 3, 1), 16);
}
