#include "ui/indicator_zoom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPalette>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// What apply adds after the box's own sheet starts here.
const QString kMarker = QStringLiteral("/* the mark at the zoom */");

int pixels(const QString& declarations, const QString& property) {
  // "border: 2px solid ..." gives the border's width first.
  const QRegularExpression re("(?:^|;|\\s)" + QRegularExpression::escape(property) +
                              "\\s*:\\s*(\\d+)px");
  QRegularExpressionMatchIterator it = re.globalMatch(declarations);
  int value = 0;
  while (it.hasNext()) value = it.next().captured(1).toInt();
  return value;
}

void read(const QString& declarations, TIndicatorSizes& sizes) {
  if (const int w = pixels(declarations, "width")) sizes.width = w;
  if (const int h = pixels(declarations, "height")) sizes.height = h;
  if (const int b = pixels(declarations, "border")) sizes.border = b;
  if (const int b = pixels(declarations, "border-width")) sizes.border = b;
  if (const int r = pixels(declarations, "border-radius")) sizes.radius = r;
}

}  // namespace

TIndicatorLook TIndicatorLook::fromSheet(const QString& sheet) {
  QString text = sheet;
  text.remove(QRegularExpression("/\\*.*?\\*/", QRegularExpression::DotMatchesEverythingOption));
  TIndicatorLook look;
  static const QRegularExpression block("([^{}]+)\\{([^{}]*)\\}");
  QRegularExpressionMatchIterator it = block.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    for (const QString& selector : match.captured(1).split(',')) {
      const QString name = selector.simplified();
      if (name == "QCheckBox::indicator") read(match.captured(2), look.checkBox);
      else if (name == "QRadioButton::indicator") read(match.captured(2), look.radioButton);
    }
  }
  return look;
}

QString TIndicatorLook::rule(const QString& kind, const TIndicatorSizes& sizes, double zoom) {
  if (!sizes.given()) return {};
  const auto at = [zoom](int value) { return int(std::lround(value * zoom)); };
  QString declarations =
      QString("width: %1px; height: %2px;").arg(at(sizes.width)).arg(at(sizes.height));
  if (sizes.border > 0) declarations += QString(" border-width: %1px;").arg(at(sizes.border));
  if (sizes.radius > 0) declarations += QString(" border-radius: %1px;").arg(at(sizes.radius));
  return kind + "::indicator { " + declarations + " }";
}

QString TIndicatorLook::ownSheet(const QAbstractButton* box) {
  const QString sheet = box->styleSheet();
  const int at = sheet.indexOf(kMarker);
  if (at < 0) return sheet;
  QString own = sheet.left(at);
  if (own.endsWith('\n')) own.chop(1);
  // Declarations alone, as apply wrapped them.
  const QString wrap = QString::fromLatin1(box->metaObject()->className()) + " { ";
  if (own.startsWith(wrap) && own.endsWith(" }") && own.count('{') == 1)
    own = own.mid(wrap.size(), own.size() - wrap.size() - 2);
  return own;
}

void TIndicatorLook::apply(QAbstractButton* box, double zoom) const {
  const bool radio = qobject_cast<QRadioButton*>(box) != nullptr;
  if (!radio && !qobject_cast<QCheckBox*>(box)) return;
  TIndicatorSizes sizes = radio ? radioButton : checkBox;
  const int side = box->property("indicatorSide").toInt();
  if (side > 0) {
    // The side is the mark's whole, its border inside.
    sizes.width = std::max(1, side - 2 * sizes.border);
    sizes.height = sizes.width;
  }
  const QString own = ownSheet(box);
  // At 100 the sheet's own sizes hold: only a side of the owner's is added.
  const QString added =
      (side > 0 || std::abs(zoom - 1.0) > 1e-9) ? rule(radio ? "QRadioButton" : "QCheckBox", sizes, zoom) : QString();
  // Declarations alone (an owner's "color: white") are the box's own rule
  // once another follows them.
  const QString rules = own.isEmpty() || own.contains('{')
                            ? own
                            : QString::fromLatin1(box->metaObject()->className()) + " { " + own + " }";
  const QString wanted = added.isEmpty() ? own : (rules.isEmpty() ? QString() : rules + "\n") + kMarker + " " + added;
  if (wanted == box->styleSheet()) return;
  // A sheet of its own polishes the box anew, which would give it back the
  // colours it had before the style set its text colour.
  const QPalette colours = box->palette();
  const bool ownColours = box->testAttribute(Qt::WA_SetPalette);
  box->setStyleSheet(wanted);
  if (ownColours) box->setPalette(colours);
}
