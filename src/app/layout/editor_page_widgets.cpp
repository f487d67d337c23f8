#include "app/layout/editor_page_widgets.h"

#include "app/layout/main_layout.h"
#include "app/layout/player_page_layout.h"
#include "app/layout/resize_chain.h"
#include "app/shell/spindora_f.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/button_looks.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "ui/tab_control.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include <utility>

namespace {

const QString kEditorTab = QStringLiteral("tiEditor");
const QString kEditorArea = QStringLiteral("rEditor");
const QString kEditorScroll = QString::fromLatin1(TEditorPageDesign::scrollArea);
const QString kEditorScrollPanel = QString::fromLatin1(TEditorPageDesign::scrollPanel);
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
  // The page lies on the panel of a scroll area below the ride panel, so a
  // window too low for its rows scrolls to them.
  if (page) area = makePlacedControl<QWidget>(store, layout.adapter(), makeScrollPanel(), kEditorArea, {});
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
  p.takeExercisePanel = [this, &store, &layout] {
    if (layout.flags().keepsRidePanelOnWindow(store.parent("pExercise"))) return;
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
  // The play-files list in the music panel keeps the player's top and width.
  p.setPlayFilesPosY = [&store] { store.setY("sgPlayFiles", TPlayerPageLayout::playFilesTop(store)); };
  p.playFilesWidth = [this] { return TPlayerPageLayout::playFilesWidth(float(pageSize().width())); };
  p.gridRows = [this](int list) { return gridRows(rules_->list(list)); };
  p.enabled = [this](const QString& name) {
    const QWidget* widget = this->layout.adapter().widget(name);
    return widget && widget->isEnabled();
  };
  p.playList2HasEntries = this->ports.playList2HasEntries;
  p.editorMode = this->ports.editorMode;
  p.singleHeartRate = this->ports.singleHeartRate;
  p.layoutEditorControls = [&store] { TEditorPageDesign::layoutRows(store); };
  p.setEditorGridColumnWidths = this->ports.setEditorGridColumnWidths;
  p.zoom = [this] { return zoom(); };
  p.showLegEditDetails = [this, &store](bool shown) {
    // The simple editor without playlists edits legs with its panel only.
    for (const char* name : kEditorLegDetails)
      if (store.contains(name)) store.setVisible(name, shown);
    if (this->ports.showLegEditDetails) this->ports.showLegEditDetails(shown);
  };
  p.compactCaptions = [this] { compactCaptions(); };
  p.setFoldImage = [this](const QString& bitmap) { setFoldImage(bitmap); };
  p.scrollBarExtent = [this] {
    const QWidget* scroll = this->layout.adapter().widget(kEditorScroll);
    if (!scroll) return 0.0f;
    const double zoom = std::max(0.01, this->layout.scale().zoom());
    return float(std::ceil(scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) / zoom));
  };
  p.captionWidth = [this](const QString& control) { return captionWidth(control); };
  p.textWidth = [this](const QString& control) { return textWidth(control); };
  p.captionFits = [this](const QString& control, float width, float height) {
    return captionFits(control, width, height);
  };
  p.fontSize = [this](const QString& name) {
    const QWidget* widget = control(name);
    return widget ? float(QFontInfo(widget->font()).pixelSize() / zoom()) : 0.0f;
  };
  rules_ = std::make_unique<TEditorPageLayout>(store, std::move(p));
  layout.chain().setEditorRoutine(
      {[this] { return tabOffered() && this->ports.activePanel && this->ports.activePanel() == kEditorTab; },
       [this] { layOutPage(); }});
}

TEditorPageWidgets::~TEditorPageWidgets() { layout.chain().setEditorRoutine({}); }

QWidget* TEditorPageWidgets::makeScrollPanel() {
  TGeometryStore& store = layout.store();
  auto* scroll = makePlacedControl<QScrollArea>(store, layout.adapter(), page, kEditorScroll, {});
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The page is laid out as wide as the area (less the bar while it scrolls).
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // The tab's colour of the style shows through the area and its panel.
  scroll->setStyleSheet(QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport, QWidget#%2 "
                                       "{ background: transparent; }")
                            .arg(kEditorScroll, kEditorScrollPanel));
  auto* panel = new QWidget;
  panel->setObjectName(kEditorScrollPanel);
  panel->setAutoFillBackground(false);
  scroll->setWidget(panel);
  layout.adapter().bindHost(kEditorScrollPanel, panel);
  scroll->lower();
  return panel;
}

// The scroll area's panel reaches as far as the page on it, so the rider
// scrolls to its last row.
void TEditorPageWidgets::fitScrollPanel() {
  auto* scroll = qobject_cast<QScrollArea*>(layout.adapter().widget(kEditorScroll));
  if (!scroll || !scroll->widget() || !area) return;
  QWidget* panel = scroll->widget();
  const QRect placed = area->geometry();
  QSize size(placed.x() + placed.width(), placed.y() + placed.height());
  // A page as large as the view may round a pixel past it: no bar for that.
  const QSize view = scroll->maximumViewportSize();
  size.setWidth(std::min(size.width(), view.width()));
  if (size.height() <= view.height() + 1) size.setHeight(std::min(size.height(), view.height()));
  if (panel->minimumSize() != size) panel->setMinimumSize(size);
}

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
    if (name == kEditorArea || name == kEditorScroll || name == "pExercise") continue;
    if (store.parent(name) == kEditorTab) store.setParent(name, kEditorArea);
  }
  for (const char* name : kEditorFileButtons)
    if (store.contains(name)) store.setParent(name, kEditorArea);
  for (const char* name : {"btEditorProMode", "btEditorSequenceMode"})
    if (store.contains(name)) store.setParent(name, kEditorMusic);
  // One panel of the left column shows: the sequence panel or the music panel.
  store.setVisible(kEditorMusic, !store.visible("pEditorSequence"));
  // The simple editor holds the leg's duration on its duration line.
  if (store.contains("teLegDuration")) {
    store.setParent("teLegDuration", simple ? kEditorSimplePanel : kEditorArea);
    // On the page it has its own width, not the panel's cells'.
    if (!simple) store.setWidth("teLegDuration", TEditorPageDesign::legDurationWidth);
  }
  if (!store.contains(kEditorSequencePanel)) return;
  for (const char* name : kEditorSequenceControls)
    if (store.contains(name)) store.setParent(name, simple ? kEditorSequencePanel : kEditorArea);
}

void TEditorPageWidgets::myResizeEditor() {
  if (layout.chain().holdEditorLayout()) return;
  layOutPage();
}

void TEditorPageWidgets::layOutPage() {
  if (!area) return;
  adoptControls();
  rules_->myResizeEditor();
  layout.commit();
  // The narrow captions and the scroll panel follow the page's places on
  // the widgets: inside a re-layout that is after its commit.
  const int mode = ports.editorMode ? ports.editorMode() : TEditorPageLayout::simpleMode;
  const bool modeSwitched = modeLaidOut && *modeLaidOut != mode;
  modeLaidOut = mode;
  layout.afterCommit([this, modeSwitched] {
    fitNarrowCaptions();
    fitScrollPanel();
    if (modeSwitched) showPageTop();
  });
}

// The other mode stacks the page's rows anew, and the switch hid the mode
// button the rider clicked: the focus passed on to a control further down
// and the scroll area followed it. The rider reads the switched page from
// its top.
void TEditorPageWidgets::showPageTop() {
  if (auto* scroll = qobject_cast<QScrollArea*>(layout.adapter().widget(kEditorScroll)))
    scroll->verticalScrollBar()->setValue(0);
}

int TEditorPageWidgets::gridRows(const QString& name) const {
  const auto* view = qobject_cast<QAbstractItemView*>(layout.adapter().widget(name));
  // The header row and one row per entry.
  return view && view->model() ? view->model()->rowCount() + 1 : 1;
}

QWidget* TEditorPageWidgets::control(const QString& name) const {
  if (QWidget* widget = layout.adapter().widget(name)) return widget;
  return window.findChild<QWidget*>(name);
}

// A button's or label's caption with the room its style takes around the
// text (a button's frame and padding, a label's margins) in pixels; empty
// for any other control and a rich text.
TEditorPageWidgets::TShownCaption TEditorPageWidgets::shownCaption(const QString& name) const {
  TShownCaption c;
  QWidget* widget = control(name);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    c.text = button->text();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = c.text;
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    c.aroundWidth = std::max(0, button->width() - contents.width());
    c.aroundHeight = std::max(0, button->height() - contents.height());
    if (!button->icon().isNull()) c.aroundWidth += button->iconSize().width() + 4;
    // The outer letters' side bearings reach past their advance.
    c.aroundWidth += 2;
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (label->textFormat() == Qt::RichText) return c;
    c.text = label->text();
    c.wraps = label->wordWrap();
    const QMargins margins = label->contentsMargins();
    c.aroundWidth = margins.left() + margins.right() + 2 * label->margin() + std::max(0, label->indent()) + 1;
    c.aroundHeight = margins.top() + margins.bottom() + 2 * label->margin();
  }
  c.text.remove('&');
  if (c.text.isEmpty()) return c;
  // The font the store gives the control at the current zoom, else its own.
  c.font = widget->font();
  if (const TGeometryStore::TEntry* entry = layout.store().find(name); entry && entry->fontSize > 0)
    c.font.setPixelSize(std::max(1, int(std::lround(entry->fontSize * zoom()))));
  return c;
}

double TEditorPageWidgets::zoom() const { return std::max(0.01, layout.scale().zoom()); }

float TEditorPageWidgets::captionWidth(const QString& name) const {
  const TShownCaption c = shownCaption(name);
  if (c.text.isEmpty() || c.wraps) return 0;
  const QFontMetricsF metrics(c.font);
  double widest = 0;
  for (const QString& line : c.text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  // One pixel more: the control's two edges are rounded to pixels apart.
  return float((std::ceil(widest) + c.aroundWidth + 1) / zoom());
}

// A choice's current item or an edit's text with what the control puts
// around it (frame, arrow, the edit's margins) at the control's present
// size; 0 for any other control and an empty text.
float TEditorPageWidgets::textWidth(const QString& name) const {
  QWidget* widget = control(name);
  QString text;
  int around = 0;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    text = combo->currentText();
    // All of the choice but its item's room: at least the pixel the item
    // keeps from either side of the field.
    around = std::max(2, combo->width() - comboTextRoom(combo));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    text = edit->text();
    const QMargins margins = edit->textMargins();
    // The edit keeps 2 pixels either side inside its contents.
    around = std::max(0, edit->width() - edit->contentsRect().width()) + margins.left() + margins.right() + 2 * 2;
  }
  if (text.isEmpty()) return 0;
  QFont font = widget->font();
  if (const TGeometryStore::TEntry* entry = layout.store().find(name); entry && entry->fontSize > 0)
    font.setPixelSize(std::max(1, int(std::lround(entry->fontSize * zoom()))));
  return float((std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + around + 1) / zoom());
}

bool TEditorPageWidgets::captionFits(const QString& name, float width, float height) const {
  const TShownCaption c = shownCaption(name);
  if (c.text.isEmpty()) return true;
  const double room = std::floor(width * zoom()) - 1 - c.aroundWidth;
  if (!c.wraps) {
    const float need = captionWidth(name);
    return need * zoom() - c.aroundWidth - 1 <= room + 1;
  }
  // A word-wrapping label: every line within the width, all of them within the height.
  const QRectF lines = QFontMetricsF(c.font).boundingRect(QRectF(0, 0, std::max(1.0, room), 1e6),
                                                           Qt::TextWordWrap, c.text);
  return lines.width() <= room && lines.height() <= std::floor(height * zoom()) - c.aroundHeight;
}

void TEditorPageWidgets::compactCaptions() {
  const std::pair<const char*, QString> captions[] = {
      {"btEditorPlaylist1AddPause", translation::get(1099, "+P")},
      {"btEditorPlaylist2AddPause", translation::get(1099, "+P")},
      {"btEditorPlaylist2AdjustStart", translation::get(1101, "*S")}};
  for (const auto& [name, text] : captions)
    if (auto* button = qobject_cast<QAbstractButton*>(layout.adapter().widget(name))) button->setText(text);
}

namespace {

constexpr double kLeastNarrowFont = 8;

// The room a control draws its caption in and the caption's lines; no
// room (empty text) for a control the fitting leaves alone: a caption of
// several lines (a template button wraps its own), a label that wraps or
// shows rich text.
struct TCaptionRoom {
  QString text;
  double width = 0, height = 0;
};

TCaptionRoom captionRoom(const QWidget& widget) {
  TCaptionRoom r;
  if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
    r.text = button->text();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = r.text;
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    r.width = contents.width() - 2;
    // The frame's own edge takes two pixels each side at least.
    r.width = std::min(r.width, double(button->width() - 4));
    if (!button->icon().isNull()) r.width -= button->iconSize().width() + 4;
    // The style clips the caption to its contents, inside frame and padding.
    r.height = contents.height();
  } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText) return {};
    r.text = label->text();
    r.width = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent()) - 1;
    r.height = label->contentsRect().height() - 2 * label->margin();
  }
  r.text.remove('&');
  if (r.text.contains('\n')) return {};
  return r;
}

// How far the ink of a one-line caption (the tops of its capitals, the
// tails of "g" and "y") passes the top or the bottom of a room that high,
// the line in its middle as the styles draw it (a label at its alignment).
double inkOverflow(const QWidget& widget, const QString& text, double height) {
  const QFontMetrics metrics(widget.font());
  int top = int(height - metrics.height()) / 2;
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    if (label->alignment() & Qt::AlignTop) top = 0;
    else if (label->alignment() & Qt::AlignBottom) top = int(height) - metrics.height();
  }
  const int baseline = top + metrics.ascent();
  const QRect ink = metrics.tightBoundingRect(text);
  return std::max({0.0, -double(baseline + ink.top()), baseline + ink.bottom() - (height - 1)});
}

// The pixels a control's caption lacks in width and in height (0: it fits).
std::pair<double, double> captionShortfall(const QWidget& widget) {
  const TCaptionRoom r = captionRoom(widget);
  if (r.text.isEmpty()) return {0, 0};
  const double wide = QFontMetricsF(widget.font()).horizontalAdvance(r.text);
  return {std::max(0.0, wide - r.width), inkOverflow(widget, r.text, r.height)};
}

bool captionShort(const QWidget& widget) {
  const auto [wide, high] = captionShortfall(widget);
  return wide > 0 || high > 0;
}

}  // namespace

void TEditorPageWidgets::fitNarrowCaptions() {
  undoNarrowCaptions();
  if (!area) return;
  for (QWidget* widget : area->findChildren<QWidget*>()) {
    // A list's own parts (its header and corner) are the list's.
    if (qobject_cast<QAbstractItemView*>(widget->parentWidget()) || widget->objectName().isEmpty()) continue;
    if (qobject_cast<QPushButton*>(widget) || qobject_cast<QLabel*>(widget)) fitNarrowCaption(*widget);
  }
}

void TEditorPageWidgets::undoNarrowCaptions() {
  for (auto& [name, was] : narrowed) {
    QWidget* widget = was.widget;
    if (!widget) continue;
    widget->setStyleSheet(was.sheet);
    // A font the layout set since (another zoom) stays.
    if (QFontInfo(widget->font()).pixelSize() == was.fontSet) widget->setFont(was.ownFont ? was.font : QFont());
  }
  narrowed.clear();
}

void TEditorPageWidgets::fitNarrowCaption(QWidget& widget) {
  if (!widget.isVisible()) return;
  const auto [wide, high] = captionShortfall(widget);
  if (wide <= 0 && high <= 0) return;
  TNarrowed& was = narrowed[widget.objectName()];
  was.widget = &widget;
  was.sheet = widget.styleSheet();
  was.font = widget.font();
  was.ownFont = widget.testAttribute(Qt::WA_SetFont);
  if (qobject_cast<QPushButton*>(&widget)) {
    QString padding;
    if (wide > 0) padding += QStringLiteral(" padding-left: 1px; padding-right: 1px;");
    if (high > 0) padding += QStringLiteral(" padding-top: 0px; padding-bottom: 0px;");
    widget.setStyleSheet(was.sheet + QStringLiteral("\n#%1 {%2 }").arg(widget.objectName(), padding));
  }
  // The least size still read at a glance.
  const int least = std::max(6, int(std::lround(kLeastNarrowFont * zoom())));
  QFont font = widget.font();
  for (int size = QFontInfo(font).pixelSize(); size > least && captionShort(widget);) {
    font.setPixelSize(--size);
    widget.setFont(font);
  }
  was.fontSet = QFontInfo(widget.font()).pixelSize();
}

void TEditorPageWidgets::setFoldImage(const QString& bitmap) {
  QWidget* image = layout.adapter().widget("iEditorFoldSimple");
  auto* label = qobject_cast<QLabel*>(image);
  auto* button = qobject_cast<QAbstractButton*>(image);
  if (!label && !button) return;
  // Every layout of the page asks for the fold's picture; drawing it from
  // its vector source costs more than the rest of the fold's part, so the
  // picture this drew last stays while it shows at its size (the panel's
  // own click sets another).
  const auto shown = [&] { return label ? label->pixmap().cacheKey() : button->icon().cacheKey(); };
  const QString key = bitmap + "@" + QString::number(image->width()) + "x" + QString::number(image->height());
  if (foldPicture == key && foldPictureShown == shown()) return;
  if (label) label->setPixmap(TBitmapContainer::getBitmap(bitmap, label->size()));
  else button->setIcon(QIcon(TBitmapContainer::getBitmap(bitmap, button->size())));
  foldPicture = key;
  foldPictureShown = shown();
}
