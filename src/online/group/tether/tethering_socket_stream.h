#pragma once
// The byte stream of one connected socket, usable from any thread. The
// socket lives on a TTetheringIoThread; what arrives there is appended to a
// buffer that readers wait on, and writes are handed to the socket's thread.
// TTetheringTcpStream is the TCP kind; the Bluetooth transport adds its own.

#include "online/group/tether/tethering_io_thread.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <condition_variable>
#include <mutex>

class QIODevice;
class QTcpSocket;

class TTetheringSocketStream {
public:
  virtual ~TTetheringSocketStream() = default;
  TTetheringSocketStream(const TTetheringSocketStream&) = delete;
  TTetheringSocketStream& operator=(const TTetheringSocketStream&) = delete;

  bool Connected() const;
  qsizetype Available() const;
  // Waits up to ms until more than `than` bytes are buffered; false when the
  // time passed or the connection closed without them.
  bool WaitForMore(qsizetype than, int ms) const;
  bool WaitForData(int ms) const { return WaitForMore(0, ms); }
  // Bytes taken by reads so far, and all bytes received so far.
  qint64 Taken() const;
  // Waits up to ms until more than `beyond` bytes were received in all;
  // false when the time passed or the connection closed first.
  bool WaitForReceived(qint64 beyond, int ms) const;
  // Takes up to maxBytes buffered bytes (all of them with -1).
  QByteArray Read(qsizetype maxBytes = -1);
  // Takes exactly n bytes, waiting up to timeoutMs for them to arrive; false
  // (nothing taken) when they did not.
  bool ReadExactly(qsizetype n, QByteArray& out, int timeoutMs);
  // Hands the bytes to the socket; false when it is not connected or refused
  // them.
  bool Write(const QByteArray& data);
  // Closes the connection (the stream stays, disconnected).
  void Close();
  // The socket's last error text.
  QString ErrorString() const;

protected:
  explicit TTetheringSocketStream(TTetheringIoThread& io) : io_(io) {}
  // Socket thread: the socket's events.
  void onReadyRead(QIODevice* device);
  void onConnected();
  void onDisconnected();
  void onError(const QString& text);
  // Socket thread: closes the socket.
  virtual void closeSocket() = 0;
  // Socket thread: the socket to write to, or null.
  virtual QIODevice* device() const = 0;
  // Clears the state before a new connect attempt.
  void resetState();
  // Waits until connected or failed; false on failure or time-out.
  bool waitConnected(int timeoutMs);

  TTetheringIoThread& io_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  QByteArray buffer_;
  qint64 received_ = 0;
  qint64 taken_ = 0;
  bool connected_ = false;
  bool failed_ = false;
  QString error_;
};

class TTetheringTcpStream : public TTetheringSocketStream {
public:
  // An unconnected client socket on io's thread.
  explicit TTetheringTcpStream(TTetheringIoThread& io);
  // Takes over an accepted socket that lives on io's thread (called there).
  TTetheringTcpStream(TTetheringIoThread& io, QTcpSocket* accepted);
  ~TTetheringTcpStream() override;

  // Connects to host:port (closing an earlier connection first); false on
  // failure or after timeoutMs.
  bool ConnectTo(const QString& host, quint16 port, int timeoutMs);
  QString PeerAddress() const;
  quint16 PeerPort() const;

protected:
  void closeSocket() override;
  QIODevice* device() const override;

private:
  void attach();
  QTcpSocket* socket_ = nullptr;
  QString peerAddress_;
  quint16 peerPort_ = 0;
};
