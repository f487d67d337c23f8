#include "app/program/connections_layout_wiring.h"

#include "app/connections/connections_page.h"
#include "app/connections/device_slots.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "model/rider/rider.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kTab = QStringLiteral("tiConnections");
// Pixels a check box draws before its caption at the least, and a margin
// after it so that rounding to the screen's pixels does not cut it.
constexpr int kTickRoom = 20, kCaptionMargin = 4;

// Runs a routine whenever the watched page shows or changes its size.
class TShownOrResized : public QObject {
public:
  TShownOrResized(QObject* parent, std::function<void()> changed)
      : QObject(parent), changed(std::move(changed)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) changed();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> changed;
};

}  // namespace

TConnectionsLayoutWiring::TConnectionsLayoutWiring(TMainLayout& layout, TConnectionsPage& connections,
                                                   TConnectionsLayoutLinks given)
    : main(layout), page(connections), links(std::move(given)), tab(connections.page()) {
  TGeometryStore& store = layout.store();
  page.nestInBlocks();
  // Every control not yet filed under a block gets its block and its
  // design place there.
  TConnectionsDesign::seed(store);
  TConnectionsLayoutPorts p;
  p.pageActive = [this] { return pageShown(); };
  p.tabShown = [this] { return pageShown(); };
  p.tabHeight = [this] { return float(pageSize().height()); };
  p.tabWidth = [this] { return float(pageSize().width()); };
  p.setExerciseParent = links.setExerciseParent;
  p.riderCount = links.riderCount;
  p.phoneMode = links.phoneMode;
  p.rider = [this](int rider) { return facts(rider); };
  p.rider2Checked = [this] {
    const auto* box = qobject_cast<QCheckBox*>(page.control("cbConnectionsRider2"));
    return box && box->isChecked();
  };
  p.displayConnectionsMore = [this](int rider) { page.displayConnectionsMore(rider, false); };
  p.showConnectionsLog = [this] { page.showConnectionsLog(); };
  p.updateSearchNewVisibility = links.updateSearchNewVisibility;
  p.layoutDeviceSlots = [this, &store] {
    for (int r : {1, 2})
      page.displayConnectionsMore(r, !store.visible("btConnectionsMore" + QString::number(r)));
  };
  p.layoutConnectionsButtons = [this] { page.layoutConnectionsButtons(); };
  p.setShowReconnectInfo = links.setShowReconnectInfo;
  p.slotCaptionWidth = [this](int rider) { return slotCaptionWidth(rider); };
  p.scrollBarExtent = [this] {
    const QWidget* scroll = main.adapter().widget(QString::fromLatin1(TConnectionsDesign::scrollArea));
    if (!scroll) return 0.0f;
    const double zoom = std::max(0.01, main.scale().zoom());
    return float(std::ceil(scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) / zoom));
  };
  p.labelCaptionWidth = [this](const QString& name) { return labelCaptionWidth(name); };
  p.zoom = [this] { return std::max(0.01, main.scale().zoom()); };
  routine_ = std::make_unique<TConnectionsLayout>(store, std::move(p));
  // The first opening lays the page out in the window it finds.
  routine_->needResizeConnections = true;
  layout.chain().setPageRoutine(TLayoutPage::connections,
                                {[this] { return pageShown(); }, [this] { layoutPage(); }});
  // The Extra tab's boxes and grids fill the page it has whenever it shows, in the
  // style's cell looks (made after the first re-layout, no later one may
  // have bound them yet).
  if (QWidget* extra = page.parts().extraPage) {
    extra->installEventFilter(new TShownOrResized(extra, [this, extra] {
      if (!extra->isVisible()) return;
      const double zoom = std::max(0.01, main.scale().zoom());
      TConnectionsLayout::placeExtraTab(main.store(), QSizeF(extra->width() / zoom, extra->height() / zoom));
      main.bindGridLooks();
      main.commit();
    }));
  }
}

TConnectionsLayoutWiring::~TConnectionsLayoutWiring() {
  main.chain().setPageRoutine(TLayoutPage::connections, {});
}

bool TConnectionsLayoutWiring::pageShown() const {
  return main.store().visible("TabControl") && links.activePanel && links.activePanel() == kTab;
}

QSizeF TConnectionsLayoutWiring::pageSize() const {
  if (!tab) return {};
  const double zoom = std::max(0.01, main.scale().zoom());
  return QSizeF(tab->width() / zoom, tab->height() / zoom);
}

TConnectionsRiderFacts TConnectionsLayoutWiring::facts(int rider) const {
  TConnectionsRiderFacts f;
  TRiderGuard guard(TRiderLock::mutex());
  const TRider* shown = page.rider(rider - 1);
  if (!shown) return f;
  f.present = true;
  f.isBike = shown->isBike();
  f.typeStr = shown->typeStr;
  f.email = shown->email;
  f.hasSetupDetails = shown->hasSetupDetails;
  return f;
}

float TConnectionsLayoutWiring::slotCaptionWidth(int rider) const {
  // Measured in the font the boxes show, in logical units: a caption in
  // another language or a sport's ("Treadmill (control)") gets its room
  // too. Hidden boxes count as well, so the row does not move when one
  // shows.
  const double zoom = std::max(0.01, main.scale().zoom());
  double widest = 0;
  for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::rpm, TSlotKind::rpmII,
                         TSlotKind::bpm}) {
    const QString name = TDeviceSlots::controls(rider, kind).checkBox;
    const auto* box = qobject_cast<QCheckBox*>(main.adapter().widget(name));
    if (!box) continue;
    const QStyle* style = box->style();
    const int tick = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                     style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    // The tick's room is at least what the box draws before its text.
    const double caption = box->fontMetrics().horizontalAdvance(box->text()) +
                           std::max(tick, kTickRoom) + kCaptionMargin;
    widest = std::max(widest, caption);
  }
  return float(std::ceil(widest / zoom));
}

float TConnectionsLayoutWiring::labelCaptionWidth(const QString& name) const {
  // In the label's own font, as the screen shows it, over the zoom; the
  // text it is about to show (a BMI line waits in the pending list).
  const auto* label = qobject_cast<QLabel*>(main.adapter().widget(name));
  if (!label) return 0;
  const std::optional<TUpdateLabel> pending = page.parts().labels.pending(name);
  const QString shown = pending ? pending->text : label->text();
  if (shown.isEmpty()) return 0;
  const double zoom = std::max(0.01, main.scale().zoom());
  const double text = QFontMetricsF(label->font()).horizontalAdvance(shown);
  return float(std::ceil((text + 2 * label->margin() + kCaptionMargin) / zoom));
}

void TConnectionsLayoutWiring::layoutPage(const QString& sender) {
  if (placing) return;
  if (!pageShown()) {
    routine_->needResizeConnections = true;
    return;
  }
  placing = true;
  // The tab control carries its size onto its pages before the page's
  // size is read.
  main.commit();
  // The name edits and the set-up overlay's rows settle on the second pass.
  routine_->myResizeConnections(sender);
  routine_->myResizeConnections(sender);
  main.commit();
  // Inside a general re-layout the area reaches its widget with the
  // re-layout's last commit: the panel follows it then, not the area of
  // the layout before (a panel of the last window's size).
  main.afterCommit([this] { fitScrollPanel(); });
  placing = false;
}

// The scroll area's panel reaches as far as the area on it, so the rider
// scrolls to its last row.
void TConnectionsLayoutWiring::fitScrollPanel() {
  const auto* scroll =
      qobject_cast<QScrollArea*>(main.adapter().widget(QString::fromLatin1(TConnectionsDesign::scrollArea)));
  const QWidget* area = main.adapter().widget("pConnections");
  if (!scroll || !scroll->widget() || !area) return;
  QWidget* panel = scroll->widget();
  const QRect placed = area->geometry();
  QSize size(0, 0);
  if (area->parentWidget() == panel) {
    size = QSize(placed.x() + placed.width(), placed.y() + placed.height());
    // An area as large as the view may round a pixel past it: no bar for that.
    const QSize view = scroll->maximumViewportSize();
    if (size.width() <= view.width() + 1) size.setWidth(std::min(size.width(), view.width()));
    if (size.height() <= view.height() + 1) size.setHeight(std::min(size.height(), view.height()));
  }
  if (panel->minimumSize() != size) panel->setMinimumSize(size);
  // The scroll area sizes its panel when its posted layout request comes;
  // until then the panel would keep the size of the last layout (a wider
  // or lower area than this one's). It takes its size at once.
  const QSize now = size.expandedTo(scroll->viewport()->size());
  if (scroll->widgetResizable() && panel->size() != now) panel->resize(now);
}

void TConnectionsLayoutWiring::openPage() {
  const bool asked = main.chain().needResize(TLayoutPage::connections) || routine_->needResizeConnections;
  main.chain().openPage(TLayoutPage::connections);
  if (asked && routine_->needResizeConnections) layoutPage();
  else if (!asked) positionConnectionsProgress();
}

void TConnectionsLayoutWiring::positionConnectionsProgress() {
  if (placing) return;
  routine_->positionConnectionsProgress();
  main.commit();
  main.afterCommit([this] { fitScrollPanel(); });
}
