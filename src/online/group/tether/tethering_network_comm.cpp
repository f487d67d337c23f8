/*
 * Carries tethering traffic over TCP, as a client that dials a target and as a listener that
 * accepts peers. Both use one link class on top of a byte stream: a client owns its stream and
 * socket thread, while an accepted link borrows the stream kept in the listener's table. The
 * listening socket lives on an I/O thread, and each accepted connection gets a further thread for
 * its events. Stopping raises a shared flag, closes the streams and then joins those threads.
 */
#include "online/group/tether/tethering_network_comm.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_log.h"

#include <QIODevice>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

TTetheringNetworkComm::TTetheringNetworkComm(TTetheringTcpStream* stream,
                                             const QString& remoteConnectionString,
                                             TIPVersionPeer /*ipVersion: the target's address decides*/)
    : stream_(stream), remoteConnectionString_(remoteConnectionString) {}

TTetheringNetworkComm::~TTetheringNetworkComm() {
  DoDisconnect();
  // The stream was built on clientIo_, so it goes before the thread it refers to.
  client_.reset();
  clientIo_.reset();
}

bool TTetheringNetworkComm::DoConnect(const QString& target, int timeout) {
  // Made once and kept for later connects. Having client_ is also what marks this as a client link
  // in GetConnected and DoDisconnect.
  if (!client_) {
    clientIo_ = std::make_unique<TTetheringIoThread>(QStringLiteral("TetheringTcpClient"));
    client_ = std::make_unique<TTetheringTcpStream>(*clientIo_);
  }
  const int connectTimeout = timeout == -1 ? kDefaultConnectTimeout : timeout;
  // Split at the first '$': "host$2020" gives "host" and 2020. A missing '$' throws, whereas a
  // port out of range only returns false.
  const qsizetype dollar = target.indexOf(u'$');
  if (dollar < 0)
    throw ETetheringCommException(
        QStringLiteral("Invalid Network Target format \"%1\", expected IP$Port").arg(target));
  const QString host = target.left(dollar);
  const int port = TStringUtils::strToInt(target.mid(dollar + 1));
  // Checked before the cast to quint16, which would turn 65536 into 0.
  if (port < 0 || port > 65535) return false;
  try {
    // A new target drops the old connection; the same target is dialled again only if its
    // connection is gone. Host and port are noted before dialling, so a repeat after a failed
    // attempt takes the second branch and tries again.
    if (host != clientHost_ || port != clientPort_) {
      if (client_->Connected()) client_->Close();
      clientHost_ = host;
      clientPort_ = static_cast<quint16>(port);
      client_->ConnectTo(host, clientPort_, connectTimeout);
    } else if (!client_->Connected()) {
      client_->ConnectTo(host, clientPort_, connectTimeout);
    }
    // Reached only if ConnectTo did not throw; the result is then read from the stream's actual
    // state.
    stream_ = client_.get();
    remoteConnectionString_ = target;
    return GetConnected();
  } catch (const std::exception&) {
    return false;
  }
}

void TTetheringNetworkComm::DoDisconnect() {
  // An accepted link has no client: closing it is its listener's business.
  if (client_) client_->Close();
}

bool TTetheringNetworkComm::GetConnected() {
  if (client_) return client_->Connected();
  return stream_ != nullptr && stream_->Connected();
}

QByteArray TTetheringNetworkComm::DoReadData() {
  if (stream_ == nullptr) return {};
  // An empty result stands both for no stream and for nothing arriving in time, so callers can't
  // tell the two apart.
  if (!stream_->WaitForData(kReadWaitMs)) return {};
  const QByteArray data = stream_->Read();
  TTetheringLog::Trace(TTetheringLogItem::Comm, "DoReadData(" + remoteConnectionString_ + "): \"" +
                                                    QString::fromUtf8(data) + "\"");
  return data;
}

void TTetheringNetworkComm::DoWriteData(const QByteArray& data) {
  if (stream_ == nullptr) return;
  TTetheringLog::Trace(TTetheringLogItem::Comm, "DoWriteData(" + remoteConnectionString_ +
                                                    "): \"" + QString::fromUtf8(data) + "\"");
  if (!stream_->Write(data))
    throw ETetheringCommException("Write to " + remoteConnectionString_ + " failed: " +
                                  stream_->ErrorString());
}

void TTetheringNetworkComm::DoWriteStream(QIODevice& stream) {
  if (stream_ == nullptr) return;
  // Rewound so that the whole device is sent, wherever its position was.
  stream.seek(0);
  const QByteArray content = stream.readAll();
  QByteArray frame(4, '\0');
  // 258 bytes of content give the prefix 00 00 01 02. Prefix and content go out in a single write.
  qToBigEndian<qint32>(static_cast<qint32>(content.size()), frame.data());
  if (!stream_->Write(frame + content))
    throw ETetheringCommException("Write to " + remoteConnectionString_ + " failed: " +
                                  stream_->ErrorString());
}

void TTetheringNetworkComm::DoReadStream(QIODevice& stream) {
  if (stream_ == nullptr) return;
  QByteArray header;
  if (!stream_->ReadExactly(4, header, kStreamWaitMs))
    throw ETetheringCommException("No stream from " + remoteConnectionString_);
  const qint32 size = qFromBigEndian<qint32>(header.constData());
  QByteArray content;
  // A length of 0 has no body to wait for; the device then gets an empty write.
  if (size > 0 && !stream_->ReadExactly(size, content, kStreamWaitMs))
    throw ETetheringCommException("Stream from " + remoteConnectionString_ + " incomplete");
  stream.write(content);
}

// ---- Listener ---------------------------------------------------------------------

TTetheringNetworkServerComm::TTetheringNetworkServerComm(TIPVersionPeer ipVersion)
    : ipVersion_(ipVersion),
      io_(std::make_unique<TTetheringIoThread>(QStringLiteral("TetheringTcpServer"))) {
  // The server is created on the I/O thread and emits its signals there, so accept() runs on that
  // thread too.
  io_->run([this] {
    server_ = new QTcpServer(io_->context());
    // Peers are on the local network: no proxy is ever asked for.
    server_->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(server_, &QTcpServer::newConnection, [this] { accept(); });
  });
}

TTetheringNetworkServerComm::~TTetheringNetworkServerComm() {
  StopServer();
  // The connection threads use links and streams held in contexts_, so they are ended before the
  // table is emptied. The I/O thread goes last because the streams refer to it.
  stopConnections();
  {
    std::lock_guard guard(contextsLock_);
    contexts_.clear();
  }
  io_.reset();
}

void TTetheringNetworkServerComm::SetTarget(const QString& value) {
  TTetheringCustomServerComm::SetTarget(value);
  // Only stored here; the port takes effect at the next DoStartServer.
  port_ = static_cast<quint16>(TStringUtils::strToInt(value));
}

quint16 TTetheringNetworkServerComm::ListeningPort() const {
  quint16 port = 0;
  io_->run([&] { port = server_->isListening() ? server_->serverPort() : 0; });
  return port;
}

bool TTetheringNetworkServerComm::DoStartServer() {
  bool ok = false;
  QString error;
  // Cleared before listening, or accept() would abort the first peers after an earlier stop.
  stopping_ = false;
  io_->run([&] {
    const QHostAddress any =
        ipVersion_ == TIPVersionPeer::IP_IPv4 ? QHostAddress::AnyIPv4 : QHostAddress::AnyIPv6;
    ok = server_->listen(any, port_);
    if (!ok) error = server_->errorString();
  });
  if (ok)
    mlog::remoteInfo("DoStartServer: successful");
  else
    mlog::remoteInfo("DoStartServer-Exception: " + error);
  return ok;
}

void TTetheringNetworkServerComm::DoStopServer() {
  // The listener closes first, so that no new peers come in while the existing connections are
  // ended.
  io_->run([this] { server_->close(); });
  stopConnections();
}

TTetheringNetworkComm* TTetheringNetworkServerComm::GetComm(QTcpSocket* connection) {
  std::lock_guard guard(contextsLock_);
  // The first lookup creates an empty entry. References to it stay valid while others are added,
  // as a std::map does not move its nodes.
  TConnection& entry = contexts_[connection];
  if (!entry.link) {
    if (!entry.stream) entry.stream = std::make_unique<TTetheringTcpStream>(*io_, connection);
    const QString connectionString =
        entry.stream->PeerAddress() + "$" + QString::number(entry.stream->PeerPort());
    entry.link = std::make_unique<TTetheringNetworkComm>(entry.stream.get(), connectionString,
                                                          ipVersion_);
    // Copies just the transforms part of the listener, as it is now; later changes to the listener
    // do not reach this link.
    static_cast<TTetheringTransforms&>(*entry.link) = *this;
    TTetheringLog::Trace(TTetheringLogItem::Comm,
                         "** -> TTetheringNetworkServerComm.GetComm(" + connectionString + ")");
  }
  return entry.link.get();
}

void TTetheringNetworkServerComm::accept() {
  // One signal may stand for several waiting sockets, so the queue is drained.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (stopping_.load()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // GetComm locks contextsLock_ itself, and the mutex is not recursive: take the lock only after
    // this call.
    TTetheringNetworkComm* link = GetComm(socket);
    std::lock_guard guard(contextsLock_);
    TConnection& entry = contexts_[socket];
    entry.thread = std::thread([this, link, stream = entry.stream.get(), done = entry.done] {
      serve(link, stream);
      *done = true;
    });
  }
}

// The connection's own thread: its events while it is open. Execute runs
// whenever bytes wait that the last run did not leave behind untouched (the
// handlers read them); without a handler the bytes are dropped.
void TTetheringNetworkServerComm::serve(TTetheringCustomComm* link, TTetheringTcpStream* stream) {
  DoOnConnect(link);
  qint64 beyond = 0;  // execute runs once more than this was received in all
  while (!stopping_.load()) {
    // The 100 ms limit lets the loop look at stopping_ and at the connection even when the peer is
    // silent.
    if (!stream->WaitForReceived(beyond, 100)) {
      if (!stream->Connected()) break;
      continue;
    }
    if (!OnExecute) {
      stream->Read();
      beyond = stream->Taken();
      continue;
    }
    // Example: 10 bytes taken and 5 waiting make 15 received. If the handler reads none, beyond
    // becomes 15 and the next run needs a 16th byte; if it reads 3, beyond becomes 13 and the 2
    // left over start another run at once.
    const qint64 taken = stream->Taken();
    const qint64 received = taken + stream->Available();
    FireExecute(link);
    // A handler that took nothing waits for new bytes; one that took some
    // runs again while any wait, also those that came meanwhile.
    beyond = stream->Taken() == taken ? received : stream->Taken();
  }
  DoOnDisconnect(link);
}

void TTetheringNetworkServerComm::stopConnections() {
  stopping_ = true;
  std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> threads;
  std::vector<TTetheringTcpStream*> streams;
  {
    // Threads are moved out under the lock but joined without it, since a handler may need the
    // lock in GetComm. A moved-out thread is no longer joinable, so a second call skips it.
    std::lock_guard guard(contextsLock_);
    for (auto& [socket, entry] : contexts_) {
      if (entry.stream) streams.push_back(entry.stream.get());
      if (entry.thread.joinable()) threads.emplace_back(std::move(entry.thread), entry.done);
    }
  }
  for (TTetheringTcpStream* stream : streams) stream->Close();
  for (auto& [thread, done] : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // a handler stopping its own listener; it ends right after
      continue;
    }
    // A handler may wait for the main thread: it is served meanwhile.
    TMainThread::waitFor([done = done] { return done->load(); });
    // Still needed once done is set: the thread raises that flag itself, shortly before it ends.
    thread.join();
  }
}
