#include "model/workout/translation_list.h"

#include "foundation/xml_utils.h"
#include "model/workout/workout_text.h"

namespace {

// "EN" is the default language, held with the empty code.
QString normalizedLanguage(const QString& language) {
  return language == QLatin1String("EN") ? QString() : language;
}

}  // namespace

TTranslationEntry& TTranslationList::add(const QString& language, const QString& translation) {
  auto entry = std::make_unique<TTranslationEntry>();
  entry->language = language;
  entry->translation = translation;
  items_.push_back(std::move(entry));
  return *items_.back();
}

void TTranslationList::setText(const QString& text, const QString& language) {
  const QString code = normalizedLanguage(language);
  for (auto& entry : items_) {
    if (entry->language == code) {
      entry->translation = text;
      return;
    }
  }
  add(code, text);
}

QString TTranslationList::getText(const QString& language) const {
  const QString code = normalizedLanguage(language);
  for (const auto& entry : items_)
    if (entry->language == code) return entry->translation;
  return QString();
}

TTranslationList TTranslationList::deepCopy() const {
  TTranslationList copy;
  for (const auto& entry : items_) copy.add(entry->language, entry->translation);
  return copy;
}

void TTranslationList::writeText(QStringList& list, const QString& prefix, const QString& nodeName,
                                 const QString& curValue) const {
  const auto element = [&](const QString& name, const QString& text) {
    list.append(prefix + u'<' + name + u'>' + TWorkoutText::escaped(text) +
                QStringLiteral("</") + name + u'>');
  };
  if (items_.size() < 2) {
    // A text of nothing but characters the file cannot carry is no text.
    if (!TWorkoutText::escaped(curValue).isEmpty()) element(nodeName, curValue);
    return;
  }
  element(nodeName, items_[0]->translation);
  for (size_t i = 1; i < items_.size(); ++i)
    element(nodeName + u'.' + items_[i]->language, items_[i]->translation);
}

QString TTranslationList::readXML(const TMyXMLNode& node, const QString& nodeName,
                                  const QString& defLanguage) {
  return readFrom(node, nodeName, defLanguage);
}

QString TTranslationList::readXML(const TXMLPropertyIndex& node, const QString& nodeName,
                                  const QString& defLanguage) {
  return readFrom(node, nodeName, defLanguage);
}

template <class TNode>
QString TTranslationList::readFrom(const TNode& node, const QString& nodeName,
                                   const QString& defLanguage) {
  QString result = TWorkoutText::readEscaped(node.findStringProperty(nodeName, QString()));
  add(QString(), result);
  const QString german =
      TWorkoutText::readEscaped(node.findStringProperty(nodeName + QStringLiteral(".DE"), QString()));
  if (!german.isEmpty()) {
    add(QStringLiteral("DE"), german);
    if (defLanguage == QLatin1String("DE")) result = german;
  }
  return result;
}
