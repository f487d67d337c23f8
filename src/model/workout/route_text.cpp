/*
 * Stores a text in one of several forms: short ASCII bytes inside the object, a QString, or a
 * number that is formatted only when its text is asked for. kind_ tells which member holds the
 * content. For output, utf8Room gives the space to reserve and putUtf8 then fills it; for values,
 * number and numberOf try plainNumber first and build the whole text only when that fails.
 */
#include "model/workout/route_text.h"

#include "foundation/format_settings.h"
#include "foundation/string_utils.h"
#include "model/workout/route_math.h"

#include <algorithm>
#include <cmath>

namespace {

const TFormatSettings& numbers() { return TAppFormats::myFormatSettings(); }

// Room for the text of a made number: a value below 1e15 takes at most its
// fifteen integer digits, a sign, a point and fifteen decimals; anything
// else (hundreds of digits, "nan") at most a short number's room.
qsizetype madeNumberRoom(double value) {
  // The longest such text has 15 + 1 + 1 + 15 = 32 characters, which 40 holds.
  return std::isfinite(value) && std::fabs(value) < 1e15 ? 40 : TStringUtils::kShortDoubleRoom;
}

char* putBytes(char* out, const QByteArray& bytes) {
  std::memcpy(out, bytes.constData(), std::size_t(bytes.size()));
  return out + bytes.size();
}

}  // namespace

TRouteText::TRouteText(const QString& text) {
  if (text.isEmpty()) return;
  // An ASCII character takes one byte, so the character count can be compared with the room in
  // bytes.
  if (std::size_t(text.size()) <= kInPlace && QtPrivate::isAscii(QStringView(text))) {
    kind_ = TKind::Ascii;
    size_ = quint8(text.size());
    char* out = chars_;
    for (const QChar c : text) *out++ = char(c.unicode());
    return;
  }
  kind_ = TKind::Wide;
  wide_ = text;
}

// The caller must pass ASCII only: the bytes are not checked here, and putUtf8 copies them out
// unchanged.
TRouteText TRouteText::ascii(std::string_view text) {
  if (text.size() > kInPlace) return TRouteText(QString::fromLatin1(text.data(), qsizetype(text.size())));
  TRouteText result;
  if (text.empty()) return result;
  result.kind_ = TKind::Ascii;
  result.size_ = quint8(text.size());
  std::memcpy(result.chars_, text.data(), text.size());
  return result;
}

bool TRouteText::isEmpty() const {
  return kind_ == TKind::Empty || (kind_ == TKind::Wide && wide_.isEmpty());
}

QString TRouteText::toString() const {
  switch (kind_) {
    case TKind::Empty: return QString();
    case TKind::Ascii: return QString::fromLatin1(chars_, size_);
    case TKind::Wide: return wide_;
    case TKind::ShortNumber: return TStringUtils::formatShortDouble(value_, numbers());
    case TKind::LatLonNumber: return TStringUtils::formatShortDoubleLatLon(value_, numbers());
    case TKind::FixedNumber: return QString::number(value_, 'f', 15);
  }
  return QString();
}

int TRouteText::shortNumberChars(char* out) const {
  return TStringUtils::formatShortDoubleChars(value_, numbers(), out);
}

qsizetype TRouteText::utf8Room() const {
  switch (kind_) {
    case TKind::Empty: return 0;
    case TKind::Ascii: return size_;
    // One UTF-16 unit gives at most 3 UTF-8 bytes; a surrogate pair gives 4 for its two units,
    // below the 6 counted.
    case TKind::Wide: return 3 * wide_.size();
    default: return madeNumberRoom(value_);
  }
}

char* TRouteText::putUtf8(char* out) const {
  switch (kind_) {
    case TKind::Empty: return out;
    case TKind::Ascii:
      std::memcpy(out, chars_, size_);
      return out + size_;
    case TKind::ShortNumber:
      // A length of 0 leads on to the toString path below.
      if (const int length = shortNumberChars(out)) return out + length;
      break;
    default: break;
  }
  return putBytes(out, toString().toUtf8());
}

// False means only that this quick way does not apply, not that the text is no number. A short
// number is read back from its formatted text instead of taken from value_, so the result carries
// the rounding of that text.
bool TRouteText::plainNumber(double& value) const {
  if (kind_ == TKind::Ascii) return plainDecimal(asciiChars(), value);
  if (kind_ != TKind::ShortNumber) return false;
  char text[TStringUtils::kShortDoubleRoom];
  const int length = shortNumberChars(text);
  return length > 0 && plainDecimal(std::string_view(text, std::size_t(length)), value);
}

bool TRouteText::numberOf(double& value) const {
  return plainNumber(value) || routeNumberOf(toString(), value);
}

// Raises EConvertError for text that is no finite number, where numberOf returns false for text
// that is none.
double TRouteText::number() const {
  // A plain decimal has no blanks to trim: routeNumber reads it the same.
  if (double value = 0; plainNumber(value) && std::isfinite(value)) return value;
  return routeNumber(toString());
}
