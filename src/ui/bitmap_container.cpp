#include "ui/bitmap_container.h"

#include "foundation/mlog.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImageReader>
#include <QPixmapCache>
#include <QThread>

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

std::atomic_int pictureDraws{0};

// A picture already drawn at that size comes from Qt's pixmap cache: a
// re-layout asks again for every picture of the side menu and the pages,
// mostly at sizes drawn before, and drawing one from its source (the SVG
// parsed, its text shaped) costs more than the rest of the re-layout. The
// cache is the GUI thread's alone.
bool cacheUsable() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

QString cacheKey(const QString& name, QSize size, qreal devicePixelRatio) {
  return QStringLiteral("sp-picture/%1/%2x%3@%4")
      .arg(name)
      .arg(size.width())
      .arg(size.height())
      .arg(devicePixelRatio);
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
  if (size.isEmpty() || name.isEmpty()) return {};
  const bool cached = cacheUsable();
  const QString key = cached ? cacheKey(name, size, devicePixelRatio) : QString();
  if (QPixmap found; cached && QPixmapCache::find(key, &found)) return found;
  if (!contains(name)) return {};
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
  ++pictureDraws;
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  if (cached) QPixmapCache::insert(key, pixmap);
  return pixmap;
}

int TBitmapContainer::drawnFromSource() { return pictureDraws.load(); }

QSize TBitmapContainer::designSize(const QString& name) {
  if (!contains(name)) return {};
  return QImageReader(fileOf(name), "svg").size();
}
