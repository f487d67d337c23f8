/*
 * Works in place on the sample lists a training owns: tidyForExport holds the training's mutex
 * while tidyPauseValues goes through each lap's list, and lastSampleEnd only reads.
 */
#include "model/training/training_tidy.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/training.h"
#include "model/training/training_value_list.h"

#include <algorithm>
#include <exception>

int TTrainingTidy::lastSampleEnd(int ownEnd, const TTrainingValueList* nextLap) {
  if (!nextLap) return ownEnd;
  // Empty entries are passed over; the first real one decides, even when it lies before ownEnd.
  for (const auto& value : *nextLap)
    if (value) return std::max(ownEnd, value->milliseconds);
  return ownEnd;
}

void TTrainingTidy::tidyForExport(TTraining& training) {
  TTrainingGuard guard(training.mutex());
  for (const auto& lap : training.lapList)
    if (lap && lap->trainingValueList) tidyPauseValues(*lap->trainingValueList);
}

void TTrainingTidy::tidyPauseValues(TTrainingValueList& list) {
  try {
    // Runs backwards so that an erase does not shift entries still to be visited. The loops below
    // dereference entries unchecked and need this done first.
    for (int i = int(list.size()) - 1; i >= 0; --i)
      if (!list[i]) list.erase(list.begin() + i);
    // The lines go to the log file or the log view only: build them for those.
    if (mlog::debugLevel != 0 || mlog::memoActive)
      for (int i = int(list.size()) - 1; i >= 0; --i)
        mlog::debug("Training.pause: " + TStringUtils::BoolToStr(list[i]->isPause));
    // Both neighbours must exist, hence size - 2 down to 1. Pause, active, pause loses its middle;
    // two active samples in a row stay.
    for (int s = int(list.size()) - 2; s >= 1; --s) {
      if (list[s + 1]->isPause && !list[s]->isPause && list[s - 1]->isPause)
        list.erase(list.begin() + s);
    }
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("Ignore error by improving pause-values: ") + e.what());
  }
}
