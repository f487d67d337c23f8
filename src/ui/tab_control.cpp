#include "ui/tab_control.h"

void TEqualTabBar::setTabWidth(int value) {
  if (value == equalWidth) return;
  equalWidth = value;
  // QTabBar lays its tabs out when it is next asked for their sizes, and a
  // setTabVisible() that changes nothing forgets that it has to (Qt 6.4):
  // the page change after a zoom sets every tab's visibility again, and the
  // tab widget then sized the bar by the old widths, tabs as wide as before
  // and the last one cut off. The tabs are laid out now, at the bar's
  // present size (setIconSize marks them out of date, sizeHint lays them
  // out); the tab widget fits the bar to the new widths.
  setIconSize(iconSize());
  sizeHint();
  updateGeometry();
}

void TEqualTabBar::showEvent(QShowEvent* event) {
  // Hidden, the bar only notes that its tabs need laying out (a font or a
  // style changed, a tab was shown), and the same setTabVisible() forgets
  // the note: shown, the tabs are laid out in any case.
  setIconSize(iconSize());
  QTabBar::showEvent(event);
}

QSize TEqualTabBar::tabSizeHint(int index) const {
  QSize size = QTabBar::tabSizeHint(index);
  if (equalWidth > 0) size.setWidth(equalWidth);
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
