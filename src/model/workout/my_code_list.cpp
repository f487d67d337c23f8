#include "model/workout/my_code_list.h"

#include "foundation/file_utils.h"

#include <QRandomGenerator>

#include <algorithm>

TMyCode* TMyCodeList::add(const QString& name, const QString& code) {
  auto entry = std::make_unique<TMyCode>();
  entry->name = name;
  entry->code = code;
  items_.push_back(std::move(entry));
  return items_.back().get();
}

int TMyCodeList::Comparer(const TMyCode& a, const TMyCode& b) {
  return QString::compare(a.name, b.name, Qt::CaseSensitive);
}

void TMyCodeList::readList(const QString& filename) {
  for (const QString& line : TFileUtils::readFileUTF8(filename)) {
    // Split at the last bar: codes never hold one, file names may.
    const qsizetype bar = line.lastIndexOf(u'|');
    if (bar < 0) continue;
    add(line.left(bar), line.mid(bar + 1).toLower());
  }
}

void TMyCodeList::writeList(const QString& filename) {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return Comparer(*a, *b) < 0; });
  QStringList lines;
  for (const auto& entry : items_) lines.append(entry->name + u'|' + entry->code.toLower());
  TFileUtils::writeFile2(filename, lines);
}

QString TMyCodeList::codeKey(const QString& filename) {
  // The word and one delimiter are skipped, so the same workout in any of the
  // media-variant folders has the same key.
  for (const char* folder : {"freeAudio", "freeVideo", "freeMedia"}) {
    const qsizetype at = filename.indexOf(QLatin1String(folder));
    if (at >= 0) return filename.mid(at + 10);
  }
  const qsizetype at = filename.indexOf(QLatin1String("noMedia"));
  if (at >= 0) return filename.mid(at + 8);
  return filename;
}

bool TMyCodeList::hasCode(const QString& code) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const auto& entry) { return entry->code == code; });
}

QString TMyCodeList::randomCode(int length) {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  QString code;
  for (int i = 0; i < length; ++i)
    code += QLatin1Char(kChars[QRandomGenerator::global()->bounded(36)]);
  return code;
}

QString TMyCodeList::getCode(const QString& filename, int codeLen) {
  const QString key = codeKey(filename);
  for (const auto& entry : items_)
    if (entry->name == key) return entry->code;
  QString code;
  do {
    code = randomCode(codeLen);
  } while (code.startsWith(u'q') || code.startsWith(u'x') || code.startsWith(u'y') ||
           hasCode(code));
  add(key, code);
  return code;
}

QString TMyCodeList::getCouponCode(const QString& firstChar, const QString& name, int codeLen) {
  QString code;
  do {
    code = firstChar + randomCode(codeLen - 1);
  } while (hasCode(code));
  add(name, code);
  return code;
}
