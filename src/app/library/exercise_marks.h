#pragma once
// The done and favourite marks of the workout info panel and the plan's
// done list: a plan workout ticked on or off for the active riders (their
// plan files written), a workout added to or removed from the active
// riders' favourites. A local workout without a code gets one from the
// exercise-code file "myExerciseCodes.txt" and is saved with it. Widget-free;
// the info panel carries the tags and shows the outcome.

#include "foundation/date_time.h"

#include <QString>

#include <array>
#include <functional>
#include <random>

class TDisplayExerciseBase;
class TExerciseLibrary;
class TRider;

// What the marks need of the window.
struct TMarksContext {
  TExerciseLibrary* library = nullptr;
  // Rider 1 and rider 2 (null when missing) and whether each is ticked.
  std::function<std::array<TRider*, 2>()> riders;
  std::function<bool(int index)> riderActive;
  std::function<TDateTime()> now;
  QString dataRoot;  // with a trailing separator
  QString appPath, externalDevice1, externalDevice2;
  std::mt19937* random = nullptr;  // null: the system's random source
};

// The done toggle's look.
struct TDoneLook {
  QString tag;      // "ACT|…" or "INACT|…"
  QString caption;  // "Tick on" or "Tick off"
  QString picture;  // "Done" or "Undone"
};
// The favourite toggle's look.
struct TFavouriteLook {
  QString tag;      // "ADD_CODE:…", "ADD_INDEX:…" or "REMOVE_CODE:…"
  QString caption;  // "Add Favorit" or "Remove Favorit"
  QString picture;  // "HeartO" or "HeartF"
};

struct TDoneOutcome {
  bool ok = false;    // false: no code (the rider is told 2755)
  bool done = false;  // ticked on (true) or off
  QString code;
};

struct TFavouriteOutcome {
  bool changed = false;  // false: no code, nothing changed
  QString code;
  TFavouriteLook look;
};

class TExerciseMarks {
public:
  explicit TExerciseMarks(TMarksContext context) : c(std::move(context)) {}

  // The looks for a variant (code may be empty: gridCode names it).
  static TDoneLook doneLook(bool done, const QString& code, const QString& gridCode);
  static TFavouriteLook favouriteLook(bool favourite, const QString& code, const QString& gridCode);
  // Whether a rider of the variant's plan has it done; counting: some
  // active rider follows that plan (the done toggle is shown).
  bool planState(const TDisplayExerciseBase& variant, bool& counting) const;
  // Whether an active rider has the code among his favourites.
  bool isFavourite(const QString& code) const;

  // sgExercisesDoneClick.
  TDoneOutcome doneClick(const QString& tag);
  // sgExercisesFavoritsClick.
  TFavouriteOutcome favouriteClick(const QString& tag);
  // btExercisesActivatePlanClick's question code: 85 rider 1, 86 rider 2,
  // 87 both; 0: no rider.
  int activatePlanQuestion() const;

  // The name cell of a workout after a done toggle: " (✔)" added or cut.
  static QString markedName(const QString& cell, bool done);
  // The variant's code, or a new one for a local workout (saved with it);
  // empty when none can be had.
  QString codeFor(const QString& gridCode);

private:
  bool riderCounts(int index) const;
  TRider* rider(int index) const;

  TMarksContext c;
};
