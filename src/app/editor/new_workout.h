#pragma once
// A new workout without widgets: the editor selector's sport classes, the
// choices and texts it shows for each, what each choice makes (relative
// or absolute targets, SIM mode, a heart-rate workout, the switches the
// simple panel shows), and the empty workout the editor starts from.

#include <QString>

#include <memory>

class TExercise;

enum class TSportClass { run, other, bike };

// What a choice asks of the new workout and the simple panel.
struct TNewWorkoutChoice {
  bool ratio = true;
  bool bpmErg = false;
  bool simMode = false;
  bool ergSimSwitchShown = false;
  // The unit switch btSEFTP2Watt: 1 shown, 0 hidden, -1 left as it is.
  int unitSwitch = 0;
};

// The selector's texts for one sport class ("|" already made line feeds).
struct TEditorSelectorTexts {
  QString question, erg, ergInfo, sim, simInfo, mixed, mixedInfo, bpm, bpmInfo;
  QString ratio, ratioHint, watt, wattHint, toChange, cancel;
};

// The selector panel's places for a window of W × H layout units.
struct TSelectorRect {
  float x = 0, y = 0, width = 0, height = 0;
};
struct TEditorSelectorLayout {
  TSelectorRect panel, question, toggleRatio, toggleWatt, toChange, cancel;
  // ERG, SIM, Mixed, BPM: the button and its label.
  TSelectorRect choice[4], info[4];
  float radius = 0;
};

class TNewWorkout {
public:
  enum class TChoice { erg, sim, mixed, bpm };

  // Exact, case-sensitive: "Run"; "Swim", "Kayak", "Rower", "Ski"; else bike.
  static TSportClass sportClass(const QString& sportType);
  // Mixed and heart rate are offered to bikes only.
  static bool offered(TSportClass sport, TChoice choice);
  static TEditorSelectorTexts texts(TSportClass sport);
  // toggleRatio: the selector's ratio/watt toggle.
  static TNewWorkoutChoice choice(TSportClass sport, TChoice which, bool toggleRatio);

  // The empty workout (no sequence yet) the editor starts from.
  struct TStart {
    QString sportType;
    bool anyFtp = false;     // either rider has an FTP
    bool runDisplay = false; // the scale of a run reaches 150
  };
  static std::unique_ptr<TExercise> emptyWorkout(const TStart& start);
  static TEditorSelectorLayout selectorLayout(bool bike, float width, float height);
  // The introduction row under a new workout's first leg in simple mode.
  static QString introText(bool lowHeight);
};
