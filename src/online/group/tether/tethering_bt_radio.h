#pragma once
// What the Bluetooth transport needs of the radio: the paired devices with
// their services, RFCOMM client sockets on a device's service, and server
// sockets that register a service. TQtBtRadio is BlueZ through QtBluetooth;
// TSimBtRadio (tethering_bt_sim_radio.h) is the double the tests use, one
// simulated device whose sockets are socket pairs of the kernel.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

struct TBtPairedDevice {
  QString Address;
  QString Name;
  QList<QUuid> Services;
};

// One RFCOMM stream socket.
class TBtSocket {
public:
  virtual ~TBtSocket() = default;
  // A client socket connects to its device's service; false on failure.
  virtual bool Connect() = 0;
  // Raises ETetheringCommException when the bytes cannot be sent.
  virtual void Send(const QByteArray& data) = 0;
  // What arrives within waitMs (empty: nothing); raises
  // ETetheringCommException on a failed or closed connection.
  virtual QByteArray Receive(int waitMs) = 0;
  virtual void Close() = 0;
  virtual bool Connected() const = 0;
};

class TBtServerSocket {
public:
  virtual ~TBtServerSocket() = default;
  // A client that connected within waitMs, or none.
  virtual std::unique_ptr<TBtSocket> Accept(int waitMs) = 0;
  virtual void Close() = 0;
};

class TBtRadio {
public:
  virtual ~TBtRadio() = default;
  virtual bool HasAdapter() = 0;
  // A usable radio: an adapter that is switched on.
  virtual bool PoweredOn() { return HasAdapter(); }
  // The local adapter's address (empty when unknown).
  virtual QString LocalAddress() { return {}; }
  // The devices paired last, in the radio's order.
  virtual QList<TBtPairedDevice> LastPairedDevices() = 0;
  virtual std::unique_ptr<TBtSocket> CreateClientSocket(const TBtPairedDevice& device,
                                                        const QUuid& service, bool secure) = 0;
  // None when the service cannot be registered.
  virtual std::unique_ptr<TBtServerSocket> CreateServerSocket(const QString& name,
                                                              const QUuid& service, bool secure) = 0;

  // The radio the transport uses: the system's unless a test set another.
  static TBtRadio& Current();
  // null: the system's again. The radio must outlive every socket it made.
  static void SetCurrent(TBtRadio* radio);
};

// BlueZ through QtBluetooth (only in the module, tethering_bt_module.h);
// without an adapter every operation fails.
std::unique_ptr<TBtRadio> CreateQtBtRadio();
