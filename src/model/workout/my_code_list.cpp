#include "model/workout/my_code_list.h"

#include "foundation/file_utils.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <string>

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

namespace {

const char kCodeChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kCodeCharCount = 36;
constexpr int kRandomAttempts = 1000;

// Codes of the workouts leave q (group sessions), x and y free.
bool reservedStart(const QString& code) {
  return code.startsWith(u'q') || code.startsWith(u'x') || code.startsWith(u'y');
}

// The code of number index among the codes of length characters.
QString codeOfIndex(qint64 index, int length) {
  QString code(length, u'0');
  for (int i = length - 1; i >= 0; --i, index /= kCodeCharCount)
    code[i] = QLatin1Char(kCodeChars[index % kCodeCharCount]);
  return code;
}

}  // namespace

QString TMyCodeList::randomCode(int length) const {
  QString code;
  std::uniform_int_distribution<int> character(0, kCodeCharCount - 1);
  for (int i = 0; i < length; ++i)
    code += QLatin1Char(kCodeChars[random_ ? character(*random_)
                                           : QRandomGenerator::global()->bounded(kCodeCharCount)]);
  return code;
}

QString TMyCodeList::newCode(const QString& firstChar, int codeLen, bool keepReservedFree) const {
  const int randomLen = codeLen - static_cast<int>(firstChar.size());
  if (codeLen < 1 || randomLen < 0 || randomLen > 12)
    throw std::invalid_argument("no codes of " + std::to_string(codeLen) + " characters");
  QSet<QString> used;
  for (const auto& entry : items_) used.insert(entry->code);
  const auto free = [&](const QString& code) {
    return !used.contains(code) && !(keepReservedFree && reservedStart(code));
  };
  for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
    const QString code = firstChar + randomCode(randomLen);
    if (free(code)) return code;
  }
  // Nearly every code is taken: the first free one in order. The walk ends
  // after at most as many codes as are taken (and reserved) plus one.
  qint64 total = 1;
  for (int i = 0; i < randomLen; ++i) total *= kCodeCharCount;
  for (qint64 index = 0; index < total; ++index) {
    const QString code = firstChar + codeOfIndex(index, randomLen);
    if (free(code)) return code;
  }
  throw std::runtime_error("every code of " + std::to_string(codeLen) + " characters is taken");
}

QString TMyCodeList::getCode(const QString& filename, int codeLen) {
  const QString key = codeKey(filename);
  for (const auto& entry : items_)
    if (entry->name == key) return entry->code;
  const QString code = newCode(QString(), codeLen, true);
  add(key, code);
  return code;
}

QString TMyCodeList::getCouponCode(const QString& firstChar, const QString& name, int codeLen) {
  const QString code = newCode(firstChar, codeLen, false);
  add(name, code);
  return code;
}
