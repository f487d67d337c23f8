#pragma once
// The simple editor's rules without widgets: every button of the click
// panel acts on the edited leg with the number its caption shows (level,
// target, cadence, heart rate, duration), moves the leg, switches between
// ERG and SIM mode, and adds the typical sequences and example workouts.
// The captions of the target buttons per mode live here as well, so a
// button always does what it reads. Structural changes and durations go
// through TLegOperations, which keeps the ride's position and times right.
// Main thread only.

#include "app/editor/leg_operations.h"

#include <QString>
#include <QStringList>

#include <array>

class TExercise;
class TLeg;

// The workout and the editor as the buttons see them.
struct TSimpleContext {
  bool run = false;      // a run workout
  bool ratio = false;    // relative targets (% FTP, % FTPa)
  bool sim = false;      // the editor's SIM mode: slopes
  bool metric = true;    // paces per km, else the captions are per mile
  bool runDisplay = false;
  QString sportType;     // the riders' sport ("Road", "Rower", "Ski" …)
};

// A caption with its hint text.
struct TSimpleCaption {
  QString text;
  QString hint;
};

// The quick-add images: three example workouts and six typical sequences.
enum class TQuickAdd { W1, W2, W3, S1, S2, S3, S4, S5, S6 };

class TSimpleEditor {
public:
  static constexpr int kTargetButtons = 16;  // eight values, eight steps
  static constexpr int kMinCadence = 5;
  static constexpr double kMilePerKm = 1.60973;

  explicit TSimpleEditor(TLegOperations& ops) : ops(ops) {}

  // The target buttons in caption order: btSEWatt55 … btSEWatt90, then
  // btSEWattMinus25 … btSEWattPlus25.
  static const std::array<QString, kTargetButtons>& targetButtonNames();
  static std::array<TSimpleCaption, kTargetButtons> captionsSIM();
  static std::array<TSimpleCaption, kTargetButtons> captionsRatio(bool run);
  // Watts (or paces) from the FTP (threshold pace); below 1: 200.
  static std::array<TSimpleCaption, kTargetButtons> captionsAbsolute(bool run, int ftp, bool metric);

  // The level's band and default target; level 0 (XS) to 6 (XXXL).
  struct TBand {
    int low, high, defaultRatio;
  };
  static TBand levelBand(bool run, int level);
  // Level and target coupled: toRatio moves a target outside the level's
  // band to the level's default; otherwise the level follows the target.
  // Only ratio workouts; not for routes or inclines of a run display.
  static bool setDefaultLegRatioForLevel(TLeg& leg, bool toRatio, const TSimpleContext& c,
                                         bool workoutHasRoutes);
  // The heart-rate band follows the target while the leg lets it.
  static void setDefaultLegBPMForRatio(TLeg& leg, bool ratio);

  // The cadence buttons' values: six values for the sport, the step.
  struct TCadenceSet {
    std::array<int, 6> values;
    int step;
  };
  static TCadenceSet cadenceSet(const TSimpleContext& c);

  // The buttons; false (nothing changed) without an edited leg.
  bool levelClick(int level, const TSimpleContext& c);
  // button: index into targetButtonNames; caption: the text it shows.
  bool targetClick(int button, const QString& caption, const TSimpleContext& c);
  // value 50 … 100, or a step of -5 / +5 (step set).
  bool bpmClick(int value, bool step);
  // Typed heart rate (eSEBPM): -1 for text that is no number. error gets
  // the message when the value was cut to 100.
  bool typedBpm(const QString& text, QString& error);
  // button 0 … 5 a value, 6 the step down, 7 the step up.
  bool cadenceClick(int button, const TSimpleContext& c);
  bool typedCadence(const QString& text);
  // seconds: -300, -60, -10, -1, +1, +10, +60, +300.
  bool durationClick(int seconds);
  // The distance target typed (eSETargetMeter); empty: none.
  bool typedTargetMeter(const QString& text);
  // btSEUp / btSEDown.
  bool moveLeg(bool up);
  // The edited leg takes its slope back (SIM) or parks it (ERG).
  void applySimMode(bool sim);
  // Adds the image's sequences; true when the workout was emptied first.
  bool quickAdd(TQuickAdd which, const TSimpleContext& c);
  // Untouched: one sequence of one round with one leg of 180 s.
  static bool isFreshWorkout(const TExercise& exercise);

private:
  struct TLegPlan {
    int level, rpm, duration, ratioRun, ratioOther, bpm;  // bpm < 0: keep
    int rampRun = -1, rampOther = -1;                       // ramp end; -1 none
  };
  struct TSequencePlan {
    QString name;
    int loops = 1;
    bool skipLastLeg = false;
    std::vector<TLegPlan> legs;
  };
  static std::vector<TSequencePlan> plansFor(TQuickAdd which);
  void addSequence(const TSequencePlan& plan, bool run);
  static void applyPlan(TLeg& leg, const TLegPlan& plan, bool run);

  TLegOperations& ops;
};
