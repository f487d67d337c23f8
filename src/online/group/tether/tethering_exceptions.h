#pragma once
// The failures the tethering layer raises: ETetheringException for the
// layer's own rules (disabled manager, unknown connection, registry misuse),
// ETetheringCommException for the transports. Both carry a text only.

#include <QString>
#include <stdexcept>

class ETetheringException : public std::runtime_error {
public:
  explicit ETetheringException(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

class ETetheringCommException : public ETetheringException {
public:
  using ETetheringException::ETetheringException;
};
