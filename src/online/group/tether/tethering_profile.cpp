/*
 * Keeps a process-wide registry of profile factories with their protocol-adapter pairs, and runs
 * the life of a single profile. Joining a manager builds a protocol for each implemented pair
 * whose adapter that manager has; enabling and disabling the profile starts and stops them.
 * Commands to a remote profile go through GetConnectionTo, which reuses or builds a stored
 * connection, and then through WriteCommand and ReadCommand under that connection's lock.
 * Settings, protocols, connected profiles and connections each have a mutex of their own.
 */
#include "online/group/tether/tethering_profile.h"

#include "foundation/mlog.h"
#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_log.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"

#include <QUuid>

#include <map>

namespace {

// Two infos count as the same profile when both identifiers match exactly, case included, even if
// their other fields differ.
bool sameProfile(const TTetheringProfileInfo& a, const TTetheringProfileInfo& b) {
  return a.ManagerIdentifier == b.ManagerIdentifier && a.ProfileIdentifier == b.ProfileIdentifier;
}

struct TProfileRegistry {
  std::mutex lock;
  std::map<QString, TTetheringProfileFactory> classes;
  std::map<QString, TTetheringProtocolAdapters> pairs;
};

TProfileRegistry& profileRegistry() {
  static TProfileRegistry registry;
  return registry;
}

QString notRegistered(const QString& type) {
  return QStringLiteral("Profile \"%1\" is not registered").arg(type);
}

}  // namespace

// ---- registry ----------------------------------------------------------------------

void TTetheringProfiles::RegisterProfile(TTetheringProfileFactory factory, const QString& type) {
  auto& registry = profileRegistry();
  std::lock_guard guard(registry.lock);
  // A second registration throws and leaves the first factory in place.
  if (registry.classes.count(type) > 0)
    throw ETetheringException(QStringLiteral("Profile \"%1\" is already registered").arg(type));
  registry.classes[type] = std::move(factory);
}

void TTetheringProfiles::UnRegisterProfile(const QString& type) {
  auto& registry = profileRegistry();
  std::lock_guard guard(registry.lock);
  // The type's pairs stay in the other map. They can't be queried while the class is missing, but
  // count again once the type is registered anew.
  registry.classes.erase(type);
}

std::unique_ptr<TTetheringProfile> TTetheringProfiles::GetProfileInstance(const QString& type,
                                                                          TTetheringManager* manager) {
  TTetheringProfileFactory factory;
  {
    auto& registry = profileRegistry();
    std::lock_guard guard(registry.lock);
    const auto it = registry.classes.find(type);
    if (it == registry.classes.end()) return nullptr;
    // Copied so that the factory runs without the lock and may use the registry itself. An unknown
    // type gives nullptr here, while the pair lookups throw.
    factory = it->second;
  }
  return factory(manager);
}

void TTetheringProfiles::RegisterProfileProtocolAdapter(const QString& type,
                                                        const QString& protocolType,
                                                        const QString& adapterType) {
  auto& registry = profileRegistry();
  std::lock_guard guard(registry.lock);
  if (registry.classes.count(type) == 0) throw ETetheringException(notRegistered(type));
  registry.pairs[type].append({protocolType, adapterType});
}

void TTetheringProfiles::UnRegisterProfileProtocolAdapter(const QString& type,
                                                          const QString& protocolType,
                                                          const QString& adapterType) {
  auto& registry = profileRegistry();
  std::lock_guard guard(registry.lock);
  const auto it = registry.pairs.find(type);
  if (it == registry.pairs.end()) return;
  // Registering does not check for duplicates, but this removes all equal pairs: a pair registered
  // twice is gone after one call.
  it->second.removeAll(TTetheringProtocolAdapter{protocolType, adapterType});
  // An emptied list is erased, so that GetProfileProtocolAdapters throws for the type instead of
  // returning an empty list.
  if (it->second.isEmpty()) registry.pairs.erase(it);
}

TTetheringProtocolAdapters TTetheringProfiles::GetProfileProtocolAdapters(const QString& type) {
  auto& registry = profileRegistry();
  std::lock_guard guard(registry.lock);
  if (registry.classes.count(type) == 0) throw ETetheringException(notRegistered(type));
  const auto it = registry.pairs.find(type);
  if (it == registry.pairs.end())
    throw ETetheringException(
        QStringLiteral("Profile \"%1\" without registered protocol-adapters").arg(type));
  return it->second;
}

// ---- profile -------------------------------------------------------------------------

struct TTetheringProfile::TStoredConnection {
  // The info as it was when the connection was made; lookups compare it by sameProfile.
  TTetheringProfileInfo profile;
  // Callers get raw pointers to this object. It stays at its address while stored, because the
  // table holds the entries by unique_ptr.
  std::unique_ptr<TTetheringConnection> connection;
  std::mutex lock;  // one send or receive at a time
};

TTetheringProfile::TTetheringProfile(const QString& name)
    : identifier_(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()), name_(name) {}

TTetheringProfile::~TTetheringProfile() {
  // Whoever listened is part of what goes away: no events from here on.
  OnDisconnect = nullptr;
  OnAfterConnectProfile = nullptr;
  OnBeforeConnectProfile = nullptr;
  // Needs the protocols and the stored connections, so it comes before both are cleared.
  StopCommunication();
  {
    std::lock_guard guard(connectionsLock_);
    // StopCommunication disconnects just the profiles in the connected list; a connection to some
    // other profile is dropped here.
    connections_.clear();
  }
  ClearProtocols();
  if (TTetheringManager* manager = Manager()) manager->UnRegisterProfile(this);
}

QString TTetheringProfile::Identifier() const { return identifier_; }

QString TTetheringProfile::Text() const {
  std::lock_guard guard(settingsLock_);
  // The separate flag lets a text that was set to empty be returned as empty, not replaced by the
  // name.
  return textSet_ ? text_ : name_;
}

void TTetheringProfile::SetText(const QString& text) {
  std::lock_guard guard(settingsLock_);
  text_ = text;
  textSet_ = true;
}

QString TTetheringProfile::Group() const {
  std::lock_guard guard(settingsLock_);
  return group_;
}

void TTetheringProfile::SetGroup(const QString& group) {
  std::lock_guard guard(settingsLock_);
  group_ = group;
}

int TTetheringProfile::Version() const {
  std::lock_guard guard(settingsLock_);
  return version_;
}

bool TTetheringProfile::Visible() const {
  std::lock_guard guard(settingsLock_);
  return visible_;
}

void TTetheringProfile::SetVisible(bool value) {
  std::lock_guard guard(settingsLock_);
  visible_ = value;
}

bool TTetheringProfile::Enabled() const {
  std::lock_guard guard(settingsLock_);
  return enabled_;
}

void TTetheringProfile::SetEnabled(bool value) {
  {
    std::lock_guard guard(settingsLock_);
    // Setting the current value again does nothing, so communication is not started or stopped
    // twice. The lock ends before the calls below, and code they reach can read Enabled() with the
    // new value.
    if (enabled_ == value) return;
    enabled_ = value;
  }
  if (value) {
    DoEnable();
    StartCommunication();
  } else {
    StopCommunication();
  }
}

QList<TTetheringProtocol*> TTetheringProfile::Protocols() const {
  std::lock_guard guard(protocolsLock_);
  QList<TTetheringProtocol*> list;
  // The pointers are not owned by the caller and last until the next ClearProtocols, which
  // CreateProtocols also calls.
  for (const auto& protocol : protocols_) list << protocol.get();
  return list;
}

TTetheringTransforms TTetheringProfile::Transforms() const {
  std::lock_guard guard(settingsLock_);
  return transforms_;
}

void TTetheringProfile::SetTransforms(const TTetheringTransforms& transforms) {
  std::lock_guard guard(settingsLock_);
  transforms_ = transforms;
}

TTetheringProtocolAdapters TTetheringProfile::ImplementedProtocolAdapters() const {
  std::lock_guard guard(settingsLock_);
  return implemented_;
}

void TTetheringProfile::SetImplementedProtocolAdapters(const TTetheringProtocolAdapters& pairs) {
  {
    std::lock_guard guard(settingsLock_);
    implemented_ = pairs;
  }
  // Without a manager the pairs are only stored, and SetManager builds the protocols later. With
  // one, the protocols are rebuilt at once.
  if (Manager() != nullptr) CreateProtocols();
}

TTetheringManager* TTetheringProfile::Manager() const {
  std::lock_guard guard(settingsLock_);
  return manager_;
}

void TTetheringProfile::SetManager(TTetheringManager* manager) {
  // The protocols were made for the old manager's adapters, so they go before the profile leaves
  // it. Passing the current manager again skips this step, but still registers and rebuilds below.
  if (TTetheringManager* old = Manager(); old != nullptr && old != manager) {
    ClearProtocols();
    old->UnRegisterProfile(this);
  }
  {
    std::lock_guard guard(settingsLock_);
    // Must be set before CreateProtocols, which throws without a manager.
    manager_ = manager;
  }
  if (manager == nullptr) return;
  manager->RegisterProfile(this);
  CreateProtocols();
  const QList<TTetheringAdapter*> adapters = manager->Adapters();
  for (int i = 0; i < adapters.size(); ++i) {
    const bool listening = adapters[i]->IsListening();
    mlog::remoteInfo("checked " + QString::number(i + 1) + " of " + QString::number(adapters.size()) +
                     " for listing: " + (listening ? "true" : "false"));
    // One listening adapter is enough to enable the manager, and the check ends there: with the
    // second of three listening, two are logged. If none listens, or there are no adapters, the
    // manager is disabled.
    if (listening) {
      manager->SetEnabled(true);
      return;
    }
  }
  manager->SetEnabled(false);
}

void TTetheringProfile::ManagerRemoved() {
  // Unlike SetManager(nullptr), this does not call UnRegisterProfile on the manager.
  ClearProtocols();
  std::lock_guard guard(settingsLock_);
  manager_ = nullptr;
}

void TTetheringProfile::CreateProtocols() {
  TTetheringManager* manager = Manager();
  if (manager == nullptr) throw ETetheringException(QStringLiteral("Manager property not assigned"));
  // The old protocols are gone before new ones are made, so a rebuild does not leave two for the
  // same pair.
  ClearProtocols();
  if (Enabled()) DoEnable();
  for (const TTetheringProtocolAdapter& pair : ImplementedProtocolAdapters()) {
    // A pair whose adapter the manager lacks is skipped, and the others are still built.
    TTetheringAdapter* adapter = GetAdapterOfType(pair.second);
    if (adapter == nullptr) continue;
    std::unique_ptr<TTetheringProtocol> protocol;
    try {
      // The last argument is false for these protocols, and true for the one makeConnection
      // creates to reach a remote profile. The call runs without protocolsLock_, which is taken
      // just for the append.
      protocol = TTetheringProtocols::GetProtocolInstance(this, pair.first, adapter, false);
    } catch (const ETetheringException& e) {
      // A protocol that cannot listen leaves the others alone.
      mlog::remoteInfo("StartCommunication: " + e.message());
    }
    if (!protocol) continue;
    std::lock_guard guard(protocolsLock_);
    protocols_.push_back(std::move(protocol));
  }
}

void TTetheringProfile::ClearProtocols() {
  std::vector<std::unique_ptr<TTetheringProtocol>> gone;
  {
    std::lock_guard guard(protocolsLock_);
    // Swapped out under the lock and destroyed after it, newest first. A protocol that calls
    // Protocols() while it is destroyed finds an empty list instead of a deadlock.
    gone.swap(protocols_);
  }
  while (!gone.empty()) gone.pop_back();
}

void TTetheringProfile::StartCommunication() {
  for (TTetheringProtocol* protocol : Protocols()) {
    try {
      // A protocol that fails with ETetheringException is logged and the next one is tried; other
      // exceptions end the loop and reach the caller.
      protocol->StartCommunication();
    } catch (const ETetheringException& e) {
      mlog::remoteInfo("StartCommunication: " + e.message());
    }
  }
}

void TTetheringProfile::StopCommunication() {
  // A copy, since Disconnect changes the list. It is walked backwards, so the profile connected
  // last is left first.
  const TTetheringProfileInfoList connected = GetConnectedProfiles();
  for (auto it = connected.rbegin(); it != connected.rend(); ++it) Disconnect(*it);
  for (TTetheringProtocol* protocol : Protocols()) protocol->StopCommunication();
}

bool TTetheringProfile::DoBeforeConnectProfile(const TTetheringProfileInfo& profile) {
  // Connecting is allowed unless a handler says otherwise, so having no handler means yes.
  bool allow = true;
  if (OnBeforeConnectProfile) OnBeforeConnectProfile(this, profile, allow);
  return allow;
}

void TTetheringProfile::DoAfterConnectProfile(const TTetheringProfileInfo& profile) {
  if (OnAfterConnectProfile) OnAfterConnectProfile(this, profile);
}

void TTetheringProfile::DoDisconnect(const TTetheringProfileInfo& profile) {
  if (OnDisconnect) OnDisconnect(this, profile);
}

TTetheringProfileInfoList TTetheringProfile::GetConnectedProfiles() const {
  std::lock_guard guard(connectedLock_);
  return connectedProfiles_;
}

bool TTetheringProfile::IsConnectedTo(const TTetheringProfileInfo& profile) const {
  std::lock_guard guard(connectedLock_);
  return connectedProfiles_.contains(profile);
}

void TTetheringProfile::AddConnectedProfile(const TTetheringProfileInfo& profile) {
  std::lock_guard guard(connectedLock_);
  for (qsizetype i = 0; i < connectedProfiles_.size(); ++i) {
    // The new info replaces the one with the same identifiers and moves to the end of the list. As
    // this keeps at most one entry per profile, the search can stop at the first match.
    if (sameProfile(connectedProfiles_[i], profile)) {
      connectedProfiles_.removeAt(i);
      break;
    }
  }
  connectedProfiles_ << profile;
}

void TTetheringProfile::Disconnect(const TTetheringProfileInfo& profile) {
  bool wasConnected = false;
  {
    std::lock_guard guard(connectedLock_);
    wasConnected = connectedProfiles_.removeOne(profile);
  }
  // The event fires only if the profile was in the list, so repeating the call does not repeat it.
  // It comes without a lock held here, and before the connection is closed.
  if (wasConnected) DoDisconnect(profile);
  std::unique_ptr<TStoredConnection> gone;
  {
    std::lock_guard guard(connectionsLock_);
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      if (sameProfile((*it)->profile, profile)) {
        // Once out of the table, the connection can't be found by FindConnection any more. Closing
        // it happens after connectionsLock_ is released, so a slow close does not hold up other
        // profiles.
        gone = std::move(*it);
        connections_.erase(it);
        break;
      }
    }
  }
  if (!gone) return;
  // A send or receive still running on it ends first.
  std::lock_guard guard(gone->lock);
  try {
    // An error while closing is ignored because the connection is dropped either way. The guard
    // was declared after gone, so the mutex is unlocked before the object holding it is destroyed.
    if (gone->connection->FProtocol) gone->connection->FProtocol->Disconnect();
  } catch (const std::exception&) {
  }
}

TTetheringProfile::TStoredConnection* TTetheringProfile::findStored(
    const TTetheringProfileInfo& profile) const {
  // Takes no lock itself: the caller must hold connectionsLock_.
  for (const auto& stored : connections_)
    if (sameProfile(stored->profile, profile)) return stored.get();
  return nullptr;
}

TTetheringConnection* TTetheringProfile::FindConnection(const TTetheringProfileInfo& profile) const {
  std::lock_guard guard(connectionsLock_);
  TStoredConnection* stored = findStored(profile);
  // The table keeps ownership; the pointer is valid until Disconnect for this profile or the
  // destructor removes the entry.
  return stored != nullptr ? stored->connection.get() : nullptr;
}

TTetheringProfileInfo TTetheringProfile::GetProfileInfoOfConnection(
    const TTetheringConnection* connection) const {
  std::lock_guard guard(connectionsLock_);
  // Searched by address. A pointer that is not stored gives a default-built info, not an error.
  for (const auto& stored : connections_)
    if (stored->connection.get() == connection) return stored->profile;
  return {};
}

std::mutex& TTetheringProfile::lockOf(TTetheringConnection* connection) {
  std::lock_guard guard(connectionsLock_);
  // Works only for stored connections. One that Disconnect has taken out since it was looked up
  // ends in the exception below.
  for (const auto& stored : connections_)
    if (stored->connection.get() == connection) return stored->lock;
  throw ETetheringException(QStringLiteral("Can't get a connection to profile %1").arg(QString()));
}

bool TTetheringProfile::IsProtocolAdapterImplemented(const QString& protocolType,
                                                     const QString& adapterType) const {
  return ImplementedProtocolAdapters().contains(TTetheringProtocolAdapter{protocolType, adapterType});
}

TTetheringAdapter* TTetheringProfile::GetAdapterOfType(const QString& adapterType) const {
  const TTetheringManager* manager = Manager();
  if (manager == nullptr) return nullptr;
  // The manager's order decides: the first adapter of the type is used.
  for (TTetheringAdapter* adapter : manager->Adapters())
    if (adapter->AdapterType() == adapterType) return adapter;
  return nullptr;
}

bool TTetheringProfile::IsPairedManager(const QString& identifier) const {
  const TTetheringManager* manager = Manager();
  if (manager == nullptr) return false;
  // Compared without regard to case, so an identifier sent in lower case still matches.
  for (const TTetheringManagerInfo& info : manager->PairedManagers())
    if (info.ManagerIdentifier.compare(identifier, Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool TTetheringProfile::FindRemoteProfile(const QString& profileIdentifier,
                                          TTetheringProfileInfo& found) const {
  const TTetheringManager* manager = Manager();
  if (manager == nullptr) return false;
  for (const TTetheringProfileInfo& info : manager->RemoteProfiles()) {
    if (info.ProfileIdentifier.compare(profileIdentifier, Qt::CaseInsensitive) == 0) {
      // Written on a match only; when the result is false, found keeps its former content.
      found = info;
      return true;
    }
  }
  return false;
}

void TTetheringProfile::ReportCommError(const TTetheringProfileInfo& profile) {
  if (TTetheringManager* manager = Manager()) manager->DoCommError(profile);
}

TTetheringConnection* TTetheringProfile::makeConnection(const TTetheringProfileInfo& profile,
                                                        const QString& protocolType,
                                                        const QString& adapterType) {
  const QString noConnection =
      QStringLiteral("No available connections to %1").arg(profile.ProfileIdentifier);
  if (profile.AllowedConnections.isEmpty()) throw ETetheringException(noConnection);
  // Both names or neither: a protocol without an adapter, or the reverse, throws. With neither
  // given, the choice is made from the allowed adapters below.
  if (protocolType.isEmpty() != adapterType.isEmpty())
    throw ETetheringException(
        QStringLiteral("You need to add a protocol and an adapter connecting to %1")
            .arg(profile.ProfileIdentifier));
  if (!protocolType.isEmpty() && !IsProtocolAdapterImplemented(protocolType, adapterType))
    throw ETetheringException(noConnection);
  const TTetheringManager* manager = Manager();
  // The manager's setting is a list such as "A|B", with empty parts left out. Without a manager
  // the list is empty, nothing gets chosen and the call throws.
  const QStringList allowed =
      manager != nullptr ? manager->AllowedAdapters().split(u'|', Qt::SkipEmptyParts) : QStringList();
  const TTetheringAllowedConnection* chosen = nullptr;
  // Example: for "A|B" and a profile that offers both, A's match is chosen first and then replaced
  // by B's, so B is used. The break leaves just the inner loop: within one adapter type, the first
  // acceptable candidate wins.
  for (const QString& name : allowed) {
    for (const TTetheringAllowedConnection& candidate : profile.AllowedConnections) {
      if (candidate.AdapterType != name) continue;
      const bool acceptable =
          protocolType.isEmpty()
              ? IsProtocolAdapterImplemented(candidate.ProtocolType, candidate.AdapterType)
              : candidate.ProtocolType == protocolType && candidate.AdapterType == adapterType;
      if (acceptable) {
        chosen = &candidate;  // a later allowed adapter's match replaces it
        break;
      }
    }
  }
  if (chosen == nullptr) throw ETetheringException(noConnection);
  auto connection = std::make_unique<TTetheringConnection>(chosen->Connection, chosen->ProtocolType);
  try {
    // A failure here is logged and returned as nullptr, which GetConnectionTo turns into its own
    // exception. Nothing has been stored at that point.
    connection->FProtocol = TTetheringProtocols::GetProtocolInstance(
        this, chosen->ProtocolType, GetAdapterOfType(chosen->AdapterType), true);
  } catch (const std::exception& e) {
    mlog::remoteInfo("No protocol for " + profile.ProfileIdentifier + ": " + e.what());
    return nullptr;
  }
  if (!connection->FProtocol) return nullptr;
  auto stored = std::make_unique<TStoredConnection>();
  stored->profile = profile;
  stored->connection = std::move(connection);
  // Taken before stored is moved into the table; the move hands over ownership and leaves the
  // object where it is.
  TTetheringConnection* made = stored->connection.get();
  std::lock_guard guard(connectionsLock_);
  connections_.push_back(std::move(stored));
  return made;
}

TTetheringConnection* TTetheringProfile::GetConnectionTo(const TTetheringProfileInfo& profile,
                                                         const QString& protocolType,
                                                         const QString& adapterType, bool connect) {
  TTetheringLog::Trace(TTetheringLogItem::Profile,
                       "GetConnectionTo(" + profile.ProfileIdentifier + ")");
  TTetheringConnection* connection = FindConnection(profile);
  // The protocol and adapter names matter only when a connection is built. One that already exists
  // for the profile is reused, whatever they say.
  if (connection == nullptr) connection = makeConnection(profile, protocolType, adapterType);
  if (connection == nullptr)
    throw ETetheringException(
        QStringLiteral("Can't get a connection to profile %1").arg(profile.ProfileIdentifier));
  // With connect false, the connection is returned without dialling. When dialling fails, the
  // manager is told and ETetheringAbort is thrown, but the connection stays stored, so the next
  // call tries it again.
  if (connect && !connection->FProtocol->IsConnected() &&
      !connection->FProtocol->Connect(*connection)) {
    ReportCommError(profile);
    throw ETetheringAbort();
  }
  TTetheringLog::Trace(TTetheringLogItem::Profile,
                       "GetConnectionTo: " + connection->FConnectionString);
  return connection;
}

TTetheringCommand TTetheringProfile::ReadCommand(TTetheringConnection* connection) {
  // Failures come back as an "Error" command, so callers check the command instead of catching
  // exceptions.
  if (connection == nullptr || !connection->FProtocol)
    return TTetheringCommand(QStringLiteral("Error"), Version());
  try {
    const QByteArray frame = connection->FProtocol->ReceiveData();
    // Nothing arrived (no link, or the read timed out): not a command.
    if (frame.isEmpty()) return TTetheringCommand(QStringLiteral("Error"), Version());
    // Inside the try, so an exception while decoding is reported like one from the link. An empty
    // frame gives "Error" without a report to the manager.
    return CommandFromBytes(frame, Version());
  } catch (const std::exception&) {
    ReportCommError(GetProfileInfoOfConnection(connection));
    return TTetheringCommand(QStringLiteral("Error"), Version());
  }
}

void TTetheringProfile::WriteCommand(TTetheringConnection* connection,
                                     const TTetheringCommand& command) {
  if (connection == nullptr || !connection->FProtocol) return;
  try {
    // A failed send is reported to the manager and not thrown, so the caller gets no sign of it
    // from this method.
    connection->FProtocol->SendData(CommandToBytes(command));
  } catch (const std::exception&) {
    ReportCommError(GetProfileInfoOfConnection(connection));
  }
}

TTetheringCommand TTetheringProfile::ExchangeCommand(TTetheringConnection* connection,
                                                     const TTetheringCommand& command) {
  // WriteCommand does not tell whether it worked, so the read follows in either case and its
  // command is the result.
  WriteCommand(connection, command);
  return ReadCommand(connection);
}

TTetheringCommand TTetheringProfile::ReceiveCommand(const TTetheringProfileInfo& profile) {
  TTetheringConnection* connection = GetConnectionTo(profile);
  // The lock belongs to this one connection, so traffic with other profiles goes on meanwhile. It
  // can be taken only after GetConnectionTo, because lockOf looks among the stored connections.
  std::lock_guard guard(lockOf(connection));
  return ReadCommand(connection);
}

void TTetheringProfile::SendCommand(const TTetheringProfileInfo& profile,
                                    const TTetheringCommand& command) {
  // This may throw when no connection can be made, whereas an error in the write that follows is
  // only reported.
  TTetheringConnection* connection = GetConnectionTo(profile);
  std::lock_guard guard(lockOf(connection));
  WriteCommand(connection, command);
}

TTetheringCommand TTetheringProfile::SendCommandWithResponse(const TTetheringProfileInfo& profile,
                                                             const TTetheringCommand& command) {
  TTetheringConnection* connection = GetConnectionTo(profile);
  // Held over both the write and the read, so that no other command sent by profile gets in
  // between and takes the answer.
  std::lock_guard guard(lockOf(connection));
  return ExchangeCommand(connection, command);
}

TTetheringCommand TTetheringProfile::ReceiveCommand(TTetheringConnection* connection) {
  // Takes no lock, unlike the overload that is given a profile: callers that share a connection
  // between threads must take turns themselves.
  return ReadCommand(connection);
}

void TTetheringProfile::SendCommand(TTetheringConnection* connection, const TTetheringCommand& command) {
  WriteCommand(connection, command);
}

TTetheringCommand TTetheringProfile::SendCommandWithResponse(TTetheringConnection* connection,
                                                             const TTetheringCommand& command) {
  // Here too the caller must keep others off the connection until the answer has been read.
  return ExchangeCommand(connection, command);
}
