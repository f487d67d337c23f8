#pragma once
// The error the player raises: a message in the system's own words.

#include <QString>

#include <stdexcept>

class EAVError : public std::runtime_error {
public:
  explicit EAVError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};
