#include "app/shell/mailed_code.h"

TMailedCodeCheck::TResult TMailedCodeCheck::check(const QString& expected, const QString& typed) {
  const QString wanted = expected.trimmed().toLower();
  // Tries count against one mailed code; a new code starts afresh.
  if (wanted != lastExpected) {
    lastExpected = wanted;
    wrongTries = 0;
  }
  if (!wanted.isEmpty() && typed.trimmed().toLower() == wanted) {
    wrongTries = 0;
    return TResult::match;
  }
  if (++wrongTries < kMaxTries) return TResult::wrong;
  wrongTries = 0;
  return TResult::spent;
}
