/*
 * Sends and receives text datagrams by UDP and multicast, with the sockets created on an io thread
 * and touched there alone, either inside io_->run or in their own signal handlers. Callers get
 * results back through captured locals, so the code depends on run returning after its lambda has
 * finished. SetTarget records a port, DoStartServer binds to it, and DoStopServer closes the
 * sockets but keeps the objects for a later start. Send failures come back as text and are thrown
 * on the caller's thread, while received datagrams go to the callbacks on the socket thread.
 */
#include "online/group/tether/tethering_udp_comm.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_log.h"
#include "online/group/tether/tethering_network_settings.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

namespace {

// The text form becomes the Address of the fallback binding, and so also what replaces the
// "|MULTIHOMED$" marker when no single interface was chosen.
QString allAddresses(TIPVersionPeer version) {
  return version == TIPVersionPeer::IP_IPv4 ? QStringLiteral("0.0.0.0") : QStringLiteral("::");
}

QHostAddress anyAddress(TIPVersionPeer version) {
  return version == TIPVersionPeer::IP_IPv4 ? QHostAddress(QHostAddress::AnyIPv4)
                                            : QHostAddress(QHostAddress::AnyIPv6);
}

// The first message as it is, later ones only when not already there.
void addError(QString& errors, const QString& message) {
  // The test is for a substring, so one reason repeated over ten ports is listed once, and a
  // reason contained in a longer one already collected is dropped.
  if (errors.isEmpty())
    errors = message;
  else if (!errors.contains(message))
    errors += ", " + message;
}

QString senderString(const QNetworkDatagram& datagram) {
  QHostAddress address = datagram.senderAddress();
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped) address = QHostAddress(v4);
  return address.toString() + "$" + QString::number(datagram.senderPort());
}

}  // namespace

// ---- UDP ---------------------------------------------------------------------------

TTetheringNetworkServerCommUDP::TTetheringNetworkServerCommUDP(TIPVersionPeer ipVersion,
                                                               const QString& bindToAddress)
    : ipVersion_(ipVersion),
      bindToAddress_(bindToAddress),
      io_(std::make_unique<TTetheringIoThread>(QStringLiteral("TetheringUdp"))) {
  const QString wideBroadcast = ipVersion == TIPVersionPeer::IP_IPv4
                                    ? TTetheringNetworkSettings::BroadcastAddress()
                                    : QStringLiteral("0:0:0:0:0:0:255.255.255.255");
  const QList<TIPv4Subnet> subnets = TTetheringNetworkSettings::IPv4Subnets();
  // Each branch adds at least one binding, which BroadcastData relies on when it takes the first
  // one for a single host.
  if (!bindToAddress.isEmpty()) {
    bindings_ << TBinding{bindToAddress, wideBroadcast};
  } else if (subnets.size() > 1) {
    // Linux sends a broadcast out of the interface whose subnet it names;
    // one copy per subnet reaches every network the host is on.
    for (const TIPv4Subnet& subnet : subnets) bindings_ << TBinding{subnet.Address, subnet.Broadcast};
  } else {
    bindings_ << TBinding{allAddresses(ipVersion), wideBroadcast};
  }
  // A QObject has to be created on the thread of its parent, hence the socket is made inside run.
  // The connections name no receiver object, so their lambdas execute directly on the thread that
  // emits the signal.
  io_->run([this] {
    socket_ = new QUdpSocket(io_->context());
    socket_->setProxy(QNetworkProxy::NoProxy);  // the local network only
    QObject::connect(socket_, &QUdpSocket::readyRead, [this] { DoUDPRead(); });
    QObject::connect(socket_, &QUdpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
      if (OnUDPException)
        OnUDPException(socket_->errorString(), QStringLiteral("ESocketError") + QString::number(e));
    });
  });
}

// StopServer is called here because a virtual call made from the base destructor would no longer
// reach this class's DoStopServer. io_ is released in the body, before any member is destroyed,
// since the socket's lambdas use this object's members.
TTetheringNetworkServerCommUDP::~TTetheringNetworkServerCommUDP() {
  StopServer();
  io_.reset();
}

// Takes effect at the next start; a socket already bound stays on its port. The number has to fit
// in 16 bits, and 0 leaves the choice to the system.
void TTetheringNetworkServerCommUDP::SetTarget(const QString& value) {
  TTetheringCustomServerComm::SetTarget(value);
  port_ = static_cast<quint16>(TStringUtils::strToInt(value));
}

quint16 TTetheringNetworkServerCommUDP::UDPPort() const {
  quint16 port = 0;
  // The socket is asked on its own thread. While it is bound the real port is returned, which
  // differs from port_ after a start with target "0"; otherwise the configured one is.
  io_->run([&] { port = socket_->state() == QAbstractSocket::BoundState ? socket_->localPort() : port_; });
  return port;
}

bool TTetheringNetworkServerCommUDP::DoStartServer() {
  bool ok = false;
  QString error;
  io_->run([&] {
    // Broadcasts reach only a socket bound to all addresses on Linux; the
    // bindings above decide where datagrams are sent from.
    const QHostAddress address =
        bindToAddress_.isEmpty() ? anyAddress(ipVersion_) : QHostAddress(bindToAddress_);
    // A send before the start bound the socket to some port of its own.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->close();
    // The port is taken exclusively, so a port already in use makes the bind fail, and the caller
    // learns of it by a false result rather than an exception.
    ok = socket_->bind(address, port_, QAbstractSocket::DontShareAddress);
    if (!ok) error = socket_->errorString();
  });
  if (!ok) mlog::remoteInfo(QStringLiteral("DoStartServer-Exception²: ") + error);
  return ok;
}

void TTetheringNetworkServerCommUDP::DoStopServer() {
  // Closing frees the port but not the socket object. A send after this binds it again, to a port
  // the system picks.
  io_->run([this] { socket_->close(); });
}

void TTetheringNetworkServerCommUDP::DoUDPRead() {
  // Drains everything that is waiting, because Qt does not signal readyRead again while an earlier
  // datagram is left unread. The callback is called inside the loop, so a slow one holds up the
  // datagrams behind it.
  while (socket_->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = socket_->receiveDatagram();
    const QString connection = senderString(datagram);
    const QByteArray data = datagram.data();
    TTetheringLog::Trace(TTetheringLogItem::Comm,
                         "DoUDPRead(" + connection + "): " + QString::fromUtf8(data));
    if (OnUDPData && !data.isEmpty()) OnUDPData(connection, data);
    TTetheringLog::Trace(TTetheringLogItem::Comm,
                         "DoUDPRead done(" + connection + "): " + QString::fromUtf8(data));
  }
}

// The binding is not used: all datagrams leave through the one socket, and for broadcasts the
// destination address in host selects the network. The error text is read on the socket thread,
// but the throw waits until run is over so that it unwinds the caller's stack.
void TTetheringNetworkServerCommUDP::sendFromSocket(const TBinding&, const QString& host,
                                                    quint16 port, const QByteArray& data) {
  qint64 sent = -1;
  QString error;
  io_->run([&] {
    sent = socket_->writeDatagram(data, QHostAddress(host), port);
    if (sent < 0) error = socket_->errorString();
  });
  if (sent < 0) throw ETetheringCommException(error);
}

void TTetheringNetworkServerCommUDP::BroadcastData(const QByteArray& AData, const QString& AHost,
                                                   int InitialPort, int FinalPort) {
  const QString text = QString::fromUtf8(AData);
  mlog::remoteInfo("BroadcastData " + AHost + "(" + QString::number(InitialPort) + "-" +
                   QString::number(FinalPort) + "): " + text);
  TTetheringLog::Trace(TTetheringLogItem::Comm, "BroadcastData(" + AHost + "): " + text);
  // A sender set by SetDatagramSender replaces the socket for single-host sends and broadcasts
  // alike, and has to report failure by throwing as sendFromSocket does.
  const TDatagramSender send =
      sender_ ? sender_ : [this](const TBinding& from, const QString& host, quint16 port,
                                 const QByteArray& data) { sendFromSocket(from, host, port, data); };
  QString errors;
  bool allFailed = true;
  try {
    if (!AHost.isEmpty()) {
      // Both ends are included. The counter is an int so that a FinalPort of 65535 ends the loop,
      // where a 16-bit counter would wrap to 0.
      for (int port = InitialPort; port <= FinalPort; ++port) {
        try {
          send(bindings_.value(0), AHost, static_cast<quint16>(port), AData);
          allFailed = false;
        } catch (const ETetheringException& e) {
          addError(errors, e.message());
        }
      }
    } else {
      const QString n = QString::number(bindings_.size());
      for (int b = 0; b < bindings_.size(); ++b) {
        const TBinding& binding = bindings_[b];
        const QString i = QString::number(b + 1);
        mlog::remoteInfo("BroadcastData-Check " + i + "-" + n);
        QString copy = text;
        const qsizetype at = copy.indexOf(QStringLiteral("|MULTIHOMED$"));
        if (at >= 0) copy.replace(at, 12, "|" + binding.Address + "$");
        const QByteArray data = copy.toUtf8();
        for (int port = InitialPort; port <= FinalPort; ++port) {
          mlog::remoteInfo("BroadcastData-Check " + i + "-" + n + "/" + QString::number(port) +
                           "-" + QString::number(FinalPort));
          try {
            send(binding, binding.Broadcast, static_cast<quint16>(port), data);
            allFailed = false;
          } catch (const ETetheringException& e) {
            addError(errors, e.message());
            mlog::remoteInfo("BroadcastData-Exception(" + i + "-" + n + "): " + e.message());
          }
        }
        mlog::remoteInfo("BroadcastData-Checked " + i + "-" + n);
      }
      mlog::remoteInfo("BroadcastData-Checked");
    }
    // One successful send is enough: with two bindings and three ports, five failures and one
    // success raise nothing. An empty port range leaves allFailed true, and the test of errors
    // keeps that from raising.
    if (allFailed && !errors.isEmpty()) {
      mlog::remoteInfo("raise again");
      throw ETetheringCommException(errors);
    }
  } catch (const ETetheringException& e) {
    mlog::remoteInfo("BroadcastData-Exception: " + e.message());
    throw;
  }
}

// ---- Multicast ---------------------------------------------------------------------

TTetheringNetworkServerCommMulticast::TTetheringNetworkServerCommMulticast(TIPVersionPeer ipVersion)
    : ipVersion_(ipVersion),
      group_(DefaultGroup(ipVersion)),
      io_(std::make_unique<TTetheringIoThread>(QStringLiteral("TetheringMulticast"))) {
  // Sending and receiving use separate sockets, so the sender can have a port of its own while the
  // receiver holds the agreed one. Only the receiver is connected to a read handler.
  io_->run([this] {
    sender_ = new QUdpSocket(io_->context());
    receiver_ = new QUdpSocket(io_->context());
    sender_->setProxy(QNetworkProxy::NoProxy);
    receiver_->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(receiver_, &QUdpSocket::readyRead, [this] { DoMulticastRead(); });
  });
}

TTetheringNetworkServerCommMulticast::~TTetheringNetworkServerCommMulticast() {
  StopServer();
  io_.reset();
}

QString TTetheringNetworkServerCommMulticast::DefaultGroup(TIPVersionPeer ipVersion) {
  return ipVersion == TIPVersionPeer::IP_IPv4 ? QStringLiteral("239.192.2.204")
                                              : QStringLiteral("FF08:0:0:0:0:0:0:2CC");
}

void TTetheringNetworkServerCommMulticast::SetTarget(const QString& value) {
  TTetheringCustomServerComm::SetTarget(value);
  port_ = static_cast<quint16>(TStringUtils::strToInt(value));
}

bool TTetheringNetworkServerCommMulticast::DoStartServer() {
  bool ok = false;
  io_->run([&] {
    const QHostAddress any = anyAddress(ipVersion_);
    // The order matters: a group can be joined only by a bound socket, and && skips the later
    // steps after a failure. The sender takes any free port, while the shared receiver port lets
    // several programs on one host listen together. The group joined is the default one, whatever
    // AHost MulticastData is given.
    ok = sender_->bind(any, 0) &&
         receiver_->bind(any, port_, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint) &&
         receiver_->joinMulticastGroup(QHostAddress(DefaultGroup(ipVersion_)));
    if (ok) {
      // Set after the bind, since Qt ignores socket options before the socket exists. With
      // loopback on, receivers on this same host get the messages too, the sender's own included.
      sender_->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    } else {
      // A port already taken or a socket failure: the caller tries the next.
      mlog::remoteInfo("DoStartServer-Exception: " + sender_->errorString() + " " +
                       receiver_->errorString());
      // Called directly because this lambda is already on the socket thread. Closing both undoes a
      // partial start, so the next attempt can bind again.
      closeSockets();
    }
  });
  return ok;
}

void TTetheringNetworkServerCommMulticast::DoStopServer() {
  io_->run([this] { closeSockets(); });
}

void TTetheringNetworkServerCommMulticast::closeSockets() {
  sender_->close();
  receiver_->close();
}

void TTetheringNetworkServerCommMulticast::MulticastData(const QByteArray& AData,
                                                         const QString& AHost, int InitialPort,
                                                         int FinalPort) {
  TTetheringLog::Trace(TTetheringLogItem::Comm,
                       "MulticastData(" + AHost + "): " + QString::fromUtf8(AData));
  // An empty AHost goes back to the default group, so a group named in one call does not carry
  // over to the next.
  group_ = AHost.isEmpty() ? DefaultGroup(ipVersion_) : AHost;
  for (int port = InitialPort; port <= FinalPort; ++port) {
    qint64 sent = -1;
    QString error;
    io_->run([&] {
      sent = sender_->writeDatagram(AData, QHostAddress(group_), static_cast<quint16>(port));
      if (sent < 0) error = sender_->errorString();
    });
    // Unlike BroadcastData, the first failure ends the loop: with ports 5 to 7 and a failure on 6,
    // port 5 has been sent and 7 is not tried.
    if (sent < 0) throw ETetheringCommException(error);
  }
}

void TTetheringNetworkServerCommMulticast::DoMulticastRead() {
  // Reads until nothing is pending, for the same reason as DoUDPRead; empty datagrams are traced
  // but not passed on.
  while (receiver_->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = receiver_->receiveDatagram();
    const QString connection = senderString(datagram);
    const QByteArray data = datagram.data();
    TTetheringLog::Trace(TTetheringLogItem::Comm,
                         "DoMulticastRead(" + connection + "): " + QString::fromUtf8(data));
    if (OnMulticastData && !data.isEmpty()) OnMulticastData(connection, data);
  }
}
