#include "app/layout/connections_layout.h"

#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using CD = TConnectionsDesign;

const QString kArea = QStringLiteral("pConnections");
const QString kConnectionsTab = QStringLiteral("tiConnections");
const QString kBackground = QStringLiteral("rBackground");
const QString kBar = QStringLiteral("pbConnections");
const QString kLog = QStringLiteral("mConnections");
const QString kLogging = QStringLiteral("cbConnectionsLogging");
const QString kSetup = QStringLiteral("pConnectionsSetup");
const QString kScroll = QString::fromLatin1(TConnectionsDesign::scrollArea);
const QString kScrollPanel = QString::fromLatin1(TConnectionsDesign::scrollPanel);

QString riderName(const char* stem, int r, const char* tail = "") {
  return QString::fromLatin1(stem) + QString::number(r) + QString::fromLatin1(tail);
}
QString panelOf(int r) { return riderName("pConnections", r); }
QString generalOf(int r) { return riderName("pConnections", r, "General"); }
QString valuesOf(int r) { return riderName("pConnections", r, "Values"); }
QString devicesOf(int r) { return riderName("pConnections", r, "Devices"); }

// The device slots from top to bottom: the part of their names.
constexpr std::array<const char*, 6> kConnectionSlots{"BPM", "RPM", "RPM%II", "Power", "Power%II",
                                                      "Trainer"};

QString slotBase(const char* slot, int r) {
  QString base = QString::fromLatin1(slot);
  if (!base.contains('%')) base += '%';
  return base.replace('%', QString::number(r));
}

// The profile rows in their order: a row's controls share its Y.
QStringList profileRow(int row, int r) {
  switch (row) {
    case 0: return {riderName("eConnectionsRider", r), riderName("cbConnectionsRider", r)};
    case 1: return {riderName("eConnectionsEmail", r), riderName("lConnectionsEmail", r)};
    case 2: return {riderName("cbConnectionsStrava", r, "X"), riderName("lConnectionsPlatform", r)};
    case 3:
      return {riderName("eConnectionsBirthday", r), riderName("lConnectionsBirthday", r),
              riderName("btConnectionsBirthdayClean", r)};
    case 4: return {riderName("cbConnectionsGender", r), riderName("lConnectionsGender", r)};
    case 5: return {riderName("cbConnectionsRiderType", r), riderName("lConnectionsRiderType", r)};
    case 6: return {riderName("cbConnectionsRiderLevel", r), riderName("lConnectionsRiderLevel", r)};
    default: return {riderName("cbConnectionsRiderDist", r), riderName("lConnectionsRiderDist", r)};
  }
}
constexpr int kProfileRows = 8;
// The values block's width beside a single panel's profile where its texts
// need no more.
constexpr float kSingleValuesWidth = 160;
// Between a slot's check box and its combo.
constexpr float kSlotCheckGap = CD::slotComboX - CD::slotCheckX - CD::slotCheckWidth;
// A single panel too narrow for its three blocks side by side: the devices
// block stands this far under the profile and values blocks.
constexpr float kStackGap = 10;

}  // namespace

QStringList TConnectionsDesign::profileControls(int r) {
  QStringList names;
  for (int row = 0; row < kProfileRows; ++row) names << profileRow(row, r);
  names << riderName("cbConnectionsAutoLap", r);
  return names;
}

QStringList TConnectionsDesign::valuesControls(int r) {
  QStringList names;
  for (const char* stem : {"lConnectionsMaxBPM", "eConnectionsMaxBPM", "lConnectionsFTP",
                           "eConnectionsFTP", "eConnectionsTPace", "lConnectionsWeight",
                           "eConnectionsWeight", "lConnectionsHeight", "eConnectionsHeight",
                           "lConnectionsBMI"})
    names << riderName(stem, r);
  return names;
}

QStringList TConnectionsDesign::deviceControls(int r) {
  QStringList names;
  for (const char* slot : kConnectionSlots) {
    const QString base = slotBase(slot, r);
    names << "lConnections" + base << "lConnections" + base + "Status";
    if (base.endsWith("II") && base.startsWith("Power")) continue;
    names << "cbConnections" + base << "eConnections" + base << "btConnections" + base + "Reconnect"
          << "btConnections" + base + "Remove";
  }
  names << riderName("btConnectionsMore", r) << riderName("btConnections", r, "DevicesSetup")
        << riderName("btConnections", r, "Cloud");
  return names;
}

void TConnectionsDesign::seed(TGeometryStore& store) {
  const auto put = [&store](const QString& name, const TLogicalRect& rect, const QString& parent) {
    if (store.contains(name) && !store.parent(name).isEmpty()) return;
    store.setRect(name, rect);
    store.setParent(name, parent);
  };
  put(kArea, {0, 0, 0, 0}, kConnectionsTab);
  put(kSetup, {0, 0, 0, 0}, kConnectionsTab);
  put("lConnectionsInfo", {10, 10, 0, 0}, kArea);
  put(kBar, {6, 0, 0, barHeight}, kArea);
  put("btConnectionsTip", {0, 0, iconSize, iconSize}, kArea);
  put(kLog, {logX, 0, 0, 0}, kArea);
  put(kLogging, {0, 0, loggingWidth, line}, kArea);
  for (int r : {1, 2}) {
    put(panelOf(r), {0, panelY, 0, 0}, kArea);
    put(generalOf(r), {0, 0, 0, 0}, panelOf(r));
    put(valuesOf(r), {0, 0, 0, 0}, panelOf(r));
    put(devicesOf(r), {0, 0, 0, 0}, panelOf(r));
    for (const QString& name : profileControls(r))
      put(name, {labelX, 0, name.startsWith("bt") ? buttonWidth : 0, line}, generalOf(r));
    store.setY(riderName("cbConnectionsAutoLap", r), 296);
    store.setWidth(riderName("cbConnectionsAutoLap", r), 150);
    for (const QString& name : valuesControls(r))
      put(name, {labelX, 0, name.startsWith("e") ? editWidth : 0, line}, valuesOf(r));
    float y = slotTop;
    for (const char* slot : kConnectionSlots) {
      const QString base = slotBase(slot, r);
      put("cbConnections" + base, {slotCheckX, y, slotCheckWidth, line}, devicesOf(r));
      put("eConnections" + base, {slotComboX, y, 0, line}, devicesOf(r));
      put("btConnections" + base + "Reconnect", {0, y, slotSearchWidth, line}, devicesOf(r));
      put("btConnections" + base + "Remove", {0, y, slotRemoveWidth, line}, devicesOf(r));
      put("lConnections" + base, {slotLabelX, y + slotLabelY, 0, slotLabelHeight}, devicesOf(r));
      put("lConnections" + base + "Status", {0, y + slotLabelY, statusWidth, slotLabelHeight},
          devicesOf(r));
      y += slotPitch;
    }
    put(riderName("btConnectionsMore", r), {0, 0, moreWidth, line}, devicesOf(r));
    put(riderName("btConnections", r, "DevicesSetup"), {0, 0, iconSize, iconSize}, devicesOf(r));
    put(riderName("btConnections", r, "Cloud"), {0, 0, iconSize, iconSize}, devicesOf(r));
  }
  for (const char* name : {"lConnectionsSetupTrainerVirtualShifter", "lConnectionsSetupShifter",
                           "lConnectionsSetupTrainerLevel", "lConnectionsSetupTrainer",
                           "lConnectionsSetupPower", "eConnectionsSetupTrainerVirtualShifter",
                           "btConnectionsSetupBack"})
    put(name, {15, 0, name[0] == 'l' ? 0.0f : 160.0f, setupChoiceHeight}, kSetup);
}

TConnectionsLayout::TConnectionsLayout(TGeometryStore& store, TConnectionsLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

TConnectionsRiderFacts TConnectionsLayout::facts(int r) const {
  return ports.rider ? ports.rider(r) : TConnectionsRiderFacts{};
}

void TConnectionsLayout::myResizeConnections(const QString& sender) {
  if (ports.pageActive && ports.pageActive()) {
    rearrangeConnections(sender);
    needResizeConnections = false;
  } else {
    needResizeConnections = true;
  }
}

QString TConnectionsLayout::chooseRider(const QString& sender) const {
  static const QStringList explicitSenders{"btWizardCreateNewRider1", "pConnections1",
                                           "btWizardConfigureRider1", "btWizardCreateNewRider2",
                                           "pConnections2", "btWizardConfigureRider2"};
  const bool phone = ports.phoneMode && ports.phoneMode();
  const int riders = ports.riderCount ? ports.riderCount() : 0;
  if (explicitSenders.contains(sender) || riders <= 1 || phone) return sender;
  const TConnectionsRiderFacts one = facts(1), two = facts(2);
  if (one.present && two.present) {
    // A rider of a bike sport and one of another sport show one at a time.
    if (one.isBike != two.isBike && one.typeStr != two.typeStr)
      return ports.rider2Checked && ports.rider2Checked() ? "pConnections2" : "pConnections1";
    return sender;
  }
  if (one.present) return "pConnections1";
  if (two.present) return "pConnections2";
  return sender;
}

void TConnectionsLayout::rearrangeConnections(const QString& givenSender) {
  TGeometryStore& s = store;
  const QString sender = chooseRider(givenSender);
  // A.
  placeArea(sender);
  // B, C, D.
  const bool both = placePanels(sender);
  for (int r : {1, 2}) placeBlocks(r, both);
  // E, F.
  placeLog();
  placeSlotLabels();
  for (int r : {1, 2}) {
    placeValues(r, both);
    placeProfile(r);
    placeSlots(r, both);
  }
  s.setWidth("lConnectionsInfo", s.width(kArea) - 2 * s.x("lConnectionsInfo"));
  // J.
  s.setRect(kSetup, s.rect(kArea));
  s.setParent(kSetup, s.parent(kArea));
  for (int r : {1, 2}) placeIcons(r, both);
  layoutConnectionsSetup();
  // K.
  if (ports.updateSearchNewVisibility) ports.updateSearchNewVisibility();
  if (ports.layoutDeviceSlots) ports.layoutDeviceSlots();
  positionConnectionsProgress();
  if (ports.layoutConnectionsButtons) ports.layoutConnectionsButtons();
}

void TConnectionsLayout::placeArea(const QString& sender) {
  TGeometryStore& s = store;
  const bool scrolled = s.contains(kScroll);
  if (s.visible(kBackground) && ports.onBackground && ports.onBackground()) {
    if (scrolled) s.setVisible(kScroll, false);
    s.setParent(kArea, kBackground);
    if (ports.hideExercise) ports.hideExercise();
    const TLogicalRect bg = s.rect(kBackground);
    const float w = 0.8f * bg.width, h = bg.height - 60;
    s.setRect(kArea, {(bg.width - w) / 2, (bg.height - h) / 2, w, h});
    return;
  }
  float top = 0;
  if (s.visible("pExercise")) {
    s.setParent("pExercise", kConnectionsTab);
    s.setX("pExercise", 0);
    s.setY("pExercise", 0);
    if (ports.setExerciseParent) ports.setExerciseParent("CONNECTIONS");
    mlog::info("pExercise.parent=tiConnections (" + QString::number(double(s.x("pExercise"))) + ")");
    top = s.y("pExercise") + s.height("pExercise");
  }
  const float tabHeight = ports.tabHeight ? ports.tabHeight() : s.height("TabControl");
  const float tabWidth = ports.tabWidth ? ports.tabWidth() : s.width("TabControl");
  const TLogicalRect view{0, top, tabWidth, tabHeight - top};
  if (!scrolled) {
    s.setParent(kArea, kConnectionsTab);
    s.setRect(kArea, view);
    return;
  }
  // The area fills the scroll area's view, or more where its rows need it:
  // a bar that shows takes its breadth from the view across it.
  s.setParent(kScroll, kConnectionsTab);
  s.setRect(kScroll, view);
  s.setVisible(kScroll, true);
  s.setParent(kArea, kScrollPanel);
  const QSizeF least = leastArea(sender, view.width);
  const float bar = ports.scrollBarExtent ? std::max(0.0f, ports.scrollBarExtent()) : 0;
  bool down = float(least.height()) > view.height;
  const bool across = float(least.width()) > view.width - (down ? bar : 0);
  down = down || (across && float(least.height()) > view.height - bar);
  const float w = std::max(float(least.width()), view.width - (down ? bar : 0));
  const float h = std::max(float(least.height()), view.height - (across ? bar : 0));
  s.setRect(kArea, {0, 0, std::max(0.0f, w), std::max(0.0f, h)});
}

int TConnectionsLayout::panelsFor(const QString& sender) const {
  if (sender == "btWizardCreateNewRider1" || sender == "pConnections1" ||
      sender == "btWizardConfigureRider1" || sender == "profileSync")
    return 1;
  if (sender == "btWizardCreateNewRider2" || sender == "pConnections2" ||
      sender == "btWizardConfigureRider2")
    return 2;
  const int riders = ports.riderCount ? ports.riderCount() : 0;
  if (riders < 2 || (ports.phoneMode && ports.phoneMode())) return 1;
  return 0;
}

float TConnectionsLayout::profileHeight(int r) const {
  return store.visible(riderName("cbConnectionsAutoLap", r)) ? 330.0f : 294.0f;
}

float TConnectionsLayout::panelsFoot() const {
  // Side by side or alone the panels share their foot; one under the
  // other, rider 2's ends lower.
  const TGeometryStore& s = store;
  float foot = s.y(panelOf(1)) + s.height(panelOf(1));
  if (s.visible(panelOf(2))) foot = std::max(foot, s.y(panelOf(2)) + s.height(panelOf(2)));
  return foot;
}

float TConnectionsLayout::rowsFoot() const {
  const TGeometryStore& s = store;
  const float panelFoot = panelsFoot();
  // The page's button row starts under the rider check box's X + 5 and
  // ends as far from the area's edge (TConnectionsPage).
  const float left = s.x("cbConnectionsRider1") + 5;
  const float row = s.width(kArea) - 2 * left;
  const float second = CD::buttonRows(row) > 1 ? CD::buttonsRowGap + CD::buttonsHeight : 0;
  float search = 0;
  if (s.visible("cbConnectionsSearchFor")) {
    search = CD::searchGap + CD::searchHeight;
    // On the scrolled tab a narrow search row has the search's status
    // line under it.
    if (s.contains(kScroll) && CD::statusUnderSearch(row)) search += CD::searchGap + CD::searchHeight;
  }
  const float rows = CD::buttonsGap + CD::buttonsHeight + second + search;
  return panelFoot + rows + 2;
}

QSizeF TConnectionsLayout::leastArea(const QString& sender, float viewWidth) const {
  const TGeometryStore& s = store;
  const int alone = panelsFor(sender);
  const bool both = alone == 0;
  // Under the rows the progress bar; with the log shown, the bar at its
  // own place and the log at its least height below it.
  // The width at which the rules give each shown devices block the room
  // of its slots' row: one panel's devices block is half of what the
  // values block leaves; of two panels, the devices block is what the
  // profile block (half the panel, at most 300) leaves.
  const float bar = ports.scrollBarExtent ? std::max(0.0f, ports.scrollBarExtent()) : 0;
  // Two panels side by side where the view holds them, else one under the
  // other, each as a single panel across.
  const bool down = both && downward(viewWidth - bar);
  float width = both && !down ? sideBySidePanelsWidth() : 0;
  for (int r : {1, 2}) {
    if ((!both && r != alone) || (both && !down)) continue;
    const float need = slotRowWidth(r, false);
    if (need <= 0) continue;
    // Narrower than its blocks side by side need, the panel stands the
    // devices block under the other two (see placeBlocks): it is then as
    // wide as the slots' row, or as the profile block at its design width
    // beside the values block.
    width = std::max(width, stackedWidth(r) + 40);
  }
  // A single panel as wide as the area (the view's width, less a vertical
  // bar where one may show) stands its devices block under the others.
  const float panel = std::max(width, viewWidth - bar) - 40;
  const float panelFoot =
      s.y(panelOf(1)) + (down   ? singlePanelHeight(1, panel) + kStackGap + singlePanelHeight(2, panel)
                         : both ? 271.0f + 72
                                : singlePanelHeight(alone, panel));
  const float rows = rowsFoot() - panelsFoot();
  const float below = s.visible("cbConnectionsSearchFor") ? 90 : 60;
  const float height = s.visible(kLog)
                           ? std::max(rows, below) + panelFoot + CD::barHeight + 5 + CD::logLeast + 3
                           : panelFoot + rows + CD::barHeight + 3;
  // The device set-up over the area: its choices in two lines a row need
  // their units (see layoutConnectionsSetup).
  return {width, std::max(height, setupLeastHeight(std::max(width, viewWidth - bar)))};
}

float TConnectionsLayout::caption(const QString& label) const {
  return ports.labelCaptionWidth ? std::max(0.0f, ports.labelCaptionWidth(label)) : 0.0f;
}

float TConnectionsLayout::valuesRowWidth(int r) const {
  // Max BPM's caption, its edit, the weight's caption, its edit (see
  // placeValues).
  const TGeometryStore& s = store;
  const float left = std::max(caption(riderName("lConnectionsMaxBPM", r)), caption(riderName("lConnectionsFTP", r)));
  const float right =
      std::max(caption(riderName("lConnectionsWeight", r)), caption(riderName("lConnectionsHeight", r)));
  if (left <= 0 || right <= 0) return 0;
  return 5 + left + s.width(riderName("eConnectionsMaxBPM", r)) + 10 + right +
         s.width(riderName("eConnectionsWeight", r)) + 5;
}

float TConnectionsLayout::singleValuesWidth(int r) const {
  // The block beside the profile is 160 wide, or as wide as its texts
  // need: the BMI line from the captions' X, and each caption before the
  // edits, which stand at the block's right edge (see placeValues). The
  // devices block shares what is left as for 160.
  const TGeometryStore& s = store;
  float captions = 0;
  for (const char* label : {"lConnectionsMaxBPM", "lConnectionsFTP", "lConnectionsWeight", "lConnectionsHeight"})
    captions = std::max(captions, caption(riderName(label, r)));
  const float rows = captions > 0 ? CD::labelX + captions + s.width(riderName("eConnectionsMaxBPM", r)) + 5 : 0;
  const float bmi = caption(riderName("lConnectionsBMI", r));
  return std::max({kSingleValuesWidth, rows, bmi > 0 ? CD::labelX + bmi : 0.0f});
}

float TConnectionsLayout::valuesEditX(int r, float weightEditX) const {
  // The edits stand under the name edit while the weight and height
  // captions have their room between them and the weight edit; where they
  // would be cut, the edits move left, as far as their own captions leave.
  const TGeometryStore& s = store;
  const float underName = s.x(riderName("eConnectionsRider", r));
  const float need =
      std::max(caption(riderName("lConnectionsWeight", r)), caption(riderName("lConnectionsHeight", r)));
  const float room = weightEditX - (underName + s.width(riderName("eConnectionsMaxBPM", r)) + 10);
  if (need <= room) return underName;
  const float least =
      5 + std::max(caption(riderName("lConnectionsMaxBPM", r)), caption(riderName("lConnectionsFTP", r)));
  return std::min(underName, std::max(least, underName - (need - room)));
}

float TConnectionsLayout::slotRowWidth(int r, bool both) const {
  // A slot's row with its check box's caption whole: the box, the combo at
  // its least width and the slot's buttons (see placeSlots).
  if (!ports.slotCaptionWidth) return 0;
  const TGeometryStore& s = store;
  const float caption = ports.slotCaptionWidth(r);
  if (caption <= CD::slotCheckWidth) return 0;
  const float buttons = s.width(riderName("btConnectionsBPM", r, "Remove")) +
                        s.width(riderName("btConnectionsBPM", r, "Reconnect"));
  return CD::slotCheckX + caption + kSlotCheckGap + CD::slotComboMinWidth + buttons + (both ? 13 : 20);
}

float TConnectionsLayout::sideBySidePanelsWidth() const {
  // The width at which the rules give both devices blocks the room of
  // their slots' row (the devices block is what the profile block, half
  // the panel and at most 300, leaves), and the values blocks (half the
  // panel, at most 300) hold their captions where 300 are enough.
  float width = 0;
  for (int r : {1, 2}) {
    const float values = valuesRowWidth(r);
    if (values > 0 && values <= 300) width = std::max(width, 2 * (2 * values + 5) + 4);
    const float need = slotRowWidth(r, true);
    if (need <= 0) continue;
    const float panel = need <= 300 ? 2 * need : need + 300;
    width = std::max(width, 2 * (panel + 5) + 4);
  }
  return width;
}

bool TConnectionsLayout::downward(float areaWidth) const {
  // Only a scrolled area grows down as far as its panels need.
  if (!store.contains(kScroll)) return false;
  const float sideBySide = sideBySidePanelsWidth();
  return sideBySide > 0 && areaWidth + 1e-3f < sideBySide;
}

float TConnectionsLayout::sideBySideWidth(int r) const {
  // The devices block takes what its slots lack from the spare before the
  // spare is shared (see placeBlocks): it holds them from half of what the
  // values block leaves on, or, beyond a profile block of 300, from where
  // that half and the spare beside it (less the pixels kept between the
  // blocks) reach them.
  const float need = slotRowWidth(r, false);
  if (need <= 0) return 0;
  const float half = need <= 300 ? need : (need + 300 + 7 * screenPixel()) / 2;
  return 2 * half + singleValuesWidth(r);
}

float TConnectionsLayout::stackedWidth(int r) const {
  // The profile block at its design width (the name edit at its X of 130
  // and 135 wide) beside the values block, or the slots' row under them.
  return std::max(slotRowWidth(r, false), CD::nameX + 135 + 5 + kStackGap + singleValuesWidth(r));
}

bool TConnectionsLayout::stacked(int r, float panel) const {
  if (!store.contains(kScroll)) return false;
  const float sideBySide = sideBySideWidth(r);
  return sideBySide > 0 && panel + 1e-3f < sideBySide;
}

float TConnectionsLayout::singlePanelHeight(int r, float panel) const {
  const float h = profileHeight(r);
  return stacked(r, panel) ? 2 * h + kStackGap : h;
}

bool TConnectionsLayout::placePanels(const QString& sender) {
  TGeometryStore& s = store;
  const float W = s.width(kArea);
  const auto alone = [&](int shown, int hidden) {
    s.setX(panelOf(shown), 20);
    s.setX(panelOf(hidden), 20);
    s.setY(panelOf(hidden), s.y(panelOf(shown)));
    s.setWidth(panelOf(shown), W - 40);
    s.setWidth(panelOf(hidden), W - 40);
    s.setHeight(generalOf(shown), profileHeight(shown));
    const float h = singlePanelHeight(shown, W - 40);
    s.setHeight(panelOf(1), h);
    s.setHeight(panelOf(2), h);
    s.setVisible(panelOf(shown), true);
    s.setVisible(panelOf(hidden), false);
  };
  const int shown = panelsFor(sender);
  if (shown != 0) {
    alone(shown, 3 - shown);
    for (int r : {1, 2}) onWholePixels(panelOf(r));
    if (sender == panelOf(shown) && ports.displayConnectionsMore) ports.displayConnectionsMore(shown);
    return false;
  }
  if (downward(W)) {
    // Too narrow for the panels side by side: rider 2's panel stands under
    // rider 1's, each across the area as a single panel.
    float y = s.y(panelOf(1));
    for (int r : {1, 2}) {
      s.setX(panelOf(r), 20);
      s.setY(panelOf(r), y);
      s.setWidth(panelOf(r), W - 40);
      s.setHeight(generalOf(r), profileHeight(r));
      s.setHeight(panelOf(r), singlePanelHeight(r, W - 40));
      s.setVisible(panelOf(r), true);
      onWholePixels(panelOf(r));
      y = s.y(panelOf(r)) + s.height(panelOf(r)) + kStackGap;
    }
    return false;
  }
  const float w = (W - 2 * 2) / 2 - 5;
  s.setX(panelOf(1), 2);
  s.setWidth(panelOf(1), w);
  s.setX(panelOf(2), 2 + w + 5);
  s.setY(panelOf(2), s.y(panelOf(1)));
  s.setWidth(panelOf(2), w);
  for (int r : {1, 2}) {
    s.setHeight(generalOf(r), 271);
    s.setHeight(panelOf(r), 271 + 72);
    s.setVisible(panelOf(r), true);
    onWholePixels(panelOf(r));
  }
  return true;
}

void TConnectionsLayout::onWholePixels(const QString& panel) {
  // The screen rounds every edge of a control in its parent's pixels. A
  // panel whose edges fell between pixels would round its far edge apart
  // from the far edge of a block that ends on it, a pixel short of it; on
  // whole pixels both are the same pixel. The far edges round up, so the
  // panel still holds what the rules put in it.
  const double zoom = ports.zoom ? ports.zoom() : 0;
  if (zoom <= 0) return;
  const auto near = [zoom](float v) { return float(std::nearbyint(double(v) * zoom) / zoom); };
  const auto up = [zoom](float v) { return float(std::ceil(double(v) * zoom - 1e-3) / zoom); };
  const TLogicalRect r = store.rect(panel);
  const float x = near(r.x), y = near(r.y);
  store.setRect(panel, {x, y, up(r.x + r.width) - x, up(r.y + r.height) - y});
}

float TConnectionsLayout::screenPixel() const {
  const double zoom = ports.zoom ? ports.zoom() : 0;
  return zoom > 0 ? float(1 / zoom) : 0.0f;
}

void TConnectionsLayout::valuesOnWholePixels(const QString& values, float next) {
  // The BMI line ends on the values block's far edge: on whole pixels, that
  // edge rounded up (into the gap before the next block, never past it),
  // the block keeps the line's last pixel wherever the shares put it.
  const double zoom = ports.zoom ? ports.zoom() : 0;
  if (zoom <= 0) return;
  const TLogicalRect r = store.rect(values);
  const float x = float(std::nearbyint(double(r.x) * zoom) / zoom);
  const float end = std::min(next, float(std::ceil(double(r.x + r.width) * zoom - 1e-3) / zoom));
  store.setRect(values, {x, r.y, std::max(0.0f, end - x), r.height});
}

void TConnectionsLayout::placeBlocks(int r, bool both) {
  TGeometryStore& s = store;
  const QString general = generalOf(r), values = valuesOf(r), devices = devicesOf(r);
  const float panel = s.width(panelOf(r));
  const float px = s.x(general), py = s.y(general), ph = s.height(general);
  s.setHeight(devices, ph);
  TWidths& out = widths_[r - 1];
  if (both) {
    const float g = std::min(panel / 2, 300.0f);
    s.setWidth(general, g);
    s.setRect(values, {px, py + ph, g, 72});
    s.setRect(devices, {px + g, py, panel - g, ph});
    static constexpr float kRowsBoth[kProfileRows] = {3, 36, 70, 104, 138, 172, 206, 240};
    for (int row = 0; row < kProfileRows; ++row)
      for (const QString& name : profileRow(row, r)) s.setY(name, kRowsBoth[row]);
    for (const char* stem : {"MaxBPM", "Weight"})
      for (const char* kind : {"lConnections", "eConnections"})
        s.setY(riderName((QString(kind) + stem).toLatin1().constData(), r), 3);
    for (const char* name : {"lConnectionsFTP", "eConnectionsFTP", "eConnectionsTPace",
                             "lConnectionsHeight", "eConnectionsHeight"})
      s.setY(riderName(name, r), 37);
    s.setVisible(riderName("lConnectionsBMI", r), false);
    out = {g, g, panel - g, 0, 0};
    return;
  }
  const float valuesWidth = singleValuesWidth(r);
  if (stacked(r, panel)) {
    // Side by side the devices block would be too narrow for its slots'
    // row (their combos cut, or the tab scrolling sideways): it takes the
    // panel's width under the profile and values blocks, which keep their
    // rows beside each other.
    const float profile = std::clamp(panel - valuesWidth - kStackGap, 0.0f, 300.0f);
    const float gap = std::min(kStackGap, std::max(0.0f, panel - profile - valuesWidth));
    out = {profile, valuesWidth, panel, gap, 0};
    s.setWidth(general, profile);
    s.setRect(values, {px + profile + gap, py, valuesWidth, ph});
    s.setRect(devices, {px, py + ph + kStackGap, panel, ph});
    valuesOnWholePixels(values, px + panel);
  } else {
  const float devicesWidth = (panel - valuesWidth) / 2;
  const float profile = std::min(devicesWidth, 300.0f);
  const float spare = panel - profile - valuesWidth - devicesWidth;
  if (s.visible(panelOf(r)))
    mlog::info("Connection-widths: " + QString::number(double(profile)) + "/" +
               QString::number(double(valuesWidth)) + "/" + QString::number(double(devicesWidth)) +
               "->" + QString::number(double(spare)));
  out = {profile, valuesWidth, devicesWidth, spare, spare};
  if (spare > 0) {
    // Where the share would leave the devices block narrower than its
    // slots' row (a values block widened for its texts), the block takes
    // what it lacks from the spare first; the rest is shared. A screen
    // pixel a unit stays shared, so the blocks keep a pixel between them.
    const float lack =
        std::clamp(slotRowWidth(r, false) - devicesWidth, 0.0f, std::max(0.0f, spare - 7 * screenPixel()));
    const float shared = spare - lack;
    const float devices = devicesWidth + lack;
    // The width class is read before the devices block grows.
    if (devicesWidth < 450) {
      const float u = shared / 7;
      out = {profile + 0.5f * u, valuesWidth + 0.5f * u, devices + 4 * u, u, spare};
    } else if (devicesWidth <= 500) {
      const float u = shared / 6;
      out = {profile + u, valuesWidth + u, devices + 2 * u, u, spare};
    } else if (devicesWidth <= 700) {
      const float u = shared / 6;
      out = {profile + u, valuesWidth + u, devices + u, 1.5f * u, spare};
    } else {
      const float u = shared / 6;
      out = {profile + u, valuesWidth + u, devices, 2 * u, spare};
    }
  }
  s.setWidth(general, out.profile);
  s.setRect(values, {px + out.profile + out.gap, py, out.values, ph});
  s.setRect(devices, {s.x(values) + out.values + out.gap, py, out.devices, ph});
  valuesOnWholePixels(values, s.x(devices));
  }
  static constexpr float kRowsAlone[kProfileRows] = {5, 42, 79, 116, 153, 190, 227, 264};
  for (int row = 0; row < kProfileRows; ++row)
    for (const QString& name : profileRow(row, r)) s.setY(name, kRowsAlone[row]);
  const auto rowY = [&](std::initializer_list<const char*> names, float y) {
    for (const char* name : names) s.setY(riderName(name, r), y);
  };
  rowY({"lConnectionsMaxBPM", "eConnectionsMaxBPM"}, 5);
  rowY({"lConnectionsFTP", "eConnectionsFTP", "eConnectionsTPace"}, 43);
  rowY({"lConnectionsWeight", "eConnectionsWeight"}, 81);
  rowY({"lConnectionsHeight", "eConnectionsHeight"}, 119);
  rowY({"lConnectionsBMI"}, 157);
  s.setVisible(riderName("lConnectionsBMI", r), true);
}

void TConnectionsLayout::placeLog() {
  TGeometryStore& s = store;
  const float W = s.width(kArea);
  const float x = s.x(kLog);
  s.setWidth(kLog, s.visible(kLogging) ? W - x - s.width(kLogging) - 10 : W - 2 * x);
  s.setY(kLog, panelsFoot() + 2 + s.height(kBar));
  s.setHeight(kLog, std::max(s.height(kArea) - s.y(kLog) - 3, 100.0f));
  s.setX(kLogging, s.x(kLog) + s.width(kLog) + 5);
  if (ports.showConnectionsLog) ports.showConnectionsLog();
}

void TConnectionsLayout::placeExtraTab(TGeometryStore& store, QSizeF page) {
  // The page's own width, at the zoom it shows in: the Rider tab's area
  // (wider where it scrolls) and a layout before a zoom say nothing of it.
  for (const char* name : {"cbConnectionsRenewWatt", "cbConnectionsSecondPowerDevice", "cbConnectionsOverwriteDT",
                           "cbConnectionsMoreLogs"})
    if (store.contains(name)) store.setWidth(name, std::max(0.0f, float(page.width()) - store.x(name) - 10));
  const QString devices = QStringLiteral("sgDevices"), profiles = QStringLiteral("sgProfiles");
  const float x = store.x(devices), y = store.y(devices);
  const float width = std::max(0.0f, float(page.width()) - 2 * x);
  const float height = std::max(0.0f, (float(page.height()) - y - 10) / 2);
  store.setRect(devices, {x, y, width, height});
  store.setRect(profiles, {x, y + height + 10, width, height});
}

void TConnectionsLayout::placeSlotLabels() {
  TGeometryStore& s = store;
  const float L = s.x("eConnectionsBPM1") + s.width("eConnectionsBPM1") +
                  s.width("btConnectionsBPM1Reconnect") - s.x("lConnectionsBPM1");
  for (const char* name : {"lConnectionsBPM1", "lConnectionsBPM2", "lConnectionsRPM1",
                           "lConnectionsRPM1II", "lConnectionsRPM2", "lConnectionsRPM2II",
                           "lConnectionsPower1", "lConnectionsPower1II", "lConnectionsPower2",
                           "lConnectionsPower2II", "lConnectionsTrainer1", "lConnectionsTrainer2"})
    s.setWidth(name, L);
}

void TConnectionsLayout::placeValues(int r, bool both) {
  TGeometryStore& s = store;
  const auto n = [r](const char* stem) { return riderName(stem, r); };
  if (both) {
    s.setX(n("lConnectionsMaxBPM"), 5);
    s.setX(n("lConnectionsFTP"), 5);
    const float right = s.x(n("cbConnectionsRiderDist")) + s.width(n("cbConnectionsRiderDist"));
    for (const char* edit : {"eConnectionsWeight", "eConnectionsHeight"})
      s.setX(n(edit), right - s.width(n(edit)));
    const float editX = valuesEditX(r, s.x(n("eConnectionsWeight")));
    for (const char* edit : {"eConnectionsMaxBPM", "eConnectionsFTP", "eConnectionsTPace"})
      s.setX(n(edit), editX);
    const float labelX = s.x(n("eConnectionsMaxBPM")) + s.width(n("eConnectionsMaxBPM")) + 10;
    s.setX(n("lConnectionsWeight"), labelX);
    s.setX(n("lConnectionsHeight"), labelX);
  } else {
    for (const char* label : {"lConnectionsMaxBPM", "lConnectionsFTP", "lConnectionsWeight",
                              "lConnectionsHeight"})
      s.setX(n(label), 5);
    const float editX = s.width(valuesOf(r)) - s.width(n("eConnectionsMaxBPM")) - 5;
    for (const char* edit : {"eConnectionsMaxBPM", "eConnectionsFTP", "eConnectionsTPace",
                             "eConnectionsWeight", "eConnectionsHeight"})
      s.setX(n(edit), editX);
  }
  s.setWidth(n("lConnectionsBMI"), s.width(valuesOf(r)) - s.x(n("lConnectionsMaxBPM")));
  const float weight = s.x(n("eConnectionsWeight")) - s.x(n("lConnectionsWeight"));
  s.setWidth(n("lConnectionsWeight"), weight);
  s.setWidth(n("lConnectionsHeight"), weight);
  const float ftp = s.x(n("eConnectionsFTP")) - s.x(n("lConnectionsFTP"));
  s.setWidth(n("lConnectionsFTP"), ftp);
  s.setWidth(n("lConnectionsMaxBPM"), ftp);
}

void TConnectionsLayout::placeProfile(int r) {
  TGeometryStore& s = store;
  const auto n = [r](const char* stem, const char* tail = "") { return riderName(stem, r, tail); };
  // Measured against the design X, so that a narrow block settles at once
  // instead of swapping between two places on every pass.
  const float profile = s.width(generalOf(r));
  const float free = profile - CD::nameX - 5;
  float x = CD::nameX, w = free;
  if (free <= 135) {
    x = std::max(5.0f, free - 5);
    w = profile - x - 5;
  }
  const QString name = n("eConnectionsRider");
  s.setX(name, x);
  s.setWidth(name, w);
  for (const QString& control : {n("eConnectionsEmail"), n("cbConnectionsStrava", "X"),
                                 n("eConnectionsBirthday"), n("cbConnectionsGender"),
                                 n("cbConnectionsRiderType"), n("cbConnectionsRiderLevel")})
    s.setX(control, x);
  const QString clean = n("btConnectionsBirthdayClean");
  const float birthday = s.visible(clean) ? w - s.width(clean) - 5 : w;
  s.setWidth(n("eConnectionsBirthday"), birthday);
  s.setX(clean, x + birthday + 5);
  for (const QString& combo : {n("cbConnectionsGender"), n("cbConnectionsRiderType"),
                               n("cbConnectionsRiderLevel"), n("cbConnectionsRiderDist")})
    s.setWidth(combo, w);
  s.setX(n("cbConnectionsRiderDist"), s.x(n("cbConnectionsRiderLevel")));
  const float label = x - s.x(n("lConnectionsRiderLevel"));
  // The focus combo's caption too, though no rule names it: without a
  // width it would not show.
  for (const QString& control : {n("lConnectionsRiderDist"), n("lConnectionsRiderLevel"),
                                 n("lConnectionsRiderType"), n("lConnectionsGender"),
                                 n("lConnectionsBirthday"),
                                 n("lConnectionsPlatform"), n("lConnectionsEmail"),
                                 n("cbConnectionsRider")})
    s.setWidth(control, label);
  s.setWidth(n("eConnectionsEmail"), w);
  s.setWidth(n("cbConnectionsStrava", "X"), w);
}

float TConnectionsLayout::slotBoxWidth(int r, bool both) const {
  // A rider must tell which slot is which: the check box keeps room for its
  // caption and the combo starts after it, as long as the combo keeps a
  // usable width beside the slot's buttons; a narrower block falls back to
  // the bare tick of the design.
  const TGeometryStore& s = store;
  const float caption =
      ports.slotCaptionWidth ? ports.slotCaptionWidth(r) : CD::slotCheckWidth;
  const float buttons = s.width(riderName("btConnectionsBPM", r, "Remove")) +
                        s.width(riderName("btConnectionsBPM", r, "Reconnect"));
  // What the rule for the combo's width leaves beside it (see placeSlots).
  const float behind = buttons + (both ? 13 : 20) + CD::slotComboMinWidth;
  const float room = s.width(devicesOf(r)) - behind - kSlotCheckGap - CD::slotCheckX;
  return std::max(CD::slotCheckWidth, std::min(caption, room));
}

void TConnectionsLayout::placeSlots(int r, bool both) {
  TGeometryStore& s = store;
  const float devices = s.width(devicesOf(r));
  const QString remove = riderName("btConnectionsBPM", r, "Remove");
  const QString search = riderName("btConnectionsBPM", r, "Reconnect");
  const float checkWidth = slotBoxWidth(r, both);
  const float comboX = CD::slotCheckX + checkWidth + kSlotCheckGap;
  const float c = both ? devices - comboX - s.width(remove) - 10
                       : devices - comboX - s.width(search) - s.width(remove) - 20;
  const float removeX = comboX + c + 3;
  const float searchWidth = s.width(search);
  for (const char* slot : kConnectionSlots) {
    const QString base = slotBase(slot, r);
    if (base.startsWith("Power") && base.endsWith("II")) continue;
    s.setWidth("cbConnections" + base, checkWidth);
    s.setX("eConnections" + base, comboX);
    const QString slotSearch = "btConnections" + base + "Reconnect";
    if (both) {
      // Two panels leave no room behind the remove button: the search
      // button takes the end of the combo's width.
      s.setWidth("eConnections" + base, std::max(0.0f, c - searchWidth - 3));
      s.setX(slotSearch, comboX + std::max(0.0f, c - searchWidth));
    } else {
      s.setWidth("eConnections" + base, c);
      // The search button follows its remove button on the slot's row.
      s.setX(slotSearch, removeX + s.width("btConnections" + base + "Remove") + 3);
    }
    s.setX("btConnections" + base + "Remove", removeX);
  }
  placeStatusLines(r);
  // A devices block narrower than the button narrows it, so it stays in
  // the block.
  const QString more = riderName("btConnectionsMore", r);
  const float moreWidth = std::clamp(devices - CD::slotCheckX - 10, 0.0f, CD::moreWidth);
  s.setWidth(more, moreWidth);
  s.setX(more, devices - moreWidth - 10);
  s.setY(more, s.y(riderName("btConnectionsPower", r, "Reconnect")));
}

void TConnectionsLayout::placeStatusLines(int r) {
  // A slot's status ("connected/Chest/...") has the slot's second line to
  // itself, from under the combo to the block's edge, past the device name
  // when that shows: the design's narrow column at the edge cut it short.
  TGeometryStore& s = store;
  const float end = s.width(devicesOf(r)) - 10;
  const float comboX = s.x(riderName("eConnectionsBPM", r));
  for (const char* slot : kConnectionSlots) {
    const QString name = "lConnections" + slotBase(slot, r);
    const float x = s.visible(name) ? std::max(comboX, s.x(name) + s.width(name) + 5) : comboX;
    s.setX(name + "Status", x);
    s.setWidth(name + "Status", std::max(0.0f, end - x));
  }
}

void TConnectionsLayout::placeIcons(int r, bool both) {
  TGeometryStore& s = store;
  const QString devices = devicesOf(r);
  const QString setup = riderName("btConnections", r, "DevicesSetup");
  const QString cloud = riderName("btConnections", r, "Cloud");
  s.setX(setup, s.width(devices) - s.width(setup) - (r == 1 ? 1 : 10));
  s.setY(setup, s.height(devices) - s.height(setup));
  s.setY(cloud, s.y(setup));
  if (both) {
    s.setVisible(setup, false);
    s.setVisible(cloud, false);
  } else {
    const TConnectionsRiderFacts f = facts(r);
    s.setVisible(setup, f.present && f.hasSetupDetails);
    s.setVisible(cloud, f.present && !f.email.isEmpty());
  }
  s.setX(cloud, s.visible(setup) ? s.x(setup) - s.width(cloud) - 15 : s.x(setup));
}

void TConnectionsLayout::positionConnectionsProgress() {
  TGeometryStore& s = store;
  const bool shown = (ports.tabShown && ports.tabShown()) ||
                     (s.visible(kBackground) && ports.onBackground && ports.onBackground());
  if (!shown) {
    s.setParent(kBar, "pReconnectSome");
    s.setRect(kBar, {0, 0, s.width("pReconnectSome"), s.height("pReconnectSome")});
    return;
  }
  if (ports.setShowReconnectInfo) ports.setShowReconnectInfo(false);
  const QString tip = "btConnectionsTip";
  s.setX(tip, s.width(kArea) - s.width(tip) - 2);
  s.setParent(kBar, kArea);
  const bool searchRow = s.visible("cbConnectionsSearchFor");
  const float below = searchRow ? 90 : 60;
  // On a low page the bar and its tip icon would stand below the area's
  // foot: they move up to end at the foot, but never onto the page's
  // button row or the search row under it (a scrolled area is high enough
  // for them; one without its scroll area lets them run past).
  const float panelFoot = panelsFoot();
  const float y = std::max(std::min(panelFoot + below, s.height(kArea) - CD::barHeight), rowsFoot());
  s.setRect(kBar, {6, y, s.x(tip) - 6 - 5, CD::barHeight});
  s.setY(tip, y - (s.height(tip) - CD::barHeight));
  s.setY(kLog, y + CD::barHeight + 5);
  s.setHeight(kLog, std::max(s.height(kArea) - s.y(kLog) - 3, 100.0f));
  s.setY(kLogging, s.y(kLog));
}

float TConnectionsLayout::setupChoiceHeight() const {
  const float h = store.height("rbConnectionsSetupPowerFTMS");
  return h > 0 ? h : CD::setupChoiceHeight;
}

float TConnectionsLayout::setupLeastHeight(float Ws) const {
  if ((Ws - 30) / 4 >= CD::setupChoiceLeast) return 0;
  const float choice = setupChoiceHeight();
  const float stack = 10 + choice + std::max(store.height("btConnectionsSetupBack"), 0.0f) + 3;
  return stack + 20 * (2 * choice + 3) / 2;
}

void TConnectionsLayout::layoutConnectionsSetup() {
  TGeometryStore& s = store;
  const float Ws = s.width(kSetup), Hs = s.height(kSetup);
  // Four choices a line where each keeps the room its caption needs,
  // else two lines of two (the virtual shifter's and the trainer level's).
  const int perLine = (Ws - 30) / 4 >= CD::setupChoiceLeast ? 4 : 2;
  const float a = std::min((Ws - 30) / float(perLine), 220.0f);
  // The unit follows the progress bar below the rows; on a low page that
  // bar stands near the foot and the five sections with the Back button
  // under them (20 units, a row of choices and the button) would run past
  // it: the unit then shrinks so that Back stays on the page.
  const float choice = setupChoiceHeight();
  const float stack = 10 + choice + std::max(s.height("btConnectionsSetupBack"), 0.0f) + 3;
  // A section of two lines needs its second line below the first within
  // its four units.
  const float lineStep = choice + 3;
  const float f = std::max(perLine < 4 ? (2 * choice + 3) / 2 : 0.0f,
                           std::min(std::max(0.75f * Hs, s.y(kBar) + s.height(kBar) - 20) / 21, (Hs - stack) / 20));
  static const std::array<QStringList, 5> kSections{
      QStringList{"rbConnectionsSetupTrainerVirtShiftOff", "rbConnectionsSetupTrainerVirtShiftEasy",
                  "rbConnectionsSetupTrainerVirtShiftMedium",
                  "rbConnectionsSetupTrainerVirtShiftHard"},
      QStringList{"rbConnectionsSetupShifterPaging", "rbConnectionsSetupShifterShift"},
      QStringList{"cbConnectionsSetupTrainerLevelERG", "cbConnectionsSetupTrainerLevelERGmax",
                  "cbConnectionsSetupTrainerLevelSIM", "cbConnectionsSetupTrainerLevelSIMmax"},
      QStringList{"rbConnectionsSetupTrainerFTMS", "rbConnectionsSetupTrainerProvider"},
      QStringList{"rbConnectionsSetupPowerCP", "rbConnectionsSetupPowerFTMS"}};
  static const std::array<const char*, 5> kLabels{
      "lConnectionsSetupTrainerVirtualShifter", "lConnectionsSetupShifter",
      "lConnectionsSetupTrainerLevel", "lConnectionsSetupTrainer", "lConnectionsSetupPower"};
  // The trainer-level row follows the virtual-shifter row of the last pass.
  std::array<float, 4> shifterX{};
  for (size_t i = 0; i < 4; ++i) shifterX[i] = s.x(kSections[0][int(i)]);
  float y = 10;
  for (size_t section = 0; section < kSections.size(); ++section) {
    const QString label = kLabels[section];
    s.setRect(label, {15, y, std::min(Ws - 2 * 15, 900.0f), 2 * f});
    const QStringList& choices = kSections[section];
    for (int i = 0; i < choices.size(); ++i) {
      const float x = section == 2 ? shifterX[size_t(i)] : 15 + float(i % perLine) * a;
      s.setX(choices[i], x);
      s.setY(choices[i], y + 2 * f + float(i / perLine) * lineStep);
      s.setWidth(choices[i], a);
      if (s.height(choices[i]) <= 0) s.setHeight(choices[i], CD::setupChoiceHeight);
    }
    y += 4 * f;
  }
  const QString shifter = "eConnectionsSetupTrainerVirtualShifter";
  s.setY(shifter, s.y(kLabels[0]));
  s.setX(shifter, Ws - s.width(shifter) - 5);
  const QString last = "rbConnectionsSetupPowerFTMS";
  s.setX("btConnectionsSetupBack", 15);
  s.setY("btConnectionsSetupBack", s.y(last) + s.height(last) + 2 * f);
}
