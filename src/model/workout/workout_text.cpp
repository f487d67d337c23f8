#include "model/workout/workout_text.h"

#include "foundation/string_utils.h"
#include "foundation/xml_characters.h"

#include <algorithm>
#include <array>

namespace {

// What the second decoding takes for the start of a reference.
constexpr std::array<const char*, 6> kReferenceStarts = {"&#",   "&amp;", "&apos;",
                                                        "&gt;", "&lt;",  "&quot;"};

bool startsReference(QStringView text) {
  return std::any_of(kReferenceStarts.begin(), kReferenceStarts.end(),
                     [text](const char* start) { return text.startsWith(QLatin1String(start)); });
}

// The text without the characters XML 1.0 cannot carry: what escaping and
// decoding again would give (escaping drops them and writes every other
// character it touches as a numeric reference, which decoding turns back),
// without building the escaped text.
QString withoutForbidden(const QString& text) {
  return withoutCharactersForbiddenInXml(text);
}

// A carriage return written as it is would reach the reader as a line feed
// (XML parsers normalise line ends); a reference keeps it.
QString withReturnsAsReferences(QString text) {
  return text.replace(u'\r', QLatin1String("&#13;"));
}

// Every "&" the second decoding would take for the start of a reference,
// written as one itself; with keepForbidden, so is every character XML
// cannot carry, which the second decoding then gives back (the NUL character
// and lone surrogates, which it refuses, are dropped).
QString guardedForSecondDecoding(const QString& text, bool keepForbidden) {
  QString guarded;
  guarded.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      guarded += c;
      guarded += text[++i];
    } else if (c == u'&' && startsReference(QStringView(text).mid(i))) {
      guarded += QLatin1String("&#38;");
    } else if (keepForbidden && isForbiddenInXml(c.unicode())) {
      if (c.unicode() != 0 && !c.isSurrogate()) guarded += QStringLiteral("&#%1;").arg(c.unicode());
    } else {
      guarded += c;
    }
  }
  return withReturnsAsReferences(TStringUtils::replaceSpecialCharactersForXML(guarded));
}

}  // namespace

QString TWorkoutText::escaped(const QString& text) {
  // Dropped first: a character between "&" and "#" that is dropped later
  // would leave a reference unguarded.
  return guardedForSecondDecoding(withoutForbidden(text), false);
}

QString TWorkoutText::escapedKeepingAll(const QString& text) {
  return guardedForSecondDecoding(text, true);
}

QString TWorkoutText::plain(const QString& text) {
  return withReturnsAsReferences(TStringUtils::replaceSpecialCharactersForXML(text));
}

QString TWorkoutText::readEscaped(const QString& parsed) {
  return withoutForbidden(TStringUtils::replaceSpecialCharactersFromXML(parsed));
}

QString TWorkoutText::readPlain(const QString& parsed) { return withoutForbidden(parsed); }
