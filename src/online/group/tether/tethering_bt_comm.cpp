/*
 * Puts many logical servers behind one Bluetooth listening service and gives clients a framed link
 * to them. The first DoStartServer opens the listener; later ones only register a GUID with its
 * handlers. A client sends the GUID it wants, and the listener answers "ok" followed by either the
 * list of registered GUIDs or the GUID of a private service opened for that client, to which it
 * then connects. The handshake is bare text, while the list and all later data travel as a
 * four-byte length and the bytes. The listener state is shared by the whole process under one
 * lock.
 */
#include "online/group/tether/tethering_bt_comm.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_thread.h"

#include <QIODevice>
#include <QRandomGenerator>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <list>
#include <optional>
#include <thread>

const QUuid kTetheringBTBaseGUID(QStringLiteral("{00000000-62AA-0000-BBBF-BF3E3BBB1374}"));

namespace {

constexpr quint16 kListenerData2 = 0x62AA;
constexpr quint16 kRedirectedData2 = 0x62FF;
constexpr int kRedirectAttempts = 3;
constexpr int kRedirectPauseMs = 30;
// Also the longest time the listener keeps other clients waiting while a private service opens.
constexpr int kReadyWaitMs = 1500;
constexpr int kAcceptWaitMs = 1000;
// Twelve accepts of 1000 ms give the redirected client about 12 seconds to arrive.
constexpr int kRedirectedAcceptTries = 12;
const QByteArray kOk = "ok";
const QByteArray kNotFound = "not found";
const QByteArray kError = "error";
// Begins with "ok" as well, so a test for "ok" has to rule this text out.
const QByteArray kRedirectRead = "ok, redirected readed";

// The length is little-endian and counts the data alone: "ok" becomes 02 00 00 00 6F 6B.
QByteArray frame(const QByteArray& data) {
  QByteArray bytes(4, '\0');
  qToLittleEndian<qint32>(static_cast<qint32>(data.size()), bytes.data());
  return bytes + data;
}

QUuid withData2(const QUuid& guid, quint16 data2) {
  QUuid result = guid;
  result.data2 = data2;
  return result;
}

// A server asked for by its GUID: the handlers its connections get.
struct TRegisteredServer {
  QUuid guid;
  TTetheringTransforms transforms;
  TTetheringConnectionEvent onExecute;
  TTetheringConnectionEvent onConnect;
  TTetheringConnectionEvent onDisconnect;
  bool secured = false;
};

// The private service of one redirected client: it waits for that client
// (at most 12 accepts) and serves it on its own thread.
class TRedirectedServer : public TTetheringThread {
public:
  TRedirectedServer(const QUuid& guid, TRegisteredServer server)
      : guid_(guid), server_(std::move(server)) {}
  // Stopped here and not left to the base class, because Execute and WakeUp use members that are
  // gone once this destructor has run.
  ~TRedirectedServer() override { Stop(); }

  // False means that the service failed to open or that the time ran out; failed_ ends the wait
  // early in the first case.
  bool WaitReady(int ms) {
    std::unique_lock lock(lock_);
    readyEvent_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ready_ || failed_; });
    return ready_;
  }

protected:
  void Execute() override {
    std::unique_ptr<TBtServerSocket> socket;
    for (int attempt = 0; attempt < kRedirectAttempts && !socket && !Terminated(); ++attempt)
      socket = TBtRadio::Current().CreateServerSocket("Redirected_" + TetheringGUIDText(guid_),
                                                      guid_, server_.secured);
    {
      // The socket and the flags change together, so the waiter sees the outcome and WakeUp sees
      // the socket to close.
      std::lock_guard guard(lock_);
      socket_ = socket.get();
      ready_ = socket != nullptr;
      failed_ = socket == nullptr;
    }
    readyEvent_.notify_all();
    if (!socket) return;
    std::unique_ptr<TBtSocket> client;
    for (int i = 0; i < kRedirectedAcceptTries && !client && !Terminated(); ++i)
      client = socket->Accept(kAcceptWaitMs);
    if (client) serve(*client);
    {
      // Cleared before the socket is closed and destroyed, so that WakeUp on another thread cannot
      // reach a dead one.
      std::lock_guard guard(lock_);
      socket_ = nullptr;
    }
    socket->Close();
  }

  void WakeUp() override {
    std::lock_guard guard(lock_);
    if (socket_ != nullptr) socket_->Close();
  }

private:
  void serve(TBtSocket& client) {
    TTetheringBTComm link(&client, server_.secured);
    // Assigns only the transforms part of the link; its socket and buffer stay as they are.
    static_cast<TTetheringTransforms&>(link) = server_.transforms;
    if (server_.onConnect) server_.onConnect(&link);
    try {
      while (!Terminated() && client.Connected()) {
        // HasFrameData does the waiting, so a silent client does not make this loop spin, and the
        // end of the thread is noticed after each wait.
        if (!link.HasFrameData() || Terminated()) continue;
        // Whoever runs here has to read the frame. HasFrameData leaves the bytes in the buffer and
        // would report the same ones again, which is why the frame is read and dropped when there
        // is no handler.
        if (server_.onExecute)
          server_.onExecute(&link);
        else
          link.ReadData();  // nobody listens
      }
    } catch (const std::exception&) {
      // The connection ended.
    }
    // Also reached after an exception from the link or a handler. A thread that is being stopped
    // does not report the disconnect.
    if (!Terminated() && server_.onDisconnect) server_.onDisconnect(&link);
    client.Close();
  }

  QUuid guid_;
  TRegisteredServer server_;
  std::mutex lock_;
  std::condition_variable readyEvent_;
  bool ready_ = false;
  bool failed_ = false;
  TBtServerSocket* socket_ = nullptr;
};

class TBTListenerThread;

// The process-wide listener.
struct TBtShared {
  // Guards all the fields below and is not held while the listener thread is joined.
  std::mutex lock;
  QList<TRegisteredServer> registered;
  std::unique_ptr<TBtServerSocket> serverSocket;
  std::unique_ptr<TBTListenerThread> listener;
  QUuid listenerGUID;
  ~TBtShared();
  void release();
};

TBtShared& shared() {
  static TBtShared state;
  return state;
}

class TBTListenerThread : public TTetheringThread {
public:
  explicit TBTListenerThread(TBtServerSocket* socket) : socket_(socket) {}
  ~TBTListenerThread() override { Stop(); }

protected:
  void Execute() override {
    while (!Terminated()) {
      std::unique_ptr<TBtSocket> client = socket_->Accept(kAcceptWaitMs);
      if (!client) {
        prune();
        continue;
      }
      handle(*client);
    }
    redirected_.clear();  // each one ends and is joined
  }

  void WakeUp() override { socket_->Close(); }

private:
  // Idle: the finished redirected servers go, and the oldest when more than
  // two remain.
  void prune() {
    // At most one running server goes per idle pass: with four still running, two passes leave
    // two. Removing one runs its destructor, which stops it even while it serves a client.
    redirected_.remove_if([](const auto& server) { return server->Finished(); });
    if (redirected_.size() > 2) redirected_.pop_front();
  }

  void handle(TBtSocket& client) {
    QByteArray request;
    try {
      request = client.Receive(TTetheringBTComm::kReceiveWaitMs);
    } catch (const std::exception&) {
    }
    if (request.isEmpty()) {
      client.Close();
      return;
    }
    // The request is the bare GUID text without a length; text that is no GUID gives a null one.
    const QUuid wanted = QUuid::fromString(QString::fromUtf8(request));
    try {
      QUuid listenerGUID;
      std::optional<TRegisteredServer> server;
      QByteArray registeredList;
      {
        // The entry and the list are copied so that the slow sends and waits below run without the
        // lock, which servers need to start and stop.
        std::lock_guard guard(shared().lock);
        listenerGUID = shared().listenerGUID;
        for (const TRegisteredServer& entry : shared().registered) {
          registeredList += TetheringGUIDText(entry.guid).toUtf8() + "$";
          if (entry.guid == wanted) server = entry;
        }
      }
      // Asking for the listener's own GUID means asking for the list. The null check is needed
      // because listenerGUID is null itself after a release.
      if (!wanted.isNull() && wanted == listenerGUID) {
        client.Send(kOk);
        // Framed, unlike the "ok" before it, because the client takes it with ReadData.
        client.Send(frame(registeredList));
        waitOnce(client);
      } else if (!server) {
        client.Send(kNotFound);
        waitOnce(client);
      } else {
        // Sent before the private service opens, which may take up to 1500 ms, so the client
        // learns at once that its GUID is known.
        client.Send(kOk);
        // Each client gets a new random GUID. Data2 0x62FF is not among the values
        // IsTetheringBTGUID accepts, so the private service is not taken for a listener.
        QUuid guid = withData2(QUuid::createUuid(), kRedirectedData2);
        auto redirected = std::make_unique<TRedirectedServer>(guid, *server);
        redirected->Start();
        // The client connects as soon as it has the GUID, so the service must be open before the
        // GUID is sent.
        const bool ready = redirected->WaitReady(kReadyWaitMs);
        // Kept even when it did not open; prune drops it once it has finished.
        redirected_.push_back(std::move(redirected));
        client.Send(ready ? TetheringGUIDText(guid).toUtf8() : kError);
      }
    } catch (const std::exception& e) {
      mlog::remoteInfo(QString("TBTListenerThread: ") + e.what());
      try {
        client.Send(kError);
      } catch (const std::exception&) {
      }
    }
    client.Close();
  }

  // Gives the client time to take the answer before the link closes; what it sends, or whether it
  // sends at all, makes no difference.
  static void waitOnce(TBtSocket& client) {
    try {
      client.Receive(TTetheringBTComm::kReceiveWaitMs);
    } catch (const std::exception&) {
    }
  }

  // Borrowed: TBtShared owns the socket and has to keep it until this thread has ended.
  TBtServerSocket* socket_;
  // Touched by the listener thread alone while it runs, so it needs no lock.
  std::list<std::unique_ptr<TRedirectedServer>> redirected_;
};

TBtShared::~TBtShared() { release(); }

void TBtShared::release() {
  std::unique_ptr<TBTListenerThread> thread;
  std::unique_ptr<TBtServerSocket> socket;
  {
    // The thread is only moved out under the lock. Its handle method takes the same lock, so
    // joining it in here could wait for ever.
    std::lock_guard guard(lock);
    thread.swap(listener);
    socket.swap(serverSocket);
    registered.clear();
    listenerGUID = QUuid();
  }
  thread.reset();  // ends and joins it
  // Closed and freed after the join, because the thread uses this socket through a plain pointer.
  if (socket) socket->Close();
}

std::atomic<int> gServerNumber{0};

}  // namespace

bool IsTetheringBTGUID(const QUuid& guid) {
  QUuid probe = guid;
  probe.data1 = 0;
  probe.data3 = 0;
  const quint16 data2 = probe.data2;
  // Data2 is checked on its own and then replaced by 0x62AA, so that one comparison with the base
  // covers the remaining bytes: 0x62CC passes, 0x62FF does not.
  if (data2 != 0x62AA && data2 != 0x62BB && data2 != 0x62CC && data2 != 0x62DD) return false;
  return withData2(probe, kListenerData2) == kTetheringBTBaseGUID;
}

bool IsTetheringBTListenerGUID(const QUuid& guid) {
  return IsTetheringBTGUID(guid) && guid.data2 == kListenerData2;
}

QString TetheringGUIDText(const QUuid& guid) { return guid.toString(QUuid::WithBraces).toUpper(); }

// ---- link ---------------------------------------------------------------------------

TTetheringBTComm::TTetheringBTComm(TBtSocket* socket, bool secured) : socket_(socket) {
  Secured = secured;
}

// Only a socket made by connecting is owned; one handed to the constructor stays the caller's.
TTetheringBTComm::~TTetheringBTComm() { internalSocket_.reset(); }

bool TTetheringBTComm::DoConnect(const QString& target, int) {
  // A bad target (an accepted link has none) fails here, without the main
  // thread, which may be waiting for this one.
  if (!target.contains(u'$'))
    throw ETetheringCommException(
        QStringLiteral("Invalid Bluetooth Target format \"%1\", expected Device$GUID").arg(target));
  bool connected = false;
  // Connects run one at a time, on the main thread.
  TMainThread::synchronize([&] { connected = connectOnMainThread(target); });
  return connected;
}

// Takes one of three ways. A GUID outside the tethering kinds is connected to directly, a listener
// GUID keeps the handshake socket as the link, and another tethering GUID is asked for at the
// device's listeners and reached through the private service they name. False means no link.
bool TTetheringBTComm::connectOnMainThread(const QString& target) {
  const qsizetype dollar = target.indexOf(u'$');
  if (dollar < 0)
    throw ETetheringCommException(
        QStringLiteral("Invalid Bluetooth Target format \"%1\", expected Device$GUID").arg(target));
  const QString deviceText = target.left(dollar);
  const QUuid guid = QUuid::fromString(target.mid(dollar + 1));
  // The buffer's lock may be held by the reader that asked for this
  // reconnect: nothing here takes it.
  socket_ = nullptr;
  // From here on a failure leaves the link without a socket, so GetConnected reports false.
  internalSocket_.reset();
  TBtRadio& radio = TBtRadio::Current();
  std::optional<TBtPairedDevice> device;
  for (const TBtPairedDevice& paired : radio.LastPairedDevices()) {
    if (paired.Address.compare(deviceText, Qt::CaseInsensitive) == 0 ||
        paired.Name.compare(deviceText, Qt::CaseInsensitive) == 0) {
      device = paired;
      break;
    }
  }
  if (!device) return false;

  if (!IsTetheringBTGUID(guid)) {
    internalSocket_ = radio.CreateClientSocket(*device, guid, Secured);
    if (!internalSocket_ || !internalSocket_->Connect()) return false;
    socket_ = internalSocket_.get();
    return true;
  }
  if (guid.data2 == kListenerData2) {
    // The GUID is both the service to connect to and the one asked for, which makes the listener
    // send its list over this same socket.
    std::unique_ptr<TBtSocket> handshake;
    QByteArray rest;
    if (requestWithRetries(*device, guid, guid, handshake, rest) != QString::fromLatin1(kOk))
      return false;
    {
      std::lock_guard guard(restLock_);
      handshakeRest_ = rest;  // the listener's list may have come with its "ok"
    }
    internalSocket_ = std::move(handshake);
    socket_ = internalSocket_.get();
    return true;
  }
  std::unique_ptr<TBtSocket> redirected;
  for (const QUuid& service : device->Services) {
    if (!IsTetheringBTListenerGUID(service)) continue;
    std::unique_ptr<TBtSocket> handshake;
    QByteArray reply;  // what came with the "ok"
    // A listener that does not know the GUID or does not answer is passed over for the next one on
    // the device.
    if (requestWithRetries(*device, service, guid, handshake, reply) != QString::fromLatin1(kOk))
      continue;
    // The private GUID may have come along with the "ok"; otherwise up to three receives wait for
    // it, as the listener first has to open the service.
    for (int i = 0; i < 3 && reply.isEmpty(); ++i) {
      try {
        reply = handshake->Receive(kReceiveWaitMs);
      } catch (const std::exception&) {
        break;
      }
    }
    // The private service did not open in time; another listener may still have the GUID.
    if (reply == kError) continue;
    try {
      // The private GUID is already here, so a failed acknowledgement changes nothing.
      handshake->Send(kRedirectRead);
    } catch (const std::exception&) {
    }
    handshake->Close();
    const QUuid privateGUID = QUuid::fromString(QString::fromUtf8(reply));
    // An empty or unreadable reply ends the connect without trying further listeners.
    if (privateGUID.isNull()) return false;
    redirected = radio.CreateClientSocket(*device, privateGUID, Secured);
    break;
  }
  if (!redirected || !redirected->Connect()) return false;
  internalSocket_ = std::move(redirected);
  socket_ = internalSocket_.get();
  return true;
}

QString TTetheringBTComm::requestWithRetries(const TBtPairedDevice& device, const QUuid& service,
                                             const QUuid& wanted,
                                             std::unique_ptr<TBtSocket>& handshake,
                                             QByteArray& rest) {
  QString answer;
  // Only "retry" is repeated, up to three tries with 30 ms between them; "ok" and "not found" are
  // final. When the tries run out the caller gets "retry", which it treats like any answer other
  // than "ok".
  for (int attempt = 0; attempt < kRedirectAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kRedirectPauseMs));
    answer = RequestRedirect(device, service, wanted, handshake, rest);
    if (answer != QStringLiteral("retry")) break;
  }
  return answer;
}

QString TTetheringBTComm::RequestRedirect(const TBtPairedDevice& device, const QUuid& service,
                                          const QUuid& wanted,
                                          std::unique_ptr<TBtSocket>& handshake,
                                          QByteArray& rest) {
  // On "ok" the handshake socket is handed back open, with any extra bytes in rest; on any other
  // answer it is closed and null.
  rest.clear();
  handshake = TBtRadio::Current().CreateClientSocket(device, service, Secured);
  if (!handshake || !handshake->Connect()) {
    if (handshake) handshake->Close();
    handshake.reset();
    return QStringLiteral("retry");
  }
  QByteArray reply;
  try {
    handshake->Send(TetheringGUIDText(wanted).toUtf8());
    for (int i = 0; i < 2 && reply.isEmpty(); ++i) {
      try {
        reply = handshake->Receive(kReceiveWaitMs);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  // The next message may come in the same read as the "ok"; it is kept
  // for whoever reads next.
  if (reply.startsWith(kOk) && !reply.startsWith(kRedirectRead)) {
    // "ok{...}" leaves "{...}" here, and a bare "ok" leaves nothing.
    rest = reply.mid(kOk.size());
    return QString::fromLatin1(kOk);
  }
  handshake->Close();
  handshake.reset();
  return reply == kNotFound ? QString::fromLatin1(kNotFound) : QStringLiteral("retry");
}

void TTetheringBTComm::DoDisconnect() {
  if (socket_ != nullptr) socket_->Close();
  // Cleared first, as it may point to the socket that internalSocket_ is about to free.
  socket_ = nullptr;
  internalSocket_.reset();
}

bool TTetheringBTComm::GetConnected() { return socket_ != nullptr && socket_->Connected(); }

void TTetheringBTComm::noConnection() const {
  throw ETetheringCommException(QStringLiteral("No available connections to %1").arg(Target));
}

QByteArray TTetheringBTComm::receive(int waitMs) {
  {
    // This has its own lock, released before the socket is used: a reconnect from below stores a
    // new rest on the main thread while this reader still holds bufferLock_ and waits.
    std::lock_guard guard(restLock_);
    if (!handshakeRest_.isEmpty()) {
      QByteArray rest;
      rest.swap(handshakeRest_);
      return rest;
    }
  }
  try {
    if (socket_ == nullptr) throw ETetheringCommException(QStringLiteral("No socket"));
    return socket_->Receive(waitMs);
  } catch (const std::exception&) {
    // One reconnect and one more receive; a second failure goes to the caller. An empty result is
    // no failure, only nothing received.
    ReConnect();
    if (socket_ == nullptr) noConnection();
    return socket_->Receive(waitMs);
  }
}

void TTetheringBTComm::send(const QByteArray& data) {
  try {
    if (socket_ == nullptr) throw ETetheringCommException(QStringLiteral("No socket"));
    socket_->Send(data);
  } catch (const std::exception&) {
    // The whole block is sent again over the new connection, once; a second failure goes to the
    // caller.
    ReConnect();
    if (socket_ == nullptr) noConnection();
    socket_->Send(data);
  }
}

// Receives at most once, and only into an empty buffer. True means that some bytes are there,
// perhaps not a whole frame; they stay for DoReadData.
bool TTetheringBTComm::HasFrameData() {
  std::lock_guard guard(bufferLock_);
  if (internalBuffer_.isEmpty()) internalBuffer_ += receive(kReceiveWaitMs);
  return !internalBuffer_.isEmpty();
}

QByteArray TTetheringBTComm::DoReadData() {
  std::lock_guard guard(bufferLock_);
  if (internalBuffer_.isEmpty()) internalBuffer_ += receive(kReceiveWaitMs);
  if (internalBuffer_.isEmpty()) return {};
  int idle = 0;
  // Counts empty receives in a row. Arriving bytes set it back to zero, so a slow frame goes on
  // and only a silent peer ends the read.
  while (internalBuffer_.size() < 4 && idle < kMaxIdleReceives) {
    const QByteArray more = receive(kReceiveWaitMs);
    idle = more.isEmpty() ? idle + 1 : 0;
    internalBuffer_ += more;
  }
  if (internalBuffer_.size() < 4) {
    internalBuffer_.clear();
    return {};
  }
  const qint32 length = qFromLittleEndian<qint32>(internalBuffer_.constData());
  // A length of zero or less clears the buffer and gives an empty result, the same as when nothing
  // came.
  if (length <= 0) {
    internalBuffer_.clear();
    return {};
  }
  // The sum is made in qsizetype because 4 plus a length near 2147483647 would overflow 32 bits.
  while (internalBuffer_.size() < 4 + qsizetype(length) && idle < kMaxIdleReceives) {
    const QByteArray more = receive(kReceiveWaitMs);
    idle = more.isEmpty() ? idle + 1 : 0;
    internalBuffer_ += more;
  }
  if (internalBuffer_.size() < 4 + qsizetype(length)) {
    mlog::remoteInfo("Bluetooth frame of " + QString::number(length) + " bytes incomplete, dropped");
    internalBuffer_.clear();
    return {};
  }
  const QByteArray data = internalBuffer_.mid(4, length);
  // Bytes beyond this frame stay for the next read: with 10 bytes buffered and a length of 2, 6 go
  // and 4 remain.
  internalBuffer_.remove(0, 4 + qsizetype(length));
  return data;
}

void TTetheringBTComm::DoWriteData(const QByteArray& data) { send(frame(data)); }

// The whole frame is collected in memory before it is written out.
void TTetheringBTComm::DoReadStream(QIODevice& stream) { stream.write(DoReadData()); }

void TTetheringBTComm::DoWriteStream(QIODevice& stream) {
  // The stream is sent from its start wherever it stood, so it must be seekable. The length in
  // front covers all of it, and the blocks together form one frame that DoReadData can read.
  stream.seek(0);
  QByteArray first(4, '\0');
  qToLittleEndian<qint32>(static_cast<qint32>(stream.size()), first.data());
  // Four bytes fewer, so that the first block with its length is no larger than kBlockSize.
  const QByteArray head = stream.read(kBlockSize - 4);
  send(first + head);
  if (head.size() < kBlockSize - 4) return;
  // Blocks until one is short; an exact fit ends with an empty block.
  for (;;) {
    // A stream of 2 * kBlockSize - 4 bytes goes out as two full blocks and an empty one, which
    // adds nothing to the frame.
    const QByteArray block = stream.read(kBlockSize);
    send(block);
    if (block.size() < kBlockSize) return;
  }
}

// ---- listener ------------------------------------------------------------------------

TTetheringBTServerComm::TTetheringBTServerComm() : number_(++gServerNumber) {}

TTetheringBTServerComm::~TTetheringBTServerComm() { StopServer(); }

void TTetheringBTServerComm::SetTarget(const QString& value) {
  TTetheringCustomServerComm::SetTarget(value);
  // Text that is no GUID gives a null one here.
  targetGUID_ = QUuid::fromString(value);
}

QUuid TTetheringBTServerComm::ListenerGUID() {
  std::lock_guard guard(shared().lock);
  return shared().listenerGUID;
}

// Drops the registrations of all servers in the process; the next DoStartServer opens a new
// listener under a new GUID.
void TTetheringBTServerComm::ReleaseShared() { shared().release(); }

bool TTetheringBTServerComm::DoStartServer() {
  TBtShared& s = shared();
  // Held for the whole start, so that two servers starting together cannot open two listeners.
  std::lock_guard guard(s.lock);
  try {
    if (!s.listener) {
      QUuid guid = kTetheringBTBaseGUID;
      // The listener takes its number and its Secured setting from the server that starts first.
      // Clients still recognise it, since Data1 and Data3 are ignored in the check.
      guid.data1 = static_cast<uint>(number_);
      guid.data3 = static_cast<ushort>(QRandomGenerator::global()->bounded(65535));
      s.serverSocket =
          TBtRadio::Current().CreateServerSocket("BTServer_" + TetheringGUIDText(guid), guid, Secured);
      if (!s.serverSocket) {
        mlog::remoteInfo("Bluetooth: no listening service " + TetheringGUIDText(guid));
        return false;
      }
      s.listenerGUID = guid;
      s.listener = std::make_unique<TBTListenerThread>(s.serverSocket.get());
      s.listener->Start();
    }
    // A GUID that is already registered counts as started, and the earlier handlers stay in place.
    for (const TRegisteredServer& entry : s.registered)
      if (entry.guid == targetGUID_) return true;
    // Handlers and transforms are copied, so they must be set before the start.
    s.registered << TRegisteredServer{targetGUID_, *this, OnExecute, OnConnect, OnDisconnect, Secured};
    return true;
  } catch (const std::exception& e) {
    mlog::remoteInfo(QString("Bluetooth DoStartServer: ") + e.what());
    return false;
  }
}

void TTetheringBTServerComm::DoStopServer() {
  std::lock_guard guard(shared().lock);
  // Only the registration goes; the listener keeps running for other servers, even when none is
  // left.
  shared().registered.removeIf(
      [this](const TRegisteredServer& entry) { return entry.guid == targetGUID_; });
}
