#pragma once
// A trainer whose commands are recorded instead of queued, with the manager,
// queue and clock it needs, for the trainer control tests.

#include "ble_fakes.h"
#include "device_test_basics.h"
#include "devices/bluetooth_le_trainer.h"
#include "devices/my_bluetooth_manager.h"
#include "platform/ble/sim_ble_backend.h"

#include <memory>

class TRecordingTrainer : public TBluetoothLETrainer {
public:
  using TBluetoothLETrainer::TBluetoothLETrainer;
  QList<QByteArray> sent;      // kind 0, in order
  QList<QByteArray> sentInit;  // kind 3, in order

protected:
  void queueWrite(const QByteArray& bytes, bool) override { sent << bytes; }
  void queueWriteInit(const QByteArray& bytes, bool) override { sentInit << bytes; }
};

struct TTrainerRig {
  TManualBleClock clock;
  TSimBleBackend sim{clock};
  TBluetoothLEService service{clock, {}};
  TMyBluetoothManager manager{&sim, &service, TBleManagerPorts{}};

  std::unique_ptr<TRecordingTrainer> trainer(TProvider provider) {
    auto t = std::make_unique<TRecordingTrainer>(&manager, "000000000000", nullptr, QString(), nullptr,
                                                 provider);
    t->finishedInitialisation = true;
    t->riderWeight = 700;
    return t;
  }
};

inline QStringList hexList(const QList<QByteArray>& list) {
  QStringList r;
  for (const QByteArray& b : list) r << QString::fromLatin1(b.toHex(' ').toUpper());
  return r;
}
