#pragma once
// Answer routing as data: the subsystem that owns a follow-up code registers
// what its Yes, No and OK answers do. The dispatchers of the question panel
// run their common steps and then at most one row from here. The table starts
// empty; a code without a row does nothing beyond the common steps.

#include <QString>

#include <any>
#include <functional>
#include <map>
#include <vector>

// The control that stands for the sender of an answer ("btQuestionYes",
// "btPlay"): an id, never a pointer to a widget.
using TControlId = QString;

// One answer as its row sees it: the question's own codes, object and text.
struct TAnswer {
  int yesCode = 0;
  int noCode = 0;
  // The object the poster attached. Owned objects travel as shared pointers
  // and are freed with the question; a row takes it (std::move) to keep it.
  std::any& object;
  // The text the poster attached; a row may change it.
  QString& string;
  QString input;  // the panel's input field
  TControlId sender;
};

class TAnswerRouter {
public:
  using THandler = std::function<void(TAnswer&)>;

  // Rows by code. setNoByYesCode keys a No row by the question's Yes code
  // (for questions whose No code is not handled otherwise).
  void setYes(int code, THandler handler) { yesRows[code] = std::move(handler); }
  void setNo(int code, THandler handler) { noRows[code] = std::move(handler); }
  void setNoByYesCode(int yesCode, THandler handler) { noByYesRows[yesCode] = std::move(handler); }
  void setOK(int yesCode, THandler handler) { okRows[yesCode] = std::move(handler); }
  // What a question of that Yes code gives back when it is dropped without
  // an answer (replaced on display); its object is freed after it.
  void setRelease(int yesCode, THandler handler) { releaseRows[yesCode] = std::move(handler); }

  // The row each answer runs, or null.
  const THandler* yesRow(int yesCode) const { return find(yesRows, yesCode); }
  const THandler* noRow(int yesCode, int noCode) const;
  const THandler* okRow(int yesCode) const { return find(okRows, yesCode); }
  const THandler* releaseRow(int yesCode) const { return find(releaseRows, yesCode); }

  // The codes with a row, in ascending order, per answer.
  struct TCodes {
    std::vector<int> yes, no, noByYes, ok;
  };
  TCodes codes() const;

private:
  static const THandler* find(const std::map<int, THandler>& rows, int code);

  std::map<int, THandler> yesRows, noRows, noByYesRows, okRows, releaseRows;
};
