#pragma once
// Labels whose text is cut by their own rectangle: a label that wraps its
// text needs the height of its lines at its width, a label on one line the
// width of its text. Qt draws a plain label's text as QFontMetricsF lays it
// out in the label's contents rectangle (less its margin and indent) and
// clips the rest.

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QLabel>
#include <QString>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace label_room_checks {

struct TCutLabel {
  QString name;
  QString text;
  QSizeF needed;
  QSize room;
  bool wraps = false;
};

// The rectangle a label draws its text in.
inline QRect textRoom(const QLabel& label) {
  const int margin = label.margin();
  QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) indent = int(QFontMetricsF(label.font()).horizontalAdvance('x') / 2);
  if (indent > 0) {
    const Qt::Alignment align = label.alignment();
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
    if (align & Qt::AlignTop) room.setTop(room.top() + indent);
    if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  return room;
}

// Labels the layout makes narrower than their line on purpose: the heart-
// rate table's legends are as wide as the tab, and in the smallest font the
// window's width picks (12) a small window at a large zoom cuts their ends.
inline bool shortenedByTheLayout(const QLabel& label, double zoom) {
  return (label.objectName() == "lBPMZones1" || label.objectName() == "lBPMZones2") &&
         label.font().pixelSize() <= std::lround(12 * zoom);
}

inline bool checked(const QLabel& label) {
  if (!label.isVisible() || label.text().trimmed().isEmpty() || label.width() <= 0 || label.height() <= 0)
    return false;
  if (label.textFormat() == Qt::RichText || label.textFormat() == Qt::MarkdownText ||
      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
    return false;
  // A grid's cell editors and delegates size to the cell.
  for (const QWidget* up = label.parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(up)) return false;
  return true;
}

// The shown labels of the window (at the zoom) whose text does not fit
// their rectangle.
inline std::vector<TCutLabel> cutLabels(const QWidget& window, double zoom) {
  std::vector<TCutLabel> cut;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!checked(*label)) continue;
    const QRect room = textRoom(*label);
    const QFontMetricsF metrics(label->font());
    QString text = label->text();
    if (label->buddy()) text.remove(QRegularExpression("&(?=[^&])"));
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QSizeF needed =
        metrics.boundingRect(QRectF(0, 0, std::max(room.width(), 1), 1e6), flags, text).size();
    const bool tooNarrow = needed.width() > room.width() + 0.5 && !shortenedByTheLayout(*label, zoom);
    const bool tooLow = label->wordWrap() && needed.height() > room.height() + 0.5;
    if (tooNarrow || tooLow) cut.push_back({label->objectName(), label->text(), needed, room.size(), label->wordWrap()});
  }
  return cut;
}

inline QString cutLine(const TCutLabel& cut) {
  return QString("%1 \"%2\" (%3) needs %4x%5 px, has %6x%7")
      .arg(cut.name.isEmpty() ? QStringLiteral("(unnamed label)") : cut.name, cut.text.left(80),
           cut.wraps ? QStringLiteral("wrapped") : QStringLiteral("one line"))
      .arg(cut.needed.width(), 0, 'f', 1)
      .arg(cut.needed.height(), 0, 'f', 1)
      .arg(cut.room.width())
      .arg(cut.room.height());
}

}  // namespace label_room_checks
