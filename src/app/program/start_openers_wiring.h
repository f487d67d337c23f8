#pragma once
// The start page's opener buttons (free training, FTP test, own, structured
// and route workouts, the route and workout imports), "Last Exercise"
// without a crashed ride, the answers 104, 107 and 108 and the tutorial:
// TStartOpeners with the library, the loader, the ride and the dialogs.

#include <functional>
#include <memory>

class QPushButton;
class TAnswerWiring;
class TAppContext;
class TConnectionsPageWiring;
class TCrashResume;
class TExerciseLibrary;
class TExerciseLoader;
class TExerciseSaver;
class TExercisesPage;
class TMainLayout;
class TPageController;
class TRideProgram;
class TShellServices;
class TSpindoraF;
class TStartOpeners;

struct TStartOpenersWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TExerciseLibrary& library;
  TExerciseLoader& loader;
  TExercisesPage& exercisesPage;
  TRideProgram& ride;
  TAnswerWiring& answers;
  TConnectionsPageWiring& connections;
  TCrashResume& crashResume;
  // The library's saver, made later than these parts; null until then.
  std::function<TExerciseSaver*()> saver;
};

class TStartOpenersWiring {
public:
  explicit TStartOpenersWiring(TStartOpenersWiringParts parts);
  ~TStartOpenersWiring();
  TStartOpenersWiring(const TStartOpenersWiring&) = delete;
  TStartOpenersWiring& operator=(const TStartOpenersWiring&) = delete;

  TStartOpeners& openers() { return *openers_; }

private:
  void wireHooks();
  void wireButtons();
  void wireAnswers();
  QPushButton* addButton(const char* name, int textId, const char* text, int column, int row);

  TStartOpenersWiringParts p;
  std::unique_ptr<TStartOpeners> openers_;
};
