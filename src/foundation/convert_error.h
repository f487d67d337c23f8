#pragma once
// The conversion error that strict text-to-number and typed XML/configuration
// readers raise when a present value does not convert. Callers that document
// a default give it only for an absent value; a bad value reaches them as this.

#include <QString>
#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};
