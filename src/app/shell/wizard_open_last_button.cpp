#include "app/shell/wizard_open_last_button.h"

#include "ui/button_looks.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QPushButton>

namespace {
const QString kName = QStringLiteral("btWizardOpenLast");
}  // namespace

TWizardOpenLastButton::TWizardOpenLastButton(QWidget* wizardPage, TGeometryStore& store,
                                             TGeometryAdapter& adapter)
    : store(store) {
  button = new QPushButton(wizardPage);
  button->setObjectName(kName);
  QObject::connect(button, &QPushButton::clicked, [this] {
    if (onClick) onClick();
  });
  bindCornerHover(button);
  adapter.bind(kName, button);
  store.setParent(kName, "pWizard");
  // Below the ride panel, which may stand at the top of the start page.
  store.setRect(kName, {40, 220, 300, 48});
}

void TWizardOpenLastButton::show(const TOpenLastButton& state) {
  button->setText(state.text);
  button->setToolTip(state.hint);
  button->setProperty("tagText", state.tag);
  // The look comes from the style files by its name, "_Hover" appended
  // while the mouse is over the button; the corners follow its height.
  setButtonStyle(button, hoverStyleName(state.style, button->underMouse()));
  roundButtonApplyLookup(button);
  store.setVisible(kName, state.visible);
}
