#pragma once
// The side menu's widgets: a plain widget per row, logo and clock, a label
// for every picture and text, all placed by the geometry store the menu list
// fills. The widget shows what the list's entries say (text, tool-tip,
// picture, colour) and hands clicks and the mouse's enter and leave back to
// the list. The hover look belongs to the entry whose row is under the mouse:
// it follows the rows when a re-layout moves them under a resting mouse
// (Qt sends no enter or leave then) and when the mouse goes from a row's
// picture or text onto the row itself. Main thread only.

#include "app/shell/my_menu_item_list.h"

#include <QObject>

#include <map>

class QLabel;
class QWidget;
class TGeometryAdapter;

class TMenuWidget : public QObject {
public:
  // panel: the menu panel "pMenu" (already bound in the adapter).
  TMenuWidget(TMyMenuItemList& menu, TGeometryAdapter& adapter, QWidget* panel);

  // Creates the controls; call after TMyMenuItemList::paintMenu.
  void build();
  // Shows the entries' texts, pictures and colours.
  void sync();
  // The widget of a named control (tests, screenshots).
  QWidget* control(const QString& name) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLabel* make(const QString& name, QWidget* parent, int index);
  void showPicture(QLabel* label, const QString& name, const QString& control);
  static void setStyleSheetOnChange(QWidget* widget, const QString& sheet);
  // The entry whose row shows under the mouse, -1 for none.
  int entryUnderCursor() const;
  // Moves the hover look to the entry (-1: to none).
  void hover(int index);
  // Once the running re-layout is through, the hover look goes to the entry
  // under the mouse.
  void followCursorLater();
  // The picture a label shows, as name, size and pixel ratio.
  static constexpr const char* kPictureKeyProperty = "menuPictureKey";

  TMyMenuItemList& menu;
  TGeometryAdapter& adapter;
  QWidget* panel;
  std::map<QString, QLabel*> controls;
  int hovered = -1;
  bool followPending = false;
};
