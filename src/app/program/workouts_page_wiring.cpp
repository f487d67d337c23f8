#include "app/program/workouts_page_wiring.h"

#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "app/layout/workouts_page_layout.h"
#include "app/library/exercises_page.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "ui/style_colours.h"

#include <QWidget>

namespace {

const QString kWorkoutsPanel = QStringLiteral("pWorkouts");

// The duration and media button rows: with the filter combos shown (the
// three-line header) the combos carry these filters and the rows stand
// down; the routine decides the video button's visibility itself.
bool workoutsRowButton(const QString& name) {
  static const QStringList rows{"btExercisesAllMin", "btExercises45min",   "btExercises60min",
                                "btExercises80min",  "btExercises100min",  "btExercises120min",
                                "btExercisesWithAll", "btExercisesWithMusic",
                                "btExercisesWithVideo"};
  return rows.contains(name);
}

}  // namespace

TWorkoutsPageWiring::TWorkoutsPageWiring(TMainLayout& layout, TExercisesPage& page,
                                         std::function<void()> moveExercisePanel)
    : main(layout), page(page) {
  TGeometryStore& store = layout.store();
  TWorkoutsPageDesign::seed(store);
  QWidget* panel = layout.adapter().widget(kWorkoutsPanel);
  if (panel) {
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const QString name = child->objectName();
      if (name.isEmpty() || !store.contains(name)) continue;
      // The race button's place in the category chain lies beyond the week
      // button it belongs to; the type choice offers the race filter.
      if (name == "btExercisesOpenRace") {
        child->hide();
        continue;
      }
      layout.adapter().bind(name, child);
      if (!workoutsRowButton(name)) store.setPlacedOnly(name);
    }
  }
  TWorkoutsPageLayoutPorts ports;
  ports.xheight = [&layout] { return layout.scale().getXHeight(); };
  ports.showVideos = [&page] {
    const auto& showVideos = page.pageHooks().showVideos;
    return !showVideos || showVideos();
  };
  ports.gridRowHeight = [] { return float(getGridRowHeight()); };
  ports.moveExercisePanelToLayout = std::move(moveExercisePanel);
  ports.applyExerciseColumns = [&page] { page.layoutColumns(); };
  layout_ = std::make_unique<TWorkoutsPageLayout>(store, std::move(ports));
  layout.chain().setPageRoutine(TLayoutPage::exercises,
                                {[&store] { return store.visible(kWorkoutsPanel); },
                                 [this] { placeWorkoutsPage(); }});
  page.setPlacement([this] { placeWorkoutsPage(); });
}

TWorkoutsPageWiring::~TWorkoutsPageWiring() {
  main.chain().setPageRoutine(TLayoutPage::exercises, {});
  page.setPlacement({});
}

void TWorkoutsPageWiring::mirrorOwnersVisibility() {
  TGeometryStore& store = main.store();
  const bool threeLines = store.visible("lExercisesTypeFilter");
  for (const QString& name : store.names()) {
    if (store.parent(name) != kWorkoutsPanel) continue;
    QWidget* widget = main.adapter().widget(name);
    if (!widget) continue;
    if (workoutsRowButton(name))
      store.setVisible(name, !threeLines);
    else
      store.setVisible(name, !widget->isHidden());
  }
}

void TWorkoutsPageWiring::placeWorkoutsPage() {
  // Carrying the page onto the widgets resizes the page itself: that
  // resize finds this pass running and is already served by it.
  if (placing) return;
  placing = true;
  // The type label decides the header's lines before the rows follow it.
  if (QWidget* label = main.adapter().widget("lExercisesTypeFilter"))
    main.store().setVisible("lExercisesTypeFilter", !label->isHidden());
  mirrorOwnersVisibility();
  layout_->myResizeExercises();
  layout_->myResizeExercises();
  main.commit();
  placing = false;
}
