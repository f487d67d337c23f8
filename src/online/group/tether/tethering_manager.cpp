/*
 * Holds the local manager's view of the link: it owns the adapters, refers to the registered
 * profiles and keeps lists of remote managers, remote profiles and paired managers, each under its
 * own lock. Requests go down through the adapters, and the Do methods take the results, update the
 * lists and raise the events. A pairing leads on to profile discovery, whose result an
 * auto-connect uses to connect profiles by group. Registering a profile creates the adapters if
 * there are none, and manager discovery requires the manager to be enabled. Loops that call into
 * adapters or profiles run over copies taken under the lock.
 */
#include "online/group/tether/tethering_manager.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_profile.h"
#include "online/group/tether/tethering_protocol.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

// The text starts equal to the name, which is what lets SetName recognise a text that was not set
// separately.
TTetheringManager::TTetheringManager(const QString& name)
    : name_(name), text_(name), allowedAdapters_{QStringLiteral("Network")} {}

TTetheringManager::~TTetheringManager() {
  // Stopping comes first, while profiles and adapters still exist. Clearing the alive flag next
  // turns events still queued for the main thread into no-ops, since the manager pointer they
  // captured is about to become invalid.
  SetEnabled(false);
  *alive_ = false;
  const QList<TTetheringProfile*> profiles = RegisteredProfiles();
  // Profiles are told before the adapters are freed, newest first. The loop runs over a copy, so a
  // profile that unregisters itself meanwhile does not disturb it.
  for (auto it = profiles.rbegin(); it != profiles.rend(); ++it) (*it)->ManagerRemoved();
  {
    std::lock_guard guard(profilesLock_);
    registeredProfiles_.clear();
  }
  // Adapters are destroyed one at a time, last added first. Each is taken out of the list under
  // the lock and freed outside it, so its destruction does not run with adaptersLock_ held and
  // Adapters() no longer returns it.
  while (true) {
    std::unique_ptr<TTetheringAdapter> last;
    {
      std::lock_guard guard(adaptersLock_);
      if (adapters_.empty()) break;
      last = std::move(adapters_.back());
      adapters_.pop_back();
    }
    last.reset();
  }
}

// ---- properties -------------------------------------------------------------------

QString TTetheringManager::Name() const {
  std::lock_guard guard(settingsLock_);
  return name_;
}

void TTetheringManager::SetName(const QString& name) {
  std::lock_guard guard(settingsLock_);
  // Compared before name_ changes, so a text equal to the name follows it. With name and text both
  // "A", SetName("B") makes both "B"; with text "X", the text stays "X".
  if (text_ == name_) text_ = name;
  name_ = name;
}

QString TTetheringManager::Text() const {
  std::lock_guard guard(settingsLock_);
  return text_;
}

void TTetheringManager::SetText(const QString& text) {
  std::lock_guard guard(settingsLock_);
  text_ = text;
}

QString TTetheringManager::Password() const {
  std::lock_guard guard(settingsLock_);
  return password_;
}

void TTetheringManager::SetPassword(const QString& password) {
  std::lock_guard guard(settingsLock_);
  password_ = password;
}

QString TTetheringManager::BindToAddress() const {
  std::lock_guard guard(settingsLock_);
  return bindToAddress_;
}

void TTetheringManager::SetBindToAddress(const QString& address) {
  std::lock_guard guard(settingsLock_);
  bindToAddress_ = address;
}

// Empty until the first adapter is added, because AddAdapter obtains the identifier.
QString TTetheringManager::Identifier() const {
  std::lock_guard guard(settingsLock_);
  return identifier_;
}

// Joins with "|" whichever separator was used to set the list: "A;B" reads back as "A|B".
QString TTetheringManager::AllowedAdapters() const {
  std::lock_guard guard(settingsLock_);
  return allowedAdapters_.join(u'|');
}

// The list is a copy but its pointers are not owned by the caller: an adapter is freed by
// RemoveAdapter or by the manager's destructor, so a pointer must not be kept beyond that.
QList<TTetheringAdapter*> TTetheringManager::Adapters() const {
  std::lock_guard guard(adaptersLock_);
  QList<TTetheringAdapter*> list;
  for (const auto& adapter : adapters_) list << adapter.get();
  return list;
}

QList<TTetheringProfile*> TTetheringManager::RegisteredProfiles() const {
  std::lock_guard guard(profilesLock_);
  return registeredProfiles_;
}

TTetheringManagerInfoList TTetheringManager::RemoteManagers() const {
  std::lock_guard guard(remoteManagersLock_);
  return remoteManagers_;
}

TTetheringProfileInfoList TTetheringManager::RemoteProfiles() const {
  std::lock_guard guard(remoteProfilesLock_);
  return remoteProfiles_;
}

TTetheringManagerInfoList TTetheringManager::PairedManagers() const {
  std::lock_guard guard(pairedLock_);
  return pairedManagers_;
}

void TTetheringManager::raiseEvent(std::function<void()> call) {
  // Without synchronisation the handler runs at once on the calling thread, which may be one of
  // the communication threads. With it, the handler runs later on the main thread and the caller
  // does not wait for it.
  if (!synchronizeEvents_.load()) {
    call();
    return;
  }
  // The queued call holds only a weak reference, so it does not prolong the flag's life. It is
  // skipped both when the flag is gone and when the destructor has already set it to false.
  std::weak_ptr<bool> alive = alive_;
  TMainThread::queue([alive, call = std::move(call)] {
    const auto living = alive.lock();
    if (living && *living) call();
  });
}

// ---- enabling and adapters ---------------------------------------------------------

void TTetheringManager::SetEnabled(bool value) {
  if (enabled_.load() == value) return;
  // Set before the adapters start listening and taken back below when none of them succeeds. One
  // listening adapter is enough to stay enabled; with no adapters at all the manager ends up
  // disabled again.
  enabled_ = value;
  if (value) {
    const QList<TTetheringAdapter*> adapters = Adapters();
    bool anyListening = false;
    for (int i = 0; i < adapters.size(); ++i) {
      const bool listening = adapters[i]->StartListening();
      mlog::remoteInfo("checked " + QString::number(i + 1) + " of " +
                       QString::number(adapters.size()) + " for listing: " +
                       (listening ? "true" : "false"));
      // A failing adapter is reported by a direct call on this thread, not through raiseEvent, and
      // the loop goes on to the next one.
      if (!listening && OnError) OnError(this, adapters[i], TTetheringError::InitAdapterError);
      anyListening = anyListening || listening;
    }
    if (anyListening)
      startProfiles();
    else
      enabled_ = false;
  } else {
    // Profiles stop before the adapters do, so they end their communication while the transports
    // still listen.
    stopProfiles();
    for (TTetheringAdapter* adapter : Adapters()) adapter->StopListening();
  }
}

void TTetheringManager::startProfiles() {
  const QList<TTetheringProfile*> profiles = RegisteredProfiles();
  for (int i = 0; i < profiles.size(); ++i) {
    mlog::remoteInfo("start communication for registered profiles: " + QString::number(i + 1) +
                     " of " + QString::number(profiles.size()));
    profiles[i]->StartCommunication();
  }
}

void TTetheringManager::stopProfiles() {
  for (TTetheringProfile* profile : RegisteredProfiles()) profile->StopCommunication();
}

void TTetheringManager::SetAllowedAdapters(const QString& value) {
  const QString text = value.isEmpty() ? QStringLiteral("Network") : value;
  if (text == AllowedAdapters()) return;
  // Both separators are accepted and empty parts are kept, so "A||B" gives three names, the middle
  // one empty.
  const QStringList names = text.split(QRegularExpression(QStringLiteral("[|;]")), Qt::KeepEmptyParts);
  // Before any adapter exists there is nothing to rebuild, so the names are just stored for the
  // later CreateAdapters.
  if (Adapters().isEmpty()) {
    std::lock_guard guard(settingsLock_);
    allowedAdapters_ = names;
    return;
  }
  if (Enabled())
    throw ETetheringException(QStringLiteral("Cannot change AllowedAdapters, Manager already started."));
  // The old set is taken down in order of dependence. Unpairing needs the adapter in each paired
  // record, so it comes before the adapters are removed, and the protocols are cleared before that
  // too. The new names are stored last, ready for CreateAdapters.
  const TTetheringManagerInfoList paired = PairedManagers();
  for (auto it = paired.rbegin(); it != paired.rend(); ++it) UnPairManager(*it);
  const QList<TTetheringProfile*> profiles = RegisteredProfiles();
  for (TTetheringProfile* profile : profiles) profile->ClearProtocols();
  const QList<TTetheringAdapter*> adapters = Adapters();
  for (auto it = adapters.rbegin(); it != adapters.rend(); ++it) RemoveAdapter(*it);
  {
    std::lock_guard guard(settingsLock_);
    allowedAdapters_ = names;
  }
  // Works only because the adapter list is empty by now; CreateAdapters returns at once when it
  // finds one. The protocols follow, once the new adapters are in place.
  CreateAdapters();
  for (TTetheringProfile* profile : profiles) profile->CreateProtocols();
}

bool TTetheringManager::IsAllowedAdapter(const QString& type) const {
  std::lock_guard guard(settingsLock_);
  return allowedAdapters_.isEmpty() || allowedAdapters_.contains(type);
}

void TTetheringManager::CreateAdapters() {
  // An existing adapter, even one added by hand through AddAdapter, keeps the registered types
  // from being created.
  if (!Adapters().isEmpty()) return;
  for (const QString& type : TTetheringAdapters::RegisteredAdapters()) {
    if (!IsAllowedAdapter(type)) continue;
    std::unique_ptr<TTetheringAdapter> adapter = TTetheringAdapters::GetAdapterInstance(type);
    if (adapter) AddAdapter(std::move(adapter));
  }
}

void TTetheringManager::AddAdapter(std::unique_ptr<TTetheringAdapter> adapter) {
  // The identifier is settled once, when the first adapter arrives. A storage supplied by the
  // OnRequestStorage handler provides it along with the known remote managers; without a storage a
  // random one is made, which then differs from run to run.
  if (Identifier().isEmpty()) {
    std::unique_ptr<TTetheringCustomStorage> storage;
    if (OnRequestStorage) OnRequestStorage(this, storage);
    QString identifier;
    if (storage) {
      identifier = storage->LoadManagerGUID();
      QStringList lines;
      storage->LoadRemoteManagersGUIDs(lines);
      std::lock_guard guard(trustLock_);
      knownManagers_ = lines;
      storage_ = std::move(storage);
    } else {
      identifier = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    }
    std::lock_guard guard(settingsLock_);
    identifier_ = identifier;
  }
  TTetheringAdapter* added = adapter.get();
  {
    std::lock_guard guard(adaptersLock_);
    for (const auto& existing : adapters_)
      if (existing.get() == added) return;
    // The adapter learns its manager before it is listed and before it may start listening, so
    // that it can reach the manager from its first command on.
    added->SetManager(this);
    adapters_.push_back(std::move(adapter));
  }
  // An adapter added while the manager is enabled starts at once, since SetEnabled has already
  // passed over the list. If it fails it stays in the list and only the error is reported.
  if (Enabled() && !added->StartListening() && OnError)
    OnError(this, added, TTetheringError::InitAdapterError);
}

void TTetheringManager::RemoveAdapter(TTetheringAdapter* adapter) {
  // Keeps the adapter alive after it has left the list, until the three record lists have been
  // cleared of it.
  std::unique_ptr<TTetheringAdapter> removed;
  {
    std::lock_guard guard(adaptersLock_);
    const auto it = std::find_if(adapters_.begin(), adapters_.end(),
                                 [adapter](const auto& a) { return a.get() == adapter; });
    if (it == adapters_.end()) return;
    removed = std::move(*it);
    adapters_.erase(it);
  }
  // Records that name it must not reach a freed adapter.
  const auto forget = [adapter](TTetheringManagerInfoList& list) {
    // The records stay and only lose their adapter. PairManager, UnPairManager, DiscoverProfiles
    // and SendNotification take a null Adapter to mean that the remote cannot be reached, and
    // return without doing anything.
    for (TTetheringManagerInfo& info : list)
      if (info.Adapter == adapter) info.Adapter = nullptr;
  };
  {
    std::lock_guard guard(remoteManagersLock_);
    forget(remoteManagers_);
  }
  {
    std::lock_guard guard(pairedLock_);
    forget(pairedManagers_);
  }
  {
    std::lock_guard guard(autoManagersLock_);
    forget(remoteAutoManagers_);
  }
  removed.reset();
}

// ---- profiles ------------------------------------------------------------------------

void TTetheringManager::RegisterProfile(TTetheringProfile* profile) {
  if (RegisteredProfiles().contains(profile)) return;
  // Runs before the profile is listed, so the first registration brings the adapters, and with
  // them the manager's identifier, into being.
  CreateAdapters();
  std::lock_guard guard(profilesLock_);
  registeredProfiles_ << profile;
}

void TTetheringManager::UnRegisterProfile(TTetheringProfile* profile) {
  std::lock_guard guard(profilesLock_);
  registeredProfiles_.removeAll(profile);
}

TTetheringProfile* TTetheringManager::FindRegisteredProfile(const QString& profileId) const {
  for (TTetheringProfile* profile : RegisteredProfiles())
    if (profile->Identifier() == profileId) return profile;
  return nullptr;
}

// Gathers the distinct non-empty groups and texts in order of registration, the filter an
// auto-connect sends out. Profiles with groups "G", "" and "G" give the single group "G".
std::pair<QStringList, QStringList> TTetheringManager::CollectProfileFilters() const {
  QStringList groups;
  QStringList texts;
  for (TTetheringProfile* profile : RegisteredProfiles()) {
    const QString group = profile->Group();
    const QString text = profile->Text();
    if (!group.isEmpty() && !groups.contains(group)) groups << group;
    if (!text.isEmpty() && !texts.contains(text)) texts << text;
  }
  return {groups, texts};
}

// One match is enough, by group or by text. An empty group or text does not match even if the
// filter contains an empty entry, and two empty filter lists give false, so a caller that wants
// "no filter" to mean "all" must test for that first.
bool TTetheringManager::MatchesProfileFilter(const QStringList& groups,
                                             const QStringList& texts) const {
  for (TTetheringProfile* profile : RegisteredProfiles()) {
    const QString group = profile->Group();
    const QString text = profile->Text();
    if ((!group.isEmpty() && groups.contains(group)) || (!text.isEmpty() && texts.contains(text)))
      return true;
  }
  return false;
}

void TTetheringManager::removeManagerFromProfiles(const QString& identifier) {
  const QList<TTetheringProfile*> profiles = RegisteredProfiles();
  for (auto it = profiles.rbegin(); it != profiles.rend(); ++it)
    (*it)->RemoveManagerProfiles(identifier);
}

// ---- discovery -----------------------------------------------------------------------

void TTetheringManager::checkEnabled() const {
  if (!Enabled())
    throw ETetheringException(QStringLiteral("Manager %1 is disabled").arg(Identifier()));
}

void TTetheringManager::startDiscovery(int timeout, const QStringList& targets,
                                       const QStringList& groups, const QStringList& texts) {
  checkEnabled();
  // A negative timeout is replaced inside the loop, so each adapter gets its own default rather
  // than one value shared by all.
  for (TTetheringAdapter* adapter : Adapters())
    adapter->StartManagersDiscovery(timeout < 0 ? adapter->GetDefaultTimeout() : timeout, targets,
                                    groups, texts);
}

void TTetheringManager::DiscoverManagers(int timeout, const QString& target) {
  // Targets are separated by ";" and empty parts are dropped: "a;;b" gives "a" and "b", and an
  // empty text gives an empty list.
  startDiscovery(timeout, target.split(u';', Qt::SkipEmptyParts), {}, {});
}

void TTetheringManager::DiscoverManagers(const QString& target) { DiscoverManagers(-1, target); }

void TTetheringManager::DiscoverManagers(int timeout, const QStringList& targets) {
  startDiscovery(timeout, targets, {}, {});
}

void TTetheringManager::DiscoverManagersFiltered(const QStringList& profileGroups,
                                                 const QStringList& profileTexts, int timeout,
                                                 const QStringList& targets) {
  startDiscovery(timeout, targets, profileGroups, profileTexts);
}

void TTetheringManager::CancelDiscoverManagers() {
  for (TTetheringAdapter* adapter : Adapters()) adapter->CancelManagersDiscovery();
}

void TTetheringManager::DiscoverProfiles(const TTetheringManagerInfo& remote, int timeout) {
  if (remote.Adapter != nullptr) remote.Adapter->StartProfilesDiscovery(remote, timeout);
}

void TTetheringManager::CancelDiscoverProfiles(const TTetheringManagerInfo& remote) {
  if (remote.Adapter != nullptr) remote.Adapter->CancelProfilesDiscovery(remote);
}

void TTetheringManager::AutoConnect(int timeout, const QStringList& targets) {
  const auto [groups, texts] = CollectProfileFilters();
  for (TTetheringAdapter* adapter : Adapters())
    adapter->StartManagersAutoConnect(timeout < 0 ? adapter->GetDefaultTimeout() : timeout, targets,
                                      groups, texts);
}

void TTetheringManager::DoNewManager(const TTetheringManagerInfo& info) {
  mlog::remoteInfo("Found new RemoteManager " + info.ManagerIdentifier + "|" + info.ManagerName +
                   "|" + info.ManagerText);
  // The event reports the record as it now stands in the list, so for a manager already known the
  // handler gets the merged data and not just what the last reply contained.
  TTetheringManagerInfo result = info;
  {
    std::lock_guard guard(remoteManagersLock_);
    const int at = IndexOfManager(remoteManagers_, info.ManagerIdentifier);
    if (at < 0) {
      remoteManagers_ << info;
    } else {
      remoteManagers_[at] = MergeManagerInfo(remoteManagers_[at], info);
      result = remoteManagers_[at];
    }
  }
  // The handler is copied here, so a queued event still calls the one that was set when it was
  // raised, even if it is replaced before the main thread gets to it.
  if (const TManagerEvent event = OnNewManager)
    raiseEvent([this, event, result] { event(this, result); });
}

void TTetheringManager::mergeRemoteManagers(const TTetheringManagerInfoList& list) {
  std::lock_guard guard(remoteManagersLock_);
  for (const TTetheringManagerInfo& info : list) {
    const int at = IndexOfManager(remoteManagers_, info.ManagerIdentifier);
    if (at < 0) {
      mlog::remoteInfo("Register new RemoteManager " + info.ManagerIdentifier + "|" +
                       info.ManagerName + "|" + info.ManagerText);
      remoteManagers_ << info;
    } else {
      remoteManagers_[at] = MergeManagerInfo(remoteManagers_[at], info);
    }
  }
}

// The handler receives the managers of this discovery run only; RemoteManagers() returns the
// accumulated list.
void TTetheringManager::DoEndManagersDiscovery(const TTetheringManagerInfoList& list) {
  mergeRemoteManagers(list);
  if (const TManagerListEvent event = OnEndManagersDiscovery)
    raiseEvent([this, event, list] { event(this, list); });
}

void TTetheringManager::endAutoConnect() {
  autoConnect_ = false;
  if (const TNotifyEvent event = OnEndAutoConnect) raiseEvent([this, event] { event(this); });
}

void TTetheringManager::RemoveAutoConnectManager(const QString& identifier) {
  bool empty = false;
  {
    std::lock_guard guard(autoManagersLock_);
    const int at = IndexOfManager(remoteAutoManagers_, identifier);
    if (at < 0) return;
    remoteAutoManagers_.removeAt(at);
    // Removal and the test for emptiness share one lock, so when several managers drop out at the
    // same time only the call that removed the last one ends the auto-connect.
    empty = remoteAutoManagers_.isEmpty();
  }
  if (empty && autoConnect_.load()) endAutoConnect();
}

void TTetheringManager::DoEndAutoConnectDiscover(const TTetheringManagerInfoList* list) {
  // A null list is ignored without an event, whereas an empty one means that nobody was found and
  // ends the auto-connect.
  if (list == nullptr) return;
  if (list->isEmpty()) {
    endAutoConnect();
    return;
  }
  mergeRemoteManagers(*list);
  {
    std::lock_guard guard(autoManagersLock_);
    for (const TTetheringManagerInfo& info : *list)
      if (IndexOfManager(remoteAutoManagers_, info.ManagerIdentifier) < 0) remoteAutoManagers_ << info;
  }
  // Set before the first pairing, because the profile lists that follow a pairing are used for
  // connecting only while this flag is on.
  autoConnect_ = true;
  for (qsizetype i = 0; i < list->size(); ++i) {
    try {
      PairManager((*list)[i]);
    } catch (const std::exception& e) {
      mlog::remoteInfo(QString("AutoConnect: ") + e.what());
      {
        std::lock_guard guard(autoManagersLock_);
        const int at = IndexOfManager(remoteAutoManagers_, (*list)[i].ManagerIdentifier);
        if (at >= 0) remoteAutoManagers_.removeAt(at);
      }
      if (i == list->size() - 1) endAutoConnect();
    }
  }
}

void TTetheringManager::mergeRemoteProfiles(const TTetheringProfileInfoList& list) {
  std::lock_guard guard(remoteProfilesLock_);
  for (const TTetheringProfileInfo& info : list) {
    // A profile is identified by manager and profile identifier together. A known one is replaced,
    // not merged, and moves to the end of the list, so the list holds at most one record for each
    // pair.
    for (qsizetype i = 0; i < remoteProfiles_.size(); ++i) {
      if (remoteProfiles_[i].ManagerIdentifier == info.ManagerIdentifier &&
          remoteProfiles_[i].ProfileIdentifier == info.ProfileIdentifier) {
        remoteProfiles_.removeAt(i);
        break;
      }
    }
    remoteProfiles_ << info;
  }
}

void TTetheringManager::DoEndProfilesDiscovery(const TTetheringProfileInfoList* list) {
  const TProfileListEvent event = OnEndProfilesDiscovery;
  // Null stands for "no list arrived", as when the end-of-profiles timer runs out; the handler
  // then gets an empty list.
  if (list == nullptr) {
    if (event) raiseEvent([this, event] { event(this, {}); });
    return;
  }
  mergeRemoteProfiles(*list);
  if (autoConnect_.load() && !list->isEmpty()) {
    bool present = false;
    bool empty = false;
    {
      std::lock_guard guard(autoManagersLock_);
      // The first entry's manager stands for the whole list. If it is still awaited it is taken
      // off, so a second list from the same manager does not connect the profiles again.
      const int at = IndexOfManager(remoteAutoManagers_, list->first().ManagerIdentifier);
      present = at >= 0;
      if (present) remoteAutoManagers_.removeAt(at);
      empty = remoteAutoManagers_.isEmpty();
    }
    if (present) {
      for (TTetheringProfile* profile : RegisteredProfiles()) {
        const QString group = profile->Group();
        // Profiles without a group are left out; otherwise they would connect to every remote
        // profile that has no group either.
        if (group.isEmpty()) continue;
        for (const TTetheringProfileInfo& remote : *list)
          if (remote.ProfileGroup == group) profile->Connect(remote);
      }
      // Comes after the connections, so the end is announced once the last awaited manager's
      // profiles have been handled. During an auto-connect a non-empty list does not reach
      // OnEndProfilesDiscovery.
      if (empty) endAutoConnect();
    }
    return;
  }
  if (event) raiseEvent([this, event, copy = *list] { event(this, copy); });
}

// ---- pairing -------------------------------------------------------------------------

TTetheringManagerInfo TTetheringManager::pairedManager(const QString& identifier) const {
  // Returns a copy, or a default record when the manager is not paired; callers detect that by its
  // empty identifier or its null adapter.
  std::lock_guard guard(pairedLock_);
  const int at = IndexOfManager(pairedManagers_, identifier);
  return at < 0 ? TTetheringManagerInfo{} : pairedManagers_[at];
}

bool TTetheringManager::removePaired(const QString& identifier) {
  std::lock_guard guard(pairedLock_);
  const int at = IndexOfManager(pairedManagers_, identifier);
  if (at < 0) return false;
  pairedManagers_.removeAt(at);
  return true;
}

void TTetheringManager::PairManager(const TTetheringManagerInfo& remote, int timeout) {
  if (!pairedManager(remote.ManagerIdentifier).ManagerIdentifier.isEmpty()) return;
  if (remote.Adapter == nullptr) return;
  // A negative timeout leaves the choice to the adapter's overload without one.
  if (timeout < 0)
    remote.Adapter->PairManager(remote);
  else
    remote.Adapter->PairManager(remote, timeout);
}

void TTetheringManager::pairedResult(const TTetheringManagerInfo& info, const TManagerEvent& event) {
  {
    std::lock_guard guard(pairedLock_);
    // Added only when missing, so a repeated pairing keeps the record already there, adapter and
    // connection string included.
    if (IndexOfManager(pairedManagers_, info.ManagerIdentifier) < 0) pairedManagers_ << info;
  }
  // Both pairing directions ask for the remote's profiles here, after the pairing is recorded. An
  // auto-connect depends on this step, as the reply is what makes it connect the profiles.
  DiscoverProfiles(info, kProfilesDiscoveryTimeoutMs);
  if (event) raiseEvent([this, event, info] { event(this, info); });
}

void TTetheringManager::DoPairedFromLocal(const TTetheringManagerInfo& info) {
  pairedResult(info, OnPairedFromLocal);
}

void TTetheringManager::DoPairedToRemote(const TTetheringManagerInfo& info) {
  pairedResult(info, OnPairedToRemote);
}

void TTetheringManager::UnPairManager(const TTetheringManagerInfo& remote) {
  if (remote.Adapter == nullptr) return;
  // The adapter goes first; if it throws, the local records stay as they were. No event is raised
  // for an unpairing requested on this side, unlike in DoUnPairManager.
  remote.Adapter->UnPairManager(remote);
  removeManagerFromProfiles(remote.ManagerIdentifier);
  removePaired(remote.ManagerIdentifier);
  deleteKnownManager(remote.ManagerIdentifier);
}

void TTetheringManager::UnPairManager(const QString& remoteIdentifier) {
  // The argument is a copy of the list entry, so it stays valid when the entry is removed during
  // the call.
  UnPairManager(pairedManager(remoteIdentifier));
}

void TTetheringManager::DoUnPairManager(const TTetheringManagerInfo& info) {
  removeManagerFromProfiles(info.ManagerIdentifier);
  removePaired(info.ManagerIdentifier);
  deleteKnownManager(info.ManagerIdentifier);
  if (const TManagerEvent event = OnUnPairManager)
    raiseEvent([this, event, info] { event(this, info); });
}

void TTetheringManager::DoRemoteManagerShutdown(const QString& identifier) {
  // Collected under the locks and disconnected after: a profile's
  // disconnect may wait for the main thread, which may want these lists.
  TTetheringProfileInfoList gone;
  {
    std::lock_guard guard(pairedLock_);
    const int at = IndexOfManager(pairedManagers_, identifier);
    if (at >= 0) {
      {
        // Taken while pairedLock_ is held. Code that needs both locks must take them in this
        // order, or two threads could block each other.
        std::lock_guard profilesGuard(remoteProfilesLock_);
        // Runs backwards so that a removal shifts only entries already visited.
        for (qsizetype i = remoteProfiles_.size() - 1; i >= 0; --i) {
          if (remoteProfiles_[i].ManagerIdentifier != identifier) continue;
          gone << remoteProfiles_[i];
          remoteProfiles_.removeAt(i);
        }
      }
      // Only the pairing is dropped. deleteKnownManager is not called, so a shutdown, unlike an
      // unpairing, leaves the known managers alone.
      pairedManagers_.removeAt(at);
    }
  }
  const QList<TTetheringProfile*> profiles = RegisteredProfiles();
  for (const TTetheringProfileInfo& remote : gone)
    for (TTetheringProfile* profile : profiles) profile->Disconnect(remote);
  {
    std::lock_guard guard(remoteManagersLock_);
    const int at = IndexOfManager(remoteManagers_, identifier);
    if (at >= 0) remoteManagers_.removeAt(at);
  }
  if (const TIdentifierEvent event = OnRemoteManagerShutdown)
    raiseEvent([this, event, identifier] { event(this, identifier); });
}

// ---- notifications ---------------------------------------------------------------------

void TTetheringManager::DoRemoteNotification(const QString& profileId, const QString& notification,
                                             const QString& data) {
  // A notification for an identifier that no registered profile has is dropped.
  if (TTetheringProfile* profile = FindRegisteredProfile(profileId))
    profile->Notify(notification, data);
}

void TTetheringManager::SendNotification(const QString& managerId, const QString& profileId,
                                         const QString& notification, const QString& data) {
  const auto failed = [&](const QString& reason) {
    mlog::remoteInfo("SendNotification: " + reason);
    // Stays a default record when the profile is not in the list, so the error is reported either
    // way. DoCommError runs after the lock is released.
    TTetheringProfileInfo remote;
    {
      std::lock_guard guard(remoteProfilesLock_);
      for (const TTetheringProfileInfo& info : remoteProfiles_) {
        if (info.ManagerIdentifier == managerId && info.ProfileIdentifier == profileId) {
          remote = info;
          break;
        }
      }
    }
    DoCommError(remote);
  };
  // A foreign identifier goes through the adapter of its pairing, and without one nothing is sent
  // or reported. The manager's own identifier addresses the local profile and is sent through each
  // adapter to that adapter's own connection string.
  if (managerId != Identifier()) {
    const TTetheringManagerInfo paired = pairedManager(managerId);
    if (paired.Adapter == nullptr) return;
    try {
      paired.Adapter->SendNotification(paired, profileId, notification, data);
    } catch (const std::exception& e) {
      failed(QString::fromUtf8(e.what()));
    }
    return;
  }
  for (TTetheringAdapter* adapter : Adapters()) {
    TTetheringManagerInfo own;
    own.ConnectionString = adapter->AdapterConnectionString();
    own.ManagerAdapters = adapter->AdapterType();
    // Caught inside the loop, so one adapter's failure is reported and the others still send.
    try {
      adapter->SendNotification(own, profileId, notification, data);
    } catch (const std::exception& e) {
      failed(QString::fromUtf8(e.what()));
    }
  }
}

// The caller owns the timer; the manager keeps no reference to it.
std::unique_ptr<TTetheringAdapter::TThreadTimer> TTetheringManager::CreateTimer(
    unsigned timeoutMs, std::function<void()> onTimer) {
  return std::make_unique<TTetheringAdapter::TThreadTimer>(timeoutMs, std::move(onTimer));
}
