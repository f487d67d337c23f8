#pragma once
// The "Bluetooth" adapter: managers find and talk to each other over
// Bluetooth services (tethering_bt_comm.h) instead of the IP network. Made
// only when a manager allows "Bluetooth" and a usable radio is there; the
// program's manager allows "Network" alone, so the program never makes one.
//
// Service GUIDs are compared with Data1 and Data3 set to zero: a remote
// service matching {00000000-62AA-0000-BBBF-BF3E3BBB1374} is a manager's,
// one matching {00000000-62CC-0000-BBBF-BF3E3BBB1374} a manager
// communication server's.

#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_bt_comm.h"
#include "online/group/tether/tethering_comm_thread.h"

#include <QUuid>

#include <memory>
#include <mutex>

// Registers "Bluetooth" with the adapter registry.
void RegisterBluetoothAdapter();

extern const QUuid kTetheringManagerServiceGUID;
extern const QUuid kTetheringTargetGUID;
// guid equals base once Data1 and Data3 of both are zero.
bool MatchesTetheringGUID(const QUuid& guid, const QUuid& base);

class TTetheringBluetoothManagerCommunicationThread : public TTetheringManagerCommunicationThread {
public:
  explicit TTetheringBluetoothManagerCommunicationThread(TTetheringAdapter* adapter,
                                                          quint32 adapterNumber);
  ~TTetheringBluetoothManagerCommunicationThread() override;

  bool IsListening() override;
  // One frame from a server link: answered "Ok", its commands queued.
  void ReceiveCommands(TTetheringCustomComm* link);

protected:
  void Execute() override;
  // Up to 3 connection attempts to target, one reply frame read.
  void DoSendCommand(const QString& target, const QString& data) override;

private:
  quint32 adapterNumber_;
  std::unique_ptr<TTetheringBTServerComm> serverComm_;
  std::mutex clientLock_;
  std::unique_ptr<TTetheringBTComm> clientComm_;
  QString lastConnection_;
};

class TTetheringBluetoothAdapter : public TTetheringAdapter {
public:
  TTetheringBluetoothAdapter();
  ~TTetheringBluetoothAdapter() override;
  // A new adapter, or none without a usable radio.
  static std::unique_ptr<TTetheringAdapter> CreateInstance();

  // 8500 ms per paired device, plus 2000 ms.
  int GetDefaultTimeout() const override;
  QString AdapterType() const override { return QStringLiteral("Bluetooth"); }
  int MaxConnections() const override { return 6; }
  // A server GUID of this adapter for protocol port and offset.
  QString GetTargetConnection(int port, int offset) const override;
  std::unique_ptr<TTetheringCustomComm> GetClientPeer(const QString& protocolId) override;
  std::unique_ptr<TTetheringCustomServerComm> GetServerPeer(const QString& protocolId) override;
  quint32 AdapterNumber() const { return adapterNumber_; }

protected:
  void DoManagersDiscovery(int timeout, const QStringList& targets,
                           const QStringList& profileGroups,
                           const QStringList& profileTexts) override;
  std::unique_ptr<TTetheringManagerCommunicationThread> CreateCommThread(
      const QString& bindAddress) override;

private:
  quint32 adapterNumber_;
};
