#include "ui/bitmap_container.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

const QString kFolder = QStringLiteral(":/pictures/");

QString fileOf(const QString& name) { return kFolder + name + QStringLiteral(".svg"); }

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
  QSvgRenderer renderer(fileOf(name));
  if (!renderer.isValid()) return {};
  QPixmap pixmap(size * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}
