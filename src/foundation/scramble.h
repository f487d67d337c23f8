#pragma once
// Keyed scrambling of stored values (tokens, e-mail addresses, cookies, keys):
// a byte-wise XOR of the UTF-8 text with a rolling 16-bit key, written as
// upper-case hex. It keeps values from being readable at a glance; it is not
// encryption. Only the lower 16 bits of key are used.

#include <QString>

// Two upper-case hex digits per UTF-8 byte; empty for an empty text.
QString scrambleToHex(const QString& text, int key);
// The text back; empty for "null", an empty or odd-length text, or a pair
// that is not hexadecimal. Lower-case digits are accepted.
QString unscrambleFromHex(const QString& hex, int key);

// The key verified e-mail addresses are stored scrambled with.
constexpr int kVerifiedEmailKey = 9148;
