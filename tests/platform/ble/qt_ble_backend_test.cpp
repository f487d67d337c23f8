// The real backend on a machine without an adapter, and the choice of the
// backend from the command line.

#include "platform/ble/ble_backend_factory.h"
#include "platform/ble/qt_ble_backend.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(QtBleBackend, WithoutAnAdapterReportsNoAdapterAndRefusesWork) {
  if (!qEnvironmentVariableIsEmpty("SPINDORA_BLE_ADAPTER")) GTEST_SKIP() << "a real adapter is present";
  TQtBleBackend backend(5000);
  EXPECT_EQ(backend.adapterState(), TBleAdapterState::noAdapter);
  EXPECT_FALSE(backend.setEnabled(true));
  EXPECT_FALSE(backend.isEnabled());
  EXPECT_FALSE(backend.startScan(1000, {}));
  EXPECT_EQ(backend.device("000000000001"), nullptr);
}

TEST(QtBleBackend, HandsWorkToItsOwnThread) {
  TQtBleBackend backend(5000);
  QThread* ranOn = nullptr;
  ASSERT_TRUE(backend.runOnBleThread([&] { ranOn = QThread::currentThread(); }, 5000));
  EXPECT_NE(ranOn, QThread::currentThread());
  EXPECT_FALSE(backend.onBleThread());
}

// The command-line word itself is read by the program's argument table.
TEST(BleBackendFactory, SimulateChoosesTheSimulatedBackend) {
  auto sim = createBleBackend(true);
  EXPECT_EQ(sim->backendName(), "simulated");
  EXPECT_EQ(sim->adapterState(), TBleAdapterState::on);
  auto real = createBleBackend(false);
  EXPECT_EQ(real->backendName(), "QtBluetooth");
}

}  // namespace
