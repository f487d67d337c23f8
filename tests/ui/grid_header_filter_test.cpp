// The grids' header: a column with a filter drop-down shows its button, a
// click on the button asks for the drop-down and does not sort, a click
// beside it sorts as before; a column without one has no button.
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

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
