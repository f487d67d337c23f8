#pragma once
// Reading the platforms' answers the way the program always has: by literal
// text search, not as JSON documents. A text value runs from "key":" to the
// next double quote; a number from "key": to the first "," or, when a "}"
// comes first, that "}". The first occurrence counts.

#include <QString>

#include <optional>

class TPlatformAnswer {
public:
  TPlatformAnswer() = delete;
  static std::optional<QString> textValue(const QString& body, const QString& key);
  static std::optional<QString> numberValue(const QString& body, const QString& key);
};

// A token answer: the bearer, its lifetime in seconds and the refresh token.
struct TTokenAnswer {
  std::optional<QString> bearer;
  std::optional<QString> expiresIn;  // as written; see expiresSeconds
  std::optional<QString> refreshToken;

  static TTokenAnswer read(const QString& body);
  // The lifetime as an integer; nothing when missing or not a number.
  std::optional<int> expiresSeconds() const;
};
