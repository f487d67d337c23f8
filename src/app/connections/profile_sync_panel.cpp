#include "app/connections/profile_sync_panel.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"

#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kProfileIconColumn = 4;

QTableWidget* profileSyncGrid(QWidget* parent, const QString& name) {
  auto* grid = new QTableWidget(0, 6, parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels({translation::get(1019, "Name"), translation::get(1895, "Device"),
                                   translation::get(1023, "Type"), translation::get(1894, "Last Update"), "",
                                   "riderId"});
  grid->setColumnHidden(5, true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(false);
  return grid;
}

}  // namespace

TFProfileSync::TFProfileSync(QWidget* parent, TProfileSyncPorts ports) : QFrame(parent), ports_(std::move(ports)) {
  setObjectName("pProfileSync");
  setFrameShape(QFrame::StyledPanel);
  auto* box = new QVBoxLayout(this);
  lSyncUser = new QLabel(this);
  lSyncInfo = new QLabel(this);
  lSyncInfo->setWordWrap(true);
  btSyncAllowed = new QPushButton(this);
  btSyncNotAllowed = new QPushButton(this);
  lSyncSyncedList = new QLabel(this);
  sgSynced = profileSyncGrid(this, "sgSynced");
  lSyncToSyncList = new QLabel(this);
  sgSync = profileSyncGrid(this, "sgSync");
  btSyncClose = new QPushButton(this);
  btSyncClose->setObjectName("btSyncClose");
  for (QWidget* w : std::initializer_list<QWidget*>{lSyncUser, lSyncInfo, btSyncAllowed, btSyncNotAllowed,
                                                    lSyncSyncedList, sgSynced, lSyncToSyncList, sgSync, btSyncClose})
    box->addWidget(w);
  connect(btSyncAllowed, &QPushButton::clicked, this, [this] { btSyncAllowedClick(); });
  connect(btSyncNotAllowed, &QPushButton::clicked, this, [this] { btSyncNotAllowedClick(); });
  connect(btSyncClose, &QPushButton::clicked, this, [this] { btSyncCloseClick(); });
  // Only a click into the icon column links or unlinks.
  connect(sgSync, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == kProfileIconColumn) sgSyncCellClick(row);
  });
  connect(sgSynced, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == kProfileIconColumn) sgSyncedCellClick(row);
  });
  hide();
}

void TFProfileSync::translate(TRider* rider, bool hideBackground, const std::vector<TCloudRow>& rows) {
  changed_ = false;
  rider_ = rider;
  rows_ = rows;
  hideBackground_ = hideBackground;
  lSyncUser->setText(rider ? rider->name + " (" + rider->email + ")" : QString());
  btSyncAllowed->setText(translation::get(1892, "Allow to synchronize user profile via Spindora-Cloud"));
  btSyncNotAllowed->setText(translation::get(1893, "Synchronization of user profile not allowed"));
  btSyncClose->setText(translation::get(1733, "Close"));
  lSyncInfo->setText(translation::get(2767, "You can sync user profiles across multiple devices via our Spindora "
                                            "cloud. Here you connect this user profile with other user profiles "
                                            "for synchronization.")
                         .trimmed());
  lSyncSyncedList->setText(translation::get(2768, "This user profile is synchronized with:"));
  lSyncToSyncList->setText(translation::get(2769, "It can be synchronized with the following uswer profiles:"));
  showAllowed(rider && rider->allowSync);
  fillGrids(true);
}

void TFProfileSync::showAllowed(bool allowed) {
  btSyncAllowed->setProperty("picture", allowed ? "CheckedL" : "UncheckedL");
  btSyncNotAllowed->setProperty("picture", allowed ? "UncheckedL" : "CheckedL");
  btSyncAllowed->setProperty("tag", allowed ? "ACT" : "NOT");
  btSyncNotAllowed->setProperty("tag", allowed ? "NOT" : "ACT");
  for (QWidget* w : std::initializer_list<QWidget*>{lSyncSyncedList, sgSynced, lSyncToSyncList, sgSync})
    w->setVisible(allowed);
}

void TFProfileSync::fillGrid(QTableWidget* grid, const std::vector<TProfileSyncRow>& rows, const QString& icon) {
  grid->setRowCount(int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    const TProfileSyncRow& r = rows[size_t(i)];
    const QStringList cells{r.name, r.device, r.type, r.lastUpdate, icon, r.riderId};
    for (int c = 0; c < cells.size(); ++c) grid->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
}

void TFProfileSync::fillGrids(bool /*firstFill*/) {
  synced_.clear();
  candidates_.clear();
  if (rider_) {
    synced_ = TProfileSyncLists::synced(*rider_, rows_);
    candidates_ = TProfileSyncLists::candidates(*rider_, rows_, ports_.thisComputerName);
  }
  fillGrid(sgSynced, synced_, "Minus4");
  fillGrid(sgSync, candidates_, "Add4");
  const bool allowed = rider_ && rider_->allowSync;
  lSyncSyncedList->setVisible(allowed && !synced_.empty());
  sgSynced->setVisible(allowed && !synced_.empty());
  sgSynced->setEnabled(allowed);
  sgSync->setEnabled(allowed);
}

bool TFProfileSync::gridsEnabled() const { return sgSync->isEnabled() && sgSynced->isEnabled(); }

void TFProfileSync::applyChange(const TProfileLinkChange& change) {
  changed_ = true;
  rider_->syncRider = change.syncRider;
  for (TCloudRow& row : rows_) {
    if (std::find(change.ids.begin(), change.ids.end(), row.id()) == change.ids.end()) continue;
    QJsonObject values = row.values();
    values.insert("linkedRiderId", change.syncRider);
    row = TCloudRow(values);
  }
  sgSync->setEnabled(false);
  sgSynced->setEnabled(false);
  if (ports_.updateLinks) ports_.updateLinks(change.ids, change.syncRider);
}

void TFProfileSync::sgSyncCellClick(int row) {
  if (!rider_ || row < 0 || row >= int(candidates_.size()) || !sgSync->isEnabled()) return;
  applyChange(TProfileSyncLists::link(*rider_, rows_, candidates_[size_t(row)].riderId));
}

void TFProfileSync::sgSyncedCellClick(int row) {
  if (!rider_ || row < 0 || row >= int(synced_.size()) || !sgSynced->isEnabled()) return;
  applyChange(TProfileSyncLists::unlink(*rider_, rows_, synced_[size_t(row)].riderId));
}

void TFProfileSync::linksWritten(bool success, const QString& message) {
  if (!success) {
    mlog::info("csRider-Sync-Update not successful: " + message);
    // The grids stay disabled; the local list goes with the next upload.
    if (ports_.showError)
      ports_.showError(translation::get(2770, "Can´t store user profile update for synchronization setting."));
    return;
  }
  if (ports_.saveConnections) ports_.saveConnections();
  fillGrids(false);
}

void TFProfileSync::btSyncAllowedClick() {
  if (!rider_ || rider_->allowSync) return;
  rider_->allowSync = true;
  showAllowed(true);
  changed_ = true;
  fillGrids(false);
}

void TFProfileSync::btSyncNotAllowedClick() {
  if (!rider_ || !rider_->allowSync) return;
  rider_->allowSync = false;
  showAllowed(false);
  changed_ = true;
}

void TFProfileSync::btSyncCloseClick() {
  if (rider_ && changed_) {
    changed_ = false;
    if (!rider_->allowSync) rider_->syncRider.clear();
    if (ports_.uploadProfile) ports_.uploadProfile(*rider_);
  }
  if (rider_ && ports_.syncRiderInfo && ports_.setSyncRiderInfo) {
    const bool on = ports_.syncRiderInfo();
    if (!rider_->syncRider.isEmpty() && !on) ports_.setSyncRiderInfo(true);
    else if (rider_->syncRider.isEmpty() && on && !(ports_.anyRiderLinked && ports_.anyRiderLinked()))
      ports_.setSyncRiderInfo(false);
  }
  hide();
  if (ports_.closed) ports_.closed();
}

void TFProfileSync::myResizeTab(int tabHeight, int tabWidth) {
  const double share = tabWidth > 1400 ? 0.7 : tabWidth > 1200 ? 0.8 : 0.9;
  const int width = int(tabWidth * share);
  const int height = tabHeight > 800 ? int(tabHeight * 0.8) : int(tabHeight * 0.98);
  setGeometry((tabWidth - width) / 2, (tabHeight - height) / 2, width, height);
  const int columns = std::min(width - 20, 925);
  const int shrink = columns < 925 ? (925 - columns) / 2 : 0;
  for (QTableWidget* grid : {sgSynced, sgSync}) {
    grid->setColumnWidth(0, 300 - shrink);
    grid->setColumnWidth(1, 300 - shrink);
    grid->setColumnWidth(2, 100);
    grid->setColumnWidth(3, 150);
    grid->setColumnWidth(4, 50);
  }
}
