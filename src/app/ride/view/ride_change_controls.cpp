/*
 * Wires the ride screen's controls, found by string id through lookup, to the ride's change
 * handlers, and paints them back from the ride state. A click arrives by a button's clicked signal
 * or, for other widgets and the rectangles around them, through eventFilter and the clicks map;
 * refresh() follows the action in both cases. The ride also calls refresh() through changesShown,
 * so found widgets are cached, and hints and pictures are compared before they are written. The
 * constructor wires first and paints last, because the overlays that paintRider fills are made
 * during the wiring.
 */
#include "app/ride/view/ride_change_controls.h"

#include "app/ride/view/ride_program.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "ui/logical_geometry.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// The order matters: the same index is used for kWattPictures and for the state's imageHints and
// imageShown, and paintRider treats 1 and 2 as the single steps. The words are also the ends of
// control ids, as in btRider1DoubleUp.
const char* const kImages[] = {"DoubleUp", "Up", "Down", "DoubleDown"};
// Pictures of the images: enabled, and the suffix of the disabled look.
const char* const kWattPictures[] = {"WattPP", "WattP", "WattM", "WattMM"};
// Kept in the order of state.quickButtons, since paintQuick reads both with one index.
const char* const kQuickIds[] = {"btQuickMinus1",  "btQuickPlus1",  "btQuickMinus10",
                                 "btQuickPlus10",  "btQuickMinus25", "btQuickPlus25",
                                 "btQuickMinus50", "btQuickPlus50"};
constexpr QRgb kPressedColour = 0xFF00FFFF;

// Riders count from 0 in the code and from 1 in control ids and hints, so n(0) gives "1".
QString n(int rider) { return QString::number(rider + 1); }

// "◉ left  ○ right" with the active side marked.
QString switchText(const QString& left, const QString& right, bool leftActive) {
  return QString(leftActive ? "◉ " : "○ ") + left + "   " + (leftActive ? "○ " : "◉ ") + right;
}

}  // namespace

TRideChangeControls::TRideChangeControls(TRideProgram& ride, TLookup lookup, TLinks links)
    : ride(ride), state(ride.state()), changes(ride.changes()), lookup(std::move(lookup)),
      links(std::move(links)) {
  connectControls();
  ride.changesShown = [this] { refresh(); };
  refresh();
}

// The callback captured this, so it is cleared before the object goes; otherwise the ride would
// call into a destroyed object. The ride must still exist at this point.
TRideChangeControls::~TRideChangeControls() { ride.changesShown = nullptr; }

void TRideChangeControls::onClick(const TControlId& id, const TControlId& rectangle,
                                  std::function<void()> action) {
  // The control must exist when the constructor runs. A missing one stays without a click action,
  // even though painting searches for it again later.
  QWidget* actor = control(id);
  if (!actor) return;
  auto run = [this, action] {
    action();
    refresh();
  };
  // Buttons turn mouse and keyboard input into clicked themselves. Other widgets have no such
  // signal, so their mouse release is caught by the event filter.
  if (auto* button = qobject_cast<QAbstractButton*>(actor)) {
    QObject::connect(button, &QAbstractButton::clicked, this, run);
  } else {
    actor->installEventFilter(this);
    clicks[actor] = {actor, run};
  }
  if (rectangle.isEmpty()) return;
  if (QWidget* around = control(rectangle)) {
    around->installEventFilter(this);
    // The actor stays the image, not the rectangle, so a click on the rectangle counts only while
    // the image is enabled.
    clicks[around] = {actor, run};
  }
}

void TRideChangeControls::connectControls() {
  TManualChanges& manual = changes.manual();
  TErgSimSwitch& ergSim = changes.ergSim();
  TRideJumps& jumps = changes.jumps();
  for (int r = 0; r < 2; ++r) {
    // One handler serves the text buttons, the images and the quick row, and is told which control
    // was clicked by its id. The lambda copies the id because the loop's string is gone by the
    // time of the click.
    for (const QString& id : {"btWattMinus" + n(r), "btWattPlus" + n(r)})
      onClick(id, {}, [&manual, id] { manual.btWattMinus1Click(id); });
    for (const char* part : kImages) {
      const QString id = "btRider" + n(r) + part;
      onClick(id, "rRider" + n(r) + part, [&manual, id] { manual.btWattMinus1Click(id); });
    }
    onClick("btRider" + n(r) + "SetupBt", "rRider" + n(r) + "SetupBt",
            [&ergSim, r] { ergSim.btRiderSetupBtClick(r); });
    // The rider's own pause: the text button of his table view and the
    // image on his gauge toggle the same way.
    for (const QString& id : {"btRider" + n(r) + "Play", "btRider" + n(r) + "Pause"})
      onClick(id, {}, [this, r] { ride.pause().btRiderPlayClick(r); });
    // Rider 1's Lap is the play row's button, which his table view places.
    if (r == 1) onClick("btLap2", {}, [this] { ride.pause().btLapClick(1); });
    makeSetupOverlay(r);
  }
  for (const char* quick : kQuickIds) {
    const QString id = quick;
    onClick(id, {}, [&manual, id] { manual.btWattMinus1Click(id); });
  }
  onClick("rbQuick1", {}, [&manual] { manual.rbQuickClick(0); });
  onClick("rbQuick2", {}, [&manual] { manual.rbQuickClick(1); });
  onClick("btStepBackward", "rStepBackward", [&jumps] { jumps.btStepBackwardClickX("btStepBackward"); });
  onClick("btStepForward", "rStepForward", [&jumps] { jumps.btStepForwardClickX("btStepForward"); });
  onClick("btBackward", "rBackward", [&jumps] { jumps.btBackwardClickX("btBackward"); });
  onClick("btForward", "rForward", [&jumps] { jumps.btForwardClickX("btForward"); });
}

// Builds the switches as children of the rider's gauge, so Qt deletes them together with it. The
// panel's QPointer then turns null, and paintRider returns before it touches the buttons. Without
// a gauge no panel is made and the button pointers stay null.
void TRideChangeControls::makeSetupOverlay(int rider) {
  QWidget* gauge = control("rRider" + n(rider));
  if (!gauge) return;
  TOverlay& o = overlays[size_t(rider)];
  o.panel = new QWidget(gauge);
  o.panel->setObjectName("rRider" + n(rider) + "Setup");
  o.panel->setAutoFillBackground(true);
  QPalette palette = o.panel->palette();
  palette.setColor(QPalette::Window, QColor(0xE0202020u));
  o.panel->setPalette(palette);
  auto* column = new QVBoxLayout(o.panel);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(3);
  auto button = [&](const QString& name) {
    auto* b = new QPushButton(o.panel);
    b->setObjectName(name);
    b->setMinimumSize(0, 0);
    // A push button's height is fixed by default; expanding lets the four rows share the whole
    // height of the gauge.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(b);
    return b;
  };
  o.unit = button("btRider" + n(rider) + "SetupChangeMode");
  o.scope = button("btRider" + n(rider) + "SetupScopeMode");
  o.ergSim = button("btRider" + n(rider) + "ERGSIM");
  o.exit = button("btRider" + n(rider) + "SetupExit");
  o.exit->setText("✕");
  TErgSimSwitch& sw = changes.ergSim();
  auto connect = [this](QPushButton* b, std::function<void()> action) {
    QObject::connect(b, &QPushButton::clicked, this, [this, action] {
      // The action comes first, so that refresh() paints the captions of the state it leaves
      // behind.
      action();
      refresh();
    });
  };
  connect(o.unit, [&sw, rider] { sw.btRiderSetupChangeModeClick(rider, true); });
  connect(o.scope, [&sw, rider] { sw.btRiderSetupScopeModeClick(rider, true); });
  connect(o.ergSim, [&sw, rider] { sw.btRiderERGSIMClick(rider, true); });
  connect(o.exit, [&sw, rider] { sw.btRiderSetupExitClick(rider); });
  o.panel->hide();
}

// Gives null for an unknown name, and also for a known one if the rider had no gauge to build the
// overlay on. The rider must be 0 or 1, as the index is not checked.
QPushButton* TRideChangeControls::switchButton(int rider, const QString& which) const {
  const TOverlay& o = overlays[size_t(rider)];
  if (which == "unit") return o.unit;
  if (which == "scope") return o.scope;
  if (which == "ergSim") return o.ergSim;
  if (which == "exit") return o.exit;
  return nullptr;
}

// Turns a left-button release into a click. As with a real button, letting go outside the widget
// cancels it, and so does an actor that is disabled or deleted. A handled release returns true and
// travels no further to the widget or its parents.
bool TRideChangeControls::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return QObject::eventFilter(watched, event);
  const auto found = clicks.find(watched);
  if (found == clicks.end()) return QObject::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // Only widgets are entered in clicks, so the cast holds once the lookup has succeeded.
  auto* widget = static_cast<QWidget*>(watched);
  const TClick& click = found->second;
  if (mouse->button() != Qt::LeftButton || !click.actor || !click.actor->isEnabled() ||
      !widget->rect().contains(mouse->position().toPoint()))
    return QObject::eventFilter(watched, event);
  // Copied before the call, so the function stays alive while it runs even if its action leads to
  // a change of clicks.
  const std::function<void()> run = click.run;
  run();
  return true;
}

QWidget* TRideChangeControls::control(const TControlId& id) {
  // The window's search walks all its widgets; the paint runs every tick.
  // A control not made yet is searched for again on the next paint.
  QPointer<QWidget>& known = found[id];
  if (!known) known = lookup(id);
  return known;
}

void TRideChangeControls::setHint(QWidget* widget, const QString& hint) {
  // Each new tool tip is an event to the widget, even an equal one.
  if (widget->toolTip() != hint) widget->setToolTip(hint);
}

void TRideChangeControls::setPicture(QWidget* widget, const QString& picture) {
  if (!widget || widget->property("picture").toString() == picture) return;
  // Setting a dynamic property does not repaint a widget by itself, hence the update() after it.
  widget->setProperty("picture", picture);
  widget->update();
}

void TRideChangeControls::paintPressed(const TControlId& id, QWidget* widget) {
  auto* button = qobject_cast<QPushButton*>(widget);
  if (!button) return;
  // The palette found at the first paint is kept as the normal look, and each later paint starts
  // from it. The pressed colour therefore goes away when another id is pressed, but a palette set
  // on the button from elsewhere is overwritten.
  if (!palettes.count(button)) palettes[button] = button->palette();
  QPalette palette = palettes[button];
  if (changes.controls().pressed == id) palette.setColor(QPalette::ButtonText, QColor(kPressedColour));
  if (button->palette() != palette) button->setPalette(palette);
}

void TRideChangeControls::paintRider(int rider) {
  const TRiderChangeControls& c = changes.controls().riders[size_t(rider)];
  const TWattButtonCaptions& captions = state.wattButtons[size_t(rider)];
  const TRideRider& r = state.riders[size_t(rider)];
  const std::pair<QString, QString> texts[] = {{"btWattMinus" + n(rider), captions.minus},
                                               {"btWattPlus" + n(rider), captions.plus}};
  for (const auto& [id, caption] : texts) {
    auto* button = qobject_cast<QPushButton*>(control(id));
    if (!button) continue;
    // An empty caption leaves the text the button already has.
    if (!caption.isEmpty() && button->text() != caption) button->setText(caption);
    button->setEnabled(c.enabled);
    paintPressed(id, button);
  }
  bool layoutChanged = false;
  for (int i = 0; i < 4; ++i) {
    QWidget* image = control("btRider" + n(rider) + kImages[i]);
    if (!image) continue;
    image->setEnabled(c.enabled);
    setHint(image, captions.imageHints[size_t(i)]);
    // With virtShift on, the two single-step images show shift pictures while the outer two keep
    // their watt pictures. The disabled suffix differs: Up gives ShiftPlus or ShiftPlusD with
    // virtShift, and WattP or WattPG without it.
    const bool shift = r.virtShift && (i == 1 || i == 2);
    const QString picture = shift ? QString(i == 1 ? "ShiftPlus" : "ShiftMinus") + (c.enabled ? "" : "D")
                                  : QString(kWattPictures[i]) + (c.enabled ? "" : "G");
    setPicture(image, picture);
    if (!links.store) continue;
    const QString rect = "rRider" + n(rider) + kImages[i];
    // The first paint takes over the store's value, so a rectangle that is already as wanted
    // causes no write. Later paints compare with this map and not with the store.
    if (!shownInStore.count(rect)) shownInStore[rect] = links.store->visible(rect);
    if (shownInStore[rect] != c.imageShown[size_t(i)]) {
      shownInStore[rect] = c.imageShown[size_t(i)];
      links.store->setVisible(rect, c.imageShown[size_t(i)]);
      layoutChanged = true;
    }
  }
  if (QWidget* setup = control("btRider" + n(rider) + "SetupBt")) setup->setEnabled(c.setupButtonShown);
  // One new layout covers all four images, and a paint that changed no visibility asks for none.
  if (layoutChanged && links.relayout) links.relayout();

  const TOverlay& o = overlays[size_t(rider)];
  if (!o.panel) return;
  if (c.setupOpen && o.panel->parentWidget()) {
    // Over the rider's gauge, four rows of switches.
    const QRect wanted = o.panel->parentWidget()->rect();
    if (o.panel->geometry() != wanted) {
      o.panel->setGeometry(wanted);
      QFont font = o.panel->font();
      // The text takes four tenths of a row. A gauge 200 pixels high has rows of 50 and gets a
      // font of 20; one 60 high would get 15 * 4 / 10 = 6, which is raised to 8.
      font.setPixelSize(std::max(8, wanted.height() / 4 * 4 / 10));
      for (QPushButton* b : {o.unit, o.scope, o.ergSim, o.exit}) b->setFont(font);
    }
    o.panel->raise();
  }
  o.panel->setVisible(c.setupOpen);
  // Without a rider both flags are false, so "%" and "All" are the marked sides.
  const bool watts = r.rider && r.rider->wattAdjustMode;
  const bool current = r.rider && r.rider->wattAdjustScope;
  o.unit->setText(switchText("+/-", "%", watts));
  o.scope->setText(switchText("Current", "All", current));
  o.ergSim->setText(switchText("ERG", "SIM", !r.forceSIMMode));
  const std::optional<bool> offered = links.ergSimOffered ? links.ergSimOffered() : std::nullopt;
  // An empty hook and a nullopt both count as offered. While SIM is forced the switch stays
  // enabled even if the leg does not offer it, so the rider is not locked in that mode.
  o.ergSim->setEnabled(offered.value_or(true) || r.forceSIMMode);
}

void TRideChangeControls::paintWard() {
  const TWardButtons& w = changes.controls().ward;
  const std::pair<const char*, bool> buttons[] = {{"StepBackward", w.stepBackward},
                                                  {"StepForward", w.stepForward},
                                                  {"Backward", w.backward},
                                                  {"Forward", w.forward}};
  for (const auto& [part, enabled] : buttons) {
    QWidget* image = control(QString("bt") + part);
    if (!image) continue;
    image->setEnabled(enabled);
    // The suffix tells the look: StepForwardA is enabled, StepForwardD disabled.
    setPicture(image, QString(part) + (enabled ? "A" : "D"));
    if (QWidget* around = control(QString("r") + part)) around->setEnabled(enabled);
  }
}

void TRideChangeControls::paintQuick() {
  // All eight quick buttons follow the chosen rider's enabled state. quickRider serves as an
  // unchecked index and must be 0 or 1.
  const bool enabled = changes.controls().riders[size_t(state.quickRider)].enabled;
  for (size_t i = 0; i < 8; ++i) {
    auto* button = qobject_cast<QPushButton*>(control(kQuickIds[i]));
    if (!button) continue;
    const QString& caption = state.quickButtons[i];
    if (!caption.isEmpty() && button->text() != caption) button->setText(caption);
    button->setEnabled(enabled);
    paintPressed(kQuickIds[i], button);
  }
  // Either selector may be absent, because setPicture accepts a null widget.
  setPicture(control("rbQuick1"), state.quickRider == 0 ? "SelectorSelected" : "SelectorUnselected");
  setPicture(control("rbQuick2"), state.quickRider == 1 ? "SelectorSelected" : "SelectorUnselected");
}

void TRideChangeControls::paintRiderPause(int rider) {
  const TRideButtons& b = state.buttons;
  const bool selfPaused = b.riderSelfPaused[size_t(rider)];
  const bool enabled = b.riderPlayEnabled[size_t(rider)];
  const QString hint =
      selfPaused ? translation::get(rider == 0 ? 7026 : 7027, "Resume training for rider " + n(rider))
                 : translation::get(rider == 0 ? 7028 : 7029, "Pause training for rider " + n(rider));
  // Button and image show what a click would do, not the present state: ">>" and PlayRound while
  // the rider is paused, "||" and PauseRound while he rides.
  if (auto* play = qobject_cast<QPushButton*>(control("btRider" + n(rider) + "Play"))) {
    const QString caption = selfPaused ? QStringLiteral(">>") : QStringLiteral("||");
    if (play->text() != caption) play->setText(caption);
    play->setEnabled(enabled);
    setHint(play, hint);
  }
  if (QWidget* image = control("btRider" + n(rider) + "Pause")) {
    image->setEnabled(enabled);
    setHint(image, hint);
    setPicture(image, selfPaused ? "PlayRound" : "PauseRound");
  }
}

void TRideChangeControls::refresh() {
  for (int r = 0; r < 2; ++r) {
    paintRider(r);
    paintRiderPause(r);
  }
  paintWard();
  paintQuick();
}
