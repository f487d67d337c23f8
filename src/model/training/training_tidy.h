#pragma once
// Tidies a lap's sample list before it is exported: empty entries go, and a
// lone active sample between two pause samples joins the pause. The tidy
// step changes the training's own lists, so a later save writes the tidied
// lists.

class TTraining;
class TTrainingValueList;

class TTrainingTidy {
public:
  TTrainingTidy() = delete;
  // The one step before every export (FIT, TCX): every lap's list tidied.
  // The writers then only read the training, in any order.
  static void tidyForExport(TTraining& training);
  // Logs and ignores an error; the list then stays as far as it got.
  static void tidyPauseValues(TTrainingValueList& list);
  // Where a lap's last sample ends in the exports: at its own end, or at the
  // start of the next lap's first entry when that lies later, so that no gap
  // opens at the lap change. (Taking the end of the next lap's first sample
  // instead would leave that sample an empty window and lose its distance.)
  static int lastSampleEnd(int ownEnd, const TTrainingValueList* nextLap);
};
