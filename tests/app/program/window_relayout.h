#pragma once

// Driving the program's resize chain from a window test: the chain's clock
// is the test's, so a re-layout runs as soon as the clock has jumped a
// second past the last one.

#include "ride_window_rig.h"

#include "app/layout/main_layout.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>

#include <atomic>
#include <map>
#include <utility>

namespace window_relayout {

// The named widgets shown or hidden while it watches, in order.
class TShowHideLog : public QObject {
public:
  TShowHideLog() { qApp->installEventFilter(this); }
  ~TShowHideLog() override { qApp->removeEventFilter(this); }
  QStringList events;

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const bool shown = event->type() == QEvent::ShowToParent;
    if ((shown || event->type() == QEvent::HideToParent) && !object->objectName().isEmpty())
      events << object->objectName() + (shown ? " shown" : " hidden");
    return false;
  }
};

// The window laid out at once, as a second after its last re-layout.
inline void relayoutNow(TMainLayout& layout, std::atomic<qint64>& clockJumps) {
  clockJumps += 1100;
  layout.chain().checkFormResize(nullptr, true);
  QApplication::processEvents();
}

// Served until nothing waits in the chain (a resize, a zoom, a page shown).
inline void settle(TMainLayout& layout, std::atomic<qint64>& clockJumps) {
  for (int round = 0; round < 6; ++round) {
    clockJumps += 1100;
    waitUntil([] { return false; }, 120);
    if (!layout.chain().processFormResize() && !layout.chain().doMyResize()) break;
  }
}

// The window laid out again at the same size, zoom and style: what the
// adapter changed, with the controls that moved or changed parent named;
// empty when nothing changed.
inline QString relayoutChanges(TMainLayout& layout, std::atomic<qint64>& clockJumps) {
  std::map<QString, std::pair<QString, TLogicalRect>> before;
  std::map<QString, bool> hiddenBefore;
  for (const QString& name : layout.store().names()) {
    before[name] = {layout.store().parent(name), layout.store().rect(name)};
    if (const QWidget* widget = layout.adapter().widget(name)) hiddenBefore[name] = widget->isHidden();
  }
  layout.adapter().resetCounts();
  TShowHideLog showHide;
  relayoutNow(layout, clockJumps);
  const TAdapterCounts counts = layout.adapter().counts();
  if (counts.total() == 0) return {};
  QStringList moved;
  for (const auto& [name, was] : before) {
    const QString parent = layout.store().parent(name);
    if (parent != was.first) moved << name + " (" + was.first + " -> " + parent + ")";
    else if (!(layout.store().rect(name) == was.second)) moved << name;
  }
  // The controls shown or hidden by the pass, named with what they became.
  for (const auto& [name, hidden] : hiddenBefore) {
    const QWidget* widget = layout.adapter().widget(name);
    if (widget && widget->isHidden() != hidden) moved << name + (hidden ? " shown" : " hidden");
  }
  if (!showHide.events.isEmpty()) moved << "(" + showHide.events.join(", ") + ")";
  return QString("%1 places, %2 visibilities, %3 parents, %4 fonts, %5 orders: %6")
      .arg(counts.geometry).arg(counts.visibility).arg(counts.parent).arg(counts.font).arg(counts.order)
      .arg(moved.join(", "));
}

}  // namespace window_relayout
