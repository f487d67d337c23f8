#pragma once
// The Bluetooth transport: a link (TTetheringBTComm) that carries frames of
// a 32-bit little-endian length and that many bytes, and a listener
// (TTetheringBTServerComm). A device offers one listening service per
// process, so every listener of the process shares it: a client asks that
// service for the server it wants (by GUID) and is redirected to a private
// service made for its own connection.
//
// The program's manager allows only the "Network" adapter, so this
// transport stays idle there; it is part of the layer the companion shares.

#include "online/group/tether/tethering_bt_radio.h"
#include "online/group/tether/tethering_comm.h"

#include <QUuid>

#include <memory>
#include <mutex>

// The tethering service GUIDs: {00000000-62AA-0000-BBBF-BF3E3BBB1374} with
// Data2 0x62AA (the shared listener), 0x62BB, 0x62CC or 0x62DD; Data1 and
// Data3 vary. Redirected services have Data2 0x62FF.
extern const QUuid kTetheringBTBaseGUID;
bool IsTetheringBTGUID(const QUuid& guid);
bool IsTetheringBTListenerGUID(const QUuid& guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case.
QString TetheringGUIDText(const QUuid& guid);

class TTetheringBTComm : public TTetheringCustomComm {
public:
  // socket: an accepted connection (not owned), or null for a client link.
  TTetheringBTComm(TBtSocket* socket, bool secured);
  ~TTetheringBTComm() override;

  // True when bytes wait; otherwise one receive (600 ms) decides.
  bool HasFrameData();

  static constexpr int kReceiveWaitMs = 600;
  // Size of the stream blocks after the first.
  static constexpr int kBlockSize = 8192;
  // Receives without progress before a frame that never completes is
  // dropped.
  static constexpr int kMaxIdleReceives = 10;

protected:
  // Runs on the main thread (the caller waits); target "Device$GUID".
  bool DoConnect(const QString& target, int timeout) override;
  void DoDisconnect() override;
  bool GetConnected() override;
  QByteArray DoReadData() override;
  void DoWriteData(const QByteArray& data) override;
  void DoReadStream(QIODevice& stream) override;
  void DoWriteStream(QIODevice& stream) override;

private:
  bool connectOnMainThread(const QString& target);
  // "ok" (socket kept in handshake), "not found" or "retry".
  // rest: what arrived after the "ok" in the same read.
  QString RequestRedirect(const TBtPairedDevice& device, const QUuid& service, const QUuid& wanted,
                          std::unique_ptr<TBtSocket>& handshake, QByteArray& rest);
  QString requestWithRetries(const TBtPairedDevice& device, const QUuid& service,
                             const QUuid& wanted, std::unique_ptr<TBtSocket>& handshake,
                             QByteArray& rest);
  // One receive with the error rule: reconnect once, then give up.
  QByteArray receive(int waitMs);
  void send(const QByteArray& data);
  [[noreturn]] void noConnection() const;

  std::mutex bufferLock_;
  QByteArray internalBuffer_;
  // Bytes that came with the handshake's "ok", read first.
  std::mutex restLock_;
  QByteArray handshakeRest_;
  std::unique_ptr<TBtSocket> internalSocket_;
  TBtSocket* socket_ = nullptr;
};

class TTetheringBTServerComm : public TTetheringCustomServerComm {
public:
  TTetheringBTServerComm();
  ~TTetheringBTServerComm() override;

  // value: the GUID this server is asked for by.
  void SetTarget(const QString& value) override;
  QUuid TargetGUID() const { return targetGUID_; }
  // The shared listener's own GUID (null before the first start).
  static QUuid ListenerGUID();
  // Ends the shared listener of the process: its thread, its redirected
  // servers and its socket. Also done when the program ends.
  static void ReleaseShared();

protected:
  bool DoStartServer() override;
  void DoStopServer() override;

private:
  int number_;  // identifies this server object in the listener's GUID
  QUuid targetGUID_;
};
