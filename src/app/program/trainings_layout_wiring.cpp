#include "app/program/trainings_layout_wiring.h"

#include "app/history/training_page.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/trainings_page_layout.h"
#include "app/shell/page_controller.h"
#include "ui/logical_geometry.h"

#include <QStringList>

TTrainingsLayoutWiring::TTrainingsLayoutWiring(TMainLayout& layout, TPageController& pages,
                                               TTrainingPage& page)
    : main(layout), pages(pages), page(page) {
  TGeometryStore& store = layout.store();
  TTrainingsPageLayoutPorts p;
  p.tabControlWidth = [&store] { return store.width("TabControl"); };
  p.fullscreen = [&layout] { return layout.screenViews().viewFlags().inFullscreenMode; };
  p.exerciseParent = [&pages] { return pages.pExerciseParent; };
  // The ride panel comes onto the page at its top: from another ride tab's
  // page (this page's layout was pending, so the tab's click left the move
  // to it) and, while the pages show beside the ride (not in the split
  // view, which keeps it on the window alone), from the window beside the
  // side menu, where full screen left it (the tab control would cover it
  // there), but not while the save/open panel covers the pages: it stands
  // on the window above that panel then. The re-layout's end frames it for
  // the page's width, narrower than the window's right of the menu.
  p.takeExercisePanel = [&store, &pages, &layout] {
    static const QStringList otherTabs = {"PLAYER", "BROWSER", "VIDEOCHAT", "GPX", "EDITOR"};
    const bool fromWindow = pages.pExerciseParent == "LAYOUT" && layout.screenViews().viewFlags().maximized &&
                            pages.coveredPanel().isEmpty();
    if (otherTabs.contains(pages.pExerciseParent) || fromWindow) {
      store.setParent("pExercise", "tiTrainings");
      store.setX("pExercise", 0);
      pages.pExerciseParent = "TRAININGS";
    }
    if (pages.pExerciseParent == "TRAININGS") store.setY("pExercise", 0);
  };
  // The layout folds for room, not as the rider's click: a click during a
  // ride is stored as the choice for the next ride, and laps or pictures
  // still shown during a ride are the rider's own choice, which a narrow
  // window must not overwrite.
  p.foldWattBPM = [this] {
    this->page.iTrainingWattBPMFoldClick(false);
    mirrorPage();
  };
  p.foldLaps = [this] {
    this->page.iTrainingLapFoldClick(false);
    mirrorPage();
  };
  p.unfoldWattBPM = [this] {
    if (this->page.folds().hideBPMWattRect) this->page.iTrainingWattBPMFoldClick(false);
    mirrorPage();
  };
  p.unfoldLaps = [this] {
    if (this->page.folds().lapsFolded) this->page.iTrainingLapFoldClick(false);
    mirrorPage();
  };
  p.foldChanges = [this] { return this->page.folds().changes; };
  layout_ = std::make_unique<TTrainingsPageLayout>(store, std::move(p));
  layout.chain().setPageRoutine(TLayoutPage::trainings,
                                {[this] {
                                   return main.store().visible("TabControl") &&
                                          this->pages.getActivePanel() == "tiTrainings";
                                 },
                                 [this] { myResizeTrainings(); }});
  pages.setTabHandler("trainings", [this] {
    this->page.tiTrainingsClick();
    myResizeTrainings();
  });
  // A training's view unfolds what the page may have no room for (a stored
  // ride's result after the ride's start folded both): laid out again
  // while it shows, else when the tab opens.
  page.setFoldsArranged([this] {
    if (main.store().visible("TabControl") && this->pages.getActivePanel() == "tiTrainings") myResizeTrainings();
  });
}

TTrainingsLayoutWiring::~TTrainingsLayoutWiring() {
  main.chain().setPageRoutine(TLayoutPage::trainings, {});
  pages.setTabHandler("trainings", {});
  page.setFoldsArranged({});
}

void TTrainingsLayoutWiring::mirrorPage() {
  TGeometryStore& store = main.store();
  // The grid's logical width: its columns may have grown beyond the design's
  // to hold their texts, and the chart and the folding follow the grid.
  store.setWidth("sgTrainingLaps", float(page.lapsWidth() / main.scale().zoom()));
  store.setVisible("sgTrainingLaps", !page.folds().lapsFolded);
  store.setVisible("iTrainingBPM", !page.folds().hideBPMWattRect);
}

void TTrainingsLayoutWiring::myResizeTrainings() {
  mirrorPage();
  layout_->myResizeTrainings();
  main.commit();
}
