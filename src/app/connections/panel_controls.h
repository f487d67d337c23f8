#pragma once
// The Rider tab's connection panels make their controls by name and place
// them through the geometry layer.

#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

// A choice whose opened list shows every item whole: where the page keeps
// the closed box narrower than its devices' names, the list grows wider
// than the box (within the screen).
class TWholeItemsComboBox : public QComboBox {
public:
  using QComboBox::QComboBox;

  // The rider may type into the box (a slot's options after its device's
  // name), and the box shows a stored name that none of its items holds.
  // Such a text wider than the box reads from its start, as in an edit,
  // and the box's tool tip holds it whole; the edit scrolls along only
  // while the rider types in it.
  void makeEditable() {
    setEditable(true);
    QLineEdit* edit = lineEdit();
    edit->installEventFilter(this);
    QObject::connect(edit, &QLineEdit::textChanged, this, [edit] {
      if (!edit->hasFocus()) edit->setCursorPosition(0);
    });
  }

  void showPopup() override {
    QComboBox::showPopup();
    QAbstractItemView* list = view();
    QWidget* popup = list->window();
    if (!list->isVisible() || popup == window()) return;
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    int widest = list->sizeHintForColumn(modelColumn());
    const QFontMetricsF own(font()), shown(list->font());
    for (int i = 0; i < count(); ++i)
      widest = std::max(widest, int(std::ceil(std::max(own.horizontalAdvance(itemText(i)),
                                                       shown.horizontalAdvance(itemText(i))))) +
                                    margin);
    // The list's frame, margins and scroll bar stay as they are.
    const int wanted = widest + popup->width() - list->viewport()->width();
    if (popup->width() >= wanted) return;
    QRect rect = popup->geometry();
    rect.setWidth(wanted);
    if (const QScreen* where = screen()) {
      const QRect room = where->availableGeometry();
      rect.setWidth(std::min(rect.width(), room.width()));
      if (rect.right() > room.right()) rect.moveRight(room.right());
      if (rect.left() < room.left()) rect.moveLeft(room.left());
    }
    popup->setGeometry(rect);
    if (QLayout* layout = popup->layout()) layout->activate();
  }

protected:
  bool event(QEvent* event) override {
    QLineEdit* edit = isEditable() ? lineEdit() : nullptr;
    if (event->type() == QEvent::ToolTip && edit) {
      const QString text = edit->text();
      const QMargins margins = edit->textMargins();
      // QLineEdit keeps 2 pixels free at each side of its text.
      const int room = edit->contentsRect().width() - margins.left() - margins.right() - 2 * 2;
      if (!text.isEmpty() && QFontMetricsF(edit->font()).horizontalAdvance(text) > room) {
        const QString own = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           own.isEmpty() || own == text ? text : text + '\n' + own, this);
        return true;
      }
    }
    return QComboBox::event(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The rider leaves the edit: it reads from the start again (not when
    // the box's own list takes the focus).
    if (event->type() == QEvent::FocusOut && watched == lineEdit() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
      lineEdit()->setCursorPosition(0);
    return QComboBox::eventFilter(watched, event);
  }
};

// A child control of parent named name, noted in controls.
template <class T>
T* makeNamedControl(QWidget* parent, const QString& name, std::vector<QWidget*>& controls) {
  auto* w = new T(parent);
  w->setObjectName(name);
  controls.push_back(w);
  return w;
}

// The named control gets its logical rectangle and is shown.
inline void placeNamedControl(TGeometryStore& store, TGeometryAdapter& adapter,
                              const std::vector<QWidget*>& controls, const QString& name,
                              const TLogicalRect& rect) {
  for (QWidget* w : controls)
    if (w->objectName() == name) adapter.bind(name, w);
  store.setRect(name, rect);
  store.setVisible(name, true);
}
