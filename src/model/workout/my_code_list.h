#pragma once
// Names (workout file names, or other names) mapped to short random codes of
// the characters 0-9 and a-z. Its file holds one "name|code" line per entry.

#include <QString>

#include <memory>
#include <random>
#include <vector>

class TMyCode {
public:
  QString name;
  QString code;
};

class TMyCodeList {
public:
  int count() const { return static_cast<int>(items_.size()); }
  TMyCode* operator[](int index) const { return items_[index].get(); }
  TMyCode* add(const QString& name, const QString& code);

  // Orders by name, ordinal and case-sensitive.
  static int Comparer(const TMyCode& a, const TMyCode& b);

  // Appends the entries of a code-list file; lines without "|" are skipped.
  void readList(const QString& filename);
  // Sorts the list and writes it, replacing the file. Failures propagate.
  void writeList(const QString& filename);

  // The code of a workout file (the same for its media-variant folders),
  // made and added when it has none. New codes never begin with q, x or y.
  // Raises std::runtime_error when every code of that length is taken.
  QString getCode(const QString& filename, int codeLen);
  // A new unique code beginning with firstChar, added under name; raises
  // like getCode.
  QString getCouponCode(const QString& firstChar, const QString& name, int codeLen);

  static QString codeKey(const QString& filename);

  // The random source of new codes; null (the default): the system's.
  void setRandom(std::mt19937* generator) { random_ = generator; }

private:
  // A code of codeLen characters beginning with firstChar that no entry has
  // (nor, with keepReservedFree, beginning with q, x or y).
  QString newCode(const QString& firstChar, int codeLen, bool keepReservedFree) const;
  QString randomCode(int length) const;

  std::vector<std::unique_ptr<TMyCode>> items_;
  std::mt19937* random_ = nullptr;
};
