#pragma once
// TTetheringManager: this node of the app-tethering layer. It gives the
// application an identity on the local network, owns one adapter per
// allowed transport type, keeps the remote managers and remote profiles that
// discovery found and the managers it is paired with, holds the trust store
// of paired managers, and hands incoming requests to its registered
// profiles. The program's manager is passive: it answers discovery and
// pairing requests and never starts one itself.
//
// Threads: the properties, profile registration and notifications are used
// on the main thread; the adapters' communication, discovery and timer
// threads call the operations named Do... Events reach the main thread
// queued (SynchronizeEvents, the default) or run on the raising thread; the
// password request alone waits for its answer, at most
// kPasswordRequestTimeoutMs. Every list has its own lock; locks are released
// before anything outside the manager is called.

#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_manager_info.h"
#include "online/group/tether/tethering_texts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TTetheringProfile;

enum class TTetheringError { InitAdapterError };

// Persistence of the identifier and the trust store (the program has none:
// both live for one run).
class TTetheringCustomStorage {
public:
  virtual ~TTetheringCustomStorage() = default;
  virtual QString LoadManagerGUID() = 0;
  virtual void SaveManagerGUID(const QString& identifier) = 0;
  virtual void LoadRemoteManagersGUIDs(QStringList& lines) = 0;
  virtual void SaveRemoteManagersGUIDs(const QStringList& lines) = 0;
};

class TTetheringManager {
public:
  using TManagerEvent = std::function<void(TTetheringManager* sender, const TTetheringManagerInfo&)>;
  using TIdentifierEvent = std::function<void(TTetheringManager* sender, const QString& identifier)>;
  using TManagerListEvent =
      std::function<void(TTetheringManager* sender, const TTetheringManagerInfoList&)>;
  using TProfileListEvent =
      std::function<void(TTetheringManager* sender, const TTetheringProfileInfoList&)>;
  using TNotifyEvent = std::function<void(TTetheringManager* sender)>;
  using TPasswordEvent =
      std::function<void(TTetheringManager* sender, const QString& identifier, QString& password)>;
  using TStorageEvent =
      std::function<void(TTetheringManager* sender, std::unique_ptr<TTetheringCustomStorage>& storage)>;
  using TErrorEvent =
      std::function<void(TTetheringManager* sender, TTetheringAdapter* adapter, TTetheringError)>;
  using TCommErrorEvent = std::function<void(TTetheringManager* sender, const TTetheringManagerInfo&,
                                             const TTetheringProfileInfo&)>;

  // How long a communication thread waits for the password handler.
  static constexpr int kPasswordRequestTimeoutMs = 10000;
  void SetPasswordRequestTimeout(int ms) { passwordRequestTimeoutMs_ = ms; }
  // Time-out of the profile discovery after every pairing.
  static constexpr int kProfilesDiscoveryTimeoutMs = 5000;

  // AllowedAdapters "Network", Enabled, Text = name, Version 1, no adapter.
  explicit TTetheringManager(const QString& name = QStringLiteral("TetheringManager"));
  // Disables, detaches the profiles (last to first), frees the adapters
  // (last to first).
  ~TTetheringManager();
  TTetheringManager(const TTetheringManager&) = delete;
  TTetheringManager& operator=(const TTetheringManager&) = delete;

  // ---- properties ------------------------------------------------------------
  QString Name() const;
  // Text follows the name while it equals the old name.
  void SetName(const QString& name);
  QString Text() const;
  void SetText(const QString& text);
  QString Password() const;
  // Empty: no password is asked.
  void SetPassword(const QString& password);
  bool Enabled() const { return enabled_.load(); }
  // True: every adapter starts listening (OnError for each that cannot);
  // when none listens it stays false. False: the profiles stop, then the
  // adapters.
  void SetEnabled(bool value);
  // The allowed adapter types joined by "|".
  QString AllowedAdapters() const;
  // "" means "Network"; names split at "|" or ";". Raises while enabled
  // with adapters; otherwise rebuilds the adapters.
  void SetAllowedAdapters(const QString& value);
  bool SynchronizeEvents() const { return synchronizeEvents_.load(); }
  void SetSynchronizeEvents(bool value) { synchronizeEvents_ = value; }
  QString BindToAddress() const;
  void SetBindToAddress(const QString& address);
  // Own identifier (braced upper-case GUID), fixed when the first adapter is
  // added; empty before.
  QString Identifier() const;
  int Version() const { return 1; }

  QList<TTetheringAdapter*> Adapters() const;
  QList<TTetheringProfile*> RegisteredProfiles() const;
  TTetheringManagerInfoList RemoteManagers() const;
  TTetheringProfileInfoList RemoteProfiles() const;
  TTetheringManagerInfoList PairedManagers() const;
  bool AutoConnectRunning() const { return autoConnect_.load(); }

  // ---- operations ---------------------------------------------------------
  // timeout -1: each adapter's own default. Raise "Manager %s is disabled"
  // while disabled.
  void DiscoverManagers(int timeout, const QString& target);
  void DiscoverManagers(const QString& target = {});
  void DiscoverManagers(int timeout, const QStringList& targets);
  void DiscoverManagersFiltered(const QStringList& profileGroups, const QStringList& profileTexts,
                                int timeout = -1, const QStringList& targets = {});
  void CancelDiscoverManagers();
  void DiscoverProfiles(const TTetheringManagerInfo& remote, int timeout);
  void CancelDiscoverProfiles(const TTetheringManagerInfo& remote);
  // Nothing when a paired manager has the same identifier.
  void PairManager(const TTetheringManagerInfo& remote, int timeout = -1);
  void UnPairManager(const TTetheringManagerInfo& remote);
  void UnPairManager(const QString& remoteIdentifier);
  // Creates the adapters when none exist, then appends the profile.
  void RegisterProfile(TTetheringProfile* profile);
  void UnRegisterProfile(TTetheringProfile* profile);
  TTetheringProfile* FindRegisteredProfile(const QString& profileId) const;
  void SendNotification(const QString& managerId, const QString& profileId,
                        const QString& notification, const QString& data);
  void AutoConnect(int timeout = -1, const QStringList& targets = {});
  static QString ProfileInfoToString(const TTetheringProfileInfo& info) {
    return ProfileInfoToText(info);
  }
  static TTetheringProfileInfo StringToProfileInfo(const QString& text) {
    return ProfileInfoFromText(text);
  }
  // One adapter per allowed type the registry knows (nothing when adapters
  // exist). Registering a profile runs it.
  void CreateAdapters();
  void AddAdapter(std::unique_ptr<TTetheringAdapter> adapter);
  void RemoveAdapter(TTetheringAdapter* adapter);

  // ---- what adapters and communication threads call ------------------------------
  void DoNewManager(const TTetheringManagerInfo& info);
  void DoEndManagersDiscovery(const TTetheringManagerInfoList& list);
  // list null: nothing.
  void DoEndAutoConnectDiscover(const TTetheringManagerInfoList* list);
  // list null: only the end event.
  void DoEndProfilesDiscovery(const TTetheringProfileInfoList* list);
  void DoPairedFromLocal(const TTetheringManagerInfo& info);
  void DoPairedToRemote(const TTetheringManagerInfo& info);
  void DoUnPairManager(const TTetheringManagerInfo& info);
  void DoRemoteManagerShutdown(const QString& identifier);
  void DoRemoteNotification(const QString& profileId, const QString& notification,
                            const QString& data);
  // Profile filters of this node: distinct non-empty groups and texts.
  std::pair<QStringList, QStringList> CollectProfileFilters() const;
  bool MatchesProfileFilter(const QStringList& groups, const QStringList& texts) const;
  // The remote leaves the running auto-connect, which ends when none is left.
  void RemoveAutoConnectManager(const QString& identifier);
  std::unique_ptr<TTetheringAdapter::TThreadTimer> CreateTimer(unsigned timeoutMs,
                                                               std::function<void()> onTimer);

  // ---- credentials and trust store --------------------------------------------------
  // The password to use with a remote: Password, or what the handler gives;
  // kept as the remote's temporary password.
  QString DoRequestManagerPassword(const QString& remoteIdentifier);
  bool CheckPasswordDigest(const QString& digest, const QString& token) const;
  bool CheckKnownManagerDigest(const QString& remoteIdentifier, const QString& token,
                               const QString& digest) const;
  void StoreKnownManager(const QString& remoteIdentifier, const QString& token);
  void StoreKnownManagerFromTempPassword(const QString& remoteIdentifier, const QString& token);
  QString GetKnownManagerDigest(const QString& remoteIdentifier, const QString& token) const;
  // "identifier=digest" lines.
  QStringList KnownManagers() const;
  void DoAuthErrorFromLocal(const QString& remoteIdentifier);
  void DoAuthErrorFromRemote(const QString& remoteIdentifier);
  void DoCommError(const TTetheringProfileInfo& profile);

  // ---- events -------------------------------------------------------------------
  TManagerEvent OnPairedToRemote;
  TManagerEvent OnPairedFromLocal;
  TIdentifierEvent OnAuthErrorFromLocal;
  TIdentifierEvent OnAuthErrorFromRemote;
  TManagerEvent OnNewManager;
  TManagerEvent OnUnPairManager;
  TIdentifierEvent OnRemoteManagerShutdown;
  TManagerListEvent OnEndManagersDiscovery;
  TProfileListEvent OnEndProfilesDiscovery;
  TNotifyEvent OnEndAutoConnect;
  TPasswordEvent OnRequestManagerPassword;
  TStorageEvent OnRequestStorage;
  TErrorEvent OnError;
  TCommErrorEvent OnCommError;

private:
  bool IsAllowedAdapter(const QString& type) const;
  void raiseEvent(std::function<void()> call);
  void checkEnabled() const;
  void startDiscovery(int timeout, const QStringList& targets, const QStringList& groups,
                      const QStringList& texts);
  void mergeRemoteManagers(const TTetheringManagerInfoList& list);
  void mergeRemoteProfiles(const TTetheringProfileInfoList& list);
  void pairedResult(const TTetheringManagerInfo& info, const TManagerEvent& event);
  void endAutoConnect();
  void removeManagerFromProfiles(const QString& identifier);
  // Removes the first paired entry of identifier; whether there was one.
  bool removePaired(const QString& identifier);
  TTetheringManagerInfo pairedManager(const QString& identifier) const;
  void authError(const QString& remoteIdentifier, const TIdentifierEvent& event);
  void deleteKnownManager(const QString& remoteIdentifier);
  void setKnownManager(const QString& remoteIdentifier, const QString& digest);
  void saveKnownManagers();
  void startProfiles();
  void stopProfiles();

  mutable std::mutex settingsLock_;
  QString name_;
  QString text_;
  QString password_;
  QString identifier_;
  QString bindToAddress_;
  QStringList allowedAdapters_;
  std::atomic<bool> enabled_{true};
  std::atomic<bool> synchronizeEvents_{true};
  std::atomic<bool> autoConnect_{false};
  std::atomic<int> passwordRequestTimeoutMs_{kPasswordRequestTimeoutMs};

  mutable std::mutex adaptersLock_;
  std::vector<std::unique_ptr<TTetheringAdapter>> adapters_;
  mutable std::mutex profilesLock_;
  QList<TTetheringProfile*> registeredProfiles_;
  mutable std::mutex remoteManagersLock_;
  TTetheringManagerInfoList remoteManagers_;
  mutable std::mutex autoManagersLock_;
  TTetheringManagerInfoList remoteAutoManagers_;
  mutable std::mutex pairedLock_;
  TTetheringManagerInfoList pairedManagers_;
  mutable std::mutex remoteProfilesLock_;
  TTetheringProfileInfoList remoteProfiles_;
  mutable std::mutex trustLock_;
  QStringList knownManagers_;
  std::map<QString, QString> tempPasswords_;
  std::unique_ptr<TTetheringCustomStorage> storage_;
  // Queued events of a freed manager are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
