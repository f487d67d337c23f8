/*
 * Builds one rider's slot controls as children of the page and later gives them their places. The
 * constructor and place walk the same kind list and take the control names from
 * TDeviceSlots::controls, so what one creates the other finds again by name in controls_. Clicks
 * leave through the two callbacks, which are looked up at click time and may therefore be set
 * after construction; an empty one makes the click do nothing.
 */
#include "app/connections/slot_panel.h"

#include "app/connections/panel_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// The order here is the order of the rows from top to bottom, since place moves down one row per
// entry.
constexpr std::array<TSlotKind, kSlotKinds> kKinds{TSlotKind::trainer, TSlotKind::power,
                                                   TSlotKind::powerII, TSlotKind::rpm,
                                                   TSlotKind::rpmII, TSlotKind::bpm};
// Remove needs 80 to show its caption; the combo gives the room. The status
// runs to the end of the button row, so that its text is not cut.
constexpr float kSlotRow = 46, kBoxWidth = 150, kComboWidth = 150, kSlotLine = 20, kNameWidth = 220,
                kButtonWidth = 100, kRemoveWidth = 80,
                kStatusWidth = kBoxWidth + kComboWidth + kButtonWidth + kRemoveWidth + 8 - 20 - kNameWidth;

}  // namespace

QString TSlotPanel::boxCaption(TSlotKind kind) {
  switch (kind) {
    case TSlotKind::trainer: return QStringLiteral("Trainer (Bike)");
    case TSlotKind::power:
    case TSlotKind::powerII: return QStringLiteral("Power (Watt)");
    case TSlotKind::rpm:
    case TSlotKind::rpmII: return QStringLiteral("Cadence (RPM)");
    case TSlotKind::bpm: return QStringLiteral("Heartbeat (BPM)");
  }
  return {};
}

// The click handlers keep a pointer to this panel while the buttons belong to the page, so the
// panel must live as long as its buttons can be clicked.
TSlotPanel::TSlotPanel(int rider, QWidget* page) : rider_(rider) {
  for (TSlotKind kind : kKinds) {
    const TSlotControls c = TDeviceSlots::controls(rider, kind);
    // Power II gets no box, combo or buttons, just its own two labels; RPM II has a full set.
    if (kind != TSlotKind::powerII) {
      auto* box = makeNamedControl<QCheckBox>(page, c.checkBox, controls_);
      box->setText(boxCaption(kind));
      box->setEnabled(false);  // enabled once the rider has a device for it
      makeNamedControl<TWholeItemsComboBox>(page, c.combo, controls_)->makeEditable();
      auto* reconnect = makeNamedControl<QPushButton>(page, c.reconnectButton, controls_);
      reconnect->setText(QStringLiteral("Search New"));
      const TControlId name = c.reconnectButton;
      QObject::connect(reconnect, &QPushButton::clicked, reconnect, [this, name] {
        if (onReconnect) onReconnect(name);
      });
      auto* remove = makeNamedControl<QPushButton>(page, c.removeButton, controls_);
      remove->setText(QStringLiteral("Remove"));
      remove->setEnabled(false);  // enabled while the slot names a device
      QObject::connect(remove, &QPushButton::clicked, remove, [this, kind] {
        if (onRemove) onRemove(rider_, kind);
      });
    }
    // Device names come from the devices: never read as markup.
    makeNamedControl<QLabel>(page, c.nameLabel, controls_)->setTextFormat(Qt::PlainText);
    auto* status = makeNamedControl<QLabel>(page, c.statusLabel, controls_);
    status->setTextFormat(Qt::PlainText);
    status->setText("not connected");
  }
}

// A row is 46 high: the box line at top, the labels 22 below it, then a gap of 4. Power II leaves
// its upper line empty but still takes a full row, so with y = 0 the Power row starts at 0 + 46,
// Power II at 92 with its labels at 114, and RPM at 138.
void TSlotPanel::place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y) {
  float top = y;
  for (TSlotKind kind : kKinds) {
    const TSlotControls c = TDeviceSlots::controls(rider_, kind);
    const auto put = [&](const QString& name, const TLogicalRect& rect) {
      placeNamedControl(store, adapter, controls_, name, rect);
    };
    if (kind != TSlotKind::powerII) {
      put(c.checkBox, {x, top, kBoxWidth, kSlotLine});
      put(c.combo, {x + kBoxWidth, top, kComboWidth, kSlotLine});
      put(c.reconnectButton, {x + kBoxWidth + kComboWidth + 4, top, kButtonWidth, kSlotLine});
      put(c.removeButton, {x + kBoxWidth + kComboWidth + kButtonWidth + 8, top, kRemoveWidth, kSlotLine});
    }
    put(c.nameLabel, {x + 20, top + kSlotLine + 2, kNameWidth, kSlotLine});
    // The status starts at x + 240 and is 248 wide, so it ends at x + 488, level with the right
    // edge of the Remove button.
    put(c.statusLabel, {x + 20 + kNameWidth, top + kSlotLine + 2, kStatusWidth, kSlotLine});
    top += kSlotRow;
  }
}
