// The system's Bluetooth radio behind its module: nothing loaded before the
// transport asks, a missing module gives a radio without an adapter that
// says why once, and the manager then makes its other adapters only.
#include "online/group/tether/tethering_bluetooth_adapter.h"
#include "online/group/tether/tethering_bt_module.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"

#include "log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The scope only borrows the radio. Declared after the owning pointer, it clears the current radio
// before that pointer deletes it.
class TModuleRadioScope {
public:
  explicit TModuleRadioScope(TBtRadio* radio) { TBtRadio::SetCurrent(radio); }
  ~TModuleRadioScope() { TBtRadio::SetCurrent(nullptr); }
};

// Counts lines, not occurrences: a line that holds the text twice counts once.
int moduleLogLines(const QStringList& lines, const QString& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const QString& line) { return line.contains(part); }));
}

TEST(TetheringBluetoothModuleTest, WithoutTheModuleTheRadioHasNoAdapterAndSaysWhyOnce) {
  LogCapture log;
  // An empty directory is the only place searched, so the module is not found even on a machine
  // that has it.
  QTemporaryDir empty;
  const auto radio = CreateModuleBtRadio({empty.path()});
  EXPECT_EQ(moduleLogLines(log.messages(), "spindora-tether-bt.so"), 0) << "loaded before it was wanted";

  // The six calls below each need the module and each must give its empty answer. Only one log
  // line may come of them, so the first failure has to be remembered.
  EXPECT_FALSE(radio->HasAdapter());
  EXPECT_FALSE(radio->PoweredOn());
  EXPECT_TRUE(radio->LocalAddress().isEmpty());
  EXPECT_TRUE(radio->LastPairedDevices().isEmpty());
  EXPECT_EQ(radio->CreateClientSocket({"00:11:22:33:44:55", "Phone", {}}, QUuid::createUuid(), true), nullptr);
  EXPECT_EQ(radio->CreateServerSocket("Manager", QUuid::createUuid(), true), nullptr);

  const QStringList lines = log.messages();
  // The expected text includes the searched directory, so the message tells where the module was
  // looked for.
  EXPECT_EQ(moduleLogLines(lines, "the tethering Bluetooth module is missing or broken (spindora-tether-bt.so not found in " +
                                 empty.path()),
            1)
      << lines.join('\n').toStdString();
}

// A Bluetooth adapter that cannot be made is left out without an error, and the manager keeps the
// other one on its list.
TEST(TetheringBluetoothModuleTest, WithoutTheModuleOnlyTheOtherAdaptersAreMade) {
  LogCapture log;
  QTemporaryDir empty;
  const auto radio = CreateModuleBtRadio({empty.path()});
  TModuleRadioScope scope(radio.get());
  EXPECT_EQ(TTetheringAdapters::GetAdapterInstance("Bluetooth"), nullptr);
  TTetheringManager manager("FMXManager");
  manager.SetEnabled(false);
  manager.SetAllowedAdapters("Network|Bluetooth");
  manager.CreateAdapters();
  ASSERT_EQ(manager.Adapters().size(), 1);
  EXPECT_EQ(manager.Adapters().first()->AdapterType(), "Network");
}

TEST(TetheringBluetoothModuleTest, TheBuiltModuleIsLoadedAtTheFirstQuestion) {
  LogCapture log;
  const auto radio = CreateModuleBtRadio({BUILT_MODULE_DIR});
  // Making the radio must not load the module yet, even though it can be found here.
  EXPECT_EQ(moduleLogLines(log.messages(), "spindora-tether-bt.so"), 0);
  radio->HasAdapter();  // this machine's answer: with or without an adapter
  // The second question must use the module already loaded; the count of one below depends on it.
  radio->HasAdapter();
  const QStringList lines = log.messages();
  EXPECT_EQ(moduleLogLines(lines, QStringLiteral("Module loaded: ") + BUILT_MODULE_DIR + "/spindora-tether-bt.so"), 1)
      << lines.join('\n').toStdString();
  EXPECT_EQ(moduleLogLines(lines, "missing or broken"), 0);
}

}  // namespace
