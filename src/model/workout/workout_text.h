#pragma once
// The free texts of the workout file as the writer puts them down and the
// reader takes them up, so that a saved workout reads back as saved.
//
// Characters XML 1.0 cannot carry are dropped on both sides. An escaped text
// is decoded twice on reading (by the XML parser, then its character
// references once more, as files of older versions need): the writer guards
// every "&" that the second decoding would take for a reference. Carriage
// returns are written as references, as the parser turns raw ones into line
// feeds.

#include <QString>

class TWorkoutText {
public:
  // An escaped text as the file holds it.
  static QString escaped(const QString& text);
  // An escaped text for files that keep every character (rider plans): a
  // character XML cannot carry is written as a reference that the second
  // decoding gives back; only NUL and lone surrogates, which no reader gives
  // back, are dropped.
  static QString escapedKeepingAll(const QString& text);
  // A plain text as the file holds it: the parser alone gives it back.
  static QString plain(const QString& text);
  // The text of an escaped element as the parser delivered it, decoded.
  static QString readEscaped(const QString& parsed);
  // The text of a plain element as the parser delivered it.
  static QString readPlain(const QString& parsed);
};

namespace workout_xml {
// One element on a line of its own: the indent, then <name>text</name>.
inline QString element(const QString& indent, const QString& name, const QString& text) {
  return indent + u'<' + name + u'>' + text + QStringLiteral("</") + name + u'>';
}
}  // namespace workout_xml
