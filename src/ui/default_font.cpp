#include "ui/default_font.h"

#include "foundation/mlog.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace {
const char* const kResourceFolder = ":/MYFONT/";
}

QString TDefaultFont::GetDefaultFontFamilyName() { return QStringLiteral("Inter"); }

float TDefaultFont::GetDefaultFontSize() { return 13.0f; }

bool TDefaultFont::loadFont(const QString& rcname) {
  QFile resource(QString::fromLatin1(kResourceFolder) + rcname.toUpper());
  if (!resource.open(QIODevice::ReadOnly)) {
    mlog::info("Error by loading font: resource " + rcname + " not found");
    return false;
  }
  const int id = QFontDatabase::addApplicationFontFromData(resource.readAll());
  if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
    mlog::info("Error by loading font: resource " + rcname + " holds no usable font");
    return false;
  }
  return true;
}

void TDefaultFont::install() {
  QFont font(GetDefaultFontFamilyName());
  // The size is meant in device-independent pixels, as the controls' other
  // measures are; a point size would grow it on every screen.
  font.setPixelSize(int(GetDefaultFontSize()));
  QApplication::setFont(font);
}
