/*
 * Holds what the tethering links have in common and stands between the communication thread and
 * the manager. Listening runs on a thread object from CreateCommThread(), which also carries the
 * outgoing commands. A discovery sends on a thread of its own while AddRemoteManager() collects
 * managers, and a timer hands the collected list to the manager when the time is up. Events go on
 * to manager_ and are dropped when there is none. Each shared piece has its own lock, and stopping
 * or joining a thread happens after that lock is released.
 */
#include "online/group/tether/tethering_adapter.h"

#include "foundation/mlog.h"
#include "online/group/tether/tethering_comm_thread.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_profile.h"
#include "online/group/tether/tethering_protocol.h"

#include <atomic>
#include <thread>

namespace {
// How long StartListening waits for the thread to set up its listener.
constexpr int kAdapterSyncTimeoutMs = 30000;
}

// One discovery's sending thread.
struct TTetheringAdapter::TDiscovery {
  std::thread thread;
  // Set as the thread's last step, so that joinFinishedDiscoveries(false) can pick out threads
  // whose join returns almost at once.
  std::atomic<bool> finished{false};
};

TTetheringAdapter::TTetheringAdapter() : adapterConnectionString_(kTetheringEmptyToken) {
  mlog::remoteInfo("Wont activate IP-Address-Patch in System.Tether.Manager");
}

// A concrete adapter has to run Shutdown() while it is still whole: a discovery thread that is
// still sending calls DoManagersDiscovery() on this object, and by now the derived part is gone.
TTetheringAdapter::~TTetheringAdapter() {
  // Only what needs no virtual call: concrete adapters ran Shutdown().
  replaceTimer(nullptr);
  joinFinishedDiscoveries(true);
  std::shared_ptr<TTetheringManagerCommunicationThread> thread;
  {
    std::lock_guard guard(threadLock_);
    thread.swap(commThread_);
  }
  if (thread) thread->Stop();
}

// The timer goes before the join, so the wait for the senders does not keep a discovery's end
// pending. Nothing here interrupts a sender: the last step lasts until every DoManagersDiscovery()
// has returned.
void TTetheringAdapter::Shutdown() {
  StopListening();
  CancelManagersDiscovery();
  joinFinishedDiscoveries(true);
}

// ---- listening ---------------------------------------------------------------------

bool TTetheringAdapter::StartListening() {
  std::shared_ptr<TTetheringManagerCommunicationThread> thread =
      CreateCommThread(manager_ != nullptr ? manager_->BindToAddress() : QString());
  // The callback is set and the thread published in commThread_ before Start(), so code running on
  // the new thread finds both in place.
  thread->SetNotifyEndProfileDiscovery(
      [this](const TTetheringProfileInfoList* list) { DoEndProfilesDiscovery(list); });
  {
    std::lock_guard guard(threadLock_);
    commThread_ = thread;
  }
  thread->Start();
  // Blocks the caller for up to 30 seconds. Running out of time is only logged; the return value
  // comes from the listener's actual state.
  if (!thread->WaitAdapterSync(kAdapterSyncTimeoutMs))
    mlog::remoteInfo("StartListening: " + AdapterType() + " did not report its listener in time");
  return thread->IsListening();
}

void TTetheringAdapter::StopListening() { DoStopListening(); }

void TTetheringAdapter::DoStopListening() {
  // The pointer is swapped out under the lock but stopped outside it, because the ending thread
  // may still call something that needs CommThread(). A second call finds a null pointer and does
  // nothing.
  std::shared_ptr<TTetheringManagerCommunicationThread> thread;
  {
    std::lock_guard guard(threadLock_);
    thread.swap(commThread_);
  }
  if (thread) thread->Stop();
}

bool TTetheringAdapter::IsListening() const {
  const auto thread = CommThread();
  return thread && thread->IsListening();
}

// Returns a shared pointer, so the thread object outlives the caller's use of it even when
// DoStopListening() takes it out of commThread_ meanwhile. It is null while nothing was started,
// which callers have to test.
std::shared_ptr<TTetheringManagerCommunicationThread> TTetheringAdapter::CommThread() const {
  std::lock_guard guard(threadLock_);
  return commThread_;
}

// ---- discovery ---------------------------------------------------------------------

void TTetheringAdapter::StartManagersDiscovery(int timeout, const QStringList& targets,
                                               const QStringList& profileGroups,
                                               const QStringList& profileTexts) {
  startDiscovery(timeout, targets, profileGroups, profileTexts, false);
}

void TTetheringAdapter::StartManagersDiscovery(const QStringList& targets) {
  StartManagersDiscovery(GetDefaultTimeout(), targets, {}, {});
}

void TTetheringAdapter::StartManagersDiscovery(const QString& target) {
  StartManagersDiscovery(GetDefaultTimeout(), target);
}

// Takes several targets in one text: "a;;b" gives the two targets a and b, since empty parts are
// skipped.
void TTetheringAdapter::StartManagersDiscovery(int timeout, const QString& target) {
  StartManagersDiscovery(timeout, target.split(u';', Qt::SkipEmptyParts), {}, {});
}

void TTetheringAdapter::StartManagersAutoConnect(int timeout, const QStringList& targets,
                                                 const QStringList& profileGroups,
                                                 const QStringList& profileTexts) {
  startDiscovery(timeout, targets, profileGroups, profileTexts, true);
}

// Starts from an empty list of managers, puts the end timer in place and only then starts sending.
// The timer, not the end of the sending thread, decides when the manager gets the result, so
// answers can still be collected after the last packet went out. A negative timeout counts as 0.
void TTetheringAdapter::startDiscovery(int timeout, const QStringList& targets,
                                       const QStringList& groups, const QStringList& texts,
                                       bool autoConnect) {
  int count = 0;
  {
    std::lock_guard guard(remoteLock_);
    remoteManagers_.clear();
    count = static_cast<int>(remoteManagers_.size());
  }
  if (!autoConnect) mlog::remoteInfo("StartManagersDiscovery: " + QString::number(count));
  std::unique_ptr<TThreadTimer> timer = CreateTimer(
      static_cast<unsigned>(std::max(timeout, 0)),
      autoConnect ? std::function<void()>([this] { DoEndAutoConnectDiscover(); })
                  : std::function<void()>([this] { DoEndManagersDiscovery(); }));
  // The plain pointer is taken first because the move empties timer; timerManager_ owns the object
  // from then on.
  TThreadTimer* started = timer.get();
  replaceTimer(std::move(timer));
  started->Start();
  // Clears away the threads of earlier discoveries that are done, so the list does not grow with
  // each start. Those still sending are left alone.
  joinFinishedDiscoveries(false);
  auto discovery = std::make_unique<TDiscovery>();
  TDiscovery* running = discovery.get();
  // The lock is held until the thread member is assigned; otherwise joinFinishedDiscoveries()
  // could meet an entry whose thread is not there yet. The pointer running stays valid for the
  // thread, because an entry is joined before it is freed.
  std::lock_guard guard(discoveryLock_);
  discoveries_.push_back(std::move(discovery));
  running->thread = std::thread([this, running, timeout, targets, groups, texts] {
    // An exception leaving a thread's function would end the whole program, so a failed discovery
    // is logged here and the end timer still runs.
    try {
      DoManagersDiscovery(timeout, targets, groups, texts);
    } catch (const std::exception& e) {
      mlog::remoteInfo(QString("DoManagersDiscovery: ") + e.what());
    }
    running->finished = true;
  });
}

// A null timer cancels the current one without a successor. The swap makes sure that the old timer
// has left timerManager_ before it is destroyed.
void TTetheringAdapter::replaceTimer(std::unique_ptr<TThreadTimer> timer) {
  std::unique_ptr<TThreadTimer> old;
  {
    std::lock_guard guard(timerLock_);
    old.swap(timerManager_);
    timerManager_ = std::move(timer);
  }
  // Freed outside the lock: a callback running right now may need it.
  old.reset();
}

// With all set, this waits for every discovery; without it, just for those that marked themselves
// finished. The entries move to a local list under the lock and are joined after it, so a slow
// sender does not block another start at discoveryLock_.
void TTetheringAdapter::joinFinishedDiscoveries(bool all) {
  std::list<std::unique_ptr<TDiscovery>> done;
  {
    std::lock_guard guard(discoveryLock_);
    for (auto it = discoveries_.begin(); it != discoveries_.end();) {
      if (all || (*it)->finished.load()) {
        done.push_back(std::move(*it));
        it = discoveries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& discovery : done)
    if (discovery->thread.joinable()) discovery->thread.join();
}

// Drops the timer alone. The sending thread runs on and the managers found so far stay in the
// list.
void TTetheringAdapter::CancelManagersDiscovery() { replaceTimer(nullptr); }

void TTetheringAdapter::DoEndManagersDiscovery() {
  if (manager_ == nullptr) return;
  manager_->DoEndManagersDiscovery(RemoteManagers());
}

void TTetheringAdapter::DoEndAutoConnectDiscover() {
  if (manager_ == nullptr) return;
  // The manager gets a pointer to this local copy, which is valid only during the call. Working on
  // a copy also keeps remoteLock_ free while the manager runs.
  const TTetheringManagerInfoList copy = RemoteManagers();
  manager_->DoEndAutoConnectDiscover(&copy);
}

void TTetheringAdapter::AddRemoteManager(const QString& identifier, const QString& name,
                                         int version, const QString& adapters,
                                         const QString& connectionString, const QString& text) {
  TTetheringManagerInfo info;
  info.ManagerIdentifier = identifier;
  info.ManagerName = name;
  info.ManagerText = text;
  info.ManagerAdapters = adapters;
  info.ConnectionString = CreateArrayString(connectionString, adapters, AdapterType());
  info.Version = version;
  info.Adapter = this;
  std::lock_guard guard(remoteLock_);
  // A manager that answers twice is merged into its existing entry, so this method adds at most
  // one entry per identifier. Search and change share one lock, or two answers at once could both
  // append.
  const int at = IndexOfManager(remoteManagers_, identifier);
  if (at < 0)
    remoteManagers_ << info;
  else
    remoteManagers_[at] = MergeManagerInfo(remoteManagers_[at], info);
}

TTetheringManagerInfoList TTetheringAdapter::RemoteManagers() const {
  std::lock_guard guard(remoteLock_);
  return remoteManagers_;
}

// ---- profiles ----------------------------------------------------------------------

void TTetheringAdapter::StartProfilesDiscovery(const TTetheringManagerInfo& remote, int timeout) {
  // Without a communication thread nothing is sent and no timer starts, so this call leads to no
  // end report. For Bluetooth a timeout of 3000 becomes 6000, while 6000 and more stay as they
  // are.
  const auto thread = CommThread();
  if (!thread) return;
  // Bluetooth links answer slowly.
  if (AdapterType() == QStringLiteral("Bluetooth") && timeout < 6000) timeout *= 2;
  const QString connection = GetAdapterConnection(remote, AdapterType());
  // The timer starts before the command goes out, so a quick answer already finds it running. It
  // is filed under the connection string, and CancelProfilesDiscovery() derives the same string to
  // find it again.
  thread->StartEndProfilesTimer(connection, timeout);
  thread->SendCommand(connection,
                      thread->CommandStr(QStringLiteral("TetheringDiscoverProfiles"), remote.Version, {}));
}

void TTetheringAdapter::CancelProfilesDiscovery(const TTetheringManagerInfo& remote) {
  const auto thread = CommThread();
  if (thread) thread->CancelEndProfilesTimer(GetAdapterConnection(remote, AdapterType()));
}

QString TTetheringAdapter::GetProfilesText() const {
  if (manager_ == nullptr) return {};
  QString text;
  for (TTetheringProfile* profile : manager_->RegisteredProfiles()) {
    if (!profile->Visible()) continue;
    TTetheringProfileInfo info;
    info.ManagerIdentifier = manager_->Identifier();
    info.ProfileIdentifier = profile->Identifier();
    info.ProfileText = profile->Text();
    info.ProfileGroup = profile->Group();
    info.ProfileType = profile->ProfileType();
    info.ProfileVersion = profile->Version();
    // A protocol without an adapter is still listed, with an empty adapter type and a connection
    // string made from an empty address.
    for (TTetheringProtocol* protocol : profile->Protocols()) {
      TTetheringAdapter* adapter = protocol->Adapter();
      info.AllowedConnections << TTetheringAllowedConnection{
          protocol->ProtocolType(), adapter != nullptr ? adapter->AdapterType() : QString(),
          protocol->GetConnectionString(adapter != nullptr ? adapter->AdapterConnectionString()
                                                           : QString())};
    }
    // The separator follows each record, the last one too, so a reader that splits the text meets
    // an empty piece at the end.
    text += ProfileInfoToText(info) + kTetheringProfileSeparator;
  }
  return text;
}

// ---- pairing and notifications ----------------------------------------------------------

void TTetheringAdapter::PairManager(const TTetheringManagerInfo& remote) {
  const auto thread = CommThread();
  if (!thread || manager_ == nullptr) return;
  const QString connection = GetAdapterConnection(remote, AdapterType());
  // The state is set before the request is sent, so that a fast response already finds the
  // connection waiting for it.
  thread->SetState(connection, TPairingState::WaitingPairResponse);
  QStringList params{manager_->Identifier(), manager_->Name(), manager_->Text(), connection};
  int version = remote.Version;
  // A remote of version 0 gets four parameters; for other versions the allowed adapters follow as
  // a fifth.
  if (version != 0)
    params << manager_->AllowedAdapters();
  else
    version = 0;
  thread->SendCommand(connection,
                      thread->CommandStr(QStringLiteral("TetheringRequestPair"), version, params));
}

void TTetheringAdapter::PairManager(const TTetheringManagerInfo& remote, int timeout) {
  const auto thread = CommThread();
  if (!thread) return;
  // The reconnect timeout belongs to the thread and not to this call, so the previous value is put
  // back on both ways out, return and exception. The held pointer makes sure it goes back to the
  // thread it was read from.
  const int previous = thread->ReconnectTimeout();
  thread->SetReconnectTimeout(timeout);
  try {
    PairManager(remote);
  } catch (...) {
    thread->SetReconnectTimeout(previous);
    throw;
  }
  thread->SetReconnectTimeout(previous);
}

void TTetheringAdapter::UnPairManager(const TTetheringManagerInfo& remote) {
  const auto thread = CommThread();
  if (!thread || manager_ == nullptr) return;
  // A failed send is logged and not passed on, unlike in PairManager(), so the caller can go on
  // with its own part of the unpairing.
  try {
    thread->SendCommand(GetAdapterConnection(remote, AdapterType()),
                        thread->CommandStr(QStringLiteral("TetheringRequestUnPair"), remote.Version,
                                           {manager_->Identifier(), manager_->Name(), manager_->Text()}));
  } catch (const std::exception& e) {
    mlog::remoteInfo(QString("UnPairManager: ") + e.what());
  }
}

void TTetheringAdapter::SendNotification(const TTetheringManagerInfo& manager,
                                         const QString& profileId, const QString& notification,
                                         const QString& data) {
  const auto thread = CommThread();
  if (!thread) return;
  thread->SendCommand(GetAdapterConnection(manager, AdapterType()),
                      thread->CommandStr(QStringLiteral("TetheringNotification"), manager.Version,
                                         {profileId, notification, data}));
}

// ---- connection strings ------------------------------------------------------------------

void TTetheringAdapter::SetAdapterConnectionString(const QString& text) {
  // An empty text or the empty token never replaces an address already known. Until the first real
  // one arrives, the getter returns the token set by the constructor.
  if (text.isEmpty() || text == kTetheringEmptyToken) return;
  std::lock_guard guard(connectionLock_);
  adapterConnectionString_ = text;
}

QString TTetheringAdapter::AdapterConnectionString() const {
  std::lock_guard guard(connectionLock_);
  return adapterConnectionString_;
}

QString TTetheringAdapter::RemoteAdapterConnectionString() const {
  std::lock_guard guard(connectionLock_);
  return remoteAdapterConnectionString_;
}

void TTetheringAdapter::SetRemoteAdapterConnectionString(const QString& text) {
  std::lock_guard guard(connectionLock_);
  // The first non-empty text wins and later ones are ignored; an empty one leaves the place open.
  if (remoteAdapterConnectionString_.isEmpty()) remoteAdapterConnectionString_ = text;
}

// ---- to the manager ----------------------------------------------------------------

void TTetheringAdapter::DoEndProfilesDiscovery(const TTetheringProfileInfoList* list) {
  if (manager_ != nullptr) manager_->DoEndProfilesDiscovery(list);
}

QString TTetheringAdapter::DoRequestManagerPassword(const QString& remoteIdentifier) {
  return manager_ != nullptr ? manager_->DoRequestManagerPassword(remoteIdentifier) : QString();
}

TTetheringManagerInfo TTetheringAdapter::pairedRecord(const QString& identifier,
                                                      const QString& name, int version,
                                                      const QString& connectionString,
                                                      const QString& text) {
  // For a manager already in the list only the connection of this adapter type changes: one found
  // with version 2 that pairs with version 1 keeps the 2, and its name and text stay too. An
  // unknown manager gets a record from the arguments, which is returned but not added to the list.
  std::lock_guard guard(remoteLock_);
  const int at = IndexOfManager(remoteManagers_, identifier);
  TTetheringManagerInfo info;
  if (at < 0) {
    info.ManagerIdentifier = identifier;
    info.ManagerName = name;
    info.ManagerText = text;
    info.ConnectionString = connectionString;
    info.ManagerAdapters = AdapterType();
    info.Version = version;
  } else {
    info = remoteManagers_[at];
    SetAdapterConnection(info, connectionString, AdapterType());
    remoteManagers_[at] = info;
  }
  info.Adapter = this;
  return info;
}

void TTetheringAdapter::DoPairedToRemote(const QString& identifier, const QString& name,
                                         int version, const QString& connectionString,
                                         const QString& text) {
  // pairedRecord() returns a copy and has released remoteLock_ by now, so the manager may call
  // RemoteManagers() from its handler.
  const TTetheringManagerInfo info = pairedRecord(identifier, name, version, connectionString, text);
  if (manager_ != nullptr) manager_->DoPairedToRemote(info);
}

void TTetheringAdapter::DoPairedFromLocal(const QString& identifier, const QString& name,
                                          int version, const QString& connectionString,
                                          const QString& text) {
  const TTetheringManagerInfo info = pairedRecord(identifier, name, version, connectionString, text);
  if (manager_ != nullptr) manager_->DoPairedFromLocal(info);
}

void TTetheringAdapter::DoAuthErrorFromLocal(const QString& identifier) {
  if (manager_ != nullptr) manager_->DoAuthErrorFromLocal(identifier);
}

void TTetheringAdapter::DoAuthErrorFromRemote(const QString& identifier) {
  if (manager_ != nullptr) manager_->DoAuthErrorFromRemote(identifier);
}

void TTetheringAdapter::DoRemoteNotification(const QString& profileId,
                                             const QString& notification, const QString& data) {
  if (manager_ != nullptr) manager_->DoRemoteNotification(profileId, notification, data);
}

void TTetheringAdapter::DoNewManager(const TTetheringManagerInfo& info) {
  if (manager_ != nullptr) manager_->DoNewManager(info);
}

void TTetheringAdapter::DoUnPairManager(const TTetheringManagerInfo& info) {
  if (manager_ != nullptr) manager_->DoUnPairManager(info);
}

void TTetheringAdapter::DoRemoteManagerShutdown(const QString& identifier) {
  if (manager_ != nullptr) manager_->DoRemoteManagerShutdown(identifier);
}

// ---- credentials ---------------------------------------------------------------------

bool TTetheringAdapter::CheckPasswordDigest(const QString& digest, const QString& token) const {
  // Without a manager there is nothing to compare with, so the check fails and the digest is
  // refused.
  return manager_ != nullptr && manager_->CheckPasswordDigest(digest, token);
}

bool TTetheringAdapter::CheckKnownManagerDigest(const QString& identifier, const QString& token,
                                                const QString& digest) const {
  return manager_ != nullptr && manager_->CheckKnownManagerDigest(identifier, token, digest);
}

void TTetheringAdapter::StoreKnownManager(const QString& identifier, const QString& token) {
  if (manager_ != nullptr) manager_->StoreKnownManager(identifier, token);
}

void TTetheringAdapter::StoreKnownManagerFromTempPassword(const QString& identifier,
                                                          const QString& token) {
  if (manager_ != nullptr) manager_->StoreKnownManagerFromTempPassword(identifier, token);
}

QString TTetheringAdapter::GetKnownManagerDigest(const QString& identifier,
                                                 const QString& token) const {
  // An empty digest stands for a missing manager here; the caller gets no separate error.
  return manager_ != nullptr ? manager_->GetKnownManagerDigest(identifier, token) : QString();
}

QStringList TTetheringAdapter::KnownManagers() const {
  return manager_ != nullptr ? manager_->KnownManagers() : QStringList();
}

std::unique_ptr<TTetheringAdapter::TThreadTimer> TTetheringAdapter::CreateTimer(
    unsigned timeoutMs, std::function<void()> onTimer) {
  // A manager takes precedence in making the timer, and the plain TThreadTimer serves an adapter
  // without one. onTimer is moved once, as the first branch returns. The caller starts the timer,
  // as startDiscovery() does.
  if (manager_ != nullptr) return manager_->CreateTimer(timeoutMs, std::move(onTimer));
  return std::make_unique<TThreadTimer>(timeoutMs, std::move(onTimer));
}
