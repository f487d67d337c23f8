#include "app/shell/control_font_size.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

namespace {

// The font a control took from its parent, as it was given: the program
// setting another size makes the size the control's own.
const char* const kParentFont = "fontTakenFromParent";

bool sameSize(const QFont& a, const QFont& b) {
  return a.pixelSize() == b.pixelSize() && a.pointSizeF() == b.pointSizeF();
}

}  // namespace

namespace TControlFontSize {

// Only what marks a control tells it: a size that merely equals the
// parent's says nothing. A style sheet of the control's own sets its size
// only with a font rule: without one Qt gives the control the application's
// font, whatever its parent shows.
bool isOwn(const QWidget* control) {
  if (control->styleSheet().contains(QLatin1String("font"), Qt::CaseInsensitive)) return true;
  if (!control->testAttribute(Qt::WA_SetFont)) return false;
  const QVariant taken = control->property(kParentFont);
  return !taken.isValid() || !sameSize(taken.value<QFont>(), control->font());
}

void markTakenFromParent(QWidget* control) {
  // Every commit marks every such control: only a change is written.
  const QVariant font = QVariant::fromValue(control->font());
  if (control->property(kParentFont) != font) control->setProperty(kParentFont, font);
}

}  // namespace TControlFontSize
