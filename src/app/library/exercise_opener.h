#pragma once
// Opening a workout from the grid: a local variant is loaded for riding, an
// entry with several downloads shows its info panel so the rider chooses,
// a single download starts at once. And the loaded workout's description,
// for a route with the time it takes at a given power. Widget-free: the
// page carries out the decision, the question panel shows the text.

#include "foundation/date_time.h"

#include <QString>

#include <array>
#include <functional>

class TDisplayExerciseBase;
class TExercise;
class TExerciseLibrary;
class TRider;

enum class TOpenAction { none, load, infoPanel, download };

struct TOpenDecision {
  TOpenAction action = TOpenAction::none;
  TDisplayExerciseBase* variant = nullptr;  // the one to load or download
};

// What the description needs of the window.
struct TDescriptionContext {
  std::function<std::array<TRider*, 2>()> riders;
  std::function<bool(int index)> riderActive;
  // The FTP shown on a rider's panel (ftp1, ftp2).
  std::function<int(int index)> panelFTP;
  std::function<TDateTime()> now;
  bool metricSystem = true;
};

struct TDescription {
  QString text;
  bool question = false;  // with input and follow-up 105; else an information
  QString power;          // written into the question's input; empty: unchanged
};

class TExerciseOpener {
public:
  // openOrDownloadExercise's choice for a grid code.
  static TOpenDecision decide(TExerciseLibrary& library, const QString& gridCode, bool showVideos);
  // sgExercisesDblClickInner's choice: the variant for play (workout only
  // during an event's preparation), else the download; an event downloads
  // the workout-only variant itself.
  static TOpenDecision decideDoubleClick(TExerciseLibrary& library, const QString& gridCode,
                                         bool showVideos, bool eventRace);

  // btExerciseDescriptionClick: input is the question panel's typed value.
  static TDescription description(const TExercise& exercise, const QString& input,
                                  const TDescriptionContext& context);
  // checkRiderFTPForExercise: what a rider of a %FTP workout whose panel
  // shows no FTP is told; empty: nothing to tell. shown: the rider's panel
  // is visible; ftp: the FTP the panel shows.
  static QString riderFTPHint(const TExercise& exercise, const std::array<TRider*, 2>& riders,
                              const std::array<bool, 2>& shown, const std::array<int, 2>& ftp);
  // Seconds a rider needs for the route at power, 0 when he cannot ride it.
  static double routeSeconds(const TExercise& exercise, const TRider& rider, int ftp, int power);
};
