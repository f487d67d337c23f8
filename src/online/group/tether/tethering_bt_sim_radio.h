#pragma once
// The Bluetooth double: one simulated device whose services are the ones its
// server sockets registered (plus any added by hand). A client connect makes
// a kernel socket pair, one end for the client and one for the server's
// accept, so reads and writes keep the rules of a real stream socket: data
// arrives in pieces or joined, a closed peer reads as an error.

#include "online/group/tether/tethering_bt_radio.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

class TSimBtRadio : public TBtRadio {
public:
  TSimBtRadio(const QString& address = QStringLiteral("00:1A:7D:DA:71:13"),
              const QString& name = QStringLiteral("SimBtDevice"), bool hasAdapter = true);
  ~TSimBtRadio() override;

  bool HasAdapter() override { return hasAdapter_; }
  QList<TBtPairedDevice> LastPairedDevices() override;
  std::unique_ptr<TBtSocket> CreateClientSocket(const TBtPairedDevice& device, const QUuid& service,
                                                bool secure) override;
  std::unique_ptr<TBtServerSocket> CreateServerSocket(const QString& name, const QUuid& service,
                                                      bool secure) override;

  // A service the device lists without anybody serving it.
  void AddService(const QUuid& service);
  // The byte counts of every send of a client socket, in order.
  std::vector<int> ClientSends() const;
  void ClearClientSends();
  // How often clients tried to connect to service.
  int ConnectAttempts(const QUuid& service) const;
  // Names of the server sockets made so far.
  QStringList ServerNames() const;

  // Internal: the pending connections of one service.
  struct TService {
    std::mutex lock;
    std::condition_variable pending;
    std::deque<int> sockets;  // server ends waiting for accept
    bool closed = false;
  };
  // Internal: a client end's connect.
  int connectTo(const QUuid& service);
  void recordSend(int bytes);
  void unregister(const QUuid& service);

private:
  QString address_;
  QString name_;
  bool hasAdapter_;
  mutable std::mutex lock_;
  std::map<QUuid, std::shared_ptr<TService>> services_;
  QList<QUuid> extraServices_;
  std::vector<int> clientSends_;
  std::map<QUuid, int> connectAttempts_;
  QStringList serverNames_;
};
