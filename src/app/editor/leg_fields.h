#pragma once
// The leg editor's and the workout fields' rules without widgets: the typed
// target (ratios, watts, ramps, the 5-second and 1-minute references, the
// alternative per cent, paces with inclines, slopes in SIM mode), the
// chosen target, the heart-rate band, the whole workout's switch between
// relative and absolute targets with its recalculation, the scale of the
// workout chart, the ratio choice's items and the character filters.
// Text that does not parse changes nothing.

#include <QChar>
#include <QString>
#include <QStringList>

class TExercise;
class TLeg;

struct TTargetContext {
  bool sim = false;    // the editor's SIM mode: slopes
  bool run = false;    // a run workout
  bool ratio = false;  // relative targets
  bool metric = true;  // paces per km, else entered per mile
};

// The unit switch's question: its text and its follow-up code (80 to 83).
struct TUnitQuestion {
  QString text;
  int code = 0;
};

class TLegFields {
public:
  static constexpr int kMaxSlope = 25;

  // cbLegRatioExit: true when the leg changed.
  static bool applyTypedTarget(TLeg& leg, const QString& text, const TTargetContext& context);
  // cbLegRatioClosePopup's value: only levelRatio, ramps and alternatives kept.
  static bool applyChosenTarget(TLeg& leg, const QString& text, const TTargetContext& context);
  // The characters cbLegRatio takes.
  static QString allowedTargetChars(bool run, bool ratio);

  static bool applyCadence(TLeg& leg, const QString& text);
  // The band stays ordered: a minimum above the maximum lifts the maximum,
  // a maximum below the minimum lowers the minimum.
  static bool applyBpmMin(TLeg& leg, int value);
  static bool applyBpmMax(TLeg& leg, int value);

  // Every leg from per cent to watts (pace) with the FTP (threshold pace);
  // a run leg at 0 is left as it is. False without an FTP.
  static bool convertRatioToWatt(TExercise& exercise, int ftp, bool run);
  static bool convertWattToRatio(TExercise& exercise, int ftp, bool run);
  static TUnitQuestion unitQuestion(bool toAbsolute, bool run, int ftp, bool metric, bool rider2);

  // cbEditorMaxRatio's items.
  static QStringList maxRatioItems();
  // The first item above peak; -1 when none is (peak of 2000 or more).
  static int scaleFor(int peak);
  // setMaxLevelRatioDisplay: false when no item exceeds the peak.
  static bool setMaxLevelRatioDisplay(TExercise& exercise, int peak);
  // checkLegLevelRatio: the scale for the workout's peak (a run's at least 150).
  static void checkLegLevelRatio(TExercise& exercise, bool run);

  // cbLegRatio's items: the unit, ten values up to the maximum, the switch.
  static QStringList ratioItems(bool run, bool ratio, int maxRatio, int ftp);
  // The value of the simple editor's "60" button, a new leg's target.
  static int defaultTarget(bool run, bool ratio, int ftp);

  // eEditorAuthorKeyDown's filter.
  static bool authorCharAllowed(QChar c);
  static bool digitOnly(QChar c) { return c >= '0' && c <= '9'; }
};
