// The grids' header: a column with a filter drop-down shows its button, a
// click on the button asks for the drop-down and does not sort, a click
// beside it sorts as before; a column without one has no button.
#include "ui/grid_look.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <utility>

namespace {

void click(QWidget* widget, QPoint at) {
  const QPointF global = widget->mapToGlobal(QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, {}, {});
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

TEST(GridHeaderFilter, TheButtonAsksForTheDropDownAndTheRestOfTheHeaderSorts) {
  TGridModel model;
  model.reset(2, 2);
  TGridView view;
  view.setGridModel(&model);
  view.setGridColumnWidth(0, 120);
  view.setGridColumnWidth(1, 120);
  view.setHeaderFilters([](int column) { return column == 1; });
  view.resize(300, 200);
  view.show();
  QHeaderView* header = view.horizontalHeader();
  QList<int> asked;
  int sorted = 0;
  QObject::connect(&view, &TGridView::headerFilterRequested, [&](int column, const QPoint&) { asked << column; });
  QObject::connect(header, &QHeaderView::sectionClicked, [&](int) { ++sorted; });

  EXPECT_TRUE(view.headerFilterButton(0).isEmpty());
  const QRect button = view.headerFilterButton(1);
  ASSERT_FALSE(button.isEmpty());
  EXPECT_EQ(button.right(), header->sectionViewportPosition(1) + header->sectionSize(1) - 1);

  click(header->viewport(), button.center());
  EXPECT_EQ(asked, QList<int>{1});
  EXPECT_EQ(sorted, 0) << "the button does not sort";

  click(header->viewport(), QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  click(header->viewport(), QPoint(header->sectionViewportPosition(0) + 110, header->height() / 2));
  EXPECT_EQ(sorted, 2);
  EXPECT_EQ(asked, QList<int>{1});

  // The button is drawn: its arrow darkens the section's right end.
  const QImage drawn = header->viewport()->grab().toImage();
  bool arrow = false;
  for (int x = button.left(); x <= button.right(); ++x)
    if (drawn.pixelColor(x, button.center().y()) != drawn.pixelColor(header->sectionViewportPosition(1) + 30,
                                                                      button.center().y()))
      arrow = true;
  EXPECT_TRUE(arrow);
}

// A caption wider than its squeezed section shows whole inside it, not cut
// at the section's edges into other letters ("%FTP" read "%FTF"); one that
// fits keeps the header's font.
TEST(GridHeaderCaption, ACaptionWiderThanItsSectionShowsWholeInsideIt) {
  // The caption in the last column, a wide empty one left of it.
  constexpr int kLeft = 100;
  const auto ink = [](int width, const QString& caption) {
    TGridModel model;
    model.reset(1, 2);
    model.setHeader(0, QString());
    model.setHeader(1, caption);
    TGridView view;
    QFont font = view.font();
    font.setPixelSize(24);
    view.setFont(font);
    // The sections' look as the window's grids have it.
    TStyleColours colours;
    colours.gridHeaderFontColor = Qt::white;
    colours.gridHeaderColor = QColor(0x40, 0x40, 0x40);
    colours.gridHeaderColor1 = QColor(0x60, 0x60, 0x60);
    view.horizontalHeader()->setStyleSheet(TGridLook::headerStyleSheet(colours, false));
    view.setGridModel(&model);
    // Squeezed below the least width the font would give it.
    view.horizontalHeader()->setMinimumSectionSize(1);
    view.setGridColumnWidth(0, kLeft);
    view.setGridColumnWidth(1, width);
    view.resize(400, 120);
    view.show();
    QHeaderView* header = view.horizontalHeader();
    EXPECT_EQ(header->sectionSize(1), width);
    const QImage drawn = header->viewport()->grab().toImage();
    model.setHeader(1, QString());
    header->viewport()->repaint();
    const QImage blank = header->viewport()->grab().toImage();
    // The first and last pixel columns where the caption put ink.
    int left = -1, right = -1;
    for (int x = 0; x < drawn.width(); ++x)
      for (int y = 0; y < drawn.height(); ++y)
        if (drawn.pixel(x, y) != blank.pixel(x, y)) {
          if (left < 0) left = x;
          right = x;
          break;
        }
    return std::pair{left, right};
  };
  const QString caption = "%FTP";
  QFont font = TGridView().font();
  font.setPixelSize(24);
  const int whole = int(QFontMetricsF(font).horizontalAdvance(caption));
  for (const int width : {whole / 2, whole - 4, whole + 20, 200}) {
    SCOPED_TRACE(width);
    const auto [left, right] = ink(width, caption);
    ASSERT_GE(left, 0) << "the caption is drawn";
    // A caption cut at its section's text room (2 pixels in from either
    // edge) has ink up to there: a whole one keeps off it.
    EXPECT_GT(left, kLeft + 2) << "cut at the section's left";
    EXPECT_LT(right, kLeft + width - 1 - 2) << "cut at the section's right";
    // A fitting caption keeps the header's font.
    if (width > whole + 10) EXPECT_GE(right - left + 1, whole - 3);
  }
}
