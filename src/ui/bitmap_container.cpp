#include "ui/bitmap_container.h"

#include "foundation/mlog.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <atomic>

namespace {

const QString kFolder = QStringLiteral(":/pictures/");

QString fileOf(const QString& name) { return kFolder + name + QStringLiteral(".svg"); }

// A picture that cannot be drawn (Qt's SVG image plugin missing) is said
// once; the images then show nothing, as for an unknown name.
void reportUndrawable(const QString& name, const QString& why) {
  static std::atomic_bool said{false};
  if (said.exchange(true)) return;
  mlog::error("Pictures: " + name + " cannot be drawn, Qt's SVG image plugin is missing or broken (" +
              why + ")");
}

}  // namespace

QStringList TBitmapContainer::names() {
  QStringList result;
  for (const QString& file : QDir(kFolder).entryList({"*.svg"}, QDir::Files, QDir::Name))
    result << file.chopped(4);
  return result;
}

bool TBitmapContainer::contains(const QString& name) {
  // Names are case-sensitive whatever the file system does; the collection
  // is a resource, which compares exactly.
  return !name.isEmpty() && !name.contains('/') && QFile::exists(fileOf(name));
}

QPixmap TBitmapContainer::getBitmap(const QString& name, QSize size, qreal devicePixelRatio) {
  if (!contains(name) || size.isEmpty()) return {};
  // Drawn by Qt's SVG image plugin, which loads Qt Svg with the first
  // picture instead of at the program's start: the drawing stretched to the
  // size on a transparent ground, as QSvgRenderer draws it.
  QImageReader reader(fileOf(name), "svg");
  reader.setScaledSize(size * devicePixelRatio);
  QImage image = reader.read();
  if (image.isNull()) {
    reportUndrawable(name, reader.errorString());
    return {};
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

QSize TBitmapContainer::designSize(const QString& name) {
  if (!contains(name)) return {};
  return QImageReader(fileOf(name), "svg").size();
}
