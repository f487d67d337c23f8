// The performance page's widgets as the layout shows them: the panel's
// labels, edits and buttons side by side without overlapping at any zoom,
// and the heart-rate table's legend inside the page.

#include "app/settings/performance/bpm_form.h"
#include "app/settings/performance/bpm_page.h"

#include "model/rider/rider.h"
#include "test_paths.h"
#include "ui/button_looks.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::unique_ptr<TRider> pageRider(const QString& name, int ftp, int maxBPM) {
  auto rider = std::make_unique<TRider>();
  rider->name = name;
  rider->gender = "M";
  rider->checkForNewRiderDetails(maxBPM, ftp, 750, 180);
  return rider;
}

class BPMPage : public ::testing::Test {
protected:
  void SetUp() override {
    host.setObjectName("tiBPM");
    host.resize(1400, 800);
  }
  void show(bool heartRate) {
    form.processBPMForm(true, true, anna.get(), ben.get(), 1400, 800, nullptr, heartRate);
    page.render("tiBPM");
  }

  QWidget host;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TFBPM form{[] {
    TBPMPorts ports;
    ports.now = [] { return 45000.0; };
    return ports;
  }()};
  double zoom = 1;
  TBPMPage page{&host, form, store, adapter, [this] { adapter.apply(zoom); }};
  std::unique_ptr<TRider> anna = pageRider("Anna", 200, 190);
  std::unique_ptr<TRider> ben = pageRider("Ben", 300, 180);
};

// Both riders shown: the durations between the two edit columns, the names
// beside the DIY buttons and the results beside the edits touch nothing.
TEST_F(BPMPage, ThePanelsControlsDoNotOverlapAtAnyZoom) {
  for (const double z : {1.0, 1.25, 1.5}) {
    zoom = z;
    show(false);
    QWidget* panel = adapter.widget("pBPM");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(store.visible("pBPM"));
    const QList<QWidget*> controls = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i) {
      if (controls[i]->isHidden()) continue;
      EXPECT_TRUE(panel->rect().contains(controls[i]->geometry())) << controls[i]->objectName().toStdString();
      for (qsizetype j = i + 1; j < controls.size(); ++j) {
        if (controls[j]->isHidden()) continue;
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << z << ": " << controls[i]->objectName().toStdString() << " overlaps "
            << controls[j]->objectName().toStdString();
      }
    }
  }
}

// The legend rows under the heart-rate table end with the table, not past
// the page the tab control gives it.
TEST_F(BPMPage, TheHeartRateLegendEndsWithTheTable) {
  show(true);
  const TLogicalRect grid = store.rect("sgBPM");
  ASSERT_GT(grid.width, 0);
  for (const char* legend : {"lBPMZones1", "lBPMZones2"}) {
    ASSERT_TRUE(store.visible(legend)) << legend;
    const TLogicalRect rect = store.rect(legend);
    EXPECT_LE(rect.x + rect.width, grid.x + grid.width) << legend;
    EXPECT_GE(rect.y, grid.y + grid.height) << legend;
  }
}

// The legends' sizes are the window's logical ones: at a zoom they grow
// with the table, and the size the window's width gives the first one
// (the second keeps 12) holds at the zoom too.
TEST_F(BPMPage, TheLegendsFontsFollowTheZoomAndTheWindowsSize) {
  const auto pixels = [this](const char* legend) { return adapter.widget(legend)->font().pixelSize(); };
  zoom = 1.5;
  show(true);
  EXPECT_EQ(pixels("lBPMZones1"), 27);
  EXPECT_EQ(pixels("lBPMZones2"), 18);
  page.setFontSize(13);
  show(true);
  EXPECT_EQ(pixels("lBPMZones1"), 20);
  EXPECT_EQ(pixels("lBPMZones2"), 18);
}

// A tab too narrow for a legend at its size (1024x600 at zoom 150): the
// legend takes a smaller size, just small enough for its row, instead of
// losing its first and last words at both ends.
TEST_F(BPMPage, ALegendTooWideForANarrowTabTakesASmallerSize) {
  zoom = 1.5;
  host.resize(960, 540);
  for (const float width : {640.0f, 1400.0f}) {
    SCOPED_TRACE(width);
    page.setFontSize(18);
    form.processBPMForm(true, true, anna.get(), ben.get(), width, 360, nullptr, true);
    page.render("tiBPM");
    for (const char* legend : {"lBPMZones1", "lBPMZones2"}) {
      const QWidget* label = adapter.widget(legend);
      ASSERT_NE(label, nullptr);
      const QString text = qobject_cast<const QLabel*>(label)->text();
      EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(text), label->width()) << legend;
      EXPECT_GE(label->font().pixelSize(), int(8 * zoom)) << legend;
    }
    // Wide enough, the first keeps the size the window gave it.
    if (width > 1000) EXPECT_EQ(adapter.widget("lBPMZones1")->font().pixelSize(), 27);
  }
}

// The tables' sizes are logical ones like every other control's: at a zoom
// the columns and rows fill the grid the layout made larger, and the cells'
// texts grow with them, in both views.
TEST_F(BPMPage, TheTablesCellsFillTheirGridAtAZoom) {
  for (const double z : {1.0, 1.5}) {
    for (const bool heartRate : {true, false}) {
      SCOPED_TRACE(std::to_string(z) + (heartRate ? " heart-rate table" : " power ranges"));
      zoom = z;
      show(heartRate);
      // Shown again at the zoom the layout applied by now.
      show(heartRate);
      auto* table = qobject_cast<QTableWidget*>(adapter.widget("sgBPM"));
      ASSERT_NE(table, nullptr);
      int width = 0, height = 0;
      for (int c = 0; c < table->columnCount(); ++c) width += table->columnWidth(c);
      for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
      const TCellTable& cells = form.grid;
      float rows = 0;
      for (const float row : cells.rowHeights) rows += row;
      EXPECT_NEAR(width, cells.columnsWidth() * z, table->columnCount());
      EXPECT_NEAR(height, rows * z, table->rowCount());
      // A value cell's text in the size of the zoom.
      const int size = heartRate && form.xwidth >= 1100 ? 18 : 16;
      EXPECT_EQ(table->item(1, 1)->font().pixelSize(), int(std::lround(size * z)));
    }
  }
}

// The heart-rate table on a narrow tab at a zoom (1024x600 at 150): a text
// wider than its column at the table's size ("User 1", "100 %") takes a
// smaller one instead of ending in "...", none below 8 at the zoom.
TEST_F(BPMPage, ACellTextTooWideForItsColumnTakesASmallerSize) {
  zoom = 1.5;
  host.resize(960, 540);
  for (int pass = 0; pass < 2; ++pass) {
    form.processBPMForm(true, true, anna.get(), ben.get(), 640, 360, nullptr, true);
    page.render("tiBPM");
  }
  auto* table = qobject_cast<QTableWidget*>(adapter.widget("sgBPM"));
  ASSERT_NE(table, nullptr);
  bool smaller = false;
  for (int r = 0; r < table->rowCount(); ++r)
    for (int c = 0; c < table->columnCount(); ++c) {
      const QTableWidgetItem* item = table->item(r, c);
      if (!item || item->text().isEmpty()) continue;
      const QFont font = item->font().resolve(table->font());
      // Qt draws a cell's text inside its focus frame's margin on each side
      // (3) and lays it out in whole pixels: a text a pixel short of that
      // ends in dots. Only at the least size may a text still not fit.
      EXPECT_GE(font.pixelSize(), 12);
      if (font.pixelSize() > 12) {
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(item->text()), table->columnWidth(c) - 8)
            << r << "," << c << " \"" << item->text().toStdString() << "\"";
      }
      smaller = smaller || font.pixelSize() < 24;
    }
  EXPECT_TRUE(smaller) << "the narrow tab needs a smaller size somewhere";
}

// The heart-rate table of two riders in the small window (1024x600) at
// zoom 130 and 150: each rider's column header ("User 1", "User 2") and
// every other text fits its column at the size it is drawn in, the columns
// that need less giving a rider's column the room its header needs, and the
// columns together still fill the grid.
TEST_F(BPMPage, EveryTextOfTheTwoRidersHeartRateTableFitsItsColumnInTheSmallWindow) {
  struct TCase {
    double zoom;
    float tabWidth, tabHeight;
  };
  for (const TCase& c : {TCase{1.3, 745, 430}, TCase{1.5, 640, 370}}) {
    SCOPED_TRACE(c.zoom);
    zoom = c.zoom;
    host.resize(int(c.tabWidth * c.zoom), int(c.tabHeight * c.zoom));
    for (int pass = 0; pass < 2; ++pass) {
      form.processBPMForm(true, true, anna.get(), ben.get(), c.tabWidth, c.tabHeight, nullptr, true);
      page.render("tiBPM2");
    }
    auto* table = qobject_cast<QTableWidget*>(adapter.widget("sgBPM"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 19);
    EXPECT_EQ(table->item(0, 1)->text(), "User 1");
    EXPECT_EQ(table->item(0, 17)->text(), "User 2");
    int width = 0;
    for (int col = 0; col < table->columnCount(); ++col) width += table->columnWidth(col);
    EXPECT_NEAR(width, form.grid.columnsWidth() * c.zoom, table->columnCount());
    for (int r = 0; r < table->rowCount(); ++r)
      for (int col = 0; col < table->columnCount(); ++col) {
        const QTableWidgetItem* item = table->item(r, col);
        if (!item || item->text().isEmpty()) continue;
        const QFont font = item->font().resolve(table->font());
        // Qt draws a cell's text inside its focus frame's margin on each side.
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(item->text()), table->columnWidth(col) - 8)
            << r << "," << col << " \"" << item->text().toStdString() << "\" at " << font.pixelSize() << " px";
      }
  }
}

// The power ranges on a short tab (1024x600 at zoom 130 and 150): the ten
// rows share the grid's height and the grid does not scroll, so every row,
// the last one too, lies inside the grid, and a value's text fits its row.
TEST_F(BPMPage, ThePowerRangesRowsFitAShortGridAtAZoom) {
  host.resize(1024, 560);
  host.show();
  for (const double z : {1.0, 1.3, 1.5}) {
    for (const float tabHeight : {360.0f, 400.0f}) {
      SCOPED_TRACE(std::to_string(z) + " tab " + std::to_string(tabHeight));
      zoom = z;
      for (int pass = 0; pass < 2; ++pass) {
        form.processBPMForm(true, true, anna.get(), ben.get(), float(1024 / z), tabHeight, nullptr, false);
        page.render("tiBPM");
      }
      auto* table = qobject_cast<QTableWidget*>(adapter.widget("sgBPM"));
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->rowCount(), 10);
      const QRect inside = table->viewport()->rect();
      for (int r = 0; r < table->rowCount(); ++r) {
        const QRect cell = table->visualRect(table->model()->index(r, 3));
        EXPECT_TRUE(inside.contains(cell)) << "row " << r << " at " << cell.top() << ".." << cell.bottom()
                                           << ", grid inside 0.." << inside.bottom();
      }
      const QTableWidgetItem* value = table->item(1, 3);
      ASSERT_NE(value, nullptr);
      const QFont font = value->font().resolve(table->font());
      EXPECT_TRUE(font.pixelSize() <= int(std::lround(8 * z)) ||
                  QFontMetricsF(font).height() <= table->rowHeight(1))
          << font.pixelSize() << " px text in a row of " << table->rowHeight(1);
    }
  }
}

// The power ranges of one and of two riders in the small window (1024x600)
// at zoom 100, 130 and 150: every row is at least as high as the line of
// the texts it holds at the table's size (16 at the zoom), less the grid's
// line; where the page's room under the input panel is too short for ten
// such rows the grid runs on below it and the page scrolls down to its last
// row.
TEST_F(BPMPage, TheRangesRowsHoldTheirTextsAndThePageScrollsToTheLastRow) {
  struct TCase {
    double zoom;
    float pageWidth, pageHeight;
  };
  host.show();
  for (const TCase& c : {TCase{1.0, 974, 560}, TCase{1.3, 738, 427}, TCase{1.5, 640, 370}})
    for (const bool twoRiders : {false, true}) {
      SCOPED_TRACE(std::to_string(c.zoom) + (twoRiders ? " two riders" : " one rider"));
      zoom = c.zoom;
      host.resize(int(c.pageWidth * c.zoom), int(c.pageHeight * c.zoom));
      for (int pass = 0; pass < 2; ++pass) {
        form.processBPMForm(true, twoRiders, anna.get(), twoRiders ? ben.get() : nullptr, c.pageWidth,
                            c.pageHeight, nullptr, false);
        page.render("tiBPM");
      }
      QCoreApplication::sendPostedEvents();
      auto* table = qobject_cast<QTableWidget*>(adapter.widget("sgBPM"));
      auto* area = host.findChild<QScrollArea*>("sbBPM");
      ASSERT_TRUE(table && area);
      ASSERT_EQ(table->rowCount(), 10);
      const int line = table->showGrid() ? 1 : 0;
      for (int r = 0; r < table->rowCount(); ++r)
        for (int col = 0; col < table->columnCount(); ++col) {
          const QTableWidgetItem* item = table->item(r, col);
          if (!item || item->text().isEmpty()) continue;
          const QFont font = item->font().resolve(table->font());
          EXPECT_LE(QFontMetricsF(font).height(), table->rowHeight(r) - line + 0.5)
              << "row " << r << " cuts \"" << item->text().toStdString() << "\" at " << table->rowHeight(r) << " px";
        }
      // A value keeps the table's size: its row has room for it.
      EXPECT_EQ(table->item(1, 1)->font().pixelSize(), int(std::lround(16 * c.zoom)));
      // Scrolled down to its end, the page shows the grid's last row whole.
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      QRect last = table->visualRect(table->model()->index(9, 4));
      last.moveTopLeft(table->viewport()->mapTo(area->viewport(), last.topLeft()));
      EXPECT_TRUE(area->viewport()->rect().contains(last))
          << "the last row at " << last.top() << ".." << last.bottom() << ", the view ends at "
          << area->viewport()->rect().bottom();
      EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(9, 4))))
          << "the grid scrolls its own last row out of sight";
    }
}

// Two riders side by side on the Watt/BPM page of the small window
// (1024x600) at zoom 130 and 150: the input panel and the ranges grid are
// wider than the page. Every control stays inside its parent, the page's
// scroll area inside the page, and the area scrolls to the panel's and the
// grid's right edges; one rider's page fits without a bar.
TEST_F(BPMPage, TwoRidersOnASmallPageScrollToWhatLiesPastItAndStayInsideTheirParents) {
  struct TCase {
    double zoom;
    float pageWidth, pageHeight;
    bool twoRiders;
  };
  host.show();
  for (const TCase& c : {TCase{1.3, 738, 427, true}, TCase{1.5, 640, 370, true}, TCase{1.5, 640, 370, false}}) {
    SCOPED_TRACE(std::to_string(c.zoom) + (c.twoRiders ? " two riders" : " one rider"));
    zoom = c.zoom;
    host.resize(int(c.pageWidth * c.zoom), int(c.pageHeight * c.zoom));
    for (int pass = 0; pass < 2; ++pass) {
      form.processBPMForm(true, c.twoRiders, anna.get(), c.twoRiders ? ben.get() : nullptr, c.pageWidth,
                          c.pageHeight, nullptr, false);
      page.render("tiBPM");
    }
    // The scroll area takes its panel's new size as the window's event loop
    // hands it the panel's layout request.
    QCoreApplication::sendPostedEvents();
    for (const QWidget* control : host.findChildren<QWidget*>()) {
      if (control->objectName().isEmpty() || !control->isVisibleTo(&host) ||
          control->objectName().startsWith("qt_"))
        continue;
      const QWidget* parent = control->parentWidget();
      // The scroll area's panel is larger than its view where it scrolls.
      if (parent->objectName() == "qt_scrollarea_viewport") continue;
      EXPECT_TRUE(parent->rect().contains(control->geometry()))
          << control->objectName().toStdString() << " " << control->geometry().x() << ","
          << control->geometry().y() << " " << control->width() << "x" << control->height() << " in "
          << parent->objectName().toStdString() << " " << parent->width() << "x" << parent->height();
    }
    auto* area = host.findChild<QScrollArea*>("sbBPM");
    ASSERT_NE(area, nullptr) << "the page's controls stand on the page itself";
    EXPECT_TRUE(host.rect().contains(area->geometry()));
    const QWidget* content = area->widget();
    ASSERT_NE(content, nullptr);
    int right = 0;
    for (const char* name : {"pBPM", "sgBPM"}) {
      const QWidget* control = adapter.widget(name);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->parentWidget(), content) << name;
      right = std::max(right, control->geometry().right() + 1);
    }
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), std::max(0, right - area->viewport()->width()));
    if (c.twoRiders) EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    else EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
  }
}

// Where the two riders' page scrolls sideways, its bar takes the bottom of
// the page: the ranges grid ends above it, every row, the last one too,
// shown whole in the area's view (scrolled down to its end where the page
// is too short for the rows); a page that fits its width gives the grid
// that room back.
TEST_F(BPMPage, ASidewaysScrollBarCoversNoRowOfTheRangesGrid) {
  struct TCase {
    double zoom;
    float pageWidth, pageHeight;
    bool twoRiders;
  };
  host.show();
  for (const TCase& c : {TCase{1.3, 738, 427, true}, TCase{1.5, 640, 370, true}, TCase{1.5, 640, 370, false},
                         TCase{1.0, 1400, 800, true}, TCase{1.5, 640, 370, true}}) {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.pageWidth) +
                 (c.twoRiders ? " two riders" : " one rider"));
    zoom = c.zoom;
    host.resize(int(c.pageWidth * c.zoom), int(c.pageHeight * c.zoom));
    for (int pass = 0; pass < 2; ++pass) {
      form.processBPMForm(true, c.twoRiders, anna.get(), c.twoRiders ? ben.get() : nullptr, c.pageWidth,
                          c.pageHeight, nullptr, false);
      page.render("tiBPM");
    }
    QCoreApplication::sendPostedEvents();
    auto* area = host.findChild<QScrollArea*>("sbBPM");
    auto* table = qobject_cast<QTableWidget*>(adapter.widget("sgBPM"));
    ASSERT_TRUE(area && table);
    ASSERT_EQ(table->rowCount(), 10);
    const bool sideways = area->horizontalScrollBar()->maximum() > 0;
    EXPECT_EQ(sideways, c.twoRiders && c.zoom > 1);
    // A page too short for the ranges' rows scrolls down to the grid's end.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const QRect view = area->viewport()->rect();
    for (int r = 0; r < table->rowCount(); ++r) {
      QRect cell = table->visualRect(table->model()->index(r, 4));
      cell.moveTopLeft(table->viewport()->mapTo(area->viewport(), cell.topLeft()));
      EXPECT_TRUE(view.contains(cell)) << "row " << r << " at " << cell.top() << ".." << cell.bottom()
                                       << ", the view ends at " << view.bottom();
    }
    // Without a bar the grid reaches down to the page's bottom margin.
    if (!sideways) {
      const int bottom = table->mapTo(area->viewport(), QPoint(0, table->height())).y();
      EXPECT_GE(bottom, view.height() - int(std::lround(6 * c.zoom))) << "the grid keeps a bar's room";
    }
    // The rider's power profile, a grid of its own that scrolls, ends above
    // the bar too.
    form.btBPMProfileClick(1);
    page.render();
    QCoreApplication::sendPostedEvents();
    const int profileBottom = table->mapTo(area->viewport(), QPoint(0, table->height())).y();
    EXPECT_LE(profileBottom, view.height()) << "the profile's grid ends under the bar";
  }
}

}  // namespace

// The Profile and DIY buttons are corner buttons in the styles' black look:
// the mouse over one switches it to the look's "_Hover" variant and back
// when it leaves, in every shipped style, never a colour of the page's own.
TEST_F(BPMPage, TheProfileAndDIYButtonsTakeTheBlackLookAndItsHover) {
  for (const char* style : {"Dark", "Light"}) {
    SCOPED_TRACE(style);
    QFile file(sourceDir() + "/styles/" + style + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    show(false);
    host.show();
    QCoreApplication::processEvents();
    for (const char* name : {"btBPMProfile1", "btBPMDIY1", "btBPMProfile2", "btBPMDIY2"}) {
      SCOPED_TRACE(name);
      auto* button = host.findChild<QPushButton*>(name);
      ASSERT_NE(button, nullptr);
      // Enabled (a rider without the values it needs disables it, greyed).
      button->setEnabled(true);
      const auto fill = [button] {
        QCoreApplication::processEvents();
        return button->grab().toImage().pixelColor(button->width() / 2, 2).name().toStdString();
      };
      EXPECT_EQ(buttonStyle(button), "ButtonCStyle_Black");
      EXPECT_EQ(fill(), "#000000");
      QEvent enter(QEvent::Enter);
      QCoreApplication::sendEvent(button, &enter);
      EXPECT_EQ(buttonStyle(button), "ButtonCStyle_Black_Hover");
      EXPECT_EQ(fill(), "#555555");
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(button, &leave);
      EXPECT_EQ(buttonStyle(button), "ButtonCStyle_Black");
      EXPECT_EQ(fill(), "#000000");
    }
  }
  qApp->setStyleSheet({});
}
