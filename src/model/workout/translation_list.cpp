/*
 * Holds one field's texts by language and turns them to and from XML elements. Entry 0 lies in
 * first_, the others in more_, and a search walks them in order, so the first match wins. The
 * readXML overloads fill the list through readFrom, and writeText puts the variants back in list
 * order.
 */
#include "model/workout/translation_list.h"

#include "foundation/xml_utils.h"
#include "model/workout/workout_text.h"

#include <QVarLengthArray>

namespace {

// "EN" is the default language, held with the empty code.
QString normalizedLanguage(const QString& language) {
  return language == QLatin1String("EN") ? QString() : language;
}

}  // namespace

TTranslationList::TTranslationList(TTranslationList&& other) noexcept
    : first_(std::move(other.first_)), more_(std::move(other.more_)), hasFirst_(other.hasFirst_) {
  // The flag is copied, not moved, and a moved QString is only left valid, so other is cleared to
  // bring its count() to 0.
  other.clear();
}

TTranslationList& TTranslationList::operator=(TTranslationList&& other) noexcept {
  // Without this check the clear() below would empty a list moved onto itself.
  if (this == &other) return *this;
  first_ = std::move(other.first_);
  more_ = std::move(other.more_);
  hasFirst_ = other.hasFirst_;
  other.clear();
  return *this;
}

// The code is stored as given: the default language must come as the empty code, or getText("EN")
// does not find it. A language already held gets a second entry, which the searches do not reach.
TTranslationEntry& TTranslationList::add(const QString& language, const QString& translation) {
  if (!hasFirst_) {
    first_.language = language;
    first_.translation = translation;
    hasFirst_ = true;
    return first_;
  }
  // Each further entry has its own allocation, so the reference returned stays good when the
  // vector grows and moves its pointers.
  auto entry = std::make_unique<TTranslationEntry>();
  entry->language = language;
  entry->translation = translation;
  if (!more_) more_ = std::make_unique<TMore>();
  more_->push_back(std::move(entry));
  return *more_->back();
}

void TTranslationList::clear() {
  first_ = TTranslationEntry();
  more_.reset();
  hasFirst_ = false;
}

void TTranslationList::setText(const QString& text, const QString& language) {
  const QString code = normalizedLanguage(language);
  for (int i = 0; i < count(); ++i) {
    if ((*this)[i].language == code) {
      (*this)[i].translation = text;
      return;
    }
  }
  add(code, text);
}

QString TTranslationList::getText(const QString& language) const {
  const QString code = normalizedLanguage(language);
  for (int i = 0; i < count(); ++i)
    if ((*this)[i].language == code) return (*this)[i].translation;
  return QString();
}

TTranslationList TTranslationList::deepCopy() const {
  TTranslationList copy;
  for (int i = 0; i < count(); ++i) copy.add((*this)[i].language, (*this)[i].translation);
  return copy;
}

void TTranslationList::writeText(QStringList& list, const QString& prefix, const QString& nodeName,
                                 const QString& curValue) const {
  const auto element = [&](const QString& name, const QString& text) {
    list.append(prefix + u'<' + name + u'>' + TWorkoutText::escaped(text) +
                QStringLiteral("</") + name + u'>');
  };
  // A single variant is not written itself: the owner's curValue stands for it. From two on
  // curValue is left out, so a changed text must be in the list first.
  if (count() < 2) {
    // A text of nothing but characters the file cannot carry is no text.
    if (!TWorkoutText::escaped(curValue).isEmpty()) element(nodeName, curValue);
    return;
  }
  element(nodeName, first_.translation);
  for (const auto& entry : *more_)
    element(nodeName + u'.' + entry->language, entry->translation);
}

QString TTranslationList::readXML(const TMyXMLNode& node, const QString& nodeName,
                                  const QString& defLanguage) {
  return readFrom(node, nodeName, defLanguage);
}

QString TTranslationList::readXML(const TXMLPropertyIndex& node, const QString& nodeName,
                                  const QString& defLanguage) {
  return readFrom(node, nodeName, defLanguage);
}

QString TTranslationList::readXML(const TXMLScan::TNode& node, const QString& nodeName,
                                  const QString& defLanguage) {
  return readFrom(node, nodeName, defLanguage);
}

namespace {

// The German text's element <nodeName.DE>. The index looks it up by a name
// built on the stack: a workout asks for it of every text it has.
QString germanProperty(const TMyXMLNode& node, const QString& nodeName) {
  return node.findStringProperty(nodeName + QStringLiteral(".DE"), QString());
}

template <class TNode>
QString germanProperty(const TNode& node, const QString& nodeName) {
  QVarLengthArray<char16_t, 64> name(nodeName.utf16(), nodeName.utf16() + nodeName.size());
  name.append(u".DE", 3);
  return node.findStringProperty(QStringView(name.data(), name.size()), QString());
}

}  // namespace

template <class TNode>
QString TTranslationList::readFrom(const TNode& node, const QString& nodeName,
                                   const QString& defLanguage) {
  QString result = TWorkoutText::readEscaped(node.findStringProperty(nodeName, QString()));
  // Added even when the element is missing, so that in a list empty before, the default text is
  // entry 0 and the German one follows it. With "Climb" and a German "Anstieg" the list holds two
  // entries, and the result is "Anstieg" for "DE", "Climb" for any other defLanguage.
  add(QString(), result);
  const QString german = TWorkoutText::readEscaped(germanProperty(node, nodeName));
  if (!german.isEmpty()) {
    add(QStringLiteral("DE"), german);
    if (defLanguage == QLatin1String("DE")) result = german;
  }
  return result;
}
