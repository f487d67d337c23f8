/*
 * Shows a rider's linked and linkable profiles in two grids and turns clicks into changes of the
 * rider and of its cloud rows. translate() takes the rider and a copy of the rows, and fillGrids()
 * derives both lists from them. A click on an icon changes the rider and the copied rows at once,
 * locks the grids and hands the write to the updateLinks port; linksWritten() must bring the
 * answer before the lists are refilled. Closing uploads a changed profile. Places and visibility
 * go into the geometry store under the widgets' object names, and the commit port carries them
 * over; without that port the panel sets its widgets' geometry itself.
 */
#include "app/connections/profile_sync_panel.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "ui/bitmap_container.h"

#include <QHeaderView>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Must match the position of the empty cell in fillGrid() and the 50 wide column in sizeGrid();
// the click handlers test against it.
constexpr int kProfileIconColumn = 4;

// The grids' look: no cell borders, white text, the header on a gradient
// and the rows in two alternating greys.
const char* const kProfileGridStyle =
    "QTableWidget { background-color: #272727; alternate-background-color: #343638; color: white;"
    " border: none; gridline-color: transparent; }"
    "QTableWidget::item { border: none; padding-left: 5px; }"
    "QHeaderView { background-color: #272727; border: none; }"
    "QHeaderView::section { color: white; border: none; padding-left: 5px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #343638, stop:1 #272727); }";

QTableWidget* profileSyncGrid(QWidget* parent, const QString& name) {
  auto* grid = new QTableWidget(0, 6, parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels({translation::get(1019, "Name"), translation::get(1895, "Device"),
                                   translation::get(1023, "Type"), translation::get(1894, "Last Update"), "",
                                   "riderId"});
  grid->setColumnHidden(5, true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows can't be selected, yet cellClicked still comes, and that is all the panel needs.
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  grid->setFocusPolicy(Qt::NoFocus);
  grid->setShowGrid(false);
  grid->setAlternatingRowColors(true);
  grid->setWordWrap(false);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setStretchLastSection(false);
  // Fixed sections keep the user from dragging them; sizeGrid() alone sets the widths.
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->setStyleSheet(kProfileGridStyle);
  return grid;
}

// The object name is also the control's key in the geometry store, so it must be unique within the
// window.
template <class W>
W* profileControl(QWidget* parent, const char* name) {
  auto* widget = new W(parent);
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TFProfileSync::TFProfileSync(QWidget* parent, TGeometryStore& store, TProfileSyncPorts ports)
    : QFrame(parent), store_(store), ports_(std::move(ports)) {
  setObjectName("pProfileSync");
  setAttribute(Qt::WA_StyledBackground);
  // The selector names the panel because QLabel is a QFrame too: a plain QFrame rule would draw
  // the border around each label.
  setStyleSheet("QFrame#pProfileSync { background-color: #1E1E1E; border: 1px solid #343638; }"
                " QLabel { color: white; }");
  lSyncUser = profileControl<QLabel>(this, "lSyncUser");
  QFont bold = lSyncUser->font();
  bold.setBold(true);
  lSyncUser->setFont(bold);
  lSyncInfo = profileControl<QLabel>(this, "lSyncInfo");
  lSyncInfo->setWordWrap(true);
  lSyncInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btSyncAllowed = profileControl<QPushButton>(this, "btSyncAllowed");
  btSyncNotAllowed = profileControl<QPushButton>(this, "btSyncNotAllowed");
  lSyncSyncedList = profileControl<QLabel>(this, "lSyncSyncedList");
  sgSynced = profileSyncGrid(this, "sgSynced");
  lSyncToSyncList = profileControl<QLabel>(this, "lSyncToSyncList");
  sgSync = profileSyncGrid(this, "sgSync");
  btSyncClose = profileControl<QPushButton>(this, "btSyncClose");
  // ButtonCStyle_Grey, ButtonCStyle_Grey_Hover under the mouse; fully rounded.
  // Disabled, these buttons grey as the dark style's looks do.
  btSyncClose->setStyleSheet("QPushButton#btSyncClose { background-color: #5A5A5A; color: white; border: none;"
                             " border-radius: 15px; } QPushButton#btSyncClose:hover { background-color: #7A7A7A; }"
                             " QPushButton#btSyncClose:disabled { background-color: #4A4A4A; color: #9A9A9A; }");
  for (QPushButton* b : {btSyncAllowed, btSyncNotAllowed})
    b->setStyleSheet("QPushButton { background-color: transparent; color: white; border: none; text-align: left; }"
                     " QPushButton:disabled { color: #6E6E6E; }");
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
  store_.setParent("pProfileSync", "rBackground");
  // Runs after the controls are made, so that each one is found. Direct children only: the grids'
  // inner widgets, such as viewports and headers, are laid out by the grids.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->objectName().isEmpty()) store_.setParent(w->objectName(), "pProfileSync");
  // Hidden in the layout too, or the next layout pass would show it empty.
  store_.setVisible("pProfileSync", false);
  hide();
}

// The store and the widget change together, since a layout pass would otherwise bring back the old
// state. The commit comes last, when the store is complete.
void TFProfileSync::showPanel(bool shown) {
  store_.setVisible("pProfileSync", shown);
  setVisible(shown);
  if (shown) {
    store_.bringToFront("pProfileSync");
    raise();
  }
  if (ports_.commit) ports_.commit();
}

void TFProfileSync::place(QWidget* widget, const TLogicalRect& rect) {
  store_.setRect(widget->objectName(), rect);
  // Without a layout to carry the store over (a panel on its own), the
  // logical pixels are the widget's.
  if (!ports_.commit)
    widget->setGeometry(int(rect.x), int(rect.y), int(std::max(0.f, rect.width)), int(std::max(0.f, rect.height)));
}

void TFProfileSync::showControl(QWidget* widget, bool shown) {
  store_.setVisible(widget->objectName(), shown);
  widget->setVisible(shown);
}

// The rider is kept by pointer and written to by later clicks, so it must live as long as the
// panel uses it; the rows are copied. A null rider gives an empty heading, empty grids and the
// "not allowed" state.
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
  // Comes before fillGrids(), which has the last word on visibility: showAllowed() shows the
  // linked list even when it is empty, fillGrids() hides it again.
  showAllowed(rider && rider->allowSync);
  fillGrids(true);
}

void TFProfileSync::showAllowed(bool allowed) {
  btSyncAllowed->setProperty("picture", allowed ? "CheckedL" : "UncheckedL");
  btSyncNotAllowed->setProperty("picture", allowed ? "UncheckedL" : "CheckedL");
  for (QPushButton* b : {btSyncAllowed, btSyncNotAllowed})
    b->setIcon(QIcon(TBitmapContainer::getBitmap(b->property("picture").toString(), QSize(32, 32))));
  // The tag tells which of the two buttons is the active choice, beside the picture that shows it.
  btSyncAllowed->setProperty("tag", allowed ? "ACT" : "NOT");
  btSyncNotAllowed->setProperty("tag", allowed ? "NOT" : "ACT");
  for (QWidget* w : std::initializer_list<QWidget*>{lSyncSyncedList, sgSynced, lSyncToSyncList, sgSync})
    showControl(w, allowed);
}

// Grid row i shows rows[i], and the click handlers use the clicked row as an index into the same
// vector. The grid must therefore not be sorted or filled from another list. setItem() takes
// ownership of the new item and deletes the one it replaces.
void TFProfileSync::fillGrid(QTableWidget* grid, const std::vector<TProfileSyncRow>& rows, const QString& icon) {
  grid->setRowCount(int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    const TProfileSyncRow& r = rows[size_t(i)];
    const QStringList cells{r.name, r.device, r.type, r.lastUpdate, QString(), r.riderId};
    for (int c = 0; c < cells.size(); ++c) grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    QTableWidgetItem* picture = grid->item(i, kProfileIconColumn);
    picture->setData(Qt::DecorationRole, TBitmapContainer::getBitmap(icon, QSize(28, 28)));
    // The icon's name is kept as data because it can't be read back from the picture.
    picture->setData(Qt::UserRole, icon);
  }
}

// Rebuilds both lists from rider_ and rows_, so changes made there by applyChange() appear only
// now. It also sets the grids' enabled state afresh, which ends the lock after a successful write.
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
  showControl(lSyncSyncedList, allowed && !synced_.empty());
  showControl(sgSynced, allowed && !synced_.empty());
  showControl(lSyncToSyncList, allowed);
  showControl(sgSync, allowed);
  sgSynced->setEnabled(allowed);
  sgSync->setEnabled(allowed);
  // The height is 0 until myResizeTab() has run, and there is nothing to lay out against before
  // that. Visibility is set above because placeControls() reads it.
  if (initialHeight_ > 0) placeControls();
}

bool TFProfileSync::gridsEnabled() const { return sgSync->isEnabled() && sgSynced->isEnabled(); }

// Callers must have checked that rider_ is set. The local rows get the new list as well, so that
// they agree with the rider without a fresh download.
void TFProfileSync::applyChange(const TProfileLinkChange& change) {
  changed_ = true;
  rider_->syncRider = change.syncRider;
  for (TCloudRow& row : rows_) {
    if (std::find(change.ids.begin(), change.ids.end(), row.id()) == change.ids.end()) continue;
    QJsonObject values = row.values();
    values.insert("linkedRiderId", change.syncRider);
    row = TCloudRow(values);
  }
  // Locked before the port is called: if the answer arrives within that call, linksWritten()
  // unlocks the grids, and locking afterwards would leave them disabled. The lock also keeps a
  // second change from starting while the first is under way.
  sgSync->setEnabled(false);
  sgSynced->setEnabled(false);
  if (ports_.updateLinks) ports_.updateLinks(change.ids, change.syncRider);
}

// The checks cover direct calls, which don't pass through the grid: a row outside the list or a
// locked grid does nothing.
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
  // The rider already holds the new list from applyChange(), so it is saved before the refill
  // moves the profile to the other grid.
  if (ports_.saveConnections) ports_.saveConnections();
  fillGrids(false);
}

void TFProfileSync::btSyncAllowedClick() {
  // Clicking the choice already in force leaves changed_ alone and so causes no upload on close.
  if (!rider_ || rider_->allowSync) return;
  rider_->allowSync = true;
  showAllowed(true);
  changed_ = true;
  fillGrids(false);
}

// The link list stays for now: allowing again before closing brings the same linked profiles back.
// It is cleared in btSyncCloseClick().
void TFProfileSync::btSyncNotAllowedClick() {
  if (!rider_ || !rider_->allowSync) return;
  rider_->allowSync = false;
  showAllowed(false);
  changed_ = true;
  fillGrids(false);
}

void TFProfileSync::btSyncCloseClick() {
  if (rider_ && changed_) {
    changed_ = false;
    // Cleared before the upload so that the uploaded profile carries no links, and before the test
    // below, which reads the same list.
    if (!rider_->allowSync) rider_->syncRider.clear();
    if (ports_.uploadProfile) ports_.uploadProfile(*rider_);
  }
  // The setting follows the links: it goes on when this rider has some, and off only when this
  // rider has none and anyRiderLinked reports none either. Without the anyRiderLinked port, this
  // rider alone decides.
  if (rider_ && ports_.syncRiderInfo && ports_.setSyncRiderInfo) {
    const bool on = ports_.syncRiderInfo();
    if (!rider_->syncRider.isEmpty() && !on) ports_.setSyncRiderInfo(true);
    else if (rider_->syncRider.isEmpty() && on && !(ports_.anyRiderLinked && ports_.anyRiderLinked()))
      ports_.setSyncRiderInfo(false);
  }
  // These store changes come before showPanel(), whose commit carries them over together with the
  // hidden panel.
  if (hideBackground_) store_.setVisible("rBackground", false);
  store_.setVisible("pConnections", true);
  showPanel(false);
  if (ports_.closed) ports_.closed();
}

// The limits belong to the lower step: a width of exactly 1400 takes 0.8, and a height of exactly
// 800 is small. A tab 1500 wide and 1000 high gives a panel of 1050 by 800 at (225, 100).
void TFProfileSync::myResizeTab(float tabHeight, float tabWidth) {
  const float share = tabWidth > 1400 ? 0.7f : tabWidth > 1200 ? 0.8f : 0.9f;
  smallSize_ = tabHeight <= 800;
  const float width = tabWidth * share;
  const float height = tabHeight * (smallSize_ ? 0.98f : 0.8f);
  // Kept as the full size, from which placeControls() starts each time; shrinking the stored
  // rectangle instead would make the panel smaller with every refill.
  initialHeight_ = height;
  initialPosY_ = (tabHeight - height) / 2;
  store_.setRect("pProfileSync", {(tabWidth - width) / 2, initialPosY_, width, height});
  if (!ports_.commit) setGeometry(int((tabWidth - width) / 2), int(initialPosY_), int(width), int(height));
  placeControls();
}

void TFProfileSync::sizeGrid(QTableWidget* grid, float width) {
  const auto px = [this](float logical) { return ports_.extent ? ports_.extent(logical) : int(std::lround(logical)); };
  // Name and device share the shortage equally, the other columns keep their widths. At 725 the
  // shrink is 100, so the columns are 200, 200, 100, 150 and 50. Below 325 the first two would
  // turn negative, hence the floor of 0.
  const float shrink = width < kMaxGrid ? (kMaxGrid - width) / 2 : 0;
  const float widths[] = {300 - shrink, 300 - shrink, 100, 150, 50};
  for (int c = 0; c < 5; ++c) grid->setColumnWidth(c, std::max(0, px(widths[c])));
  grid->verticalHeader()->setDefaultSectionSize(px(rowHeight()));
  grid->horizontalHeader()->setFixedHeight(px(rowHeight()));
}

// The controls from the top down; the grids as high as their rows, and the
// panel no higher than its contents (a gap of 20 above Close).
void TFProfileSync::placeControls() {
  const float width = store_.width("pProfileSync");
  float height = initialHeight_;
  float top = initialPosY_;
  const float userTop = smallSize_ ? 5 : 15;
  const float gap = smallSize_ ? 0 : 5;
  place(lSyncUser, {kLeft, userTop, width - 2 * kLeft, 30});
  place(lSyncInfo, {kLeft, userTop + 30 + gap, width - 2 * kLeft, 50});
  const float buttonTop = userTop + 30 + gap + 50 + gap;
  const float buttonHeight = smallSize_ ? 40 : 50;
  // Two buttons with margins of 20 outside and 40 between: a width of 1050 gives 485 each, and the
  // second ends at 1030. Under a panel width of 580 the minimum of 250 wins.
  const float buttonWidth = std::max(250.f, (width - 4 * kLeft) / 2);
  place(btSyncAllowed, {kLeft, buttonTop, buttonWidth, buttonHeight});
  place(btSyncNotAllowed, {kLeft + buttonWidth + 2 * kLeft, buttonTop, buttonWidth, buttonHeight});
  const float closeHeight = smallSize_ ? 30 : 50;
  const float bottomMargin = smallSize_ ? 5 : kLeft;
  float closeTop = height - closeHeight - bottomMargin;

  const float gridWidth = std::min(width - 2 * kLeft, kMaxGrid);
  sizeGrid(sgSynced, gridWidth);
  sizeGrid(sgSync, gridWidth);
  const float row = rowHeight();
  const float labelTop = smallSize_ ? 140 : 180;
  const float labelToGrid = smallSize_ ? 25 : 40;
  float listTop = labelTop;
  if (!synced_.empty()) {
    place(lSyncSyncedList, {kLeft, labelTop, gridWidth, labelToGrid});
    // The linked grid is capped so that it leaves room for the candidates; further rows are
    // reached by scrolling. The 1 added below is the header, so five rows of 40 make 240.
    const size_t most = height < 700 ? 3 : 5;
    const float syncedHeight = row * float(std::min(synced_.size(), most) + 1);
    place(sgSynced, {kLeft, labelTop + labelToGrid, gridWidth, syncedHeight});
    listTop = labelTop + labelToGrid + syncedHeight + (smallSize_ ? 10 : 20);
  }
  place(lSyncToSyncList, {kLeft, listTop, gridWidth, labelToGrid});
  const float gridTop = listTop + labelToGrid;
  // As high as the header and rows, but ending 10 above Close, and never less than one row even
  // when no room is left.
  const float gridHeight = std::max(row, std::min(row * float(candidates_.size() + 1), closeTop - 10 - gridTop));
  place(sgSync, {kLeft, gridTop, gridWidth, gridHeight});
  // isHidden() asks for the grid's own state; isVisible() would also be false while the panel
  // itself is hidden.
  const float contentBottom = sgSync->isHidden() ? buttonTop + buttonHeight : gridTop + gridHeight;
  // Example: height 800, top 100, Close at 730, three candidates and no linked profile. The grid
  // ends at 220 + 160 = 380, so the surplus is 330: Close moves to 400, the height becomes 470 and
  // the top 265, which keeps the panel centred.
  if (closeTop > contentBottom + 40) {
    const float surplus = closeTop - (contentBottom + 20);
    closeTop -= surplus;
    height -= surplus;
    top += surplus / 2;
  }
  // Placed only now because the shrinking above may have moved closeTop.
  place(btSyncClose, {width - kLeft - kCloseWidth, closeTop, kCloseWidth, closeHeight});
  TLogicalRect panel = store_.rect("pProfileSync");
  panel.y = top;
  panel.height = height;
  store_.setRect("pProfileSync", panel);
  if (!ports_.commit) setGeometry(int(panel.x), int(top), int(panel.width), int(height));
  if (ports_.commit) ports_.commit();
}
