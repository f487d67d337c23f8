#include "ui/geometry_adapter.h"
#include "foundation/integer_utils.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

TEST(HalfEvenRound, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(TIntegerUtils::roundEven(97.5), 98);
  EXPECT_EQ(TIntegerUtils::roundEven(0.5), 0);
  EXPECT_EQ(TIntegerUtils::roundEven(1.5), 2);
  EXPECT_EQ(TIntegerUtils::roundEven(-2.5), -2);
}

TEST(PhysicalRect, NeighboursNeitherGapNorOverlapAtAnyZoom) {
  for (double zoom : {1.0, 1.25, 1.5, 0.9, 1.1}) {
    // A row of thirds of 1531 logical pixels, fractional edges included.
    const float width = 1531.0f / 3;
    QRect previous;
    for (int i = 0; i < 3; ++i) {
      const QRect rect = physicalRect({61 + i * width, 0.5f, width, 33.3f}, zoom);
      if (i > 0) {
        EXPECT_EQ(rect.left(), previous.right() + 1) << zoom << " " << i;
      }
      previous = rect;
    }
  }
}

TEST(PhysicalRect, ARowPlacedOneAfterTheOtherMeetsAtEveryEdge) {
  // Each rectangle starts where the previous one ends, summed in the
  // store's own precision (as the ride buttons are placed): the edges
  // meet whatever the widths' fractions. 338.666687 is the play bar of the
  // compressed view with two riders at 1366 x 768 and zoom 150: its third
  // edge lands on a half pixel.
  for (double zoom : {1.5, 1.25, 1.1})
    for (float progress : {338.666687f, 338.5f, 512.3f, 700.0f / 3}) {
      const float step = (progress - 20) / 4;
      float x = 0;
      QRect previous;
      for (float width : {step, step + 10, step + 10, step}) {
        const QRect rect = physicalRect({x, 0, width, 40}, zoom);
        if (x > 0) {
          ASSERT_EQ(rect.left(), previous.right() + 1) << zoom << " " << progress << " " << x;
        }
        previous = rect;
        x += width;
      }
    }
}

TEST(PhysicalExtent, DropDownHeightsAndColumnWidthsClampAtZero) {
  struct TCase {
    float logical;
    double zoom;
    int pixels;
  };
  // A page smaller than its fixed rows leaves a negative drop-down height
  // or column width; the widget gets 0, never a negative size.
  for (const TCase& c : {TCase{-40, 1.0, 0}, TCase{-0.4f, 1.5, 0}, TCase{-120.5f, 2.0, 0},
                         TCase{0, 1.5, 0}, TCase{0.3f, 1.0, 0}, TCase{27, 1.5, 40},
                         TCase{100.5f, 1.0, 100}, TCase{970, 1.5, 1455}})
    EXPECT_EQ(TGeometryAdapter::physicalExtent(c.logical, c.zoom), c.pixels)
        << c.logical << " at " << c.zoom;
}

// Controls come in any order (pages made later, names looked up before
// they are placed); the store lists each once, in the names' order, and an
// entry it handed out stays the control's while others are added.
TEST(GeometryStore, NamesComeOnceInOrderAndEntriesStayPut) {
  TGeometryStore store;
  TGeometryStore::TEntry& first = store.control("pWizard");
  first.rect = {1, 2, 3, 4};
  const QStringList added{"btPlay", "TabControl", "lRider1Value1", "aFirst", "pWizard", "zLast", "btPlay"};
  for (int i = 0; i < 300; ++i) store.setWidth("filler" + QString::number(i), float(i));
  for (const QString& name : added) store.setVisible(name, true);
  const std::vector<QString> names = store.names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.size(), 300u + 6u);
  EXPECT_EQ(&store.control("pWizard"), &first);
  EXPECT_EQ(store.rect("pWizard"), (TLogicalRect{1, 2, 3, 4}));
  EXPECT_EQ(store.width("filler299"), 299.f);
  EXPECT_EQ(store.find("filler300"), nullptr);
}

TEST(PhysicalRect, NegativeSizesAreAppliedAsZero) {
  const QRect rect = physicalRect({10, 10, -40, -1}, 1.5);
  EXPECT_EQ(rect, QRect(15, 15, 0, 0));
}

struct TGeometryAdapterTest : ::testing::Test {
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  QWidget root;
  QWidget* left = new QWidget(&root);
  QLabel* label = new QLabel("x", &root);

  void SetUp() override {
    left->setObjectName("pLeft");
    label->setObjectName("lLabel");
    store.setRect("pLeft", {0, 0, 100.4f, 50});
    store.setRect("lLabel", {100.4f, 0, 99.6f, 50});
    store.setFontSize("lLabel", 14);
    adapter.bindChildren(&root);
  }
};

TEST_F(TGeometryAdapterTest, ZoomScalesGeometryAndFonts) {
  adapter.apply(1.5);
  EXPECT_EQ(left->geometry(), QRect(0, 0, 151, 75));
  EXPECT_EQ(label->geometry(), QRect(151, 0, 149, 75));
  EXPECT_EQ(label->font().pixelSize(), 21);
}

TEST_F(TGeometryAdapterTest, AnUnchangedPassSetsNothing) {
  adapter.apply(1.25);
  adapter.resetCounts();
  adapter.apply(1.25);
  EXPECT_EQ(adapter.counts().total(), 0);
  store.setX("lLabel", 101);
  adapter.apply(1.25);
  EXPECT_EQ(adapter.counts().geometry, 1);
  EXPECT_EQ(adapter.counts().font, 0);
}

TEST_F(TGeometryAdapterTest, VisibilityParentAndOrderFollowTheStore) {
  auto* host = new QWidget(&root);
  host->setObjectName("pHost");
  adapter.bind("pHost", host);
  store.setVisible("pLeft", false);
  store.setParent("lLabel", "pHost");
  store.bringToFront("pLeft");
  adapter.apply(1);
  EXPECT_TRUE(left->isHidden());
  EXPECT_EQ(label->parentWidget(), host);
  EXPECT_FALSE(label->isHidden());
  EXPECT_EQ(root.children().last(), left);
  EXPECT_EQ(adapter.counts().parent, 1);
}

// Controls a view moves to another parent together (the ride panel's chart
// and the times that stand on it, onto the compressed page and back) stand
// there one over the other as before, whatever their names' order: the
// times stay in front of the chart, on the new parent and back home.
TEST_F(TGeometryAdapterTest, ControlsMovedTogetherKeepTheirStackingWhateverTheirNames) {
  auto* page = new QWidget(&root);
  auto* panel = new QWidget(&root);
  panel->setObjectName("pPanel");
  adapter.bind("pPanel", panel);
  adapter.bind("pPage", page);
  // Made in stacking order, the chart first; the names sort the other way.
  auto* chart = new QWidget(panel);
  auto* gone = new QLabel("00:00", panel);
  auto* rest = new QLabel("-23:00", panel);
  adapter.bind("rChart", chart);
  adapter.bind("aGone", gone);
  adapter.bind("bRest", rest);
  const auto stacking = [](QWidget* parent) {
    QStringList names;
    for (QObject* child : parent->children())
      if (auto* widget = qobject_cast<QWidget*>(child)) names << widget->objectName();
    return names;
  };
  chart->setObjectName("rChart");
  gone->setObjectName("aGone");
  rest->setObjectName("bRest");
  const QStringList before = stacking(panel);
  for (const char* parent : {"pPage", "pPanel", "pPage", "pPanel"}) {
    SCOPED_TRACE(parent);
    for (const char* name : {"rChart", "aGone", "bRest"}) store.setParent(name, parent);
    adapter.apply(1);
    EXPECT_EQ(stacking(std::string(parent) == "pPage" ? page : panel), before);
  }
  // The panel goes along and its controls come beside it: they stand over
  // it, as they were drawn over it, in their order.
  store.setParent("pPanel", "pPage");
  for (const char* name : {"rChart", "aGone", "bRest"}) store.setParent(name, "pPage");
  adapter.apply(1);
  EXPECT_EQ(stacking(page), QStringList({"pPanel", "rChart", "aGone", "bRest"}));
}

// A layout raises a control of one page and then one of another parent (the
// question panel over the window) on every pass: they do not stack against
// each other, so an unchanged pass restacks nothing; raising a sibling does.
TEST_F(TGeometryAdapterTest, RaisingControlsOfDifferentParentsEachPassRestacksNothing) {
  auto* host = new QWidget(&root);
  host->setObjectName("pHost");
  auto* memo = new QWidget(host);
  memo->setObjectName("mMemo");
  auto* other = new QWidget(host);
  other->setObjectName("mOther");
  for (const char* name : {"pHost", "mMemo", "mOther"}) store.control(name);
  store.setParent("mMemo", "pHost");
  store.setParent("mOther", "pHost");
  adapter.bindChildren(&root);
  const auto pass = [&] {
    store.bringToFront("mMemo");
    store.bringToFront("pLeft");
    adapter.apply(1);
  };
  pass();
  EXPECT_EQ(host->children().last(), memo);
  EXPECT_EQ(root.children().last(), left);
  for (int again = 0; again < 2; ++again) {
    adapter.resetCounts();
    pass();
    EXPECT_EQ(adapter.counts().order, 0) << again;
  }
  store.bringToFront("mOther");
  pass();
  EXPECT_EQ(host->children().last(), memo);
  EXPECT_EQ(adapter.counts().order, 2);
}

TEST_F(TGeometryAdapterTest, AMovedPanelAndItsControlsKeepTheirOwnColoursUnderTheApplicationsStyleSheet) {
  // The program's looks come as an application style sheet, which polishes
  // a moved widget and everything on it again; their own fills (the ride
  // panel's, a rider panel's on it) are their palettes and must stay.
  const QString sheetBefore = qApp->styleSheet();
  qApp->setStyleSheet("QMainWindow { background: #1E1E1E; } QLabel { color: #FFFFFF; }");
  auto* host = new QWidget(&root);
  host->setObjectName("pHost");
  adapter.bind("pHost", host);
  adapter.bindHost("root", &root);
  auto* inner = new QWidget(left);
  root.show();
  const auto fill = [](QWidget* widget, QRgb colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  };
  fill(left, 0xFF272727u);
  fill(inner, 0xFF404040u);
  for (const char* parent : {"pHost", "root"}) {
    SCOPED_TRACE(parent);
    store.setParent("pLeft", parent);
    adapter.apply(1);
    ASSERT_EQ(left->parentWidget(), std::string(parent) == "root" ? &root : host);
    EXPECT_EQ(left->palette().color(QPalette::Window), QColor(0xFF272727u));
    EXPECT_EQ(inner->palette().color(QPalette::Window), QColor(0xFF404040u));
  }
  // Colours they do not set themselves still come from where they stand.
  EXPECT_EQ(inner->palette().color(QPalette::WindowText), root.palette().color(QPalette::WindowText));
  qApp->setStyleSheet(sheetBefore);
}

// The adapter remembers which widget a parent's name stood for: a store
// that names another parent, a name bound to another widget, a parent
// destroyed (its host of the same name takes over) are each followed.
TEST_F(TGeometryAdapterTest, AControlFollowsWhatItsParentsNameStandsFor) {
  auto* first = new QWidget(&root);
  auto* second = new QWidget(&root);
  adapter.bind("pFirst", first);
  adapter.bind("pSecond", second);
  store.setParent("lLabel", "pFirst");
  adapter.apply(1);
  ASSERT_EQ(label->parentWidget(), first);

  store.setParent("lLabel", "pSecond");
  adapter.apply(1);
  EXPECT_EQ(label->parentWidget(), second);

  auto* third = new QWidget(&root);
  adapter.bind("pSecond", third);
  adapter.apply(1);
  EXPECT_EQ(label->parentWidget(), third);

  auto* host = new QWidget(&root);
  adapter.bindHost("pHostOrPage", host);
  auto* page = new QWidget(&root);
  adapter.bind("pHostOrPage", page);
  store.setParent("lLabel", "pHostOrPage");
  adapter.apply(1);
  EXPECT_EQ(label->parentWidget(), page);
  // The page goes with the label on it: the next control placed there finds
  // the host, and nothing is put on a destroyed widget.
  store.setParent("pLeft", "pHostOrPage");
  label->setParent(&root);
  delete page;
  adapter.apply(1);
  EXPECT_EQ(left->parentWidget(), host);
  EXPECT_EQ(label->parentWidget(), host);
  EXPECT_EQ(adapter.counts().passes, 5);
}

// The tab control's pages: what lies on the page that does not show keeps
// its place, look and visibility through every pass, however deep it lies
// (a hidden panel on the hidden page included); a panel a pass moves from
// there onto the page that shows brings its controls to their places in
// that pass, whatever their names' order.
TEST_F(TGeometryAdapterTest, ControlsOnATabPageThatDoesNotShowWaitForIt) {
  auto* tabs = new QTabWidget(&root);
  auto* shown = new QWidget;
  auto* hidden = new QWidget;
  shown->setObjectName("tiShown");
  hidden->setObjectName("tiHidden");
  tabs->addTab(shown, "shown");
  tabs->addTab(hidden, "hidden");
  adapter.bindHost("tiShown", shown);
  adapter.bindHost("tiHidden", hidden);
  auto* panel = new QWidget(hidden);
  auto* gauge = new QLabel("7", panel);
  auto* away = new QWidget(hidden);
  adapter.bind("pPanel", panel);
  adapter.bind("aGauge", gauge);  // named ahead of its panel
  adapter.bind("pAway", away);
  store.setRect("pPanel", {0, 0, 300, 100});
  store.setRect("aGauge", {10, 10, 50, 20});
  store.setFontSize("aGauge", 12);
  store.setRect("pAway", {0, 100, 300, 50});
  store.setVisible("pPanel", false);
  root.resize(800, 600);
  root.show();
  ASSERT_TRUE(shown->isVisible());
  ASSERT_TRUE(hidden->isHidden());
  const QRect gaugeBefore = gauge->geometry();
  const QRect awayBefore = away->geometry();
  const int fontBefore = gauge->font().pixelSize();

  adapter.apply(1.5);
  adapter.resetCounts();
  store.setRect("aGauge", {20, 10, 60, 20});
  store.setVisible("pAway", false);
  adapter.apply(1.5);
  EXPECT_EQ(gauge->geometry(), gaugeBefore);
  EXPECT_EQ(gauge->font().pixelSize(), fontBefore);
  EXPECT_EQ(away->geometry(), awayBefore);
  EXPECT_FALSE(away->isHidden());
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(adapter.counts().total(), 0);
  EXPECT_EQ(left->geometry(), QRect(0, 0, 151, 75));  // off the tabs: placed

  // The hidden panel goes to the page that shows, shown again.
  store.setParent("pPanel", "tiShown");
  store.setVisible("pPanel", true);
  adapter.apply(1.5);
  EXPECT_EQ(panel->parentWidget(), shown);
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 450, 150));
  EXPECT_EQ(gauge->geometry(), QRect(30, 15, 90, 30));
  EXPECT_EQ(gauge->font().pixelSize(), 18);
  EXPECT_EQ(away->geometry(), awayBefore);

  // Its page shown, the next pass places what waited there.
  tabs->setCurrentWidget(hidden);
  adapter.apply(1.5);
  EXPECT_EQ(away->geometry(), QRect(0, 150, 450, 75));
  EXPECT_TRUE(away->isHidden());
}

// The tab control itself hidden while a page beside it shows (the workout
// library over the player's tab): the tab that was current is no shown page
// either. A drag's passes set nothing on it; once the tab control shows
// again, the next pass places what waited.
TEST_F(TGeometryAdapterTest, ControlsOnTheCurrentTabWaitWhileTheTabControlIsHidden) {
  auto* tabs = new QTabWidget(&root);
  auto* player = new QWidget;
  player->setObjectName("tiPlayer");
  tabs->addTab(player, "player");
  adapter.bindHost("tiPlayer", player);
  auto* row = new QWidget(player);
  auto* button = new QWidget(row);
  adapter.bind("rRow", row);
  adapter.bind("bPlay", button);
  store.setRect("rRow", {0, 200, 400, 60});
  store.setRect("bPlay", {100, 5, 50, 50});
  root.resize(800, 600);
  root.show();
  adapter.apply(1);
  ASSERT_EQ(button->geometry(), QRect(100, 5, 50, 50));
  tabs->hide();
  ASSERT_FALSE(player->isHidden());  // still the current tab

  adapter.resetCounts();
  for (int step = 1; step <= 5; ++step) {
    store.setRect("bPlay", {100.f - 4 * step, 5, 50.f - step, 50.f - step});
    store.setY("rRow", 200.f - 2 * step);
    adapter.apply(1);
  }
  EXPECT_EQ(button->geometry(), QRect(100, 5, 50, 50));
  EXPECT_EQ(row->geometry(), QRect(0, 200, 400, 60));
  EXPECT_EQ(adapter.counts().total(), 0);
  EXPECT_EQ(left->geometry(), QRect(0, 0, 100, 50));  // off the tabs: placed

  tabs->show();
  adapter.apply(1);
  EXPECT_EQ(button->geometry(), QRect(80, 5, 45, 45));
  EXPECT_EQ(row->geometry(), QRect(0, 190, 400, 60));
}

// A page beside the tab control (the workout library) that does not show:
// the frame sizes its grid on every step of a drag, and the passes set
// nothing on it; once it shows, the next pass places the grid.
TEST_F(TGeometryAdapterTest, ControlsOnAPageBesideTheTabsWaitWhileItIsHidden) {
  auto* page = new QWidget(&root);
  auto* grid = new QWidget(page);
  adapter.bindPage("pLibrary", page);
  adapter.bind("gGrid", grid);
  store.setRect("pLibrary", {0, 50, 300, 200});
  store.setRect("gGrid", {10, 130, 280, 60});
  store.setParent("gGrid", "pLibrary");
  root.resize(800, 600);
  root.show();
  adapter.apply(1);
  ASSERT_EQ(grid->geometry(), QRect(10, 130, 280, 60));
  store.setVisible("pLibrary", false);
  adapter.apply(1);
  ASSERT_TRUE(page->isHidden());

  adapter.resetCounts();
  for (int step = 1; step <= 5; ++step) {
    store.setWidth("gGrid", 280.f - 4 * step);
    adapter.apply(1);
  }
  EXPECT_EQ(grid->geometry(), QRect(10, 130, 280, 60));
  EXPECT_EQ(adapter.counts().total(), 0);
  EXPECT_EQ(left->geometry(), QRect(0, 0, 100, 50));  // off the page: placed

  store.setVisible("pLibrary", true);
  adapter.apply(1);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(grid->geometry(), QRect(10, 130, 260, 60));
}

TEST_F(TGeometryAdapterTest, ADestroyedWidgetIsSkipped) {
  delete label;
  label = nullptr;
  adapter.apply(2);
  EXPECT_EQ(left->width(), 201);
}

}  // namespace
