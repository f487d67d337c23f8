/*
 * Logs the orientation of a screen and returns false on every path, so what varies between calls
 * is the log line.
 */
#include "ui/my_device_info.h"

#include "foundation/mlog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

bool TMyDeviceInfo::isPhoneMode(QWidget* form, const TFormatSettings&) {
  QScreen* screen = form ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    mlog::error("Can´t determine phone mode: no screen");
    return false;
  }
  const Qt::ScreenOrientation orientation = screen->orientation();
  // Both landscape values count; anything else, an inverted portrait for instance, is logged as
  // portrait.
  const bool landscape = orientation == Qt::LandscapeOrientation ||
                         orientation == Qt::InvertedLandscapeOrientation;
  mlog::info(QStringLiteral("Display: ") + QStringLiteral("Desktop ") +
             (landscape ? QStringLiteral("(landscape) ") : QStringLiteral("(portrait) ")));
  return false;
}
