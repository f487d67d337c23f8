#pragma once
// The texts of one translatable field in several languages. The field's
// current text (a workout's name, say) is held by its owner; the list keeps
// the language variants so that they can be written back unchanged.
//
// Nearly every list holds one entry (the text in the default language): it
// lies in the list itself, so that a workout of the library, with a list for
// every text of its own, of its sequences and of its legs, allocates nothing
// for them. Entries stay where they are while the list grows.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "foundation/xml_scan.h"

class TMyXMLNode;
class TXMLPropertyIndex;

class TTranslationEntry {
public:
  QString language;  // empty for the default language (English)
  QString translation;
};

class TTranslationList {
public:
  TTranslationList() = default;
  TTranslationList(const TTranslationList&) = delete;
  TTranslationList& operator=(const TTranslationList&) = delete;
  // A list moved from is empty.
  TTranslationList(TTranslationList&& other) noexcept;
  TTranslationList& operator=(TTranslationList&& other) noexcept;

  int count() const { return hasFirst_ ? 1 + static_cast<int>(more_ ? more_->size() : 0) : 0; }
  TTranslationEntry& operator[](int index) { return index == 0 ? first_ : *(*more_)[index - 1]; }
  const TTranslationEntry& operator[](int index) const {
    return index == 0 ? first_ : *(*more_)[index - 1];
  }
  TTranslationEntry& add(const QString& language, const QString& translation);
  void clear();

  // "EN" counts as the default language. Sets the first entry of exactly this
  // language, or appends one.
  void setText(const QString& text, const QString& language);
  // The first entry of exactly this language ("EN" = default), else empty.
  QString getText(const QString& language) const;
  TTranslationList deepCopy() const;

  // Appends the lines of the language elements <nodeName> and
  // <nodeName.LANG> to list, each line starting with prefix. With fewer than
  // two variants only curValue is written (nothing when it is empty).
  void writeText(QStringList& list, const QString& prefix, const QString& nodeName,
                 const QString& curValue) const;
  // Appends the default text of <nodeName> and, when present, the German text
  // of <nodeName.DE>; returns the text for defLanguage.
  QString readXML(const TMyXMLNode& node, const QString& nodeName, const QString& defLanguage);
  // The same from a node's child elements walked once.
  QString readXML(const TXMLPropertyIndex& node, const QString& nodeName,
                  const QString& defLanguage);
  // The same from a node of a document read by TXMLScan.
  QString readXML(const TXMLScan::TNode& node, const QString& nodeName,
                  const QString& defLanguage);

private:
  template <class TNode>
  QString readFrom(const TNode& node, const QString& nodeName, const QString& defLanguage);

  using TMore = std::vector<std::unique_ptr<TTranslationEntry>>;
  TTranslationEntry first_;      // entry 0, when hasFirst_
  std::unique_ptr<TMore> more_;  // entries 1 on; null until there is one
  bool hasFirst_ = false;
};
