#pragma once
// The logical geometry of the main window's controls, kept apart from the
// widgets: every layout routine reads and writes float rectangles in logical
// pixels (the window's size divided by the zoom), the visibility and the
// parent of named controls here, and reads back what it set, never the
// rounded widget geometry, so repeated passes do not drift. TGeometryAdapter
// carries the store onto the widgets.

#include <QRect>
#include <QString>

#include <map>
#include <unordered_map>
#include <vector>

struct TLogicalRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const TLogicalRect&) const = default;
};

// The physical rectangle of a logical one at zoom: the edges are rounded
// (half to even), not the size, so neighbours that touch in logical pixels
// touch on the screen too; sizes below 0 become 0.
QRect physicalRect(const TLogicalRect& rect, double zoom);

class TGeometryStore {
public:
  struct TEntry {
    TLogicalRect rect;
    bool visible = true;
    QString parent;       // name of the parent control; empty: as built
    float fontSize = 0;   // logical pixel size; 0: the font is left alone
    int order = 0;        // > 0 brought to the front, < 0 sent to the back
    // Its owner shows and hides it (the question panel and its buttons); the
    // layout only reads the visibility it is told and places it.
    bool placedOnly = false;
  };

  // The control of that name, created with an empty rectangle when unknown.
  TEntry& control(const QString& name);
  const TEntry* find(const QString& name) const;
  bool contains(const QString& name) const { return find(name) != nullptr; }
  // In the names' order; a copy, so a caller may add controls meanwhile.
  std::vector<QString> names() const { return sortedNames; }

  TLogicalRect rect(const QString& name) const;
  float x(const QString& name) const { return rect(name).x; }
  float y(const QString& name) const { return rect(name).y; }
  float width(const QString& name) const { return rect(name).width; }
  float height(const QString& name) const { return rect(name).height; }
  void setRect(const QString& name, const TLogicalRect& rect) { control(name).rect = rect; }
  void setX(const QString& name, float value) { control(name).rect.x = value; }
  void setY(const QString& name, float value) { control(name).rect.y = value; }
  void setWidth(const QString& name, float value) { control(name).rect.width = value; }
  void setHeight(const QString& name, float value) { control(name).rect.height = value; }

  // Unknown controls count as hidden.
  bool visible(const QString& name) const;
  void setVisible(const QString& name, bool visible) { control(name).visible = visible; }
  QString parent(const QString& name) const;
  void setParent(const QString& name, const QString& parent) { control(name).parent = parent; }
  void setFontSize(const QString& name, float size) { control(name).fontSize = size; }
  void setPlacedOnly(const QString& name) { control(name).placedOnly = true; }

  // Asking again for the control that went last to the front (or back) of
  // its parent changes nothing, so a repeated layout does not restack.
  void bringToFront(const QString& name);
  void sendToBack(const QString& name);
  // Brings the controls to the front one after the other, unless they are
  // in front of their siblings (same parent) in that order already.
  void raiseInOrder(const std::vector<QString>& names);

private:
  // Looked up by hash: every routine asks for controls by name, thousands of
  // times a re-layout. A node's entry stays where it is (the adapter keeps
  // pointers to them); the names are kept in order beside.
  std::unordered_map<QString, TEntry> entries;
  std::vector<QString> sortedNames;
  int orderCounter = 0;
  // The control that went last to the front (the back) of each parent.
  std::map<QString, QString> front;
  std::map<QString, QString> back;
};
