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

}  // namespace

QString TWorkoutText::escaped(const QString& text) {
  // Dropped first: a character between "&" and "#" that is dropped later
  // would leave a reference unguarded.
  const QString kept = withoutForbidden(text);
  QString guarded;
  guarded.reserve(kept.size());
  for (qsizetype i = 0; i < kept.size(); ++i) {
    if (kept[i] == u'&' && startsReference(QStringView(kept).mid(i))) guarded += QLatin1String("&#38;");
    else guarded += kept[i];
  }
  return withReturnsAsReferences(TStringUtils::replaceSpecialCharactersForXML(guarded));
}

QString TWorkoutText::plain(const QString& text) {
  return withReturnsAsReferences(TStringUtils::replaceSpecialCharactersForXML(text));
}

QString TWorkoutText::readEscaped(const QString& parsed) {
  return withoutForbidden(TStringUtils::replaceSpecialCharactersFromXML(parsed));
}

QString TWorkoutText::readPlain(const QString& parsed) { return withoutForbidden(parsed); }
