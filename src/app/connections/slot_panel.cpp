#include "app/connections/slot_panel.h"

#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

constexpr std::array<TSlotKind, kSlotKinds> kKinds{TSlotKind::trainer, TSlotKind::power,
                                                   TSlotKind::powerII, TSlotKind::rpm,
                                                   TSlotKind::rpmII, TSlotKind::bpm};
constexpr float kRow = 46, kBoxWidth = 150, kComboWidth = 250, kLine = 20, kNameWidth = 220,
                kStatusWidth = 180;

template <class T>
T* make(QWidget* page, const QString& name, std::vector<QWidget*>& controls) {
  auto* w = new T(page);
  w->setObjectName(name);
  controls.push_back(w);
  return w;
}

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

TSlotPanel::TSlotPanel(int rider, QWidget* page) : rider_(rider) {
  for (TSlotKind kind : kKinds) {
    const TSlotControls c = TDeviceSlots::controls(rider, kind);
    if (kind != TSlotKind::powerII) {
      auto* box = make<QCheckBox>(page, c.checkBox, controls_);
      box->setText(boxCaption(kind));
      box->setEnabled(false);  // enabled once the rider has a device for it
      make<QComboBox>(page, c.combo, controls_)->setEditable(true);
    }
    make<QLabel>(page, c.nameLabel, controls_);
    make<QLabel>(page, c.statusLabel, controls_)->setText("not connected");
  }
}

void TSlotPanel::place(TGeometryStore& store, TGeometryAdapter& adapter, float x, float y) {
  float top = y;
  for (TSlotKind kind : kKinds) {
    const TSlotControls c = TDeviceSlots::controls(rider_, kind);
    const auto put = [&](const QString& name, const TLogicalRect& rect) {
      for (QWidget* w : controls_)
        if (w->objectName() == name) adapter.bind(name, w);
      store.setRect(name, rect);
      store.setVisible(name, true);
    };
    if (kind != TSlotKind::powerII) {
      put(c.checkBox, {x, top, kBoxWidth, kLine});
      put(c.combo, {x + kBoxWidth, top, kComboWidth, kLine});
    }
    put(c.nameLabel, {x + 20, top + kLine + 2, kNameWidth, kLine});
    put(c.statusLabel, {x + 20 + kNameWidth, top + kLine + 2, kStatusWidth, kLine});
    top += kRow;
  }
}
