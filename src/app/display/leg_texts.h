#pragma once
// The texts that tell the rider what a leg asks for: the target text of the
// leg gauge and the header (T), the cadence texts, the next-information
// box's lines, and whether the step-forward button stays usable. Pure
// functions of the workout and the riders' numbers.

#include <QString>
#include <QStringList>

class TExercise;
class TLeg;

// The riders' numbers the texts depend on.
struct TLegTextRiders {
  int ftp1 = 0, ftp2 = 0;    // watt, or threshold pace (s/km) for running
  int ftp1s = 0, ftp2s = 0;  // best 5-second power
  int ftp1m = 0, ftp2m = 0;  // best 1-minute power
  int maxBPM1 = 0, maxBPM2 = 0;
  bool rider1Ticked = true;     // cbConnectionsRider1
  bool rider2Ticked = false;    // cbConnectionsRider2
  bool trainingRider2X = false; // the training view shows rider 2
  bool metric = true;
  int useLevelResistanceAlt = 0;  // -1 ask, 0 ERG, 1 mixed, 2 SIM
  bool simpleExercise = false;    // free training
  int currentWatt = -1;           // the display rider's training's watt; -1 none
};

class TLegTexts {
public:
  // The cadence to show: the music's beat when it suits the leg, else the
  // leg's cadence; empty in a race or when there is none.
  static QString getLegWattText(int legRpm, int mediaBpm, bool race);
  static QString getLegRpmText(int legRpm, int mediaBpm, bool race);
  // The leg-info label's text when a playlist entry with its own beat
  // starts: the cadence part of the label as it reads now is replaced
  // ("12.3 -90" keeps "12.3 -", "rpm 90" becomes "rpm " + the number).
  static QString legInfoForMedia(const QString& shown, int legRpm, int mediaBpm, bool race);
  // m:ss, with " Ʌ" + slope + "%" for an uphill slope.
  static QString getTimeAndSlopeText(int seconds, float slope);
  // A pace in s/km as m:ss, per mile in imperial units.
  static QString paceText(int secondsPerKm, bool metric);

  // T of the leg (empty when no rule applies).
  static QString targetText(const TExercise& exercise, const TLeg& leg,
                            const TLegTextRiders& riders);
  // The next-information box's lines for the leg at (seq, leg, loop).
  static QStringList description(const TExercise& exercise, int seqNr, int legNr, int loopNr,
                                 const TLegTextRiders& riders);
  // The last leg of the last round of the last sequence.
  static bool isLastLeg(const TExercise& exercise, int seqNr, int loopNr, int legNr);
  // The leg at (seq, leg) or nullptr outside the workout.
  static const TLeg* legAt(const TExercise& exercise, int seqNr, int legNr);

  static bool isRun(const TExercise& exercise);
  // The number of the rider whose numbers are shown: rider 2's when rider 1
  // has none, or when rider 2 has one and the training view shows rider 2;
  // 0 when that rider has none. wattOfRatio: rider 1's unticked box also
  // means rider 2.
  static int displayValue(int value1, int value2, const TLegTextRiders& riders, bool wattOfRatio);
  static bool slopeSet(int slope) { return slope >= -98; }
};
