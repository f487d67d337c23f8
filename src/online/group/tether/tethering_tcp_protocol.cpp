/*
 * Carries commands and streams between two profiles over TCP, as the connecting side, the
 * listening side or both. StartCommunication prepares client_ and, unless the instance is
 * client-only, opens server_, whose callbacks lead to AuthenticateClient for a new link and
 * HandleIncomingData for its frames. Connect plays the opposite half of that handshake, so the two
 * must change together. Sends and receives pick their link through responseLink(), by the calling
 * thread. clientLock_ guards client_, responseLock_ the thread-to-link map and targetLock_ the
 * active target.
 */
#include "online/group/tether/tethering_tcp_protocol.h"

#include "foundation/mlog.h"
#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_log.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_comm.h"
#include "online/group/tether/tethering_profile.h"

#include <QBuffer>

namespace {

const QString kLinkOk = QStringLiteral("Ok");
const QString kLinkError = QStringLiteral("Error");
constexpr qint64 kStreamCopyChunk = 1024 * 1024;

QString readLinkText(TTetheringCustomComm* link) { return QString::fromUtf8(link->ReadData()); }

void writeLinkText(TTetheringCustomComm* link, const QString& text) { link->WriteData(text.toUtf8()); }

// Closes an accepted link (its own Disconnect leaves that to the listener).
void closeAcceptedLink(TTetheringCustomComm* link) {
  if (auto* tcp = dynamic_cast<TTetheringNetworkComm*>(link); tcp != nullptr && tcp->Stream())
    tcp->Stream()->Close();
  else
    link->Disconnect();
}

}  // namespace

void RegisterTcpProtocol() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The once flag covers repeated and concurrent calls; this test covers a "TCP" entry that was
    // registered by other means.
    if (TTetheringProtocols::RegisteredProtocols().contains(QStringLiteral("TCP"))) return;
    TTetheringProtocols::RegisterProtocol(
        [](TTetheringAdapter* adapter, bool asClient) {
          return std::make_unique<TTetheringTCPProtocol>(adapter, asClient);
        },
        QStringLiteral("TCP"));
  });
}

TTetheringTCPProtocol::TTetheringTCPProtocol(TTetheringAdapter* adapter, bool asClient)
    : TTetheringProtocol(adapter, asClient) {}

TTetheringTCPProtocol::~TTetheringTCPProtocol() {
  {
    std::lock_guard guard(responseLock_);
    responseLinks_.clear();
  }
  std::lock_guard guard(clientLock_);
  if (client_) {
    // Errors are swallowed because an exception leaving a destructor would end the program.
    try {
      if (client_->Connected()) client_->Disconnect();
    } catch (const std::exception&) {
    }
    client_.reset();
  }
  // The server's callbacks capture `this`, so it is stopped and released before the members they
  // use are destroyed.
  if (server_) {
    try {
      server_->StopServer();
    } catch (const std::exception&) {
    }
    server_.reset();
  }
}

QString TTetheringTCPProtocol::ownManagerId() const {
  const TTetheringManager* manager = Adapter() != nullptr ? Adapter()->Manager() : nullptr;
  return manager != nullptr ? manager->Identifier() : QString();
}

QString TTetheringTCPProtocol::managerPassword() const {
  const TTetheringManager* manager = Adapter() != nullptr ? Adapter()->Manager() : nullptr;
  return manager != nullptr ? manager->Password() : QString();
}

// Speaks for the client link only; links accepted by the server do not count. It waits while
// Connect holds clientLock_ for its handshake, and an error while asking counts as not connected.
bool TTetheringTCPProtocol::IsConnected() {
  std::lock_guard guard(clientLock_);
  try {
    return client_ && client_->Connected();
  } catch (const std::exception&) {
    return false;
  }
}

// The caller holds clientLock_. An existing client is kept; if the adapter supplies none, client_
// stays null and the next call tries again.
void TTetheringTCPProtocol::ensureClient() {
  if (client_ || Adapter() == nullptr) return;
  client_ = Adapter()->GetClientPeer(ProtocolType());
  // The casts limit the assignment to the TTetheringTransforms base, giving the link this
  // protocol's settings without touching the rest. It happens only when the client is created.
  if (client_) static_cast<TTetheringTransforms&>(*client_) = static_cast<TTetheringTransforms&>(*this);
}

void TTetheringTCPProtocol::StartCommunication() {
  {
    std::lock_guard guard(clientLock_);
    ensureClient();
  }
  // A server that is already active is left alone, so calling this twice does not reopen the port.
  if (!AsClient() && (!server_ || !server_->Active())) startServerSide();
}

void TTetheringTCPProtocol::StopCommunication() {
  {
    std::lock_guard guard(clientLock_);
    if (client_) {
      try {
        if (client_->Connected()) client_->Disconnect();
      } catch (const std::exception&) {
      }
    }
  }
  if (!AsClient() && server_) {
    try {
      server_->StopServer();
    } catch (const std::exception&) {
    }
    // The server is dropped while client_ is only disconnected: the next start builds a new server
    // but reuses the client.
    server_.reset();
  }
}

void TTetheringTCPProtocol::startServerSide() {
  if (server_) {
    try {
      // An inactive server left from an earlier start is stopped and used again, with its
      // callbacks and transforms still in place.
      server_->StopServer();
    } catch (const std::exception&) {
    }
  } else {
    server_ = Adapter()->GetServerPeer(ProtocolType());
    if (!server_) throw ETetheringException(QStringLiteral("Error Opening %1 Server").arg(ProtocolType()));
    // Both callbacks are set before StartServer, so even the first link finds its handlers.
    server_->OnExecute = [this](TTetheringCustomComm* link) { HandleIncomingData(link); };
    server_->OnConnect = [this](TTetheringCustomComm* link) { AuthenticateClient(link); };
    static_cast<TTetheringTransforms&>(*server_) = static_cast<TTetheringTransforms&>(*this);
  }
  // Targets are tried in index order and the first that starts wins. With three tries, index 0
  // occupied and index 1 free, the loop ends at 1 and index 2 is not asked for.
  const int tries = Adapter()->MaxConnections();
  for (int i = 0; i < tries; ++i) {
    const QString target = Adapter()->GetTargetConnection(i, 0);
    server_->SetTarget(target);
    {
      // Recorded before the start, so the target is already known when the first link comes in.
      std::lock_guard guard(targetLock_);
      activeTarget_ = target;
    }
    mlog::remoteInfo("StartServerSide " + QString::number(i));
    if (server_->StartServer()) break;
  }
  // One test covers both no tries at all and every start having failed.
  if (!server_->Active())
    throw ETetheringException(QStringLiteral("Error Opening %1 Server").arg(ProtocolType()));
}

QString TTetheringTCPProtocol::ActiveTarget() const {
  std::lock_guard guard(targetLock_);
  return activeTarget_;
}

QString TTetheringTCPProtocol::GetConnectionString(const QString& managerConnectionString) {
  const qsizetype dollar = managerConnectionString.indexOf(u'$');
  // Only the host part is kept: "host$1" with active target "5000" gives "host$5000". Without a
  // "$" the result is "$5000", which Connect turns down.
  return (dollar < 0 ? QString() : managerConnectionString.left(dollar)) + "$" + ActiveTarget();
}

bool TTetheringTCPProtocol::Connect(const TTetheringConnection& connection, int timeout) {
  const QString target = connection.FConnectionString;
  // "host$5000" gives index 4 and goes on; "$5000" gives 0 and "host" gives -1, and both stop
  // here.
  if (target.indexOf(u'$') <= 0) return false;  // no host or no port: nothing to try
  std::lock_guard guard(clientLock_);
  ensureClient();
  if (!client_ || !client_->Connect(target, timeout)) return false;
  try {
    const QString first = readLinkText(client_.get());
    if (first == kLinkOk) return true;
    // Any other non-empty text is the server's token. The order is fixed by AuthenticateClient:
    // send our identifier, read the server's, send the digest, read the verdict.
    if (!first.isEmpty()) {
      writeLinkText(client_.get(), ownManagerId());
      const QString server = readLinkText(client_.get());
      writeLinkText(client_.get(), GetKnownManagerDigest(server, first));
      if (readLinkText(client_.get()) == kLinkOk) return true;
    }
  } catch (const std::exception& e) {
    mlog::remoteInfo("TCP link to " + target + " failed: " + e.what());
  }
  // Reached after an empty first text, a refusal or an exception, so an unauthenticated client
  // link does not stay open.
  client_->Disconnect();
  return false;
}

void TTetheringTCPProtocol::Disconnect() {
  std::lock_guard guard(clientLock_);
  if (client_) client_->Disconnect();
}

void TTetheringTCPProtocol::AuthenticateClient(TTetheringCustomComm* link) {
  try {
    if (managerPassword().isEmpty()) {
      writeLinkText(link, kLinkOk);
      return;
    }
    // A new token for each link ties the digest to this one handshake.
    const QString token = TTetheringProtocol::RandomText(kTetheringTokenLength);
    writeLinkText(link, token);
    const QString client = readLinkText(link);
    const QString expected = GetKnownManagerDigest(client, token);
    writeLinkText(link, ownManagerId());
    const QString digest = readLinkText(link);
    // The emptiness test matters by itself: if `expected` were empty, an empty answer would
    // otherwise compare equal.
    if (digest.isEmpty() || digest != expected) {
      mlog::remoteInfo("TCP link of " + (client.isEmpty() ? QStringLiteral("an unknown manager") : client) +
                       " refused");
      // Sent before closing, so the client reads a verdict other than "Ok" and its Connect returns
      // false.
      writeLinkText(link, kLinkError);
      closeAcceptedLink(link);
      return;
    }
    writeLinkText(link, kLinkOk);
  } catch (const std::exception& e) {
    mlog::remoteInfo(QString("TCP link authentication failed: ") + e.what());
    closeAcceptedLink(link);
  }
}

void TTetheringTCPProtocol::HandleIncomingData(TTetheringCustomComm* link) {
  const QByteArray data = link->ReadData();
  if (data.isEmpty()) return;
  TTetheringLog::Trace(TTetheringLogItem::Protocol, "Protocol Received: <" + QString::fromUtf8(data) + ">");
  TTetheringProfile* profile = Profile();
  if (profile == nullptr) return;
  const auto self = std::this_thread::get_id();
  {
    // Maps this thread to the link, so whatever the profile sends while handling the frame goes
    // back to its sender. The lock is released before the profile runs, because responseLink()
    // takes it again on the same thread.
    std::lock_guard guard(responseLock_);
    responseLinks_[self] = link;
  }
  try {
    profile->DoOnIncomingData(this, data);
  } catch (...) {
    // The entry goes on this path too; a stale one would steer later sends from this thread to a
    // link that may no longer exist.
    std::lock_guard guard(responseLock_);
    responseLinks_.erase(self);
    throw;
  }
  std::lock_guard guard(responseLock_);
  responseLinks_.erase(self);
}

// The two locks are taken one after the other, never together. Work that a handler passes to
// another thread loses the mapping and uses client_, which may be null.
TTetheringCustomComm* TTetheringTCPProtocol::responseLink() {
  {
    std::lock_guard guard(responseLock_);
    const auto it = responseLinks_.find(std::this_thread::get_id());
    if (it != responseLinks_.end()) return it->second;
  }
  std::lock_guard guard(clientLock_);
  return client_.get();
}

void TTetheringTCPProtocol::DoSendData(const QByteArray& data) {
  // With no link the data is dropped without an error.
  TTetheringCustomComm* link = responseLink();
  if (link == nullptr) return;
  try {
    link->WriteData(data);
  } catch (const std::exception&) {
    // One reconnect, one more try; a second failure is the caller's.
    if (!link->ReConnect()) throw;
    link->WriteData(data);
  }
  TTetheringLog::Trace(TTetheringLogItem::Protocol, "Protocol Sent: <" + QString::fromUtf8(data) + ">");
}

QByteArray TTetheringTCPProtocol::DoReceiveData() {
  TTetheringCustomComm* link = responseLink();
  return link != nullptr ? link->ReadData() : QByteArray();
}

bool TTetheringTCPProtocol::DoReceiveStream(QIODevice& stream) {
  try {
    TTetheringCustomComm* link = responseLink();
    if (link == nullptr) return false;
    link->ReadStream(stream);
    // Rewound so the caller can read from the start; on failure the position is left wherever the
    // read ended.
    stream.seek(0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TTetheringTCPProtocol::DoSendStream(QIODevice& stream) {
  try {
    QByteArray content;
    {
      // The stream is sent from its beginning whatever its position, which is then restored.
      // Everything is copied to memory first: 2.5 MiB arrives in chunks of 1, 1 and 0.5 MiB.
      const qint64 position = stream.pos();
      stream.seek(0);
      while (!stream.atEnd()) {
        const QByteArray chunk = stream.read(kStreamCopyChunk);
        // A failed read returns nothing while atEnd() may stay false, so without this the loop
        // could spin forever.
        if (chunk.isEmpty()) break;
        content += chunk;
      }
      stream.seek(position);
    }
    TTetheringCustomComm* link = responseLink();
    if (link == nullptr) return false;
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    link->WriteStream(buffer);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
