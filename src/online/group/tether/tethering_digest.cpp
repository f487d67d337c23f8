/*
 * Hashes text and draws random tokens; neither function keeps state between calls.
 */
#include "online/group/tether/tethering_digest.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QString HashText(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString RandomText(int n) {
  QString text;
  text.reserve(n);
  auto* random = QRandomGenerator::system();
  const auto size = static_cast<quint32>(kTetheringTokenAlphabet.size());
  // bounded excludes its argument, so the index stays inside the alphabet.
  for (int i = 0; i < n; ++i) text += kTetheringTokenAlphabet[random->bounded(size)];
  return text;
}
