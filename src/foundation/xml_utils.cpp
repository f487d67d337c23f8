#include "foundation/xml_utils.h"

#include "foundation/convert_error.h"
#include "foundation/string_utils.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDORA_XML_TEXT_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SPINDORA_XML_TEXT_ASAN 1
#endif
#ifdef SPINDORA_XML_TEXT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// An attribute's name as the C string pugixml looks it up by: a short ASCII
// name (every name a reader asks for) is copied in place, without a
// converted copy on the heap for each lookup of each point.
class TAttrName {
public:
  explicit TAttrName(const QString& name) {
    if (name.size() < qsizetype(sizeof inPlace_) && QtPrivate::isAscii(QStringView(name))) {
      char* out = inPlace_;
      for (const QChar c : name) *out++ = char(c.unicode());
      *out = '\0';
      data_ = inPlace_;
    } else {
      heap_ = name.toUtf8();
      data_ = heap_.constData();
    }
  }
  const char* data() const { return data_; }

private:
  char inPlace_[32];
  QByteArray heap_;
  const char* data_;
};

template <class TWanted>
bool sameNameIgnoringCase(const char* name, const TWanted& wanted) {
  // Element names are ASCII words: compared in place, without making a
  // string of each child's name. Any other name takes the full comparison.
  const qsizetype length = qsizetype(std::strlen(name));
  const bool ascii = std::all_of(name, name + length, [](char c) { return uchar(c) < 0x80; });
  // Case folding keeps an ASCII name's length (the whitespace between the
  // elements has an empty name, and most children differ in length).
  if (ascii && length != wanted.size()) return false;
  if (ascii) return QLatin1StringView(name, length).compare(wanted, Qt::CaseInsensitive) == 0;
  return QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

// The document's bytes as UTF-8: a byte-order mark or the declared encoding
// decides; text that is neither declared nor valid UTF-8 is refused.
QByteArray toUtf8(const QByteArray& bytes, const QString& sourceName) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3);
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
    const QString text = decoder.decode(bytes.mid(2));
    if (decoder.hasError()) throw EXMLError(sourceName + ": invalid UTF-16 text");
    return text.toUtf8();
  }
  static const QRegularExpression declaration(
      R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])");
  const auto match = declaration.match(QString::fromLatin1(bytes.left(256)));
  const QString encoding = match.hasMatch() ? match.captured(1).toLower() : QString("utf-8");
  if (encoding == "utf-8" || encoding == "utf8") {
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString decoded = decoder.decode(bytes);  // decoding is lazy until assigned
    if (decoder.hasError()) throw EXMLError(sourceName + ": text is not valid UTF-8");
    return bytes;
  }
  QStringDecoder decoder(encoding.toLatin1().constData());
  if (!decoder.isValid()) throw EXMLError(sourceName + ": unsupported encoding " + encoding);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw EXMLError(sourceName + ": invalid " + encoding + " text");
  return text.toUtf8();
}

// Counted where the text lies: a document of megabytes that breaks near its
// end is not copied to say where.
int lineOfOffset(const QByteArray& text, std::ptrdiff_t offset) {
  const qsizetype end = std::clamp<qsizetype>(offset, 0, text.size());
  return static_cast<int>(QByteArrayView(text).first(end).count('\n')) + 1;
}

// Text of the document as UTF-8. QString::fromUtf8 takes a leading
// byte-order mark for the encoding's and drops it; inside a document it is a
// character of the text (U+FEFF), written as such, so it is put back.
QString textOf(const char* utf8Text) {
  QString text = QString::fromUtf8(utf8Text);
  if (std::strncmp(utf8Text, "\xEF\xBB\xBF", 3) == 0) text.prepend(QChar(0xFEFF));
  return text;
}

bool isTextKind(pugi::xml_node_type type) {
  return type == pugi::node_pcdata || type == pugi::node_cdata;
}

QString nodeText(const pugi::xml_node& node) {
  if (isTextKind(node.type()) || node.type() == pugi::node_comment)
    return textOf(node.value());
  // Mostly one text child: its value is decoded without being copied first.
  const pugi::xml_node first = node.first_child();
  if (first && first == node.last_child() && isTextKind(first.type()))
    return textOf(first.value());
  QByteArray text;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element)
      throw EXMLError("Element \"" + QString::fromUtf8(node.name()) +
                      "\" does not contain a single text node");
    if (isTextKind(child.type())) text += child.value();
  }
  return textOf(text.constData());
}

// A value (number, date, flag) reads as it always did: a mark in front of it
// is no part of it.
QString withoutLeadingMark(QString text) {
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

QString valueText(const pugi::xml_node& node) { return withoutLeadingMark(nodeText(node)); }

// A reader asks a node for each of its properties in turn: the name it asks
// for is put together in place, not converted on the heap for every lookup.
pugi::xml_node exactChild(const pugi::xml_node& node, const QString& name) {
  const TAttrName wanted(name);
  for (const pugi::xml_node& child : node.children())
    if (child.type() == pugi::node_element && std::strcmp(wanted.data(), child.name()) == 0)
      return child;
  return {};
}

// The value of an element holding nothing but a short plain number (blanks,
// a sign, at most nine digits), read straight from its text; nullopt for
// anything else, which the strict text reader then takes or refuses.
std::optional<int> plainInteger(const pugi::xml_node& element) {
  const pugi::xml_node text = element.first_child();
  if (text.type() != pugi::node_pcdata || text.next_sibling()) return std::nullopt;
  const char* c = text.value();
  while (*c == ' ') ++c;
  const bool negative = *c == '-';
  if (*c == '+' || *c == '-') ++c;
  const char* first = c;
  while (*c >= '0' && *c <= '9') ++c;
  const std::ptrdiff_t digits = c - first;
  if (*c != '\0' || digits == 0 || digits > 9) return std::nullopt;
  int value = 0;
  for (const char* d = first; d != c; ++d) value = value * 10 + (*d - '0');
  return negative ? -value : value;
}

}  // namespace

// The text a document is parsed in: pugixml parses in place, writing into
// the text, so each document gets a copy of its bytes. The copy of the last
// document dropped is kept for the next one (one copy of at most
// kKeptTextBytes): a reader that reads documents of megabytes one after
// another then copies into pages already mapped instead of faulting fresh
// ones in and handing them back each time. Under AddressSanitizer the kept
// copy is poisoned, so that a use of a dropped document's text is caught.
class TTextKeeper {
public:
  static constexpr qsizetype kKeptTextBytes = 16 * 1024 * 1024;

  // A buffer of size bytes, the kept one when it is large enough.
  static QByteArray take(qsizetype size) {
    {
      std::lock_guard<std::mutex> lock(instance().mutex_);
      QByteArray& kept = instance().kept_;
      if (!kept.isNull() && kept.capacity() >= size) {
        QByteArray buffer = std::move(kept);
        kept = QByteArray();
        unpoison(buffer);
        buffer.resize(size);
        return buffer;
      }
    }
    return QByteArray(size, Qt::Uninitialized);
  }

  // Keeps a buffer for the next document: the larger of it and the kept one,
  // up to kKeptTextBytes.
  static void give(QByteArray buffer) {
    if (buffer.isNull() || !buffer.isDetached() || buffer.capacity() > kKeptTextBytes) return;
    std::lock_guard<std::mutex> lock(instance().mutex_);
    QByteArray& kept = instance().kept_;
    if (!kept.isNull() && kept.capacity() >= buffer.capacity()) return;
    if (!kept.isNull()) unpoison(kept);
    kept = std::move(buffer);
    poison(kept);
  }

private:
  static TTextKeeper& instance() {
    // Never destroyed: documents dropped while the program ends give back
    // their text after static objects are gone.
    static TTextKeeper* keeper = new TTextKeeper;
    return *keeper;
  }
#ifdef SPINDORA_XML_TEXT_ASAN
  static void poison(const QByteArray& buffer) { ASAN_POISON_MEMORY_REGION(buffer.constData(), buffer.capacity()); }
  static void unpoison(const QByteArray& buffer) {
    ASAN_UNPOISON_MEMORY_REGION(buffer.constData(), buffer.capacity());
  }
#else
  static void poison(const QByteArray&) {}
  static void unpoison(const QByteArray&) {}
#endif

  std::mutex mutex_;
  QByteArray kept_;
};

// A parsed document and the text it was parsed in, which its nodes point
// into; the text is kept for the next document when the last node goes.
struct TParsedText {
  QByteArray text;
  pugi::xml_document doc;
  ~TParsedText() {
    doc.reset();
    TTextKeeper::give(std::move(text));
  }
};

// ---- TMyXMLNode -------------------------------------------------------------------

TMyXMLNode::TMyXMLNode(std::shared_ptr<pugi::xml_document> doc, const pugi::xml_node& node)
    : doc_(std::move(doc)), node_(node.internal_object()) {}

TMyXMLNode::~TMyXMLNode() = default;

pugi::xml_node TMyXMLNode::node() const { return pugi::xml_node(node_); }

QString TMyXMLNode::getName() const {
  switch (node().type()) {
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    default: return QString::fromUtf8(node().name());
  }
}

QString TMyXMLNode::getText() const { return nodeText(node()); }

bool TMyXMLNode::hasNode(const QString& nodeName) const {
  for (const pugi::xml_node& child : node().children())
    if (sameNameIgnoringCase(child.name(), nodeName)) return true;
  return false;
}

std::unique_ptr<TMyXMLNodeList> TMyXMLNode::findNodes(const QString& nodeName) const {
  auto list = std::make_unique<TMyXMLNodeList>();
  for (const pugi::xml_node& child : node().children())
    if (nodeName.isEmpty() || sameNameIgnoringCase(child.name(), nodeName))
      list->push_back(std::make_unique<TMyXMLNode>(doc_, child));
  return list;
}

std::unique_ptr<TMyXMLNode> TMyXMLNode::findNode(const QString& nodeName) const {
  for (const pugi::xml_node& child : node().children())
    if (nodeName.isEmpty() || sameNameIgnoringCase(child.name(), nodeName))
      return std::make_unique<TMyXMLNode>(doc_, child);
  return nullptr;
}

std::unique_ptr<TMyXMLNode> TMyXMLNode::childElement(const QString& name) const {
  const pugi::xml_node child = exactChild(node(), name);
  if (!child) return nullptr;
  return std::make_unique<TMyXMLNode>(doc_, child);
}

QString TMyXMLNode::findStringProperty(const QString& name, const QString& defaultValue) const {
  try {
    const pugi::xml_node child = exactChild(node(), name);
    return child ? nodeText(child) : defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

int TMyXMLNode::findIntProperty(const QString& name, int defaultValue) const {
  const pugi::xml_node child = exactChild(node(), name);
  return child ? TStringUtils::strToInt(valueText(child)) : defaultValue;
}

double TMyXMLNode::findDoubleProperty(const QString& name, double defaultValue,
                                      const TFormatSettings& settings) const {
  const pugi::xml_node child = exactChild(node(), name);
  return child ? TStringUtils::strToFloat(valueText(child), settings) : defaultValue;
}

TDateTime TMyXMLNode::findDatetimeProperty(const QString& name, TDateTime defaultValue,
                                           const TFormatSettings& settings) const {
  const pugi::xml_node child = exactChild(node(), name);
  return child ? TStringUtils::myStrToDatetime(valueText(child), settings) : defaultValue;
}

bool TMyXMLNode::findBooleanProperty(const QString& name, bool defaultValue) const {
  const pugi::xml_node child = exactChild(node(), name);
  if (!child) return defaultValue;
  const QString text = valueText(child);
  return text == "1" || text.compare("TRUE", Qt::CaseInsensitive) == 0;
}

bool TMyXMLNode::hasAttribute(const QString& attrName) const {
  return static_cast<bool>(node().attribute(TAttrName(attrName).data()));
}

QString TMyXMLNode::findStringAttr(const QString& attrName, const QString& defaultVal) const {
  const pugi::xml_attribute attr = node().attribute(TAttrName(attrName).data());
  return attr ? textOf(attr.value()) : defaultVal;
}

int TMyXMLNode::findIntAttr(const QString& attrName, int defaultVal) const {
  const pugi::xml_attribute attr = node().attribute(TAttrName(attrName).data());
  return attr ? TStringUtils::strToInt(QString::fromUtf8(attr.value())) : defaultVal;
}

double TMyXMLNode::findDoubleAttr(const QString& attrName, double defaultVal,
                                  const TFormatSettings& settings) const {
  const pugi::xml_attribute attr = node().attribute(TAttrName(attrName).data());
  return attr ? TStringUtils::strToFloat(QString::fromUtf8(attr.value()), settings) : defaultVal;
}

// ---- TXMLNodeView ------------------------------------------------------------------

namespace {

// The characters QString::trimmed drops, as far as they are ASCII.
bool isAsciiBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isAsciiText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// text without the blanks around it, as a QString: for ASCII the same as
// decoding it and trimming the decoded text, without the decoded copy.
QString trimmedAscii(std::string_view text) {
  std::size_t from = 0, to = text.size();
  while (from < to && isAsciiBlank(text[from])) ++from;
  while (to > from && isAsciiBlank(text[to - 1])) --to;
  return QString::fromLatin1(text.data() + from, qsizetype(to - from));
}

// The one text an element holds (or a text node's own); false for anything
// else (several pieces, comments, elements), which nodeText answers.
bool singleText(const pugi::xml_node& node, std::string_view& text) {
  if (isTextKind(node.type())) {
    text = node.value();
    return true;
  }
  if (node.type() != pugi::node_element) return false;
  const pugi::xml_node first = node.first_child();
  if (!first) {
    text = {};
    return true;
  }
  if (first != node.last_child() || !isTextKind(first.type())) return false;
  text = first.value();
  return true;
}

}  // namespace

pugi::xml_node TXMLNodeView::node() const { return pugi::xml_node(node_); }

bool TXMLNodeView::isElement() const { return node().type() == pugi::node_element; }

std::string_view TXMLNodeView::name() const { return node().name(); }

TXMLNodeView TXMLNodeView::firstChild() const { return TXMLNodeView(node().first_child().internal_object()); }

TXMLNodeView TXMLNodeView::nextSibling() const {
  return TXMLNodeView(node().next_sibling().internal_object());
}

TXMLNodeView TXMLNodeView::findNode(QLatin1StringView name) const {
  for (const pugi::xml_node& child : node().children())
    if (sameNameIgnoringCase(child.name(), name)) return TXMLNodeView(child.internal_object());
  return {};
}

bool TXMLNodeView::hasNameIgnoringCase(QLatin1StringView name) const {
  return node_ && sameNameIgnoringCase(node().name(), name);
}

bool TXMLNodeView::attribute(const char* name, QString& value) const {
  const pugi::xml_attribute attr = node().attribute(name);
  if (!attr) return false;
  const std::string_view text = attr.value();
  value = isAsciiText(text) ? QString::fromLatin1(text.data(), qsizetype(text.size())) : textOf(attr.value());
  return true;
}

QString TXMLNodeView::trimmedText() const {
  std::string_view text;
  if (singleText(node(), text) && isAsciiText(text)) return trimmedAscii(text);
  return nodeText(node()).trimmed();
}

bool TXMLNodeView::asciiAttribute(const char* name, std::string_view& value) const {
  const pugi::xml_attribute attr = node().attribute(name);
  if (!attr) return false;
  const std::string_view text = attr.value();
  if (!isAsciiText(text)) return false;
  value = text;
  return true;
}

bool TXMLNodeView::trimmedAsciiText(std::string_view& text) const {
  if (!singleText(node(), text) || !isAsciiText(text)) return false;
  std::size_t from = 0, to = text.size();
  while (from < to && isAsciiBlank(text[from])) ++from;
  while (to > from && isAsciiBlank(text[to - 1])) --to;
  text = text.substr(from, to - from);
  return true;
}

// ---- TXMLPropertyIndex --------------------------------------------------------------

TXMLPropertyIndex::TXMLPropertyIndex(const TMyXMLNode& node) {
  for (const pugi::xml_node& child : node.node().children())
    if (child.type() == pugi::node_element) append({child.name(), child.internal_object()});
}

TXMLPropertyIndex::TXMLPropertyIndex(TXMLNodeView node) {
  for (const pugi::xml_node& child : node.node().children())
    if (child.type() == pugi::node_element) append({child.name(), child.internal_object()});
}

TXMLPropertyIndex::~TXMLPropertyIndex() = default;

void TXMLPropertyIndex::add(TXMLNodeView child) {
  const pugi::xml_node node = child.node();
  if (node.type() == pugi::node_element) append({node.name(), node.internal_object()});
}

bool TXMLPropertyIndex::hasNode(QLatin1StringView name) const {
  // Only elements have names here: whitespace, texts and comments never
  // match, as in the node's own walk over all its children. Case folding
  // keeps a name's length in UTF-16, which its UTF-8 never undercuts: a
  // shorter name cannot match, one of the same length only as ASCII, and a
  // longer one only when it holds other characters (a Kelvin sign for a K).
  const auto matches = [&name](const TEntry& entry) {
    const qsizetype size = qsizetype(entry.name.size());
    if (size < name.size()) return false;
    if (size > name.size() &&
        std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return uchar(c) < 0x80; }))
      return false;
    return sameNameIgnoringCase(entry.name.data(), name);
  };
  for (std::size_t i = 0; i < count_; ++i)
    if (matches(inPlace_[i])) return true;
  for (const TEntry& entry : more_)
    if (matches(entry)) return true;
  return false;
}

pugi::xml_node TXMLPropertyIndex::find(QLatin1StringView name) const {
  const std::string_view wanted(name.data(), static_cast<std::size_t>(name.size()));
  for (std::size_t i = 0; i < count_; ++i)
    if (inPlace_[i].name == wanted) return pugi::xml_node(inPlace_[i].node);
  for (const TEntry& entry : more_)
    if (entry.name == wanted) return pugi::xml_node(entry.node);
  return {};
}

void TXMLPropertyIndex::append(const TEntry& entry) {
  if (count_ < kInPlace) inPlace_[count_++] = entry;
  else more_.push_back(entry);
}

pugi::xml_node TXMLPropertyIndex::find(QStringView name) const {
  // Walked through plain pointers: a reader asks each sample for sixteen
  // names, and a checked build makes each subscript a call.
  const auto entries = [this](auto visit) -> pugi::xml_node {
    for (const TEntry *entry = inPlace_.data(), *end = entry + count_; entry != end; ++entry)
      if (visit(*entry)) return pugi::xml_node(entry->node);
    for (const TEntry& entry : more_)
      if (visit(entry)) return pugi::xml_node(entry.node);
    return {};
  };
  // Property names are short ASCII words: each entry's UTF-8 name is compared
  // with the wanted name's characters in place. A valid UTF-8 name as long as
  // the wanted one is ASCII, so only an ASCII entry can match here.
  const std::u16string_view wanted(name.utf16(), static_cast<std::size_t>(name.size()));
  const pugi::xml_node same = entries([&](const TEntry& entry) {
    if (entry.name.size() != wanted.size()) return false;
    const char* byte = entry.name.data();
    for (const char16_t c : wanted)
      if (uchar(*byte++) != c) return false;
    return true;
  });
  if (same) return same;
  // A name with other characters is longer in UTF-8: compared as bytes.
  if (std::all_of(wanted.begin(), wanted.end(), [](char16_t c) { return c < 0x80; })) return {};
  const QByteArray converted = name.toUtf8();
  const std::string_view bytes(converted.constData(), static_cast<std::size_t>(converted.size()));
  return entries([&](const TEntry& entry) { return entry.name == bytes; });
}

QString TXMLPropertyIndex::findStringProperty(QStringView name,
                                              const QString& defaultValue) const {
  try {
    const pugi::xml_node child = find(name);
    return child ? nodeText(child) : defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

int TXMLPropertyIndex::findIntProperty(QStringView name, int defaultValue) const {
  const pugi::xml_node child = find(name);
  if (!child) return defaultValue;
  const std::optional<int> plain = plainInteger(child);
  return plain ? *plain : TStringUtils::strToInt(valueText(child));
}

int TXMLPropertyIndex::findIntProperty(QLatin1StringView name, int defaultValue) const {
  const pugi::xml_node child = find(name);
  if (!child) return defaultValue;
  const std::optional<int> plain = plainInteger(child);
  return plain ? *plain : TStringUtils::strToInt(valueText(child));
}

TDateTime TXMLPropertyIndex::findDatetimeProperty(QStringView name, TDateTime defaultValue,
                                                  const TFormatSettings& settings) const {
  const pugi::xml_node child = find(name);
  return child ? TStringUtils::myStrToDatetime(valueText(child), settings) : defaultValue;
}

double TXMLPropertyIndex::findDoubleProperty(QStringView name, double defaultValue,
                                             const TFormatSettings& settings) const {
  const pugi::xml_node child = find(name);
  return child ? TStringUtils::strToFloat(valueText(child), settings) : defaultValue;
}

bool TXMLPropertyIndex::findBooleanProperty(QStringView name, bool defaultValue) const {
  const pugi::xml_node child = find(name);
  if (!child) return defaultValue;
  // Mostly a single text: its bytes are compared where they lie.
  const pugi::xml_node single = child.first_child();
  if (single.type() == pugi::node_pcdata && !single.next_sibling()) {
    const std::string_view value = single.value();
    return value == "1" || (value.size() == 4 && std::equal(value.begin(), value.end(), "TRUE",
                                                            [](char c, char upper) {
                                                              return (c & ~0x20) == upper;
                                                            }));
  }
  const QString text = valueText(child);
  return text == "1" || text.compare("TRUE", Qt::CaseInsensitive) == 0;
}

// ---- TXMLUtils ----------------------------------------------------------------------

TXMLUtils::TXMLUtils() = default;
TXMLUtils::~TXMLUtils() = default;

void TXMLUtils::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EXMLError("Cannot read XML file " + fileName + ": " + file.errorString());
  LoadFromBytes(file.readAll(), fileName);
}

QByteArray TXMLUtils::documentAsUtf8(const QByteArray& bytes, const QString& sourceName) {
  return toUtf8(bytes, sourceName);
}

void TXMLUtils::LoadFromStream(QIODevice& stream) { LoadFromBytes(stream.readAll(), "stream"); }

void TXMLUtils::LoadFromBytes(const QByteArray& bytes, const QString& sourceName) {
  // A document of megabytes behind a UTF-8 mark is read where it lies, not
  // copied without its mark first.
  const QByteArray text = bytes.startsWith("\xEF\xBB\xBF")
                              ? QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3)
                              : toUtf8(bytes, sourceName);
  // Parsed in a copy with a closing NUL, as pugixml copies a buffer itself;
  // errors are counted in the text as it was, which the parse writes into.
  auto parsed = std::make_shared<TParsedText>();
  parsed->text = TTextKeeper::take(text.size() + 1);
  char* buffer = parsed->text.data();
  if (!text.isEmpty()) std::memcpy(buffer, text.constData(), std::size_t(text.size()));
  buffer[text.size()] = '\0';
  std::shared_ptr<pugi::xml_document> doc(parsed, &parsed->doc);
  // Whitespace text and comments between elements are kept, as readers that
  // list every child expect. Only the predefined and numeric references are
  // expanded; a DTD is skipped, never loaded.
  const pugi::xml_parse_result result = doc->load_buffer_inplace(
      buffer, static_cast<std::size_t>(parsed->text.size()),
      pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments, pugi::encoding_utf8);
  if (!result)
    throw EXMLError(QString("%1 is not well-formed XML: %2 (line %3)")
                        .arg(sourceName, QString::fromUtf8(result.description()))
                        .arg(lineOfOffset(text, result.offset)));
  const pugi::xml_node root = doc->document_element();
  if (!root) throw EXMLError(sourceName + " holds no root element");
  xml_ = doc;
  documentElement_ = std::make_unique<TMyXMLNode>(xml_, root);
}

QString TXMLUtils::getTextForNode(const TMyXMLNode& node, const QString& name) {
  const auto child = node.childElement(name);
  return child ? child->getText() : QString();
}

QString TXMLUtils::getTextSub(const TMyXMLNode& node, const QString& name, const QString& sub) {
  const auto child = node.childElement(name);
  return child ? getTextForNode(*child, sub) : QString();
}

int TXMLUtils::getInt(const TMyXMLNode& node, const QString& nodeName, int defaultValue) {
  const QString text = withoutLeadingMark(getTextForNode(node, nodeName));
  return text.isEmpty() ? defaultValue : TStringUtils::strToInt(text);
}

double TXMLUtils::getCurr(const TMyXMLNode& node, const QString& nodeName,
                          const TFormatSettings& settings, double defaultValue) {
  const QString text = withoutLeadingMark(getTextForNode(node, nodeName));
  if (text.isEmpty()) return defaultValue;
  return std::nearbyint(TStringUtils::strToFloat(text, settings) * 10000.0) / 10000.0;
}

TDateTime TXMLUtils::getDate(const TMyXMLNode& node, const QString& nodeName,
                             const TFormatSettings& settings, TDateTime defaultValue) {
  const QString text = withoutLeadingMark(getTextForNode(node, nodeName));
  if (text.isEmpty()) return defaultValue;
  return std::floor(TStringUtils::myStrToDatetime(text, settings));
}

TDateTime TXMLUtils::getDateTime(const TMyXMLNode& node, const QString& nodeName,
                                 const TFormatSettings& settings, TDateTime defaultValue) {
  const QString text = withoutLeadingMark(getTextForNode(node, nodeName));
  return text.isEmpty() ? defaultValue : TStringUtils::myStrToDatetime(text, settings);
}
