#include "app/layout/editor_page_widgets.h"

#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/shell/spindora_f.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "ui/tab_control.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

#include <utility>

namespace {

const QString kEditorTab = QStringLiteral("tiEditor");
const QString kEditorArea = QStringLiteral("rEditor");
const QString kEditorSimplePanel = QStringLiteral("pEditorSimple");
const QString kEditorMusic = QStringLiteral("pEditorMusic");
const QString kEditorSequencePanel = QStringLiteral("pEditorSequence");

// The file buttons stand on the page in both modes, wherever the editor made them.
const char* const kEditorFileButtons[] = {"btEditorOpen", "btEditorSave", "btEditorSaveAs", "btEditorUpload",
                                    "btEditorGroupSession", "btEditorAutoMusic2"};

// The sequence controls: on the page in pro mode, on the sequence panel in
// simple mode (stepper, loops, skip boxes and "Help" under the templates).
const char* const kEditorSequenceControls[] = {"btEditorPrevSeq",  "btEditorNextSeq",   "eEditorSeqName",
                                               "btEditorSeqDelete", "btEditorLoopMinus", "btEditorLoopPlus",
                                               "lEditorLoop",       "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg",
                                               "lEditorSeqLeg"};

// The leg's detail controls beside the legs grid.
const char* const kEditorLegDetails[] = {"cbLegLevel", "cbLegRatio", "cbLegRPM", "cbLegBPMMin", "cbLegBPMmax",
                                         "btLegNew",   "btLegDelete", "btLegMerge", "eLegPosition", "eLegComment"};

}  // namespace

TEditorPageWidgets::TEditorPageWidgets(TMainLayout& layout, TSpindoraF& window, TEditorPageWidgetPorts ports)
    : layout(layout), window(window), ports(std::move(ports)) {
  TGeometryStore& store = layout.store();
  page = window.page(kEditorTab);
  if (page) area = makePlacedControl<QWidget>(store, layout.adapter(), page, kEditorArea, {});
  // The music panel of the left column holds the play-files list (when the
  // editor owns the playlists) and its mode buttons; a media part that makes
  // its own takes its place.
  if (area && !store.contains(kEditorMusic))
    makePlacedControl<QWidget>(store, layout.adapter(), area, kEditorMusic, {});
  TEditorPageLayoutPorts p;
  p.editorTabOffered = [this] { return tabOffered(); };
  p.tabControlWidth = [this] { return float(pageSize().width()); };
  p.tabHeight = [this] { return float(pageSize().height()); };
  p.xwidth = [&layout] { return layout.scale().getXWidth(); };
  p.fullscreen = [&layout] { return layout.flags().inFullscreenMode; };
  p.needResizePlayer = [&layout] { return layout.chain().needResize(TLayoutPage::player); };
  p.myResizePlayer = [&layout] { layout.chain().openPage(TLayoutPage::player); };
  // The ride panel stands on the editor's tab above the page, as on the
  // player's and the browser's: left on another tab it would not show here.
  p.takeExercisePanel = [this, &store] {
    store.setParent("pExercise", kEditorTab);
    store.setX("pExercise", 0);
    store.setY("pExercise", 0);
    if (this->ports.setExerciseParent) this->ports.setExerciseParent(QStringLiteral("EDITOR"));
  };
  p.exerciseOnPage = [&store] { return store.parent("pExercise") == kEditorTab; };
  // The playlist grids count as the editor's once they stand on its page.
  p.playListsOnPage = [&store] {
    const QString parent = store.parent("sgPlayList");
    return parent == kEditorTab || parent == kEditorArea || parent == "pEditorMusic";
  };
  p.gridRows = [this](int list) { return gridRows(rules_->list(list)); };
  p.enabled = [this](const QString& name) {
    const QWidget* widget = this->layout.adapter().widget(name);
    return widget && widget->isEnabled();
  };
  p.playList2HasEntries = this->ports.playList2HasEntries;
  p.editorMode = this->ports.editorMode;
  p.singleHeartRate = [this] { return singleHeartRate(); };
  p.layoutEditorControls = [&store] { TEditorPageDesign::layoutRows(store); };
  p.setEditorGridColumnWidths = this->ports.setEditorGridColumnWidths;
  p.showLegEditDetails = [this, &store](bool shown) {
    // The simple editor without playlists edits legs with its panel only.
    for (const char* name : kEditorLegDetails)
      if (store.contains(name)) store.setVisible(name, shown);
    if (this->ports.showLegEditDetails) this->ports.showLegEditDetails(shown);
  };
  p.compactCaptions = [this] { compactCaptions(); };
  p.setFoldImage = [this](const QString& bitmap) { setFoldImage(bitmap); };
  rules_ = std::make_unique<TEditorPageLayout>(store, std::move(p));
  layout.chain().setEditorRoutine(
      {[this] { return tabOffered() && this->ports.activePanel && this->ports.activePanel() == kEditorTab; },
       [this] { myResizeEditor(); }});
}

TEditorPageWidgets::~TEditorPageWidgets() { layout.chain().setEditorRoutine({}); }

bool TEditorPageWidgets::tabOffered() const {
  TTabControl* tabs = window.tabControl();
  const int index = page ? tabs->indexOf(page) : -1;
  return index >= 0 && tabs->isTabVisible(index);
}

QSizeF TEditorPageWidgets::pageSize() const {
  if (!page) return {};
  const double zoom = layout.scale().zoom();
  return QSizeF(page->width() / zoom, page->height() / zoom);
}

void TEditorPageWidgets::adoptControls() {
  TGeometryStore& store = layout.store();
  const bool simple = !ports.editorMode || ports.editorMode() != TEditorPageLayout::proMode;
  for (const QString& name : store.names()) {
    if (name == kEditorArea || name == "pExercise") continue;
    if (store.parent(name) == kEditorTab) store.setParent(name, kEditorArea);
  }
  for (const char* name : kEditorFileButtons)
    if (store.contains(name)) store.setParent(name, kEditorArea);
  for (const char* name : {"btEditorProMode", "btEditorSequenceMode"})
    if (store.contains(name)) store.setParent(name, kEditorMusic);
  // One panel of the left column shows: the sequence panel or the music panel.
  store.setVisible(kEditorMusic, !store.visible("pEditorSequence"));
  // The simple editor holds the leg's duration on its duration line.
  if (store.contains("teLegDuration")) store.setParent("teLegDuration", simple ? kEditorSimplePanel : kEditorArea);
  if (!store.contains(kEditorSequencePanel)) return;
  for (const char* name : kEditorSequenceControls)
    if (store.contains(name)) store.setParent(name, simple ? kEditorSequencePanel : kEditorArea);
}

void TEditorPageWidgets::myResizeEditor() {
  if (!area) return;
  adoptControls();
  rules_->myResizeEditor();
  layout.commit();
}

int TEditorPageWidgets::gridRows(const QString& name) const {
  const auto* view = qobject_cast<QAbstractItemView*>(layout.adapter().widget(name));
  // The header row and one row per entry.
  return view && view->model() ? view->model()->rowCount() + 1 : 1;
}

bool TEditorPageWidgets::singleHeartRate() const {
  const auto* low = qobject_cast<QComboBox*>(layout.adapter().widget("cbLegBPMMin"));
  const auto* high = qobject_cast<QComboBox*>(layout.adapter().widget("cbLegBPMmax"));
  return low && high && low->currentIndex() == high->currentIndex();
}

void TEditorPageWidgets::compactCaptions() {
  const std::pair<const char*, QString> captions[] = {
      {"btEditorPlaylist1AddPause", translation::get(1099, "+P")},
      {"btEditorPlaylist2AddPause", translation::get(1099, "+P")},
      {"btEditorPlaylist2AdjustStart", translation::get(1101, "*S")}};
  for (const auto& [name, text] : captions)
    if (auto* button = qobject_cast<QAbstractButton*>(layout.adapter().widget(name))) button->setText(text);
}

void TEditorPageWidgets::setFoldImage(const QString& bitmap) {
  QWidget* image = layout.adapter().widget("iEditorFoldSimple");
  if (auto* label = qobject_cast<QLabel*>(image)) {
    label->setPixmap(TBitmapContainer::getBitmap(bitmap, label->size()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(image)) {
    button->setIcon(QIcon(TBitmapContainer::getBitmap(bitmap, button->size())));
  }
}
