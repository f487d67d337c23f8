/*
 * Asks, in a panel laid over the page, what kind of device a slot should search for, and turns the
 * pressed button into search flags and a started search. A slot kind and rider come in through
 * showForSlot, which either opens the panel or sets the flags itself and returns false. Opening
 * stores the context, the rider and the texts, and render places them with the figures from
 * layout. A click reads that stored state again, so the context must stay unchanged between
 * opening and choosing. The flags live in objects shared with the search, and searchSlot starts it
 * once they are set.
 */
#include "app/connections/sensor_selector.h"

#include "app/connections/ble_search_state.h"
#include "app/connections/panel_controls.h"
#include "app/connections/reconnect.h"
#include "app/connections/search_new.h"
#include "devices/ble_log.h"
#include "devices/device_list.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Texts by number; "|" is a line break in buttons and labels.
QString trLines(int id, const char* text) {
  return translation::get(id, QString::fromUtf8(text)).replace('|', "\r\n");
}

// The question: "|" a break, one break in front of a short text.
QString questionText(int id, const char* text) {
  // Length and break count are taken before the replacement, because each "|" grows to two
  // characters. The powermeter question has one "|" and is under 200 characters, so it gets the
  // leading break.
  QString q = translation::get(id, QString::fromUtf8(text));
  const bool shortText = q.size() < 200 && q.count('|') <= 2;
  q.replace('|', "\r\n");
  return shortText ? "\r\n" + q : q;
}

using TChoice = TSensorSelectorTexts::TChoice;

// The third value marks the choice as visible. A choice that is off still takes its row and shows
// its label, so the user sees that it exists.
TChoice choice(QString text, QString label, bool enabled = true) {
  return {std::move(text), std::move(label), true, enabled};
}

// Shared by the cadence and the powermeter question, which both look it up under number 7474.
const char* const kSpeedLabel =
    "you have no powermeter but a speed sensor|you cannot ride a gpx-route in the dynamic duration mode and "
    "upload the course data to Strava&Co without a powermeter";
const char* const kFtmsHeartRateLabel =
    "If you have an FTMS-enabled roller trainer, you may connect the heart rate monitor to it via ANT+|and "
    "this will then be passed through via BluetoothLE-FTMS (e.g. Zwft Hub)";

}  // namespace

// The count decides how many rows layout makes room for, so it includes visible choices that are
// disabled.
int TSensorSelectorTexts::visibleCount() const {
  int n = 0;
  for (const TChoice& c : choices) n += c.visible ? 1 : 0;
  return n;
}

// ---- what each context shows ------------------------------------------------------------

TSensorSelectorTexts TfSensorSelector::translate(int context, bool flag, int storedKind) {
  // The meaning of flag depends on the context: for 0 and 3 it picks the label beside the cadence
  // button, for 4 and 5 it enables the FTMS choice, and the others ignore it. storedKind matters
  // only for 0 and 3, where -1 matches no choice and leaves all six enabled.
  TSensorSelectorTexts t;
  auto& c = t.choices;
  switch (context) {
    case 0:
    case 3:
      t.question = questionText(3123, "What kind of sensor should we search for?");
      // A choice that searches what the rider's other cadence slot holds is off.
      c[0] = choice(trLines(1735, "Cadence"),
                    flag ? trLines(3016, "Your Powermeter is getting the RPM also, do you really want a dedicated RPM "
                                    "device?")
                         : trLines(7464, "get the cadence and/or the speed"),
                    storedKind != 0);
      c[1] = choice(trLines(1750, "Speed-Sensor"), trLines(7474, kSpeedLabel), storedKind != 1);
      c[2] = choice(trLines(1736, "Core Body Temperature"), trLines(7465, "Measure the body temperatur during your training"),
                    storedKind != 2);
      c[3] = choice(trLines(1792, "Shimano Di2"),
                    trLines(7504, "newer generations of Shimano Di2 drivetrain can interact with the app"),
                    storedKind != 4);
      c[4] = choice(trLines(1807, "Muscle Oxygen"),
                    trLines(7509, "Muscle-Oxygen-Sensor (e.g. Train.Red/Moxy) to measure the muscle oxygen "
                             "saturation (SmO²)"),
                    storedKind != 5);
      // The stored kinds do not follow the button order: the remote is button 6 but kind 3, Di2 is
      // button 4 but kind 4, and muscle oxygen is button 5 and kind 5. Moving a choice therefore
      // means changing kChoice in btSensorTypClick as well, not just this list.
      c[5] = choice(trLines(1803, "RemoteClick"), trLines(7507, "RemoteClick|please click once to enable the virtual gear-shifter"),
                    storedKind != 3);
      break;
    case 1:
      t.question = questionText(3071, "Please define the type of trainer-bike/turbo-trainer you use");
      c[0] = choice(trLines(1744, "Wahoo KICKR >=V6/KICKR Bike >=V2"), trLines(7466, "starting 2022 the FTMS-Protocol has to be used"));
      c[1] = choice(trLines(1745, "Wahoo KICKR <=V5/KICKR Bike V1"), trLines(7467, "until 2021 we use a Wahoo-Protocol"));
      c[2] = choice(trLines(1746, "Wahoo KICKR Core/Snap, BKool"), trLines(7468, "also here we use a Wahoo-Protocol"));
      c[3] = choice(trLines(1747, "Elite, Zwift Hub, JetBlack, FTMS"), trLines(7469, "here we are using the FTMS-protocol"));
      c[4] = choice(trLines(1748, "Tacx, Saris, CycleOps, Dare2Ride, Xplova, Stages, Zycle, Cycplus, Magene, ..."),
                    trLines(7470, "misc protocols"));
      c[5] = choice(trLines(1749, "Spinning-Bike with Power-Info at the bike"), trLines(7471, "resistance is controlled on the bike"));
      break;
    case 2:
      t.question = questionText(3124, "What type of powermeter are you using?|If it won´t work with CyclingPower "
                                      "please check with FitnessMachine additional.");
      c[0] = choice(trLines(1464, "Standard (CyclingPower)"),
                    trLines(7472, "Pedal/crank/hub power meter on the bike or trainer|(the most powermeter are using "
                             "the BLE-CyclingPower-Protocol)"));
      c[1] = choice(trLines(1465, "FTMS (FitnessMachine)"),
                    trLines(7473, "FTMS power meter, as typically found on spinning bikes|(some powermeter are using "
                             "the BLE-FitnessMachine-Protocol)"));
      c[2] = choice(trLines(1750, "Speedsensor"), trLines(7474, kSpeedLabel));
      break;
    case 4:
    case 5: {
      // Context 5 is context 4 without ANT+; both explain FTMS the same way.
      t.question = questionText(3123, "What kind of sensor should we search for?");
      c[0] = choice(trLines(1754, "Heartrate-Sensor BluetoothLE (BLE)"),
                    trLines(7475, "If the sensor is not found, please check if it supports BluetoothLE (BLE) at all"));
      // Built before the branch because its position differs: button 2 in context 5, button 3 in
      // context 4. btSensorTypClick relies on exactly these positions.
      const TChoice ftms = choice(trLines(1757, "Heartrate via FTMS"), trLines(7477, kFtmsHeartRateLabel), flag);
      if (context == 5) {
        c[1] = ftms;
        break;
      }
      c[1] = choice(trLines(1755, "Heartrate-Sensor ANT+"), trLines(7476, "An ANT+ USB stick is required to connect to ANT+"));
      c[2] = ftms;
      break;
    }
    case 6:
      t.question = questionText(3133, "What type of treadmill you are using?");
      c[0] = choice(trLines(1776, "Treadmill (FTMS)"),
                    trLines(7501, "Spindora controls the Treadmill-Pace for structured workouts"));
      c[1] = choice(trLines(1777, "Treadmill (FTMS: R)"),
                    trLines(7502, "Spindora get the pace and the grade from the Treadmill but you control it onn the "
                             "Treadmill"));
      break;
    // An unknown context leaves the question empty and sets no choice.
    default: break;
  }
  return t;
}

TSensorSelectorLayout TfSensorSelector::layout(float tabHeight, float tabWidth, int visibleButtons) {
  TSensorSelectorLayout l;
  // At least one row is assumed, so an empty set of choices still gives a usable panel size.
  const int b = std::max(visibleButtons, 1);
  float a = 160 + 60.0f * b;
  // 160 is the fixed part and 60 the share of each button. Six choices give 160 + 360 = 520, and
  // with five gaps of 30 the panel needs 670; only a lower tab squeezes the gaps. The test for b >
  // 1 also keeps the division by b - 1 away from zero.
  if (b > 1 && tabHeight < (b - 1) * 30 + a) {
    l.gap = (tabHeight - a) / (b - 1);
    // Smaller buttons make room; they never get lower than 20.
    while (l.gap < 8 && l.buttonHeight - 5 >= 20) {
      l.buttonHeight -= 5;
      a -= 5.0f * b;
      l.gap = (tabHeight - a) / (b - 1);
    }
  }
  // After squeezing, this comes out as the tab height itself, since the gap was derived from it,
  // and the panel then starts at 0.
  l.panelHeight = (b - 1) * l.gap + a;
  l.panelWidth = 0.9f * tabWidth;
  l.panelX = (tabWidth - l.panelWidth) / 2;
  // The clamp keeps the top edge on the page: a single choice needs 220, so a tab of 200 would
  // otherwise give -10.
  l.panelY = std::max(0.0f, (tabHeight - l.panelHeight) / 2);
  float y = kFirstButtonY;
  // All six entries are filled. Rows beyond the last visible one repeat its position, so with two
  // choices entries 3 to 6 equal entry 2.
  for (int i = 0; i < 6; ++i) {
    l.y[size_t(i)] = y;
    if (i < b - 1) y += l.buttonHeight + l.gap;
  }
  l.memoWidth = l.panelWidth - 2 * kMemoX;
  // Button, label and three margins of buttonX add up to the panel width. A tab 1000 wide gives a
  // panel of 900 and buttons of 360, leaving 540 less the three margins for the label.
  l.buttonWidth = 0.4f * l.panelWidth;
  l.labelWidth = l.panelWidth - l.buttonWidth - 3 * l.buttonX;
  l.labelX = l.buttonWidth + 2 * l.buttonX;
  l.cancelY = l.panelHeight - kCancelHeight - 10;
  l.cancelX = l.panelWidth - l.buttonX - kCancelWidth;
  return l;
}

// ---- the window ---------------------------------------------------------------------------------

TfSensorSelector::TfSensorSelector(QWidget* background, TGeometryStore& store, TGeometryAdapter& adapter,
                                   TReconnectCore& core, TSensorSelectorHooks hooks)
    : store_(store), adapter_(adapter), core_(core), hooks_(std::move(hooks)) {
  build(background);
}

TfSensorSelector::~TfSensorSelector() = default;

void TfSensorSelector::build(QWidget* background) {
  panel_ = new QWidget(background);
  panel_->setObjectName(kPanel);
  panel_->setAutoFillBackground(true);
  // It lies over the page: the look paints it in the pages' colour, so its
  // texts (the look's text colour) stay readable.
  panel_->setAttribute(Qt::WA_StyledBackground);
  adapter_.bind(kPanel, panel_);
  // Hidden until showSensorSelector; the store, not the widget, is told, as for every later change
  // of visibility here.
  store_.setVisible(kPanel, false);
  store_.setParent(kPanel, "rBackground");
  // Collects the controls as they are created, so that the loop at the end can bind each one by
  // its object name and hang it under the panel in the store.
  std::vector<QWidget*> made;
  // The question reads as a centred memo without scroll bars.
  question_ = makeNamedControl<QLabel>(panel_, "mSensorQuestion", made);
  question_->setWordWrap(true);
  // Plain text stops QLabel from guessing at rich text, so characters such as "<" or "&" in a
  // translation appear as written.
  question_->setTextFormat(Qt::PlainText);
  question_->setAlignment(Qt::AlignCenter);
  for (int i = 0; i < 6; ++i) {
    const QString n = QString::number(i + 1);
    buttons_[size_t(i)] = makeNamedControl<QPushButton>(panel_, "btSensorTyp" + n, made);
    labels_[size_t(i)] = makeNamedControl<QLabel>(panel_, "lSensorTyp" + n, made);
    labels_[size_t(i)]->setWordWrap(true);
    labels_[size_t(i)]->setTextFormat(Qt::PlainText);
    // The index is captured by value and passed on counted from 1, matching the object names. The
    // panel is the connection's context, so the connection ends with the panel; this object has to
    // exist as long as the buttons can be clicked.
    QObject::connect(buttons_[size_t(i)], &QPushButton::clicked, panel_, [this, i] { btSensorTypClick(i + 1); });
  }
  cancel_ = makeNamedControl<QPushButton>(panel_, "btSensorSelectorCancel", made);
  QObject::connect(cancel_, &QPushButton::clicked, panel_, [this] { btSensorSelectorCancelClick(); });
  for (QWidget* w : made) {
    adapter_.bind(w->objectName(), w);
    store_.setParent(w->objectName(), kPanel);
  }
}

void TfSensorSelector::render() {
  // Trimming removes the leading break that questionText adds; the label's centred alignment
  // positions the text instead.
  question_->setText(texts_.question.trimmed());
  cancel_->setText(translation::get(1002, "Cancel"));
  // Without the hook a page of 1366 by 768 is assumed.
  const QSizeF size = hooks_.logicalSize ? hooks_.logicalSize() : QSizeF(1366, 768);
  const TSensorSelectorLayout l = layout(float(size.height()), float(size.width()), texts_.visibleCount());
  store_.setRect(kPanel, {l.panelX, l.panelY, l.panelWidth, l.panelHeight});
  store_.setRect("mSensorQuestion", {kMemoX, kMemoY, l.memoWidth, kMemoHeight});
  int shown = 0;
  for (size_t i = 0; i < 6; ++i) {
    const TSensorSelectorTexts::TChoice& c = texts_.choices[i];
    const QString n = QString::number(i + 1);
    buttons_[i]->setText(c.text);
    buttons_[i]->setEnabled(c.enabled);
    labels_[i]->setText(c.label);
    // Visible choices take the next free row; a hidden one is parked on the row of the last shown
    // choice, or on the first row if none came before it. The count must go up only after the row
    // is read.
    const float y = l.y[size_t(c.visible ? shown : std::max(shown - 1, 0))];
    if (c.visible) ++shown;
    store_.setRect("btSensorTyp" + n, {l.buttonX, y, l.buttonWidth, l.buttonHeight});
    store_.setRect("lSensorTyp" + n, {l.labelX, y, l.labelWidth, l.buttonHeight});
    store_.setVisible("btSensorTyp" + n, c.visible);
    store_.setVisible("lSensorTyp" + n, c.visible);
  }
  store_.setRect("btSensorSelectorCancel", {l.cancelX, l.cancelY, kCancelWidth, kCancelHeight});
  store_.setVisible("mSensorQuestion", true);
  store_.setVisible("btSensorSelectorCancel", true);
}

// Returns true when the question was opened and the search waits for a click. False means the
// flags are already set and no question is needed.
bool TfSensorSelector::showForSlot(int kind, int rider) {
  const bool one = rider == 1;
  switch (kind) {
    case 0:
      // The caption of the power slot's check box tells whether the powermeter delivers RPM too;
      // if so, the cadence button gets the label that asks whether a separate device is wanted.
      showSensorSelector(0, core_.labels.getCurrentText(TDeviceSlots::controls(rider, TSlotKind::power).checkBox)
                                .contains("RPM"),
                         one);
      return true;
    case 2: {
      // Without the hook the sport counts as 1, so the powermeter question is asked.
      const int sport = hooks_.sportIndex ? hooks_.sportIndex(rider) : 1;
      if (sport < 3) {
        showSensorSelector(2, false, one);
        return true;
      }
      // Other sports read a fitness machine's power.
      core_.state.searchFitnessMachinePowerMeter = true;
      // The other power and trainer searches are switched off, leaving the fitness machine as the
      // one set here.
      core_.state.searchCyclingPWPowerMeter = core_.state.searchFTMSTrainer = core_.state.searchOtherTrainer = false;
      core_.manager.searchWahooTrainer = false;
      return false;
    }
    case 5:
      // With a receiver the heart rate may come over ANT+ too.
      showSensorSelector(core_.ant ? 4 : 5, trainerOffersFtms(), one);
      return true;
    // The remaining kinds are used directly as the context, for example 1 for the trainer
    // question.
    default: showSensorSelector(kind, false, one); return true;
  }
}

void TfSensorSelector::showSensorSelector(int context, bool flag, bool riderOne) {
  // Context and rider are stored before translate runs, because storedCadenceKind looks up the
  // label of the current rider.
  sensorType = context;
  isRider1 = riderOne;
  // Has to be read before showBackground, which would make the answer true each time. It records
  // whether the background was opened just for this question, and close uses it to restore the
  // earlier view. Without the hook it counts as not visible.
  hideBackground = !(hooks_.backgroundVisible && hooks_.backgroundVisible());
  texts_ = translate(context, flag, storedCadenceKind(context));
  render();
  if (!hideBackground && hooks_.showConnectionsPanel) hooks_.showConnectionsPanel(false);
  if (hooks_.showBackground) hooks_.showBackground();
  store_.setVisible(kPanel, true);
  store_.bringToFront("rBackground");
  open_ = true;
  // Comes after the visibility and open_ have changed, so the relayout works with the new state;
  // close keeps the same order.
  if (hooks_.relayout) hooks_.relayout();
  mlog::info("showSensorSelector: done");
}

// Mirrors the opening: a background shown only for the question is hidden again, otherwise the
// connections panel that had to give way returns. The context, rider and texts are kept, which
// btSensorTypClick depends on.
void TfSensorSelector::close() {
  if (hideBackground) {
    if (hooks_.hideBackground) hooks_.hideBackground();
  } else if (hooks_.showConnectionsPanel) {
    hooks_.showConnectionsPanel(true);
  }
  store_.setVisible(kPanel, false);
  open_ = false;
  if (hooks_.relayout) hooks_.relayout();
}

void TfSensorSelector::btSensorSelectorCancelClick() { close(); }

// ---- the choices -------------------------------------------------------------------------------

int TfSensorSelector::storedCadenceKind(int context) const {
  if (context != 0 && context != 3) return -1;
  // Looks at the opposite slot: context 0 fills rpm and so checks rpmII, context 3 the reverse.
  // This keeps both slots from being offered the same kind.
  const TSlotKind other = context == 0 ? TSlotKind::rpmII : TSlotKind::rpm;
  const QString label = core_.label(rider(), other);
  if (label.isEmpty()) return -1;
  // Held until the return, because the device pointer belongs to the list and is read afterwards.
  auto lock = core_.devices.lock();
  const TDevice* d = core_.devices.getDevice(TDeviceType::RPM, TDeviceList::parseDeviceIdentifier(label), true);
  return d ? d->getRPMDeviceType() : -1;
}

bool TfSensorSelector::trainerOffersFtms() const {
  const QString label = core_.label(rider(), TSlotKind::trainer);
  if (label.isEmpty()) return false;
  auto lock = core_.devices.lock();
  const TDevice* d = core_.devices.getDevice(TDeviceType::TRAINER, TDeviceList::parseDeviceIdentifier(label), true);
  // For rider 2 a trainer that merely offers its power over FTMS is enough; rider 1 needs the
  // standard trainer service.
  return d && (d->hasTrainerServiceStandard || (!isRider1 && d->hasPowerReadServiceFTMS));
}

void TfSensorSelector::searchSlot(int r, TSlotKind kind) {
  // Runs before the search target changes. The search itself starts with the last call, so callers
  // set their flags before coming here.
  if (core_.hooks.pressSaveIfEnabled) core_.hooks.pressSaveIfEnabled();
  const TSlotControls c = TDeviceSlots::controls(r, kind);
  core_.search.searchFor = c.searchFor;
  if (core_.search.view.setChoice) core_.search.view.setChoice(c.searchFor);
  core_.search.btConnectionsSearchNewClick(c.reconnectButton);
}

// Sets every cadence-slot flag from one number, so a previous choice cannot linger. The value 2 is
// not used: cadence and speed sensors share the search of 1.
void TfSensorSelector::cadenceFlags(int chosen) {
  TBleSearchState& s = core_.state;
  s.searchRPM = chosen == 1;
  s.searchCore = chosen == 3;
  s.searchShimano = chosen == 4;
  s.searchTrainRed = s.searchMoxy = chosen == 5;
  core_.manager.searchZwiftClick = chosen == 6;
}

// The Wahoo flag lives in the Bluetooth manager, the other two in the search state; setting all
// three together keeps them consistent.
void TfSensorSelector::trainerFlags(bool ftms, bool wahoo, bool other) {
  core_.state.searchFTMSTrainer = ftms;
  core_.manager.searchWahooTrainer = wahoo;
  core_.state.searchOtherTrainer = other;
}

void TfSensorSelector::btSensorTypClick(int n) {
  // Checked before the panel closes, so a click on a disabled choice leaves the question open.
  if (n < 1 || n > 6 || !texts_.choices[size_t(n - 1)].enabled) return;
  TBleLog::info("btSensorTyp" + QString::number(n) + ": " + QString::number(sensorType));
  const int r = rider();
  TBleSearchState& s = core_.state;
  // Closing first restores the previous view before a search begins. sensorType survives it and
  // still selects the case below.
  close();
  switch (sensorType) {
    case 0:
    case 3: {
      // Buttons 1 and 2 search cadence or speed, 3 core, 4 Shimano, 5 SmO², 6 remotes.
      static constexpr int kChoice[] = {1, 1, 3, 4, 5, 6};
      if (n == 1) TBleLog::info("Search for RPM");
      cadenceFlags(kChoice[n - 1]);
      searchSlot(r, sensorType == 0 ? TSlotKind::rpm : TSlotKind::rpmII);
      break;
    }
    case 1: {
      static const char* const kLogs[] = {"Select search for Trainer FTMS (Wahoo)",
                                          "Select search for Trainer Wahoo-Trainer",
                                          "Select search for Trainer Wahoo-Trainer²", "Select search for FTMS-Trainer",
                                          "Select search for all Trainer",
                                          "Select search for FTMS- or Cycling-Powermeter"};
      // The table holds one entry per button of context 1 and must grow with them.
      TBleLog::info(kLogs[n - 1]);
      if (n == 6) {
        // The bike reads its own power: the rider's power slot searches.
        if (hooks_.openMoreSensors) hooks_.openMoreSensors(r);
        core_.manager.searchWahooTrainer = false;
        s.searchTreadmill = false;
        s.searchFitnessMachinePowerMeter = s.searchCyclingPWPowerMeter = true;
        searchSlot(r, TSlotKind::power);
        break;
      }
      s.searchFitnessMachinePowerMeter = s.searchCyclingPWPowerMeter = s.searchTreadmill = false;
      // Buttons 2 and 3 search Wahoo's own protocol, button 5 searches FTMS and the other
      // protocols together, and buttons 1 and 4 search FTMS alone.
      if (n == 2 || n == 3) trainerFlags(false, true, false);
      else if (n == 5) trainerFlags(true, false, true);
      else trainerFlags(true, false, false);
      searchSlot(r, TSlotKind::trainer);
      break;
    }
    case 2:
      if (n == 3) {
        // A speed sensor goes into the first free cadence slot.
        const TSlotKind slot = core_.label(r, TSlotKind::rpm).isEmpty() ? TSlotKind::rpm : TSlotKind::rpmII;
        cadenceFlags(1);
        searchSlot(r, slot);
        break;
      }
      TBleLog::info(n == 1 ? "Select search for CyclingPower-Powermeter" : "Select search for FitnessMachine-Powermeter");
      // Clears the trainer searches left from an earlier choice, so that the power slot looks for
      // just one of the two powermeter protocols.
      trainerFlags(false, false, false);
      s.searchCyclingPWPowerMeter = n == 1;
      s.searchFitnessMachinePowerMeter = n == 2;
      searchSlot(r, TSlotKind::power);
      break;
    case 4:
      if (n == 3) {
        heartRateViaFtms();
        break;
      }
      // 10: a Bluetooth belt, 11: an ANT+ belt; the slot's own search goes on.
      core_.reconnect->modalResultGiven = n == 1 ? 10 : 11;
      core_.reconnect->btConnectionsBPM1ReconnectClick(TDeviceSlots::controls(r, TSlotKind::bpm).reconnectButton);
      break;
    case 5:
      if (n == 1) {
        searchSlot(r, TSlotKind::bpm);
        break;
      }
      {
        const TControlId combo = TDeviceSlots::controls(r, TSlotKind::power).combo;
        const QString text = core_.labels.getCurrentText(combo);
        // The marker is appended once, whatever its case: "X" becomes "X ftms", while "X FTMS"
        // stays as it is. Saving is enabled either way.
        if (!text.contains("ftms", Qt::CaseInsensitive)) core_.labels.addNewElement(combo, text + " ftms");
        if (core_.hooks.enableConnectionsSave) core_.hooks.enableConnectionsSave();
      }
      break;
    case 6:
      // A treadmill that the app controls goes into the trainer slot; one that is only read goes
      // into the power slot, and openMoreSensors is called first.
      if (n == 1) {
        TBleLog::info("Select search for Treadmill FTMS (R+W)");
        trainerFlags(true, false, false);
        s.searchFitnessMachinePowerMeter = s.searchCyclingPWPowerMeter = false;
        s.searchTreadmill = true;
        searchSlot(r, TSlotKind::trainer);
      } else {
        TBleLog::info("Select search for FTMS-Treadmill (R)");
        if (hooks_.openMoreSensors) hooks_.openMoreSensors(r);
        core_.manager.searchWahooTrainer = false;
        s.searchCyclingPWPowerMeter = false;
        s.searchFitnessMachinePowerMeter = s.searchTreadmill = true;
        searchSlot(r, TSlotKind::power);
      }
      break;
    default: break;
  }
}

// The heart rate that an FTMS power meter or trainer passes through.
void TfSensorSelector::heartRateViaFtms() {
  const int r = rider();
  // Copies that outlive the lock: the device pointers are used only inside the block, the labels
  // are changed after it.
  QString id, description;
  {
    auto lock = core_.devices.lock();
    const auto stored = [&](TSlotKind kind, TDeviceType type) -> const TDevice* {
      const QString label = core_.label(r, kind);
      return label.isEmpty() ? nullptr
                             : core_.devices.getDevice(type, TDeviceList::parseDeviceIdentifier(label), true);
    };
    const TDevice* source = stored(TSlotKind::power, TDeviceType::POWER);
    // A power meter counts as a source only if it is read as a fitness machine; otherwise the
    // trainer is tried.
    if (source && !source->useFitnessMachine) source = nullptr;
    if (!source) source = stored(TSlotKind::trainer, TDeviceType::TRAINER);
    if (source) {
      id = source->getDeviceID();
      // The heart-rate entry shares the id of its source, since the same device sends both. An
      // existing entry is reused, so repeating the choice adds no duplicate.
      TDevice* hr = core_.devices.getDevice(TDeviceType::HEARTBEAT, id, true);
      if (!hr) hr = core_.devices.add(std::make_unique<TDevice>(TDeviceType::HEARTBEAT, id, source->rawDescription()));
      hr->useFitnessMachine = true;
      description = hr->getDeviceDescription();
    }
  }
  // Without a source the id stays empty and the heart-rate slot is left as it was; only the save
  // is enabled below.
  if (!id.isEmpty()) {
    const TSlotControls c = TDeviceSlots::controls(r, TSlotKind::bpm);
    core_.labels.addNewElement(c.nameLabel, id);
    core_.labels.addNewElement(c.combo, description);
    core_.boxes.addNewElementStatus2(c.checkBox, true, true);
    core_.reconnect->enableReconnectRemoveButtons();
  }
  if (core_.hooks.enableConnectionsSave) core_.hooks.enableConnectionsSave();
}
