#pragma once
// Profiles: the units through which two applications exchange data once
// their managers know each other. A local profile registers with a manager
// (TTetheringManager::RegisterProfile), listens through one protocol per
// protocol/adapter pair it implements, and talks to each remote profile
// through a connection of its own, made on first use.
//
// TTetheringProfiles is the registry of profile types and of the
// protocol/adapter pairs each type implements.

#include "online/group/tether/tethering_comm.h"
#include "online/group/tether/tethering_texts.h"

#include <QList>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TTetheringAdapter;
class TTetheringConnection;
class TTetheringManager;
class TTetheringProfile;
class TTetheringProtocol;

// A protocol type and the adapter type it runs on, e.g. ("TCP", "Network").
using TTetheringProtocolAdapter = std::pair<QString, QString>;
using TTetheringProtocolAdapters = QList<TTetheringProtocolAdapter>;

// A failed connect: the operation ends silently (no message to show).
class ETetheringAbort : public std::exception {
public:
  const char* what() const noexcept override { return "operation aborted"; }
};

class TTetheringProfile {
public:
  using TProfileEvent = std::function<void(TTetheringProfile* sender, const TTetheringProfileInfo&)>;
  using TBeforeConnectEvent =
      std::function<void(TTetheringProfile* sender, const TTetheringProfileInfo&, bool& allowConnect)>;

  explicit TTetheringProfile(const QString& name = QStringLiteral("TetheringProfile"));
  virtual ~TTetheringProfile();
  TTetheringProfile(const TTetheringProfile&) = delete;
  TTetheringProfile& operator=(const TTetheringProfile&) = delete;

  // ---- what the manager and remote managers see -----------------------------
  virtual QString Identifier() const;  // a GUID text, new per instance
  virtual QString Text() const;        // the name until set
  void SetText(const QString& text);
  virtual QString Group() const;
  void SetGroup(const QString& group);
  virtual QString ProfileType() const = 0;  // e.g. "APPLICATION"
  virtual int Version() const;
  // Only visible profiles are listed to remote managers.
  virtual bool Visible() const;
  void SetVisible(bool value);
  bool Enabled() const;
  // True: DoEnable, then StartCommunication; false: StopCommunication.
  void SetEnabled(bool value);
  // The listening protocols, in order.
  virtual QList<TTetheringProtocol*> Protocols() const;
  // The data and stream transforms its protocols take over.
  virtual TTetheringTransforms Transforms() const;
  void SetTransforms(const TTetheringTransforms& transforms);
  TTetheringProtocolAdapters ImplementedProtocolAdapters() const;
  // Stored, then the protocols made anew.
  void SetImplementedProtocolAdapters(const TTetheringProtocolAdapters& pairs);

  // ---- the manager ----------------------------------------------------------
  TTetheringManager* Manager() const;
  // Leaves the old manager, registers with the new one and makes the
  // protocols; the manager stays enabled only when one of its adapters
  // listens.
  void SetManager(TTetheringManager* manager);
  // The manager is being freed: the profile lets go of it.
  virtual void ManagerRemoved();

  // ---- what the manager calls -------------------------------------------------
  // An incoming notification for this profile.
  virtual void Notify(const QString& notification, const QString& data) = 0;
  virtual bool Connect(const TTetheringProfileInfo& profile) = 0;
  // Leaves ConnectedProfiles (with the disconnect event) and closes the
  // connection to it; nothing for a profile it does not know.
  virtual void Disconnect(const TTetheringProfileInfo& profile);
  // Forgets everything it holds of a remote manager.
  virtual void RemoveManagerProfiles(const QString& managerIdentifier) = 0;
  // Every protocol starts listening; a failing one is logged.
  virtual void StartCommunication();
  // Every connected remote profile disconnected (last first), then every
  // protocol stops.
  virtual void StopCommunication();
  // One listening protocol per implemented pair whose adapter the manager
  // has. Raises without a manager.
  virtual void CreateProtocols();
  virtual void ClearProtocols();
  // A data frame that arrived through one of its protocols; what the
  // profile sends through that protocol meanwhile goes back to the sender.
  virtual void DoOnIncomingData(TTetheringProtocol* protocol, const QByteArray& data) = 0;

  // ---- connections to remote profiles ------------------------------------------
  // The connection to profile, made on first use from its allowed
  // connections and the manager's allowed adapters; with connect, opened
  // when closed (a failed open reports a communication error and raises
  // ETetheringAbort). protocolType and adapterType are both given or none.
  TTetheringConnection* GetConnectionTo(const TTetheringProfileInfo& profile,
                                        const QString& protocolType = {},
                                        const QString& adapterType = {}, bool connect = true);
  // Under the connection's lock.
  TTetheringCommand ReceiveCommand(const TTetheringProfileInfo& profile);
  void SendCommand(const TTetheringProfileInfo& profile, const TTetheringCommand& command);
  TTetheringCommand SendCommandWithResponse(const TTetheringProfileInfo& profile,
                                            const TTetheringCommand& command);
  // The caller serialises the connection's use.
  TTetheringCommand ReceiveCommand(TTetheringConnection* connection);
  void SendCommand(TTetheringConnection* connection, const TTetheringCommand& command);
  TTetheringCommand SendCommandWithResponse(TTetheringConnection* connection,
                                            const TTetheringCommand& command);

  TTetheringProfileInfoList GetConnectedProfiles() const;
  bool IsConnectedTo(const TTetheringProfileInfo& profile) const;
  // The first entry of the same manager and profile goes; profile is appended.
  void AddConnectedProfile(const TTetheringProfileInfo& profile);
  // The connection stored for that manager and profile, or none.
  TTetheringConnection* FindConnection(const TTetheringProfileInfo& profile) const;
  TTetheringProfileInfo GetProfileInfoOfConnection(const TTetheringConnection* connection) const;
  bool IsProtocolAdapterImplemented(const QString& protocolType, const QString& adapterType) const;
  TTetheringAdapter* GetAdapterOfType(const QString& adapterType) const;
  // Letter case ignored.
  bool IsPairedManager(const QString& identifier) const;
  bool FindRemoteProfile(const QString& profileIdentifier, TTetheringProfileInfo& found) const;
  void ReportCommError(const TTetheringProfileInfo& profile);

  TProfileEvent OnDisconnect;
  TProfileEvent OnAfterConnectProfile;
  TBeforeConnectEvent OnBeforeConnectProfile;

protected:
  virtual bool DoBeforeConnectProfile(const TTetheringProfileInfo& profile);
  virtual void DoAfterConnectProfile(const TTetheringProfileInfo& profile);
  virtual void DoDisconnect(const TTetheringProfileInfo& profile);
  // Runs before the protocols start.
  virtual void DoEnable() {}
  virtual TTetheringCommand ReadCommand(TTetheringConnection* connection);
  virtual void WriteCommand(TTetheringConnection* connection, const TTetheringCommand& command);
  virtual TTetheringCommand ExchangeCommand(TTetheringConnection* connection,
                                            const TTetheringCommand& command);
  void setVersion(int version) { version_ = version; }
  // The lock that serialises one request/reply exchange on a connection.
  std::mutex& ConnectionLock(TTetheringConnection* connection) { return lockOf(connection); }

private:
  struct TStoredConnection;
  TStoredConnection* findStored(const TTetheringProfileInfo& profile) const;  // under connectionsLock_
  TTetheringConnection* makeConnection(const TTetheringProfileInfo& profile,
                                       const QString& protocolType, const QString& adapterType);
  std::mutex& lockOf(TTetheringConnection* connection);

  const QString identifier_;
  mutable std::mutex settingsLock_;
  QString name_;
  QString text_;
  bool textSet_ = false;
  QString group_;
  bool visible_ = true;
  bool enabled_ = true;
  int version_ = 0;
  TTetheringTransforms transforms_;
  TTetheringProtocolAdapters implemented_;
  TTetheringManager* manager_ = nullptr;

  mutable std::mutex protocolsLock_;
  std::vector<std::unique_ptr<TTetheringProtocol>> protocols_;
  mutable std::mutex connectedLock_;
  TTetheringProfileInfoList connectedProfiles_;
  mutable std::mutex connectionsLock_;
  std::list<std::unique_ptr<TStoredConnection>> connections_;
};

using TTetheringProfileFactory = std::function<std::unique_ptr<TTetheringProfile>(TTetheringManager*)>;

// Profile types by name, with the protocol/adapter pairs each implements.
class TTetheringProfiles {
public:
  TTetheringProfiles() = delete;
  // Raises "Profile "%s" is already registered".
  static void RegisterProfile(TTetheringProfileFactory factory, const QString& type);
  // The pairs stay.
  static void UnRegisterProfile(const QString& type);
  static std::unique_ptr<TTetheringProfile> GetProfileInstance(const QString& type,
                                                               TTetheringManager* manager);
  // Raises "Profile "%s" is not registered".
  static void RegisterProfileProtocolAdapter(const QString& type, const QString& protocolType,
                                             const QString& adapterType);
  static void UnRegisterProfileProtocolAdapter(const QString& type, const QString& protocolType,
                                               const QString& adapterType);
  // Raises for a type that is not registered or has no pairs.
  static TTetheringProtocolAdapters GetProfileProtocolAdapters(const QString& type);
};
