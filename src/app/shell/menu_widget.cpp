#include "app/shell/menu_widget.h"

#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace {
const char* const kIndexProperty = "menuIndex";
}

TMenuWidget::TMenuWidget(TMyMenuItemList& menu, TGeometryAdapter& adapter, QWidget* panel)
    : QObject(panel), menu(menu), adapter(adapter), panel(panel) {}

QLabel* TMenuWidget::make(const QString& name, QWidget* parent, int index) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setProperty(kIndexProperty, index);
  if (index >= 0) {
    label->installEventFilter(this);
    label->setCursor(Qt::PointingHandCursor);
  }
  adapter.bind(name, label);
  controls[name] = label;
  return label;
}

void TMenuWidget::build() {
  panel->setAutoFillBackground(true);
  panel->installEventFilter(this);
  QLabel* big = make(TMyMenuItemList::kLogoRectBig, panel, -1);
  QLabel* small = make(TMyMenuItemList::kLogoRectSmall, panel, -1);
  make(TMyMenuItemList::kLogoImageBig, big, -1)->setScaledContents(true);
  make(TMyMenuItemList::kLogoImageSmall, small, -1)->setScaledContents(true);
  make(TMyMenuItemList::kLabelTime, panel, -1)->setAlignment(Qt::AlignCenter);
  for (int i = 0; i < menu.count(); ++i) {
    QLabel* row = make(TMyMenuItemList::rowName(i), panel, i);
    if (menu.item(i).selectable == TMyMenuItem::kSpacer) continue;
    make(TMyMenuItemList::imageName(i), row, i)->setScaledContents(true);
    make(TMyMenuItemList::labelName(i), row, i)->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  }
  sync();
}

QWidget* TMenuWidget::control(const QString& name) const {
  const auto found = controls.find(name);
  return found == controls.end() ? nullptr : found->second;
}

void TMenuWidget::showPicture(QLabel* label, const QString& name, const QString& control) {
  if (!label) return;
  const double zoom = adapter.zoom();
  const QSize size(std::max(1, static_cast<int>(std::lround(menu.geometry().width(control) * zoom))),
                   std::max(1, static_cast<int>(std::lround(menu.geometry().height(control) * zoom))));
  // Drawing a picture from its vector source costs more than the rest of a
  // re-layout of the menu: a picture already shown at its size stays.
  const QString key = name + "@" + QString::number(size.width()) + "x" + QString::number(size.height()) + "@" +
                      QString::number(label->devicePixelRatioF());
  if (label->property(kPictureKeyProperty).toString() == key) return;
  label->setProperty(kPictureKeyProperty, key);
  label->setPixmap(name.isEmpty() ? QPixmap()
                                  : TBitmapContainer::getBitmap(name, size, label->devicePixelRatioF()));
}

void TMenuWidget::setStyleSheetOnChange(QWidget* widget, const QString& sheet) {
  // A new style sheet polishes the widget and its children again.
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

void TMenuWidget::sync() {
  if (controls.empty()) return;
  const QString fill = QColor::fromRgba(menu.rowColour).name(QColor::HexArgb);
  // The rows are transparent: the panel's fill is theirs.
  setStyleSheetOnChange(panel, "QWidget#" + panel->objectName() + ", QLabel#" + TMyMenuItemList::kLogoRectBig +
                                   ", QLabel#" + TMyMenuItemList::kLogoRectSmall + " { background-color: " + fill +
                                   "; }");
  showPicture(static_cast<QLabel*>(control(TMyMenuItemList::kLogoImageBig)), menu.logoBig,
              TMyMenuItemList::kLogoImageBig);
  showPicture(static_cast<QLabel*>(control(TMyMenuItemList::kLogoImageSmall)), menu.logoSmall,
              TMyMenuItemList::kLogoImageSmall);
  if (auto* clock = static_cast<QLabel*>(control(TMyMenuItemList::kLabelTime))) {
    clock->setText(menu.timeText);
    setStyleSheetOnChange(clock, "color: #FFFFFF;");
  }
  for (int i = 0; i < menu.count(); ++i) {
    const TMyMenuItem& entry = menu.item(i);
    if (entry.selectable == TMyMenuItem::kSpacer) continue;
    auto* image = static_cast<QLabel*>(control(TMyMenuItemList::imageName(i)));
    auto* text = static_cast<QLabel*>(control(TMyMenuItemList::labelName(i)));
    showPicture(image, entry.controls.bitmap, TMyMenuItemList::imageName(i));
    image->setToolTip(entry.controls.hint);
    text->setText(entry.controls.text);
    text->setToolTip(entry.controls.hint);
    setStyleSheetOnChange(text, "color: " + QColor::fromRgba(entry.controls.fontColor).name() + ";");
  }
}

int TMenuWidget::entryUnderCursor() const {
  // The widget Qt would give the mouse's events: hidden rows and whatever
  // lies over the menu count as Qt counts them.
  for (const QWidget* at = QApplication::widgetAt(QCursor::pos()); at && at != panel; at = at->parentWidget()) {
    const QVariant index = at->property(kIndexProperty);
    if (!index.isValid() || !panel->isAncestorOf(at)) continue;
    const int i = index.toInt();
    if (i < 0 || i >= menu.count() || menu.item(i).selectable == TMyMenuItem::kSpacer) return -1;
    return i;
  }
  return -1;
}

void TMenuWidget::hover(int index) {
  if (index == hovered) return;
  const int was = hovered;
  hovered = index;
  if (was >= 0) menu.unHoverFontColor(was);
  if (index >= 0) menu.hoverFontColor(index);
}

void TMenuWidget::followCursorLater() {
  if (followPending) return;
  followPending = true;
  // Not inside the re-layout: the new look lays the menu out again.
  QTimer::singleShot(0, this, [this] {
    followPending = false;
    hover(entryUnderCursor());
  });
}

bool TMenuWidget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      // The rows moved, the mouse did not.
      if (!controls.empty()) followCursorLater();
      return false;
    default:
      break;
  }
  const QVariant index = watched->property(kIndexProperty);
  if (!index.isValid()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
      // A disabled menu (a panel over the pages waits for its answer) takes
      // no clicks; the filter sees them all the same.
      if (!static_cast<QWidget*>(watched)->isEnabled()) return true;
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        menu.menuItemClickForIndex(index.toInt(), true);
        return true;
      }
      break;
    case QEvent::Enter:
      // Entered again after a click gave the entry its plain look: hover anew.
      if (index.toInt() == hovered) menu.hoverFontColor(hovered);
      else hover(menu.item(index.toInt()).selectable == TMyMenuItem::kSpacer ? -1 : index.toInt());
      break;
    case QEvent::Leave:
      // Leaving a row's picture or text for the row itself keeps the entry.
      hover(entryUnderCursor());
      break;
    default:
      break;
  }
  return false;
}
