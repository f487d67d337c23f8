#pragma once
// TBluetoothLEHeartbeat: a heart-rate strap with the standard Heart Rate
// service. Discovery subscribes the Heart Rate Measurement and asks for the
// body sensor location, the maker and the battery level; the decoders turn
// one notification into beats per minute and a location value into its name.
//
// Discovery runs on the connection thread; the decoders run on the Bluetooth
// service thread. A notification shorter than its format gives -1.

#include "devices/my_bluetooth_le.h"
#include "devices/record_decoders.h"

#include <atomic>


class TBluetoothLEHeartbeat : public TMyBluetoothLE {
public:
  using TMyBluetoothLE::TMyBluetoothLE;

  // Every decoded heart rate is logged while "Log details" is on.
  static inline std::atomic<bool> logDetails{false};

  bool GetServiceAndCharacteristics() override;
  TBLEFlags GetFlags(quint8 Data);
  // Beats per minute, or -1 for an implausible, contact-less or short record.
  int getHeartRate(const QByteArray& Data);
  QString getSensorLocation(int index) const;

  // The value of the last decoded notification was 16 bits wide.
  std::atomic<bool> HRValue16bits{false};
};
