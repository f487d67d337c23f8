#pragma once
// Pending control updates. Code off the main thread never writes a control:
// it posts the text, hint, colour or style of a label, button, edit or combo
// edit to TUpdateLabelList, and the checked and enabled states of a check box
// to TEnableCheckBoxList; the deferred-action worker applies both on the main
// thread. Reading back (getCurrentText, getCurrentState) gives what a control
// is about to show, so that code which stores or tests slot data sees values
// still pending.
//
// Controls are named by their id (the object name); the worker resolves the
// id when it applies, through the lookup the window sets, and holds the
// control in a QPointer while it changes it. At most one entry per control:
// a post to a control with an entry updates that entry.
//
// Threads: posting and reading back on any thread; applying on the main
// thread. Each list has one mutex; the applier takes its entries out under
// it and changes the controls outside it, from the last entry to the first,
// so that handlers that post while the pass runs neither deadlock nor
// disturb it. Off the main thread a control without an entry reads as what
// the list applied to it last (a widget is read on the main thread only).

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QWidget;

// A control named by its id (the object name), never a pointer to a widget.
using TControlId = QString;

// Finds a control by its id; null when the window has none.
using TControlLookup = std::function<QWidget*(const TControlId& id)>;

// Font style set (bold, italic, underline, strike-out).
struct TFontStyles {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool operator==(const TFontStyles&) const = default;
};

// One pending change of one control.
struct TUpdateLabel {
  TControlId controlElement;
  QString text;
  QString hint;         // empty leaves the control's hint untouched
  QString styleLookup;  // applied with setStyle
  TFontStyles style;    // applied with setStyle
  quint32 color = kStyleColor;
  bool setColor = false;
  bool setStyle = false;

  // "The style's own colour".
  static constexpr quint32 kStyleColor = 0xFF000000;
};

class TUpdateLabelList {
public:
  // ---- any thread ------------------------------------------------------------------
  void addNewElement(const TControlId& control, const QString& text);
  void addNewElementAndHint(const TControlId& control, const QString& text, const QString& hint);
  void addNewElementWithColor(const TControlId& control, const QString& text, quint32 color);
  void addNewElementWithColorAndHint(const TControlId& control, const QString& text,
                                     quint32 color, const QString& hint);
  void addNewElementWithStyle(const TControlId& control, const QString& text,
                              const TFontStyles& style, const QString& styleLookup);
  // The general form all the others call.
  void addNewElementWithColorX(const TControlId& control, const QString& text, bool setStyle,
                               bool setColor, const TFontStyles& style, quint32 color,
                               const QString& styleLookup, const QString& hint);
  // Replaces one "/"-separated item of what the control is about to show
  // (a slot's status word, location, battery), as one step: a post of
  // another thread between the read and the write is never overwritten
  // with the text read before it. No colour: the pending one stays.
  void replaceTextItem(const TControlId& control, const QString& item, int index,
                       std::optional<quint32> color = std::nullopt);
  // What the control is about to show.
  QString getCurrentText(const TControlId& control) const;
  // The pending entry of a control, if any (copies).
  std::optional<TUpdateLabel> pending(const TControlId& control) const;
  int count() const;
  // Called after each post, on the posting thread and under the list's
  // lock (it must not post): the worker's clock may rest and must run again
  // to apply it. Set it before other threads post.
  void setPosted(std::function<void()> hook);

  // ---- main thread -----------------------------------------------------------------
  void setLookup(TControlLookup lookup);
  // Notes what a control shows without a widget behind it (stand-ins, tests).
  void noteShown(const TControlId& control, const QString& text);
  // Applies the entries and removes them, last to first. While devices are
  // connected to slots (processNewDeviceRunning) combo-edit entries stay.
  // A failing entry is dropped alone; the others are applied.
  void applyUpdateLabelList(bool processNewDeviceRunning);

  // Where "Unknown Label-Type" lines go (empty: the error log).
  std::function<void(const QString&)> logError;

private:
  enum class TKind { text, edit, combo, unknown };
  static TKind kindOf(const QWidget* control);
  void applyOne(QWidget* control, const TUpdateLabel& entry, TKind kind);
  QString shownText(const TControlId& control) const;  // locked by the caller
  void postLocked(const TControlId& control, const QString& text, bool setStyle, bool setColor,
                  const TFontStyles& style, quint32 color, const QString& styleLookup,
                  const QString& hint);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<TUpdateLabel>> entries_;
  std::map<TControlId, QString> shown_;  // what the list applied last
  std::map<TControlId, quint64> posts_;   // posts per control, for replaceTextItem
  TControlLookup lookup_;
  std::function<void()> posted_;
};

// One pending state of one check box.
struct TEnableCheckBox {
  TControlId controlElement;
  bool isChecked = true;
  bool isEnabled = true;
};

class TEnableCheckBoxList {
public:
  // ---- any thread ------------------------------------------------------------------
  void addNewElement(const TControlId& box) { addNewElementStatus2(box, true, true); }
  void addNewElementUnchecked(const TControlId& box) { addNewElementStatus2(box, false, true); }
  void addNewElementStatus(const TControlId& box, bool checked) {
    addNewElementStatus2(box, checked, true);
  }
  // A checked box is always enabled.
  void addNewElementStatus2(const TControlId& box, bool checked, bool enabled);
  bool getCurrentState(const TControlId& box) const;
  std::optional<TEnableCheckBox> pending(const TControlId& box) const;
  int count() const;
  // As TUpdateLabelList::setPosted.
  void setPosted(std::function<void()> hook);

  // ---- main thread -----------------------------------------------------------------
  void setLookup(TControlLookup lookup);
  void noteShown(const TControlId& box, bool checked);
  // Applies every entry, last to first, and removes it. The 22 connection
  // boxes change without running their handlers; other boxes run theirs.
  // While it changes a box, skipRestartPreBLESearch is set.
  void applyEnableCheckBoxList();

  // Read by the connection boxes' handlers: a change made by this list must
  // not restart the automatic pre-search of stored devices.
  std::atomic<bool> skipRestartPreBLESearch{false};

  // The boxes whose handlers are taken off while they are set.
  static const std::set<TControlId>& connectionBoxes();

private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<TEnableCheckBox>> entries_;
  std::map<TControlId, bool> shown_;
  TControlLookup lookup_;
  std::function<void()> posted_;
};
