#pragma once
// The entries of a lap: raw sensor values, samples folded from them, pause
// marks and targets. Times are milliseconds since the training's start.
// A list belongs to its lap; the training's lock guards it.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

class TTrainingValue {
public:
  // Values; -1 = none. In a run `watt` holds the pace (s/km); `wattEnd` is
  // the ramp end of a target entry.
  qint32 bpm = -1;
  qint32 rpm = -1;
  qint32 watt = -1;
  qint32 wattEnd = -1;
  qint32 core = -1;
  qint32 coreHsi = -1;
  qint32 smo2 = -1;
  qint32 balance = -1;
  qint32 climb = -1;
  // Sums and counts of a provisional sample; 0 otherwise.
  qint32 bpmSum = 0, bpmCount = 0, rpmSum = 0, rpmCount = 0, wattCount = 0, wattSum = 0;
  qint32 balanceSum = 0, balanceCount = 0, coreSum = 0, coreCount = 0;
  qint32 coreHsiSum = 0, coreHsiCount = 0, smo2Sum = 0, smo2Count = 0;
  qint32 climbSum = 0, climbCount = 0;
  double distance = -1.0;  // metres; a target's distance target
  bool isPause = false;
  bool isTarget = false;
  bool toDisplay = false;
  bool rawValue = false;
  qint32 milliseconds = 0;     // time of the entry; a sample's group start
  qint32 millisecondsEnd = 0;  // a sample's group end; 0 = not set
  qint32 durationPlanned = -1; // target entries: planned seconds
  QString reason;

  // A pause mark: no value at all (folding skips such entries).
  bool isEmptyMark() const;
};

class TTrainingValueList : public std::vector<std::unique_ptr<TTrainingValue>> {
public:
  // Window of folding in ms, set by the ride engine for the whole program.
  static inline std::atomic<int> combineBecauseOfTimeRatio{3000};

  static inline const QString kReasonCore = QStringLiteral("Core");
  static inline const QString kReasonSmo2 = QStringLiteral("Smo2");

  explicit TTrainingValueList(qint32 millisecondsDistanceStart = 0);

  qint32 nextToCombineIndex = 0;
  qint32 millisecondsDistanceStart = 0;
  qint32 millisecondsDistanceEnd = 0;
  bool inCombine = false;
  qint32 lastStoredMilliseconds = 0;
  qint32 lapStarted = 0;

  TTrainingValue* addBPMValue(qint32 milliseconds, qint32 bpm, bool isPause);
  TTrainingValue* addRPMValue(qint32 milliseconds, qint32 rpm, bool isPause);
  TTrainingValue* addWattValue(qint32 milliseconds, qint32 watt, qint32 balance, bool isPause);
  TTrainingValue* addRunValue(qint32 milliseconds, qint32 speed, qint32 climb, double distance,
                              bool isPause);
  TTrainingValue* addCoreValue(qint32 milliseconds, qint32 core, qint32 coreHSI, bool isPause);
  TTrainingValue* addSmo2Value(qint32 milliseconds, qint32 smo2, bool isPause);
  TTrainingValue* addDistanceValue(qint32 milliseconds, double distance, bool isPause);
  TTrainingValue* addPauseStart(qint32 milliseconds);
  TTrainingValue* addPauseEnd(qint32 milliseconds);
  // The target entry of a leg: nothing for a power above 10000 W. A list of
  // one to four entries that starts with a target entry updates that entry
  // (its climb and distance stay); otherwise a new one goes first into such a
  // short list, or is appended.
  void addTargets(qint32 milliseconds, qint32 bpm, qint32 watt, qint32 wattEnd, qint32 rpm,
                  qint32 climb, qint32 durationPlanned, qint32 distanceTarget);
  // The first target entry; null when there is none.
  TTrainingValue* getTargetEntry() const;
  // A finished sample as the training file and the crash journal give it.
  TTrainingValue* addValues(qint32 milliseconds, qint32 millisecondsEnd, qint32 watt, qint32 bpm,
                            qint32 rpm, qint32 balance, qint32 core, qint32 coreHSI, qint32 smo2,
                            qint32 climb, double distance, bool isPause, const QString& reason);

private:
  TTrainingValue* addRaw(qint32 milliseconds, bool isPause, const QString& reason);
  TTrainingValue* append(std::unique_ptr<TTrainingValue> value);
};
