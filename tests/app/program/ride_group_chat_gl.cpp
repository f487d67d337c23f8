// A rider joins a group session whose host is already in it: the program
// opens the session's video chat on its own page, with the session table
// beside the chat's view. At a small, a middle and a wide window, each at
// zoom 100 and 150, the page keeps the window's invariants, nothing on it
// covers another control or cuts a caption, the table is as wide as the
// table's rule makes it and shows both riders, and the chat's view fills the
// rest of the page. Each size is saved as a screenshot.

#include "group_chat_session.h"
#include "ride_layout_checks.h"
#include "window_relayout.h"
#include "../layout/window_invariants.h"

#include "app/layout/main_layout.h"
#include "test_shot.h"

#include <QHeaderView>
#include <QScreen>
#include <QSlider>

#include <algorithm>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_group_chat_window {

RIDE_WINDOW_SCREENS("group_chat");

using namespace group_chat_session;

namespace {

std::atomic<qint64> layoutClockJumps{0};
TMainLayout* mainLayout = nullptr;
TChatPageServer* chatPage = nullptr;
// The session table's display choice's font size (pixels) at zoom 100.
int choiceFontAt100 = 0;

struct TChatCell {
  QSize size;
  int zoom;
  QString name() const { return QString("%1x%2_%3").arg(size.width()).arg(size.height()).arg(zoom); }
};

// The table's width by its rule: a quarter of the tab's page (the play
// files' width), at least 380 while no video is in the playlists (the
// session's workout has none).
float ruledGridWidth(const TGeometryStore& store) { return std::max(store.width("TabControl") / 4, 380.0f); }

// The table's row of the rider (his name with the host's or the rider's
// mark after it); -1: none.
int riderRow(const QTableView& table, const QString& rider) {
  for (int row = 0; row < table.model()->rowCount(); ++row)
    if (table.model()->index(row, 0).data().toString().startsWith(rider)) return row;
  return -1;
}

// The page as the screen shows it (the chat's view draws itself outside
// the widget tree a widget grab sees).
QString saveScreen(QWidget& window, const QString& name) {
  const QString file = QStringLiteral(SPINDORA_SCREENS_DIR) + "/" + screensPrefix + "_" + name + ".png";
  QDir().mkpath(QFileInfo(file).absolutePath());
  QScreen* screen = window.screen();
  const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
  EXPECT_TRUE(screen && sptest::TTestShot::save(
      screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()), file));
  std::printf("screenshot: %s\n", qPrintable(file));
  return file;
}

void expectChatPage(const TWindowView& view, const TChatCell& cell) {
  SCOPED_TRACE(cell.name().toStdString());
  view.window.resize(cell.size);
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  zoom->setValue(cell.zoom / 5);
  window_relayout::settle(*mainLayout, layoutClockJumps);
  // The rider comes back to the chat's tab as he left it.
  auto* tabs = view.find<QTabWidget>("TabControl");
  auto* tab = view.find<QWidget>("tiVideoChat");
  ASSERT_TRUE(tabs && tab);
  if (tabs->currentWidget() != tab) ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiVideoChat"));
  window_relayout::settle(*mainLayout, layoutClockJumps);
  window_relayout::relayoutNow(*mainLayout, layoutClockJumps);

  expectWholeWindowInvariants(*mainLayout, false);
  for (const char* pass : {"second", "third"})
    EXPECT_EQ(window_relayout::relayoutChanges(*mainLayout, layoutClockJumps), QString())
        << "the " << pass << " re-layout changes something";
  auto* page = view.find<QWidget>("pVideoChat");
  auto* table = view.find<QTableView>("sgGroupSession");
  auto* chat = view.find<QWidget>("videoChat");
  auto* display = view.find<QWidget>("cbGroupSessionDisplay");
  ASSERT_TRUE(page && table && chat && display);
  ride_layout::expectNothingCoveredOrCut(view, page);

  // The table beside the chat, at the rule's width, with both riders.
  const TGeometryStore& store = mainLayout->store();
  EXPECT_EQ(table->parentWidget(), page) << "the table stands on the chat's page";
  EXPECT_TRUE(table->isVisible() && chat->isVisible() && display->isVisible());
  EXPECT_NEAR(store.width("sgGroupSession"), ruledGridWidth(store), 2.0)
      << "tab control " << store.width("TabControl");
  EXPECT_NEAR(chat->x(), table->geometry().right() + 1, 2) << "the chat starts at the table's right";
  EXPECT_NEAR(chat->geometry().right(), page->rect().right(), 2) << "the chat reaches the page's right";
  EXPECT_NEAR(chat->geometry().bottom(), page->rect().bottom(), 2) << "the chat reaches the page's foot";
  EXPECT_LE(display->geometry().bottom(), table->y()) << "the choice stands above the table";
  // The choice's font grows with the zoom, as its height does.
  if (cell.zoom == 100) choiceFontAt100 = display->font().pixelSize();
  EXPECT_EQ(display->font().pixelSize(), qRound(choiceFontAt100 * cell.zoom / 100.0))
      << "the choice's font at zoom " << cell.zoom;
  EXPECT_NEAR(table->geometry().bottom(), page->rect().bottom(), 8) << "the table reaches down to the page's foot";
  const QString text = tableText(table);
  EXPECT_TRUE(text.contains("Anna") && text.contains("Berta")) << qPrintable(text);
  // All its columns stand in its view (no scrolling sideways for them), and
  // both riders' rows too, not scrolled away.
  EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width())
      << "the columns reach past the table's view";
  for (const QString& rider : {QStringLiteral("Anna"), QStringLiteral("Berta")}) {
    const int row = riderRow(*table, rider);
    ASSERT_GE(row, 0) << rider.toStdString();
    const QRect cell0 = table->visualRect(table->model()->index(row, 0));
    EXPECT_TRUE(table->viewport()->rect().contains(cell0)) << rider.toStdString() << "'s row is out of view";
  }
  saveScreen(view.window, "chat_" + cell.name());
}

// The player's page during the session: the session table in the play
// files' place at the page's left, its choice and clock on the line above
// it, the video beside it; both riders' rows in view.
void expectPlayerPage(const TWindowView& view, const TChatCell& cell) {
  SCOPED_TRACE("player " + cell.name().toStdString());
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  window_relayout::settle(*mainLayout, layoutClockJumps);
  window_relayout::relayoutNow(*mainLayout, layoutClockJumps);
  expectWholeWindowInvariants(*mainLayout, false);
  EXPECT_EQ(window_relayout::relayoutChanges(*mainLayout, layoutClockJumps), QString())
      << "a second re-layout changes something";
  auto* page = view.find<QWidget>("rPlayer");
  auto* table = view.find<QTableView>("sgGroupSession");
  auto* display = view.find<QWidget>("cbGroupSessionDisplay");
  auto* clock = view.find<QWidget>("rGroupSessionTime");
  auto* video = view.find<QWidget>("pVideo");
  ASSERT_TRUE(page && table && display && clock && video);
  ride_layout::expectNothingCoveredOrCut(view, page);
  EXPECT_EQ(table->parentWidget(), page) << "the table went back to the player's page";
  ASSERT_TRUE(table->isVisible() && display->isVisible() && clock->isVisible());
  EXPECT_FALSE(view.find<QWidget>("sgPlayFiles")->isVisible()) << "the play files show beside the session table";
  EXPECT_LE(table->x(), 2) << "the table stands at the page's left";
  EXPECT_LE(display->geometry().bottom(), table->y()) << "the choice stands above the table";
  EXPECT_LE(clock->geometry().bottom(), table->y()) << "the clock stands above the table";
  EXPECT_GE(clock->x(), display->geometry().right()) << "the clock stands right of the choice";
  EXPECT_LE(clock->geometry().right(), table->geometry().right() + 2) << "the clock ends with the table";
  if (video->isVisible() && video->parentWidget() == page)
    EXPECT_GE(video->x(), table->geometry().right()) << "the video stands right of the table";
  EXPECT_LE(table->geometry().bottom(), page->rect().bottom() + 1) << "the table reaches past the page's foot";
  EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width())
      << "the columns reach past the table's view";
  for (const QString& rider : {QStringLiteral("Anna"), QStringLiteral("Berta")}) {
    const int row = riderRow(*table, rider);
    ASSERT_GE(row, 0) << rider.toStdString();
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 0))))
        << rider.toStdString() << "'s row is out of view";
  }
  saveScreen(view.window, "player_" + cell.name());
}

void chatBesideTheSessionTable(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(mainLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true, "Berta"));
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(joinFromWorkouts(view, "Anna", "Berta"));
  // The program opens the session's chat itself, on its own tab.
  auto* tabs = view.find<QTabWidget>("TabControl");
  auto* tab = view.find<QWidget>("tiVideoChat");
  ASSERT_TRUE(tabs && tab);
  ASSERT_TRUE(waitUntil([&] {
    auto* chat = view.find<QWidget>("videoChat");
    return tabs->currentWidget() == tab && chat && chat->isVisible();
  }, 60000)) << "the chat's page did not open: " << qPrintable(logText().right(3000));
  ASSERT_TRUE(waitUntil([] { return chatPage->paths.contains("/room.html"); }, 60000))
      << "the chat's view did not load the session's room: " << qPrintable(chatPage->paths.join(", "));
  // Every size at zoom 100 and 150, the rider resizing the window and
  // zooming while the session runs; the small size last comes back to it.
  // The player's page shows the table in the play files' place.
  for (int zoom : {100, 150})
    for (const QSize size : {QSize(1024, 600), QSize(1600, 900), QSize(3440, 1440)}) {
      ASSERT_NO_FATAL_FAILURE(expectChatPage(view, {size, zoom}));
      ASSERT_NO_FATAL_FAILURE(expectPlayerPage(view, {size, zoom}));
    }
  ASSERT_NO_FATAL_FAILURE(expectChatPage(view, {{1024, 600}, 100}));
}

}  // namespace

TEST(RideGroupChat, TheChatPageHoldsTheSessionTableBesideTheChatAtEachSize) {
  TChatPageServer server;
  ASSERT_TRUE(server.server.isListening());
  chatPage = &server;
  TSessionService service;
  QString error;
  ASSERT_TRUE(service.start(server.link(), "Anna", &error)) << error.toStdString();
  ASSERT_NO_FATAL_FAILURE(group_programs_rig::knownDataRoot("PC-B"));
  ASSERT_NO_FATAL_FAILURE(groupWorkout());
  EXPECT_EQ(runRideProgram(chatBesideTheSessionTable, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutNowMs = [] {
                               return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load();
                             };
                             hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
                           }),
            0);
  chatPage = nullptr;
}

}  // namespace ride_group_chat_window
