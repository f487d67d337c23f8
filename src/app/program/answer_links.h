#pragma once
// The steps of the shell's answer rows that the library, the layout, the
// window and the ride give, and the ride's own answer rows.

#include "online/cloud/content/necessary_file.h"

#include <functional>
#include <memory>

class TAnswerWiring;
class TAppContext;
class TExerciseLibrary;
class TExerciseLoader;
class TMainLayout;
class TPageController;
class TPlayList;
class TRideAnswers;
class TRideProgram;
class TSpindoraF;

// What the answer rows need of the library, the layout, the window and the
// ride, which the shell does not see.
struct TAnswerLinks {
  TAppContext& context;
  TAnswerWiring& answers;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TExerciseLibrary& library;
  TExerciseLoader& loader;
  TRideProgram& ride;
  const TPlayList& playList;
  const std::unique_ptr<TPlayList>& playList2;
  std::function<void()> saveConnections;
  // The ride's missing files go through the download engine.
  std::function<void(TNecessaryFileList files, std::function<void()> done)> downloadFiles;
};

// Fills the answer operations and registers the ride's answer rows (kept
// alive by the result).
std::unique_ptr<TRideAnswers> wireAnswerLinks(const TAnswerLinks& links);
