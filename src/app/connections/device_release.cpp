/*
 * Empties device slots, deletes known devices and feeds the grid that lists them. Work that needs
 * a question is split in two: the first half shows the question with a number, the second half
 * runs when the answer router brings that number back, with the device carried along as type and
 * ID. A click in the grid's delete column is split too: it leaves a row and a flag, and the
 * worker's row 55 does the deletion. The device list is the shared state; look a device up again
 * under its lock after any such gap.
 */
#include "app/connections/device_release.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/ble_status_labels.h"
#include "app/connections/reconnect.h"
#include "app/connections/slot_connector.h"
#include "app/connections/slot_release.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/answer_router.h"
#include "devices/ant_plus_connector.h"
#include "devices/ble_log.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "ui/bitmap_container.h"
#include "ui/event_watch.h"
#include "ui/grid_view.h"

#include <QHeaderView>
#include "app/connections/connections_common.h"

namespace {

using connections_common::tr;

// The remove order of "Delete All Devices".
constexpr std::array<TSlotRef, 10> kClearOrder{
    TSlotRef{1, TSlotKind::trainer}, TSlotRef{1, TSlotKind::power}, TSlotRef{1, TSlotKind::rpm},
    TSlotRef{1, TSlotKind::rpmII},   TSlotRef{1, TSlotKind::bpm},   TSlotRef{2, TSlotKind::trainer},
    TSlotRef{2, TSlotKind::power},   TSlotRef{2, TSlotKind::rpm},   TSlotRef{2, TSlotKind::rpmII},
    TSlotRef{2, TSlotKind::bpm}};

const QString kReleaseText3080 = QStringLiteral(
    "I have released the device from rider (so it´s still selectable). Should I remove it at all from "
    "configuration?|If you remove at all you can search and connect for it.");
const QString kReleaseText3081 = QStringLiteral(
    "I have released the device from rider (so it´s still selectable). Should I remove it at all from "
    "configuration?|If you remove at all you can search and connect (also with a different configuration) "
    "for it.");

// The slots of a kind that the grid's and the combo's deletion empty.
std::vector<TSlotRef> slotsOfType(TDeviceType type) {
  switch (type) {
    case TDeviceType::HEARTBEAT: return {{1, TSlotKind::bpm}, {2, TSlotKind::bpm}};
    case TDeviceType::RPM:
      return {{1, TSlotKind::rpm}, {2, TSlotKind::rpm}, {1, TSlotKind::rpmII}, {2, TSlotKind::rpmII}};
    case TDeviceType::POWER:
      return {{1, TSlotKind::power}, {2, TSlotKind::power}, {1, TSlotKind::powerII}, {2, TSlotKind::powerII}};
    case TDeviceType::TRAINER: return {{1, TSlotKind::trainer}, {2, TSlotKind::trainer}};
    case TDeviceType::UNKNOWN: break;
  }
  // An unknown type has no slots, so deleteDevice then leaves the slot controls as they are.
  return {};
}

// The pointers lead into the rider itself, so that the caller can clear the IDs in place; do not
// keep them longer than the rider.
std::vector<QString*> riderIDsOfType(TRider& r, TDeviceType type) {
  switch (type) {
    case TDeviceType::HEARTBEAT: return {&r.bpmDeviceID};
    case TDeviceType::RPM: return {&r.rpmDeviceID, &r.rpm2ndDeviceID};
    case TDeviceType::POWER: return {&r.powerDeviceID, &r.power2ndDeviceID};
    case TDeviceType::TRAINER: return {&r.trainerDeviceID};
    case TDeviceType::UNKNOWN: break;
  }
  return {};
}

// "Remove" asks with its own log number and text per slot.
struct TAskRow {
  int rider;
  TSlotKind kind;
  int logNumber;
  bool longText;  // 3081, else 3080
};
// The second power slot has no row, because removeClick turns it into the power slot before
// askRemove sees the kind.
constexpr TAskRow kAskRows[] = {
    {1, TSlotKind::power, 4, true},   {2, TSlotKind::power, 5, true},   {1, TSlotKind::rpm, 6, false},
    {2, TSlotKind::rpm, 7, false},    {1, TSlotKind::rpmII, 8, false},  {2, TSlotKind::rpmII, 9, false},
    {1, TSlotKind::bpm, 10, false},   {2, TSlotKind::bpm, 11, true},    {1, TSlotKind::trainer, 12, true},
    {2, TSlotKind::trainer, 13, true}};

}  // namespace

TDeviceRelease::TDeviceRelease(TReconnectCore& core, TRiderList& riders, TDeviceReleaseHooks hooks)
    : core_(core), riders_(riders), hooks_(std::move(hooks)) {
  grid_.setPictureSource([](const QString& name, int height) {
    // The picture is a square 8 smaller than the height handed in: 30 gives 22. The lower limit of
    // 1 keeps the size valid for very low rows, where 6 would give -2.
    const int side = std::max(1, height - 8);
    return TBitmapContainer::getBitmap(name, QSize(side, side));
  });
}

// The view may outlive the release: its font changes reach it no more.
TDeviceRelease::~TDeviceRelease() { delete fonts_; }

// ---- releasing a slot -----------------------------------------------------------------

void TDeviceRelease::emptyControls(int rider, TSlotKind kind) {
  const TSlotControls c = TDeviceSlots::controls(rider, kind);
  core_.labels.addNewElement(c.nameLabel, QString());
  core_.labels.addNewElement(c.statusLabel, QString());
}

// Empties one slot: first its texts, then its link, then its box, and the combos are refilled at
// the end. With byUser the rider is asked afterwards whether the device should leave the list too.
// clearAll passes false, so that its run over the slots does not raise a question for each of
// them.
void TDeviceRelease::removeClick(int rider, TSlotKind kind, bool byUser) {
  // The two power slots are emptied as a pair, whichever of them is named; the extra steps for the
  // second one follow below.
  if (kind == TSlotKind::powerII) kind = TSlotKind::power;
  // No device may be hooked into the slot while it is emptied.
  core_.connector.waitForProcessNewDevice("RemoveClick");
  const TSlotControls c = TDeviceSlots::controls(rider, kind);
  // Must be read before emptyControls clears the label: askRemove finds the device by this text.
  const QString remembered = core_.label(rider, kind);
  emptyControls(rider, kind);
  if (kind == TSlotKind::power) emptyControls(rider, TSlotKind::powerII);
  core_.labels.addNewElement(c.combo, QString());
  core_.reconnect->setSlotButtons(rider, kind, true);
  core_.buttons.setEnabled(c.reconnectButton, true);
  // A power wrapper on the trainer's link leaves the trainer connected.
  TSlotRelease::release(core_, rider, kind, "Remove");
  if (kind == TSlotKind::power) TSlotRelease::release(core_, rider, TSlotKind::powerII, "Remove");
  // Heart rate is the one kind whose ID the ANT+ side gets here, with one setter per rider; the
  // connector may be null.
  if (kind == TSlotKind::bpm && core_.ant) {
    if (rider == 1) core_.ant->setHRMRider1ID(QString());
    else core_.ant->setHRMRider2ID(QString());
  }
  core_.boxes.addNewElementStatus2(c.checkBox, false, false);
  if (kind == TSlotKind::rpm) core_.labels.addNewElement(c.checkBox, tr(1737, "Additional Sensor"));
  if (kind == TSlotKind::rpmII) core_.labels.addNewElement(c.checkBox, tr(1163, "Cadence/Speed"));
  if ((kind == TSlotKind::power || kind == TSlotKind::trainer) && hooks_.riderDevicesChanged)
    hooks_.riderDevicesChanged(rider);
  if (core_.hooks.fillConnectionsCombos) core_.hooks.fillConnectionsCombos();
  if (core_.hooks.enableConnectionsSave) core_.hooks.enableConnectionsSave();
  core_.reconnect->enableReconnectRemoveButtons();
  if (byUser) askRemove(rider, kind, remembered);
}

// The other rider showing the same device keeps it: no question then.
void TDeviceRelease::askRemove(int rider, TSlotKind kind, const QString& remembered) {
  const int other = rider == 1 ? 2 : 1;
  // A cadence sensor can sit in either cadence slot of the other rider, so both are compared. If
  // rider 1 gives up a sensor in rpm while rider 2 shows it in rpmII, it counts as shared and no
  // question comes. The other kinds are compared with the same slot only.
  const bool cadence = kind == TSlotKind::rpm || kind == TSlotKind::rpmII;
  const bool shared = cadence ? core_.label(other, TSlotKind::rpm) == remembered ||
                                    core_.label(other, TSlotKind::rpmII) == remembered
                              : core_.label(other, kind) == remembered;
  if (shared || remembered.isEmpty()) return;
  const TAskRow* row = nullptr;
  for (const TAskRow& r : kAskRows)
    if (r.rider == rider && r.kind == kind) row = &r;
  if (!row) return;
  TBleLog::info("ModalResultObject (" + QString::number(row->logNumber) + ")");
  const TDeviceType type = TDeviceSlots::controls(rider, kind).deviceType;
  TKnownDevice known{type, {}};
  {
    // The device pointer is used only while the lock is held; what leaves this block is the type
    // and a copy of the ID. A text that matches no known device ends the call without a question.
    auto lock = core_.devices.lock();
    const TDevice* d = core_.devices.getDevice(type, remembered, true);
    if (!d) return;
    known.id = d->getDeviceID();
  }
  // 67 is the number under which registerAnswers has set both the Yes and the No; known travels
  // with the question, so that the No can tell which device is meant.
  if (hooks_.showQuestion)
    hooks_.showQuestion(row->longText ? translation::get(3081, kReleaseText3081)
                                      : translation::get(3080, kReleaseText3080),
                        67, 67, known);
}

// Nothing is left to do but log: removeClick emptied the slot before it asked, and the device
// stays in the list.
void TDeviceRelease::releaseOnly() { TBleLog::info("ModalResultObject (69)"); }

void TDeviceRelease::removeKnown(const TKnownDevice& device) {
  {
    auto lock = core_.devices.lock();
    // Looked up again: the device may have gone since the question was asked.
    if (core_.devices.getDevice(device.type, device.id, true))
      core_.devices.removeDevice(device.type, device.id);
  }
  TBleLog::info("ModalResultObject (43)");
  // The lock ended with the block above, so the hooks run without it. They follow the removal, so
  // that the refill and the save work on the shortened list.
  if (core_.hooks.fillConnectionsCombos) core_.hooks.fillConnectionsCombos();
  if (core_.hooks.enableConnectionsSave) core_.hooks.enableConnectionsSave();
  if (hooks_.saveConnections) hooks_.saveConnections();
}

// ---- deleting --------------------------------------------------------------------------

void TDeviceRelease::btConnectionsClearAllClick() {
  // 62 leads a Yes to clearAll. No handler is set for a No in registerAnswers, and no device goes
  // with the question.
  if (hooks_.showQuestion)
    hooks_.showQuestion(tr(3076, "Should I clear all BLE-Device to allow you to search them again?|This is "
                                 "sometimes necessary if the IDs of this devices was changed after an "
                                 "OS-Update."),
                        62, 0, {});
}

void TDeviceRelease::clearAll() {
  // Slots whose remove button is disabled are passed over.
  for (const TSlotRef& s : kClearOrder)
    if (core_.buttons.enabled(TDeviceSlots::controls(s.rider, s.kind).removeButton))
      removeClick(s.rider, s.kind, false);
  // The order counts: the slots are released first, then the list is emptied, then the riders'
  // devices go. The combos are refilled only after that, so that they no longer offer the old
  // devices.
  core_.devices.clear();
  for (const auto& rider : riders_) rider->removeDevices();
  if (hooks_.emptySearchFounds) hooks_.emptySearchFounds();
  if (core_.hooks.fillConnectionsCombos) core_.hooks.fillConnectionsCombos();
  if (core_.hooks.enableConnectionsSave) core_.hooks.enableConnectionsSave();
  core_.reconnect->enableReconnectRemoveButtons();
}

void TDeviceRelease::searchCyclingPowerOnly(int rider) {
  // One search flag is switched on and the four others off before the click handler is called, so
  // that it finds them in place. Nothing here sets them back afterwards.
  core_.state.searchCyclingPWPowerMeter = true;
  core_.state.searchFitnessMachinePowerMeter = false;
  core_.state.searchFTMSTrainer = core_.state.searchOtherTrainer = false;
  core_.manager.searchWahooTrainer = false;
  core_.reconnect->btConnectionsBPM1ReconnectClick(TDeviceSlots::controls(rider, TSlotKind::power).reconnectButton);
}

// Takes a device out of the slot controls, the riders' stored IDs and finally the list. Saving and
// refilling the combos is left to the caller, as deleteDeviceOfGridRow does.
void TDeviceRelease::deleteDevice(const TKnownDevice& device) {
  for (const TSlotRef& s : slotsOfType(device.type)) {
    const TSlotControls c = TDeviceSlots::controls(s.rider, s.kind);
    const QString label = core_.label(s.rider, s.kind);
    // Label and ID are both reduced to their identifier before comparing, because a label can hold
    // more text than the ID. The test for an empty label keeps an unused slot from ever matching.
    if (label.isEmpty() || TDeviceList::parseDeviceIdentifier(label) != TDeviceList::parseDeviceIdentifier(device.id))
      continue;
    core_.labels.addNewElement(c.nameLabel, QString());
    if (s.kind == TSlotKind::powerII) continue;
    core_.boxes.addNewElementStatus2(c.checkBox, false, false);
    // The caption follows the chosen language, while the tag set next to it is the same in all
    // languages.
    core_.labels.addNewElement(c.reconnectButton, tr(1164, "Search New"));
    core_.buttons.setTag(c.reconnectButton, QStringLiteral("Search New"));
  }
  // Goes through the whole rider list, not just the two riders of the slots, so that no profile
  // keeps the deleted device under an ID of this type.
  for (const auto& rider : riders_)
    for (QString* id : riderIDsOfType(*rider, device.type))
      if (!id->isEmpty() && TDeviceList::parseDeviceIdentifier(*id) == TDeviceList::parseDeviceIdentifier(device.id))
        id->clear();
  {
    auto lock = core_.devices.lock();
    // The device may have left the list since the grid was filled, hence the lookup before the
    // removal.
    if (core_.devices.getDevice(device.type, device.id, true)) core_.devices.removeDevice(device.type, device.id);
  }
  if (core_.hooks.enableConnectionsSave) core_.hooks.enableConnectionsSave();
}

// ---- the known-devices grid ---------------------------------------------------------------

void TDeviceRelease::setView(TGridView* view) {
  view_ = view;
  // With null the release just forgets its view; fitColumns and the click handler check for that.
  if (!view) return;
  view->setGridModel(&grid_);
  QObject::connect(view, &TGridView::cellClicked, view,
                   [this](int row, int column) { sgDevicesCellClick(row, column); });
  // A zoom reaches the grid's font after the columns took their widths.
  delete fonts_;
  // One watch serves both the view and its header, so that a font change in either fits the
  // columns again.
  fonts_ = new TEventWatch(view, QEvent::FontChange, [this] { fitColumns(); });
  view->installEventFilter(fonts_);
  view->horizontalHeader()->installEventFilter(fonts_);
}

void TDeviceRelease::displayDeviceGrid() {
  {
    // Held until the last row is written, so that the count and the places read by at() belong to
    // the same state of the list.
    auto lock = core_.devices.lock();
    const int count = core_.devices.count();
    grid_.reset(count, 5);
    grid_.setHeader(0, tr(1587, "ID"));
    grid_.setHeader(1, tr(1019, "Name"));
    grid_.setHeader(2, tr(1023, "Type"));
    grid_.setHeader(kColumnDelete, tr(1051, "Delete"));
    grid_.setHeader(kColumnKey, QString());
    for (int row = 0; row < count; ++row) {
      const TDevice& d = *core_.devices.at(row);
      grid_.setCell(row, 0, TDeviceList::parseDeviceIdentifier(d.getDeviceID()));
      grid_.setCell(row, 1, d.getDeviceDescription());
      grid_.setCell(row, 2, d.getDeviceTypeDisplay());
      grid_.setPicture(row, kColumnDelete, QStringLiteral("DeleteA"));
      // The device itself, not its place: the list may change before the deletion.
      grid_.setCell(row, kColumnKey, d.getDeviceTypeStr() + "|" + d.getDeviceID());
    }
  }
  fitColumns();
}

void TDeviceRelease::fitColumns() {
  if (!view_) return;
  // The key column is there for the deletion only; a width of 0 hides it from the rider.
  view_->setGridColumnWidth(kColumnKey, 0);
  for (int c = 0; c < kColumnDelete; ++c) {
    // The content sets the width first; ID and name then get at least 120, so that short entries
    // do not squeeze them.
    view_->resizeColumnToContents(c);
    if (c < 2 && view_->columnWidth(c) < 120) view_->setGridColumnWidth(c, 120);
  }
  view_->setGridColumnWidth(kColumnDelete, 70);
  int used = 0;
  for (int c = 0; c <= kColumnDelete; ++c) used += view_->columnWidth(c);
  // What the columns leave free, less a margin of 30, is shared among the columns before the
  // delete column. With a view of 600 and 510 used, 60 is spare and each grows by 60 / 5 - 2 = 10.
  // A spare of 200 would give 38 and is held at 20.
  const int spare = view_->width() - used - 30;
  if (spare > 0) {
    const int grow = std::min(spare / 5 - 2, 20);
    for (int c = 0; c < kColumnDelete; ++c) view_->setGridColumnWidth(c, view_->columnWidth(c) + grow);
  }
}

void TDeviceRelease::sgDevicesCellClick(int row, int column) {
  if (row < 0 || row >= grid_.rowCount() || column != kColumnDelete) return;
  // The row is stored before the flag is raised, because the worker reads it as soon as it sees
  // the flag. The view is disabled in between, so that a second click cannot change the row before
  // the deletion has run.
  doDeleteDeviceRow = row;
  if (view_) view_->setEnabled(false);
  doDeleteDevice = true;
}

void TDeviceRelease::deleteDeviceOfGridRow(int row) {
  // The grid comes back whatever fails on the way.
  struct TEnable {
    // A QPointer turns null when the view is destroyed, so the destructor does not touch a view
    // that went away during the deletion.
    QPointer<TGridView> view;
    ~TEnable() {
      if (view) view->setEnabled(true);
    }
  } enable{view_};
  try {
    const QString key = grid_.cell(row, kColumnKey);
    // The key is type, bar, ID, as displayDeviceGrid wrote it. It is split at the first bar, so a
    // further bar stays in the ID: "T|A|B" gives type "T" and ID "A|B". Without a bar nothing is
    // deleted.
    const int bar = key.indexOf('|');
    if (bar < 0) return;
    deleteDevice({TDevice::getDeviceType(key.left(bar)), key.mid(bar + 1)});
    if (hooks_.saveConnections) hooks_.saveConnections();
    // Built anew from the list, since the rows below the deleted one have moved up.
    displayDeviceGrid();
    if (core_.hooks.fillConnectionsCombos) core_.hooks.fillConnectionsCombos();
  } catch (const std::exception& e) {
    // Logged and ended here, so that the failure does not travel on into the worker that called
    // the row.
    mlog::error(QString("deleteDeviceOfGridRow: ") + e.what());
  }
}

// ---- small controls --------------------------------------------------------------------------

void TDeviceRelease::btConnectionsBatteryStatusXClick() {
  if (hooks_.hourglass) hooks_.hourglass(true);
  if (core_.hooks.clearConnectionLog) core_.hooks.clearConnectionLog();
  TBleLog::connectionsInfo("Request for BluetoothLE-Battery-Level");
  {
    // Held over the whole loop, so that a slot's device is not exchanged between the lookup and
    // the request; an empty slot gives null and is skipped.
    const auto lock = core_.deviceSlots.readLock();
    for (const TSlotRef s : {TSlotRef{1, TSlotKind::bpm}, TSlotRef{2, TSlotKind::bpm}, TSlotRef{1, TSlotKind::rpm},
                             TSlotRef{2, TSlotKind::rpm}, TSlotRef{1, TSlotKind::power}, TSlotRef{2, TSlotKind::power},
                             TSlotRef{1, TSlotKind::powerII}, TSlotRef{2, TSlotKind::powerII},
                             TSlotRef{1, TSlotKind::trainer}, TSlotRef{2, TSlotKind::trainer}})
      if (TMyBluetoothLE* d = core_.deviceSlots.device(s.rider, s.kind)) d->readBatteryLevel();
  }
  if (hooks_.hourglass) hooks_.hourglass(false);
}

// The address comes from the translations, so it can differ by language. Without an address or a
// hook the click leaves just a log line.
void TDeviceRelease::lConnectionsFTP1Click() {
  const QString url = translation::get(1550, QString());
  if (url.isEmpty() || !hooks_.openUrl) {
    mlog::info("No help page for measuring FTP and maximum heart rate");
    return;
  }
  hooks_.openUrl(url);
}

// ---- answers and the worker's row ------------------------------------------------------------

void TDeviceRelease::registerAnswers(TAnswerRouter& router) {
  // The numbers must match those handed to showQuestion. The handlers keep this object's pointer,
  // so it has to live as long as the router may call them.
  router.setYes(67, [this](TAnswer&) { releaseOnly(); });
  router.setNo(67, [this](TAnswer& a) {
    // The pointer form of any_cast gives null for an object of another type instead of throwing;
    // nothing is removed then.
    if (const auto* known = std::any_cast<TKnownDevice>(&a.object)) removeKnown(*known);
  });
  router.setYes(62, [this](TAnswer&) { clearAll(); });
  // 65 and 66 start the same search and differ only in the rider.
  router.setYes(65, [this](TAnswer&) { searchCyclingPowerOnly(1); });
  router.setYes(66, [this](TAnswer&) { searchCyclingPowerOnly(2); });
}

void TDeviceRelease::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(55, [this] {
    // The flag is read and lowered in one step before the deletion starts, so one click deletes
    // once, even if the deletion fails.
    if (doDeleteDevice.exchange(false)) deleteDeviceOfGridRow(doDeleteDeviceRow);
  });
}
