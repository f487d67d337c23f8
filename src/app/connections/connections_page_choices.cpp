// The choices a rider makes on the Rider tab and its Extra tab: the slot
// boxes, the rider-active boxes with the rule that keeps riders of different
// sports apart, Auto Lap, sport type, level, focus, the cadence combos and
// the Extra tab's boxes.

#include "app/connections/connections_page.h"

#include "app/connections/device_slots.h"
#include "app/connections/profile_values.h"
#include "app/shell/answer_router.h"
#include "foundation/date_time.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "ui/logical_geometry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// "QCheckBox 'Heartbeat (BPM)'": a sender as the log names it.
QString textForm(const QWidget* w) {
  if (!w) return QStringLiteral("nil");
  QString caption;
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) caption = b->text();
  return QString::fromLatin1(w->metaObject()->className()) + " '" + caption + "'";
}

// Rider 1 or 2 of a control's name ending in its rider's digit; 0: none.
int riderOf(const QString& name) {
  // The suffix "1II" or "2II" marks a second slot of the same rider, so it is tested beside the
  // plain digit. Names that carry the digit elsewhere, such as "iWizardRider1Check", give 0.
  if (name.endsWith('1') || name.endsWith("1II")) return 1;
  if (name.endsWith('2') || name.endsWith("2II")) return 2;
  return 0;
}

}  // namespace

// ---- slot boxes ------------------------------------------------------------------------

void TConnectionsPage::cbConnectionsBPM1Change(const QString& sender) {
  // An empty sender means a call that no control caused. It is logged as "nil", leaves the page
  // unchanged and refreshes the mirror of both riders.
  const QWidget* box = sender.isEmpty() ? nullptr : control(sender);
  mlog::info("cbConnectionsBPM1Change " + textForm(box));
  if (hooks_.enableReconnectRemoveButtons) hooks_.enableReconnectRemoveButtons();
  const int r = riderOf(sender);
  const bool firstSlot = r > 0 && !sender.endsWith("II");
  // Only a first slot of a rider whose active box is ticked restarts the search. Second slots
  // (names ending in "II"), inactive riders and calls made while skipRestartPreBLESearch is set
  // leave the running search alone.
  if (firstSlot && parts_.checkBoxes.getCurrentState("cbConnectionsRider" + QString::number(r)) &&
      !parts_.checkBoxes.skipRestartPreBLESearch && hooks_.restartPreBLESearch)
    hooks_.restartPreBLESearch("cbConnectionsBPM1Change " + textForm(box));
  if (hooks_.stopReconnectAll) hooks_.stopReconnectAll();
  if (hooks_.disconnectUncheckedDevices) hooks_.disconnectUncheckedDevices(sender);
  if (!sender.isEmpty()) markChanged();
  // With a rider known, just the box that changed is copied. A sender without a rider digit still
  // reaches the other branch, where its empty argument copies every mirrored slot of both riders.
  if (r > 0) {
    mirrorReconnectSome(r, sender);
  } else {
    mirrorReconnectSome(1, {});
    mirrorReconnectSome(2, {});
  }
}

// The "Reconnect Some" panel mirrors the slot boxes of a rider.
void TConnectionsPage::mirrorReconnectSome(int r, const QString& sender) {
  const QString N = QString::number(r);
  const auto state = [&](TSlotKind kind) {
    return parts_.checkBoxes.getCurrentState(TDeviceSlots::controls(r, kind).checkBox);
  };
  // An empty sender matches each slot kind; otherwise only the kind whose box sent the change
  // matches, and a sender that is no slot box copies nothing.
  const auto is = [&](TSlotKind kind) {
    return sender.isEmpty() || sender == TDeviceSlots::controls(r, kind).checkBox;
  };
  if (is(TSlotKind::bpm)) parts_.checkBoxes.addNewElementStatus("cbRSBPM" + N, state(TSlotKind::bpm));
  // Both cadence slots share one mirrored box, so a change of either must look at both. Unticking
  // the first while the second stays ticked gives false || true, and the shared box remains
  // ticked.
  if (is(TSlotKind::rpm) || is(TSlotKind::rpmII))
    parts_.checkBoxes.addNewElementStatus("cbRSRPM" + N, state(TSlotKind::rpm) || state(TSlotKind::rpmII));
  if (is(TSlotKind::power)) parts_.checkBoxes.addNewElementStatus("cbRSPower" + N, state(TSlotKind::power));
  if (is(TSlotKind::trainer))
    parts_.checkBoxes.addNewElementStatus("cbRSTrainer" + N, state(TSlotKind::trainer));
}

// ---- rider-active boxes -------------------------------------------------------------------

void TConnectionsPage::cbConnectionsRider1Change(const QString& sender) {
  const QWidget* box = sender.isEmpty() ? nullptr : control(sender);
  // The two panel senders skip this wait; everything else, including the nested call further down,
  // goes through it.
  if (sender != "pConnections1" && sender != "pConnections2" && hooks_.waitForProcessNewDevice)
    hooks_.waitForProcessNewDevice(sender.isEmpty() ? QStringLiteral("cbConnectionsChange")
                                                    : "cbConnectionsChange " + textForm(box));
  for (int r : {1, 2}) {
    const QString N = QString::number(r);
    // The body runs only for the rider whose own box or wizard check sent the change. Other
    // senders skip it and go straight to the sport rule and the refresh below.
    if (sender != "cbConnectionsRider" + N && sender != "iWizardRider" + N + "Check") continue;
    if (r == 2 && hooks_.rearrangeConnections) hooks_.rearrangeConnections();
    setEnabled("eConnectionsRider" + N, true);
    for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::rpm, TSlotKind::rpmII,
                           TSlotKind::bpm}) {
      const TSlotControls c = TDeviceSlots::controls(r, kind);
      const auto* combo = qobject_cast<const QComboBox*>(control(c.combo));
      // A combo is usable when it has something to choose or when its slot already names a device,
      // so a known device stays reachable even with an empty list.
      bool enabled = (combo && combo->count() > 0) || labelShowsDevice(c.nameLabel);
      // The second power meter is not in the list of kinds above, so its label is taken into
      // account here: a device known only there also enables the power combo.
      if (kind == TSlotKind::power)
        enabled = enabled || labelShowsDevice(TDeviceSlots::controls(r, TSlotKind::powerII).nameLabel);
      setEnabled(c.combo, enabled);
    }
    const bool ticked = parts_.checkBoxes.getCurrentState("cbConnectionsRider" + N);
    if (ticked && hooks_.checkDeviceUsage) hooks_.checkDeviceUsage(r, true);
    parts_.checkBoxes.addNewElementStatus("cbRSRider" + N, ticked);
  }
  // Two riders of sports that do not go together never ride at once.
  TRider* r1 = rider(0);
  TRider* r2 = rider(1);
  const bool phone = hooks_.phoneMode && hooks_.phoneMode();
  // The sports come from the type combos rather than from the riders, so a choice that is not
  // saved yet already counts. The rule needs a rider in both panels and both boxes ticked.
  if (r1 && r2 && parts_.checkBoxes.getCurrentState("cbConnectionsRider1") &&
      parts_.checkBoxes.getCurrentState("cbConnectionsRider2") &&
      !TProfileValues::compatibleRiders(TProfileValues::typeValue(panels_[0].type->currentIndex()),
                                        TProfileValues::typeValue(panels_[1].type->currentIndex()),
                                        phone)) {
    // The box that was just ticked wins: a tick for rider 1 removes rider 2. Any other sender,
    // rider 2's box included, removes rider 1.
    const QString other = sender == "cbConnectionsRider1" || sender == "iWizardRider1Check" ? "2" : "1";
    parts_.checkBoxes.addNewElementUnchecked("cbConnectionsRider" + other);
    parts_.checkBoxes.addNewElementUnchecked("cbRSRider" + other);
    if (auto* widget = qobject_cast<QCheckBox*>(control("cbConnectionsRider" + other))) {
      // Without the blocker setChecked would emit its signals and could enter this handler again
      // with the unticked box as sender.
      const QSignalBlocker blocker(widget);
      widget->setChecked(false);
    }
    // "cbRSRider1" matches no rider in the loop and does not count as a user action, so the nested
    // call only refreshes. It relies on getCurrentState already reporting the untick, or the rule
    // would apply again. The page is therefore marked changed separately.
    cbConnectionsRider1Change("cbRSRider1");
    markChanged();
  }
  if (hooks_.enableReconnectRemoveButtons) hooks_.enableReconnectRemoveButtons();
  // Holds 0 while a rider is ticked in the "Reconnect Some" panel, otherwise the time of this
  // call. Each further call with none ticked moves that time forward.
  startPreBLESearchEmpty = parts_.checkBoxes.getCurrentState("cbRSRider1") ||
                                   parts_.checkBoxes.getCurrentState("cbRSRider2")
                               ? 0
                               : TDateTimeUtils::now();
  if (hooks_.clearBPMGrid) hooks_.clearBPMGrid();
  // These senders are refreshes by the program. They must neither restart the search nor enable
  // Save, and the same holds before the form is finished and while a rider is being displayed.
  const bool fromUser = !sender.isEmpty() && !sender.startsWith("btWizardConfigureRider") &&
                        sender != "tiConnections" && sender != "cbRSRider1";
  if (fromUser && parts_.save.finishedFormActivated && !inDisplayRider_) {
    if (hooks_.restartPreBLESearch) hooks_.restartPreBLESearch("cbConnectionsRider1Change " + textForm(box));
    markChanged();
  }
  if (hooks_.configureRiderDisplay) hooks_.configureRiderDisplay();
}

// ---- Auto Lap, sport type, level, focus ---------------------------------------------------

void TConnectionsPage::cbConnectionsAutoLapChange(int r, const QString& sender) {
  if (!sender.isEmpty() && !inDisplayRider_) markChanged();
  const QString N = QString::number(r);
  // The manual lap button is offered only while Auto Lap is off, so the value is the opposite of
  // the box.
  const bool lap = !panels_[size_t(r - 1)].autoLap->isChecked();
  TGeometryStore& s = parts_.store;
  const QString play = "btRider" + N + "Play", lapButton = "btLap" + N;
  s.setVisible(lapButton, lap);
  if (hooks_.inCompressedView && hooks_.inCompressedView()) {
    const QString minus = "btWattMinus" + N;
    // The space left between the minus and plus buttons is shared out evenly. With a panel of 300,
    // minus and plus of 40 each, play of 60 and lap of 40, free is 160 and each of the three gaps
    // is (160 - 40) / 3 = 40. With minus at 0, play lands at 80 and lap at 180. Without lap, play
    // gets 80 on either side and lands at 120.
    const float free = s.width("pRider" + N) - s.width(minus) - s.width("btWattPlus" + N) - s.width(play);
    const float start = s.x(minus) + s.width(minus);
    const float playX = lap ? start + (free - s.width(lapButton)) / 3 : start + free / 2;
    s.setX(play, playX);
    s.setX(lapButton, playX + s.width(play) + (free - s.width(lapButton)) / 3);
  } else {
    s.setX(play, lap ? 78 : 109);
    s.setX(lapButton, 138);
  }
}

// The speed calculators are set up again for any sender, but the slot changes below need a type
// combo whose name ends in its rider's digit.
void TConnectionsPage::cbConnectionsRiderType1Change(const QString& sender) {
  if (!inDisplayRider_) markChanged();
  if (hooks_.initSpeedCalculators) hooks_.initSpeedCalculators();
  const int r = riderOf(sender);
  if (r == 0 || !sender.startsWith("cbConnectionsRiderType")) return;
  const QString N = QString::number(r);
  const int index = panels_[size_t(r - 1)].type->currentIndex();
  setRunModeFields(index == TProfileValues::kRunIndex, r == 1);
  const TSlotControls power = TDeviceSlots::controls(r, TSlotKind::power);
  const TSlotControls trainer = TDeviceSlots::controls(r, TSlotKind::trainer);
  // Restyling posts the caption together with the style, so the current caption is read first and
  // kept; "Search New" is only the fallback for an empty one.
  const auto style = [&](const TSlotControls& c, bool pink) {
    const QString text = parts_.labels.getCurrentText(c.reconnectButton);
    parts_.labels.addNewElementWithStyle(c.reconnectButton,
                                         text.isEmpty() ? translation::get(1158, "Search New") : text,
                                         TFontStyles{pink, false, false, false},
                                         pink ? "ButtonCStyle_Pink" : "ButtonCStyle_Black");
  };
  if (!TProfileValues::usesNoTrainer(index)) {
    // The trainer slot is usable again; the slot buttons follow the devices.
    for (const QString& name : {trainer.checkBox, trainer.combo, trainer.removeButton, trainer.reconnectButton})
      setEnabled(name, true);
    // The tick is posted back as it was; the third value follows whether the slot's label shows a
    // device.
    parts_.checkBoxes.addNewElementStatus2(trainer.checkBox,
                                           parts_.checkBoxes.getCurrentState(trainer.checkBox),
                                           labelShowsDevice(trainer.nameLabel));
    if (hooks_.enableReconnectRemoveButtons) hooks_.enableReconnectRemoveButtons();
    style(power, false);
    return;
  }
  disableTrainerSlot(r == 1);
  // A visible "more" button is handled as if it had been clicked, after the trainer slot has been
  // disabled.
  if (parts_.store.visible("btConnectionsMore" + N)) btConnectionsMore1Click(r);
  style(power, true);
  style(trainer, false);
}

// The text decides, in any letter case: "My Switch" turns the gear on, and a text without the
// word, or an empty one, turns it off for that slot.
void TConnectionsPage::eConnectionsRPMExit(int r, bool second) {
  const TSlotControls c = TDeviceSlots::controls(r, second ? TSlotKind::rpmII : TSlotKind::rpm);
  const auto* combo = qobject_cast<const QComboBox*>(control(c.combo));
  if (!combo || !hooks_.setSwitchGear) return;
  hooks_.setSwitchGear(r, second, combo->currentText().toLower().contains("switch"));
}

// ---- Extra tab --------------------------------------------------------------------------

void TConnectionsPage::cbConnectionsRenewWattChange(const QString& sender) {
  if (sender.isEmpty()) return;
  const auto* box = qobject_cast<const QCheckBox*>(control("cbConnectionsRenewWatt"));
  // The question comes after the box is already ticked. Code 91 ties it to registerAnswers, where
  // No takes the tick back; unticking asks nothing.
  if (box && box->isChecked() && hooks_.showQuestion)
    hooks_.showQuestion(
        translation::get(3109,
                         "You can connect some trainer (e.g. Elite Suito or all Wahoo-Trainer) with "
                         "the powermeter by ANT+ in the provider-app.|This means there is a hardware "
                         "powermatch taken place.|This is much more accurate as a software powermatch "
                         "by the app.|Should we really activate the Software-RuzedOzavo?"),
        91, 91);
  markChanged();
}

// There is no sender to test here, so every call marks the page changed.
void TConnectionsPage::cbConnectionsSecondPowerDeviceChange() {
  markChanged();
  if (hooks_.updateSearchNewVisibility) hooks_.updateSearchNewVisibility();
}

// An empty sender still hands the box's state to the hook but does not mark the page changed.
void TConnectionsPage::cbConnectionsOverwriteDTChange(const QString& sender) {
  if (!sender.isEmpty()) markChanged();
  const auto* box = qobject_cast<const QCheckBox*>(control("cbConnectionsOverwriteDT"));
  if (box && hooks_.setOverwriteDeviceType) hooks_.setOverwriteDeviceType(box->isChecked());
}

// A box that is not found counts as off.
void TConnectionsPage::cbConnectionsMoreLogsChange() {
  const auto* box = qobject_cast<const QCheckBox*>(control("cbConnectionsMoreLogs"));
  const bool on = box && box->isChecked();
  mlog::info(QString("Activate cbConnectionsMoreLogs: ") + (on ? "true" : "false"));
  if (hooks_.setLogMoreInfos) hooks_.setLogMoreInfos(on);
  // A support case wants the whole lines from now on.
  mlog::fullLength = true;
}

void TConnectionsPage::registerAnswers(TAnswerRouter& router) {
  // The software power match stays on with Yes; No takes it back.
  router.setYes(91, [](TAnswer&) {});
  // The handlers keep a pointer to the page, so it must outlive their use by the router.
  router.setNoByYesCode(91, [this](TAnswer&) {
    if (auto* box = qobject_cast<QCheckBox*>(control("cbConnectionsRenewWatt"))) {
      // The blocked signal means the box's own handler does not run, so the stored value has to be
      // changed here as well; otherwise the next save would write RenewWatt as true.
      const QSignalBlocker blocker(box);
      box->setChecked(false);
      // The boxes are read, changed and written back as one set, which leaves the other two as
      // they are.
      TExtraBoxes extra = parts_.values.extra();
      extra.renewWatt = false;
      parts_.values.setExtra(extra);
    }
    markChanged();
  });
  // Code 117 belongs to the weight and height question raised by the save; Yes needs no action.
  router.setYes(117, [](TAnswer&) {});
}
