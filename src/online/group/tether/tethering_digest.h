#pragma once
// Digests and tokens of pairing and link authentication. The password never
// crosses the network: the side that checks sends a fresh token, the other
// answers with the digest of its secret followed by that token.

#include <QString>

// The 67 characters a token is drawn from.
inline const QString kTetheringTokenAlphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-/*_");
// Length of a pairing or link token.
inline constexpr int kTetheringTokenLength = 10;

// SHA-1 of the UTF-8 bytes of text as 40 lower-case hexadecimal digits.
QString HashText(const QString& text);
// Digest(secret, token): HashText of secret immediately followed by token.
inline QString TetheringDigest(const QString& secret, const QString& token) {
  return HashText(secret + token);
}
// n characters drawn uniformly and independently from the token alphabet,
// by the system's cryptographically secure generator.
QString RandomText(int n);
