#pragma once
// The characters an XML 1.0 document can carry in no form.

#include <QString>

// The text without the characters XML 1.0 forbids (what
// TStringUtils::replaceSpecialCharactersForXML drops); the text itself, shared,
// when it holds none.
QString withoutCharactersForbiddenInXml(const QString& str);
// Whether XML 1.0 forbids the character (a surrogate pair's halves count as
// forbidden on their own).
bool isForbiddenInXml(char32_t c);
