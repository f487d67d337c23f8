#pragma once
// The zones editor's placement in the geometry store: the controls' design
// rectangles and parents, the rows' vertical placement from the page height,
// the one- and two-column arrangements from the page width, and the list
// headers. Everything in logical units relative to the parent control.

#include <QString>

#include <functional>

class TGeometryStore;

namespace zonesnames {
// Control names; rider 1 or 2, row 1 to 7, list "Watt" or "BPM".
QString column(int rider);
QString profileName(int rider);
QString save(int rider);
QString header(int rider, const QString& list);
QString namesBox(int rider, const QString& list);
QString valuesBox(int rider, const QString& list);
QString name(int rider, const QString& list, int row);
QString square(int rider, const QString& list, int row);
QString lower(int rider, const QString& list, int row);
QString dash(int rider, const QString& list, int row);
// The upper-bound edit: list "Watt", "Pace" or "BPM".
QString upper(int rider, const QString& kind, int row);
QString remove(int rider, const QString& list, int row);
QString add(int rider, const QString& list);
QString reset(int rider, const QString& list);
// The page's scroll area and the panel it scrolls, which holds the columns.
QString scrollArea();
QString scrollPanel();
}  // namespace zonesnames

class TZonesLayout {
public:
  explicit TZonesLayout(TGeometryStore& store) : store(store) {}

  // Design rectangles and parents of every control, below the host page:
  // the columns on the panel of a scroll area that fills the page.
  void setDesign(const QString& host);
  // Vertical placement of the rows and the height of every list container,
  // for a page that holds listsDown lists one under the other (1: one
  // rider's lists side by side; 2: a column's power list over its
  // heart-rate list; 4: two such columns one under the other).
  void placeZoneRows(float height, int listsDown);
  // The arrangement of the window for the page size, rows included.
  // One rider's lists stand side by side and two riders' columns beside
  // each other where the page's width gives every zone-name edit the width
  // its name needs (namesWidth, the widest shown name's need); on a page
  // too narrow for that, the heart-rate list stands under the power list,
  // and rider 2's column under rider 1's (stacked).
  // Where the lists run past the page's foot the page scrolls, and the
  // columns leave the breadth of its bar (scrollBarExtent) free. Only a
  // page too narrow even for the stacked lists' names scrolls across: the
  // arrangement takes the width they need.
  void arrange(float xwidth, float xheight, bool twoColumns);
  float scrollBarExtent = 0;
  float namesWidth = 0;
  // The logical width a zone-name edit needs to show a name whole.
  std::function<float(const QString& name)> nameWidth;
  // Header labels, add and reset images at their lists; column 1's height.
  void placeHeaders();

  // Whether the last arrangement put the lists (and the columns) one under
  // the other.
  bool stacked() const { return stacked_; }

private:
  // The foot of the lowest list, in the page.
  float listsFoot(bool twoColumns) const;
  // The least page width whose arrangement gives every name edit namesWidth.
  float widthForNames(bool twoColumns, bool stacked) const;
  // How many lists the arrangement puts one under the other.
  int listsDown(bool twoColumns, bool stacked) const;
  // Rows and arrangement for that width and height.
  void place(float xwidth, float xheight, bool twoColumns);
  // The lists of a column one under the other: two riders' columns side by
  // side, or (stacked_) every column under the one before.
  void arrangeColumns(float xwidth, float xheight);
  void arrangeOne(float xwidth);
  bool stacked_ = false;
  TGeometryStore& store;
};
