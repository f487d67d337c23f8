// The Bluetooth adapter over a stand-in radio: made only with a usable
// radio, its discovery time-out, and which services count as managers'.
#include "online/group/tether/tethering_bluetooth_adapter.h"
#include "online/group/tether/tethering_bt_radio.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"

#include <gtest/gtest.h>

namespace {

// A radio with a number of paired devices and nothing to connect to.
class TPairedOnlyRadio : public TBtRadio {
public:
  TPairedOnlyRadio(int devices, bool on) : devices_(devices), on_(on) {}
  bool HasAdapter() override { return true; }
  bool PoweredOn() override { return on_; }
  // The loop index is the last digit of both address and name, so three devices end in :00, :01
  // and :02. An address keeps its two-digit last group only while the count is at most 10.
  QList<TBtPairedDevice> LastPairedDevices() override {
    QList<TBtPairedDevice> list;
    for (int i = 0; i < devices_; ++i)
      list << TBtPairedDevice{QString("00:00:00:00:00:0%1").arg(i), QString("Phone%1").arg(i), {}};
    return list;
  }
  std::unique_ptr<TBtSocket> CreateClientSocket(const TBtPairedDevice&, const QUuid&, bool) override {
    return nullptr;
  }
  std::unique_ptr<TBtServerSocket> CreateServerSocket(const QString&, const QUuid&, bool) override {
    return nullptr;
  }

private:
  int devices_;
  bool on_;
};

// The scope does not own the radio. Declared after it, the scope is destroyed first, so the
// current radio is null again before the radio goes. It sets null and not the former radio, so two
// scopes must follow one another and not nest.
class TRadioScope {
public:
  explicit TRadioScope(TBtRadio* radio) { TBtRadio::SetCurrent(radio); }
  ~TRadioScope() { TBtRadio::SetCurrent(nullptr); }
};

// The inner block ends the first scope before the second begins; otherwise its destructor would
// clear the radio that is on.
TEST(TetheringBluetoothAdapterTest, AnAdapterNeedsARadioThatIsOn) {
  {
    TPairedOnlyRadio off(1, false);
    TRadioScope scope(&off);
    EXPECT_EQ(TTetheringAdapters::GetAdapterInstance("Bluetooth"), nullptr);
    TTetheringManager manager("FMXManager");
    // The allowed adapters are set on a disabled manager, because an enabled one refuses the
    // change by throwing.
    manager.SetEnabled(false);
    manager.SetAllowedAdapters("Bluetooth");
    manager.CreateAdapters();
    EXPECT_TRUE(manager.Adapters().isEmpty());
  }
  TPairedOnlyRadio on(3, true);
  TRadioScope scope(&on);
  const auto adapter = TTetheringAdapters::GetAdapterInstance("Bluetooth");
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->AdapterType(), "Bluetooth");
  EXPECT_EQ(adapter->MaxConnections(), 6);
  EXPECT_EQ(adapter->GetDefaultTimeout(), 27500);
  // Protocol servers: this adapter's number, Data2 0x62DD for offset 0.
  const QUuid target(adapter->GetTargetConnection(0, 0));
  EXPECT_FALSE(target.isNull());
  EXPECT_EQ(target.data2, 0x62DD);
  // The cast is unchecked and relies on the registry making this class for "Bluetooth".
  EXPECT_EQ(target.data1, static_cast<TTetheringBluetoothAdapter&>(*adapter).AdapterNumber());
}

TEST(TetheringBluetoothAdapterTest, ServicesAreComparedWithoutData1AndData3) {
  struct TCase {
    const char* guid;
    bool manager;
    bool target;
  };
  // Rows one and two differ only in Data1 and Data3 and both match. Row three changes Data2 from
  // 62AA to 62AB and row four the last byte from 74 to 75, and either is enough to fail. Row five
  // shows that Data2 tells a target from a manager.
  const TCase cases[] = {
      {"{00000000-62AA-0000-BBBF-BF3E3BBB1374}", true, false},
      {"{12345678-62AA-9ABC-BBBF-BF3E3BBB1374}", true, false},
      {"{12345678-62AB-9ABC-BBBF-BF3E3BBB1374}", false, false},
      {"{12345678-62AA-9ABC-BBBF-BF3E3BBB1375}", false, false},
      {"{00000007-62CC-1234-BBBF-BF3E3BBB1374}", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.guid);
    EXPECT_EQ(MatchesTetheringGUID(QUuid(QString(c.guid)), kTetheringManagerServiceGUID), c.manager);
    EXPECT_EQ(MatchesTetheringGUID(QUuid(QString(c.guid)), kTetheringTargetGUID), c.target);
  }
}

}  // namespace
