#pragma once
// What the question panel's captions name, gathered from the pages that know
// it: "for Anna" on the plan question, "Activate Ben" on the start page's.

#include "app/shell/question_layout.h"

#include <functional>

class QWidget;
class TRider;

struct TQuestionFactSources {
  // The window whose start page holds the riders' boxes.
  QWidget& window;
  std::function<const TRider*(int nr)> rider;  // 1 or 2; null when missing
  std::function<bool()> rideNotStarted;
  std::function<bool()> panelFullSize;
  std::function<bool()> waitingForPlatformLogin;
};

TQuestionFacts questionFacts(const TQuestionFactSources& sources);
