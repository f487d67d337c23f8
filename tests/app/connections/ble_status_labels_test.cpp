// The drivers' states as the slot's status label shows them.

#include "app/connections/ble_status_labels.h"
#include "devices/my_bluetooth_le.h"

#include <gtest/gtest.h>
#include <map>

namespace {
// The window's pending labels, seen as texts and colours per label.
class TLabels : public TUpdateLabelList {
public:
  // Gives the pending labels the look of a map. count() tells a label with a pending entry (1)
  // from one without (0), which operator[] cannot, as both may read as an empty text. The view
  // holds a reference, so a copied TLabels would still read the original's labels.
  struct TTexts {
    TLabels& l;
    QString operator[](const QString& label) const { return l.getCurrentText(label); }
    size_t count(const QString& label) const { return l.pending(label) ? 1u : 0u; }
  } texts{*this};
  struct TColors {
    TLabels& l;
    quint32 operator[](const QString& label) const {
      const auto entry = l.pending(label);
      // No entry and an entry without a colour both read as 0, so kNoColor in a row covers either
      // case. The entry is tested first because it may be empty.
      return entry && entry->setColor ? entry->color : 0u;
    }
  } colors{*this};
};

using S = TDeviceState;
using R = TDeviceStatusReason;
const QString kSlot = QStringLiteral("lHR1Status");
constexpr quint32 kNoColor = 0;
}  // namespace

TEST(BleStatusLabels, EachStateGivesTheSlotsText) {
  struct {
    const char* what;
    QString before;
    TDeviceStatus status;
    QString after;
    quint32 color;
  } rows[] = {
      {"created", "", {S::connecting, R::created, {}}, "connect", TMyBluetoothLE::connectColor},
      {"created over an old text", "connected/x/50 %", {S::connecting, R::created, {}}, "connect", TMyBluetoothLE::connectColor},
      {"raised", "connect", {S::failed, R::exception, "link lost"}, "link lost", TMyBluetoothLE::errorColor},
      {"no services", "connect/x/50 %", {S::error, R::noServices, {}}, "error", TMyBluetoothLE::errorColor},
      {"subscribed", "connect/x/50 %", {S::connected, R::subscribed, {}}, "connected/x/50 %", TMyBluetoothLE::connectedColor},
      {"subscribed, label empty", "", {S::connected, R::subscribed, {}}, "", kNoColor},
      {"subscription failed", "connect/x", {S::error, R::subscribeFailed, {}}, "error/x", TMyBluetoothLE::errorColor},
      {"subscription failed, label empty", "", {S::error, R::subscribeFailed, {}}, "", kNoColor},
      {"skipped while enabling", "connect", {S::connected, R::subscriptionSkipped, {}}, "connected", TMyBluetoothLE::connectedColor},
      {"skipped while disabling", "connected/x", {S::disconnected, R::subscriptionSkipped, {}}, "disconnected/x", TMyBluetoothLE::errorColor},
      {"unsubscribed", "connected/x/50 %", {S::disconnected, R::unsubscribed, {}}, "disconnected", TMyBluetoothLE::errorColor},
      {"unsubscribed, label empty", "", {S::disconnected, R::unsubscribed, {}}, "", kNoColor},
      {"battery read", "connected", {S::batteryPending, R::batteryRead, {}}, "connected//?? %", TMyBluetoothLE::connectedColor},
      {"reconnected", "", {S::reconnected, R::reconnect, {}}, "reconnected", kNoColor},
  };
  for (const auto& row : rows) {
    // Every row needs new labels, or a text or colour pending from the row before could satisfy
    // its checks.
    TLabels labels;
    labels.noteShown(kSlot, row.before);
    // This translator hands the text back unchanged, so the rows can expect the English words.
    TBleStatusLabels sink(&labels, [](int, const QString& text) { return text; });
    sink.deviceStatus(kSlot, row.status);
    EXPECT_EQ(labels.texts[kSlot], row.after) << row.what;
    EXPECT_EQ(labels.colors[kSlot], row.color) << row.what;
  }
}

TEST(BleStatusLabels, WordsAreTranslatedAndBluetoothHasItsLabel) {
  TLabels labels;
  // Two ids are translated and all others pass through, which is why the Bluetooth texts further
  // down are still expected in English.
  TBleStatusLabels sink(&labels, [](int id, const QString& text) {
    return id == 1173 ? QString("verbinden") : id == 1177 ? QString("getrennt") : text;
  });
  // The second state replaces the pending text of the first, so each text has to be checked before
  // the next state is sent.
  sink.deviceStatus(kSlot, {S::connecting, R::created, {}});
  EXPECT_EQ(labels.texts[kSlot], "verbinden");
  sink.deviceStatus(kSlot, {S::disconnected, R::unsubscribed, {}});
  EXPECT_EQ(labels.texts[kSlot], "getrennt");
  sink.bluetoothState(TBluetoothState::enabling);
  EXPECT_EQ(labels.texts["lConnectionsStatus"], "Try to enable BluetoothLE");
  sink.bluetoothState(TBluetoothState::enabled);
  EXPECT_EQ(labels.texts["lConnectionsStatus"], "enabled BluetoothLE");
  // A slot without a label and a sink without labels write nothing.
  sink.deviceStatus("", {S::connecting, R::created, {}});
  // The count is checked rather than the text: an entry written under the empty name could itself
  // have an empty text and go unnoticed.
  EXPECT_EQ(labels.texts.count(""), 0u);
  // The sink gets neither labels nor a translator. Nothing can be read back, so the test is that
  // both calls return.
  TBleStatusLabels none(nullptr);
  none.deviceStatus(kSlot, {S::failed, R::exception, "x"});
  none.bluetoothState(TBluetoothState::enabled);
}
