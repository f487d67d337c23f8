#include "app/program/save_open_wiring.h"

#include "app/layout/main_layout.h"
#include "app/layout/save_open_layout.h"
#include "app/layout/window_scale.h"
#include "app/library/save_open_panel.h"
#include "app/library/save_open_panel_widget.h"
#include "app/shell/my_menu_item_list.h"
#include "foundation/mlog.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QWidget>

#include <algorithm>

TSaveOpenWiring::TSaveOpenWiring(TMainLayout& layout, TSaveOpenPanelWidget& widget,
                                 QString& pExerciseParent)
    : main(layout), widget(&widget), exerciseParent(pExerciseParent) {
  TGeometryStore& store = layout.store();
  TSaveOpenDesign::seed(store);
  store.setParent("pSaveOpen", "layout");
  // The panel and its controls show and hide with the panel's mode.
  layout.adapter().bind("pSaveOpen", &widget);
  store.setPlacedOnly("pSaveOpen");
  for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->objectName().isEmpty() || !store.contains(child->objectName())) continue;
    layout.adapter().bind(child->objectName(), child);
    store.setPlacedOnly(child->objectName());
  }
  TSaveOpenLayoutPorts ports;
  ports.xwidth = [&layout] { return layout.scale().getXWidth(); };
  ports.xheight = [&layout] { return layout.scale().getXHeight(); };
  ports.sideMenuExists = [&layout] { return layout.menu() != nullptr; };
  ports.foldedMenuWidth = [&layout] { return layout.foldedMenuWidth(); };
  // Measured on the live widgets: the panel's own parent is the layout.
  ports.topInLayout = [&layout, &widget](const QString& name) {
    const QWidget* root = widget.parentWidget();
    // A tab's page is a host the adapter does not place: found by its name.
    const QWidget* control = layout.adapter().widget(name);
    if (!control && root) control = root->findChild<QWidget*>(name);
    if (!control || !root || !root->isAncestorOf(control)) return 0.0f;
    return float(control->mapTo(root, QPoint(0, 0)).y() / std::max(0.01, layout.scale().zoom()));
  };
  layout_ = std::make_unique<TSaveOpenLayout>(store, std::move(ports));
  layout.saveOpenRoutine = [this] { layout_->rearrangeSaveOpenPanel(); };
  widget.setZoom([&layout] { return layout.scale().zoom(); });
  widget.setPlacement([this] {
    layout_->rearrangeSaveOpenPanel();
    main.commit();
  });
}

namespace {
const QString kRidePanel = QStringLiteral("pExercise");
}

void TSaveOpenWiring::opening(int okCode) {
  // The split window holds the exercise panel alone: the Split entry grows
  // it back (a hidden entry takes no click).
  if (!main.screenViews().viewFlags().maximized && main.menu())
    main.menu()->menuItemClickForTransId(TMyMenuItemList::kSplit, true);
  TGeometryStore& store = main.store();
  if (!before)
    before = TRidePanelPlace{store.parent(kRidePanel), store.x(kRidePanel), store.y(kRidePanel),
                             store.visible(kRidePanel), exerciseParent};
  main.moveExercisePanelToLayout(exerciseParent);
  if (const std::optional<bool> shown = TSaveOpenPanel::exercisePanelShown(okCode))
    store.setVisible(kRidePanel, *shown);
  // Below the exercise panel when it shows, at the top when not.
  if (layout_->topOutdated()) {
    mlog::info("Resize SaveOpen");
    layout_->rearrangeSaveOpenPanel();
  }
  main.commit();
}

void TSaveOpenWiring::closed() {
  if (!before) return;
  TGeometryStore& store = main.store();
  // The page the panel covered shows again with the exercise panel on it.
  store.setParent(kRidePanel, before->parent);
  store.setX(kRidePanel, before->x);
  store.setY(kRidePanel, before->y);
  store.setVisible(kRidePanel, before->visible);
  exerciseParent = before->exerciseParent;
  before.reset();
  main.commit();
}

TSaveOpenWiring::~TSaveOpenWiring() {
  main.saveOpenRoutine = {};
  if (widget) {
    widget->setPlacement({});
    widget->setZoom({});
  }
}
