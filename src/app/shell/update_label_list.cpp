/*
 * Collects control changes posted by any thread and writes them to the widgets in a pass on the
 * main thread. Label posts meet in postLocked and check box posts in addNewElementStatus2, where
 * each is merged into the control's pending entry. A pass moves the entries out under the mutex,
 * records their values in shown_, then changes the widgets with the mutex free. Read-backs try the
 * pending entry first, then the widget if on the main thread, else shown_. The mutexes aren't
 * recursive, so a hook called under one must not use the same list.
 */
#include "app/shell/update_label_list.h"

#include "app/shell/control_font_size.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

namespace {

// The pointer returned belongs to the vector, so the caller must hold the list's mutex for as long
// as it uses it. Null means that nothing is pending for the control.
template <class TEntry>
TEntry* findEntry(const std::vector<std::unique_ptr<TEntry>>& entries, const TControlId& control) {
  for (const auto& e : entries)
    if (e->controlElement == control) return e.get();
  return nullptr;
}

// The palette role that holds a control's font colour.
QPalette::ColorRole textRole(const QWidget* control) {
  if (qobject_cast<const QAbstractButton*>(control)) return QPalette::ButtonText;
  if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control))
    return QPalette::Text;
  return QPalette::WindowText;
}

QString widgetText(const QWidget* control) {
  if (const auto* l = qobject_cast<const QLabel*>(control)) return l->text();
  if (const auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
  if (const auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
  if (const auto* c = qobject_cast<const QComboBox*>(control)) return c->currentText();
  return {};
}

void setWidgetText(QWidget* control, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
  else if (auto* e = qobject_cast<QLineEdit*>(control)) e->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(control)) c->setEditText(text);
}

// kStyleColor has the value of opaque black, so a request for 0xFF000000 gives the application
// palette's colour for this kind of control. A control whose colour already equals the requested
// value is left alone.
void setFontColor(QWidget* control, quint32 color) {
  const QPalette::ColorRole role = textRole(control);
  if (control->palette().color(role).rgba() == color) return;
  QPalette palette = control->palette();
  // The style's own colour: the control no longer keeps a colour of its own.
  const QColor wanted = color == TUpdateLabel::kStyleColor
                            ? QApplication::palette(control).color(role)
                            : QColor::fromRgba(color);
  palette.setColor(role, wanted);
  control->setPalette(palette);
}

// Sets all four traits, on or off: a style with only bold set also ends an italic the control had.
// Family and size come from the control's current font.
void setFontStyle(QWidget* control, const TFontStyles& style, const QString& styleLookup) {
  control->setProperty("styleLookup", styleLookup);
  QFont font = control->font();
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  font.setStrikeOut(style.strikeOut);
  // Setting the font fixes every trait it holds, the size too: a size the
  // control took from its parent stays its parent's.
  const bool sizeFromParent = !TControlFontSize::isOwn(control);
  control->setFont(font);
  if (sizeFromParent) TControlFontSize::markTakenFromParent(control);
}

}  // namespace

// ---- TUpdateLabelList ----------------------------------------------------------------

void TUpdateLabelList::addNewElement(const TControlId& control, const QString& text) {
  // With setColor false the colour is only a filler: it may be stored in a new entry, but applyOne
  // doesn't use it.
  addNewElementWithColorX(control, text, false, false, {}, TUpdateLabel::kStyleColor, {}, {});
}

void TUpdateLabelList::addNewElementAndHint(const TControlId& control, const QString& text,
                                            const QString& hint) {
  addNewElementWithColorX(control, text, false, false, {}, TUpdateLabel::kStyleColor, {}, hint);
}

void TUpdateLabelList::addNewElementWithColor(const TControlId& control, const QString& text,
                                              quint32 color) {
  addNewElementWithColorX(control, text, false, true, {}, color, {}, {});
}

void TUpdateLabelList::addNewElementWithColorAndHint(const TControlId& control,
                                                     const QString& text, quint32 color,
                                                     const QString& hint) {
  addNewElementWithColorX(control, text, false, true, {}, color, {}, hint);
}

void TUpdateLabelList::addNewElementWithStyle(const TControlId& control, const QString& text,
                                              const TFontStyles& style,
                                              const QString& styleLookup) {
  addNewElementWithColorX(control, text, true, false, style, TUpdateLabel::kStyleColor,
                          styleLookup, {});
}

void TUpdateLabelList::addNewElementWithColorX(const TControlId& control, const QString& text,
                                               bool setStyle, bool setColor,
                                               const TFontStyles& style, quint32 color,
                                               const QString& styleLookup,
                                               const QString& hint) {
  // A post without an id ends here: it isn't counted and doesn't call the hook.
  if (control.isEmpty()) return;
  std::lock_guard lock(mutex_);
  postLocked(control, text, setStyle, setColor, style, color, styleLookup, hint);
}

void TUpdateLabelList::postLocked(const TControlId& control, const QString& text, bool setStyle,
                                  bool setColor, const TFontStyles& style, quint32 color,
                                  const QString& styleLookup, const QString& hint) {
  // Merged posts count too; replaceTextItem compares this number to notice a post made between its
  // read and its write.
  ++posts_[control];
  // The hook runs before the entry is stored, but under the lock, so a pass it wakes on another
  // thread waits at the mutex until the entry is in.
  if (posted_) posted_();
  TUpdateLabel* entry = findEntry(entries_, control);
  if (!entry) {
    entries_.push_back(std::make_unique<TUpdateLabel>(
        TUpdateLabel{control, text, hint, styleLookup, style, color, setColor, setStyle}));
    return;
  }
  // A later post never withdraws a colour or style still pending.
  entry->text = text;
  // Text and hint come from the latest post as they are, an empty hint included.
  entry->hint = hint;
  // A post in 0xFFFF0000 followed by a plain text post before the pass leaves one entry with the
  // new text, still to be shown in red.
  if (setColor) {
    entry->color = color;
    entry->setColor = true;
  }
  if (setStyle) {
    entry->style = style;
    entry->setStyle = true;
    entry->styleLookup = styleLookup;
  }
}

void TUpdateLabelList::replaceTextItem(const TControlId& control, const QString& item, int index,
                                       std::optional<quint32> color) {
  if (control.isEmpty()) return;
  // The current text is read without the lock (on the main thread it may
  // come from the widget); the write goes through only when no other post
  // for the control came in between, else the read is repeated.
  for (int attempt = 0;; ++attempt) {
    quint64 seen = 0;
    {
      std::lock_guard lock(mutex_);
      seen = posts_[control];
    }
    // getCurrentText locks the same mutex, so calling it with the lock held would deadlock.
    const QString text = TStringUtils::replaceItem(getCurrentText(control), item, index);
    std::lock_guard lock(mutex_);
    // If seen was 4 and another thread has posted since, the count is 5: this text is dropped and
    // the item is put into the newer one. After 16 repeats the write is made whatever the count,
    // so that constant posting can't keep the loop going.
    if (posts_[control] != seen && attempt < 16) continue;
    // The lock taken for the comparison is still held, so no post can slip in before this write.
    postLocked(control, text, false, color.has_value(), {}, color.value_or(TUpdateLabel::kStyleColor),
               {}, {});
    return;
  }
}

QString TUpdateLabelList::getCurrentText(const TControlId& control) const {
  if (control.isEmpty()) return {};
  TControlLookup lookup;
  {
    std::lock_guard lock(mutex_);
    if (const TUpdateLabel* entry = findEntry(entries_, control)) return entry->text;
    if (!TMainThread::isMainThread() || !lookup_) return shownText(control);
    lookup = lookup_;
  }
  // The copied lookup runs after the mutex is released, so here it may use this list itself.
  const QWidget* widget = lookup(control);
  if (!widget) {
    std::lock_guard lock(mutex_);
    return shownText(control);
  }
  // A widget of a kind the list doesn't write reads as empty, even if shown_ holds a text for it.
  return kindOf(widget) == TKind::unknown ? QString() : widgetText(widget);
}

std::optional<TUpdateLabel> TUpdateLabelList::pending(const TControlId& control) const {
  std::lock_guard lock(mutex_);
  if (const TUpdateLabel* entry = findEntry(entries_, control)) return *entry;
  return std::nullopt;
}

int TUpdateLabelList::count() const {
  std::lock_guard lock(mutex_);
  return int(entries_.size());
}

void TUpdateLabelList::setPosted(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  posted_ = std::move(hook);
}

QString TUpdateLabelList::shownText(const TControlId& control) const {
  const auto it = shown_.find(control);
  return it == shown_.end() ? QString() : it->second;
}

void TUpdateLabelList::setLookup(TControlLookup lookup) {
  std::lock_guard lock(mutex_);
  lookup_ = std::move(lookup);
}

void TUpdateLabelList::noteShown(const TControlId& control, const QString& text) {
  std::lock_guard lock(mutex_);
  shown_[control] = text;
}

TUpdateLabelList::TKind TUpdateLabelList::kindOf(const QWidget* control) {
  // The exact class decides: a subclass may show its text differently.
  const QByteArray name = control->metaObject()->className();
  // className() names the nearest class with Q_OBJECT. A QLabel subclass that has the macro
  // therefore gives its own name and ends as unknown.
  if (name == "QLabel" || name == "QPushButton" || name == "QToolButton" || name == "QCheckBox")
    return TKind::text;
  if (name == "QLineEdit") return TKind::edit;
  // setEditText needs an editable combo box, so one that only offers a list counts as unknown.
  if (name == "QComboBox") return qobject_cast<const QComboBox*>(control)->isEditable()
                                      ? TKind::combo
                                      : TKind::unknown;
  return TKind::unknown;
}

void TUpdateLabelList::applyOne(QWidget* control, const TUpdateLabel& entry, TKind kind) {
  // A combo edit's change handler must not run for a change it did not make.
  std::optional<QSignalBlocker> blocker;
  // The blocker lives to the end of the method and so covers colour and style too. Other kinds
  // keep their signals: setText on a line edit emits textChanged, and its handlers run during the
  // pass.
  if (kind == TKind::combo) blocker.emplace(control);
  setWidgetText(control, entry.text);
  if (!entry.hint.isEmpty()) control->setToolTip(entry.hint);
  if (entry.setColor) setFontColor(control, entry.color);
  if (entry.setStyle) setFontStyle(control, entry.style, entry.styleLookup);
}

void TUpdateLabelList::applyUpdateLabelList(bool processNewDeviceRunning) {
  std::vector<std::unique_ptr<TUpdateLabel>> work;
  TControlLookup lookup;
  {
    std::lock_guard lock(mutex_);
    lookup = lookup_;
    std::vector<std::unique_ptr<TUpdateLabel>> kept;
    for (auto& e : entries_) {
      // This lookup runs under the mutex, unlike the one in the second loop: a lookup function
      // that posts to or reads from this list would deadlock here.
      QWidget* control = lookup ? lookup(e->controlElement) : nullptr;
      // Combo edits wait while found devices are connected to slots: the
      // connection code still reads and fills them.
      if (processNewDeviceRunning && control && kindOf(control) == TKind::combo) {
        // A waiting entry isn't noted in shown_. It stays pending, so read-backs still find its
        // text and later posts are merged into it.
        kept.push_back(std::move(e));
        continue;
      }
      // Read-backs during the pass see the text about to be shown.
      shown_[e->controlElement] = e->text;
      work.push_back(std::move(e));
    }
    // Done under the same lock as the loop: a post arriving between the two would otherwise be
    // overwritten and lost.
    entries_ = std::move(kept);
  }
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    const TUpdateLabel& entry = **it;
    try {
      // The id is resolved again because handlers run by earlier entries may have deleted or
      // replaced the widget since the first loop.
      QPointer<QWidget> control = lookup ? lookup(entry.controlElement) : nullptr;
      if (!control) continue;
      const TKind kind = kindOf(control);
      if (kind == TKind::unknown) {
        const QString line = "Unknown Label-Type " + control->objectName() + " " +
                             control->metaObject()->className();
        if (logError) logError(line);
        else mlog::error(line);
        continue;
      }
      applyOne(control, entry, kind);
    } catch (const std::exception& e) {
      // One broken entry costs only itself.
      mlog::error("applyUpdateLabelList " + entry.controlElement + ": " + e.what());
    }
  }
}

// ---- TEnableCheckBoxList -------------------------------------------------------------

void TEnableCheckBoxList::addNewElementStatus2(const TControlId& box, bool checked,
                                               bool enabled) {
  if (box.isEmpty()) return;
  // A post of (checked true, enabled false) is stored as true, true; only an unchecked box can be
  // disabled.
  if (checked) enabled = true;
  std::lock_guard lock(mutex_);
  if (posted_) posted_();
  if (TEnableCheckBox* entry = findEntry(entries_, box)) {
    // Both states are replaced: a checked post followed by (false, false) leaves one entry,
    // unchecked and disabled.
    entry->isChecked = checked;
    entry->isEnabled = enabled;
    return;
  }
  entries_.push_back(std::make_unique<TEnableCheckBox>(TEnableCheckBox{box, checked, enabled}));
}

bool TEnableCheckBoxList::getCurrentState(const TControlId& box) const {
  if (box.isEmpty()) return false;
  TControlLookup lookup;
  {
    std::lock_guard lock(mutex_);
    if (const TEnableCheckBox* entry = findEntry(entries_, box)) return entry->isChecked;
    const auto it = shown_.find(box);
    const bool shown = it != shown_.end() && it->second;
    if (!TMainThread::isMainThread() || !lookup_) return shown;
    lookup = lookup_;
  }
  // qobject_cast passes null on, so a missing widget and one that isn't a button both fall back to
  // shown_, which needs the lock again.
  const auto* widget = qobject_cast<const QAbstractButton*>(lookup(box));
  if (widget) return widget->isChecked();
  std::lock_guard lock(mutex_);
  const auto it = shown_.find(box);
  return it != shown_.end() && it->second;
}

std::optional<TEnableCheckBox> TEnableCheckBoxList::pending(const TControlId& box) const {
  std::lock_guard lock(mutex_);
  if (const TEnableCheckBox* entry = findEntry(entries_, box)) return *entry;
  return std::nullopt;
}

int TEnableCheckBoxList::count() const {
  std::lock_guard lock(mutex_);
  return int(entries_.size());
}

void TEnableCheckBoxList::setPosted(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  posted_ = std::move(hook);
}

void TEnableCheckBoxList::setLookup(TControlLookup lookup) {
  std::lock_guard lock(mutex_);
  lookup_ = std::move(lookup);
}

void TEnableCheckBoxList::noteShown(const TControlId& box, bool checked) {
  std::lock_guard lock(mutex_);
  shown_[box] = checked;
}

const std::set<TControlId>& TEnableCheckBoxList::connectionBoxes() {
  // Built once, on the first call. The ids must equal the object names: a connection box not
  // listed here runs its handlers when the list sets it.
  static const std::set<TControlId> boxes{
      "cbConnectionsTrainer1", "cbConnectionsTrainer2", "cbConnectionsPower1",
      "cbConnectionsPower2",   "cbConnectionsBPM1",     "cbConnectionsBPM2",
      "cbConnectionsRPM1",     "cbConnectionsRPM2",     "cbConnectionsRPM1II",
      "cbConnectionsRPM2II",   "cbConnectionsRider1",   "cbConnectionsRider2",
      "cbRSRider1",            "cbRSRider2",            "cbRSTrainer1",
      "cbRSTrainer2",          "cbRSPower1",            "cbRSPower2",
      "cbRSBPM1",              "cbRSBPM2",              "cbRSRPM1",
      "cbRSRPM2"};
  return boxes;
}

void TEnableCheckBoxList::applyEnableCheckBoxList() {
  std::vector<std::unique_ptr<TEnableCheckBox>> work;
  TControlLookup lookup;
  {
    std::lock_guard lock(mutex_);
    lookup = lookup_;
    work = std::move(entries_);
    // A moved-from vector has no promised content; clear() makes it empty for the next posts.
    entries_.clear();
    for (const auto& e : work) shown_[e->controlElement] = e->isChecked;
  }
  for (auto it = work.rbegin(); it != work.rend(); ++it) {
    const TEnableCheckBox& entry = **it;
    // Set and cleared for each entry. The clearing stands after the catch, so an exception from a
    // handler doesn't leave the flag set.
    skipRestartPreBLESearch = true;
    try {
      QPointer<QAbstractButton> box =
          qobject_cast<QAbstractButton*>(lookup ? lookup(entry.controlElement) : nullptr);
      if (box) {
        std::optional<QSignalBlocker> blocker;
        // The blocker is made only for a listed box and holds until its enabled state is set too.
        if (connectionBoxes().count(entry.controlElement)) blocker.emplace(box.data());
        box->setChecked(entry.isChecked);
        // Tested again because setChecked may have run a handler that deleted the box; the
        // QPointer is null then.
        if (box) box->setEnabled(entry.isEnabled);
      }
    } catch (const std::exception& e) {
      mlog::error("applyEnableCheckBoxList " + entry.controlElement + ": " + e.what());
    }
    skipRestartPreBLESearch = false;
  }
}
