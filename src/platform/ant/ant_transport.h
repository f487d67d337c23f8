#pragma once
// The byte pipe to an ANT USB stick: the stick receiver speaks the ANT
// message protocol over it; libusb provides the real one, tests a scripted
// one.

#include <QByteArray>

class TAntTransport {
public:
  virtual ~TAntTransport() = default;
  // Finds and claims the stick; false (and logged) when there is none.
  virtual bool open() = 0;
  virtual void close() = 0;
  // Writes one framed message; throws std::runtime_error on failure.
  virtual void write(const QByteArray& frame) = 0;
  // Bytes from the stick, waiting at most timeoutMs; empty after a time-out.
  // Throws std::runtime_error when the stick is gone.
  virtual QByteArray read(int timeoutMs) = 0;
};
