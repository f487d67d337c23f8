/*
 * Keeps the side menu's entries and turns their flags into geometry, looks and calls to the host.
 * After addEntries has filled the list, paintMenu sets parents, texts and looks and then runs
 * resizeMenu, which divides the panel into rows, writes the result to the geometry store and fits
 * the font size. An entry's visible flag decides whether it takes up a row; hide blanks the row's
 * contents and blocks clicks. resizeMenu ends with notify, so paths that lay out need no notify of
 * their own, while changes of look alone call notify directly.
 */
#include "app/shell/my_menu_item_list.h"

#include "foundation/mlog.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace {
constexpr float kLogoAspect = 3.8333f;
constexpr float kClockHeight = 20;

// The order of the table matters beyond looks: the layout treats indexes 0 and 1, the Action and
// Editor entries, as sharing the logo's row. The caption is the fallback when no translation
// exists, and the prefix starts the picture's name.
struct TEntryRow {
  int id;
  int kind;
  const char* caption;
  const char* prefix;
};
// The entries in list order (the order of the rows).
constexpr TEntryRow kEntries[] = {
    {8002, TMyMenuItem::kPage, "to training", "Action"},
    {8021, TMyMenuItem::kPage, "to editor", "Editor"},
    {8000, TMyMenuItem::kPage, "Startpage", "Home"},
    {8001, TMyMenuItem::kPage, "Workouts", "Workouts"},
    {8003, TMyMenuItem::kPage, "Profiles", "Profile"},
    {8004, TMyMenuItem::kPage, "Setup", "Setup"},
    {8005, TMyMenuItem::kPage, "Debug", "Debug"},
    {8006, TMyMenuItem::kPage, "Help", "Help"},
    {0, TMyMenuItem::kSpacer, "", ""},
    {8011, TMyMenuItem::kAction, "Display-Switch", "DisplaySwitch"},
    {8018, TMyMenuItem::kToggle, "Fullscreen off", "Fullscreen"},
    {8012, TMyMenuItem::kToggle, "Split-Mode", "Split"},
    {8014, TMyMenuItem::kAction, "Zoom-In", "ZoomIn"},
    {8015, TMyMenuItem::kAction, "Zoom-Out", "ZoomOut"},
    {8007, TMyMenuItem::kToggle, "Microfon off", "Microfon"},
    {8009, TMyMenuItem::kToggle, "Alarm off", "Alarm"},
    {8020, TMyMenuItem::kPage, "Exit", "Exit"},
};

// Entries that keep the compressed ride view when clicked.
bool keepsCompressedView(int id) {
  using L = TMyMenuItemList;
  return id == L::kMicrophone || id == L::kAlarm || id == L::kSwitch || id == L::kSplit ||
         id == L::kZoomIn || id == L::kZoomOut || id == L::kFullscreen;
}
}  // namespace

TMyMenuItemList::TMyMenuItemList(TGeometryStore& store, IMenuHost& host, QString parentElement,
                                 int selectedItem, bool folded, bool splitted, bool phoneMode)
    : parentElement(std::move(parentElement)),
      selectedItem(selectedItem),
      folded(folded),
      splitted(splitted),
      store(store),
      host(host) {
  menuState.phoneMode = phoneMode;
}

// Each entry keeps a reference to this list's menuState, so the list object has to stay where it
// is while its entries live.
void TMyMenuItemList::addEntries(const TCreation& creation) {
  for (const TEntryRow& row : kEntries) {
    bool visible = true;
    bool hide = false;
    bool selected = row.id == kHome;
    switch (row.id) {
      case kAction: case kEditor: visible = false; break;
      case kDebug: visible = creation.debugShown; break;
      case kSwitch: visible = creation.severalDisplays; break;
      // visible stays true here, so both entries hold an empty row from the start and showing them
      // later does not shift the others.
      case kFullscreen: case kSplit: hide = true; break;
      case kMicrophone: visible = creation.microEnabled; break;
      case kAlarm: selected = creation.alarmOn; break;
      case kExit: visible = creation.fullScreenKey; break;
      default: break;
    }
    add(std::make_unique<TMyMenuItem>(menuState, row.id, row.kind, row.caption, row.prefix,
                                      visible, hide, true, selected));
  }
}

// Returns a position in the list, which is also the number in the row, image and label names; -1
// when no entry has the id.
int TMyMenuItemList::indexOf(int transId) const {
  for (int i = 0; i < count(); ++i)
    if (item(i).transId == transId) return i;
  return -1;
}

TMyMenuItem* TMyMenuItemList::find(int transId) {
  const int index = indexOf(transId);
  return index < 0 ? nullptr : &item(index);
}

void TMyMenuItemList::notify() const {
  if (changed) changed();
}

void TMyMenuItemList::refreshTexts(TMyMenuItem& entry) {
  entry.controls.text = entry.getText();
  entry.controls.hint = entry.getHint();
}

// Writes the plain look, so it also wipes a hover look the entry may be wearing.
void TMyMenuItemList::refreshLook(TMyMenuItem& entry) {
  entry.controls.bitmap = entry.getBitmap(false, fullscreenOverlay);
  entry.controls.fontColor = entry.getFontColor();
}

void TMyMenuItemList::setSelected(TMyMenuItem& entry, bool on) {
  entry.selected = on;
  refreshLook(entry);
}

// Selects an entry without running its action. An unknown id leaves the old selection alone.
void TMyMenuItemList::selectId(int transId) {
  const int index = indexOf(transId);
  if (index < 0) return;
  TMyMenuItem& chosen = item(index);
  selectedItem = index;
  if (!chosen.selected) {
    // This has to run before the chosen entry is switched on, since it would clear a chosen page
    // again.
    unselectAll();
    setSelected(chosen, true);
  }
  // Toggles show off after a page change, whatever their settings say.
  for (int i = 0; i < count(); ++i)
    if (i != index && item(i).selected) setSelected(item(i), false);
  resizeMenu();
}

void TMyMenuItemList::unselectAll() {
  for (auto& entry : items)
    if (entry->selectable == TMyMenuItem::kPage && entry->selected) setSelected(*entry, false);
}

// With doResize false nothing is laid out and nobody is notified, so the caller must follow with a
// layout of its own.
void TMyMenuItemList::makeShown(int transId, bool refresh, bool doResize) {
  TMyMenuItem* entry = find(transId);
  if (!entry || entry->shown()) return;
  entry->visible = true;
  entry->hide = false;
  if (refresh) refreshTexts(*entry);
  if (doResize) resizeMenu();
}

// Gone means visible off and hide on. An entry with both flags off, as Action and Editor start, is
// not gone yet and still gets its flags set and a layout.
void TMyMenuItemList::makeGone(int transId, bool refresh) {
  TMyMenuItem* entry = find(transId);
  if (!entry || entry->gone()) return;
  entry->visible = false;
  entry->hide = true;
  if (refresh) refreshTexts(*entry);
  resizeMenu();
}

// Touches hide only, so the entry's row keeps its place and just its picture and text come or go.
void TMyMenuItemList::setHide(int transId, bool hide) {
  TMyMenuItem* entry = find(transId);
  if (!entry || entry->hide == hide) return;
  entry->hide = hide;
  refreshTexts(*entry);
  resizeMenu();
}

// Brings a toggle in line with a state set elsewhere: the host's action is not run, and an
// unchanged value returns before notify.
void TMyMenuItemList::setToggle(int transId, bool on) {
  TMyMenuItem* entry = find(transId);
  if (!entry || entry->selectable != TMyMenuItem::kToggle || entry->selected == on) return;
  entry->selected = on;
  refreshLook(*entry);
  refreshTexts(*entry);
  notify();
}

// Action and Editor occupy the same row, so one is shown and the other made gone together.
// Collecting both changes in changedAny gives one layout instead of two.
void TMyMenuItemList::showAction(bool showEditor) {
  TMyMenuItem* chosen = find(showEditor ? kEditor : kAction);
  TMyMenuItem* other = find(showEditor ? kAction : kEditor);
  bool changedAny = false;
  if (chosen && !chosen->shown()) {
    chosen->visible = true;
    chosen->hide = false;
    refreshTexts(*chosen);
    changedAny = true;
  }
  if (other && !other->gone()) {
    other->visible = false;
    other->hide = true;
    refreshTexts(*other);
    changedAny = true;
  }
  if (changedAny) resizeMenu();
}

// With both entries no longer visible, placeLogos lets the logo show in their row again.
void TMyMenuItemList::hideAction() {
  bool changedAny = false;
  for (int id : {kAction, kEditor}) {
    TMyMenuItem* entry = find(id);
    if (!entry || entry->gone()) continue;
    entry->visible = false;
    entry->hide = true;
    refreshTexts(*entry);
    changedAny = true;
  }
  if (changedAny) resizeMenu();
}

void TMyMenuItemList::showExit(bool doResize) { makeShown(kExit, true, doResize); }

void TMyMenuItemList::showFullscreen() {
  TMyMenuItem* entry = find(kFullscreen);
  if (!entry || entry->shown()) return;
  entry->hide = false;
  refreshTexts(*entry);
  resizeMenu();
}

void TMyMenuItemList::hideFullscreen() {
  TMyMenuItem* entry = find(kFullscreen);
  if (!entry) return;
  // Its row stays (visible stays set), so it is never gone and the menu is
  // laid out every time.
  if (!entry->gone()) {
    entry->hide = true;
    refreshTexts(*entry);
    resizeMenu();
  }
}

bool TMyMenuItemList::isFullScreen() const {
  const int index = indexOf(kFullscreen);
  return index >= 0 && item(index).selected;
}

bool TMyMenuItemList::isMicroVisible() const {
  const int index = indexOf(kMicrophone);
  return index >= 0 && item(index).shown();
}

// The name returned is that of the kSplit entry's row; kSwitch is a separate entry.
QString TMyMenuItemList::getSwitchItem() const {
  const int index = indexOf(kSplit);
  return index < 0 ? QString() : rowName(index);
}

// Counts rows by visible alone, so hidden entries and the spacer count too. The result is at least
// 1, which rowGeometry needs because it divides by it.
int TMyMenuItemList::getVisibleItemCount() const {
  if (count() < 3) return 1;
  int rows = 1;  // the logo's row, shared by the Action and Editor entries
  for (int i = 2; i < count(); ++i)
    if (item(i).visible) ++rows;
  return rows;
}

// The colour lasts until the next setDarkMode, which puts the menu's shared colour back.
void TMyMenuItemList::setMenuItemColor(QRgb colour) {
  rowColour = colour;
  notify();
}

void TMyMenuItemList::setDarkMode(bool on) {
  menuState.darkMode = on;
  logoBig = on ? "LogoBigDark" : "LogoBigLight";
  logoSmall = on ? "LogoSmallDark" : "LogoSmallLight";
  rowColour = menuState.colour;
  for (auto& entry : items)
    if (entry->selectable != TMyMenuItem::kSpacer) refreshLook(*entry);
  notify();
}

// New texts have new widths, so the font size must be fitted again and not just the labels
// redrawn.
void TMyMenuItemList::changeLanguage() {
  for (auto& entry : items)
    if (entry->selectable != TMyMenuItem::kSpacer) refreshTexts(*entry);
  resizeMenu();
}

void TMyMenuItemList::updateTime(int hour, int minute) {
  auto two = [](int value) { return QString::number(value).rightJustified(2, '0'); };
  timeText = two(hour) + ":" + two(minute);
  timeMinutes = minute;
  notify();
}

// May be called often: the text is rebuilt only when the local minute differs from the one last
// shown.
void TMyMenuItemList::followClock(qint64 runTimeMs) {
  if (!showTime) return;
  const QTime time = QDateTime::fromMSecsSinceEpoch(runTimeMs).time();
  if (time.minute() != timeMinutes) updateTime(time.hour(), time.minute());
}

// Gives the wait until the next full minute, or -1 when no clock is shown. 61000 gives 59000; an
// exact minute gives 60000, never 0. Adding kMinuteMs before the second remainder keeps times
// before the epoch right: -1000 gives 1000.
qint64 TMyMenuItemList::msUntilClockChange(qint64 nowMs) const {
  if (!showTime) return -1;
  // Every zone's offset is whole minutes: local minutes end with UTC's.
  constexpr qint64 kMinuteMs = 60000;
  return kMinuteMs - (nowMs % kMinuteMs + kMinuteMs) % kMinuteMs;
}

// Only the fullscreen entry's picture is redone; font colours do not depend on the overlay.
void TMyMenuItemList::setFullscreenOverlay(bool on) {
  fullscreenOverlay = on;
  if (TMyMenuItem* entry = find(kFullscreen)) entry->controls.bitmap = entry->getBitmap(false, on);
  notify();
}

// Here y is the bottom edge to reach, not a height: a row at 100 with height 30 grows to 50 for y
// 150 and stays as it is for 120. The next resizeMenu sets the height anew.
void TMyMenuItemList::sizeMenuItem(int transId, float y) {
  const int index = indexOf(transId);
  if (index < 0) return;
  const TLogicalRect row = store.rect(rowName(index));
  if (y > row.y + row.height) store.setHeight(rowName(index), y - row.y);
}

// The hover look goes into the controls only and leaves the entry's flags alone, so refreshLook
// can restore the plain look at any time.
void TMyMenuItemList::hoverFontColor(int index) {
  if (index < 0 || index >= count() || item(index).selectable == TMyMenuItem::kSpacer) return;
  TMyMenuItem& entry = item(index);
  entry.controls.fontColor = entry.getHoverFontColor();
  entry.controls.bitmap = entry.getBitmap(true, fullscreenOverlay);
  notify();
}

void TMyMenuItemList::unHoverFontColor(int index) {
  if (index < 0 || index >= count() || item(index).selectable == TMyMenuItem::kSpacer) return;
  refreshLook(item(index));
  notify();
}

// Layout ---------------------------------------------------------------------

float TMyMenuItemList::clockSpace() const { return showTime ? kClockHeight + 6 : 0; }

// Shares the panel's height among the rows. With height 600, startY 20, 26 for the clock and 12
// rows, each gets (600 - 40 - 26) / 12 = 44.5. A folded menu drops both margins and starts at 0,
// except while painting.
TMyMenuItemList::TRowGeometry TMyMenuItemList::rowGeometry(bool forPaint) const {
  const float n = static_cast<float>(getVisibleItemCount());
  if (folded && !forPaint) return {0, (panelHeight - clockSpace()) / n};
  return {startY, (panelHeight - 2 * startY - clockSpace()) / n};
}

// Fits the big logo into its row at a fixed aspect. For a panel 200 wide the full width is 180,
// about 47 high: a row of 60 has room for that. In a row of 44.5 with pictures of 38 the logo
// takes the picture's height instead, about 146 by 38.
void TMyMenuItemList::placeLogos(float y0, float h) {
  const bool actionShown = (indexOf(kAction) >= 0 && item(indexOf(kAction)).visible) ||
                           (indexOf(kEditor) >= 0 && item(indexOf(kEditor)).visible);
  store.setRect(kLogoRectSmall, {0, y0, foldWidth, h});
  store.setVisible(kLogoRectSmall, folded && !actionShown);
  store.setRect(kLogoRectBig, {0, y0, panelWidth, h});
  store.setVisible(kLogoRectBig, !folded && !actionShown);
  store.setRect(kLogoImageSmall, {10, (h - bitmapWidth) / 2, foldWidth - 20, bitmapWidth});
  const float w = panelWidth;
  float width = 0;
  float height = 0;
  if (h - 6 > (w - 20) / kLogoAspect) {
    width = w - 20;
    height = width / kLogoAspect;
  } else if (panelWidth - 20 < bitmapWidth * kLogoAspect) {
    width = panelWidth - 20;
    height = width / kLogoAspect;
  } else {
    width = bitmapWidth * kLogoAspect;
    height = bitmapWidth;
  }
  store.setRect(kLogoImageBig, {10, (h - height) / 2, width, height});
}

// Reads the logo's rectangle back from the store, so placeLogos must have run first. The 3 above
// the clock and its height of 20 leave 3 below within clockSpace.
void TMyMenuItemList::placeClock() {
  const QString& under = folded ? kLogoRectSmall : kLogoRectBig;
  const TLogicalRect logo = store.rect(under);
  store.setRect(kLabelTime, {0, logo.y + logo.height + 3, folded ? foldWidth : panelWidth,
                             kClockHeight});
  store.setVisible(kLabelTime, showTime);
}

// Ignores hide on purpose of the layout: a hidden entry with visible set still takes up its row.
// Split and fullscreen modes leave only their own toggle's row.
bool TMyMenuItemList::rowShows(int index) const {
  const TMyMenuItem& entry = item(index);
  return entry.visible && (!splitted || entry.transId == kSplit) &&
         (!fullscreen || entry.transId == kFullscreen);
}

// Unlike rowShows this also asks for hide, which is what leaves a row in place but empty.
bool TMyMenuItemList::partShows(int index) const {
  const TMyMenuItem& entry = item(index);
  return entry.shown() &&
         (!splitted || entry.transId == kSwitch || entry.transId == kSplit) &&
         (!fullscreen || entry.transId == kFullscreen);
}

// Without a textWidth function a character counts as half the font size: 8 characters at size 14
// make 56.
float TMyMenuItemList::measure(const TMyMenuItem& entry, float size) const {
  if (textWidth) return textWidth(entry.controls.text, size);
  return static_cast<float>(entry.controls.text.size()) * size * 0.5f;
}

// Places one row with its picture and label and reports whether the row shows, which tells
// resizeMenu whether to move down. labelWidth stays untouched for a spacer.
bool TMyMenuItemList::placeEntry(int index, float y, float h, float& labelWidth) {
  TMyMenuItem& entry = item(index);
  const bool rowVisible = rowShows(index);
  store.setRect(rowName(index), {0, y, folded ? foldWidth : panelWidth, h});
  store.setVisible(rowName(index), rowVisible);
  if (entry.selectable == TMyMenuItem::kSpacer) return rowVisible;
  const QString image = imageName(index);
  store.setY(image, (h - bitmapWidth) / 2);
  store.setWidth(image, bitmapWidth);
  store.setHeight(image, bitmapWidth);
  if (folded) store.setX(image, (foldWidth - bitmapWidth) / 2);
  store.setVisible(image, partShows(index));
  const float gap = menuState.phoneMode ? 0 : 2;
  // The picture's left margin is repeated on its right. With a picture of 38 at x 14 and a gap of
  // 2 the label starts at 68, and a panel of 200 leaves it 130.
  const float x = bitmapWidth + 2 * store.x(image) + gap;
  labelWidth = panelWidth - x - gap;
  store.setRect(labelName(index), {x, 0, labelWidth, h});
  store.setVisible(labelName(index), partShows(index) && !folded);
  entry.controls.fontSize = fontSize;
  store.setFontSize(labelName(index), fontSize);
  // Renews the percentage in the zoom hints, so a layout after a zoom change is enough to update
  // them.
  if (entry.transId == kZoomIn || entry.transId == kZoomOut) refreshTexts(entry);
  return rowVisible;
}

// Shrinks the font in steps of 0.25 until the widest text fits, then gives that size to the other
// visible entries and checks whether one of them is now wider. With the fallback measure, 20
// characters at size 14 need 140; for a target of 130 the size drops to 13.
void TMyMenuItemList::autoFontSize(float targetWidth, std::vector<float> widths) {
  auto widest = std::max_element(widths.begin(), widths.end());
  float size = fontSize;
  float widestWidth = widest == widths.end() ? 0 : *widest;
  int widestIndex = static_cast<int>(widest - widths.begin());
  bool lastPass = false;
  auto setSize = [this](int index, float value) {
    item(index).controls.fontSize = value;
    store.setFontSize(labelName(index), value);
  };
  while (widestWidth > targetWidth && !lastPass) {
    size -= 0.25f;
    // Stops the shrinking for texts that never fit: this last pass still applies its size to the
    // visible entries, even if the text remains too wide.
    if (size < 3) {
      mlog::info("Break Auto-Font-Size-Menu: " + QString::number(size) + " " +
                 QString::number(targetWidth));
      lastPass = true;
    }
    setSize(widestIndex, size);
    widestWidth = measure(item(widestIndex), size);
    if (!lastPass && widestWidth > targetWidth) continue;
    // The widest text fits now: every visible text takes the same size.
    for (int i = 0; i < count(); ++i) {
      if (i == widestIndex || !item(i).visible || item(i).selectable == TMyMenuItem::kSpacer)
        continue;
      setSize(i, size);
      const float width = measure(item(i), size);
      if (width > widestWidth) {
        widestWidth = width;
        widestIndex = i;
      }
    }
  }
  timeFontSize = size;
}

// Lays out the whole menu from the current flags. The order counts: row height gives the picture
// size, that gives the folded width, and logos, clock and entries build on these.
void TMyMenuItemList::resizeMenu() {
  store.setHeight(parentElement, splitted || fullscreen ? panelHeightSmall : panelHeight);
  const TRowGeometry rows = rowGeometry(false);
  // A picture keeps a pixel above and below inside its row: rows lower
  // than the picture's side plus that (a short split window with many
  // entries) get smaller pictures, never pictures past their edges.
  bitmapWidth = std::min(panelWidth / 4 - 12, rows.h - 2);
  foldWidth = bitmapWidth + 20;
  placeLogos(rows.y0, rows.h);
  placeClock();
  float y = rows.y0;
  float targetWidth = -1;
  std::vector<float> widths(items.size(), 0);
  for (int i = 0; i < count(); ++i) {
    float labelWidth = 0;
    const bool rowVisible = placeEntry(i, y, rows.h, labelWidth);
    // Entries 0 and 1 get the same y because they share the logo's row; the clock's space follows
    // once, after the second. Later entries move y only if their row shows, so the rest close up.
    if (i == 1) y += rows.h + clockSpace();
    else if (i > 1 && rowVisible) y += rows.h;
    if (item(i).selectable == TMyMenuItem::kSpacer) continue;
    if (targetWidth < 0) targetWidth = labelWidth;
    // Measured after placeEntry, which may just have changed the entry's texts, and always at the
    // full font size, so the menu can grow back after having shrunk.
    widths[static_cast<size_t>(i)] = measure(item(i), fontSize);
  }
  autoFontSize(targetWidth, std::move(widths));
  store.setWidth(parentElement, getCurrentWidth());
  notify();
}

// Has to run before other layouts: it hangs the controls under their parents, sets the pictures'
// x, which placeEntry reads, and fills the texts that resizeMenu measures.
void TMyMenuItemList::paintMenu(float top) {
  startY = top;
  const TRowGeometry rows = rowGeometry(true);
  bitmapWidth = panelWidth / 4 - 12;
  foldWidth = bitmapWidth + 20;
  logoBig = menuState.darkMode ? "LogoBigDark" : "LogoBigLight";
  logoSmall = menuState.darkMode ? "LogoSmallDark" : "LogoSmallLight";
  for (const QString& control :
       {kLogoRectSmall, kLogoRectBig, kLabelTime})
    store.setParent(control, parentElement);
  store.setParent(kLogoImageSmall, kLogoRectSmall);
  store.setParent(kLogoImageBig, kLogoRectBig);
  for (int i = 0; i < count(); ++i) {
    store.setParent(rowName(i), parentElement);
    store.setParent(imageName(i), rowName(i));
    store.setParent(labelName(i), rowName(i));
    store.setX(imageName(i), 14);
    refreshTexts(item(i));
    refreshLook(item(i));
  }
  placeLogos(rows.y0, rows.h);
  placeClock();
  resizeMenu();
}

// Uses the foldWidth of the last layout and changes widths, picture positions and labels only.
// Logos, clock and row heights wait for resizeMenu, which foldMenu and unfoldMenu call next.
void TMyMenuItemList::toggleFold() {
  folded = !folded;
  const float width = folded ? foldWidth : panelWidth;
  store.setWidth(parentElement, width);
  for (int i = 0; i < count(); ++i) {
    store.setWidth(rowName(i), width);
    if (item(i).selectable == TMyMenuItem::kSpacer) continue;
    store.setX(imageName(i), folded ? (width - store.width(imageName(i))) / 2 : 10);
    store.setVisible(labelName(i), !folded && item(i).shown());
  }
  host.resizeQuestion();
}

void TMyMenuItemList::foldMenu() {
  if (folded) return;
  toggleFold();
  resizeMenu();
}

void TMyMenuItemList::unfoldMenu() {
  if (!folded) return;
  toggleFold();
  resizeMenu();
}

// Entering split mode folds the menu, but leaving it does not unfold it. foldMenu does nothing
// when already folded, so the caller lays out in either case.
void TMyMenuItemList::workSplit(TMyMenuItem& entry) {
  entry.selected = !entry.selected;
  refreshLook(entry);
  refreshTexts(entry);
  splitted = entry.selected;
  if (splitted) foldMenu();
}

// Takes the hover picture, unlike resetFullScreen, which returns to the plain look. Only notify is
// called, so the rows follow the fullscreen flag at the next layout.
void TMyMenuItemList::switchToFullscreen() {
  host.displayFullScreen(true);
  fullscreen = true;
  if (TMyMenuItem* entry = find(kFullscreen)) {
    entry->selected = true;
    entry->controls.bitmap = entry->getBitmap(true, fullscreenOverlay);
    refreshTexts(*entry);
  }
  notify();
}

// The overlay flag is cleared before refreshLook because the picture's name depends on it.
void TMyMenuItemList::resetFullScreen() {
  host.displayFullScreen(false);
  fullscreen = false;
  fullscreenOverlay = false;
  if (TMyMenuItem* entry = find(kFullscreen)) {
    entry->selected = false;
    refreshLook(*entry);
    refreshTexts(*entry);
  }
  notify();
}

void TMyMenuItemList::menuItemClickForTransId(int transId, bool doAction) {
  const int index = indexOf(transId);
  if (index >= 0) menuItemClickForIndex(index, doAction);
}

// Handles a click in a fixed order: the compressed view, the sign-in notice and fullscreen are
// dealt with first, then the entry's own state changes, and the host runs the action last with the
// new state. With doAction false the selection changes without the action.
void TMyMenuItemList::menuItemClickForIndex(int index, bool doAction) {
  if (index < 0 || index >= count()) return;
  TMyMenuItem& entry = item(index);
  // visible is not asked here, so an entry without a row can still be clicked by its id unless
  // hide is set.
  if (entry.hide || !entry.enabled) return;
  if (host.inCompressedView() && !keepsCompressedView(entry.transId)) host.leaveCompressedView();
  host.answerSignInNotice();
  if (entry.transId != kFullscreen && isFullScreen()) resetFullScreen();
  // Exit is a page by kind; returning here keeps it from being selected or passed to runAction.
  if (entry.transId == kExit) {
    host.closeWindow();
    return;
  }
  if (entry.selectable == TMyMenuItem::kPage) {
    // The old page is cleared before the new one is set, so clicking the page already selected
    // leaves it selected.
    if (selectedItem >= 0 && selectedItem < count()) setSelected(item(selectedItem), false);
    setSelected(entry, true);
    selectedItem = index;
  } else if (entry.transId == kSplit) {
    // Split is a toggle too, so it is caught ahead of the general case, which would flip it
    // without changing the layout.
    workSplit(entry);
    resizeMenu();
  } else if (entry.selectable == TMyMenuItem::kToggle) {
    entry.selected = !entry.selected;
    refreshLook(entry);
    refreshTexts(entry);
  }
  if (doAction && entry.selectable != TMyMenuItem::kSpacer)
    host.runAction(entry.transId, entry.selected);
  const QString panel = host.activePanelFor(entry.transId);
  if (!panel.isEmpty()) activePanel = panel;
  notify();
}

// Only ever shows one of the two entries; when the host says no, they stay as they are.
void TMyMenuItemList::checkForShowAction(bool showEditor) {
  if (host.showBackToAction()) showAction(showEditor);
}
