#pragma once
// Reading XML documents: TXMLUtils loads a document and hands out its root
// element, TMyXMLNode answers the readers' questions about one node.
//
// Name matching comes in two kinds and readers rely on both: hasNode,
// findNodes and findNode ignore case (a reader walking the structure accepts
// <SpindoraConfig> in any case), while the find...Property getters, the
// TXMLUtils child-text getters and the attribute getters look a child element
// or attribute up by its exact name, taking the first match.
//
// Typed getters give the default only for an absent item; a present value
// that does not convert raises EConvertError. Documents that declare an 8-bit
// encoding (windows-1252, ISO-8859-1) are decoded before parsing; no external
// entity or DTD is ever loaded.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QByteArray>
#include <QIODevice>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
}  // namespace pugi

// A document that cannot be read or parsed, or an element read as text that
// holds child elements.
class EXMLError : public std::runtime_error {
public:
  explicit EXMLError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

class TMyXMLNodeList;

class TMyXMLNode {
public:
  // Wraps a node of doc; the wrapper keeps the document alive.
  TMyXMLNode(std::shared_ptr<pugi::xml_document> doc, const pugi::xml_node& node);
  ~TMyXMLNode();
  TMyXMLNode(const TMyXMLNode&) = delete;
  TMyXMLNode& operator=(const TMyXMLNode&) = delete;

  // Name as written (with prefix); "#text", "#cdata-section", "#comment" for
  // those kinds of nodes.
  QString getName() const;
  // The text of a text node, or the text of an element that holds only text;
  // raises EXMLError for an element with child elements.
  QString getText() const;

  bool hasNode(const QString& nodeName) const;
  // Every child whose name equals nodeName ignoring case, in document order;
  // every child of any kind for an empty name.
  std::unique_ptr<TMyXMLNodeList> findNodes(const QString& nodeName) const;
  // The first such child; nullptr when there is none.
  std::unique_ptr<TMyXMLNode> findNode(const QString& nodeName) const;

  // Child element getters (exact name, direct children).
  QString findStringProperty(const QString& name, const QString& defaultValue) const;
  int findIntProperty(const QString& name, int defaultValue) const;
  double findDoubleProperty(const QString& name, double defaultValue,
                            const TFormatSettings& settings) const;
  TDateTime findDatetimeProperty(const QString& name, TDateTime defaultValue,
                                 const TFormatSettings& settings) const;
  // "1" or "TRUE" in any case is true, any other text false.
  bool findBooleanProperty(const QString& name, bool defaultValue) const;

  // Attribute getters (exact name).
  bool hasAttribute(const QString& attrName) const;
  QString findStringAttr(const QString& attrName, const QString& defaultVal) const;
  int findIntAttr(const QString& attrName, int defaultVal) const;
  double findDoubleAttr(const QString& attrName, double defaultVal,
                        const TFormatSettings& settings) const;

  // The child element with exactly this name; nullptr when missing.
  std::unique_ptr<TMyXMLNode> childElement(const QString& name) const;

private:
  friend class TXMLPropertyIndex;
  friend class TXMLNodeView;
  pugi::xml_node node() const;
  std::shared_ptr<pugi::xml_document> doc_;
  pugi::xml_node_struct* node_;  // what a pugi::xml_node wraps
};

// A node of a loaded document looked at where it lies: a reader walking
// tens of thousands of elements (a route's points) makes no object and no
// list per node, and no text of a name. Answers as TMyXMLNode does; plain
// ASCII texts are taken without decoding. Lives no longer than the
// document; an empty view (no node) answers nothing.
class TXMLNodeView {
public:
  TXMLNodeView() = default;
  explicit TXMLNodeView(const TMyXMLNode& node) : node_(node.node_) {}

  explicit operator bool() const { return node_ != nullptr; }
  bool isElement() const;
  // The name as written (UTF-8, with prefix); empty for texts and comments.
  std::string_view name() const;
  TXMLNodeView firstChild() const;
  TXMLNodeView nextSibling() const;
  // The first child whose name equals name ignoring case, as findNode.
  TXMLNodeView findNode(QLatin1StringView name) const;
  // Whether the node's name equals name ignoring case, as findNodes matches.
  bool hasNameIgnoringCase(QLatin1StringView name) const;
  // findStringAttr's text of the attribute (exact name); false when absent.
  bool attribute(const char* name, QString& value) const;
  // getText().trimmed(); raises EXMLError where getText does.
  QString trimmedText() const;
  // The plain ASCII characters of the attribute (exact name) as written
  // (entities resolved); false when absent or when it holds anything else,
  // which attribute() decodes. Lives no longer than the document.
  bool asciiAttribute(const char* name, std::string_view& value) const;
  // trimmedText() of a text of plain ASCII in one piece, as characters in
  // place; false for any other, which trimmedText() answers.
  bool trimmedAsciiText(std::string_view& text) const;

private:
  friend class TXMLPropertyIndex;
  explicit TXMLNodeView(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node node() const;
  pugi::xml_node_struct* node_ = nullptr;
};

// The child elements of one node, walked once: a reader that asks a node for
// many properties (a workout file's two dozen per workout) looks each one up
// without walking every child again. Answers as the node's own getters do
// (exact name, first match, the default only for an absent child). Lives no
// longer than the node it was made from. The first kInPlace children are
// kept in the index itself: a workout's nodes need no allocation for it.
class TXMLPropertyIndex {
public:
  explicit TXMLPropertyIndex(const TMyXMLNode& node);
  explicit TXMLPropertyIndex(TXMLNodeView node);
  // An empty index that the reader fills with the children it looks up
  // (passing over, say, the many samples of a lap).
  TXMLPropertyIndex() = default;
  ~TXMLPropertyIndex();
  TXMLPropertyIndex(const TXMLPropertyIndex&) = delete;
  TXMLPropertyIndex& operator=(const TXMLPropertyIndex&) = delete;

  // Adds a child of the node; anything but an element is passed over.
  void add(TXMLNodeView child);

  // Whether a child element's name equals name (not empty, ASCII) ignoring
  // case, as the node's hasNode answers.
  bool hasNode(QLatin1StringView name) const;
  QString findStringProperty(QStringView name, const QString& defaultValue) const;
  int findIntProperty(QStringView name, int defaultValue) const;
  bool findBooleanProperty(QStringView name, bool defaultValue) const;
  double findDoubleProperty(QStringView name, double defaultValue,
                            const TFormatSettings& settings) const;
  TDateTime findDatetimeProperty(QStringView name, TDateTime defaultValue,
                                 const TFormatSettings& settings) const;
  // The same for names kept as plain ASCII C strings.
  int findIntProperty(QLatin1StringView name, int defaultValue) const;
  // The same for any text a QString is made of.
  QString findStringProperty(const QString& name, const QString& defaultValue) const {
    return findStringProperty(QStringView(name), defaultValue);
  }
  int findIntProperty(const QString& name, int defaultValue) const {
    return findIntProperty(QStringView(name), defaultValue);
  }
  bool findBooleanProperty(const QString& name, bool defaultValue) const {
    return findBooleanProperty(QStringView(name), defaultValue);
  }

private:
  struct TEntry {
    std::string_view name;
    pugi::xml_node_struct* node = nullptr;
  };
  static constexpr std::size_t kInPlace = 32;  // a workout's head holds about two dozen

  void append(const TEntry& entry);
  // The first child element named exactly name; an empty node when none.
  pugi::xml_node find(QStringView name) const;
  pugi::xml_node find(QLatin1StringView name) const;
  std::array<TEntry, kInPlace> inPlace_;
  std::size_t count_ = 0;
  std::vector<TEntry> more_;  // the children beyond kInPlace
};

class TMyXMLNodeList : public std::vector<std::unique_ptr<TMyXMLNode>> {
public:
  int count() const { return static_cast<int>(size()); }
};

class TXMLUtils {
public:
  TXMLUtils();
  ~TXMLUtils();
  TXMLUtils(const TXMLUtils&) = delete;
  TXMLUtils& operator=(const TXMLUtils&) = delete;

  // Parses a file (encoding from its byte-order mark or declaration) and
  // replaces the document. Raises EXMLError for a file that cannot be read
  // or is not well-formed; the previous document then stays.
  void LoadFromFile(const QString& fileName);
  void LoadFromStream(QIODevice& stream);
  void LoadFromBytes(const QByteArray& bytes, const QString& sourceName = "stream");
  // A document's bytes as UTF-8, decoded as the loaders decode them (byte-order
  // mark or declared encoding); raises EXMLError where they would.
  static QByteArray documentAsUtf8(const QByteArray& bytes, const QString& sourceName);

  // The root element; nullptr until a load succeeded.
  TMyXMLNode* DocumentElement() const { return documentElement_.get(); }

  // Text of the child element name of node; empty when missing.
  static QString getTextForNode(const TMyXMLNode& node, const QString& name);
  // Text of the element sub inside the child element name; empty when missing.
  static QString getTextSub(const TMyXMLNode& node, const QString& name, const QString& sub);
  // Typed child texts: the default for a missing child or an empty text.
  static int getInt(const TMyXMLNode& node, const QString& nodeName, int defaultValue);
  // A fixed-point value with four decimals.
  static double getCurr(const TMyXMLNode& node, const QString& nodeName,
                        const TFormatSettings& settings, double defaultValue);
  static TDateTime getDate(const TMyXMLNode& node, const QString& nodeName,
                           const TFormatSettings& settings, TDateTime defaultValue);
  static TDateTime getDateTime(const TMyXMLNode& node, const QString& nodeName,
                               const TFormatSettings& settings, TDateTime defaultValue);

private:
  std::shared_ptr<pugi::xml_document> xml_;
  std::unique_ptr<TMyXMLNode> documentElement_;
};
