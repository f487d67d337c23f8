#pragma once
// Tidies a lap's sample list before it is exported: empty entries go, and a
// lone active sample between two pause samples joins the pause. The exports
// change the training's own list, so a later save writes the tidied list.

class TTrainingValueList;

class TTrainingTidy {
public:
  TTrainingTidy() = delete;
  // Logs and ignores an error; the list then stays as far as it got.
  static void tidyPauseValues(TTrainingValueList& list);
};
