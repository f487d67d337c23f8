/*
 * Builds the device set-up page once, lays it out in design values and from then on works on one
 * TSetupChoices record. Opening fills the record from the rider and the device list, the widgets'
 * handlers write the user's edits into it, and render() copies it back to the widgets with their
 * signals blocked. Back hands the record to TSetupPage::store, whose answer decides which hooks
 * run. Visibility is set in the geometry store, and the relayout hook carries it to the widgets.
 */
#include "app/connections/connections_setup_page.h"

#include "app/connections/panel_controls.h"
#include "devices/device_list.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "app/connections/connections_common.h"

#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Design values: a row of normal height moves the next one down by 26 + 8 = 34. kWidth is for the
// two explaining texts, which have a row to themselves.
constexpr float kSetupLine = 26, kGap = 8, kLeft = 20, kWidth = 900;

using connections_common::tr;

// place() and render() address the control by this name later, so the strings have to match. The
// text reaches buttons and labels; if constexpr drops the call for other types, since a QComboBox
// has no setText.
template <class T>
T* named(QWidget* parent, const QString& name, std::vector<QWidget*>& controls, const QString& text = {}) {
  T* w = makeNamedControl<T>(parent, name, controls);
  if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_same_v<T, QLabel>) w->setText(text);
  return w;
}

// The colour a rider sees under the page on its host: the host and the
// panels it lies on are often see-through (the Rider tab's scroll panel and
// viewport), so the fill comes from the nearest of them that paints itself,
// taken at a point of the host the rider can see; the window's colour when
// none does.
QColor fillUnder(QWidget* host) {
  // A hidden host has an empty visible region, so its whole rectangle stands in. The point lies
  // one pixel inside the lower right corner: for 100 by 50 at 0,0 bottomRight() is 99,49 and
  // corner is 98,48.
  const QRect seen = host->visibleRegion().boundingRect();
  const QRect area = seen.width() > 2 && seen.height() > 2 ? seen : host->rect();
  const QPoint corner = area.bottomRight() - QPoint(1, 1);
  for (QWidget* w = host; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    QPoint at = host->mapTo(w, corner);
    // The host can reach beyond a smaller ancestor, so the point is pulled back to that ancestor's
    // edge. The inner max keeps the upper bound at 0 for a widget without width, because
    // std::clamp needs low <= high.
    at.setX(std::clamp(at.x(), 0, std::max(0, w->width() - 1)));
    at.setY(std::clamp(at.y(), 0, std::max(0, w->height() - 1)));
    // Only the widget's own painting (its children are what the page
    // covers). Its background counts when it fills one: a window, a filled
    // or styled widget, a scroll area's viewport (filled in its palette's
    // colour, see-through when a style sheet makes that transparent).
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    const bool fills = w->isWindow() || w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground) ||
                       (area && area->viewport() == w);
    // The pixel starts transparent, so a widget that paints nothing there leaves alpha 0 and the
    // climb to its parent goes on.
    QPixmap pixel(1, 1);
    pixel.fill(Qt::transparent);
    w->render(&pixel, QPoint(), QRegion(at.x(), at.y(), 1, 1),
              fills ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    const QColor colour = pixel.toImage().pixelColor(0, 0);
    // A half transparent colour would still depend on what lies beneath it, so full opacity is
    // needed to end the search.
    if (colour.alpha() == 255) return colour;
  }
  return host->palette().color(QPalette::Window);
}

}  // namespace

TConnectionsSetupPage::TConnectionsSetupPage(QWidget* connectionsPage, TGeometryStore& store,
                                             TGeometryAdapter& adapter, TDeviceList& devices,
                                             TSetupPageHooks hooks)
    : store_(store), adapter_(adapter), devices_(devices), hooks_(std::move(hooks)) {
  // build() fills controls_, which place() passes on with each name, so the order is fixed.
  build(connectionsPage);
  place();
}

TConnectionsSetupPage::~TConnectionsSetupPage() = default;

void TConnectionsSetupPage::build(QWidget* parent) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(kPage);
  // Has the panel paint the background of its style sheet, which the opening click sets to the
  // colour under the page.
  panel_->setAttribute(Qt::WA_StyledBackground);
  adapter_.bind(kPage, panel_);
  QWidget* p = panel_;
  auto& c = controls_;
  named<QLabel>(p, "lConnectionsSetupTrainer", c, tr(1159, "Trainer (Bike)"));
  trainerFtms_ = named<QRadioButton>(p, "rbConnectionsSetupTrainerFTMS", c, " FTMS");
  trainerProvider_ = named<QRadioButton>(p, "rbConnectionsSetupTrainerProvider", c, " Wahoo/Tacx FEC");
  named<QLabel>(p, "lConnectionsSetupTrainerVirtualShifter", c, "Virtual shifting");
  shiftOff_ = named<QRadioButton>(p, "rbConnectionsSetupTrainerVirtShiftOff", c, "VirtShift Off");
  shiftEasy_ = named<QRadioButton>(p, "rbConnectionsSetupTrainerVirtShiftEasy", c, " VirtShift (Easy)");
  shiftMedium_ = named<QRadioButton>(p, "rbConnectionsSetupTrainerVirtShiftMedium", c, " VirtShift (Medium)");
  shiftHard_ = named<QRadioButton>(p, "rbConnectionsSetupTrainerVirtShiftHard", c, " VirtShift (Hard)");
  numbers_ = named<QLineEdit>(p, "eConnectionsSetupTrainerVirtualShifter", c);
  // Lets the user type digits and slashes, or leave the field empty: "12/14" passes, "12-14" does
  // not.
  numbers_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9/]*"), numbers_));
  named<QLabel>(p, "lConnectionsSetupTrainerLevel", c, "Resistance levels");
  erg_ = named<QCheckBox>(p, "cbConnectionsSetupTrainerLevelERG", c, " ERG-Mode-Emulation");
  ergMax_ = named<QComboBox>(p, "cbConnectionsSetupTrainerLevelERGmax", c);
  ergMax_->addItems(TVirtualGears::ergMaxItems());
  sim_ = named<QCheckBox>(p, "cbConnectionsSetupTrainerLevelSIM", c, " SIM-Mode-Emulation");
  simMax_ = named<QComboBox>(p, "cbConnectionsSetupTrainerLevelSIMmax", c);
  simMax_->addItems(TVirtualGears::simMaxItems());
  powerText_ = named<QLabel>(p, "lConnectionsSetupPower", c);
  powerText_->setWordWrap(true);
  powerCP_ = named<QRadioButton>(p, "rbConnectionsSetupPowerCP", c, " Cycling Power (CP)");
  powerFtms_ = named<QRadioButton>(p, "rbConnectionsSetupPowerFTMS", c, " Fitness Machine (FTMS)");
  shifterText_ = named<QLabel>(p, "lConnectionsSetupShifter", c);
  shifterText_->setWordWrap(true);
  shiftGear_ = named<QRadioButton>(p, "rbConnectionsSetupShifterShift", c, " Shift Gear");
  paging_ = named<QRadioButton>(p, "rbConnectionsSetupShifterPaging", c, " Switch pages");
  auto* back = named<QPushButton>(p, "btConnectionsSetupBack", c, tr(1190, "Back"));
  // Without this a QLabel guesses the format, and a text that looks like markup would be rendered
  // instead of shown as it is.
  for (QWidget* w : controls_)
    if (auto* l = qobject_cast<QLabel*>(w)) l->setTextFormat(Qt::PlainText);
  // Each pair or set of radios is its own choice.
  const auto group = [p](std::initializer_list<QRadioButton*> radios) {
    // Radio buttons with the same parent exclude each other by default, so without the groups
    // picking a power source would clear the trainer protocol and the shifting preset.
    auto* g = new QButtonGroup(p);
    for (QRadioButton* r : radios) g->addButton(r);
  };
  group({trainerFtms_, trainerProvider_});
  group({shiftOff_, shiftEasy_, shiftMedium_, shiftHard_});
  group({powerCP_, powerFtms_});
  group({shiftGear_, paging_});

  const std::pair<QRadioButton*, TVirtShiftPreset> presets[] = {{shiftOff_, TVirtShiftPreset::off},
                                                                 {shiftEasy_, TVirtShiftPreset::easy},
                                                                 {shiftMedium_, TVirtShiftPreset::medium},
                                                                 {shiftHard_, TVirtShiftPreset::hard}};
  // clicked comes from the user, not from setChecked, and also when the chosen preset is clicked
  // again; toggled would fire for the radio that goes off as well.
  for (const auto& [radio, preset] : presets)
    QObject::connect(radio, &QRadioButton::clicked, p, [this, preset = preset] { choosePreset(preset); });
  // One radio of a pair is enough: choosing the provider switches trainerFtms_ off, which arrives
  // here as false. The power and shifter pairs work the same way.
  QObject::connect(trainerFtms_, &QRadioButton::toggled, p, [this](bool on) { choices_.ftms = on; });
  // The record follows each edit without a render(), whose setText would move the cursor while the
  // user types.
  QObject::connect(numbers_, &QLineEdit::textEdited, p, [this](const QString& t) { choices_.numbers = t; });
  // Rendered again because the record decides from its ticks whether the box for the maximum is
  // shown.
  QObject::connect(erg_, &QCheckBox::toggled, p, [this](bool on) {
    choices_.erg = on;
    render();
  });
  QObject::connect(sim_, &QCheckBox::toggled, p, [this](bool on) {
    choices_.sim = on;
    render();
  });
  // The record keeps the item's index, not its text, so it depends on the order of the list from
  // TVirtualGears.
  QObject::connect(ergMax_, &QComboBox::currentIndexChanged, p, [this](int i) { choices_.ergItem = i; });
  QObject::connect(simMax_, &QComboBox::currentIndexChanged, p, [this](int i) { choices_.simItem = i; });
  QObject::connect(powerFtms_, &QRadioButton::toggled, p, [this](bool on) { choices_.powerFtms = on; });
  QObject::connect(shiftGear_, &QRadioButton::toggled, p, [this](bool on) { choices_.shiftGear = on; });
  QObject::connect(back, &QPushButton::clicked, p, [this] { btConnectionsSetupBackClick(); });
}

void TConnectionsSetupPage::place() {
  store_.setRect(kPage, {0, 0, 1300, 720});
  store_.setVisible(kPage, false);
  float y = 20;
  const auto put = [this](const QString& name, const TLogicalRect& rect) {
    placeNamedControl(store_, adapter_, controls_, name, rect);
    store_.setParent(name, kPage);
  };
  // Places the cells from left to right and then moves y down. The first row puts its cells at x =
  // 20, 20 + 200 + 8 = 228 and 228 + 150 + 8 = 386, and leaves y at 20 + 26 + 8 = 54.
  const auto row = [&](std::initializer_list<std::pair<const char*, float>> cells, float height = kSetupLine) {
    float x = kLeft;
    for (const auto& [name, width] : cells) {
      put(name, {x, y, width, height});
      x += width + kGap;
    }
    y += height + kGap;
  };
  row({{"lConnectionsSetupTrainer", 200}, {"rbConnectionsSetupTrainerFTMS", 150},
       {"rbConnectionsSetupTrainerProvider", 200}});
  row({{"lConnectionsSetupTrainerVirtualShifter", 200}, {"rbConnectionsSetupTrainerVirtShiftOff", 150},
       {"rbConnectionsSetupTrainerVirtShiftEasy", 170}, {"rbConnectionsSetupTrainerVirtShiftMedium", 190},
       {"rbConnectionsSetupTrainerVirtShiftHard", 170}});
  row({{"eConnectionsSetupTrainerVirtualShifter", 200}});
  row({{"lConnectionsSetupTrainerLevel", 200}, {"cbConnectionsSetupTrainerLevelERG", 220},
       {"cbConnectionsSetupTrainerLevelERGmax", 170}});
  // The SIM box under the ERG box.
  put("cbConnectionsSetupTrainerLevelSIM", {kLeft + 200 + kGap, y, 220, kSetupLine});
  // Comes to x = 456, the place row() gave the ERG maximum above it (228 + 220 + 8). put() does
  // not move y, so the step down follows by hand.
  put("cbConnectionsSetupTrainerLevelSIMmax", {kLeft + 200 + 220 + 2 * kGap, y, 170, kSetupLine});
  y += kSetupLine + 2 * kGap;
  row({{"lConnectionsSetupPower", kWidth}}, 2 * kSetupLine);
  row({{"rbConnectionsSetupPowerCP", 250}, {"rbConnectionsSetupPowerFTMS", 250}});
  row({{"lConnectionsSetupShifter", kWidth}}, kSetupLine);
  row({{"rbConnectionsSetupShifterShift", 250}, {"rbConnectionsSetupShifterPaging", 250}});
  y += kGap;
  row({{"btConnectionsSetupBack", 160}}, 30);
}

void TConnectionsSetupPage::show(const QString& name, bool visible) { store_.setVisible(name, visible); }

void TConnectionsSetupPage::render() {
  const TSetupChoices& c = choices_;
  // Blocked until render() returns. Otherwise setChecked and setCurrentIndex would run the
  // handlers, which write into choices_ while it is being read, and the ERG and SIM handlers would
  // call render() again.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QWidget* w : controls_) blockers.push_back(std::make_unique<QSignalBlocker>(w));
  trainerProvider_->setText(c.providerText);
  (c.ftms ? trainerFtms_ : trainerProvider_)->setChecked(true);
  // Off also stands in for a preset value that matches none of the three others. Checking one
  // radio is enough, as its group clears the rest.
  QRadioButton* preset = c.preset == TVirtShiftPreset::easy     ? shiftEasy_
                         : c.preset == TVirtShiftPreset::medium ? shiftMedium_
                         : c.preset == TVirtShiftPreset::hard   ? shiftHard_
                                                                : shiftOff_;
  preset->setChecked(true);
  numbers_->setText(c.numbers);
  erg_->setChecked(c.erg);
  ergMax_->setCurrentIndex(c.ergItem);
  sim_->setChecked(c.sim);
  simMax_->setCurrentIndex(c.simItem);
  powerText_->setText(c.powerText);
  (c.powerFtms ? powerFtms_ : powerCP_)->setChecked(true);
  shifterText_->setText(c.shifterText);
  (c.shiftGear ? shiftGear_ : paging_)->setChecked(true);
  shiftGear_->setEnabled(c.shifterEnabled());
  paging_->setEnabled(c.shifterEnabled());

  for (const char* name : {"lConnectionsSetupTrainer", "rbConnectionsSetupTrainerFTMS",
                           "rbConnectionsSetupTrainerProvider"})
    show(name, c.protocolShown);
  for (const char* name : {"lConnectionsSetupTrainerVirtualShifter", "rbConnectionsSetupTrainerVirtShiftOff",
                           "rbConnectionsSetupTrainerVirtShiftEasy", "rbConnectionsSetupTrainerVirtShiftMedium",
                           "rbConnectionsSetupTrainerVirtShiftHard", "lConnectionsSetupTrainerLevel",
                           "cbConnectionsSetupTrainerLevelERG", "cbConnectionsSetupTrainerLevelSIM"})
    show(name, c.trainerSection);
  show("eConnectionsSetupTrainerVirtualShifter", c.numbersShown());
  show("cbConnectionsSetupTrainerLevelERGmax", c.ergMaxShown());
  show("cbConnectionsSetupTrainerLevelSIMmax", c.simMaxShown());
  for (const char* name : {"lConnectionsSetupPower", "rbConnectionsSetupPowerCP", "rbConnectionsSetupPowerFTMS"})
    show(name, c.powerSection);
  show("lConnectionsSetupShifter", c.shifterSection);
  show("rbConnectionsSetupShifterPaging", c.shifterSection);
  show("rbConnectionsSetupShifterShift", c.shiftGearShown());
  if (hooks_.relayout) hooks_.relayout();
}

void TConnectionsSetupPage::btConnections1DevicesSetupClick(int rider) {
  // Riders count from 1 and the hook's panels from 0, so rider 2 is panel 1. Without a rider the
  // page stays closed.
  TRider* shown = hooks_.rider ? hooks_.rider(rider - 1) : nullptr;
  if (!shown) return;
  mlog::info("btConnections" + QString::number(rider) + "DevicesSetupClick");
  choices_ = TSetupPage::open(*shown, rider, devices_);
  open_ = true;
  // The page covers the Rider tab in the colour under it (the style's).
  if (QWidget* host = panel_->parentWidget(); host && host->width() > 2 && host->height() > 2)
    panel_->setStyleSheet(QString("QWidget#%1 { background-color: %2; }").arg(kPage, fillUnder(host).name()));
  // The three store changes become visible through the relayout hook at the end of render(), so
  // render() comes last.
  store_.setVisible("pConnections", false);
  store_.setVisible(kPage, true);
  store_.bringToFront(kPage);
  render();
}

void TConnectionsSetupPage::choosePreset(TVirtShiftPreset preset) {
  choices_.choosePreset(preset);
  render();
}

void TConnectionsSetupPage::btConnectionsSetupBackClick() {
  // The rider is asked for again, since the pointer from opening is not kept. If none is shown any
  // more, the page closes and the edits are dropped.
  TRider* shown = hooks_.rider ? hooks_.rider(choices_.rider - 1) : nullptr;
  if (shown) {
    // store() writes the record into the rider and the devices and reports what changed. The save
    // hook runs last, after the trainer and the shifter have been told.
    const TSetupStored stored = TSetupPage::store(choices_, *shown, devices_);
    if (stored.apply && hooks_.applyTrainerSettings) hooks_.applyTrainerSettings(choices_.rider);
    if (stored.shifterChanged && hooks_.shifterUsage)
      hooks_.shifterUsage(choices_.rider, choices_.shifterSecond, choices_.shiftGear);
    if (stored.store && hooks_.saveConnections) hooks_.saveConnections();
  }
  open_ = false;
  store_.setVisible(kPage, false);
  store_.setVisible("pConnections", true);
  if (hooks_.relayout) hooks_.relayout();
}

// choices_ keeps its content after closing, so without the test each call would store the old
// record again.
void TConnectionsSetupPage::leave() {
  if (open_) btConnectionsSetupBackClick();
}
