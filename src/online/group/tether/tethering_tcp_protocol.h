#pragma once
// The "TCP" profile protocol: what two connected profiles exchange (command
// frames, strings, streams) over TCP. A profile's listening instance runs a
// server on the first free profile port of its adapter and authenticates
// every accepted link with the trust store before any frame of it is
// handled; a client-only instance lives inside one outgoing connection.
//
// Link authentication (one text per write): without a manager password the
// server writes "Ok". Otherwise it writes a token, reads the client's
// manager identifier, writes its own, reads the client's digest of the
// shared credential and the token, and ends with "Ok" or "Error" (then it
// closes the link).

#include "online/group/tether/tethering_protocol.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Registers "TCP" with the protocol registry (done before its first use).
void RegisterTcpProtocol();

class TTetheringTCPProtocol : public TTetheringProtocol {
public:
  TTetheringTCPProtocol(TTetheringAdapter* adapter, bool asClient);
  ~TTetheringTCPProtocol() override;

  QString ProtocolType() const override { return QStringLiteral("TCP"); }
  bool IsConnected() override;
  void StopCommunication() override;
  // Makes the client link; unless client-only, starts the server on the
  // first free target. Raises "Error Opening TCP Server" when none is free.
  void StartCommunication() override;
  // Connects and authenticates; false without "$" in the connection string
  // (or with it first), on a failed connect or a refused authentication.
  bool Connect(const TTetheringConnection& connection, int timeout = -1) override;
  void Disconnect() override;
  // The manager connection string's host, "$" and the server's target.
  QString GetConnectionString(const QString& managerConnectionString) override;

  // The target (port) the server listens on.
  QString ActiveTarget() const;
  // Answers a newly accepted link (server side, on its connection thread).
  void AuthenticateClient(TTetheringCustomComm* link);
  // One frame from an accepted link: handed to the profile, answers going
  // back over that link.
  void HandleIncomingData(TTetheringCustomComm* link);

protected:
  void DoSendData(const QByteArray& data) override;
  QByteArray DoReceiveData() override;
  bool DoReceiveStream(QIODevice& stream) override;
  bool DoSendStream(QIODevice& stream) override;

private:
  void startServerSide();
  void ensureClient();
  // The link that answers on this thread: the one that delivered the frame
  // being handled here, else the client.
  TTetheringCustomComm* responseLink();
  QString ownManagerId() const;
  QString managerPassword() const;

  std::mutex clientLock_;
  std::unique_ptr<TTetheringCustomComm> client_;
  std::unique_ptr<TTetheringCustomServerComm> server_;
  mutable std::mutex targetLock_;
  QString activeTarget_;
  std::mutex responseLock_;
  std::map<std::thread::id, TTetheringCustomComm*> responseLinks_;
};
