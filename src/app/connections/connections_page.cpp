/*
 * Builds the two rider panels and the page's shared buttons, shows a rider's stored values and
 * device slots in them, and places everything. Panels are counted from 0, while control names and
 * rider numbers r count from 1. Control signals run noteValues, which copies a whole panel into
 * parts_.values, and markChanged, which enables Save. displayRider fills a panel under the rider
 * lock and holds inDisplayRider_ meanwhile, so that showing a rider does not count as an edit.
 * Visibility and positions go through parts_.store. place() sets the fixed design; nestInBlocks()
 * then switches the layout methods to their nested branches.
 */
#include "app/connections/connections_page.h"

#include "app/connections/device_slots.h"
#include "app/connections/panel_controls.h"
#include "app/layout/connections_layout.h"
#include "app/connections/profile_values.h"
#include "app/display/unit_texts.h"
#include "app/shell/answer_router.h"
#include "devices/device_list.h"
#include "devices/my_bluetooth_manager.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "online/platforms/platform_bits.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "app/connections/connections_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// The slots in the order the panel shows a rider's devices.
constexpr std::array<TSlotKind, 5> kShownSlots{TSlotKind::bpm, TSlotKind::rpm, TSlotKind::rpmII,
                                               TSlotKind::power, TSlotKind::trainer};
// Adds powerII to the kinds above. Loops over this list that write check boxes or combos leave
// those of powerII alone and handle its labels only.
constexpr std::array<TSlotKind, kSlotKinds> kAllSlots{TSlotKind::trainer, TSlotKind::power,
                                                      TSlotKind::powerII, TSlotKind::rpm,
                                                      TSlotKind::rpmII, TSlotKind::bpm};

// Design values in logical pixels until the page's layout rules arrive.
constexpr float kPanelX[2] = {10, 510};
// With the panels at x 10 and 510, the first ends at 500 and the second at 1000. The span over
// both is therefore 2 * 490 + 10 = 990, the width used for the introduction and the log.
constexpr float kPanelWidth = 490;
constexpr float kLine = 24;
constexpr float kRow = 28;
constexpr float kGeneralHeight = 4 * kRow;
constexpr float kDevicesHeight = 6 * 46;
constexpr float kValuesHeight = 2 * kRow;
// 112 for the four general rows, 276 for the devices, 56 for the two value rows and 12 spare make
// 456. place() stacks the blocks in this order, so a changed block height moves all that follows.
constexpr float kPanelHeight = kGeneralHeight + kDevicesHeight + kValuesHeight + 12;
constexpr float kButtonHeight = 28;
constexpr float kInfoHeight = 120;

// The status colour of "not connected" (the style's own).
constexpr quint32 kStatusColour = 0xFFA95DE4;

using connections_common::tr;

// The rider's slot identifier of a kind.
QString slotId(const TRider& r, TSlotKind kind) {
  // Each enumerator returns inside the switch; the line after it only serves a value outside the
  // enumeration and gives an empty text, which the callers read as "no device stored".
  switch (kind) {
    case TSlotKind::trainer: return r.trainerDeviceID;
    case TSlotKind::power: return r.powerDeviceID;
    case TSlotKind::powerII: return r.power2ndDeviceID;
    case TSlotKind::rpm: return r.rpmDeviceID;
    case TSlotKind::rpmII: return r.rpm2ndDeviceID;
    case TSlotKind::bpm: return r.bpmDeviceID;
  }
  return {};
}

// Both power slots share the one powerDevice flag, whereas the two rpm slots each have their own.
// Ticking or unticking power therefore always concerns power and powerII together.
bool slotWanted(const TRider& r, TSlotKind kind) {
  switch (kind) {
    case TSlotKind::trainer: return r.trainerDevice;
    case TSlotKind::power:
    case TSlotKind::powerII: return r.powerDevice;
    case TSlotKind::rpm: return r.rpmDevice;
    case TSlotKind::rpmII: return r.rpm2ndDevice;
    case TSlotKind::bpm: return r.bpmDevice;
  }
  return false;
}

// The rider's known power device reads power through both services.
class TDeviceLookup : public TRiderDeviceLookup {
public:
  // Keeps a reference, not a copy, so the list has to outlive the lookup. The page creates it as a
  // temporary for a single calcSetupDetails call.
  explicit TDeviceLookup(const TDeviceList& list) : list(list) {}
  bool readsPowerThroughCPAndFTMS(const QString& id) const override {
    // The lock is held until the return, because d points into the list and its two flags are read
    // through it. An unknown identifier gives null and so false.
    auto lock = list.lock();
    const TDevice* d = list.getDevice(TDeviceType::POWER, TDeviceList::parseDeviceIdentifier(id), false);
    return d && d->hasPowerReadServiceCP && d->hasPowerReadServiceFTMS;
  }
  const TDeviceList& list;
};

// The items of the gender (0), sport type (1), level (2) and focus (3) combos.
QStringList itemTexts(int list) {
  // The numbers follow the order of the combos array in translateItems. The order of the texts
  // matters as well: showRiderValues selects by the indices TProfileValues returns, so a text
  // inserted in the middle would shift what a stored value shows. Any number other than 0 to 2
  // gives the focus texts.
  switch (list) {
    case 0: return {tr(1305, "Male"), tr(1306, "Female"), tr(1459, "Diverse")};
    case 1:
      return {tr(1230, "MTB"),  tr(1231, "Road"),  tr(1232, "Triathlon"), tr(1479, "Rower"),
              tr(1480, "Swim"), tr(1481, "Kayak"), tr(1482, "Ski"),       tr(1758, "Runner")};
    case 2: return {tr(9030, "Beginner"), tr(9031, "Advanced")};
    default: return {tr(9020, "Short"), tr(9021, "Middle"), tr(9022, "Long")};
  }
}

// The introduction above the panels: three texts, the last after an empty line.
QString infoText() {
  return tr(2113, "We need some info from you. If you don´t know your FTP or MaxBPM, we will do "
                  "this later.") +
         "\r\n" +
         tr(2114, "Please activate your turbo trainer, starting pedaling and click \"Search New\". "
                  "If you want to search for another sensor, please click \"more sensor\".") +
         "\r\n\r\n" +
         tr(2129, "Start ´Tutorial´ on Help-Page afterwards to get an overview about the base "
                  "functionalities. Of course you can start with the training during this tutorial "
                  "yet.");
}

}  // namespace

// The texts change; the counts and the choices stay.
void TConnectionsPage::translateItems() {
  setCaption("lConnectionsInfo", infoText());
  for (TPanel& p : panels_) {
    QComboBox* combos[] = {p.gender, p.type, p.level, p.focus};
    for (int list = 0; list < 4; ++list) {
      QComboBox* c = combos[list];
      // Blocked while the texts are replaced, so that a new language does not reach the combo's
      // handlers and pass for a new choice.
      const QSignalBlocker blocker(c);
      const QStringList items = itemTexts(list);
      // Stops at the shorter of the two lists: items are only renamed, never added, and so the
      // current index keeps its meaning.
      for (int i = 0; i < items.size() && i < c->count(); ++i) c->setItemText(i, items[i]);
    }
    p.platforms->setItemText(0, tr(1881, "Choose your platform(s)"));
    // The label's name is derived from the edit's, eConnectionsHeight1 giving lConnectionsHeight1.
    // Its caption carries the unit, so it depends on metric() as well as on the language.
    setCaption(p.height->objectName().replace("eConnections", "lConnections"),
               translation::getUnit(1155, metric()));
  }
}

// Creates and connects the controls but gives them no positions; that is the work of place(). Any
// hook may be left empty, as each one is tested before it is called.
TConnectionsPage::TConnectionsPage(TConnectionsPageParts parts, TConnectionsPageHooks hooks)
    : parts_(parts), hooks_(std::move(hooks)) {
  build();
}

TConnectionsPage::~TConnectionsPage() = default;

// ---- building ------------------------------------------------------------------------

void TConnectionsPage::build() {
  for (int panel : {0, 1}) buildPanel(panel);
  QWidget* page = parts_.page;
  // makeNamedControl gets controls_ with each new widget, and control() later finds the widget
  // there by its object name. The names are thus part of the page's logic and can't be changed in
  // one place alone.
  const auto button = [&](const QString& name, const QString& text) {
    auto* b = makeNamedControl<QPushButton>(page, name, controls_);
    b->setText(text);
    return b;
  };
  auto* save = button("btConnectionsSave", tr(1167, "Save Connections"));
  // Stays disabled until markChanged reports an edit. firstActivation disables it once more after
  // the stored riders are shown.
  save->setEnabled(false);
  // receiver_ is the context object of the connections: Qt drops them when it is destroyed, so the
  // lambdas that hold this are not called after that.
  QObject::connect(save, &QPushButton::clicked, &receiver_,
                   [this] { parts_.save.btConnectionsSaveClick("btConnectionsSave"); });
  QObject::connect(button("btConnectionsStartPage", tr(1662, "Startpage")), &QPushButton::clicked,
                   &receiver_, [this] { btConnectionsStartPageClick(); });
  QObject::connect(button("btConnectionsTutorial", tr(1663, "Tutorial")), &QPushButton::clicked,
                   &receiver_, [this] { btConnectionsTutorialClick(); });
  button("btConnectionsNewRider", tr(1590, "Create New"));
  button("btConnectionsDeleteRider", tr(1838, "Delete Profile"));
  QObject::connect(button("btConnectionsTip", "?"), &QPushButton::clicked, &receiver_,
                   [this] { btConnectionsTip2Click(); });
  auto* info = makeNamedControl<QLabel>(page, "lConnectionsInfo", controls_);
  info->setWordWrap(true);
  info->setTextFormat(Qt::PlainText);
  info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info->setText(infoText());
  memo_ = makeNamedControl<QPlainTextEdit>(page, "mConnections", controls_);
  memo_->setReadOnly(true);
  auto* logging = makeNamedControl<QCheckBox>(page, "cbConnectionsLogging", controls_);
  logging->setText("  " + tr(1179, "Auto Scroll"));
  logging->setChecked(true);
  buildExtra();
}

// The order inside matters: first every control of the panel, then the connections, then
// clearPanel to bring it to the state without a rider. n(panel) supplies the "1" or "2" at the end
// of the names.
void TConnectionsPage::buildPanel(int panel) {
  QWidget* page = parts_.page;
  const QString N = n(panel);
  TPanel& p = panels_[size_t(panel)];
  // The panel's background is a sibling of its controls on the same page, so it is lowered to lie
  // beneath them.
  makeNamedControl<QWidget>(page, "pConnections" + N, controls_)->lower();
  const auto label = [&](const QString& name, const QString& text) {
    auto* l = makeNamedControl<QLabel>(page, name, controls_);
    l->setText(text);
    return l;
  };
  const auto edit = [&](const QString& name) {
    return makeNamedControl<QLineEdit>(page, name, controls_);
  };
  const auto combo = [&](const QString& name, const QStringList& items) {
    auto* c = makeNamedControl<QComboBox>(page, name, controls_);
    c->addItems(items);
    // Qt selects the first item when items are added to an empty combo; -1 takes that back, so
    // nothing counts as chosen until a rider is shown.
    c->setCurrentIndex(-1);
    return c;
  };
  p.active = makeNamedControl<QCheckBox>(page, "cbConnectionsRider" + N, controls_);
  p.active->setText(tr(panel == 0 ? 1595 : 1596, "Profile"));
  p.name = edit("eConnectionsRider" + N);
  p.name->setPlaceholderText(tr(1019, "Name"));
  p.email = edit("eConnectionsEmail" + N);
  p.email->setPlaceholderText("E-Mail");
  label("lConnectionsBirthday" + N, tr(1157, "Birthday"));
  p.birthday = edit("eConnectionsBirthday" + N);
  p.birthday->setPlaceholderText("YYYY-MM-DD");
  makeNamedControl<QPushButton>(page, "btConnectionsBirthdayClean" + N, controls_)->setText("X");
  label("lConnectionsGender" + N, tr(1830, "Gender"));
  p.gender = combo("cbConnectionsGender" + N, itemTexts(0));
  label("lConnectionsRiderType" + N, tr(1832, "Equipment"));
  p.type = combo("cbConnectionsRiderType" + N, itemTexts(1));
  label("lConnectionsRiderLevel" + N, tr(1831, "Details"));
  p.level = combo("cbConnectionsRiderLevel" + N, itemTexts(2));
  label("lConnectionsRiderDist" + N, tr(1835, "Focus"));
  p.focus = combo("cbConnectionsRiderDist" + N, itemTexts(3));
  label("lConnectionsPlatform" + N, tr(1829, "Platform(s)"));
  p.platforms = combo("cbConnectionsStrava" + N + "X", {tr(1881, "Choose your platform(s)")});
  // Editable because the text shown is the rider's whole list of platforms, set with setEditText,
  // and not one of the items.
  p.platforms->setEditable(true);
  p.autoLap = makeNamedControl<QCheckBox>(page, "cbConnectionsAutoLap" + N, controls_);
  p.autoLap->setText(" " + tr(1278, "Auto Lap"));
  auto* setup = makeNamedControl<QPushButton>(page, "btConnections" + N + "DevicesSetup", controls_);
  setup->setText("⚙");
  auto* cloud = makeNamedControl<QPushButton>(page, "btConnections" + N + "Cloud", controls_);
  cloud->setText("☁");
  // The icons are a glyph in a small square: the style's button padding
  // would leave it a few pixels and cut it.
  for (QPushButton* icon : {setup, cloud})
    icon->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
  QObject::connect(cloud, &QPushButton::clicked, &receiver_, [this, panel] {
    if (hooks_.showProfileSync) hooks_.showProfileSync(panel);
  });
  auto* more = makeNamedControl<QPushButton>(page, "btConnectionsMore" + N, controls_);
  more->setText(tr(1276, "More Sensors"));
  QObject::connect(more, &QPushButton::clicked, &receiver_, [this, panel] { btConnectionsMore1Click(panel + 1); });
  label("lConnectionsFTP" + N, "FTP");
  p.ftp = edit("eConnectionsFTP" + N);
  p.pace = edit("eConnectionsTPace" + N);
  p.pace->setText("0:00");
  label("lConnectionsMaxBPM" + N, tr(1088, "BPM (max.)"));
  p.maxBPM = edit("eConnectionsMaxBPM" + N);
  label("lConnectionsWeight" + N, tr(1156, "Weight (kg)"));
  p.weight = edit("eConnectionsWeight" + N);
  label("lConnectionsHeight" + N, translation::getUnit(1155, metric()));
  p.height = edit("eConnectionsHeight" + N);
  label("lConnectionsBMI" + N, {})->setTextFormat(Qt::PlainText);
  // Connected only now because noteValues reads every field of the panel; a signal arriving before
  // the last control existed would meet a null pointer.
  for (QLineEdit* e : {p.name, p.email})
    QObject::connect(e, &QLineEdit::textChanged, &receiver_, [this, panel] { noteValues(panel); });
  connectPanel(panel);
  clearPanel(panel);
}

// Two kinds of text signal are used on purpose. textChanged also fires when the program writes a
// field, so the copy in parts_.values follows each change; textEdited fires only when the user
// types, so only that marks the page as changed.
void TConnectionsPage::connectPanel(int panel) {
  QWidget* page = parts_.page;
  const TPanel& p = panels_[size_t(panel)];
  const QString N = n(panel);
  for (QLineEdit* e : {p.birthday, p.ftp, p.pace, p.maxBPM, p.weight, p.height})
    QObject::connect(e, &QLineEdit::textChanged, &receiver_, [this, panel] { noteValues(panel); });
  for (QLineEdit* e : {p.name, p.email, p.birthday})
    QObject::connect(e, &QLineEdit::textEdited, &receiver_, [this] { markChanged(); });
  // The new tick is noted in the checkBoxes list before the handler runs. Other methods, such as
  // enablePanel, take a box's state from that list and not from the widget, so the two have to
  // agree.
  QObject::connect(p.active, &QCheckBox::toggled, &receiver_, [this, N](bool checked) {
    parts_.checkBoxes.noteShown("cbConnectionsRider" + N, checked);
    cbConnectionsRider1Change("cbConnectionsRider" + N);
  });
  QObject::connect(p.autoLap, &QCheckBox::toggled, &receiver_, [this, panel] {
    noteValues(panel);
    cbConnectionsAutoLapChange(panel + 1, "cbConnectionsAutoLap" + n(panel));
  });
  // currentIndexChanged fires for changes by the program too. displayRider therefore blocks these
  // three combos, since their handler does more than mark a change.
  for (QComboBox* c : {p.type, p.level, p.focus}) {
    const QString name = c->objectName();
    QObject::connect(c, &QComboBox::currentIndexChanged, &receiver_, [this, panel, name] {
      noteValues(panel);
      cbConnectionsRiderType1Change(name);
    });
  }
  // Not blocked by displayRider: its handler only copies the values and calls markChanged, which
  // does nothing while a rider is being shown.
  QObject::connect(p.gender, &QComboBox::currentIndexChanged, &receiver_, [this, panel] {
    noteValues(panel);
    markChanged();
  });
  QObject::connect(qobject_cast<QPushButton*>(control("btConnectionsBirthdayClean" + N)),
                   &QPushButton::clicked, &receiver_, [this, panel] {
                     // clear() raises textChanged but not textEdited, so the change has to be
                     // marked by hand.
                     panels_[size_t(panel)].birthday->clear();
                     markChanged();
                   });
  // The slot controls are looked up by name and are not made here. One that does not exist at this
  // moment stays unconnected, so they have to be on the page before it is built. powerII is absent
  // from the list and gets no connections of its own.
  for (TSlotKind kind : kShownSlots) {
    const TSlotControls c = TDeviceSlots::controls(panel + 1, kind);
    if (auto* box = page->findChild<QCheckBox*>(c.checkBox)) {
      const QString name = c.checkBox;
      QObject::connect(box, &QCheckBox::toggled, &receiver_, [this, name](bool checked) {
        parts_.checkBoxes.noteShown(name, checked);
        cbConnectionsBPM1Change(name);
      });
    }
    if (auto* combo = page->findChild<QComboBox*>(c.combo)) {
      QObject::connect(combo, &QComboBox::editTextChanged, &receiver_, [this] { markChanged(); });
      // lineEdit() exists only on an editable combo, which the two rpm combos have to be.
      // editingFinished comes with Enter or the loss of focus, so the exit handler runs once per
      // entry and not with each key.
      if (kind == TSlotKind::rpm || kind == TSlotKind::rpmII) {
        const bool second = kind == TSlotKind::rpmII;
        QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, &receiver_,
                         [this, panel, second] { eConnectionsRPMExit(panel + 1, second); });
      }
    }
  }
}

void TConnectionsPage::buildExtra() {
  QWidget* extra = parts_.extraPage;
  // Without an Extra page none of these boxes exists, and control() returns null for their names.
  if (!extra) return;
  const auto box = [&](const QString& name, int id, const char* text) {
    auto* b = makeNamedControl<QCheckBox>(extra, name, controls_);
    b->setText("  " + tr(id, text));
    return b;
  };
  auto* renew = box("cbConnectionsRenewWatt", 1181,
                    "Activate RuzedOzavo: to improve the resistance of the turbo muin by an "
                    "external powermeter");
  auto* second = box("cbConnectionsSecondPowerDevice", 1182,
                     "Activate second powermeter, if left and right side sends this data separatly");
  auto* overwrite = box("cbConnectionsOverwriteDT", 1586,
                        "overwrite the device-type-mode (e.g. FTMS with TACX)");
  auto* logs = box("cbConnectionsMoreLogs", 1585,
                   "activate for this program run more Bluetooth-LE-Loggings for a support case");
  // Ticked before the signals are connected, so the default runs no handler. firstActivation later
  // puts the stored choice in.
  overwrite->setChecked(true);
  // The three values are handed over together, in the field order renewWatt, secondPowerDevice,
  // overwriteDeviceType. Each handler below calls note first, so that parts_.values is up to date
  // when the change is acted on.
  const auto note = [this, renew, second, overwrite] {
    parts_.values.setExtra({renew->isChecked(), second->isChecked(), overwrite->isChecked()});
  };
  QObject::connect(renew, &QCheckBox::toggled, &receiver_, [this, note] {
    note();
    cbConnectionsRenewWattChange("cbConnectionsRenewWatt");
  });
  QObject::connect(second, &QCheckBox::toggled, &receiver_, [this, note] {
    note();
    cbConnectionsSecondPowerDeviceChange();
  });
  QObject::connect(overwrite, &QCheckBox::toggled, &receiver_, [this, note] {
    note();
    cbConnectionsOverwriteDTChange("cbConnectionsOverwriteDT");
  });
  QObject::connect(logs, &QCheckBox::toggled, &receiver_, [this] { cbConnectionsMoreLogsChange(); });
}

// Looks through the page's own controls first, then through the children of the page and of the
// Extra page, which covers controls made elsewhere. Returns null for an unknown name, and the
// callers test for that.
QWidget* TConnectionsPage::control(const QString& name) const {
  for (QWidget* w : controls_)
    if (w->objectName() == name) return w;
  QWidget* found = parts_.page->findChild<QWidget*>(name);
  if (!found && parts_.extraPage) found = parts_.extraPage->findChild<QWidget*>(name);
  return found;
}

// Goes through the store, not the widget, because the layout code asks the store whether a control
// is visible. Hiding a widget directly would leave the two in disagreement.
void TConnectionsPage::setVisible(const QString& name, bool visible) {
  parts_.store.setVisible(name, visible);
}

void TConnectionsPage::setEnabled(const QString& name, bool enabled) {
  if (QWidget* w = control(name)) w->setEnabled(enabled);
}

void TConnectionsPage::setCaption(const QString& name, const QString& text) {
  // QAbstractButton covers push buttons and check boxes alike. A name with no control, or one of
  // another type, is passed over silently.
  if (auto* b = qobject_cast<QAbstractButton*>(control(name))) b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(control(name))) l->setText(text);
}

bool TConnectionsPage::panelVisible(int panel) const {
  return parts_.store.visible("pConnections" + n(panel));
}

// Copies the raw texts and indices of the whole panel, so a single change is enough to bring all
// of them up to date. Nothing is checked or converted here, and -1 goes through for a combo
// without a choice.
void TConnectionsPage::noteValues(int panel) {
  const TPanel& p = panels_[size_t(panel)];
  TRiderPanelValues v;
  v.name = p.name->text();
  v.email = p.email->text();
  v.birthday = p.birthday->text();
  // A runner's threshold pace lives in the FTP edit as seconds.
  v.ftp = p.ftp->text();
  v.maxBPM = p.maxBPM->text();
  v.weight = p.weight->text();
  v.height = p.height->text();
  v.gender = p.gender->currentIndex();
  v.type = p.type->currentIndex();
  v.level = p.level->currentIndex();
  v.focus = p.focus->currentIndex();
  v.autoLap = p.autoLap->isChecked();
  parts_.values.setPanel(panel, v);
}

void TConnectionsPage::markChanged() {
  // Filling the fields raises the same signals as the user's edits. Without this guard, merely
  // showing a rider would enable Save.
  if (inDisplayRider_) return;
  parts_.save.enableConnectionsSave();
}

// ---- displaying a rider --------------------------------------------------------------

void TConnectionsPage::noteRiderNumbers(int panel) {
  // An empty field is reported as -1, the same value the hook gets for the best efforts when the
  // panel has no rider. displayRider calls this with the rider lock already held, so the mutex
  // must let one thread lock it twice. The hook also runs under that lock.
  if (!hooks_.riderNumbers) return;
  const TPanel& p = panels_[size_t(panel)];
  const int maxBPM = p.maxBPM->text().isEmpty() ? -1 : TStringUtils::myStrToInt(p.maxBPM->text(), -1);
  const int ftp = p.ftp->text().isEmpty() ? -1 : TStringUtils::myStrToInt(p.ftp->text(), -1);
  TRiderGuard guard(TRiderLock::mutex());
  const TRider* shown = rider(panel);
  hooks_.riderNumbers(panel, ftp, maxBPM, shown ? shown->best5sec : -1, shown ? shown->best1min : -1);
}

// Shows the rider in the panel, or clears the panel for null. The captions, boxes and labels are
// written first, then the enabled states that are derived from them, and the layout comes last.
void TConnectionsPage::displayRider(TRider* rider, int panel) {
  // The destructor clears the flag on every way out. The flag is not a counter, so one
  // displayRider must not run inside another: the inner one would end the protection of the outer.
  struct TDisplayScope {
    bool& flag;
    explicit TDisplayScope(bool& f) : flag(f) { flag = true; }
    ~TDisplayScope() { flag = false; }
  } scope(inDisplayRider_);
  const QString N = n(panel);
  TRiderGuard guard(TRiderLock::mutex());
  mlog::info("Display Rider " + N + " " +
             (rider ? rider->name + " " + QString::number(rider->getFTP(TDateTimeUtils::now()))
                    : QStringLiteral("true")));
  // Holds back type, level and focus of both panels while the fields are filled. The list is
  // emptied further down, before the hooks and the layout run.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (const TPanel& p : panels_)
    for (QComboBox* c : {p.type, p.level, p.focus}) blockers.push_back(std::make_unique<QSignalBlocker>(c));
  if (rider) {
    // From here to the end the rider is read and written under the lock taken above. setRider
    // comes before the fields are filled, and the later steps ask rider(panel) instead of using
    // the argument.
    rider->updateDisplay = false;
    parts_.values.setRider(panel, rider);
    showRiderValues(*rider, panel);
    showSlots(*rider, panel);
  } else {
    parts_.values.setRider(panel, nullptr);
    clearPanel(panel);
  }
  cbConnectionsAutoLapChange(panel + 1, "cbConnectionsAutoLap" + N);
  for (TSlotKind kind : kAllSlots) {
    const TSlotControls c = TDeviceSlots::controls(panel + 1, kind);
    // showSlots or clearPanel has just written the name label, so its text tells whether the slot
    // has a device. A slot with one starts as "not connected", an empty slot gets an empty status.
    const bool device = !parts_.labels.getCurrentText(c.nameLabel).isEmpty();
    parts_.labels.addNewElementWithColor(c.statusLabel, device ? tr(1178, "not connected") : "",
                                         kStatusColour);
  }
  noteRiderNumbers(panel);
  enablePanel(panel);
  // The blocked combos could not report their new indices, so the values are copied once by hand
  // while the blockers still hold.
  noteValues(panel);
  blockers.clear();
  if (hooks_.initSpeedCalculators) hooks_.initSpeedCalculators();
  displayConnectionsMore(1, false);
  if (parts_.riders.size() > 1) displayConnectionsMore(2, false);
  arrangePanels();
  if (bmiChanged_) askForLayout();
}

// The second panel shows once there is a second profile (or a rider in it).
void TConnectionsPage::arrangePanels() {
  // On a phone only one panel is ever shown, whatever the number of profiles. Nothing is done when
  // the second panel is already as it should be, which keeps the visibility its controls were
  // given individually.
  const bool phone = hooks_.phoneMode && hooks_.phoneMode();
  const bool second = !phone && (parts_.riders.size() > 1 || rider(1) != nullptr);
  if (panelVisible(1) == second) return;
  // Shows or hides everything that belongs to panel 2, including controls with conditions of their
  // own. The lines below and displayConnectionsMore correct those afterwards, so this has to come
  // first.
  for (const QString& name : panelControls(1)) setVisible(name, second);
  const TRider* shown = rider(1);
  setVisible("btConnections2Cloud", second && shown && !shown->email.isEmpty());
  setVisible("btConnections2DevicesSetup", second && shown && shown->hasSetupDetails);
  parts_.store.setVisible("eConnectionsTPace2", second && rider(1) && rider(1)->typeStr == "Run");
  parts_.store.setVisible("eConnectionsFTP2", second && !parts_.store.visible("eConnectionsTPace2"));
  if (second) displayConnectionsMore(2, false);
}

// Returns true only when this call made the icon appear, so a caller can tell a change from a
// repeat. An icon already visible, an empty panel or a rider without set-up details gives false.
bool TConnectionsPage::showSetupDetails(int panel) {
  const QString icon = "btConnections" + n(panel) + "DevicesSetup";
  if (parts_.store.visible(icon)) return false;
  // The connection thread's save writes the rider's devices under the lock.
  TRiderGuard guard(TRiderLock::mutex());
  // The lookup takes the device list's lock inside calcSetupDetails, so the order is rider lock
  // first, then list lock. displayRider takes them in the same order; reversing it anywhere could
  // make two threads wait for each other.
  TRider* shown = rider(panel);
  if (!shown || !shown->calcSetupDetails(TDeviceLookup(parts_.deviceList))) return false;
  setVisible(icon, true);
  return true;
}

void TConnectionsPage::showRiderValues(TRider& rider, int panel) {
  const TPanel& p = panels_[size_t(panel)];
  const QString N = n(panel);
  setVisible("btConnections" + N + "DevicesSetup", rider.calcSetupDetails(TDeviceLookup(parts_.deviceList)));
  setVisible("btConnections" + N + "Cloud", !rider.email.isEmpty());
  if (hooks_.showRiderName) hooks_.showRiderName(panel, rider.name);
  p.name->setText(rider.name);
  p.email->setText(rider.email);
  // For a runner the FTP number is a pace in seconds. The FTP edit keeps that number although it
  // is hidden, and the pace edit shows it as minutes and seconds: 300 stands for five minutes. A
  // value below 1 counts as not set.
  const bool run = rider.typeStr == "Run";
  // Writes the standard trainer and power captions. showSlots may replace the power caption
  // afterwards, which is why displayRider calls it after this method.
  setRunModeFields(run, panel == 0);
  p.birthday->setText(TProfileValues::birthdayText(rider.dateOfBirth));
  const int ftp = rider.getFTP(0);
  p.ftp->setText(ftp < 1 ? QString() : QString::number(ftp));
  p.pace->setText(run && ftp >= 1 ? TStringUtils::getInMinSecs(ftp) : QStringLiteral("0:00"));
  const int maxBPM = rider.getMaxBPM(0);
  p.maxBPM->setText(maxBPM < 1 ? QString() : QString::number(maxBPM));
  const int height = rider.getHeight(0);
  p.height->setText(height < 1 ? QString() : TUnitTexts::getBodyHeightText(height, metric()));
  const int weight = rider.getWeight(0);
  // The weight is kept in tenths, so 755 means 75.5. refreshBmi passes the same factor of 10 when
  // it reads the edit back.
  p.weight->setText(weight < 1 ? QString()
                               : TStringUtils::FloatToStrX(weight / 10.0, 0, TAppFormats::myFormatSettings()));
  // Works on the texts of the weight and height edits, so both have to be filled first.
  refreshBmi(panel);
  {
    // Blocked because displayRider calls the Auto Lap handler itself once the panel is filled.
    const QSignalBlocker blocker(p.autoLap);
    p.autoLap->setChecked(rider.autoLap);
  }
  p.platforms->setEditText(TPlatformBits::listText(rider.useTrainingDataPlatform));
  p.gender->setCurrentIndex(TProfileValues::genderIndex(rider.gender));
  const int type = TProfileValues::typeIndex(rider.typeStr);
  p.type->setCurrentIndex(type);
  p.level->setCurrentIndex(TProfileValues::levelIndex(rider.levelStr));
  p.focus->setCurrentIndex(TProfileValues::focusIndex(rider.distStr));
  if (TProfileValues::usesNoTrainer(type)) disableTrainerSlot(panel == 0);
}

// Fills the slots from the stored identifiers. A box is ticked when the rider wants the slot and
// can be changed only when a device is stored; enablePanel may narrow this afterwards.
void TConnectionsPage::showSlots(const TRider& rider, int panel) {
  const int r = panel + 1;
  for (TSlotKind kind : kShownSlots) {
    const TSlotControls c = TDeviceSlots::controls(r, kind);
    const QString id = slotId(rider, kind);
    parts_.checkBoxes.addNewElementStatus2(c.checkBox, slotWanted(rider, kind), !id.isEmpty());
    // Without a Bluetooth manager the bare identifier is shown, so the label is still not empty
    // for a stored device. That matters because the label's text decides elsewhere whether the
    // slot is filled.
    parts_.labels.addNewElement(c.nameLabel,
                                parts_.manager ? parts_.manager->getDeviceIDText(c.deviceType, id) : id);
    parts_.labels.addNewElement(c.combo, parts_.deviceList.getDeviceDescription(
                                             c.deviceType, TDeviceList::parseDeviceIdentifier(id), {}));
  }
  // The second power device shares the power box and combo, so only its name label is written.
  const TSlotControls power2 = TDeviceSlots::controls(r, TSlotKind::powerII);
  parts_.labels.addNewElement(power2.nameLabel,
                              parts_.manager ? parts_.manager->getDeviceIDText(TDeviceType::POWER,
                                                                               rider.power2ndDeviceID)
                                             : rider.power2ndDeviceID);
  captionCadenceSlots(rider, panel);
}

void TConnectionsPage::captionCadenceSlots(const TRider& rider, int panel) {
  const int r = panel + 1;
  // Held for the whole method: the lambda returns pointers into the list, and they are used after
  // it has returned.
  auto lock = parts_.deviceList.lock();
  const auto device = [&](TDeviceType type, const QString& id) -> const TDevice* {
    if (id.isEmpty()) return nullptr;
    return parts_.deviceList.getDevice(type, TDeviceList::parseDeviceIdentifier(id), false);
  };
  const bool run = rider.typeStr == "Run";
  // When the cadence slot is empty or switched off and the power meter delivers cadence, the power
  // box says so. A runner is left out, so the treadmill caption stays.
  if (!run && (rider.rpmDeviceID.isEmpty() || !rider.rpmDevice)) {
    const TDevice* power = device(TDeviceType::POWER, rider.powerDeviceID);
    if (power && power->hasRPM)
      setCaption(TDeviceSlots::controls(r, TSlotKind::power).checkBox, tr(1161, " Power (Watt&RPM)"));
  }
  // The special sensors are asked before the cadence and speed flags, so that they win over the
  // general captions. A device with cadence alone or speed alone is named after it; one with both
  // or neither, and an unknown device, gets "Cadence/Speed". An empty slot is offered as an
  // additional sensor.
  const auto caption = [&](const QString& id, bool first) -> QString {
    const TDevice* d = device(TDeviceType::RPM, id);
    if (id.isEmpty()) return panel == 0 ? tr(1737, " Additional Sensor") : QStringLiteral("Additional Sensor");
    if (!d) return tr(1163, "Cadence/Speed");
    if (d->isZwiftClickSensor) return " " + tr(1803, "Zwift Click");
    if (d->isTrainRedSensor || d->isMoxySensor)
      return " " + (panel == 0 && first ? QStringLiteral("Muscle O² Sensor")
                                        : tr(1807, "Muscle Oxygen Sensor"));
    if (d->isShimanoSensor) return " " + tr(1792, "Shimano Di2");
    if (d->isCoreSensor) return tr(1738, "Core Temp");
    if (d->hasRPM && !d->hasSpeed) return tr(1269, "Cadence (RPM)");
    if (d->hasSpeed && !d->hasRPM) return translation::getUnit(1270, metric());
    return tr(1163, "Cadence/Speed");
  };
  setCaption(TDeviceSlots::controls(r, TSlotKind::rpm).checkBox, caption(rider.rpmDeviceID, true));
  // The second slot is named after its device only while it is also switched on; the first slot's
  // caption above does not depend on its switch.
  setCaption(TDeviceSlots::controls(r, TSlotKind::rpmII).checkBox,
             !rider.rpm2ndDeviceID.isEmpty() && rider.rpm2ndDevice
                 ? caption(rider.rpm2ndDeviceID, false)
                 : tr(1737, " Additional Sensor"));
}

// Brings a panel to the state without a rider. The cleared edits raise textChanged, so the copied
// values follow, but not textEdited, so Save is not enabled by it.
void TConnectionsPage::clearPanel(int panel) {
  const TPanel& p = panels_[size_t(panel)];
  const int r = panel + 1;
  if (hooks_.showRiderName) hooks_.showRiderName(panel, {});
  for (QLineEdit* e : {p.name, p.email, p.ftp, p.maxBPM, p.height, p.weight, p.birthday}) e->clear();
  p.pace->setText("0:00");
  for (TSlotKind kind : kAllSlots) {
    const TSlotControls c = TDeviceSlots::controls(r, kind);
    parts_.labels.addNewElement(c.nameLabel, "");
    // powerII has only its name label cleared here; the box and combo are handled with the power
    // slot.
    if (kind == TSlotKind::powerII) continue;
    parts_.labels.addNewElement(c.combo, "");
    parts_.checkBoxes.addNewElementStatus2(c.checkBox, false, false);
  }
  parts_.checkBoxes.addNewElementStatus2("cbConnectionsRider" + n(panel), false, false);
  {
    const QSignalBlocker blocker(p.autoLap);
    p.autoLap->setChecked(false);
  }
  {
    // These combos are blocked because a cleared panel is not a choice by the user. The type falls
    // back to index 1, "Road" in itemTexts, while the others have no selection.
    const QSignalBlocker a(p.type), b(p.level), c(p.focus), d(p.gender);
    p.type->setCurrentIndex(1);
    p.level->setCurrentIndex(-1);
    p.focus->setCurrentIndex(-1);
    p.gender->setCurrentIndex(-1);
  }
  p.platforms->setEditText(tr(1447, "Choose: Strava,..."));
  // Undoes the captions captionCadenceSlots may have set for the last rider's devices;
  // setRunModeFields(false) does the same for a runner's captions and fields.
  setCaption(TDeviceSlots::controls(r, TSlotKind::power).checkBox, tr(1160, "Power (Watt)"));
  setCaption(TDeviceSlots::controls(r, TSlotKind::rpm).checkBox, tr(1737, " Additional Sensor"));
  setCaption(TDeviceSlots::controls(r, TSlotKind::rpmII).checkBox, tr(1163, "Cadence/Speed"));
  setRunModeFields(false, panel == 0);
  showBmi(panel, {});
}

// The one test for a filled slot. It reads the labels list, so a text just written counts even if
// the widget has not been drawn with it yet.
bool TConnectionsPage::labelShowsDevice(const QString& label) const {
  return !parts_.labels.getCurrentText(label).isEmpty();
}

// Derives from the rider and the name labels what can be used. It has to run after showSlots or
// clearPanel, which write those labels.
void TConnectionsPage::enablePanel(int panel) {
  const QString N = n(panel);
  const int r = panel + 1;
  const bool has = rider(panel) != nullptr;
  for (const QString& name :
       {"eConnectionsRider" + N, "eConnectionsEmail" + N, "eConnectionsFTP" + N, "eConnectionsTPace" + N,
        "eConnectionsMaxBPM" + N, "eConnectionsWeight" + N, "eConnectionsHeight" + N,
        "lConnectionsFTP" + N, "lConnectionsMaxBPM" + N, "lConnectionsWeight" + N,
        "lConnectionsHeight" + N, "eConnectionsBirthday" + N, "lConnectionsBirthday" + N,
        "btConnectionsBirthdayClean" + N, "cbConnectionsAutoLap" + N, "cbConnectionsRiderType" + N,
        "cbConnectionsRiderLevel" + N, "cbConnectionsRiderDist" + N})
    setEnabled(name, has);
  // The active boxes' ticks stay as they are; only whether they can change.
  const auto enableBox = [&](const QString& box, bool enabled) {
    // A box that is disabled also loses its tick: ticked and not enabled gives unticked. An
    // enabled box keeps the tick it has and is never ticked by this.
    parts_.checkBoxes.addNewElementStatus2(box, parts_.checkBoxes.getCurrentState(box) && enabled,
                                           enabled);
  };
  enableBox("cbConnectionsRider" + N, has);
  enableBox("cbRSRider" + N, has);
  const auto shows = [&](TSlotKind kind) {
    return labelShowsDevice(TDeviceSlots::controls(r, kind).nameLabel);
  };
  enableBox(TDeviceSlots::controls(r, TSlotKind::bpm).checkBox, has && shows(TSlotKind::bpm));
  enableBox("cbRSBPM" + N, has && shows(TSlotKind::bpm));
  enableBox(TDeviceSlots::controls(r, TSlotKind::rpm).checkBox, has && shows(TSlotKind::rpm));
  enableBox(TDeviceSlots::controls(r, TSlotKind::rpmII).checkBox, has && shows(TSlotKind::rpmII));
  // One cbRSRPM box stands for both cadence slots and is enabled when either has a device. The
  // power boxes below follow the same rule for power and powerII.
  enableBox("cbRSRPM" + N, has && (shows(TSlotKind::rpm) || shows(TSlotKind::rpmII)));
  const bool power = shows(TSlotKind::power) || shows(TSlotKind::powerII);
  enableBox(TDeviceSlots::controls(r, TSlotKind::power).checkBox, has && power);
  enableBox("cbRSPower" + N, has && power);
  // A sport without trainer keeps the trainer slot off.
  const bool trainer = has && shows(TSlotKind::trainer) &&
                       !TProfileValues::usesNoTrainer(panels_[size_t(panel)].type->currentIndex());
  // showSlots has enabled this box for any stored trainer, so the rule for the sport has to be
  // applied again here, after it.
  enableBox(TDeviceSlots::controls(r, TSlotKind::trainer).checkBox, trainer);
  enableBox("cbRSTrainer" + N, has && shows(TSlotKind::trainer));
}

// Works out the BMI from what the edits hold now and not from the stored rider, so it can follow
// the user's typing. Both numbers have to be readable; otherwise nothing is written.
void TConnectionsPage::refreshBmi(int panel) {
  const TPanel& p = panels_[size_t(panel)];
  const TFormatSettings& f = TAppFormats::myFormatSettings();
  const std::optional<int> weight = TProfileValues::scaledNumber(p.weight->text(), 10.0f, f);
  const std::optional<int> height = TProfileValues::heightMillimetres(p.height->text(), metric(), f);
  if (!weight || !height) return;
  showBmi(panel, TProfileValues::bmiText(*weight, *height, f));
}

void TConnectionsPage::showBmi(int panel, const QString& text) {
  const QString label = "lConnectionsBMI" + n(panel);
  // An unchanged text stops here, so repeated refreshes do not ask for a new layout each time.
  if (parts_.labels.getCurrentText(label) == text) return;
  parts_.labels.addNewElement(label, text);
  // The values block is as wide as its BMI line needs: a new line lays the
  // page out again (a rider's display asks once, when it is through).
  if (inDisplayRider_) bmiChanged_ = true;
  else askForLayout();
}

// Clears the note of a pending layout in any case. Only the nested page asks for one, since its
// blocks depend on the width of their contents.
void TConnectionsPage::askForLayout() {
  bmiChanged_ = false;
  if (nested_ && hooks_.rearrangeConnections) hooks_.rearrangeConnections();
}

// ---- presentation -------------------------------------------------------------------

void TConnectionsPage::setRunModeFields(bool isRun, bool firstRider) {
  const QString N = firstRider ? "1" : "2";
  setCaption("lConnectionsFTP" + N, isRun ? "FTPa" : "FTP");
  // A hidden panel keeps its edits hidden.
  const bool shown = panelVisible(firstRider ? 0 : 1);
  // The two edits lie at the same place, so at most one may be visible. Only the visibility
  // changes here: the FTP edit still holds the number noteValues reads.
  setVisible("eConnectionsFTP" + N, shown && !isRun);
  setVisible("eConnectionsTPace" + N, shown && isRun);
  const int r = firstRider ? 1 : 2;
  setCaption(TDeviceSlots::controls(r, TSlotKind::trainer).checkBox,
             isRun ? tr(1774, "Treadmill (control)") : tr(1159, "Trainer (Bike)"));
  setCaption(TDeviceSlots::controls(r, TSlotKind::power).checkBox,
             isRun ? tr(1775, "Treadmill (read)") : tr(1160, "Power (Watt)"));
}

// Locks the trainer box, its combo and its two buttons for a sport that uses no trainer, but
// leaves the tick as it is.
void TConnectionsPage::disableTrainerSlot(bool firstRider) {
  const TSlotControls c = TDeviceSlots::controls(firstRider ? 1 : 2, TSlotKind::trainer);
  parts_.checkBoxes.addNewElementStatus2(c.checkBox, parts_.checkBoxes.getCurrentState(c.checkBox),
                                         false);
  for (const QString& name : {c.checkBox, c.combo, c.removeButton, c.reconnectButton})
    setEnabled(name, false);
  setCaption("cbConnectionsAutoLap" + QString(firstRider ? "1" : "2"), " " + tr(1278, "Auto Lap"));
}

// Switches rider r's device block between a short form, with the trainer row and the "More
// Sensors" button, and the full form with all slots. It also decides on the introduction and the
// start buttons, but only when the rider's panel is visible.
void TConnectionsPage::displayConnectionsMore(int r, bool overwriteMore, const QString& sender) {
  const QString N = QString::number(r);
  const int panel = r - 1;
  // True only if no slot has a device and the caller did not ask for the full form. With
  // overwriteMore it starts as false and stays so, which opens the slots of a rider who has no
  // device yet.
  bool noDevice = !overwriteMore;
  for (TSlotKind kind : kAllSlots)
    if (labelShowsDevice(TDeviceSlots::controls(r, kind).nameLabel)) noDevice = false;
  const TSlotControls trainer = TDeviceSlots::controls(r, TSlotKind::trainer);
  // Keeps the text the button already has and uses "Search New" only when it has none. The pink
  // style points to the button while there is no device.
  parts_.labels.addNewElementWithStyle(
      trainer.reconnectButton, parts_.labels.getCurrentText(trainer.reconnectButton).isEmpty()
                                   ? tr(1158, "Search New")
                                   : parts_.labels.getCurrentText(trainer.reconnectButton),
      TFontStyles{noDevice, false, false, false},
      noDevice ? "ButtonCStyle_Pink" : "ButtonCStyle_Black");
  setVisible("btConnectionsMore" + N, noDevice);
  TRider* shown = rider(panel);
  if (panelVisible(panel)) {
    // The introduction is considered when a control caused the call, when no rider has data yet,
    // or when rider 2's panel stands alone. Otherwise show stays false and the introduction is
    // hidden.
    bool wanted = !sender.isEmpty() || parts_.riders.countNotEmpty() <= 0 ||
                  (r == 2 && !panelVisible(0));
    bool show = false;
    if (wanted) {
      show = noDevice;
      // Coming from the wizard button for this rider, the introduction shows only if the rider is
      // still empty; a rider with data no longer needs it.
      if (sender == "btWizardConfigureRider" + N && shown) show = show && shown->isEmpty();
    }
    showConnectionsInfo(show, false);
    const bool background = hooks_.backgroundVisible && hooks_.backgroundVisible();
    const bool startButtons = background || (noDevice && (!shown || shown->isEmpty()));
    setVisible("btConnectionsStartPage", startButtons);
    setVisible("btConnectionsTutorial", startButtons);
  }
  const bool labels = showConnectionLabels;
  const auto comboLists = [&](const TSlotControls& c) {
    // A combo without entries has no known device to offer, so the controls that work on a choice
    // are hidden with it.
    auto* combo = qobject_cast<QComboBox*>(control(c.combo));
    return combo && combo->count() > 0;
  };
  if (noDevice) {
    for (TSlotKind kind : {TSlotKind::power, TSlotKind::powerII, TSlotKind::rpm, TSlotKind::rpmII,
                           TSlotKind::bpm}) {
      const TSlotControls c = TDeviceSlots::controls(r, kind);
      for (const QString& name : {c.checkBox, c.combo, c.nameLabel, c.reconnectButton, c.removeButton})
        if (!name.isEmpty() && !(kind == TSlotKind::powerII && (name == c.checkBox || name == c.combo)))
          setVisible(name, false);
      // The status label of the power slot is left as it is in the short form; those of the other
      // kinds are hidden.
      if (kind != TSlotKind::power) setVisible(c.statusLabel, false);
    }
    setVisible(trainer.nameLabel, false);
  } else {
    setVisible(trainer.nameLabel, labels);
    for (TSlotKind kind : {TSlotKind::power, TSlotKind::rpm, TSlotKind::bpm}) {
      const TSlotControls c = TDeviceSlots::controls(r, kind);
      const bool lists = comboLists(c);
      // The search button and the box show in any case, so that a first device of this kind can be
      // found. The rest appears once the combo has something to choose.
      setVisible(c.reconnectButton, true);
      setVisible(c.checkBox, true);
      setVisible(c.removeButton, lists);
      setVisible(c.combo, lists);
      setVisible(c.nameLabel, lists && labels);
      if (kind != TSlotKind::power) setVisible(c.statusLabel, lists);
    }
    const TSlotControls second = TDeviceSlots::controls(r, TSlotKind::rpmII);
    // The second cadence slot opens only after the first has a device, so the slots are filled in
    // order.
    const bool secondBox = labelShowsDevice(TDeviceSlots::controls(r, TSlotKind::rpm).nameLabel);
    for (const QString& name : {second.checkBox, second.combo, second.removeButton,
                                second.reconnectButton, second.statusLabel})
      setVisible(name, secondBox);
    setVisible(second.nameLabel, secondBox && labels);
    const TSlotControls power = TDeviceSlots::controls(r, TSlotKind::power);
    const TSlotControls power2 = TDeviceSlots::controls(r, TSlotKind::powerII);
    // powerII has no combo of its own, so its labels follow the entries of the power combo.
    setVisible(power2.nameLabel, comboLists(power) && labels);
    setVisible(power2.statusLabel, comboLists(power));
  }
  const bool functions = hooks_.activeAllFunctionalities && hooks_.activeAllFunctionalities();
  // Reads the start button's visibility, which may have been set a few lines above, so this must
  // stay after it.
  setVisible("cbConnectionsAutoLap" + N,
             !noDevice && functions && !parts_.store.visible("btConnectionsStartPage"));
  setCaption("cbConnectionsAutoLap" + N, " " + tr(1278, "Auto Lap"));
  parts_.store.setX("btConnectionsTutorial", parts_.store.x("btConnectionsStartPage") +
                                                 parts_.store.width("btConnectionsStartPage") +
                                                 (r == 1 ? 20 : 10));
  fitStatusLabels(r);
}

// Stretches the status labels over the free part of their rows. It reads whether the name labels
// are visible, so displayConnectionsMore calls it last.
void TConnectionsPage::fitStatusLabels(int r) {
  // In its blocks the layout gives the slot labels their places.
  if (nested_) return;
  TGeometryStore& s = parts_.store;
  const TSlotControls trainer = TDeviceSlots::controls(r, TSlotKind::trainer);
  // The right edge of the trainer's remove button serves as the end of every row, whichever kind
  // is placed.
  const float rowEnd = s.x(trainer.removeButton) + s.width(trainer.removeButton);
  for (TSlotKind kind : kAllSlots) {
    const TSlotControls c = TDeviceSlots::controls(r, kind);
    if (c.statusLabel.isEmpty() || c.nameLabel.isEmpty()) continue;
    // The status starts after a visible name label and takes its place when it is hidden. With the
    // name at 100, 150 wide, and the row ending at 480, the status runs from 250 with a width of
    // 230, or from 100 with 380.
    const float left = s.x(c.nameLabel) + (s.visible(c.nameLabel) ? s.width(c.nameLabel) : 0);
    s.setX(c.statusLabel, left);
    s.setWidth(c.statusLabel, std::max(0.0f, rowEnd - left));
  }
}

// Shows or hides the introduction and moves the panels to suit. Nested, only the two panels are
// moved and their contents go along; otherwise each control lies on the page itself and has to be
// moved by name.
void TConnectionsPage::showConnectionsInfo(bool visible, bool force) {
  TGeometryStore& s = parts_.store;
  const QString info = "lConnectionsInfo";
  if (nested_) {
    // The panels stand under the shown introduction; the controls move
    // with their panels and the layout gives the text its width.
    s.setVisible(info, visible);
    s.setX(info, 10);
    s.setY(info, 10);
    s.setHeight(info, kInfoHeight);
    // The panels start at 10 + 120 + 5 = 135 under the introduction and at 10 without it.
    const float top = visible ? 10 + kInfoHeight + 5 : 10;
    // Rider 2's panel keeps its place beside or under rider 1's.
    const float offset = s.y("pConnections2") - s.y("pConnections1");
    if (s.y("pConnections1") == top) return;
    s.setY("pConnections1", top);
    s.setY("pConnections2", top + offset);
    layoutConnectionsButtons();
    return;
  }
  if (force || s.visible(info) != visible) {
    s.setVisible(info, visible);
    s.setRect(info, {10, 10, 2 * kPanelWidth + 10, kInfoHeight});
  }
  const float top = s.visible(info) ? s.y(info) + s.height(info) + 5 : 10;
  // Working with the difference keeps the arrangement inside the panels. Showing the introduction
  // moves everything from 10 to 135, a dy of 125, and hiding it moves it back by the same amount.
  const float dy = top - s.y("pConnections1");
  if (dy == 0) return;
  // The panels move with everything placed inside them.
  for (int panel : {0, 1})
    for (const QString& name : panelControls(panel)) s.setY(name, s.y(name) + dy);
  layoutConnectionsButtons();
}

// Returns the names place() recorded for the panel and adds the slot controls, which are placed
// elsewhere. Each added name is checked against the list, because showConnectionsInfo adds dy once
// per entry and a name listed twice would move twice as far.
std::vector<QString> TConnectionsPage::panelControls(int panel) const {
  std::vector<QString> names = panelNames_[size_t(panel)];
  for (int r : {panel + 1})
    for (TSlotKind kind : kAllSlots) {
      const TSlotControls c = TDeviceSlots::controls(r, kind);
      for (const QString& name : {c.checkBox, c.combo, c.nameLabel, c.statusLabel, c.reconnectButton,
                                  c.removeButton})
        if (!name.isEmpty() && std::find(names.begin(), names.end(), name) == names.end())
          names.push_back(name);
    }
  return names;
}

// Places the page buttons under the lower visible panel and the search row under them. It has to
// run again whenever a panel moves, changes its height or is shown or hidden.
void TConnectionsPage::layoutConnectionsButtons() {
  TGeometryStore& s = parts_.store;
  const QString names[] = {"btConnectionsNewRider",       "btConnectionsDeleteRider",
                           "btConnectionsClearAll",       "btConnectionsBatteryStatusY",
                           "btConnectionsReconnectAll",   "btConnectionsStartPage",
                           "btConnectionsTutorial"};
  const float left = s.x("cbConnectionsRider1") + 5;
  // One row under the panels, the page's width less its margins: five
  // buttons of one width (at most 250), Save and the tip button in theirs,
  // so that none lies over another at any window width. Where that leaves
  // the buttons too narrow for their captions, the right group takes a
  // second row under the first.
  using CD = TConnectionsDesign;
  constexpr float kGap = CD::buttonGap, kSaveWidth = CD::saveWidth, kTipWidth = CD::tipWidth;
  // The left margin is used on the right as well: a page 1010 wide with left at 20 leaves a row of
  // 970.
  const float row = s.width("pConnections") - 2 * left;
  const bool twoRows = CD::buttonRows(row) > 1;
  const float w = CD::rowButtonWidth(row);
  // In a row of its own the right group shares the full width: three buttons and two gaps, each
  // button between 60 and 250 wide. In a single row all five buttons have the width w.
  const float rightW = twoRows ? std::clamp((row - 2 * kGap) / 3, 60.0f, 250.0f) : w;
  // Under the lower panel: on a narrow tab rider 2's stands under rider 1's.
  float foot = s.y("pConnections1") + s.height("pConnections1");
  if (s.visible("pConnections2")) foot = std::max(foot, s.y("pConnections2") + s.height("pConnections2"));
  const float y = foot + 13;
  const float rightY = twoRows ? y + kButtonHeight + CD::buttonsRowGap : y;
  for (const QString& name : names) {
    const bool right = name == "btConnectionsClearAll" || name == "btConnectionsBatteryStatusY" ||
                       name == "btConnectionsReconnectAll";
    s.setWidth(name, right ? rightW : w);
    s.setHeight(name, kButtonHeight);
    s.setY(name, right ? rightY : y);
  }
  // Nested, the tip icon stands at the end of the progress bar (the
  // layout puts it there); its place in the row stays free.
  if (!nested_) s.setRect("btConnectionsTip", {left + 2 * (w + kGap), y, kTipWidth, kButtonHeight});
  // Stands after two buttons and the tip button. The tip button's width is counted even when the
  // nested layout has moved it away.
  s.setRect("btConnectionsSave", {left + 2 * (w + kGap) + kTipWidth + kGap, y, kSaveWidth, kButtonHeight});
  // Without the hook the action is -1 and neither branch below runs: the buttons keep their x and
  // visibility and get only a new size and y.
  const int action = hooks_.connectionAction ? hooks_.connectionAction() : -1;
  if (action == 0) {
    s.setX("btConnectionsNewRider", left);
    s.setVisible("btConnectionsNewRider", true);
    s.setX("btConnectionsDeleteRider", left + w + kGap);
    // Deleting is offered only while exactly one panel is visible, so it is clear which profile is
    // meant.
    s.setVisible("btConnectionsDeleteRider", panelVisible(0) != panelVisible(1));
    // The right group is laid from the right edge inwards. With left 20, a row of 970 and buttons
    // 150 wide, the first stands at 840 and each further one is a width and a gap to its left.
    const float right = left + row - rightW;
    s.setX("btConnectionsReconnectAll", right);
    s.setX("btConnectionsBatteryStatusY", right - rightW - kGap);
    s.setX("btConnectionsClearAll", right - 2 * (rightW + kGap));
    const bool devices = parts_.deviceList.count() > 0;
    for (const char* name : {"btConnectionsReconnectAll", "btConnectionsBatteryStatusY", "btConnectionsClearAll"})
      s.setVisible(name, devices);
    s.setVisible("btConnectionsStartPage", false);
    s.setVisible("btConnectionsTutorial", false);
  } else if (action == 1) {
    // The start buttons take the places New and Delete have in the other state, so the two groups
    // must not be visible together; each branch hides the other's.
    s.setX("btConnectionsStartPage", left);
    s.setX("btConnectionsTutorial", left + w + kGap);
    s.setVisible("btConnectionsStartPage", true);
    s.setVisible("btConnectionsTutorial", true);
    for (const char* name : {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsReconnectAll",
                             "btConnectionsBatteryStatusY", "btConnectionsClearAll"})
      s.setVisible(name, false);
  }
  if (nested_) {
    placeSearchRow(left, rightY + kButtonHeight + 6, w);
    return;
  }
  if (s.visible("cbConnectionsSearchFor")) {
    // Here row is a y position and hides the row width declared further up. The search row stands
    // under the page buttons, and the progress bar and status line are set relative to it.
    const float row = s.y("btConnectionsNewRider") + s.height("cbConnectionsSearchFor") + 5 + kButtonHeight;
    s.setRect("cbConnectionsSearchFor", {left, row, w, s.height("cbConnectionsSearchFor")});
    s.setRect("btConnectionsSearchNew", {left + w + 10, row, w, s.height("btConnectionsSearchNew")});
    // The found devices follow the search button on the same row.
    const float founds = left + 2 * (w + 10);
    s.setX("cbConnectionsSearchFounds", founds);
    s.setY("cbConnectionsSearchFounds", row);
    s.setX("btConnectionsSearchUse", founds + s.width("cbConnectionsSearchFounds") + 5);
    s.setY("btConnectionsSearchUse", row);
    s.setRect("pbConnections", {left, row + kLine + 6, s.width("pbConnections"), s.height("pbConnections")});
    s.setRect("lConnectionsStatus", {left, row + kLine + 18, s.width("lConnectionsStatus"), kLine});
  }
}

// The device search under the page buttons and the search's status at its
// end, or on a line of its own under a row too narrow to hold it, all
// inside the area: the progress bar and the log stand below.
void TConnectionsPage::placeSearchRow(float left, float row, float w) {
  using CD = TConnectionsDesign;
  // row is the y position of the search line and w the width of a page button, so the first two
  // controls line up with the buttons above.
  TGeometryStore& s = parts_.store;
  float x = left;
  for (const char* name : {"cbConnectionsSearchFor", "btConnectionsSearchNew"}) {
    s.setRect(name, {x, row, w, kLine});
    x += w + CD::buttonGap;
  }
  const float right = s.width("pConnections") - left;
  const bool under = CD::statusUnderSearch(right - left);
  const float status = under ? 0 : CD::buttonGap + CD::statusLeast;
  // The list of found devices gets what is left after the use button, its gap of 5 and, when the
  // status stands on the same line, the status's least width. The clamp keeps it from going below
  // 0 on a narrow page or past foundsMost on a wide one.
  const float founds = std::clamp(right - x - CD::useWidth - 5 - status, 0.0f, CD::foundsMost);
  s.setRect("cbConnectionsSearchFounds", {x, row, founds, kLine});
  x += founds + 5;
  s.setRect("btConnectionsSearchUse", {x, row, CD::useWidth, kLine});
  x += CD::useWidth + CD::buttonGap;
  if (under)
    s.setRect("lConnectionsStatus", {left, row + kLine + CD::searchGap, std::max(0.0f, right - left), kLine});
  else
    s.setRect("lConnectionsStatus", {x, row, std::max(0.0f, right - x), kLine});
}

void TConnectionsPage::showConnectionsLog() {
  // The log shows when either connection level is above 1. The scroll box also needs the full
  // range of functions, and mlog is told at the end whether the memo is in use.
  const bool shown = mlog::connectionsInfoLevel > 1 || mlog::connectionsDebugLevel > 1;
  setVisible("mConnections", shown);
  setVisible("cbConnectionsLogging",
             shown && hooks_.activeAllFunctionalities && hooks_.activeAllFunctionalities());
  mlog::connectionsMemoActive = shown;
}

// ---- page buttons ------------------------------------------------------------------------

void TConnectionsPage::btConnectionsMore1Click(int r) {
  // Unsaved edits are saved before the slots open, under the name of the clicked button, so that
  // the save can tell where it came from.
  if (parts_.save.changed()) parts_.save.btConnectionsSaveClick("btConnectionsMore" + QString::number(r));
  // The true opens all slots although none has a device; the buttons and the progress display are
  // then placed for the new state.
  displayConnectionsMore(r, true);
  layoutConnectionsButtons();
  if (hooks_.positionConnectionsProgress) hooks_.positionConnectionsProgress();
  TRider* shown = rider(r - 1);
  if (shown && shown->powerDevice) {
    // Untick and tick again without side effects, so the box's look is fresh.
    if (auto* box = qobject_cast<QCheckBox*>(control(TDeviceSlots::controls(r, TSlotKind::power).checkBox))) {
      const QSignalBlocker blocker(box);
      box->setChecked(false);
      box->setChecked(true);
    }
  }
}

// Saves in any case, before the display is set up and the start page shown, so both work with the
// current riders. The tutorial button below does not save.
void TConnectionsPage::btConnectionsStartPageClick() {
  parts_.save.btConnectionsSaveClick("btConnectionsSave");
  if (hooks_.configureRiderDisplay) hooks_.configureRiderDisplay();
  if (hooks_.showStartPage) hooks_.showStartPage();
}

void TConnectionsPage::btConnectionsTutorialClick() {
  if (hooks_.configureRiderDisplay) hooks_.configureRiderDisplay();
  if (hooks_.startTutorial) hooks_.startTutorial();
}

void TConnectionsPage::btConnectionsTip2Click() {
  if (hooks_.showConfirmation)
    hooks_.showConfirmation(hooks_.bluetoothSearchTips ? hooks_.bluetoothSearchTips() : QString());
}

// Fills the page at the start from the stored choice of riders and extra boxes. On a phone the
// second panel is cleared and rider2 is not looked up.
void TConnectionsPage::firstActivation(bool riderOne, const QString& rider1, bool riderTwo,
                                       const QString& rider2, const TExtraBoxes& extra) {
  const bool phone = hooks_.phoneMode && hooks_.phoneMode();
  // The slot combos list the known devices before the riders show.
  if (hooks_.fillConnectionsCombos) hooks_.fillConnectionsCombos();
  displayRider(parts_.riders.getRider(rider1), 0);
  // Set after displayRider, which only carries over or clears the tick of the active box. A stored
  // "active" counts only if a rider is really shown, so a name that is no longer found does not
  // leave a ticked box behind.
  parts_.checkBoxes.addNewElementStatus2("cbConnectionsRider1", riderOne && rider(0),
                                         rider(0) != nullptr);
  if (phone) {
    displayRider(nullptr, 1);
  } else {
    displayRider(parts_.riders.getRider(rider2), 1);
    parts_.checkBoxes.addNewElementStatus2("cbConnectionsRider2", riderTwo && rider(1),
                                           rider(1) != nullptr);
  }
  if (QWidget* extraPage = parts_.extraPage) {
    // Blocked so that the handlers of the boxes do not run for stored values. That is why setExtra
    // and setOverwriteDeviceType are called by hand afterwards.
    const auto set = [extraPage](const char* name, bool checked) {
      if (auto* box = extraPage->findChild<QCheckBox*>(name)) {
        const QSignalBlocker blocker(box);
        box->setChecked(checked);
      }
    };
    set("cbConnectionsRenewWatt", extra.renewWatt);
    set("cbConnectionsSecondPowerDevice", extra.secondPowerDevice);
    set("cbConnectionsOverwriteDT", extra.overwriteDeviceType);
  }
  parts_.values.setExtra(extra);
  if (hooks_.setOverwriteDeviceType) hooks_.setOverwriteDeviceType(extra.overwriteDeviceType);
  if (hooks_.configureRiderDisplay) hooks_.configureRiderDisplay();
  showConnectionsLog();
  layoutConnectionsButtons();
  // Has to come last: a change of a slot combo's text outside displayRider goes through
  // markChanged and can enable Save, though the user has not edited anything.
  if (auto* save = control("btConnectionsSave")) save->setEnabled(false);
}

// ---- placing -------------------------------------------------------------------------------

void TConnectionsPage::place() {
  // Gives every control its design position and the visibility it starts with. Meant to run once,
  // since each run adds the names to panelNames_ again.
  TGeometryStore& s = parts_.store;
  int current = -1;  // the panel being placed
  const auto put = [&](const QString& name, const TLogicalRect& rect) {
    // While current is 0 or 1 the name is also recorded for that panel. panelControls uses the
    // record to show, hide and move the panel as a whole.
    placeNamedControl(s, parts_.adapter, controls_, name, rect);
    if (current >= 0) panelNames_[size_t(current)].push_back(name);
  };
  const float top = 10;
  for (int panel : {0, 1}) {
    current = panel;
    const QString N = n(panel);
    const float x = kPanelX[panel];
    put("pConnections" + N, {x, top, kPanelWidth, kPanelHeight});
    // The three blocks are only rectangles in the store at this point; nestInBlocks creates
    // widgets for them. They follow one another from 10: General to 122, Devices to 398, Values to
    // 454.
    s.setRect("pConnections" + N + "General", {x, top, kPanelWidth, kGeneralHeight});
    s.setRect("pConnections" + N + "Devices", {x, top + kGeneralHeight, kPanelWidth, kDevicesHeight});
    s.setRect("pConnections" + N + "Values",
              {x, top + kGeneralHeight + kDevicesHeight, kPanelWidth, kValuesHeight});
    float y = top + 4;
    const float c = x + 6;
    put("cbConnectionsRider" + N, {c, y, 90, kLine});
    put("eConnectionsRider" + N, {c + 95, y, 175, kLine});
    put("eConnectionsEmail" + N, {c + 275, y, 200, kLine});
    y += kRow;
    put("lConnectionsBirthday" + N, {c, y, 85, kLine});
    put("eConnectionsBirthday" + N, {c + 85, y, 95, kLine});
    put("btConnectionsBirthdayClean" + N, {c + 182, y, 28, kLine});
    put("lConnectionsGender" + N, {c + 215, y, 60, kLine});
    put("cbConnectionsGender" + N, {c + 275, y, 95, kLine});
    put("cbConnectionsAutoLap" + N, {c + 375, y, 105, kLine});
    y += kRow;
    put("lConnectionsRiderType" + N, {c, y, 85, kLine});
    put("cbConnectionsRiderType" + N, {c + 85, y, 110, kLine});
    put("lConnectionsRiderLevel" + N, {c + 200, y, 55, kLine});
    put("cbConnectionsRiderLevel" + N, {c + 255, y, 95, kLine});
    put("lConnectionsRiderDist" + N, {c + 355, y, 45, kLine});
    put("cbConnectionsRiderDist" + N, {c + 400, y, 78, kLine});
    y += kRow;
    put("lConnectionsPlatform" + N, {c, y, 85, kLine});
    put("cbConnectionsStrava" + N + "X", {c + 85, y, 265, kLine});
    put("btConnections" + N + "DevicesSetup", {c + 360, y, 28, kLine});
    put("btConnections" + N + "Cloud", {c + 392, y, 28, kLine});
    // Hidden until a rider is shown, because the cloud button needs an e-mail address and the
    // set-up button a rider with set-up details.
    s.setVisible("btConnections" + N + "Cloud", false);
    s.setVisible("btConnections" + N + "DevicesSetup", false);
    const float devices = top + kGeneralHeight;
    put("btConnectionsMore" + N, {c, devices + 46, 150, kLine});
    float v = devices + kDevicesHeight + 6;
    put("lConnectionsFTP" + N, {c, v, 40, kLine});
    put("eConnectionsFTP" + N, {c + 40, v, 55, kLine});
    // Same rectangle as the FTP edit. The pace edit is hidden at the end of the loop, and
    // setRunModeFields swaps the two for a runner.
    put("eConnectionsTPace" + N, {c + 40, v, 55, kLine});
    put("lConnectionsMaxBPM" + N, {c + 100, v, 75, kLine});
    put("eConnectionsMaxBPM" + N, {c + 175, v, 45, kLine});
    put("lConnectionsWeight" + N, {c + 225, v, 80, kLine});
    put("eConnectionsWeight" + N, {c + 305, v, 45, kLine});
    put("lConnectionsHeight" + N, {c + 355, v, 80, kLine});
    put("eConnectionsHeight" + N, {c + 435, v, 45, kLine});
    v += kRow;
    put("lConnectionsBMI" + N, {c, v, kPanelWidth - 12, kLine});
    s.setVisible("eConnectionsTPace" + N, false);
    s.setVisible("btConnectionsMore" + N, false);
  }
  // From here on the controls belong to the whole page. Recorded for a panel, they would be hidden
  // and moved with it.
  current = -1;
  put("lConnectionsInfo", {10, 10, 2 * kPanelWidth + 10, kInfoHeight});
  s.setVisible("lConnectionsInfo", false);
  const float buttons = top + kPanelHeight + 13;
  // All four start at the same spot; layoutConnectionsButtons spreads them over the row and
  // decides which are visible.
  for (const char* name : {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsStartPage",
                           "btConnectionsTutorial"})
    put(name, {16, buttons, 190, kButtonHeight});
  s.setVisible("btConnectionsStartPage", false);
  s.setVisible("btConnectionsTutorial", false);
  s.setVisible("btConnectionsDeleteRider", false);
  // The right edge is 990: Save, 200 wide, starts at 790, and the tip button, 28 wide, starts at
  // 754, which leaves 8 between them.
  put("btConnectionsSave", {2 * kPanelWidth + 10 - 200, buttons, 200, kButtonHeight});
  put("btConnectionsTip", {2 * kPanelWidth + 10 - 236, buttons, 28, kButtonHeight});
  put("mConnections", {10, buttons + 110, 2 * kPanelWidth + 10, 90});
  put("cbConnectionsLogging", {10, buttons + 202, 200, kLine});
  s.setVisible("mConnections", false);
  s.setVisible("cbConnectionsLogging", false);
  // The area gets a default of 1000 by 719 only if it has no width yet, so a size given earlier is
  // kept.
  if (!s.contains("pConnections") || s.width("pConnections") <= 0)
    s.setRect("pConnections", {0, 0, 2 * kPanelWidth + 20, buttons + 240});
  // The Extra tab: the boxes, then the profiles grid.
  float y = 10;
  for (const char* name : {"cbConnectionsRenewWatt", "cbConnectionsSecondPowerDevice",
                           "cbConnectionsOverwriteDT", "cbConnectionsMoreLogs"}) {
    placeNamedControl(s, parts_.adapter, controls_, name, {10, y, 800, kLine});
    y += kRow;
  }
  s.setVisible("cbConnectionsSecondPowerDevice", false);
}

// Switches the page to the nested layout for good; a second call does nothing. It needs the panels
// from build(), and from here on fitStatusLabels leaves the slot labels to the layout and
// showConnectionsInfo moves only the panels.
void TConnectionsPage::nestInBlocks() {
  if (nested_) return;
  nested_ = true;
  TGeometryStore& s = parts_.store;
  TGeometryAdapter& a = parts_.adapter;
  const auto make = [&](QWidget* parent, const QString& name) {
    auto* w = makeNamedControl<QWidget>(parent, name, controls_);
    a.bind(name, w);
    return w;
  };
  // The area lies on the panel of a scroll area that fills the tab, so a
  // small window scrolls to the rows it cannot show; under everything else
  // on the tab, and the set-up overlay lies over it on that panel.
  const QString scrollArea = QString::fromLatin1(TConnectionsDesign::scrollArea);
  const QString scrollPanel = QString::fromLatin1(TConnectionsDesign::scrollPanel);
  auto* scroll = makeNamedControl<QScrollArea>(parts_.page, scrollArea, controls_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  // The tab's colour of the style shows through the area and its panel.
  scroll->setStyleSheet(QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport, QWidget#%2 "
                                       "{ background: transparent; }")
                            .arg(scrollArea, scrollPanel));
  auto* panel = new QWidget;
  panel->setObjectName(scrollPanel);
  panel->setAutoFillBackground(false);
  // The scroll area takes ownership of the panel, so it is not deleted here. As the area is
  // resizable, Qt fits the panel to the viewport.
  scroll->setWidget(panel);
  a.bind(scrollArea, scroll);
  a.bindHost(scrollPanel, panel);
  s.setRect(scrollArea, {0, 0, 0, 0});
  s.setParent(scrollArea, parts_.page->objectName());
  scroll->lower();
  make(panel, "pConnections")->lower();
  for (int panel : {0, 1}) {
    // The blocks become children of their rider's panel, so moving the panel is enough to move
    // them.
    QWidget* holder = control("pConnections" + n(panel));
    for (const char* block : {"General", "Values", "Devices"})
      make(holder, "pConnections" + n(panel) + block);
  }
  // Puts the shared buttons and the search controls into the area, so that they scroll together
  // with the panels. The tip button is missing from the list because the nested layout places it
  // elsewhere.
  for (const char* name : {"btConnectionsNewRider", "btConnectionsDeleteRider", "btConnectionsClearAll",
                           "btConnectionsBatteryStatusY", "btConnectionsReconnectAll",
                           "btConnectionsStartPage", "btConnectionsTutorial", "btConnectionsSave",
                           "cbConnectionsSearchFor", "btConnectionsSearchNew",
                           "cbConnectionsSearchFounds", "btConnectionsSearchUse", "lConnectionsStatus"})
    s.setParent(name, "pConnections");
}

// The devices block of place() less 6 on either side, in line with the panel's other controls. For
// panel 0 that is x 16, y 122, 478 wide and 276 high.
TLogicalRect TConnectionsPage::devicesArea(int panel) {
  return {kPanelX[panel] + 6, 10 + kGeneralHeight, kPanelWidth - 12, kDevicesHeight};
}

// The first line under a single row of page buttons: 10 + 456 + 13 + 28 + 6 = 513. The sum repeats
// the spacing used in place() and layoutConnectionsButtons, so it has to change with them.
float TConnectionsPage::searchRowTop() { return 10 + kPanelHeight + 13 + kButtonHeight + 6; }
