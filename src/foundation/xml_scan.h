#pragma once
// A forward-only reading of a small XML document of the plain kind programs
// write: elements, their attributes and texts, an XML declaration at the
// start. It keeps, for each element, where its name and text lie in the
// given bytes and how it is linked to its neighbours, in one array reused
// from document to document: reading a document allocates nothing once the
// array has grown, and nothing is copied or decoded until it is asked for.
//
// Anything beyond that plain kind (a comment, a CDATA section, a document
// type, a processing instruction, a name or reference it does not take, a
// NUL byte, text outside the root element, a document that is not
// well-formed) makes read() answer false: the caller then parses the
// document with the XML reader (TXMLUtils). Whatever read() accepts, the XML
// reader accepts too, and a node's answers are that reader's (TMyXMLNode,
// TXMLPropertyIndex): the same texts with the same references decoded and
// line ends normalised, the same names found, the same errors raised.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TXMLScan {
public:
  // One element of the document, in document order.
  struct TElement {
    const char* name = nullptr;
    const char* text = nullptr;  // its content, when it holds no element
    std::uint32_t nameSize = 0;
    std::uint32_t textSize = 0;
    std::uint32_t key = 0;  // size, first and last character of the name
    std::int32_t firstChild = -1;  // element children only
    std::int32_t nextSibling = -1;
  };

  class TNode {
  public:
    TNode(const TXMLScan& scan, int at) : scan_(&scan), at_(at) {}

    // Hands each child element whose name equals name ignoring case to
    // visit, in document order (as TMyXMLNode::findNodes lists them), until
    // visit answers false.
    template <class TVisit>
    void forEachChild(QStringView name, TVisit visit) const {
      for (int child = element().firstChild; child >= 0;) {
        const TElement& candidate = scan_->elements_[std::size_t(child)];
        if (scan_->sameNameIgnoringCase(candidate, name) && !visit(TNode(*scan_, child))) return;
        child = candidate.nextSibling;
      }
    }

    // The child element getters of TXMLPropertyIndex: exact name, first
    // match, the default only for an absent child.
    QString findStringProperty(QStringView name, const QString& defaultValue) const;
    int findIntProperty(QStringView name, int defaultValue) const;
    bool findBooleanProperty(QStringView name, bool defaultValue) const;
    // The text findStringProperty gives, as bytes where it lies, when it is
    // ASCII (no NUL): what a reader that takes the plain forms of a value
    // reads without making a QString. False for an absent child, one that
    // holds elements and a text beyond ASCII: findStringProperty answers
    // those. text is valid until the next call.
    bool findAsciiText(QStringView name, std::string_view& text) const;

  private:
    const TElement& element() const { return scan_->elements_[std::size_t(at_)]; }
    const TElement* find(QStringView name) const;
    const TXMLScan* scan_;
    int at_;
  };

  // Reads the bytes from from on (UTF-8 without a byte-order mark); false
  // when they are not of the plain kind. The bytes must outlive the answers
  // and stay unchanged.
  bool read(const QByteArray& bytes, qsizetype from = 0);
  // The root element; only after read() answered true.
  TNode root() const { return TNode(*this, 0); }

private:
  bool readElements(const char* p, const char* end);
  static bool readRefs(std::string_view text);
  bool sameNameIgnoringCase(const TElement& element, QStringView name) const;
  // The element's text as the XML reader gives it, references decoded and
  // line ends normalised; valid until the next call.
  std::string_view textOf(const TElement& element) const;

  std::vector<TElement> elements_;
  struct TOpen {
    int element;
    int lastChild;
    const char* content;
  };
  std::vector<TOpen> open_;
  bool decode_ = false;  // the document holds a reference or a carriage return
  mutable std::string decoded_;
};
