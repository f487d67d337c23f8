// String lists, separated texts, markup and JSON text, file names.
#include "foundation/string_utils.h"
#include "foundation/xml_characters.h"

#include "foundation/mlog.h"

#include <algorithm>

// ---- Small text objects ---------------------------------------------------------

bool TStringScoredPairList::Comparer(const std::unique_ptr<TStringScoredPair>& a,
                                     const std::unique_ptr<TStringScoredPair>& b) {
  // Both pointers are dereferenced unchecked, so the list may hold no null entry when it is
  // sorted.
  if (a->score != b->score) return a->score < b->score;
  return a->val.compare(b->val, Qt::CaseSensitive) < 0;
}

// Stable, so entries equal in both score and text keep the order in which they were added.
void TStringScoredPairList::sort() { std::stable_sort(begin(), end(), Comparer); }

bool TStringScoredPairList::containsValue(const QString& val) const {
  return std::any_of(begin(), end(), [&](const auto& item) { return item->val == val; });
}

// ---- String lists and separated texts --------------------------------------------

QStringList TStringUtils::getTStringList(const QString& value, const QString& sep) {
  // Splitting an empty text would give one empty part, and addAllNew would then add an empty entry
  // to its list.
  if (value.isEmpty()) return {};
  return value.split(sep, Qt::KeepEmptyParts);
}

QString TStringUtils::listToString(const QStringList& list, const QString& separator) {
  return list.join(separator);
}

bool TStringUtils::listContains(const QStringList& list, const QString& code) {
  return list.contains(code);
}

bool TStringUtils::listContainsKey(const QStringList& list, const QString& code) {
  // An empty entry counts as occurring in any code, so one blank item in list makes this true for
  // every input; unsortedListIndex treats empties differently.
  return std::any_of(list.begin(), list.end(), [&](const QString& e) { return code.contains(e); });
}

bool TStringUtils::listContainsString(const QStringList& list, const QString& code) {
  return std::any_of(list.begin(), list.end(), [&](const QString& e) { return e.contains(code); });
}

int TStringUtils::indexOfSubstring(const QStringList& list, const QString& subString) {
  // An empty subString is contained in every entry and therefore gives 0 for any list that is not
  // empty.
  for (int i = 0; i < list.size(); ++i)
    if (list[i].contains(subString)) return i;
  return -1;
}

int TStringUtils::unsortedListIndex(const QStringList& list, const QString& value) {
  for (int i = 0; i < list.size(); ++i) {
    const QString& e = list[i];
    // Qt finds the empty text inside every text, so without this branch an empty entry would match
    // any value and addNew could add nothing more.
    if (e.isEmpty() || value.isEmpty()) {
      if (e.isEmpty() && value.isEmpty()) return i;
      continue;
    }
    // The match is loose in both directions: with "Bike" in the list, "Bike 2" and "ike" both
    // return its index, so addNew adds neither. Case matters.
    if (e.contains(value) || value.contains(e)) return i;
  }
  return -1;
}

int TStringUtils::addNew(QStringList& list, const QString& value) {
  const int index = unsortedListIndex(list, value);
  // A result of 0 or more means that nothing was added; callers must not read -1 as a failure.
  if (index >= 0) return index;
  list.append(value);
  return -1;
}

int TStringUtils::addAllNew(QStringList& list, const QString& value, const QString& sep) {
  int present = 0;
  // Each part is checked against the list as it has grown so far, so a repeat within value counts
  // as present: "a,a" into an empty list adds one entry and returns 1.
  for (const QString& part : getTStringList(value, sep))
    if (addNew(list, part) >= 0) ++present;
  return present;
}

QString TStringUtils::removePart(const QString& value, const QString& part) {
  if (value == part) return {};
  // The commas on both sides make sure that a whole item matches: removing "1" from "11,1,2" skips
  // the "11", finds ",1," at index 2 and leaves "11,2".
  const QString middle = "," + part + ",";
  const int pos = value.indexOf(middle);
  // One occurrence goes per call, and an inner one is taken before the first or last item:
  // "1,2,1,3" without "1" becomes "1,2,3" by losing its third item.
  if (pos >= 0) return QString(value).replace(pos, middle.size(), ",");
  if (value.startsWith(part + ",")) return value.mid(value.indexOf(',') + 1);
  if (value.endsWith("," + part)) return value.left(value.lastIndexOf(','));
  return value;
}

QString TStringUtils::replaceItem(const QString& allItems, const QString& value, int replacePos) {
  if (allItems.isEmpty()) return value;
  QStringList items = allItems.split('/');
  if (replacePos < 0) return allItems;
  while (items.size() <= replacePos) items.append(QString());
  // The list has been padded up to replacePos by now, so the index exists: "a/b" with "x" at
  // position 3 becomes "a/b//x".
  items[replacePos] = value;
  return items.join('/');
}

int TStringUtils::getSubstringCount(const QString& substring, const QString& value) {
  if (substring.isEmpty()) return 0;
  // The count comes from the length lost by deleting every occurrence: "a--b--c" shrinks from 7 to
  // 3 characters without "--", and 4 / 2 gives 2.
  const qsizetype left = QString(value).remove(substring).size();
  return static_cast<int>((value.size() - left) / substring.size());
}

int TStringUtils::rPos(const QString& substr, const QString& str) {
  if (substr.isEmpty()) return 0;
  // The first hit in the reversed text is the last one in str: for "/" in "a/b/c" it is found at
  // index 1 of "c/b/a", and 5 - 1 gives position 4. substr is not reversed, hence the limit to one
  // character.
  QString reversed = str;
  std::reverse(reversed.begin(), reversed.end());
  const int p = reversed.indexOf(substr);
  return p < 0 ? 0 : static_cast<int>(str.size()) - p;
}

// ---- Markup and JSON text ------------------------------------------------------------

namespace {

// In this order; "&" first so that the references added later stay as they are.
const std::vector<std::pair<QChar, const char*>> kXmlReferences = {
    {u'&', "&#38;"},     {u'\'', "&#39;"},    {u'<', "&#60;"},     {u'>', "&#62;"},
    {u'"', "&#34;"},     {u'\u00b7', "&#183;"}, {u'\u00b4', "&#180;"}, {u'\u00e4', "&#228;"},
    {u'\u00f6', "&#246;"}, {u'\u00fc', "&#252;"}, {u'\u00c4', "&#196;"}, {u'\u00d6', "&#214;"},
    {u'\u00dc', "&#220;"}, {u'\u00df', "&#223;"}, {u'\u00b2', "&#178;"}, {u'\u00b3', "&#179;"},
    {u'\u00c0', "&#192;"}, {u'\u00c1', "&#193;"}, {u'\u00c2', "&#194;"}, {u'\u00e0', "&#224;"},
    {u'\u00e1', "&#225;"}, {u'\u00e2', "&#226;"}, {u'\u00c8', "&#200;"}, {u'\u00c9', "&#201;"},
    {u'\u00ca', "&#202;"}, {u'\u00e8', "&#232;"}, {u'\u00e9', "&#233;"}, {u'\u00ea', "&#234;"},
    {u'`', "&#96;"},
};

// Characters an XML 1.0 document may not hold in any form.
bool forbiddenInXml(char32_t c) {
  if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
  return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
}

// Whether str holds a character withoutForbiddenCharacters drops.
bool holdsForbiddenCharacters(const QString& str) {
  for (qsizetype i = 0; i < str.size(); ++i) {
    const QChar c = str[i];
    // A proper surrogate pair stands for one character above U+FFFF, which XML allows, so both
    // halves are stepped over. A half without its partner reaches the test below and counts as
    // forbidden.
    if (c.isHighSurrogate() && i + 1 < str.size() && str[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (forbiddenInXml(c.unicode())) return true;
  }
  return false;
}

QString withoutForbiddenCharacters(const QString& str) {
  // Most texts hold none: they are shared rather than copied.
  if (!holdsForbiddenCharacters(str)) return str;
  QString result;
  result.reserve(str.size());
  for (qsizetype i = 0; i < str.size(); ++i) {
    const QChar c = str[i];
    // This pair test and the one in holdsForbiddenCharacters must stay the same; otherwise the
    // early return above would let through texts that this loop would change.
    if (c.isHighSurrogate() && i + 1 < str.size() && str[i + 1].isLowSurrogate()) {
      result += c;
      result += str[++i];
      continue;
    }
    if (!forbiddenInXml(c.unicode())) result += c;
  }
  return result;
}

// Used for decoding; the writer emits numeric references instead. No entry is the beginning of
// another, so their order does not matter.
const std::vector<std::pair<const char*, QChar>> kNamedReferences = {
    {"&amp;", u'&'}, {"&apos;", u'\''}, {"&gt;", u'>'}, {"&lt;", u'<'}, {"&quot;", u'"'}};

}  // namespace

namespace {
// Plain ASCII that is neither escaped nor dropped.
bool writtenAsItIs(QChar c) {
  // Must stay in step with kXmlReferences: an ASCII character added to that table has to be
  // excluded here too, or a text with no other special character would be returned unescaped.
  const char16_t u = c.unicode();
  // Any character beyond ASCII sends the text through the full pass, even if it turns out to have
  // no reference and is copied unchanged.
  if (u >= 0x80) return false;
  if (u < 0x20) return u == 0x09 || u == 0x0A || u == 0x0D;
  return u != '&' && u != '\'' && u != '<' && u != '>' && u != '"' && u != '`';
}
}  // namespace

QString TStringUtils::replaceSpecialCharactersForXML(const QString& str) {
  // Most texts (names, device keys, a sample's reason) need nothing: they
  // are shared rather than built again character by character.
  if (std::all_of(str.begin(), str.end(), writtenAsItIs)) return str;
  QString result;
  // Dropping comes first because the surrogate check needs to see neighbouring units, while the
  // loop below looks at one unit at a time and copies the halves of a valid pair as they are.
  const QString clean = withoutForbiddenCharacters(str);
  result.reserve(clean.size());
  // One pass with the table gives the same text as replacing each character
  // in turn with "&" first, and can never escape a reference it added.
  for (QChar c : clean) {
    const auto it = std::find_if(kXmlReferences.begin(), kXmlReferences.end(),
                                 [c](const auto& ref) { return ref.first == c; });
    if (it != kXmlReferences.end()) result += QLatin1String(it->second);
    else result += c;
  }
  return result;
}

// Makes the file-local filter callable from other units, so that they drop exactly the characters
// that replaceSpecialCharactersForXML drops.
QString withoutCharactersForbiddenInXml(const QString& str) {
  return withoutForbiddenCharacters(str);
}

bool isForbiddenInXml(char32_t c) { return forbiddenInXml(c); }

QString TStringUtils::replaceSpecialCharactersFromXML(const QString& str) {
  // Without an "&" there is nothing to decode.
  if (!str.contains(u'&')) return str;
  QString result;
  result.reserve(str.size());
  qsizetype i = 0;
  while (i < str.size()) {
    // Decoded characters go straight to result and are not read again, so "&#38;lt;" yields the
    // text "&lt;" and not "<".
    if (str[i] != '&') {
      result += str[i++];
      continue;
    }
    if (i + 2 < str.size() && str[i + 1] == '#') {
      const qsizetype semicolon = str.indexOf(';', i + 2);
      // Requires at least one character between "#" and ";". For "&#;", or when there is no
      // semicolon, the "&" is copied as ordinary text further down.
      if (semicolon > i + 2) {
        bool ok = false;
        const uint code = str.mid(i + 2, semicolon - i - 2).toUInt(&ok, 10);
        // Checked apart from ok to tell two cases apart: "&#x41;" is not decimal and stays as
        // literal text, whereas a number too large for uint is all digits with ok false and is
        // rejected below.
        const bool digitsOnly = std::all_of(str.begin() + i + 2, str.begin() + semicolon,
                                            [](QChar c) { return c >= '0' && c <= '9'; });
        if (digitsOnly) {
          // Zero, surrogates and values above U+10FFFF are no characters. One such reference gives
          // up the whole decoding: the input is returned untouched, including references already
          // decoded into result.
          if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            mlog::error("Invalid html " + str);
            return str;
          }
          const char32_t cp = code;
          // A code above U+FFFF becomes two UTF-16 units here, so 128512 adds a surrogate pair.
          result += QString::fromUcs4(&cp, 1);
          i = semicolon + 1;
          continue;
        }
      }
    }
    bool named = false;
    for (const auto& [ref, ch] : kNamedReferences) {
      if (QStringView(str).mid(i).startsWith(QLatin1String(ref))) {
        result += ch;
        i += static_cast<qsizetype>(qstrlen(ref));
        named = true;
        break;
      }
    }
    // An "&" that starts no known reference is kept, so "a & b" comes through unchanged.
    if (!named) result += str[i++];
  }
  return result;
}

QString TStringUtils::replaceSpecialCharactersForJson(const QString& value) {
  QString text = value;
  // Has to run before the quote is escaped: afterwards it would turn the new backslash into "/"
  // and leave a bare quote that ends the JSON string.
  text.replace('\\', '/');
  text.replace('"', "\\\"");
  text.replace('[', '(');
  text.replace(']', ')');
  text.replace('{', '(');
  text.replace('}', ')');
  // Control characters are not allowed raw inside a JSON string.
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      case '\b': result += "\\b"; break;
      case '\f': result += "\\f"; break;
      default:
        if (c.unicode() < 0x20)
          result += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
          result += c;
    }
  }
  return result;
}

QString TStringUtils::fixXMLContent(const QString& content) {
  QString text = content;
  // Each left-hand text is the two UTF-8 bytes of a letter shown as two characters: "ä" is C3 A4,
  // which windows-1252 reads as "Ã" and "¤".
  const std::pair<const char*, const char*> fixes[] = {
      {"Ã¤", "ä"}, {"Ã¶", "ö"}, {"Ã¼", "ü"}, {"Ã„", "Ä"}, {"Ã–", "Ö"}, {"Ãœ", "Ü"}, {"ÃŸ", "ß"}};
  for (const auto& [from, to] : fixes) text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
  return text;
}

QString TStringUtils::getXMLValue(const QString& line) {
  // Takes the text between the first ">" and the next "<", without decoding references. An empty
  // element gives an empty text, which differs from the "null" for a missing bracket.
  const int gt = line.indexOf('>');
  if (gt < 0) return "null";
  const int lt = line.indexOf('<', gt + 1);
  if (lt < 0) return "null";
  return line.mid(gt + 1, lt - gt - 1);
}

QString TStringUtils::getXMLAttr(const QString& line, const QString& attr) {
  // The leading blank keeps a search for "id" from matching the end of "grid". Values in single
  // quotes are not found.
  const QString start = " " + attr + "=\"";
  const int pos = line.indexOf(start);
  if (pos < 0) return "null";
  const int from = pos + static_cast<int>(start.size());
  const int end = line.indexOf('"', from);
  if (end < 0) return "null";
  return line.mid(from, end - from);
}

QString TStringUtils::getXMLLangAttr(const QString& line, const QString& lang) {
  // Falls back from the wanted language to English and then German. An attribute that is present
  // but empty counts as found and ends the search.
  for (const QString& name : {lang.toLower(), QString("en"), QString("de")}) {
    const QString value = getXMLAttr(line, name);
    if (value != "null") return value;
  }
  return "null";
}

namespace {

// The end (exclusive) of the piece that starts at pos.
qsizetype pieceEnd(const QString& text, qsizetype pos) {
  // Searching from pos + 1 skips the "<" that normally opens the piece itself, so nextLt is the
  // start of the following tag.
  const qsizetype nextLt = text.indexOf('<', pos + 1);
  const qsizetype emptyEnd = text.indexOf("/>", pos);
  // A "/>" ahead of the next "<" belongs to this tag, which is then a complete piece by itself.
  if (emptyEnd >= 0 && (nextLt < 0 || emptyEnd < nextLt)) return emptyEnd + 2;
  const qsizetype gt = text.indexOf('>', pos);
  if (QStringView(text).mid(pos).startsWith(u"</")) return gt < 0 ? text.size() : gt + 1;
  const qsizetype open = text.indexOf('<', pos);
  if (open >= 0 && gt > open) {
    // The element name ends at the first blank or at ">", so attributes are left out of the
    // closing tag that is built from it. If that closing tag is the very next tag, element and
    // text stay together as one piece.
    qsizetype nameEnd = gt;
    const qsizetype blank = text.indexOf(' ', open + 1);
    if (blank >= 0 && blank < nameEnd) nameEnd = blank;
    const QString closing = "</" + text.mid(open + 1, nameEnd - open - 1) + ">";
    if (nextLt >= 0 && QStringView(text).mid(nextLt).startsWith(closing))
      return nextLt + closing.size();
  }
  return gt < 0 ? text.size() : gt + 1;
}

}  // namespace

void TStringUtils::prettyXML(QStringList& lineList) {
  if (lineList.isEmpty()) return;
  QString text = lineList.first();
  if (!text.endsWith(' ')) text += ' ';
  QStringList pieces;
  // The blank added above is never cut: the last element ends before it.
  for (qsizetype pos = 0; pos < text.size() - 1;) {
    // The lower bound of pos + 1 guarantees that every round moves forward and the loop ends.
    const qsizetype end = std::max(pieceEnd(text, pos), pos + 1);
    pieces.append(text.mid(pos, end - pos));
    pos = end;
  }
  // An opening tag followed directly by its closing tag becomes one line.
  for (int i = 0; i + 1 < pieces.size(); ++i) {
    // Needed when white space precedes an opening tag: pieceEnd then stops after that tag, and its
    // closing tag lands in the next piece. The search text is the opening tag with a slash
    // inserted, so a tag with attributes does not match here.
    QString closing = pieces[i];
    const int lt = closing.indexOf('<');
    if (lt >= 0) closing.replace(lt, 1, "</");
    closing = closing.trimmed();
    if (pieces[i + 1].contains(closing)) {
      pieces[i + 1] = pieces[i] + pieces[i + 1].trimmed();
      pieces.removeAt(i);
    }
  }
  // Replaces the whole list; entries after the first are discarded.
  lineList = pieces;
}

void TStringUtils::prettyXMLFull(QStringList& lineList) {
  prettyXML(lineList);
  QString indent;
  for (int i = 1; i < lineList.size(); ++i) {
    if (!lineList[i].startsWith("</")) {
      const QString& before = lineList[i - 1];
      // A line goes one level deeper when the line before it merely opens an element. After "<a>",
      // the line "<b>1</b>" gets two blanks, a following "<c/>" keeps them, and "</a>" takes them
      // away again.
      if (!before.contains("</") && !before.contains("/>")) indent += "  ";
    } else {
      indent.chop(2);
    }
    lineList[i] = indent + lineList[i];
  }
}

QString TStringUtils::prepareForSptxCompare(const QString& value) {
  QString text = value;
  for (const char* empty :
       {"<plan/>", "<plan></plan>", "<code/>", "<code></code>", "<comment/>", "<comment></comment>",
        "<description/>", "<description></description>", "<playlist></playlist>", "<playlist/>",
        "<startImage></startImage>", "<startImage/>", "<author></author>", "<author/>",
        "<position></position>", "<position/>"})
    text.remove(QLatin1String(empty));
  const int cr = text.indexOf(">&|#13,");
  if (cr >= 0) text.replace(cr, 7, ">");
  // Blanks vanish inside texts as well, so the result serves for comparing and not for storing.
  // Both versions must pass through this function.
  text.remove(' ');
  text.replace(';', ',');
  for (const auto& [open, close] : {std::pair{"<version>", "</version>"},
                                    std::pair{"<lastUpdate", "</lastUpdate>"},
                                    std::pair{"<image", "</image>"}}) {
    const int from = text.indexOf(QLatin1String(open));
    const int to = text.indexOf(QLatin1String(close));
    // Keeps the "<" and the closing tag so that the element's presence still counts while its
    // content does not: "<version>3</version>" becomes "<</version>". The first element of each
    // kind is treated.
    if (from >= 0 && to > from) text.remove(from + 1, to - from - 1);
  }
  return text;
}

// ---- File names -------------------------------------------------------------------------

QString TStringUtils::getStringForFilenameX(const QString& value) {
  QString text = value;
  // Runs in three steps: these characters vanish, the next group becomes "_", the rest vanish.
  // "Ride: 10/12, easy" gives "Ride_1012__easy". A name made up of removed characters ends up
  // empty.
  for (QChar c : {u'/', u'\\', u':', u'-'}) text.remove(c);
  for (QChar c : {u' ', u',', u'|'}) text.replace(c, '_');
  for (QChar c : {u'%', u'*', u'?', u'<', u'>', u'(', u')', u'{', u'}', u'\'', u'\u2018', u'"',
                  u'`', u'\u00b4', u'\u0301', u'\u2019', u'#', u'&'})
    text.remove(c);
  return text;
}

QString TStringUtils::getStringForFilename(const QString& value) {
  // Dots are replaced too, so an extension has to be appended afterwards: "a.fit" would become
  // "a_fit".
  return getStringForFilenameX(value).replace('.', '_');
}

QString TStringUtils::removeNotValidCharacters(const QString& value, const QString& validChars) {
  QString result;
  for (QChar c : value)
    if (validChars.contains(c)) result += c;
  return result;
}

QString TStringUtils::getSaveFilename(const QString& filename, const QString& appPath,
                                      const QString& appPathRef, const QString& externalDevice1,
                                      const QString& externalDevice2) {
  // Decoded first so that the roots are compared with plain text; a folder with "ä" would not be
  // found in a name holding "&#228;". It also keeps the escaping at the end from being applied
  // twice.
  QString name = replaceSpecialCharactersFromXML(filename);
  auto replaceFirst = [&name](const QString& root, const QString& placeholder) {
    // An empty root would be found at index 0 and put the placeholder in front of every name.
    if (root.isEmpty()) return false;
    const int pos = name.indexOf(root);
    if (pos < 0) return false;
    // The placeholder brings its own backslash, so a root is expected to end with its separator:
    // "C:\App\img\a.png" with root "C:\App\" becomes "{appPath}\img\a.png".
    name.replace(pos, root.size(), placeholder);
    return true;
  };
  // The device roots take precedence, and the second is tried when the first is not found. The
  // application roots are looked at when neither matched.
  if (!replaceFirst(externalDevice1, "{programData}\\") &&
      !replaceFirst(externalDevice2, "{programData}\\")) {
    replaceFirst(appPath, "{appPath}\\");
    replaceFirst(appPathRef, "{programData}\\");
  }
  // Braces have no XML reference, so the placeholders survive the escaping, and the references
  // contain no "/" that the last replacement could damage.
  return replaceSpecialCharactersForXML(name).replace('/', '\\');
}
