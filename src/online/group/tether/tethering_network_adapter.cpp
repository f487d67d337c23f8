/*
 * Runs a manager's network channel: it opens a TCP and a datagram server on a shared port, then
 * trades pairing and discovery commands with other managers. Datagrams enter through
 * DoOnReceiveData and TCP data through DoTCPExecute; both only queue entries of connection plus
 * command. The communication thread drains that queue in commandLoop, lets ProcessResponse act on
 * a command, and sends an answer back through a cached TCP client. The adapter classes create the
 * fitting thread and reach it through networkThread() for discovery and shutdown notices. The
 * adapter's connection string is shared state: it starts with a placeholder host and is replaced
 * once the own announcement is heard back.
 */
#include "online/group/tether/tethering_network_adapter.h"

#include "foundation/mlog.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_log.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <thread>

namespace {

QString hostOf(const QString& connection) { return connection.section(u'$', 0, 0); }

// Whether host is an address of one of this machine's interfaces.
bool isOwnInterfaceAddress(const QString& host) {
  // QHostAddress only parses literal addresses and does no name lookup, so a host name ends up
  // null here and counts as foreign.
  const QHostAddress address(host);
  if (address.isNull()) return false;
  if (address.isLoopback()) return true;
  for (const QHostAddress& own : QNetworkInterface::allAddresses())
    if (own.isEqual(address, QHostAddress::TolerantConversion)) return true;
  return false;
}

// Stands in the connection field of a queue entry to mark a server error instead of a command. The
// UDP thread's OnUDPException handler spells out the same text by hand, so the two must change
// together. A datagram entry can't be mistaken for it, since CombineConnection puts a "$" in its
// connection.
const QString kUdpExceptionMarker = QString(3, QChar(27)) + "Exception";

}  // namespace

void RegisterNetworkAdapters() {
  // The names registered here are the same strings the classes return from AdapterType(); keep
  // both in step.
  TTetheringAdapters::RegisterAdapter([] { return std::make_unique<TTetheringNetworkAdapterV4_UDP>(); },
                                      QStringLiteral("Network"));
  TTetheringAdapters::RegisterAdapter(
      [] { return std::make_unique<TTetheringNetworkAdapterMulticast_V4>(); },
      QStringLiteral("Network_V4"));
  TTetheringAdapters::RegisterAdapter(
      [] { return std::make_unique<TTetheringNetworkAdapterMulticast_V6>(); },
      QStringLiteral("Network_V6"));
}

QString CombineConnection(const QString& a, const QString& b) {
  const qsizetype dollar = b.indexOf(u'$');
  return hostOf(a) + "$" + (dollar < 0 ? QString() : b.mid(dollar + 1));
}

// ---- communication thread -------------------------------------------------------------

TTetheringNetworkManagerCommunicationThread::TTetheringNetworkManagerCommunicationThread(
    TTetheringAdapter* adapter, TIPVersionPeer ipVersion, const QString& bindToAddress)
    : TTetheringManagerCommunicationThread(adapter),
      ipVersion_(ipVersion),
      serverComm_(std::make_unique<TTetheringNetworkServerComm>(ipVersion)) {
  serverComm_->OnExecute = [this](TTetheringCustomComm* comm) { DoTCPExecute(comm); };
  // Binding to one address fixes which address peers see, so the subnet table stays empty then. An
  // empty table also switches off the MULTIHOMED handling in learnOwnAddress and DoSendCommand.
  if (bindToAddress.isEmpty()) {
    const QList<TIPv4Subnet> subnets = TTetheringNetworkSettings::IPv4Subnets();
    // Only a host on several subnets needs to tell its peers apart.
    if (subnets.size() >= 2) subnetTable_ = subnets;
  }
}

TTetheringNetworkManagerCommunicationThread::~TTetheringNetworkManagerCommunicationThread() {
  // The thread is stopped before the cached clients are destroyed, because clientComm_ points into
  // that map and DoSendCommand uses it.
  Stop();
  std::lock_guard guard(clientLock_);
  clientConnections_.clear();
}

bool TTetheringNetworkManagerCommunicationThread::IsListening() { return serverComm_->Active(); }

// Returns a copy under the lock, since the adapter reads the port during discovery while the
// communication thread may be setting it.
QString TTetheringNetworkManagerCommunicationThread::Target() const {
  std::lock_guard guard(targetLock_);
  return target_;
}

void TTetheringNetworkManagerCommunicationThread::setTarget(const QString& target) {
  std::lock_guard guard(targetLock_);
  target_ = target;
}

// The port is stored before the server is tried, so Target() names the last port attempted even if
// the start fails. The overrides call this first and then start their datagram server on the same
// port.
bool TTetheringNetworkManagerCommunicationThread::StartListening(const QString& target) {
  setTarget(target);
  serverComm_->SetTarget(target);
  return serverComm_->StartServer();
}

void TTetheringNetworkManagerCommunicationThread::StopListening() { serverComm_->StopServer(); }

// Thread body: finds a port, publishes the provisional connection string, announces the manager,
// signals the adapter and then serves the queue until terminated. Exceptions that reach this level
// end the thread's work with the servers stopped and the error logged; failures of single commands
// are caught in commandLoop.
void TTetheringNetworkManagerCommunicationThread::Execute() {
  bool signalled = false;
  try {
    const int first = TTetheringNetworkSettings::FirstManagerPort();
    const int last = TTetheringNetworkSettings::LastManagerPort();
    // The port range is enforced by the break at the bottom, so the last port is still tried. If
    // 2020 is taken, the loop stops the servers and goes on to 2021.
    for (int port = first; !Terminated(); ++port) {
      mlog::remoteInfo("Start Listening for Port " + QString::number(port));
      if (StartListening(QString::number(port))) break;
      // A failed start can leave half the channel open, for example TCP running while the datagram
      // server could not start. Both are closed before the next port is tried.
      StopListening();
      if (port >= last) break;
    }
    // Reached without a listener when the whole range failed, and also when the thread was
    // terminated before a port opened.
    if (!IsListening()) throw ETetheringException(QStringLiteral("Error Opening Network Server"));
    // Must come before announce(): the echo of the announcement may replace this placeholder with
    // the learnt address, and setting it later could overwrite that.
    Adapter()->SetAdapterConnectionString(kTetheringEmptyToken + "$" + Target());
    announce();
    SignalAdapterSync();
    signalled = true;
    mlog::remoteInfo("Start with not Terminated-Loop");
    commandLoop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopListening();
  } catch (const std::exception& e) {
    // The adapter is signalled on failure too, unless that already happened, so a start that fails
    // early still reports back.
    if (!signalled) SignalAdapterSync();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopListening();
    mlog::remoteInfo(QString("TTetheringNetworkManagerCommunicationThread.Execute(2) ") + e.what());
    TTetheringLog::Trace(TTetheringLogItem::CommThread,
                         QStringLiteral("TTetheringNetworkManagerCommunicationThread.Execute(%1): %2")
                             .arg(Adapter()->AdapterType(), QString::fromUtf8(e.what())));
  }
}

void TTetheringNetworkManagerCommunicationThread::announce() {
  TTetheringManager* manager = Adapter()->Manager();
  if (manager == nullptr) return;
  const QString target = Target();
  // The four parameters are a fixed layout: learnOwnAddress compares the first with its own
  // identifier and reads the port from the fourth, and processNetworkCommand accepts the
  // announcement only with exactly four.
  const TTetheringManagerCommand command =
      FillManagerCommand(QStringLiteral("TetheringNewManager"), kTetheringEmptyToken + "$" + target,
                         manager->Version(),
                         {manager->Identifier(), manager->Name(), manager->Text(), target});
  // An announcement that cannot go out (no broadcast route) leaves the
  // manager listening: peers still find it by their own discovery.
  try {
    SendBroadcast(ManagerCommandToText(command), {});
  } catch (const std::exception& e) {
    mlog::remoteInfo(QString("Announcement not sent: ") + e.what());
  }
}

// Sleeps in WaitCommand, then empties the queue before waiting again. The try block sits inside
// the inner loop, so an exception costs only the entry being handled.
void TTetheringNetworkManagerCommunicationThread::commandLoop() {
  while (!Terminated()) {
    CommandQueue().WaitCommand();
    while (!Terminated() && CommandQueue().Count() > 0) {
      try {
        const QStringList entry = SplitEscaped(CommandQueue().Dequeue(), kTetheringFieldSeparator);
        if (entry.size() < 2) continue;
        if (entry[0] == kUdpExceptionMarker) {
          // An error entry never reaches ProcessResponse. It either restarts the servers or is
          // dropped.
          if (needsListenerRestart(entry[1])) {
            mlog::remoteInfo("Restarting the manager channel on port " + Target() + ": " + entry[1]);
            // The port is kept in a local so the restart reuses it; peers have already been told
            // this port. Both calls are virtual, so TCP and the datagram server are restarted
            // together.
            const QString target = Target();
            StopListening();
            StartListening(target);
          }
          continue;
        }
        QString connection = entry[0];
        QString response;
        // ProcessResponse rewrites connection to the address the peer listens on, so the answer
        // below goes there and not to the socket the command came from. An empty response means
        // there is nothing to send.
        ProcessResponse(entry[1], connection, response);
        if (!Terminated() && !response.isEmpty()) SendCommand(connection, response);
      } catch (const std::exception& e) {
        mlog::remoteInfo(QString("TTetheringNetworkManagerCommunicationThread.Execute(1) ") + e.what());
        TTetheringLog::Trace(TTetheringLogItem::CommThread,
                             QStringLiteral("TTetheringNetworkManagerCommunicationThread.Execute(%1): %2")
                                 .arg(Adapter()->AdapterType(), QString::fromUtf8(e.what())));
      }
    }
  }
}

// Turns one datagram into queue entries without acting on the commands, apart from learning the
// own address. Text that is not valid UTF-8 is dropped as a whole.
void TTetheringNetworkManagerCommunicationThread::DoOnReceiveData(const QString& connection,
                                                                  const QByteArray& data) {
  if (Terminated()) return;
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(data);
  if (decoder.hasError()) return;
  mlog::remoteInfo("DoOnReceiveData " + connection + "|" + text);
  TTetheringLog::Trace(TTetheringLogItem::CommThread, "DoOnReceiveData(" + connection + "): " + text);
  // Taken before the loop because learnOwnAddress may change the adapter's string midway. The echo
  // test below compares with both the old and the new value.
  const QString own = Adapter()->AdapterConnectionString();
  for (const QString& piece : SplitEscaped(text, kTetheringCommandTerminator)) {
    if (piece.isEmpty()) continue;
    TTetheringManagerCommand cmd = ParseManagerCommand(piece);
    // One invalid command discards the rest of the datagram; commands before it are already
    // queued.
    if (!cmd.ValidCommand) return;
    learnOwnAddress(connection, cmd);
    // Without a port there is nowhere to answer.
    if (!cmd.ConnectionString.contains(u'$')) continue;
    const QString reply = CombineConnection(connection, cmd.ConnectionString);
    if (reply == Adapter()->AdapterConnectionString() || reply == own)
      continue;  // our own words, heard back
    QString commandText = ManagerCommandToText(cmd);
    // The command is rebuilt from cmd because learnOwnAddress may have changed its connection
    // string. Cutting the closing terminator gives the entry the same form as those DoTCPExecute
    // queues.
    commandText.chop(1);
    const QString entry = JoinEscaped(kTetheringFieldSeparator, {reply, commandText});
    TTetheringLog::Trace(TTetheringLogItem::CommThread,
                         "DoOnReceiveData - Enqueue Command: \"" + entry + "\"");
    CommandQueue().Enqueue(entry);
  }
}

// Acts only on announcements whose host is still the placeholder. The adapter's own string changes
// only while it is empty or a placeholder, so an address once learnt is not replaced here.
void TTetheringNetworkManagerCommunicationThread::learnOwnAddress(const QString& source,
                                                                  TTetheringManagerCommand& cmd) {
  if (cmd.CommandText != QStringLiteral("TetheringNewManager") || ParamCount(cmd) < 4 ||
      !cmd.ConnectionString.startsWith(kTetheringEmptyToken))
    return;
  // A bare placeholder gets its port from the fourth parameter, so "EMPTYTOKEN" with "2021"
  // becomes "EMPTYTOKEN$2021". This applies to other managers' announcements too; otherwise the
  // caller would skip them for lacking a "$".
  if (cmd.ConnectionString == kTetheringEmptyToken)
    cmd.ConnectionString = kTetheringEmptyToken + "$" + cmd.Params[3];
  const QString own = Adapter()->AdapterConnectionString();
  const TTetheringManager* manager = Adapter()->Manager();
  if (!(own.isEmpty() || own.startsWith(kTetheringEmptyToken)) || manager == nullptr ||
      cmd.Params[0] != manager->Identifier())
    return;
  // Our identifier in a datagram from elsewhere is someone else's echo or a
  // forgery: only what this machine sent itself tells its address.
  const QString host = hostOf(source);
  if (!isOwnInterfaceAddress(host)) {
    mlog::remoteInfo("Own announcement from foreign address " + host + " ignored");
    return;
  }
  const QString learnt = (subnetTable_.isEmpty() ? host : QStringLiteral("MULTIHOMED")) + "$" + Target();
  Adapter()->SetAdapterConnectionString(learnt);
  cmd.ConnectionString = learnt;
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       "DoOnReceiveData Updating Connection string to: \"" + learnt + "\"");
}

// Collects bytes until the buffer ends in "~" and queues nothing before that, so a connection that
// breaks off leaves no partial command. The peer string is empty if comm is not a
// TTetheringNetworkComm.
void TTetheringNetworkManagerCommunicationThread::DoTCPExecute(TTetheringCustomComm* comm) {
  auto* link = dynamic_cast<TTetheringNetworkComm*>(comm);
  const QString peer = link != nullptr ? link->RemoteConnectionString() : QString();
  QByteArray buffer;
  int emptyReads = 0;
  while (!Terminated()) {
    const QByteArray chunk = comm->ReadData();
    if (chunk.isEmpty()) {
      // An empty read before any data ends the connection at once. After partial data, empty reads
      // are tolerated while the peer stays connected, and the 5001st in a row gives up; any
      // received chunk resets the count.
      if (buffer.isEmpty() || ++emptyReads > kMaxEmptyReads || !comm->Connected()) {
        if (!buffer.isEmpty())
          mlog::remoteInfo("TCP OnExecute: unfinished command from " + peer + " dropped");
        return;
      }
      continue;
    }
    emptyReads = 0;
    buffer += chunk;
    // Tested before the size limit, so a complete buffer is accepted even above 64 KiB. Only the
    // end counts: "a~b" keeps reading until a later chunk closes it.
    if (buffer.endsWith('~')) break;
    if (buffer.size() > kMaxTcpBuffer) {
      mlog::remoteInfo("TCP OnExecute: " + QString::number(buffer.size()) + " bytes from " + peer +
                       " without command end dropped");
      return;
    }
  }
  if (Terminated()) return;
  // Decoding waits for the whole buffer because a multi-byte character may be split between two
  // chunks.
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(buffer);
  if (decoder.hasError()) {
    mlog::remoteInfo("TCP OnExecute: data from " + peer + " is not UTF-8; dropped");
    return;
  }
  // One connection may carry several commands, which become separate entries in the order sent.
  // The peer's port is still the socket's here; ProcessResponse swaps in the listening port.
  for (const QString& piece : SplitEscaped(text, kTetheringCommandTerminator)) {
    if (piece.isEmpty()) continue;
    const QString entry = JoinEscaped(kTetheringFieldSeparator, {peer, piece});
    TTetheringLog::Trace(TTetheringLogItem::CommThread, "TCP OnExecute \"" + entry + "\"");
    CommandQueue().Enqueue(entry);
  }
}

// Only the error's text arrives through the queue, so the decision is a text match: the literal "#
// 57" or the system's own wording for ENOTCONN, read in the local encoding. Other errors leave the
// servers as they are.
bool TTetheringNetworkManagerCommunicationThread::needsListenerRestart(const QString& message) {
  return message.contains(QStringLiteral("# 57")) ||
         message.contains(QString::fromLocal8Bit(std::strerror(ENOTCONN)), Qt::CaseInsensitive);
}

// Compares hosts and ignores ports. It looks through the pairing records, the adapter's remote
// managers, and the manager's remote and paired lists; one match is enough, and an unknown
// identifier yields false.
bool TTetheringNetworkManagerCommunicationThread::shutdownFromRecordedAddress(
    const QString& identifier, const QString& connection) const {
  const QString host = hostOf(connection);
  const QString paired = FindNetworkInfoByManager(identifier);
  // The empty check matters: without it a missing record would have an empty host and match a
  // connection whose host is empty.
  if (!paired.isEmpty() && hostOf(paired) == host) return true;
  for (const TTetheringManagerInfo& info : Adapter()->RemoteManagers())
    if (info.ManagerIdentifier == identifier && hostOf(info.ConnectionString) == host) return true;
  if (const TTetheringManager* manager = Adapter()->Manager()) {
    for (const TTetheringManagerInfo& info : manager->RemoteManagers())
      if (info.ManagerIdentifier == identifier && hostOf(info.ConnectionString) == host) return true;
    for (const TTetheringManagerInfo& info : manager->PairedManagers())
      if (info.ManagerIdentifier == identifier && hostOf(info.ConnectionString) == host) return true;
  }
  return false;
}

// Returns true when the command is dealt with, which leaves the response empty and keeps
// ProcessCommand from seeing it. The decision depends on the pairing state passed in.
bool TTetheringNetworkManagerCommunicationThread::processNetworkCommand(
    const TTetheringManagerCommand& cmd, const QString& connection, TPairingState state) {
  const TTetheringManager* manager = Adapter()->Manager();
  const QString ownId = manager != nullptr ? manager->Identifier() : QString();
  // The identifier test keeps a manager from reporting itself as a new peer when its own
  // announcement gets this far.
  if (state == TPairingState::Waiting && cmd.CommandText == QStringLiteral("TetheringNewManager") &&
      ParamCount(cmd) == 4 && cmd.Params[0] != ownId) {
    WithNetworkInfo(connection, [&](TNetworkInfo& info) { info.ManagerVersion = cmd.Version; });
    TTetheringManagerInfo info;
    info.ManagerIdentifier = cmd.Params[0];
    info.ManagerName = cmd.Params[1];
    info.ManagerText = cmd.Params[2];
    info.Version = cmd.Version;
    info.ConnectionString = connection;
    info.ManagerAdapters = Adapter()->AdapterType();
    Adapter()->DoNewManager(info);
    return true;
  }
  const bool shutdown = cmd.CommandText == QStringLiteral("TetheringShutdown") && ParamCount(cmd) == 1;
  // In the Paired state a shutdown is taken up whatever identifier it names; in Waiting it must
  // not be the own one. In other states the command falls through to ProcessCommand.
  if (!shutdown || !(state == TPairingState::Paired ||
                     (state == TPairingState::Waiting && cmd.Params[0] != ownId)))
    return false;
  if (!shutdownFromRecordedAddress(cmd.Params[0], connection)) {
    mlog::remoteInfo("TetheringShutdown of " + cmd.Params[0] + " from " + hostOf(connection) +
                     " ignored: not that manager's address");
    // A refused shutdown still counts as handled, so the base state machine does not get to act on
    // it.
    return true;
  }
  // The state is reset only if a pairing record exists for this manager; the adapter is told of
  // the shutdown in either case.
  if (!FindNetworkInfoByManager(cmd.Params[0]).isEmpty()) SetState(connection, TPairingState::Waiting);
  Adapter()->DoRemoteManagerShutdown(cmd.Params[0]);
  return true;
}

// Handles one queued command: connection is both input and output, and response stays empty unless
// ProcessCommand fills it. An invalid command returns early, after the remote connection string
// has already been set.
void TTetheringNetworkManagerCommunicationThread::ProcessResponse(const QString& command,
                                                                  QString& connection,
                                                                  QString& response) {
  if (Terminated()) return;
  mlog::remoteInfo("Process response: " + command + " " + connection);
  Adapter()->SetRemoteAdapterConnectionString(connection);
  response.clear();
  const TTetheringManagerCommand cmd = ParseManagerCommand(command);
  if (!cmd.ValidCommand) return;
  const QString carried =
      cmd.ConnectionString.isEmpty() ? Adapter()->AdapterConnectionString() : cmd.ConnectionString;
  connection = CombineConnection(connection, carried);
  if (cmd.CommandText == QStringLiteral("TetheringDiscoverManagers") ||
      cmd.CommandText == QStringLiteral("TetheringRequestPair")) {
    // The lock covers only this block. It must be released before a reply is sent, because
    // DoSendCommand takes the same non-recursive mutex.
    std::lock_guard guard(clientLock_);
    lastConnection_.clear();  // the reply opens a fresh client
  }
  const TTetheringManager* manager = Adapter()->Manager();
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       "Net-In(" + connection + "): " + (manager ? manager->Text() : QString()) +
                           ": " + PairingStateName(PairingStateOf(connection)) + " -> " + command);
  if (!processNetworkCommand(cmd, connection, PairingStateOf(connection)))
    ProcessCommand(cmd, connection, response);
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       "Net-Out(" + connection + "): state: " +
                           PairingStateName(PairingStateOf(connection)) + "; Resp: " + response);
}

// Returns the client for connection, creating and connecting it when needed. The map owns the
// clients; clientComm_ is a borrowed pointer to the one in use, and lastConnection_ is its key or
// empty to force a new lookup.
TTetheringNetworkComm* TTetheringNetworkManagerCommunicationThread::GetClientConnection(
    const QString& connection) {
  if (connection != lastConnection_) {
    std::unique_ptr<TTetheringNetworkComm>& cached = clientConnections_[connection];
    if (!cached) cached = std::make_unique<TTetheringNetworkComm>(nullptr, connection, ipVersion_);
    clientComm_ = cached.get();
    lastConnection_ = connection;
  }
  if (!clientComm_->Connected()) clientComm_->Connect(connection, ReconnectTimeout());
  // Drops other clients that have lost their connection, so the map does not grow with departed
  // peers. The current one is spared even if connecting failed, because the caller still gets its
  // pointer and checks Connected().
  for (auto it = clientConnections_.begin(); it != clientConnections_.end();) {
    if (it->second.get() != clientComm_ && !it->second->Connected())
      it = clientConnections_.erase(it);
    else
      ++it;
  }
  return clientComm_;
}

void TTetheringNetworkManagerCommunicationThread::DoSendCommand(const QString& connection,
                                                                const QString& data) {
  if (data.isEmpty()) return;
  // Held through connecting and writing, so sends run one at a time and the sweep in
  // GetClientConnection cannot delete a client that is being written to.
  std::lock_guard guard(clientLock_);
  if (data.startsWith(QStringLiteral("TetheringRequestPair"))) lastConnection_.clear();
  TTetheringNetworkComm* comm = GetClientConnection(connection);
  QString text = data;
  if (!subnetTable_.isEmpty()) {
    // Each peer gets the address of the subnet it shares with this host.
    const quint32 destination = QHostAddress(hostOf(connection)).toIPv4Address();
    const TIPv4Subnet* match = &subnetTable_.first();
    for (qsizetype i = subnetTable_.size() - 1; i >= 1; --i) {
      if ((destination & subnetTable_[i].Mask) == subnetTable_[i].Subnet) {
        match = &subnetTable_[i];
        break;
      }
    }
    text.replace(QStringLiteral("|MULTIHOMED$"), "|" + match->Address + "$");
    text.replace(QStringLiteral(",MULTIHOMED$"), "," + match->Address + "$");
  }
  const QString noConnection = QStringLiteral("No available connections to %1").arg(connection);
  if (!comm->Connected()) {
    lastConnection_.clear();
    throw ETetheringException(noConnection);
  }
  try {
    comm->WriteData(text.toUtf8());
  } catch (const std::exception&) {
    // Clearing the key makes the next send look the client up again. Callers see the same
    // exception for a failed write as for a failed connect.
    lastConnection_.clear();
    throw ETetheringException(noConnection);
  }
}

// ---- UDP thread -------------------------------------------------------------------

TTetheringNetworkManagerCommunicationThread_UDP::TTetheringNetworkManagerCommunicationThread_UDP(
    TTetheringAdapter* adapter, TIPVersionPeer ipVersion, const QString& bindToAddress)
    : TTetheringNetworkManagerCommunicationThread(adapter, ipVersion, bindToAddress),
      serverCommUDP_(std::make_unique<TTetheringNetworkServerCommUDP>(ipVersion, bindToAddress)) {
  serverCommUDP_->OnUDPData = [this](const QString& connection, const QByteArray& data) {
    DoOnReceiveData(connection, data);
  };
  // The error is queued instead of handled here, so the restart happens in commandLoop and the
  // server is not stopped from inside its own callback.
  serverCommUDP_->OnUDPException = [this](const QString& message, const QString&) {
    CommandQueue().Enqueue(QString(3, QChar(27)) + "Exception|" + message);
  };
}

TTetheringNetworkManagerCommunicationThread_UDP::~TTetheringNetworkManagerCommunicationThread_UDP() {
  // Stop() is repeated in this destructor because the thread calls the virtual listening methods,
  // and the overrides here use serverCommUDP_. Waiting for the base destructor would be too late,
  // as that member is gone by then.
  Stop();
  serverCommUDP_->StopServer();
}

// Both servers must be up; Execute treats a port with only one of them as not opened.
bool TTetheringNetworkManagerCommunicationThread_UDP::IsListening() {
  return TTetheringNetworkManagerCommunicationThread::IsListening() && serverCommUDP_->Active();
}

// TCP goes first, and UDP is not started if it fails. If only UDP fails, TCP stays open and the
// caller has to call StopListening().
bool TTetheringNetworkManagerCommunicationThread_UDP::StartListening(const QString& target) {
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       QStringLiteral("TTetheringNetworkManagerCommunicationThread_UDP.StartListening"));
  const bool tcp = TTetheringNetworkManagerCommunicationThread::StartListening(target);
  serverCommUDP_->SetTarget(target);
  return tcp && serverCommUDP_->StartServer();
}

void TTetheringNetworkManagerCommunicationThread_UDP::StopListening() {
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       QStringLiteral("TTetheringNetworkManagerCommunicationThread_UDP.StopListening"));
  serverCommUDP_->StopServer();
  TTetheringNetworkManagerCommunicationThread::StopListening();
}

void TTetheringNetworkManagerCommunicationThread_UDP::SendBroadcast(const QString& data,
                                                                    const QString& host) {
  // Sends to the whole manager port range, because a peer may have settled on any port in it.
  serverCommUDP_->BroadcastData(data.toUtf8(), host, TTetheringNetworkSettings::FirstManagerPort(),
                                TTetheringNetworkSettings::LastManagerPort());
}

// ---- multicast thread ---------------------------------------------------------------

TTetheringNetworkManagerCommunicationThread_Multicast::
    TTetheringNetworkManagerCommunicationThread_Multicast(TTetheringAdapter* adapter,
                                                          TIPVersionPeer ipVersion,
                                                          const QString& bindToAddress)
    : TTetheringNetworkManagerCommunicationThread(adapter, ipVersion, bindToAddress) {
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       "Creating TTetheringNetworkManagerCommunicationThread_Multicast(" +
                           IPVersionName(ipVersion) + ")");
  serverCommMulticast_ = std::make_unique<TTetheringNetworkServerCommMulticast>(ipVersion);
  // Multicast data takes the same path as UDP datagrams. No error handler is set here, so this
  // class queues no restart entries.
  serverCommMulticast_->OnMulticastData = [this](const QString& connection, const QByteArray& data) {
    DoOnReceiveData(connection, data);
  };
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       "Created TTetheringNetworkManagerCommunicationThread_Multicast(" +
                           IPVersionName(ipVersion) + ")");
}

TTetheringNetworkManagerCommunicationThread_Multicast::
    ~TTetheringNetworkManagerCommunicationThread_Multicast() {
  // Stops the thread while serverCommMulticast_ and the overrides that use it still exist.
  Stop();
  serverCommMulticast_->StopServer();
}

bool TTetheringNetworkManagerCommunicationThread_Multicast::IsListening() {
  return TTetheringNetworkManagerCommunicationThread::IsListening() && serverCommMulticast_->Active();
}

bool TTetheringNetworkManagerCommunicationThread_Multicast::StartListening(const QString& target) {
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       QStringLiteral("TTetheringNetworkManagerCommunicationThread_Multicast.StartListening"));
  const bool tcp = TTetheringNetworkManagerCommunicationThread::StartListening(target);
  serverCommMulticast_->SetTarget(target);
  // The multicast server is started only if TCP has the port. A false result may leave TCP open,
  // which Execute clears with StopListening().
  const bool started = tcp && serverCommMulticast_->StartServer();
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       QStringLiteral("TTetheringNetworkManagerCommunicationThread_Multicast.StartListening: ") +
                           (started ? "True" : "False"));
  return started;
}

void TTetheringNetworkManagerCommunicationThread_Multicast::StopListening() {
  TTetheringLog::Trace(TTetheringLogItem::CommThread,
                       QStringLiteral("TTetheringNetworkManagerCommunicationThread_Multicast.StopListening"));
  serverCommMulticast_->StopServer();
  TTetheringNetworkManagerCommunicationThread::StopListening();
}

void TTetheringNetworkManagerCommunicationThread_Multicast::SendBroadcast(const QString& data,
                                                                          const QString& host) {
  // An empty host selects the default group. The full port range is covered because receivers may
  // listen on different ports.
  serverCommMulticast_->MulticastData(data.toUtf8(), host, TTetheringNetworkSettings::FirstManagerPort(),
                                      TTetheringNetworkSettings::LastManagerPort());
}

// ---- adapters -------------------------------------------------------------------------

TTetheringNetworkAdapterCommon::TTetheringNetworkAdapterCommon(TIPVersionPeer ipVersion)
    : ipVersion_(ipVersion) {}

TTetheringNetworkAdapterCommon::~TTetheringNetworkAdapterCommon() { Shutdown(); }

// The port argument is an offset from the first profile port: 3 gives "2043" with a base of 2040.
// The second argument is not used.
QString TTetheringNetworkAdapterCommon::GetTargetConnection(int port, int) const {
  return QString::number(port + TTetheringNetworkSettings::FirstProfilePort());
}

// The client is created without a connection string, so the caller supplies the destination when
// connecting.
std::unique_ptr<TTetheringCustomComm> TTetheringNetworkAdapterCommon::GetClientPeer(const QString&) {
  return std::make_unique<TTetheringNetworkComm>(nullptr, QString(), ipVersion_);
}

std::unique_ptr<TTetheringCustomServerComm> TTetheringNetworkAdapterCommon::GetServerPeer(
    const QString&) {
  return std::make_unique<TTetheringNetworkServerComm>(ipVersion_);
}

// Null when there is no thread or it is of another type, so callers test the result. The shared
// pointer keeps the thread object alive while a caller uses it.
std::shared_ptr<TTetheringNetworkManagerCommunicationThread>
TTetheringNetworkAdapterCommon::networkThread() const {
  return std::dynamic_pointer_cast<TTetheringNetworkManagerCommunicationThread>(CommThread());
}

void TTetheringNetworkAdapterCommon::BroadcastCommand(const QString& target,
                                                      const TTetheringManagerCommand& command) {
  const QString text = ManagerCommandToText(command);
  mlog::remoteInfo("BroadcastCommand " + text + "|" + target);
  // Without a running thread the command is dropped silently. Exceptions from sending pass through
  // to the caller.
  if (const auto thread = networkThread()) thread->SendBroadcast(text, target);
}

void TTetheringNetworkAdapterCommon::NotifyShutdown() {
  TTetheringManager* manager = Manager();
  if (manager == nullptr || !networkThread()) return;
  // A notice that cannot be sent is only logged, so that a network failure does not keep the
  // adapter from stopping.
  try {
    BroadcastCommand({}, FillManagerCommand(QStringLiteral("TetheringShutdown"),
                                            AdapterConnectionString(), manager->Version(),
                                            {manager->Identifier()}));
  } catch (const std::exception& e) {
    mlog::remoteInfo(QString("NotifyShutdown: ") + e.what());
  }
}

void TTetheringNetworkAdapterCommon::DoStopListening() {
  // The notice goes out through the communication thread, so it must be sent before the base class
  // stops listening.
  NotifyShutdown();
  TTetheringAdapter::DoStopListening();
}

bool TTetheringNetworkAdapterCommon::IsIPAddress(const QString& target) const {
  const QStringList parts = target.split(u'.');
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok || value < 0 || value > 255) return false;
  }
  return true;
}

bool TTetheringNetworkAdapterCommon::IsSubnetAddress(const QString& target) const {
  bool ok = false;
  // toInt also returns 0 for text that is no number, so ok has to be checked as well. Only the
  // last part is examined, and DoManagersDiscovery therefore asks IsIPAddress first.
  return target.section(u'.', -1).toInt(&ok) == 0 && ok;
}

void TTetheringNetworkAdapterCommon::BroadcastToSubnet(const QString& target,
                                                       const TTetheringManagerCommand& command) {
  const QString network = target.left(target.lastIndexOf(u'.') + 1);
  for (int host = 1; host <= 254; ++host) BroadcastCommand(network + QString::number(host), command);
}

void TTetheringNetworkAdapterCommon::DoManagersDiscovery(int, const QStringList& targets,
                                                         const QStringList& profileGroups,
                                                         const QStringList& profileTexts) {
  TTetheringManager* manager = Manager();
  const auto thread = networkThread();
  if (manager == nullptr || !thread) return;
  // The first parameter is the port this manager listens on.
  QStringList params{thread->Target()};
  if (!profileGroups.isEmpty() || !profileTexts.isEmpty()) {
    // Groups and texts are added as a pair or not at all. An empty list is sent as the placeholder
    // token so the other keeps its position.
    params << (profileGroups.isEmpty() ? kTetheringEmptyToken : JoinEscaped(u';', profileGroups));
    params << (profileTexts.isEmpty() ? kTetheringEmptyToken : JoinEscaped(u';', profileTexts));
  } else {
    mlog::remoteInfo(QStringLiteral("Won´t activate IP-Address-Patch in TTetheringNetworkAdapterCommon"));
  }
  const TTetheringManagerCommand command = FillManagerCommand(
      QStringLiteral("TetheringDiscoverManagers"), AdapterConnectionString(), manager->Version(), params);
  if (targets.isEmpty()) {
    BroadcastCommand({}, command);
    return;
  }
  for (const QString& target : targets) {
    // The subnet test comes first because a subnet address also passes IsIPAddress. These checks
    // are virtual: the IPv6 adapter accepts text with ":" as an address and never sweeps a subnet.
    if (IsIPAddress(target) && IsSubnetAddress(target)) {
      BroadcastToSubnet(target, command);
    } else if (IsIPAddress(target)) {
      BroadcastCommand(target, command);
    } else {
      try {
        BroadcastCommand(target, command);  // a name that may not resolve
      } catch (const ETetheringCommException& e) {
        // A name that fails is logged and the remaining targets are still tried.
        mlog::remoteInfo("DoManagersDiscovery " + target + ": " + e.message());
      }
    }
  }
}

TTetheringNetworkAdapterV4_UDP::TTetheringNetworkAdapterV4_UDP()
    : TTetheringNetworkAdapterCommon(TIPVersionPeer::IP_IPv4) {
  TTetheringLog::Trace(TTetheringLogItem::Adapter,
                       "Created TTetheringNetworkAdapterV4(" + IPVersionName(ipVersion_) + ")");
}

// Shutdown() is called at this level as well as in the base destructor, so it runs while this
// class's overrides are in place and must bear being called again.
TTetheringNetworkAdapterV4_UDP::~TTetheringNetworkAdapterV4_UDP() { Shutdown(); }

std::unique_ptr<TTetheringManagerCommunicationThread> TTetheringNetworkAdapterV4_UDP::CreateCommThread(
    const QString& bindAddress) {
  // The thread receives a plain pointer to this adapter and calls back through it, so the adapter
  // must outlive the thread's work.
  return std::make_unique<TTetheringNetworkManagerCommunicationThread_UDP>(this, ipVersion_,
                                                                           bindAddress);
}

TTetheringNetworkAdapterMulticast::TTetheringNetworkAdapterMulticast(TIPVersionPeer ipVersion)
    : TTetheringNetworkAdapterCommon(ipVersion) {
  TTetheringLog::Trace(TTetheringLogItem::Adapter,
                       "Created TTetheringNetworkAdapterMulticast(" + IPVersionName(ipVersion_) + ")");
}

TTetheringNetworkAdapterMulticast::~TTetheringNetworkAdapterMulticast() { Shutdown(); }

std::unique_ptr<TTetheringManagerCommunicationThread>
TTetheringNetworkAdapterMulticast::CreateCommThread(const QString& bindAddress) {
  // Both multicast adapters share this; only the IP version passed to the constructor differs.
  return std::make_unique<TTetheringNetworkManagerCommunicationThread_Multicast>(this, ipVersion_,
                                                                                 bindAddress);
}
