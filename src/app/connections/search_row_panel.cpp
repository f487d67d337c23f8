/*
 * Builds the widgets of the search row and ties them to TSearchNew in both directions. The choice
 * combo and the Search New button write into the search, while the hooks set in its view let the
 * search drive the widgets without knowing them. The hooks capture the panel, so the destructor
 * clears them. The panel also refills the slot combos from the device list when a search ends.
 */
#include "app/connections/search_row_panel.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/ble_status_labels.h"
#include "app/connections/panel_controls.h"
#include "ui/progress_handler.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr float kSearchLine = 24;

}  // namespace

TSearchRowPanel::TSearchRowPanel(QWidget* page, TSearchNew& search, TDeviceList& deviceList)
    : page_(page), search_(search), deviceList_(deviceList) {
  choice_ = makeNamedControl<QComboBox>(page, "cbConnectionsSearchFor", controls_);
  // Added in table order, so the combo index is the choice index that searchFor takes over below.
  for (int i = 0; i < TSearchNew::kChoices; ++i) choice_->addItem(TSearchNew::choice(i).item);
  // The first item added to an empty combo selects itself; -1 takes that back, so the row starts
  // without a choice.
  choice_->setCurrentIndex(-1);
  auto* searchNew = makeNamedControl<QPushButton>(page, "btConnectionsSearchNew", controls_);
  searchNew->setText(TSearchNew::kSearchNew);
  founds_ = makeNamedControl<TWholeItemsComboBox>(page, "cbConnectionsSearchFounds", controls_);
  founds_->setEnabled(false);
  auto* use = makeNamedControl<QPushButton>(page, "btConnectionsSearchUse", controls_);
  use->setText("->");
  use->setEnabled(false);
  QWidget* bar = makeNamedControl<QWidget>(page, "pbConnections", controls_);
  QWidget* value = makeNamedControl<QWidget>(bar, "pbConnectionsValue", controls_);
  bar->setStyleSheet("background-color: #D3D3D3");
  value->setStyleSheet("background-color: #006400");
  makeNamedControl<QLabel>(page, TBleStatusLabels::connectionsStatusLabel, controls_);
  progress_ = std::make_unique<TMyProgressHandler>(bar, value, nullptr);
  // The window's layout sizes the bar (on the page or in the reconnect
  // row): the fill follows it.
  barWatch_ = std::make_unique<TBarResizeWatch>(bar, [this, bar] {
    progress_->setWidthAndHeight(bar->width(), bar->height());
  });

  // Connected after the combo is filled, so the index changes made while filling do not reach
  // searchFor.
  QObject::connect(choice_, &QComboBox::currentIndexChanged, page, [this](int index) {
    search_.searchFor = index;
  });
  QObject::connect(searchNew, &QPushButton::clicked, page, [this] {
    search_.btConnectionsSearchNewClick("btConnectionsSearchNew");
  });
  search_.view.setChoiceEnabled = [this](bool enabled) { choice_->setEnabled(enabled); };
  search_.view.addFound = [this, use](const QString& text) {
    founds_->addItem(text);
    founds_->setCurrentIndex(founds_->count() - 1);
    founds_->setEnabled(true);
    use->setEnabled(true);
  };
  search_.view.comboItems = [this](const TControlId& combo) {
    QStringList items;
    // A combo that is not on the page gives an empty list, which the search reads as nothing to
    // offer.
    if (auto* c = page_->findChild<QComboBox*>(combo))
      for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
  };
  search_.view.fillConnectionsCombos = [this] { fillConnectionsCombos(); };
  search_.view.setProgress = [this](int v) { progress_->setValue(v); };
}

TBarResizeWatch::TBarResizeWatch(QWidget* bar, std::function<void()> resized)
    : resized_(std::move(resized)) {
  bar->installEventFilter(this);
}

bool TBarResizeWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && resized_) resized_();
  // The event is only observed and goes on to the bar as usual.
  return QObject::eventFilter(watched, event);
}

TSearchRowPanel::~TSearchRowPanel() {
  // Clears all hooks at once, because they use widgets and members of this panel and the search
  // must not call them once it is gone.
  search_.view = {};
}

void TSearchRowPanel::fillConnectionsCombos() {
  if (fillCombos) {
    fillCombos();
    return;
  }
  for (int i = 0; i < TSearchNew::kChoices; ++i) {
    const TSearchChoice& c = TSearchNew::choice(i);
    auto* combo = page_->findChild<QComboBox*>(TDeviceSlots::controls(c.rider, c.kind).combo);
    if (!combo) continue;
    // Clearing the combo loses its selection, so the text is kept and selected again after the
    // refill.
    const QString text = combo->currentText();
    combo->clear();
    // Held while the entries are read, since at returns pointers into the list.
    auto lock = deviceList_.lock();
    for (int d = 0; d < deviceList_.count(); ++d)
      if (const TDevice* device = deviceList_.at(d); device->deviceType == c.type)
        combo->addItem(device->getDeviceID());
    combo->setCurrentText(text);
  }
}

void TSearchRowPanel::place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y) {
  const auto put = [&](const QString& name, const TLogicalRect& rect) {
    placeNamedControl(store, adapter, controls_, name, rect);
  };
  put("cbConnectionsSearchFor", {x, y, 200, kSearchLine});
  put("btConnectionsSearchNew", {x + 205, y, 130, kSearchLine});
  put("cbConnectionsSearchFounds", {x + 340, y, 300, kSearchLine});
  put("btConnectionsSearchUse", {x + 645, y, 40, kSearchLine});
  // The width of 685 ends where the use button ends, 645 + 40, so the bar and the status line span
  // the whole row.
  put("pbConnections", {x, y + kSearchLine + 6, 685, 8});
  put(TBleStatusLabels::connectionsStatusLabel, {x, y + kSearchLine + 18, 685, kSearchLine});
  progress_->setWidthAndHeight(685, 8);
}
