#pragma once
// The window's named pictures: one collection, looked up by exact,
// case-sensitive name. Variants share a base name and carry a suffix: "A" or
// none normal, "H" under the mouse, "F" pressed, "D" disabled, "G" grey,
// "_H" the start-page buttons' mouse state, "_Dark" the dark-style variant.
// The pictures are the project's own drawings (SVG), scaled to the size
// asked for, so they stay sharp at every zoom. Qt's SVG image plugin draws
// them: the program does not link Qt Svg, the plugin loads it with the first
// picture.

#include <QPixmap>
#include <QString>
#include <QStringList>

class TBitmapContainer {
public:
  // Every name the collection holds.
  static QStringList names();
  static bool contains(const QString& name);
  // The picture at size device-independent pixels and pixel ratio; a null
  // pixmap when no picture has that name (an image then shows nothing).
  // A picture asked for again at the same size and ratio (on the GUI
  // thread) is the one drawn before, from Qt's pixmap cache.
  static QPixmap getBitmap(const QString& name, QSize size = QSize(100, 100),
                           qreal devicePixelRatio = 1.0);
  // How many pictures were drawn from their source so far (not taken from
  // the cache).
  static int drawnFromSource();
  // The size the picture was drawn at (its proportions); empty when no
  // picture has that name.
  static QSize designSize(const QString& name);
};
