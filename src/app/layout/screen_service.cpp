/*
 * Reads Qt's screens under the program's own numbering, in which the primary is 0; an unknown
 * display gives ratio 0 or false.
 */
#include "app/layout/screen_service.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QScreen* screenAt(int display) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (display < 0 || display >= screens.size()) return nullptr;
  // The primary display is display 0 whatever Qt's order.
  QScreen* primary = QGuiApplication::primaryScreen();
  if (display == 0) return primary;
  // The other screens count from 1 in Qt's order: in a list B, primary, C, display 1 is B and 2 is
  // C.
  int index = 0;
  for (QScreen* screen : screens) {
    if (screen == primary) continue;
    if (++index == display) return screen;
  }
  return nullptr;
}

}  // namespace

int TQtScreenService::count() const { return static_cast<int>(QGuiApplication::screens().size()); }

double TQtScreenService::devicePixelRatio(int display) const {
  QScreen* screen = screenAt(display);
  return screen ? screen->devicePixelRatio() : 0;
}

// On false the caller's area is left as it was.
bool TQtScreenService::availableGeometry(int display, QRect& area) const {
  QScreen* screen = screenAt(display);
  if (!screen) return false;
  area = screen->availableGeometry();
  return true;
}
