#include "foundation/xml_scan.h"

#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>

namespace {

// The characters of names the scan takes: ASCII letters, digits, "_", ":",
// "-" and "." (a name starts with a letter, "_" or ":"). The XML reader takes
// more (any byte from 0x80 on); a name with those sends the document to it.
enum : unsigned char { kNameChar = 1, kNameStart = 2 };

constexpr std::array<unsigned char, 256> kNameKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 'a'; c <= 'z'; ++c) kinds[std::size_t(c)] = kNameChar | kNameStart;
  for (int c = 'A'; c <= 'Z'; ++c) kinds[std::size_t(c)] = kNameChar | kNameStart;
  for (int c = '0'; c <= '9'; ++c) kinds[std::size_t(c)] = kNameChar;
  kinds['_'] = kinds[':'] = kNameChar | kNameStart;
  kinds['-'] = kinds['.'] = kNameChar;
  return kinds;
}();

bool isNameChar(char c) { return kNameKinds[static_cast<unsigned char>(c)] & kNameChar; }
bool isNameStart(char c) { return kNameKinds[static_cast<unsigned char>(c)] & kNameStart; }
// The XML reader's blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  if (hex && lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// A numeric character reference at text's start ("&#65;", "&#x41;").
struct TNumericRef {
  enum { none, literal, character, refused } kind = none;
  char32_t value = 0;
  std::size_t size = 0;  // of the reference, with "&#" and ";"
};

// How the XML reader takes a numeric reference: a complete one (digits and
// ";") is the character; an incomplete one stays as it is written. The ones
// it would write as no character at all (NUL, a surrogate, beyond Unicode,
// which it writes as bytes that are no UTF-8) are refused here.
TNumericRef numericRef(std::string_view text) {
  TNumericRef ref;
  if (text.size() < 2 || text[0] != '&' || text[1] != '#') return ref;
  const bool hex = text.size() > 2 && text[2] == 'x';
  std::size_t at = hex ? 3 : 2;
  const std::size_t first = at;
  bool tooLarge = false;
  for (int digit; at < text.size() && (digit = digitValue(text[at], hex)) >= 0; ++at) {
    ref.value = ref.value * (hex ? 16 : 10) + char32_t(digit);
    if (ref.value > 0x10FFFF) {
      tooLarge = true;
      ref.value = 0;
    }
  }
  if (at == first || at == text.size() || text[at] != ';') {
    ref.kind = TNumericRef::literal;
    return ref;
  }
  ref.size = at + 1;
  const bool surrogate = ref.value >= 0xD800 && ref.value <= 0xDFFF;
  ref.kind = tooLarge || ref.value == 0 || surrogate ? TNumericRef::refused : TNumericRef::character;
  return ref;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The value of a text holding nothing but a short plain number (blanks, a
// sign, at most nine digits), as the XML reader's integer getter reads it.
std::optional<int> plainInteger(std::string_view text) {
  std::size_t c = 0;
  while (c < text.size() && text[c] == ' ') ++c;
  const bool negative = c < text.size() && text[c] == '-';
  if (c < text.size() && (text[c] == '+' || text[c] == '-')) ++c;
  const std::size_t first = c;
  int value = 0;
  for (; c < text.size() && text[c] >= '0' && text[c] <= '9'; ++c) value = value * 10 + (text[c] - '0');
  const std::size_t digits = c - first;
  if (c != text.size() || digits == 0 || digits > 9) return std::nullopt;
  return negative ? -value : value;
}

EXMLError notSingleText(QStringView name) {
  return EXMLError("Element \"" + name.toString() + "\" does not contain a single text node");
}

}  // namespace

bool TXMLScan::read(const QByteArray& bytes, qsizetype from) {
  elements_.clear();
  open_.clear();
  const std::string_view text(bytes.constData() + from, std::size_t(bytes.size() - from));
  // A NUL byte ends the XML reader's texts and names early. None inside, the
  // one QByteArray keeps behind its bytes ends every loop below.
  if (text.empty() || std::memchr(text.data(), '\0', text.size())) return false;
  decode_ = std::memchr(text.data(), '\r', text.size()) != nullptr;
  if (std::memchr(text.data(), '&', text.size())) {
    decode_ = true;
    if (!readRefs(text)) return false;
  }
  return readElements(text.data(), text.data() + text.size());
}

namespace {

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
}

// The next "<" from p on; nullptr when there is none before end. Most texts
// and the blanks between elements are short: sixteen bytes are looked at
// at once, without a call.
const char* nextTag(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i tagOpen = _mm_set1_epi8('<');
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tagOpen)))
      return p + __builtin_ctz(static_cast<unsigned int>(found));
  }
#endif
  return static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
}

std::uint32_t nameKey(std::size_t size, char first, char last) {
  return std::uint32_t(size << 16) ^ (std::uint32_t(static_cast<unsigned char>(first)) << 8) ^
         static_cast<unsigned char>(last);
}

}  // namespace

bool TXMLScan::readElements(const char* p, const char* const end) {
  p = skipBlanks(p);
  if (end - p > 5 && std::memcmp(p, "<?xml", 5) == 0 && isBlank(p[5])) {
    const std::string_view rest(p, std::size_t(end - p));
    const std::size_t close = rest.find("?>");
    if (close == std::string_view::npos) return false;
    p = skipBlanks(p + close + 2);
  }
  if (*p != '<') return false;
  for (;;) {
    const char* const tag = p++;  // at a "<"
    if (*p == '/') {
      if (open_.empty()) return false;
      const TOpen top = open_.back();
      TElement& element = elements_[std::size_t(top.element)];
      ++p;
      for (std::uint32_t i = 0; i < element.nameSize; ++i)
        if (p[i] != element.name[i]) return false;
      p = skipBlanks(p + element.nameSize);
      if (*p != '>') return false;
      ++p;
      if (element.firstChild < 0) {
        element.text = top.content;
        element.textSize = std::uint32_t(tag - top.content);
      }
      open_.pop_back();
      if (open_.empty()) break;
    } else {
      // "!" (a comment, CDATA, a document type), "?" and other names.
      if (!isNameStart(*p)) return false;
      const char* const name = p;
      while (isNameChar(*p)) ++p;
      if (!isBlank(*p) && *p != '>' && *p != '/') return false;
      const int at = static_cast<int>(elements_.size());
      const std::size_t nameSize = std::size_t(p - name);
      elements_.push_back({name, p, std::uint32_t(nameSize), 0, nameKey(nameSize, name[0], p[-1]), -1, -1});
      if (!open_.empty()) {
        TOpen& parent = open_.back();
        if (parent.lastChild < 0) elements_[std::size_t(parent.element)].firstChild = at;
        else elements_[std::size_t(parent.lastChild)].nextSibling = at;
        parent.lastChild = at;
      }
      bool empty = false;
      for (;;) {
        p = skipBlanks(p);
        if (*p == '>') {
          ++p;
          break;
        }
        if (*p == '/') {
          if (*++p != '>') return false;
          ++p;
          empty = true;
          break;
        }
        // An attribute: its value is never read, only stepped over.
        if (!isNameStart(*p)) return false;
        while (isNameChar(*p)) ++p;
        p = skipBlanks(p);
        if (*p != '=') return false;
        p = skipBlanks(p + 1);
        if (*p != '"' && *p != '\'') return false;
        const char* const close = static_cast<const char*>(std::memchr(p + 1, *p, std::size_t(end - p - 1)));
        if (!close || std::memchr(p + 1, '<', std::size_t(close - p - 1))) return false;
        p = close + 1;
        if (!isBlank(*p) && *p != '>' && *p != '/') return false;
      }
      if (!empty) open_.push_back({at, -1, p});
      else if (open_.empty()) break;  // the root, empty
    }
    // The text up to the next tag: an element's content, or what stands
    // between elements, which no getter reads.
    p = nextTag(p, end);
    if (!p) return false;
  }
  return skipBlanks(p) == end;
}

bool TXMLScan::readRefs(std::string_view text) {
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
    if (numericRef(text.substr(at)).kind == TNumericRef::refused) return false;
  return true;
}

bool TXMLScan::sameNameIgnoringCase(const TElement& element, QStringView name) const {
  if (element.nameSize != std::size_t(name.size())) return false;
  for (std::size_t i = 0; i < element.nameSize; ++i) {
    const char16_t wanted = name[qsizetype(i)].unicode();
    // Case folding may take another character to an ASCII one.
    if (wanted >= 0x80)
      return QLatin1StringView(element.name, element.nameSize).compare(name, Qt::CaseInsensitive) == 0;
    const char16_t own = char16_t(element.name[i]);
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c; };
    if (lower(own) != lower(wanted)) return false;
  }
  return true;
}

std::string_view TXMLScan::textOf(const TElement& element) const {
  const std::string_view raw(element.text, element.textSize);
  if (!decode_ || std::none_of(raw.begin(), raw.end(), [](char c) { return c == '&' || c == '\r'; }))
    return raw;
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed{
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  decoded_.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\r') {
      decoded_ += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '&') {
      decoded_ += c;
      continue;
    }
    const std::string_view rest = raw.substr(i);
    bool taken = false;
    for (const auto& [written, character] : kNamed) {
      if (rest.substr(0, written.size()) != written) continue;
      decoded_ += character;
      i += written.size() - 1;
      taken = true;
      break;
    }
    if (taken) continue;
    const TNumericRef ref = numericRef(rest);
    if (ref.kind == TNumericRef::character) {
      appendUtf8(decoded_, ref.value);
      i += ref.size - 1;
      continue;
    }
    decoded_ += '&';
  }
  return decoded_;
}

namespace {

bool startsWithMark(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

}  // namespace

const TXMLScan::TElement* TXMLScan::TNode::find(QStringView name) const {
  if (name.isEmpty()) return nullptr;
  const auto same = [name](const TElement& element) {
    for (std::size_t i = 0; i < element.nameSize; ++i)
      if (char16_t(static_cast<unsigned char>(element.name[i])) != name[qsizetype(i)].unicode()) return false;
    return true;
  };
  // The key passes over most other children at once; a name with the same
  // key is compared in full.
  const std::uint32_t key = nameKey(std::size_t(name.size()), char(name.front().unicode()),
                                    char(name.back().unicode()));
  for (int child = element().firstChild; child >= 0;) {
    const TElement& candidate = scan_->elements_[std::size_t(child)];
    if (candidate.key == key && same(candidate)) return &candidate;
    child = candidate.nextSibling;
  }
  return nullptr;
}

QString TXMLScan::TNode::findStringProperty(QStringView name, const QString& defaultValue) const {
  const TElement* child = find(name);
  if (!child || child->firstChild >= 0) return defaultValue;
  const std::string_view text = scan_->textOf(*child);
  if (text.empty()) return QString();
  QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // As the XML reader does: a mark starting a text is a character of it,
  // which fromUtf8 would take for the encoding's and drop.
  if (startsWithMark(text)) decoded.prepend(QChar(0xFEFF));
  return decoded;
}

int TXMLScan::TNode::findIntProperty(QStringView name, int defaultValue) const {
  const TElement* child = find(name);
  if (!child) return defaultValue;
  if (child->firstChild >= 0) throw notSingleText(name);
  const std::string_view text = scan_->textOf(*child);
  if (const std::optional<int> plain = plainInteger(text)) return *plain;
  return TStringUtils::strToInt(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool TXMLScan::TNode::findBooleanProperty(QStringView name, bool defaultValue) const {
  const TElement* child = find(name);
  if (!child) return defaultValue;
  if (child->firstChild >= 0) throw notSingleText(name);
  const std::string_view value = scan_->textOf(*child);
  return value == "1" || (value.size() == 4 && std::equal(value.begin(), value.end(), "TRUE",
                                                          [](char c, char upper) {
                                                            return (c & ~0x20) == upper;
                                                          }));
}

bool TXMLScan::TNode::findAsciiText(QStringView name, std::string_view& text) const {
  const TElement* child = find(name);
  if (!child || child->firstChild >= 0) return false;
  text = scan_->textOf(*child);
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != 0 && byte < 0x80;
  });
}
