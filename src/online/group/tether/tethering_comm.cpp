/*
 * Wraps the transport's Do... virtuals with the behaviour that links and listeners share:
 * connection state, tracing and the optional transforms. Data read from a link passes the receive
 * transform after the transport; data written passes the send transform before it. A listener
 * keeps one atomic flag around start and stop, and forwards connection events to callbacks that
 * may be unset.
 */
#include "online/group/tether/tethering_comm.h"

#include "online/group/tether/tethering_log.h"

#include <QBuffer>

QString IPVersionName(TIPVersionPeer version) {
  return version == TIPVersionPeer::IP_IPv4 ? QStringLiteral("IP_IPv4") : QStringLiteral("IP_IPv6");
}

bool TTetheringCustomComm::Connect(const QString& ATarget, int ATimeout) {
  try {
    if (Target == ATarget && GetConnected()) return true;
    if (GetConnected()) Disconnect();
    // Stored before the attempt, so that after a failed connect ReConnect tries this new target
    // and not the earlier one.
    Target = ATarget;
    return DoConnect(ATarget, ATimeout);
  } catch (const std::exception&) {
    return false;
  }
}

void TTetheringCustomComm::Disconnect() {
  try {
    DoDisconnect();
  } catch (const std::exception&) {
  }
}

bool TTetheringCustomComm::ReConnect() {
  if (GetConnected()) Disconnect();
  return Connect(Target);
}

QByteArray TTetheringCustomComm::ReadData() {
  QByteArray data = DoReadData();
  if (OnAfterReceiveData) data = OnAfterReceiveData(this, data);
  if (!data.isEmpty())
    TTetheringLog::Trace(TTetheringLogItem::Comm, "ReadData: " + QString::fromUtf8(data));
  return data;
}

void TTetheringCustomComm::WriteData(const QByteArray& data) {
  TTetheringLog::Trace(TTetheringLogItem::Comm, "WriteData: " + QString::fromUtf8(data));
  // The trace above shows the data before the transform, while ReadData traces after its own, so
  // both log the form the caller sees.
  DoWriteData(OnBeforeSendData ? OnBeforeSendData(this, data) : data);
}

void TTetheringCustomComm::ReadStream(QIODevice& stream) {
  if (!OnAfterReceiveStream) {
    DoReadStream(stream);
    return;
  }
  // The transform reads from a finished stream, so the transport first fills this buffer. Writing
  // leaves the position at the end; without the rewind the transform would find nothing to read.
  QBuffer temporary;
  temporary.open(QIODevice::ReadWrite);
  DoReadStream(temporary);
  temporary.seek(0);
  OnAfterReceiveStream(this, temporary, stream);
}

void TTetheringCustomComm::WriteStream(QIODevice& stream) {
  if (!OnBeforeSendStream) {
    DoWriteStream(stream);
    return;
  }
  QBuffer temporary;
  temporary.open(QIODevice::ReadWrite);
  OnBeforeSendStream(this, stream, temporary);
  temporary.seek(0);
  DoWriteStream(temporary);
}

bool TTetheringCustomServerComm::StartServer() {
  if (!active_.load()) active_.store(DoStartServer());
  return active_.load();
}

void TTetheringCustomServerComm::StopServer() {
  if (!active_.load()) return;
  DoStopServer();
  active_.store(false);
}

void TTetheringCustomServerComm::FireExecute(TTetheringCustomComm* connection) {
  if (OnExecute) OnExecute(connection);
}

void TTetheringCustomServerComm::DoOnConnect(TTetheringCustomComm* connection) {
  if (OnConnect) OnConnect(connection);
}

void TTetheringCustomServerComm::DoOnDisconnect(TTetheringCustomComm* connection) {
  if (OnDisconnect) OnDisconnect(connection);
}
