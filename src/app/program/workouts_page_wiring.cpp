#include "app/program/workouts_page_wiring.h"

#include "app/layout/exercise_info_layout.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "app/layout/workouts_page_layout.h"
#include "app/library/exercise_info_panel.h"
#include "app/library/exercises_page.h"
#include "foundation/integer_utils.h"
#include "platform/modules/net_module.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "ui/style_colours.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString kWorkoutsPanel = QStringLiteral("pWorkouts");
const QString kInfoPanel = QStringLiteral("sgExercisesPanel");

// The category, duration and media button rows: with the filter combos
// shown (the three-line header) the combos carry these filters and the rows
// stand down, which leaves the header's top right to the download bars;
// the routine decides the video button's visibility itself.
bool workoutsRowButton(const QString& name) {
  static const QStringList rows{"btExercisesAll",        "btExercisesOpenMy",
                                "btExercisesOpenFTP",    "btExercisesOpenSimple",
                                "btExercisesOpenStruct", "btExercisesOpenWeek",
                                "btExercisesOpenGPX",    "btExercisesAllMin",
                                "btExercises45min",      "btExercises60min",
                                "btExercises80min",      "btExercises100min",
                                "btExercises120min",     "btExercisesWithAll",
                                "btExercisesWithMusic",  "btExercisesWithVideo"};
  return rows.contains(name);
}

// What a tool button needs for a line of its caption, in logical pixels:
// the line of the font the store gives it at the zoom and the room the
// style takes around its contents on the screen.
float toolCaptionHeight(TMainLayout& layout, const QString& name) {
  auto* button = qobject_cast<QPushButton*>(layout.adapter().widget(name));
  const double zoom = layout.adapter().zoom();
  if (button == nullptr || zoom <= 0) return 0;
  QFont font = button->font();
  const TGeometryStore::TEntry* entry = layout.store().find(name);
  if (entry && entry->fontSize > 0)
    font.setPixelSize(std::max(1, TIntegerUtils::roundEven(entry->fontSize * zoom)));
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  const int frame = std::max(0, button->height() - contents.height());
  return float((QFontMetrics(font).height() + frame) / zoom);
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
  ports.captionHeight = [&layout](const QString& name) { return toolCaptionHeight(layout, name); };
  layout_ = std::make_unique<TWorkoutsPageLayout>(store, std::move(ports));
  layout.chain().setPageRoutine(TLayoutPage::exercises,
                                {[&store] { return store.visible(kWorkoutsPanel); },
                                 [this] { placeWorkoutsPage(); }});
  page.setPlacement([this] { placeWorkoutsPage(); });
  bindInfoPanel();
}

void TWorkoutsPageWiring::bindInfoPanel() {
  TGeometryStore& store = main.store();
  TExerciseInfoPanel* panel = page.infoPanel();
  panel->setHttp([] { return std::make_unique<TModuleHttpFetch>(); });
  TExerciseInfoDesign::seed(store);
  // The page keeps the panel under its row in the scrolled grid; the layout
  // sizes it and places everything on it.
  main.adapter().bindHost(kInfoPanel, panel);
  for (QWidget* child : panel->findChildren<QWidget*>()) {
    const QString name = child->objectName();
    if (name.isEmpty() || !store.contains(name)) continue;
    main.adapter().bind(name, child);
    // The panel shows and hides its buttons for the workout.
    store.setPlacedOnly(name);
  }
  panel->setPlacedByLayout(true);
  TExerciseInfoLayoutPorts ports;
  ports.xwidth = [this] { return main.scale().getXWidth(); };
  ports.phoneMode = [this] { return phoneMode && phoneMode(); };
  ports.showVideos = [this] {
    const auto& showVideos = page.pageHooks().showVideos;
    return !showVideos || showVideos();
  };
  // The workout rows keep their height on the screen at every zoom.
  ports.gridRowHeight = [this] {
    return float(TExercisesPage::rowHeight() / std::max(0.01, main.adapter().zoom()));
  };
  ports.setGroupText = [panel](const QString& text) { panel->groupButton()->setText(text); };
  info_ = std::make_unique<TExerciseInfoLayout>(store, std::move(ports));
  page.setInfoLayout([this](const TExerciseInfoView& view) { return arrangeInfoPanel(view); },
                     [this] {
                       const TGeometryStore& s = main.store();
                       return QSize(main.adapter().extent(s.width(kInfoPanel)),
                                    main.adapter().extent(s.height(kInfoPanel)));
                     });
}

int TWorkoutsPageWiring::arrangeInfoPanel(const TExerciseInfoView& view) {
  TGeometryStore& store = main.store();
  TExerciseInfoPanel* panel = page.infoPanel();
  // What the panel shows for this workout, as the passes read it.
  for (const QString& name : TExerciseInfoDesign::lowerButtons())
    if (QWidget* widget = main.adapter().widget(name)) store.setVisible(name, !widget->isHidden());
  store.setVisible("sgExercisesPlaylist", !panel->playlist()->isHidden());
  info_->widthPass();
  info_->rearrangeExerciseInfoButtons(view.buttons[kSlotMusic].visible, view.buttons[kSlotBoth].visible,
                                      view.buttons[kSlotVideo].visible, view.buttons[kSlotOnly].visible,
                                      view.textLength);
  main.commit();
  const float row = float(TExercisesPage::rowHeight() / std::max(0.01, main.adapter().zoom()));
  return int(std::lround(store.height(kInfoPanel) / row));
}

TWorkoutsPageWiring::~TWorkoutsPageWiring() {
  main.chain().setPageRoutine(TLayoutPage::exercises, {});
  page.setPlacement({});
  page.setInfoLayout({}, {});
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
  // The bars follow a running download onto this page only while the page
  // is on the screen: the resize chain also reaches it while the downloads
  // page shows them, and taking them away there would hide them.
  const QWidget* panel = main.adapter().widget(kWorkoutsPanel);
  if (downloadRunning && downloadRunning() && main.store().parent("pbDownloadAll") != kWorkoutsPanel && panel &&
      panel->isVisible())
    moveDownloadBars();
  layout_->myResizeExercises();
  layout_->myResizeExercises();
  // The info panel follows the grid's width; an open one (also while it is
  // scrolled out of sight) is measured again for the workout it shows and
  // takes as many grid rows as its new height.
  if (page.detailRow() >= 0 || !page.infoPanel()->isHidden())
    page.fitDetailRows(arrangeInfoPanel(page.infoPanel()->info()));
  else info_->widthPass();
  main.commit();
  // The open info panel and the hint under a short list stand at the
  // grid's place on the screen.
  main.afterCommit([this] { page.placeOverGrid(); });
  placing = false;
}

void TWorkoutsPageWiring::moveDownloadBars() {
  // The bars take the caption's line and the plan button's corner.
  page.hidePlanButton();
  main.store().setVisible("btExercisesActivatePlan", false);
  layout_->rearrangeDownloadProgress();
}

void TWorkoutsPageWiring::showDownloadBars() {
  if (!downloadRunning || !downloadRunning()) return;
  moveDownloadBars();
  if (main.store().visible(kWorkoutsPanel)) placeWorkoutsPage();
  else main.commit();
}
