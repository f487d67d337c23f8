#pragma once
// The profile-level protocol base ("TCP" is the concrete kind), the
// connection record that ties a remote profile to a protocol, and the two
// process-wide registries that make adapters and protocols by type name.

#include "online/group/tether/tethering_comm.h"
#include "online/group/tether/tethering_texts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TTetheringAdapter;
class TTetheringProfile;
class TTetheringConnection;

class TTetheringProtocol : public TTetheringTransforms {
public:
  using TProtocolCommandEvent =
      std::function<void(TTetheringProtocol* sender, TTetheringCustomComm* connection,
                         const TTetheringCommand& command, QList<TTetheringCommand>& response)>;

  TTetheringProtocol(TTetheringAdapter* adapter, bool asClient)
      : adapter_(adapter), asClient_(asClient) {}
  virtual ~TTetheringProtocol() = default;
  TTetheringProtocol(const TTetheringProtocol&) = delete;
  TTetheringProtocol& operator=(const TTetheringProtocol&) = delete;

  virtual QString ProtocolType() const = 0;
  virtual bool IsConnected() = 0;
  virtual void StopCommunication() = 0;
  virtual void StartCommunication() = 0;
  // timeout -1: the protocol's default.
  virtual bool Connect(const TTetheringConnection& profile, int timeout = -1) = 0;
  virtual void Disconnect() = 0;
  // How remote profiles reach this protocol, given its adapter's own
  // connection string.
  virtual QString GetConnectionString(const QString& managerConnectionString) = 0;

  void SendData(const QByteArray& data) { DoSendData(data); }
  void SendData(const QString& text) { DoSendData(text.toUtf8()); }
  QByteArray ReceiveData() { return DoReceiveData(); }
  QByteArray ReadData() { return DoReceiveData(); }
  QString ReceiveStringData() { return QString::fromUtf8(DoReceiveData()); }
  QString ReadStringData() { return QString::fromUtf8(DoReceiveData()); }
  bool ReceiveStream(QIODevice& stream) { return DoReceiveStream(stream); }
  bool ReadStream(QIODevice& stream) { return DoReceiveStream(stream); }
  bool SendStream(QIODevice& stream) { return DoSendStream(stream); }
  bool TransferStream(QIODevice& stream) { return DoSendStream(stream); }

  // The adapter's manager's digest for a remote (empty when not trusted).
  QString GetKnownManagerDigest(const QString& remoteIdentifier, const QString& token) const;
  static QString RandomText(int n);

  TTetheringAdapter* Adapter() const { return adapter_; }
  TTetheringProfile* Profile() const { return profile_; }
  void SetProfile(TTetheringProfile* profile) { profile_ = profile; }
  bool AsClient() const { return asClient_; }

  TProtocolCommandEvent OnCommand;

protected:
  virtual void DoSendData(const QByteArray& data) = 0;
  virtual QByteArray DoReceiveData() = 0;
  virtual bool DoReceiveStream(QIODevice& stream) = 0;
  virtual bool DoSendStream(QIODevice& stream) = 0;

private:
  TTetheringAdapter* adapter_;
  TTetheringProfile* profile_ = nullptr;
  bool asClient_;
};

// A profile's way to one remote profile: where it is reached, by which
// protocol, and the protocol instance carrying the link (owned).
class TTetheringConnection {
public:
  TTetheringConnection(const QString& connectionString, const QString& protocolType)
      : FConnectionString(connectionString), FProtocolType(protocolType) {}
  // Same connection string and protocol type, no protocol.
  std::unique_ptr<TTetheringConnection> Clone() const {
    return std::make_unique<TTetheringConnection>(FConnectionString, FProtocolType);
  }

  QString FConnectionString;
  QString FProtocolType;
  std::unique_ptr<TTetheringProtocol> FProtocol;
};

using TTetheringAdapterFactory = std::function<std::unique_ptr<TTetheringAdapter>()>;
using TTetheringProtocolFactory =
    std::function<std::unique_ptr<TTetheringProtocol>(TTetheringAdapter* adapter, bool asClient)>;

// Adapter types by name. The first registration of a name is kept. The
// layer's own network adapters are registered before the first look-up.
class TTetheringAdapters {
public:
  TTetheringAdapters() = delete;
  static void RegisterAdapter(TTetheringAdapterFactory factory, const QString& type);
  static void UnRegisterAdapter(const QString& type);
  // A new adapter of that type, or none when the type is not registered or
  // its factory makes none (no radio for "Bluetooth").
  static std::unique_ptr<TTetheringAdapter> GetAdapterInstance(const QString& type);
  // In registration order.
  static QStringList RegisteredAdapters();
};

// Protocol types by name. A second registration of a name raises.
class TTetheringProtocols {
public:
  TTetheringProtocols() = delete;
  static void RegisterProtocol(TTetheringProtocolFactory factory, const QString& protocolType);
  static void UnRegisterProtocol(const QString& protocolType);
  // A new protocol for profile on adapter, with the profile's transforms;
  // started at once when the adapter listens. None for an unknown type.
  static std::unique_ptr<TTetheringProtocol> GetProtocolInstance(TTetheringProfile* profile,
                                                                 const QString& protocolType,
                                                                 TTetheringAdapter* adapter,
                                                                 bool asClient);
  static QStringList RegisteredProtocols();
};
