/*
 * Runs the discovery and pairing talk between tethering managers as a state machine with one
 * record per connection string. A command text is parsed in ProcessResponse and reaches dispatch,
 * which picks a handler from a table keyed by the connection's state and the command's name. The
 * handler updates the record, calls the adapter and either leaves its answer in the response or
 * sends it at once. Records, the profiles callback, password failures and the adapter signal have
 * a lock each; events to the adapter are raised with none of them held. The queue and the timers
 * serve the same thread object from other threads.
 */
#include "online/group/tether/tethering_comm_thread.h"

#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_log.h"
#include "online/group/tether/tethering_manager.h"
#include "foundation/mlog.h"

#include <algorithm>
#include <chrono>

QString PairingStateName(TPairingState state) {
  switch (state) {
    case TPairingState::Waiting: return QStringLiteral("Waiting");
    case TPairingState::WaitingPairResponse: return QStringLiteral("WaitingPairResponse");
    case TPairingState::Paired: return QStringLiteral("Paired");
    case TPairingState::WaitingPassword: return QStringLiteral("WaitingPassword");
  }
  return {};
}

// ---- queue -------------------------------------------------------------------------

void TCommandQueue::Enqueue(const QString& command) {
  {
    std::lock_guard guard(lock_);
    queue_.push_back(command);
  }
  // Notified after the lock is released, so that a woken waiter does not at once block on it.
  event_.notify_all();
}

// Never waits. An empty result stands for an empty queue, which fits ProcessResponse, where an
// empty command is ignored.
QString TCommandQueue::Dequeue() {
  std::lock_guard guard(lock_);
  if (queue_.empty()) return {};
  QString command = queue_.front();
  queue_.pop_front();
  return command;
}

int TCommandQueue::Count() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(queue_.size());
}

// Returns on a queued command, on Wake or after about 100 ms, and does not tell which, so the
// caller has to look at the queue and its own stop conditions. A Wake that came before the wait is
// remembered in woken_ and ends it at once.
void TCommandQueue::WaitCommand() {
  std::unique_lock lock(lock_);
  event_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !queue_.empty() || woken_; });
  // Consumed here, so that an old Wake does not cut short the next wait as well.
  woken_ = false;
}

void TCommandQueue::Wake() {
  {
    std::lock_guard guard(lock_);
    woken_ = true;
  }
  event_.notify_all();
}

// ---- thread ------------------------------------------------------------------------

TTetheringManagerCommunicationThread::TTetheringManagerCommunicationThread(
    TTetheringAdapter* adapter)
    : adapter_(adapter), clock_([] { return std::chrono::steady_clock::now(); }) {
  addDiscoveryRows();
  addPairingRows();
  addPairedRows();
}

TTetheringManagerCommunicationThread::~TTetheringManagerCommunicationThread() {
  Stop();
  // The records' timers are joined outside the lock their callbacks may take.
  std::map<QString, TNetworkInfo> records;
  {
    std::lock_guard guard(recordsLock_);
    records.swap(networkInfo_);
  }
}

// An unknown connection reads as Waiting and gets no record. The setters and WithNetworkInfo
// differ: they create the record on first use.
TPairingState TTetheringManagerCommunicationThread::PairingStateOf(const QString& connection) const {
  std::lock_guard guard(recordsLock_);
  const auto it = networkInfo_.find(connection);
  return it == networkInfo_.end() ? TPairingState::Waiting : it->second.State;
}

void TTetheringManagerCommunicationThread::SetState(const QString& connection,
                                                    TPairingState state) {
  QString leaving;  // the manager that leaves a pairing state
  {
    std::lock_guard guard(recordsLock_);
    TNetworkInfo& info = networkInfo_[connection];
    // Only a step from another state into Waiting counts as leaving. The identifier is copied
    // under the lock because the record may change once it is released.
    if (state == TPairingState::Waiting && info.State != TPairingState::Waiting)
      leaving = info.ManagerId;
    info.State = state;
  }
  // The manager is called with the records lock released, so that it can come back into this class
  // without blocking on it.
  TTetheringManager* manager = adapter_->Manager();
  if (!leaving.isEmpty() && manager != nullptr && manager->AutoConnectRunning())
    manager->RemoveAutoConnectManager(leaving);
}

void TTetheringManagerCommunicationThread::SetManagerId(const QString& connection,
                                                        const QString& identifier) {
  std::lock_guard guard(recordsLock_);
  networkInfo_[connection].ManagerId = identifier;
}

// f runs with the records lock held, so it should only touch the record and not call methods here
// that take the same lock. Callers work out values from the manager beforehand.
void TTetheringManagerCommunicationThread::WithNetworkInfo(
    const QString& connection, const std::function<void(TNetworkInfo&)>& f) {
  std::lock_guard guard(recordsLock_);
  f(networkInfo_[connection]);
}

bool TTetheringManagerCommunicationThread::HasNetworkInfo(const QString& connection) const {
  std::lock_guard guard(recordsLock_);
  return networkInfo_.count(connection) > 0;
}

// A linear search that gives the first match in the order of the connection strings. SetState
// leaves ManagerId in place on a return to Waiting, so a match does not prove that the connection
// is still paired.
QString TTetheringManagerCommunicationThread::FindNetworkInfoByManager(
    const QString& identifier) const {
  std::lock_guard guard(recordsLock_);
  for (const auto& [connection, info] : networkInfo_)
    if (info.ManagerId == identifier) return connection;
  return {};
}

// The new token replaces the one before it, so an answer computed from the earlier token no longer
// matches when it is checked.
QString TTetheringManagerCommunicationThread::NewPairingToken(const QString& connection) {
  const QString token = RandomText(kTetheringTokenLength);
  std::lock_guard guard(recordsLock_);
  networkInfo_[connection].RandomString = token;
  return token;
}

QString TTetheringManagerCommunicationThread::GetPairingToken(const QString& connection) const {
  std::lock_guard guard(recordsLock_);
  const auto it = networkInfo_.find(connection);
  return it == networkInfo_.end() ? QString() : it->second.RandomString;
}

QString TTetheringManagerCommunicationThread::TranslateConnectionString(const QString&) {
  return kTetheringEmptyToken;
}

// ---- end-of-profiles timers ---------------------------------------------------------

void TTetheringManagerCommunicationThread::StartEndProfilesTimer(const QString& connection,
                                                                 int timeout) {
  // Holds the replaced timer until the lock is released, because destroying it joins its thread. A
  // connection without a record is ignored and gets no timer.
  std::unique_ptr<TTetheringThreadTimer> old;
  {
    std::lock_guard guard(recordsLock_);
    const auto it = networkInfo_.find(connection);
    if (it == networkInfo_.end()) return;
    old = std::move(it->second.EndProfilesTimer);
    // A negative time-out becomes 0. Cast directly, -1 would turn into 4294967295 with a 32-bit
    // unsigned.
    it->second.EndProfilesTimer = std::make_unique<TTetheringThreadTimer>(
        static_cast<unsigned>(std::max(timeout, 0)), [this] {
          // Copied under its lock and called outside it, so that the callback may itself set
          // another one.
          TProfilesCallback notify;
          {
            std::lock_guard callbackGuard(callbackLock_);
            notify = notifyEndProfileDiscovery_;
          }
          // A null list means that the time ran out. An answer, even one without profiles, arrives
          // as a pointer to a list through deliverProfiles.
          if (notify) notify(nullptr);
        });
    it->second.EndProfilesTimer->Start();
  }
  old.reset();
}

// Leaves the cancelled timer in the record, so EndProfilesTimeout still finds one;
// StopEndProfilesTimer takes it out and destroys it.
void TTetheringManagerCommunicationThread::CancelEndProfilesTimer(const QString& connection) {
  std::lock_guard guard(recordsLock_);
  const auto it = networkInfo_.find(connection);
  if (it != networkInfo_.end() && it->second.EndProfilesTimer) it->second.EndProfilesTimer->Cancel();
}

void TTetheringManagerCommunicationThread::StopEndProfilesTimer(const QString& connection) {
  std::unique_ptr<TTetheringThreadTimer> old;
  {
    std::lock_guard guard(recordsLock_);
    const auto it = networkInfo_.find(connection);
    if (it != networkInfo_.end()) old = std::move(it->second.EndProfilesTimer);
  }
  old.reset();
}

bool TTetheringManagerCommunicationThread::IsEndProfilesTimerRunning(
    const QString& connection) const {
  std::lock_guard guard(recordsLock_);
  const auto it = networkInfo_.find(connection);
  return it != networkInfo_.end() && it->second.EndProfilesTimer &&
         it->second.EndProfilesTimer->Running();
}

// -1 means that there is no timer. It cannot be mistaken for a time-out, since negative ones were
// raised to 0 at the start.
int TTetheringManagerCommunicationThread::EndProfilesTimeout(const QString& connection) const {
  std::lock_guard guard(recordsLock_);
  const auto it = networkInfo_.find(connection);
  if (it == networkInfo_.end() || !it->second.EndProfilesTimer) return -1;
  return static_cast<int>(it->second.EndProfilesTimer->Timeout());
}

void TTetheringManagerCommunicationThread::SetNotifyEndProfileDiscovery(TProfilesCallback callback) {
  std::lock_guard guard(callbackLock_);
  notifyEndProfileDiscovery_ = std::move(callback);
}

// ---- sending ----------------------------------------------------------------------

QString TTetheringManagerCommunicationThread::CommandStr(const QString& command, int version,
                                                         const QStringList& params) const {
  // The command carries this adapter's own connection string; the receiver takes it in
  // ProcessResponse as the connection to look up and answer.
  return ManagerCommandToText(
      FillManagerCommand(command, adapter_->AdapterConnectionString(), version, params));
}

void TTetheringManagerCommunicationThread::SendCommand(const QString& connection,
                                                       const QString& data) {
  TTetheringManager* manager = adapter_->Manager();
  // Without an enabled manager the command is dropped silently; the caller gets no sign of it.
  if (manager == nullptr || !manager->Enabled()) return;
  DoSendCommand(connection, data);
}

void TTetheringManagerCommunicationThread::SignalAdapterSync() {
  {
    std::lock_guard guard(syncLock_);
    // Set under the lock that the waiter tests it under, so the signal cannot fall between its
    // test and its sleep. A wait that begins after the signal returns at once.
    adapterSync_ = true;
  }
  syncEvent_.notify_all();
}

bool TTetheringManagerCommunicationThread::WaitAdapterSync(int timeoutMs) {
  std::unique_lock lock(syncLock_);
  return syncEvent_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return adapterSync_; });
}

// ---- own identity -------------------------------------------------------------------

QString TTetheringManagerCommunicationThread::OwnId() const {
  const TTetheringManager* manager = adapter_->Manager();
  return manager != nullptr ? manager->Identifier() : QString();
}

QString TTetheringManagerCommunicationThread::OwnName() const {
  const TTetheringManager* manager = adapter_->Manager();
  return manager != nullptr ? manager->Name() : QString();
}

QString TTetheringManagerCommunicationThread::OwnText() const {
  const TTetheringManager* manager = adapter_->Manager();
  return manager != nullptr ? manager->Text() : QString();
}

int TTetheringManagerCommunicationThread::OwnVersion() const {
  const TTetheringManager* manager = adapter_->Manager();
  // Without a manager the version is 0, which then wins the agreement with a peer: min(3, 0) = 0.
  return manager != nullptr ? manager->Version() : 0;
}

QString TTetheringManagerCommunicationThread::AllowedAdaptersText() const {
  const TTetheringManager* manager = adapter_->Manager();
  return manager != nullptr ? manager->AllowedAdapters() : QString();
}

// ---- the state machine -----------------------------------------------------------------

void TTetheringManagerCommunicationThread::AddRow(TPairingState state, const QString& command,
                                                  TRow row) {
  // State and command together are the key; adding a row for a pair that is already there replaces
  // the earlier one.
  rows_[{state, command}] = std::move(row);
}

void TTetheringManagerCommunicationThread::Reply(TExchange& x, const QString& command,
                                                 int version, const QStringList& params) {
  // Only fills in the response. It goes out when the caller of ProcessResponse sends it, or
  // earlier through sendNow.
  x.response = CommandStr(command, version, params);
}

bool TTetheringManagerCommunicationThread::MatchesDiscoveryFilter(
    const TTetheringManagerCommand& cmd) const {
  // Only a query with exactly three parameters carries a filter; with another count it matches
  // without a look at the profiles.
  if (ParamCount(cmd) != 3) return true;
  const TTetheringManager* manager = adapter_->Manager();
  if (manager == nullptr) return false;
  // The empty token stands for a list without entries. Splitting it would give one entry holding
  // the token itself.
  const auto list = [](const QString& text) {
    return text == kTetheringEmptyToken ? QStringList() : SplitEscaped(text, u';');
  };
  // Params counts from 0 while x.p counts from 1, so these are the second and third parameters.
  return manager->MatchesProfileFilter(list(cmd.Params[1]), list(cmd.Params[2]));
}

void TTetheringManagerCommunicationThread::addDiscoveryRows() {
  const QString discover = QStringLiteral("TetheringDiscoverManagers");
  const QString discovered = QStringLiteral("TetheringServerDiscovered");

  AddRow(TPairingState::Waiting, discover, [this](TExchange& x) {
    // Both sides settle on the lower version: a peer with 5 and an own 3 give 3. It is recorded
    // even when the filter then leaves the query unanswered.
    const int version = std::min(x.cmd.Version, OwnVersion());
    WithNetworkInfo(x.connection, [&](TNetworkInfo& info) { info.ManagerVersion = version; });
    // A version 0 peer gets the short answer with three parameters, without the adapter list, and
    // no filter is applied to it.
    if (x.cmd.Version == 0) {
      Reply(x, QStringLiteral("TetheringServerDiscovered"), 0, {OwnId(), OwnName(), OwnText()});
    } else if (MatchesDiscoveryFilter(x.cmd)) {
      Reply(x, QStringLiteral("TetheringServerDiscovered"), OwnVersion(),
            {OwnId(), OwnName(), OwnText(), AllowedAdaptersText()});
    }
    return true;
  });
  // A paired connection answers without looking at the filter and keeps its agreed version.
  // Without this row the query would be unhandled and dispatch would end the pairing.
  AddRow(TPairingState::Paired, discover, [this](TExchange& x) {
    if (x.cmd.Version == 0)
      Reply(x, QStringLiteral("TetheringServerDiscovered"), 0, {OwnId(), OwnName(), OwnText()});
    else
      Reply(x, QStringLiteral("TetheringServerDiscovered"), OwnVersion(),
            {OwnId(), OwnName(), OwnText(), AllowedAdaptersText()});
    return true;
  });

  const auto recordDiscovered = [this](TExchange& x, bool agreeVersion) {
    // Three parameters come from a version 0 answer, four from one with the adapter list. An
    // announcement with our own identifier is refused, so that we do not list ourselves.
    if ((x.n() != 3 && x.n() != 4) || x.p(1) == OwnId()) return false;
    int version = x.version;
    if (agreeVersion) {
      version = std::min(x.cmd.Version, OwnVersion());
      WithNetworkInfo(x.connection, [&](TNetworkInfo& info) { info.ManagerVersion = version; });
    }
    // When the peer named no adapters, our own type stands in for the list, as the answer came in
    // over this adapter.
    adapter_->AddRemoteManager(x.p(1), x.p(2), version,
                               x.n() == 4 ? x.p(4) : adapter_->AdapterType(), x.connection, x.p(3));
    return true;
  };
  AddRow(TPairingState::Waiting, discovered,
         [recordDiscovered](TExchange& x) { return recordDiscovered(x, true); });
  AddRow(TPairingState::Paired, discovered,
         [recordDiscovered](TExchange& x) { return recordDiscovered(x, false); });
}

void TTetheringManagerCommunicationThread::ProcessResponse(const QString& command,
                                                           QString& connection,
                                                           QString& response) {
  // Returning here leaves both outputs as they were. An invalid command further down has already
  // cleared the response but does not touch the connection.
  if (Terminated() || command.isEmpty()) return;
  response.clear();
  const TTetheringManagerCommand cmd = ParseManagerCommand(command);
  if (!cmd.ValidCommand) return;
  connection = cmd.ConnectionString;
  ProcessCommand(cmd, connection, response);
}

void TTetheringManagerCommunicationThread::ProcessCommand(const TTetheringManagerCommand& cmd,
                                                          QString& connection,
                                                          QString& response) {
  if (Terminated()) return;
  // The state and version given here are placeholders; dispatch fills them from the record before
  // a handler runs.
  TExchange x{cmd, connection, response, TPairingState::Waiting, 0};
  dispatch(x, 0);
}

// Handles one command in at most two passes. Only the pass at depth 0 may start another, so a
// handler that asks again or refuses twice cannot loop.
void TTetheringManagerCommunicationThread::dispatch(TExchange& x, int depth) {
  // Takes a snapshot, creating the record for a new connection. A handler's SetState does not
  // alter x.state, so after the handler it still names the state the command met.
  WithNetworkInfo(x.connection, [&](TNetworkInfo& info) {
    x.state = info.State;
    x.version = info.ManagerVersion;
  });
  TTetheringLog::Trace(TTetheringLogItem::Adapter,
                       QStringLiteral("In(%1): %2: %3: %4 -> %5")
                           .arg(x.connection, QString::number(x.version), OwnText(),
                                PairingStateName(x.state), x.cmd.CommandText));
  const auto row = rows_.find({x.state, x.cmd.CommandText});
  const bool handled = row != rows_.end() && row->second(x);
  // The handler has changed the record and wants the same command handled in the new state, as
  // with a pair request on a paired connection.
  if (handled && x.again && depth == 0) {
    x.again = false;
    dispatch(x, depth + 1);
    return;
  }
  if (!handled) {
    // Anything else: Waiting ignores it; a pairing in progress falls back
    // to Waiting; a paired connection falls back and handles it anew.
    if (x.state != TPairingState::Waiting) SetState(x.connection, TPairingState::Waiting);
    // Tests the snapshot, so it still sees Paired although the record was just set to Waiting.
    // Example: TetheringPassword has no row for Paired, so the connection drops to Waiting; the
    // second pass finds no row there either and the command ends without an answer.
    if (x.state == TPairingState::Paired && depth == 0) {
      dispatch(x, depth + 1);
      return;
    }
  }
  TTetheringLog::Trace(TTetheringLogItem::Adapter,
                       QStringLiteral("Out(%1): state: %2; Resp: <%3>")
                           .arg(x.connection, PairingStateName(PairingStateOf(x.connection)),
                                x.response));
}

// ---- pairing -------------------------------------------------------------------------

void TTetheringManagerCommunicationThread::SetClock(TClock clock) {
  // Takes the failures lock because the clock is read under it, both when a failure is noted and
  // when failures expire.
  std::lock_guard guard(failuresLock_);
  clock_ = std::move(clock);
}

namespace {
// Gives the part before the first '$', or the whole string if there is none: "host$port" gives
// "host". Failures are counted by it, so a change of what follows the '$' does not start a new
// count.
QString tetherHostOfConnection(const QString& connection) { return connection.section(u'$', 0, 0); }
}  // namespace

bool TTetheringManagerCommunicationThread::passwordLockedOut(const QString& connection) {
  std::lock_guard guard(failuresLock_);
  const auto it = passwordFailures_.find(tetherHostOfConnection(connection));
  if (it == passwordFailures_.end()) return false;
  // Failures are appended in time order, so expired ones sit at the front and the loop may stop at
  // the first recent one. With a limit of 3, say, and failures at 0, 10 and 20 s, the host is free
  // again once the one from 0 s has aged by kPasswordLockout.
  const auto now = clock_();
  while (!it->second.empty() && now - it->second.front() >= kPasswordLockout) it->second.pop_front();
  return static_cast<int>(it->second.size()) >= kPasswordFailureLimit;
}

// Does not drop expired entries itself; the TetheringPassword row calls passwordLockedOut first,
// which does.
void TTetheringManagerCommunicationThread::notePasswordFailure(const QString& connection) {
  const QString host = tetherHostOfConnection(connection);
  std::lock_guard guard(failuresLock_);
  auto& failures = passwordFailures_[host];
  failures.push_back(clock_());
  if (static_cast<int>(failures.size()) >= kPasswordFailureLimit)
    mlog::remoteInfo("Pairing: " + QString::number(failures.size()) + " wrong passwords from " +
                     host + "; its passwords go unanswered for " +
                     QString::number(kPasswordLockout.count()) + " s");
}

// Used where the acceptance has to go out before the adapter's paired event, whose handlers may
// send commands of their own.
void TTetheringManagerCommunicationThread::sendNow(TExchange& x) {
  SendCommand(x.connection, x.response);
  TTetheringLog::Trace(TTetheringLogItem::Adapter,
                       QStringLiteral("Send(%1): state: %2; Resp: <%3>")
                           .arg(x.connection, PairingStateName(PairingStateOf(x.connection)),
                                x.response));
  // Cleared so that the caller of ProcessResponse does not send the same answer a second time.
  x.response.clear();
}

// Decides which adapter answers when two managers share several, so that one request sent over
// each of them is not accepted more than once. Our own order counts, not the remote one: with own
// "X|Y|Z" and remote "Z|Y", X is not shared and Y is the first that is, so the result is true only
// on the Y adapter. Without a common entry it is false.
bool TTetheringManagerCommunicationThread::IsFirstCommonAdapter(const QString& remoteAdapters) const {
  const QStringList own = AllowedAdaptersText().split(u'|', Qt::SkipEmptyParts);
  const QString type = adapter_->AdapterType();
  // Equal lists need no search: the first entry is the first common one. Two empty lists have none
  // and give false.
  if (remoteAdapters == own.join(u'|')) return !own.isEmpty() && own.first() == type;
  const QStringList remote = remoteAdapters.split(u'|');
  for (const QString& candidate : own)
    if (remote.contains(candidate)) return candidate == type;
  return false;
}

// Answers a pair request in one of two ways: without an own password it pairs at once, otherwise
// it asks for proof and waits. A request with four parameters names no adapters and is taken as it
// is; one with five is taken only on the first common adapter. False leaves the connection in
// Waiting without an answer.
bool TTetheringManagerCommunicationThread::answerPairRequest(TExchange& x) {
  if (!(x.n() == 4 || (x.n() == 5 && IsFirstCommonAdapter(x.p(5))))) return false;
  const int version = std::min(x.cmd.Version, OwnVersion());
  WithNetworkInfo(x.connection, [&](TNetworkInfo& info) { info.ManagerVersion = version; });
  const TTetheringManager* manager = adapter_->Manager();
  const QString password = manager != nullptr ? manager->Password() : QString();
  if (password.isEmpty()) {
    Reply(x, QStringLiteral("TetheringPairAccepted"), version,
          {OwnId(), OwnName(), OwnText(), kTetheringEmptyToken});
    // The record is Paired before the acceptance goes out, so a command that the peer sends
    // straight after it meets the Paired rows.
    SetState(x.connection, TPairingState::Paired);
    SetManagerId(x.connection, x.p(1));
    sendNow(x);
    adapter_->DoPairedFromLocal(x.p(1), x.p(2), version, x.connection, x.p(3));
    return true;
  }
  // The trust store's lines are "identifier=digest".
  const QStringList trusted = adapter_->KnownManagers();
  // The '=' belongs to the comparison: without it the identifier "ab" would also match the line
  // "abc=...".
  const bool known = std::any_of(trusted.cbegin(), trusted.cend(), [&](const QString& line) {
    return line.startsWith(x.p(1) + u'=');
  });
  // A known requester is asked for its stored token, another one for the password. Both replies
  // carry a fresh token for the peer's digest, and the WaitingPassword state has a row for either
  // kind of answer.
  const QString reply =
      known ? QStringLiteral("TetheringPairingToken") : QStringLiteral("TetheringRequestPassword");
  Reply(x, reply, version, {OwnId(), NewPairingToken(x.connection)});
  SetState(x.connection, TPairingState::WaitingPassword);
  return true;
}

void TTetheringManagerCommunicationThread::unpairRequester(TExchange& x) {
  TTetheringManagerInfo info;
  info.ManagerIdentifier = x.p(1);
  info.ManagerName = x.p(2);
  info.ManagerText = x.p(3);
  info.Version = x.version;
  info.ConnectionString = x.connection;
  info.ManagerAdapters = adapter_->AdapterType();
  info.Adapter = adapter_;
  // Set before the adapter is told, so that its handlers already see the connection as not paired.
  // This also takes the manager out of a running auto-connect.
  SetState(x.connection, TPairingState::Waiting);
  adapter_->DoUnPairManager(info);
}

void TTetheringManagerCommunicationThread::deliverProfiles(const QString& listText) {
  TTetheringProfileInfoList list;
  for (const QString& text : ProfileListTexts(listText)) list << ProfileInfoFromText(text);
  TProfilesCallback notify;
  {
    std::lock_guard guard(callbackLock_);
    notify = notifyEndProfileDiscovery_;
  }
  // The list is local to this call, so a callback that needs it later has to copy it.
  if (notify) notify(&list);
}

void TTetheringManagerCommunicationThread::addPairingRows() {
  using S = TPairingState;
  AddRow(S::Waiting, QStringLiteral("TetheringRequestPair"),
         [this](TExchange& x) { return answerPairRequest(x); });

  // The side that asked to pair.
  const auto answerPasswordRequest = [this](TExchange& x) {
    // The password itself is not sent, only the hash of the password joined with the peer's token.
    // The digest comes first here, so the identifier is the second parameter, unlike in the other
    // pairing commands.
    const QString password = adapter_->DoRequestManagerPassword(x.p(1));
    Reply(x, QStringLiteral("TetheringPassword"), x.version,
          {HashText(password + x.p(2)), OwnId(), OwnName(), OwnText()});
  };
  AddRow(S::WaitingPairResponse, QStringLiteral("TetheringPairingToken"),
         [this, answerPasswordRequest](TExchange& x) {
           if (x.n() != 2) return false;
           // An empty digest means that we hold no usable token for this manager, although it
           // knows us; the password is sent instead. The state stays WaitingPairResponse, because
           // the verdict is still to come.
           const QString digest = adapter_->GetKnownManagerDigest(x.p(1), x.p(2));
           if (digest.isEmpty())
             answerPasswordRequest(x);
           else
             Reply(x, QStringLiteral("TetheringGeneratedToken"), x.version,
                   {OwnId(), OwnName(), OwnText(), digest});
           return true;
         });
  AddRow(S::WaitingPairResponse, QStringLiteral("TetheringRequestPassword"),
         [answerPasswordRequest](TExchange& x) {
           if (x.n() != 2) return false;
           answerPasswordRequest(x);
           return true;
         });
  AddRow(S::WaitingPairResponse, QStringLiteral("TetheringPairDenied"), [this](TExchange& x) {
    if (x.n() != 1) return false;
    adapter_->DoAuthErrorFromRemote(x.p(1));
    SetState(x.connection, S::Waiting);
    return true;
  });
  AddRow(S::WaitingPairResponse, QStringLiteral("TetheringPairAccepted"), [this](TExchange& x) {
    if (x.n() != 4) return false;
    SetState(x.connection, S::Paired);
    SetManagerId(x.connection, x.p(1));
    // The fourth parameter is the token for later pairings. It is the empty token when the other
    // side issued none, which happens when it has no password or accepted a stored token.
    adapter_->StoreKnownManagerFromTempPassword(x.p(1), x.p(4));
    adapter_->DoPairedToRemote(x.p(1), x.p(2), x.version, x.connection, x.p(3));
    return true;
  });

  // The side that was asked.
  AddRow(S::WaitingPassword, QStringLiteral("TetheringPassword"), [this](TExchange& x) {
    // A wrong parameter count is unhandled, so dispatch puts the connection back to Waiting and
    // the peer has to ask anew.
    if (x.n() != 4) return false;
    if (passwordLockedOut(x.connection)) {
      mlog::remoteInfo("Pairing: password from " + tetherHostOfConnection(x.connection) +
                       " ignored (too many wrong ones)");
      return true;  // no answer; the record stays WaitingPassword
    }
    if (adapter_->CheckPasswordDigest(x.p(1), GetPairingToken(x.connection))) {
      // Replaces the challenge only after it was checked. The new token is both sent and stored,
      // so that the two sides share it for the next pairing.
      const QString token = NewPairingToken(x.connection);
      Reply(x, QStringLiteral("TetheringPairAccepted"), x.version,
            {OwnId(), OwnName(), OwnText(), token});
      adapter_->StoreKnownManager(x.p(2), token);
      SetState(x.connection, S::Paired);
      SetManagerId(x.connection, x.p(2));
      sendNow(x);
      adapter_->DoPairedFromLocal(x.p(2), x.p(3), x.version, x.connection, x.p(4));
    } else {
      notePasswordFailure(x.connection);
      // Left in the response for the caller to send, not sent here. Back in Waiting, a further
      // password is ignored until a new TetheringRequestPair has brought a new token.
      Reply(x, QStringLiteral("TetheringPairDenied"), x.version, {OwnId()});
      SetState(x.connection, S::Waiting);
      SetManagerId(x.connection, x.p(2));
      adapter_->DoAuthErrorFromLocal(x.p(2));
    }
    return true;
  });
  AddRow(S::WaitingPassword, QStringLiteral("TetheringGeneratedToken"), [this](TExchange& x) {
    if (x.n() != 4) return false;
    // The check uses the token issued with the request. On a mismatch the record stays in
    // WaitingPassword, so the peer can still answer with the password.
    if (!adapter_->CheckKnownManagerDigest(x.p(1), GetPairingToken(x.connection), x.p(4)))
      return true;  // a wrong token gets no answer at all
    // The empty token tells the peer that no new one was issued; our stored entry is not changed
    // here.
    Reply(x, QStringLiteral("TetheringPairAccepted"), x.version,
          {OwnId(), OwnName(), OwnText(), kTetheringEmptyToken});
    SetState(x.connection, S::Paired);
    SetManagerId(x.connection, x.p(1));
    sendNow(x);
    adapter_->DoPairedFromLocal(x.p(1), x.p(2), x.version, x.connection, x.p(3));
    return true;
  });
}

void TTetheringManagerCommunicationThread::addPairedRows() {
  using S = TPairingState;
  AddRow(S::Paired, QStringLiteral("TetheringDiscoverProfiles"), [this](TExchange& x) {
    // The whole list travels in one command, with the end mark appended as its close.
    Reply(x, QStringLiteral("TetheringBeginProfiles"), x.version,
          {adapter_->GetProfilesText() + kTetheringEndProfiles});
    return true;
  });
  AddRow(S::Paired, QStringLiteral("TetheringNotification"), [this](TExchange& x) {
    if (x.n() != 3) return false;
    adapter_->DoRemoteNotification(x.p(1), x.p(2), x.p(3));
    return true;
  });
  AddRow(S::Paired, QStringLiteral("TetheringBeginProfiles"), [this](TExchange& x) {
    // Read before the stop, which removes the timer from the record; afterwards the answer would
    // be false for a list that came in time too.
    const bool waited = IsEndProfilesTimerRunning(x.connection);
    StopEndProfilesTimer(x.connection);
    // A list that arrives after its time-out or cancellation is dropped.
    if (waited) deliverProfiles(x.n() >= 1 ? x.p(1) : kTetheringEndProfiles);
    return true;
  });
  AddRow(S::Paired, QStringLiteral("TetheringRequestUnPair"), [this](TExchange& x) {
    if (x.n() != 3) return false;
    unpairRequester(x);
    return true;
  });
  AddRow(S::Paired, QStringLiteral("TetheringRequestPair"), [this](TExchange& x) {
    // With fewer than four parameters the pairing still ends: dispatch falls back to Waiting,
    // where the request is refused as well.
    if (x.n() < 4) return false;
    unpairRequester(x);
    // The old pairing is gone and the record is in Waiting, so the second pass finds the row for a
    // new request and answers this one there.
    x.again = true;
    return true;
  });
}
