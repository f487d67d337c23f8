#pragma once
// The two shapes of a tethering transport: a link (one connection, client
// side or accepted by a listener) and a listener. They carry bytes and
// streams, report connections and data through their events, and know
// nothing of commands. Concrete kinds: TCP (tethering_network_comm.h) and
// Bluetooth (tethering_bt_comm.h); the datagram endpoints are in
// tethering_udp_comm.h.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;
class TTetheringCustomComm;

enum class TIPVersionPeer { IP_IPv4 = 0, IP_IPv6 = 1 };
QString IPVersionName(TIPVersionPeer version);

// Transforms of the bytes and streams that pass a link.
using TTetheringDataEvent =
    std::function<QByteArray(TTetheringCustomComm* sender, const QByteArray& data)>;
using TTetheringStreamEvent =
    std::function<void(TTetheringCustomComm* sender, QIODevice& input, QIODevice& output)>;
// A listener's connection events.
using TTetheringConnectionEvent = std::function<void(TTetheringCustomComm* connection)>;

// The four transforms together, as profiles hand them down to their links.
struct TTetheringTransforms {
  TTetheringDataEvent OnAfterReceiveData;
  TTetheringDataEvent OnBeforeSendData;
  TTetheringStreamEvent OnAfterReceiveStream;
  TTetheringStreamEvent OnBeforeSendStream;
};

class TTetheringCustomComm : public TTetheringTransforms {
public:
  TTetheringCustomComm() = default;
  virtual ~TTetheringCustomComm() = default;
  TTetheringCustomComm(const TTetheringCustomComm&) = delete;
  TTetheringCustomComm& operator=(const TTetheringCustomComm&) = delete;

  // Already connected to ATarget: true at once. Connected elsewhere: that
  // link is closed first. Any failure gives false. ATimeout -1: the kind's
  // default.
  bool Connect(const QString& ATarget, int ATimeout = -1);
  // Closes the link; never raises.
  void Disconnect();
  // Closes when connected, then connects to Target again.
  bool ReConnect();
  QByteArray ReadData();
  void WriteData(const QByteArray& data);
  void ReadStream(QIODevice& stream);
  void WriteStream(QIODevice& stream);
  bool Connected() { return GetConnected(); }

  // The last target given to Connect. A link has no lock: whoever shares one
  // between threads serialises its use.
  QString Target;
  bool Secured = false;

protected:
  virtual bool DoConnect(const QString& target, int timeout) = 0;
  virtual void DoDisconnect() = 0;
  virtual bool GetConnected() = 0;
  virtual QByteArray DoReadData() = 0;
  virtual void DoWriteData(const QByteArray& data) = 0;
  virtual void DoReadStream(QIODevice& stream) = 0;
  virtual void DoWriteStream(QIODevice& stream) = 0;
};

class TTetheringCustomServerComm : public TTetheringTransforms {
public:
  TTetheringCustomServerComm() = default;
  virtual ~TTetheringCustomServerComm() = default;
  TTetheringCustomServerComm(const TTetheringCustomServerComm&) = delete;
  TTetheringCustomServerComm& operator=(const TTetheringCustomServerComm&) = delete;

  // Starts when not active; returns whether it is active.
  bool StartServer();
  void StopServer();
  bool Active() const { return active_.load(); }
  QString Target() const { return target_; }
  // The port (TCP, UDP) or service (Bluetooth) to listen on.
  virtual void SetTarget(const QString& value) { target_ = value; }

  // Set before the server starts; they run on the connection's thread.
  TTetheringConnectionEvent OnExecute;
  TTetheringConnectionEvent OnConnect;
  TTetheringConnectionEvent OnDisconnect;
  bool Secured = false;

protected:
  virtual bool DoStartServer() = 0;
  virtual void DoStopServer() = 0;
  virtual void FireExecute(TTetheringCustomComm* connection);
  virtual void DoOnConnect(TTetheringCustomComm* connection);
  virtual void DoOnDisconnect(TTetheringCustomComm* connection);

  QString target_;

private:
  std::atomic<bool> active_{false};
};
