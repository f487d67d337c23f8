#include "app/shell/answer_router.h"

const TAnswerRouter::THandler* TAnswerRouter::find(const std::map<int, THandler>& rows,
                                                   int code) {
  const auto it = rows.find(code);
  return it == rows.end() ? nullptr : &it->second;
}

const TAnswerRouter::THandler* TAnswerRouter::noRow(int yesCode, int noCode) const {
  // No codes up to 79 come first, then the rows keyed by the Yes code, then
  // the No codes from 80 on.
  if (noCode < 80) {
    if (const THandler* row = find(noRows, noCode)) return row;
  }
  if (const THandler* row = find(noByYesRows, yesCode)) return row;
  return noCode >= 80 ? find(noRows, noCode) : nullptr;
}
