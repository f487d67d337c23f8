#pragma once
// The check of a code mailed to verify an e-mail address (the questions
// 111, 134 and 136). The typed code counts with spaces around it trimmed
// and in any case; an empty code, typed or expected, never matches. After
// five wrong tries the code is spent: the caller voids it.

#include "foundation/scramble.h"

#include <QString>

class TMailedCodeCheck {
public:
  static constexpr int kMaxTries = 5;
  enum class TResult { match, wrong, spent };

  // expected: the code that was mailed; typed: the user's input.
  TResult check(const QString& expected, const QString& typed);

private:
  QString lastExpected;
  int wrongTries = 0;
};
