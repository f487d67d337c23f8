#pragma once
// The adapter base: a manager reaches other managers through one adapter per
// transport kind ("Network", "Bluetooth", ...). The adapter keeps the remote
// managers its current discovery found, writes the commands that start an
// exchange (discovery, pairing, unpairing, notifications, profile lists)
// through its communication thread, and hands every result to its manager.
// Concrete adapters fill in the transport (tethering_network_adapter.h).

#include "online/group/tether/tethering_comm.h"
#include "online/group/tether/tethering_manager_info.h"
#include "online/group/tether/tethering_texts.h"
#include "online/group/tether/tethering_thread.h"

#include <QString>
#include <QStringList>

#include <list>
#include <memory>
#include <mutex>

class TTetheringManager;
class TTetheringManagerCommunicationThread;

class TTetheringAdapter {
public:
  using TThreadTimer = TTetheringThreadTimer;

  TTetheringAdapter();
  // Concrete adapters call Shutdown() in their own destructor first.
  virtual ~TTetheringAdapter();
  TTetheringAdapter(const TTetheringAdapter&) = delete;
  TTetheringAdapter& operator=(const TTetheringAdapter&) = delete;

  // ---- what each transport says --------------------------------------------------
  // Discovery time-out in ms when a discovery names none.
  virtual int GetDefaultTimeout() const = 0;
  virtual QString AdapterType() const = 0;
  virtual int MaxConnections() const = 0;
  virtual QString GetTargetConnection(int port, int offset) const = 0;
  virtual std::unique_ptr<TTetheringCustomComm> GetClientPeer(const QString& protocolId) = 0;
  virtual std::unique_ptr<TTetheringCustomServerComm> GetServerPeer(const QString& protocolId) = 0;

  // ---- listening ---------------------------------------------------------------------
  // Makes and starts the communication thread and waits until it has set up
  // its listener; whether it listens.
  bool StartListening();
  void StopListening();
  bool IsListening() const;

  // ---- starting exchanges -------------------------------------------------------------
  // Restarts the list of found managers, ends an earlier discovery without
  // its end report, and sends the discovery on a thread of its own; the end
  // is reported after timeout ms.
  virtual void StartManagersDiscovery(int timeout, const QStringList& targets,
                                      const QStringList& profileGroups,
                                      const QStringList& profileTexts);
  void StartManagersDiscovery(const QStringList& targets);
  void StartManagersDiscovery(const QString& target);
  // target: addresses joined by ";".
  void StartManagersDiscovery(int timeout, const QString& target);
  void CancelManagersDiscovery();
  // As a discovery, ending in the manager's auto-connect.
  virtual void StartManagersAutoConnect(int timeout, const QStringList& targets,
                                        const QStringList& profileGroups,
                                        const QStringList& profileTexts);
  virtual void StartProfilesDiscovery(const TTetheringManagerInfo& remote, int timeout);
  void CancelProfilesDiscovery(const TTetheringManagerInfo& remote);
  virtual void PairManager(const TTetheringManagerInfo& remote);
  // With the thread's reconnect time-out set to timeout for the call.
  void PairManager(const TTetheringManagerInfo& remote, int timeout);
  // Failures are swallowed.
  virtual void UnPairManager(const TTetheringManagerInfo& remote);
  virtual void SendNotification(const TTetheringManagerInfo& manager, const QString& profileId,
                                const QString& notification, const QString& data);
  virtual void NotifyShutdown() {}

  // ---- what the communication thread calls --------------------------------------------
  // A manager answered a discovery: appended, or merged with the entry of the
  // same identifier.
  void AddRemoteManager(const QString& identifier, const QString& name, int version,
                        const QString& adapters, const QString& connectionString,
                        const QString& text);
  // Keeps text unless it is empty or "EMPTYTOKEN".
  void SetAdapterConnectionString(const QString& text);
  // Own address as the peers see it; "EMPTYTOKEN" until known.
  QString AdapterConnectionString() const;
  QString RemoteAdapterConnectionString() const;
  // The first value stays.
  void SetRemoteAdapterConnectionString(const QString& text);
  // The visible registered profiles, each text followed by LF.
  QString GetProfilesText() const;
  TTetheringManagerInfoList RemoteManagers() const;

  virtual void DoEndManagersDiscovery();
  virtual void DoEndAutoConnectDiscover();
  // list null: the profile discovery timed out.
  virtual void DoEndProfilesDiscovery(const TTetheringProfileInfoList* list);
  virtual QString DoRequestManagerPassword(const QString& remoteIdentifier);
  virtual void DoPairedToRemote(const QString& identifier, const QString& name, int version,
                                const QString& connectionString, const QString& text);
  virtual void DoPairedFromLocal(const QString& identifier, const QString& name, int version,
                                 const QString& connectionString, const QString& text);
  virtual void DoAuthErrorFromLocal(const QString& identifier);
  virtual void DoAuthErrorFromRemote(const QString& identifier);
  virtual void DoRemoteNotification(const QString& profileId, const QString& notification,
                                    const QString& data);
  virtual void DoNewManager(const TTetheringManagerInfo& info);
  virtual void DoUnPairManager(const TTetheringManagerInfo& info);
  virtual void DoRemoteManagerShutdown(const QString& identifier);

  // The manager's credentials (the comm thread's and the protocols' way to
  // them).
  bool CheckPasswordDigest(const QString& digest, const QString& token) const;
  bool CheckKnownManagerDigest(const QString& identifier, const QString& token,
                               const QString& digest) const;
  void StoreKnownManager(const QString& identifier, const QString& token);
  void StoreKnownManagerFromTempPassword(const QString& identifier, const QString& token);
  QString GetKnownManagerDigest(const QString& identifier, const QString& token) const;
  QStringList KnownManagers() const;
  std::unique_ptr<TThreadTimer> CreateTimer(unsigned timeoutMs, std::function<void()> onTimer);

  TTetheringManager* Manager() const { return manager_; }
  void SetManager(TTetheringManager* manager) { manager_ = manager; }
  // The running communication thread, or none.
  std::shared_ptr<TTetheringManagerCommunicationThread> CommThread() const;

protected:
  // Sends the discovery (on the discovery's own thread).
  virtual void DoManagersDiscovery(int timeout, const QStringList& targets,
                                   const QStringList& profileGroups,
                                   const QStringList& profileTexts) = 0;
  virtual std::unique_ptr<TTetheringManagerCommunicationThread> CreateCommThread(
      const QString& bindAddress) = 0;
  // Ends and frees the communication thread.
  virtual void DoStopListening();
  // Stops listening, ends the discovery and joins its threads.
  void Shutdown();

private:
  void startDiscovery(int timeout, const QStringList& targets, const QStringList& groups,
                      const QStringList& texts, bool autoConnect);
  void replaceTimer(std::unique_ptr<TThreadTimer> timer);
  void joinFinishedDiscoveries(bool all);
  TTetheringManagerInfo pairedRecord(const QString& identifier, const QString& name, int version,
                                     const QString& connectionString, const QString& text);

  TTetheringManager* manager_ = nullptr;
  mutable std::mutex threadLock_;
  std::shared_ptr<TTetheringManagerCommunicationThread> commThread_;
  std::mutex timerLock_;
  std::unique_ptr<TThreadTimer> timerManager_;
  mutable std::mutex remoteLock_;
  TTetheringManagerInfoList remoteManagers_;
  mutable std::mutex connectionLock_;
  QString adapterConnectionString_;
  QString remoteAdapterConnectionString_;
  struct TDiscovery;
  std::mutex discoveryLock_;
  std::list<std::unique_ptr<TDiscovery>> discoveries_;
};
