#include "ui/tab_control.h"

void TEqualTabBar::setTabWidth(int value) {
  if (value == width) return;
  width = value;
  // The bar asks for the sizes again.
  setIconSize(iconSize());
  updateGeometry();
}

QSize TEqualTabBar::tabSizeHint(int index) const {
  QSize size = QTabBar::tabSizeHint(index);
  if (width > 0) size.setWidth(width);
  return size;
}

TTabControl::TTabControl(QWidget* parent) : QTabWidget(parent), bar(new TEqualTabBar(this)) {
  setTabBar(bar);
  // Equal widths are narrower than some captions: those end in an ellipsis.
  bar->setElideMode(Qt::ElideRight);
}

int TTabControl::visibleTabCount() const {
  int count = 0;
  for (int i = 0; i < this->count(); ++i) count += isTabVisible(i) ? 1 : 0;
  return count;
}
