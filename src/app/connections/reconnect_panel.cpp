/*
 * Builds the reconnect controls, a button on the connections page plus a button and a box panel
 * over the bottom of a chart, and forwards their clicks and ticks to the reconnect and
 * lost-connection parts. In the other direction, the constructor installs callbacks through which
 * those parts enable buttons by name and show or hide the chart controls. The chart controls exist
 * only after attachUnderChart, and until then the show callbacks do nothing. Their positions live
 * in the geometry store and are recomputed at each show.
 */
#include "app/connections/reconnect_panel.h"

#include "app/connections/connections_controller.h"
#include "app/connections/panel_controls.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

const QString kPanel = QStringLiteral("pReconnectSome");

// The name serves as object name, geometry key and the identifier handed to the tick handler, so
// it must stay the same in all three uses.
struct TPanelBox {
  const char* name;
  const char* caption;
  int rider;
  int column;  // 0 rider, then trainer, power, heart rate, cadence
};
constexpr TPanelBox kPanelBoxes[] = {
    {"cbRSRider1", "R1", 1, 0},  {"cbRSTrainer1", "T", 1, 1}, {"cbRSPower1", "P", 1, 2},
    {"cbRSBPM1", "H", 1, 3},     {"cbRSRPM1", "R", 1, 4},     {"cbRSRider2", "R2", 2, 0},
    {"cbRSTrainer2", "T", 2, 1}, {"cbRSPower2", "P", 2, 2},   {"cbRSBPM2", "H", 2, 3},
    {"cbRSRPM2", "R", 2, 4}};

}  // namespace

TReconnectPanel::TReconnectPanel(QWidget* connectionsPage, TConnectionsController& connections)
    : connections_(connections), core_(*connections.core()), page_(connectionsPage) {
  auto* all = makeNamedControl<QPushButton>(page_, TConnectionButtons::kReconnectAll, pageControls_);
  all->setText(QStringLiteral("Reconnect All"));
  QObject::connect(all, &QPushButton::clicked, all, [this] {
    connections_.reconnect()->btConnectionsReconnectAllClick(TConnectionButtons::kReconnectAll);
  });
  // The search covers the whole window, so buttons on other pages are reached too; a name without
  // a widget is ignored.
  core_.buttons.render = [this](const TControlId& control, bool enabled) {
    QWidget* w = page_ ? page_->window()->findChild<QWidget*>(control) : nullptr;
    if (w) w->setEnabled(enabled);
  };
  connections_.lost()->showButton = [this](bool visible) { show(reconnectSome_, visible); };
  connections_.lost()->showPanel = [this](bool visible) { show(panel_, visible); };
}

// The callbacks capture this and sit in objects that the panel only references, so they must be
// cleared before it goes.
TReconnectPanel::~TReconnectPanel() {
  core_.buttons.render = nullptr;
  connections_.lost()->showButton = nullptr;
  connections_.lost()->showPanel = nullptr;
}

void TReconnectPanel::place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y) {
  placeNamedControl(store, adapter, pageControls_, TConnectionButtons::kReconnectAll, {x, y, 160, 24});
}

void TReconnectPanel::attachUnderChart(QWidget* chartPanel, const QString& chart, TGeometryStore& store,
                                       TGeometryAdapter& adapter, std::function<void()> relayout) {
  store_ = &store;
  adapter_ = &adapter;
  chart_ = chart;
  relayout_ = std::move(relayout);
  const QString parent = chartPanel->objectName();
  reconnectSome_ = makeNamedControl<QPushButton>(chartPanel, TConnectionButtons::kReconnectSome, chartControls_);
  reconnectSome_->setText(QStringLiteral(" Reconnect Some"));
  QObject::connect(reconnectSome_, &QPushButton::clicked, reconnectSome_, [this] {
    connections_.lost()->btReconnectSomeClick(TConnectionButtons::kReconnectSome);
  });
  panel_ = makeNamedControl<QWidget>(chartPanel, kPanel, chartControls_);
  panel_->setAutoFillBackground(true);
  for (const TPanelBox& b : kPanelBoxes) {
    auto* box = makeNamedControl<QCheckBox>(panel_, b.name, chartControls_);
    box->setText(b.caption);
    box->setStyleSheet("color: white");
    boxes_.push_back(box);
    const QString name = b.name;
    // One handler serves the ten boxes and tells them apart by name. toggled also fires when code
    // changes a box, not just on a click.
    QObject::connect(box, &QCheckBox::toggled, box,
                     [this, name](bool checked) { connections_.lost()->cbRSBPM1Change(name, checked); });
  }
  for (QWidget* w : chartControls_) {
    adapter.bind(w->objectName(), w);
    store.setParent(w->objectName(), w->parent() == panel_ ? kPanel : parent);
    store.setVisible(w->objectName(), w->parent() == panel_);
  }
  // Must follow the loop, which marks every box visible; the layout then hides rider 2's row when
  // that rider is not ticked.
  layoutReconnectSome();
}

void TReconnectPanel::show(QWidget* w, bool visible) {
  if (!w || !store_) return;
  layoutReconnectSome();
  store_->setVisible(w->objectName(), visible);
  if (visible) store_->bringToFront(w->objectName());
  if (relayout_) relayout_();
}

void TReconnectPanel::layoutReconnectSome() {
  if (!store_) return;
  TGeometryStore& s = *store_;
  const TLogicalRect chart = s.rect(chart_);
  const float height = inCompressedView ? 50 : 30;
  const TLogicalRect strip{chart.x, chart.y + chart.height - height, chart.width, height};
  s.setRect(TConnectionButtons::kReconnectSome, strip);
  s.setFontSize(TConnectionButtons::kReconnectSome, inCompressedView ? 24 : 16);
  // Two rows of boxes: rider 1 above rider 2, the slot kinds in columns.
  const float rows = core_.riderTicked(2) ? 2 : 1;
  // At height 30 one row gives 28 and two give 52, so each row gets 24.
  const float panelHeight = rows * (height - 6) + 4;
  s.setRect(kPanel, {chart.x, chart.y + chart.height - panelHeight, chart.width, panelHeight});
  // A sixth of the width per column: a chart 605 wide gives 100, the rider box starts at 5 and the
  // others at 205, 305, 405 and 505.
  const float w = float(int((chart.width - 5) / 6));
  const float rowHeight = (panelHeight - 4) / rows;
  for (const TPanelBox& b : kPanelBoxes) {
    const float top = 2 + (b.rider == 2 && rows > 1 ? rowHeight : 0);
    // Relative to the panel, hence no chart.x here.
    const float left = b.column == 0 ? 5 : chart.width - float(5 - b.column) * w;
    s.setRect(b.name, {left, top, b.column == 0 ? w : w - 4, rowHeight - 2});
    s.setVisible(b.name, b.rider == 1 || rows > 1);
  }
}
