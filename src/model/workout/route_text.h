#pragma once
// The text of one number of a route point: as the route file gives it (the
// track written from the route carries a height's text as it came), or a
// number the reader made (an inserted point's coordinates and height).
//
// A jump densified into thousands of points gives each point three or four
// such texts; a QString each was an allocation per text. Here a short ASCII
// text (every number of a real file) is kept in the object itself, a made
// number as its value, written out only where a text is asked for (the
// track writer, a training's track); anything else as a QString.

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <string_view>

class TRouteText {
public:
  TRouteText() = default;
  // A text as given (kept in place when it is short ASCII).
  TRouteText(const QString& text);  // NOLINT(google-explicit-constructor): assigned like the QString it was
  TRouteText(const char* utf8) : TRouteText(QString::fromUtf8(utf8)) {}  // NOLINT(google-explicit-constructor)
  // Copies only the characters a text holds: a point's texts are copied
  // with it, thousands of them for a long route.
  TRouteText(const TRouteText& other) { copyFrom(other); }
  TRouteText& operator=(const TRouteText& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }
  ~TRouteText() = default;
  // ASCII characters only (the caller has looked).
  static TRouteText ascii(std::string_view text);
  // value as TStringUtils::formatShortDouble writes it with the program's
  // own number settings (three decimals at most).
  static TRouteText shortNumber(double value) { return made(TKind::ShortNumber, value); }
  // value as TStringUtils::formatShortDoubleLatLon writes it (fifteen).
  static TRouteText latLonNumber(double value) { return made(TKind::LatLonNumber, value); }
  // value as QString::number(value, 'f', 15) writes it.
  static TRouteText fixedNumber(double value) { return made(TKind::FixedNumber, value); }

  bool isEmpty() const;
  void clear() { *this = TRouteText(); }
  QString toString() const;
  // The characters of a text kept in place (empty for any other).
  std::string_view asciiChars() const {
    return kind_ == TKind::Ascii ? std::string_view(chars_, size_) : std::string_view();
  }

  // The most bytes putUtf8 writes.
  qsizetype utf8Room() const;
  // The text in UTF-8 into out; the end of it.
  char* putUtf8(char* out) const;

  // The number of the text as routeNumberOf reads it; false for none.
  bool numberOf(double& value) const;
  // The number of the text as routeNumber reads it (EConvertError for none).
  double number() const;

  friend bool operator==(const TRouteText& a, const TRouteText& b) { return a.toString() == b.toString(); }
  friend bool operator==(const TRouteText& a, const QString& b) { return a.toString() == b; }
  friend bool operator==(const QString& a, const TRouteText& b) { return a == b.toString(); }
  friend bool operator==(const TRouteText& a, const char* b) { return a.toString() == QString::fromUtf8(b); }

private:
  enum class TKind : quint8 { Empty, Ascii, Wide, ShortNumber, LatLonNumber, FixedNumber };
  static constexpr std::size_t kInPlace = 30;  // a time with milliseconds takes 24

  void copyFrom(const TRouteText& other) {
    kind_ = other.kind_;
    size_ = other.size_;
    std::memcpy(chars_, other.chars_, size_);
    value_ = other.value_;
    wide_ = other.wide_;
  }
  static TRouteText made(TKind kind, double value) {
    TRouteText text;
    text.kind_ = kind;
    text.value_ = value;
    return text;
  }
  // The characters of a made short number, into out (room for
  // TStringUtils::kShortDoubleRoom); 0 when only Qt writes them.
  int shortNumberChars(char* out) const;
  // The number of a plain decimal text, read without Qt; false for any
  // other text, which only Qt reads.
  bool plainNumber(double& value) const;

  TKind kind_ = TKind::Empty;
  quint8 size_ = 0;
  char chars_[kInPlace];  // the first size_ hold the text
  double value_ = 0;
  QString wide_;
};
