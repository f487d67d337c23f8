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

TAnswerRouter::TCodes TAnswerRouter::codes() const {
  auto keys = [](const std::map<int, THandler>& rows) {
    std::vector<int> codes;
    for (const auto& [code, row] : rows)
      if (row) codes.push_back(code);
    return codes;
  };
  return {keys(yesRows), keys(noRows), keys(noByYesRows), keys(okRows)};
}
