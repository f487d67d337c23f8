#include "ui/grid_cell_ex.h"
#include "ui/grid_look.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QFontMetricsF>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

// A 3 × 2 grid of 60 × 60 cells, shown, so that it can be grabbed.
class GridLookTest : public ::testing::Test {
protected:
  void SetUp() override {
    model.reset(3, 2);
    for (int row = 0; row < 3; ++row) model.setRowHeight(row, 60);
    model.setPictureSource([](const QString& name, int) {
      if (name != "Blue") return QPixmap();
      QPixmap pixmap(10, 10);
      pixmap.fill(Qt::blue);
      return pixmap;
    });
    view.setGridModel(&model);
    view.setGridColumnWidth(0, 60);
    view.setGridColumnWidth(1, 60);
    view.applyRows(60);
    view.resize(200, 260);
    view.show();
  }
  QColor pixel(int row, int column, QPoint offset = {30, 30}) {
    const QImage image = view.viewport()->grab().toImage();
    return image.pixelColor(view.columnViewportPosition(column) + offset.x(),
                            view.rowViewportPosition(row) + offset.y());
  }

  TGridModel model;
  TGridView view;
};

}  // namespace

TEST_F(GridLookTest, DataRowsAlternateFromTheStandardColourInBothModes) {
  for (bool dark : {false, true}) {
    const TStyleColours colours = TStyleColours::forMode(dark);
    sgStandardGetCellLayout(&view, colours);
    EXPECT_EQ(pixel(0, 0), colours.gridStandardColor) << dark;
    EXPECT_EQ(pixel(1, 1), colours.gridAlternateColor) << dark;
    EXPECT_EQ(pixel(2, 0), colours.gridStandardColor) << dark;
  }
  // Binding again (a style change) reuses the one look of the view.
  EXPECT_EQ(view.findChildren<TGridLook*>().size(), 1);
}

TEST_F(GridLookTest, ARowColourOfTheModelWinsOverTheLook) {
  sgStandardGetCellLayout(&view, TStyleColours::forMode(true));
  model.setRowColour(1, QColor(Qt::red));
  EXPECT_EQ(pixel(1, 0), QColor(Qt::red));
  EXPECT_EQ(pixel(2, 0), TStyleColours::forMode(true).gridStandardColor);
  // A cell's own colour wins over its row's.
  model.setCellColour(1, 1, QColor(Qt::green));
  EXPECT_EQ(pixel(1, 1), QColor(Qt::green));
  EXPECT_EQ(pixel(1, 0), QColor(Qt::red));
}

TEST_F(GridLookTest, HeaderTakesTheGradientAndFontOfTheStyle) {
  const TStyleColours colours = TStyleColours::forMode(false);
  sgStandardGetCellLayout(&view, colours);
  const QString sheet = view.horizontalHeader()->styleSheet();
  EXPECT_TRUE(sheet.contains("color: #ffebebeb")) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains("stop:0 #ffa0a0a0, stop:1 #ff41484f")) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains("border: 0px"));
  EXPECT_FALSE(view.showGrid());
}

TEST_F(GridLookTest, APictureCellIsCoveredByItsPicture) {
  model.setPicture(0, 1, "Blue");
  model.setPicture(1, 1, "Missing");
  // As a plain icon the small picture leaves the cell's corners empty.
  EXPECT_NE(pixel(0, 1, {55, 55}), QColor(Qt::blue));
  sgStandardGetCellProperties(&view);
  EXPECT_EQ(pixel(0, 1, {3, 3}), QColor(Qt::blue));
  EXPECT_EQ(pixel(0, 1, {56, 56}), QColor(Qt::blue));
  EXPECT_EQ(pixel(0, 1), QColor(Qt::blue));
  // A name without a picture shows nothing, and text cells stay text cells.
  EXPECT_NE(pixel(1, 1), QColor(Qt::blue));
  EXPECT_NE(pixel(0, 0), QColor(Qt::blue));
}

// A panel on the grid (the workout library's info panel) has its own fill.
// The grid's frame is a style sheet of its own, and a new one polishes
// everything on the grid again under the application's sheet: the panel
// keeps its colour through a style change.
TEST_F(GridLookTest, APanelOnTheGridKeepsItsOwnFillThroughAStyleChange) {
  const QString sheetBefore = qApp->styleSheet();
  qApp->setStyleSheet("QLabel { color: #FFFFFF; }");
  auto* panel = new QFrame(view.viewport());
  // Made and polished with the grid, coloured by the style afterwards.
  sgStandardGetCellLayout(&view, TStyleColours::forMode(false));
  panel->ensurePolished();
  QPalette fill = panel->palette();
  fill.setColor(QPalette::Window, QColor(0xFF313131u));
  fill.setColor(QPalette::Base, QColor(0xFF313131u));
  panel->setPalette(fill);
  panel->setAutoFillBackground(true);
  panel->setGeometry(0, 0, 120, 60);
  // Shown when the rider picks a workout, hidden in between.
  for (bool dark : {true, false, true}) {
    SCOPED_TRACE(dark);
    panel->hide();
    sgStandardGetCellLayout(&view, TStyleColours::forMode(dark));
    panel->show();
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0xFF313131u));
    EXPECT_EQ(panel->grab().toImage().pixelColor(110, 50), QColor(0xFF313131u));
  }
  qApp->setStyleSheet(sheetBefore);
}

TEST_F(GridLookTest, AGridWithItsOwnCellPainterKeepsIt) {
  auto* own = new TGridCellEx(&view);
  view.setItemDelegate(own);
  sgStandardGetCellLayout(&view, TStyleColours::forMode(true));
  sgStandardGetCellProperties(&view);
  EXPECT_EQ(view.itemDelegate(), own);
  EXPECT_EQ(gridLookOf(&view), nullptr);
}

TEST(GridLook, PictureRectKeepsTheProportionsAndCentres) {
  struct TCase {
    QRect cell;
    QSize picture;
    QRect expected;
  };
  const TCase cases[] = {
      {{0, 0, 60, 60}, {10, 10}, {0, 0, 60, 60}},      // grown to the cell
      {{0, 0, 75, 60}, {52, 52}, {7, 0, 60, 60}},      // square in a wide cell
      {{10, 20, 170, 60}, {200, 50}, {10, 29, 170, 42}},  // wide diagram, shrunk
      {{0, 0, 60, 60}, {0, 0}, {}},                     // nothing to draw
      {{0, 0, 0, 25}, {10, 10}, {}},                    // hidden column
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TGridLook::pictureRect(c.cell, c.picture), c.expected) << c.cell.width();
}

namespace {

// The look's cell options, as it lays a cell out for painting.
class TOpenLook : public TGridLook {
public:
  using TGridLook::initStyleOption;
};

}  // namespace

// The font a text fits its room in: its own where it fits, else the
// largest smaller size that fits, down to 8 pixels; a text too long even
// at 8 takes 8 (and is cut).
TEST(GridLook, FittedFontIsTheLargestSizeInWhichTheTextShowsWhole) {
  struct TCase {
    const char* text;
    int room;
    bool whole, smaller;
  };
  const TCase cases[] = {{"50-75", 28, true, true}, {"10:00", 28, true, true}, {"S", 28, true, false},
                         {"50-75", 120, true, false}, {"1-1", 14, true, true},
                         {"A very long leg comment", 28, false, true}};
  QFont font = QApplication::font();
  font.setPixelSize(21);
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.room));
    EXPECT_EQ(QFontMetricsF(font).horizontalAdvance(c.text) <= c.room, !c.smaller) << "the case's premise";
    const QFont fitted = TGridLook::fittedFont(font, c.text, c.room);
    EXPECT_EQ(QFontMetricsF(fitted).horizontalAdvance(c.text) <= c.room, c.whole);
    EXPECT_EQ(fitted.pixelSize() < 21, c.smaller);
    EXPECT_GE(fitted.pixelSize(), 8);
    if (c.whole && c.smaller) {
      QFont larger = fitted;
      larger.setPixelSize(fitted.pixelSize() + 1);
      EXPECT_GT(QFontMetricsF(larger).horizontalAdvance(c.text), c.room) << "a larger size fits too";
    }
  }
}

// A text font given to the look is the one every cell is drawn in; without
// one the cell keeps the view's.
TEST_F(GridLookTest, CellsTakeTheLooksTextFont) {
  model.setCell(0, 0, "50-75");
  TOpenLook look;
  QFont small = view.font();
  small.setPixelSize(9);
  for (const bool given : {false, true}) {
    look.setTextFont(given ? std::optional<QFont>(small) : std::nullopt);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    look.initStyleOption(&option, model.index(0, 0));
    EXPECT_EQ(option.font, given ? small : view.font()) << given;
  }
}
