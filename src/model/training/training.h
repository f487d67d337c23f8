#pragma once
// The record of one rider's ride, or the plan of a workout for a rider: its
// laps with their entries, running sums and counts for the averages, the
// targets of the current leg, best powers, zone tables and the two power
// histories. The ride session (model/ride) runs the ride and drives the
// trainer; the training records it and keeps the journal and the files.
//
// Threads: values are recorded from the Bluetooth service thread while the
// main thread reads and controls the training. One recursive lock per
// training (mutex()) guards the laps, entries, sums and the other fields;
// every operation of this class takes it, and code outside that touches the
// fields of a shared training holds it with TTrainingGuard. The power lists
// have their own locks.

// TMySpeed is a plain value class of the speed model; only its header is used.
#include "model/speed/my_speed_calculator.h"
#include "foundation/date_time.h"
#include "foundation/format_settings.h"
#include "foundation/integer_utils.h"
#include "model/training/lap.h"
#include "model/training/level_counter_list.h"
#include "model/training/power_value_list.h"
#include "model/training/training_ports.h"
#include "model/training/training_figures.h"
#include "model/training/training_time.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>

class TExercise;
class TRider;
class TGPXList;
class TGPXRawList;
class TTrainingGPXValueListList;
class TWorkoutInfo;
class TMyXMLNode;
class TXMLUtils;

using TTrainingGuard = std::lock_guard<std::recursive_mutex>;

class TTraining {
public:
  // A training to be read from a file (the training file reader fills it).
  explicit TTraining(const QString& filename);
  // The plan of a workout for a rider: one lap per leg with planned values.
  TTraining(const QString& riderID, const QString& riderName, int ftp, int ftp5s, int ftp1m,
            int maxBPM, const TExercise* exercise, const TRider* rider);
  // A training to be ridden; exercise may be null (free ride).
  TTraining(const QString& riderID, const QString& riderName, const QString& bpmDeviceID,
            const QString& wattDeviceID, const QString& rpmDeviceID,
            const QString& trainerDeviceID, const QString& exerciseName, int maxBPM, int ftp,
            int weight, int height, const TExercise* exercise, bool canUseERGMode,
            const TRider* rider);
  ~TTraining();
  TTraining(const TTraining&) = delete;
  TTraining& operator=(const TTraining&) = delete;

  std::recursive_mutex& mutex() const { return mutex_; }

  // ---- Fields ----------------------------------------------------------------------
  qint64 durationNetto = 0;   // ms without pauses
  qint64 durationBrutto = 0;  // ms including pauses
  qint64 speedDuration = 0;   // ms covered by speed readings with their own interval
  qint64 bpm = 0, watt = 0, rpm = 0;  // sums (a run's watt: pace in s/km)
  qint64 bpmCount = 0, wattCount = 0, rpmCount = 0;
  qint64 balance = 0, balanceCount = 0;
  qint64 core = 0, coreCount = 0;
  qint64 coreHsi = 0, coreHsiCount = 0;
  qint64 smo2 = 0, smo2Count = 0;
  qint64 climb = 0, climbCount = 0;
  qint32 maxBPM = 0;  // below 1 = not set
  qint32 ftp = 0;     // below 1 = not set
  qint32 weight = 0;  // tenths of a kilogram
  qint32 height = 0;
  qint32 wattBeforePause = 0;
  qint32 resistanceBeforePause = -990;
  qint32 currentWatt = 0;
  qint32 gpxRatio = 100;
  qint32 wattRatio = 100;
  // Best average powers in W; -1 = not computed.
  qint32 max5SecondsWatt = -1, max1MinWatt = -1, max5MinWatt = -1, max10MinWatt = -1,
         max20MinWatt = -1;
  qint64 uploadedToPlatform = 0;
  qint32 max10SecondsWatt = -1, max20SecondsWatt = -1, max30SecondsWatt = -1, max2MinWatt = -1,
         max3MinWatt = -1, max4MinWatt = -1, max8MinWatt = -1, max60MinWatt = -1,
         max90MinWatt = -1;
  double distance = 0;
  double distanceInSeq = 0;
  std::unique_ptr<TDoubleList> exerciseDoneList;  // pairs (start, end) in workout seconds
  std::unique_ptr<TDoubleList> distanceToAdd;     // metres waiting for `distance`
  QString sportType = QStringLiteral("BIKE");
  bool isBike = true;
  bool isRun = false;
  bool forceSimMode = false;
  bool isCrashed = false;
  bool containsGPXParts = false;
  bool isWattRatioInPercent = true;
  TLapList lapList;
  qint32 xtimesLower15 = 0;
  TDateTime lastTick = 0;
  TDateTime started = 0;
  TDateTime ended = 0;
  TDateTime nextWattCheck = -1.0;
  TDateTime nextMaxWattCheck = 0;
  qint32 crashFileLastStoredLap = 0, crashFileLastStoredValue = 0, crashFileLastStoredGPXList = 0,
         crashFileLastStoredGPXEntry = 0;
  QString crashFilename;
  QString exerciseOriginalFilename;
  TLap* currentLap = nullptr;  // an element of lapList
  QString filename;
  QString exerciseFilename;
  QString riderID;
  QString bpmDeviceID, wattDeviceID, rpmDeviceID, trainerDeviceID;
  QString exercise;  // the workout's name
  QString riderName;
  QString exerciseCode, exerciseOriginalCode;
  bool isStarted = false, isPause = false, isStopped = false, isStored = false;
  bool inCumulate = false;
  bool dynamicGPXIncluded = false;
  bool inMaxWattCheck = false;
  ITrainingSpeedCells* riderGrid = nullptr;  // the rider's value grid; not owned
  qint32 storeAthleteResultID = -1, storeAthleteResultTime = -1;
  TFormatSettings myFormatSettings = TAppFormats::myFormatSettings();
  bool finishedGPX = false;
  QString leaderboard, sendResultTo;
  qint32 minGPXRatio = -1, maxGPXRatio = -1;
  ITrainingPowerDevice* powerDevice = nullptr;   // not owned
  std::unique_ptr<TMySpeed> lastSpeed;
  bool canUseERGMode = false;
  std::unique_ptr<TPowerValueList> powerValueList;     // the last 3.5 s
  std::unique_ptr<TPowerValueList> powerAllValueList;  // the whole ride with break markers
  std::unique_ptr<TLevelCounterList> targetBPMLevelCounterList;
  std::unique_ptr<TLevelCounterList> targetWattLevelCounterList;

  // ---- Ticks, journal, GPS parts -----------------------------------------------------
  // GPS track parts of a ride along a route; null when no route drives the
  // rider. Sole owner; shared_ptr only so that the destructor needs no
  // complete type here.
  std::shared_ptr<TTrainingGPXValueListList> gpxValueListList;
  // The clock of the ride session and of the journal rebuild (tests inject their own).
  std::function<TDateTime()> clock = &TDateTimeUtils::now;
  // The instant (ms since 1970 UTC) of the clock's reading; it tells which
  // of the two readings of the hour the autumn change shows twice is meant.
  std::function<qint64()> utcClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  // Journal text that could not be written yet; it goes first into the next write.
  QString crashFilePending;
  // The start records of the route parts opened before the journal was
  // (the first part starts with Play): the journal's first write has them.
  QString crashFilePartsBefore;
  // The entry journaled last: the resume position follows it when an entry
  // is put in front of it (a leg's target goes first into a short list).
  // Only compared, never read through.
  const TTrainingValue* crashFileLastStoredEntry = nullptr;

  TDateTime now() const { return clock(); }
  // The first tick, now; the start is startedAt, or now when startedAt is
  // not set (a ride rebuilt from its journal keeps its own start). A route's
  // single first point and, unless fromCrash, the power device's speed time
  // move to now.
  void startTicks(TDateTime startedAt, bool fromCrash);
  // Recording begins (after the trainer was started).
  void markStarted();
  // Milliseconds since the last tick, which moves to time.
  qint64 advanceTick(TDateTime time);
  // The clock tick at time: the durations grow by the time since the last
  // tick (the net ones only outside a pause) and pending distance is folded.
  void tickAt(TDateTime time);
  // Adds to the durations of the training and of the current lap.
  void addDurations(qint64 netto, qint64 brutto);
  // A pause at the very end of a ride is no part of it: drops its marks.
  void removeTrailingPauseEntries();
  // Folds the current lap's raw entries; sender names the caller in logs.
  bool combineValues(bool force, int sender);

  bool initCrashFile(bool doCrashFileStoring, bool simpleExercise, const QString& path,
                     int useOfGPXData, std::unique_ptr<TWorkoutInfo> workoutInfo,
                     const QString& appPath, const QString& programData,
                     const QString& externalDevice1, const QString& externalDevice2);
  // Appends what was not journaled yet; true when it was written.
  bool appendToCrashFile(const TWorkoutInfo* workoutInfo);
  // Moves the resume position behind the entry journaled last.
  void resyncCrashFilePosition();
  void wardInCrashFile(double seconds, int useOfGPXData, std::unique_ptr<TWorkoutInfo> workoutInfo);
  void addGPXDistanceToCrashFile(double dist);
  void writeFirstTimeInMillisToCrashFile(TDateTime startTime, qint64 firstTimeInMillis);
  void stopCrashFile();
  void addEmptyLineCrashFile();
  // Called once the training file was written.
  void deleteCrashFile();
  // Rebuilds a fresh training from the journal lines; returns the route mode.
  int initTrainingFromCrashFile(const QStringList& list, const TFormatSettings& settings,
                                TWorkoutInfo& workoutInfo, QList<qint64>& firstTimeMilliList,
                                QStringList& startTimeList, TTrainingGPXValueListList& gpxList,
                                QString& lastGpxInfo, int riderNr);

  // Opens a GPS part and journals it.
  void addNewPart(double minlat, double maxlat, double minlon, double maxlon, int pGpxRatio,
                  double offset, const TGPXList* gpxList, TGPXRawList* gpxRawList,
                  qint64 firstTimeInMillis, TDateTime startTime, bool addInitial);

  // ---- Model -------------------------------------------------------------------------
  // isBike := sportType is empty or exactly "BIKE", "MTB", "Triathlon" or "Road".
  void setIsBike();
  // Appends a ridden stretch of the workout (seconds) when it is longer than 5 s.
  void addExerciseDoneSeconds(double startValue, double endValue);
  std::unique_ptr<TTraining> deepCopy() const;

  // ---- Recording (the training must be started) --------------------------------------
  TTrainingFigures addBPM(int bpmValue, TDateTime date);
  TTrainingFigures addRPM(int rpmValue, TDateTime date);
  TTrainingFigures addCore(int coreValue, int coreHSIValue, TDateTime date);
  TTrainingFigures addSmo2(int smo2Value, TDateTime date);
  // Treadmill: pace in s/km, incline in whole percent, metres since the last reading.
  TTrainingFigures addRun(int speedValue, int climbValue, double distance, TDateTime date);
  TTrainingFigures addWatt(int wattValue, int balanceValue, TDateTime date);
  // A speed reading. When the training keeps it, it takes it out of speed
  // (speed becomes null, freeInstance false); otherwise speed stays with the
  // caller.
  void addSpeed(std::unique_ptr<TMySpeed>& speed, bool withMillis, bool addedYet,
                TDateTime date);
  // Extrapolates the distance since the power device's last speed time.
  void addDistanceFromLastSpeed(TDateTime date);

  // ---- Totals and best powers -------------------------------------------------------
  int getMaxWattMin(int millis);
  int get5SecondMax();
  int get10SecondMax();
  int get20SecondMax();
  int get30SecondMax();
  int get1MinMax();
  int get2MinMax();
  int get3MinMax();
  int get4MinMax();
  int get5MinMax();
  int get8MinMax();
  int get10MinMax();
  int get20MinMax();
  int get60MinMax();
  int get90MinMax();
  // Fills the best powers that matter for the workout's test code.
  void setMaxValues(bool checkPowerList);
  double calcNP() const;
  int calcTSS(double NP) const;
  int getKCAL() const;
  int getMaxWatt(bool isTarget) const;
  int getMinWatt(bool isTarget) const;
  int getMaxBPM(bool isTarget) const;
  int getMaxRPM(bool isTarget) const;
  int getMaxCore() const;
  int getMinCore() const;
  int getMaxCoreHSI() const;
  int getMinCoreHSI() const;
  int getMaxSmo2() const;
  int getMinSmo2() const;
  int getMaxClimb() const;
  int getMinClimb() const;
  double getMaxSpeed() const;

  // ---- Time in zones --------------------------------------------------------------------
  void createTargetLevelLists(const TExercise* exercise, const TRider* rider);
  void updateTargetLevelLists(const TExercise* exercise);
  void fillActualSeconds();

  // ---- Chart axes (lowest, highest, step, number of steps) ----------------------------
  std::unique_ptr<TIntegerList> getMinMaxBPM() const;
  std::unique_ptr<TIntegerList> getMinMaxWatt() const;
  std::unique_ptr<TIntegerList> getMinMaxRPM() const;
  std::unique_ptr<TIntegerList> getMinMaxBalance() const;
  std::unique_ptr<TIntegerList> getMinMaxCore() const;
  // Null when no sample has a heat-strain index.
  std::unique_ptr<TIntegerList> getMinMaxCoreHSI() const;
  std::unique_ptr<TIntegerList> getMinMaxSmo2() const;
  std::unique_ptr<TIntegerList> getMinMaxClimb() const;
  // Folds pending distance into the lap and the training and hands the
  // speed figures to riderGrid.
  void cumulateDistance(bool withLastSpeed, TDateTime time);

  // ---- Training file and exports ---------------------------------------------------
  // Writes the training file (atomically) and, with withTCX, the TCX and FIT
  // files; removes the crash journal once the training file is written.
  // True when the FIT export (and the Garmin variant where due) succeeded.
  bool save(const QString& filename, const TFormatSettings& settings, bool withTCX,
            bool hasGarmin, int majorVersion, int minorVersion, int riderFitProductId,
            const QString& appPath, const QString& programData, const QString& externalDevice1,
            const QString& externalDevice2);
  // Reads the file named by `filename`; empty on success, else the error.
  QString read(const TFormatSettings& settings, bool headerOnly, const QString& appPath,
               const QString& appPathRef, const QString& externalDevice1,
               const QString& externalDevice2);
  // As read, for the bytes of a training file (errors name `filename`).
  QString readBytes(const QByteArray& bytes, const TFormatSettings& settings, bool headerOnly,
                    const QString& appPath, const QString& appPathRef,
                    const QString& externalDevice1, const QString& externalDevice2);
  // The training file's bytes for the training as it stands.
  QByteArray trainingFileBytes(const TFormatSettings& settings, const QString& appPath,
                               const QString& programData, const QString& externalDevice1,
                               const QString& externalDevice2);
  // The bytes save writes: the best values brought up to date first.
  QByteArray savedBytes(const TFormatSettings& settings, const QString& appPath,
                        const QString& programData, const QString& externalDevice1,
                        const QString& externalDevice2);
  // Writes the FIT file named after filename; gpxEle: the altitude (m) to
  // start from. Raises on failure.
  bool writeFitFile(const QString& filename, bool isGarmin, bool ignoreRoute, int majorVersion,
                    int minorVersion, int riderFitProductId, double gpxEle);
  // Writes the TCX document; tidies the laps' sample lists.
  void writeTcxFile(const QString& filename, const TFormatSettings& settings, bool noPower,
                    const QString& gpxEle, int majorVersion, int minorVersion);
  // A platform's variant of a stored TCX file; returns the name to use.
  static QString reworkTcxFile(const QString& filename, const QString& newfilename,
                               const TFormatSettings& settings, int destination);
  // Logs speed statistics of a TCX file's trackpoints (diagnostics).
  static void readTCXFile(const QString& filename, const TFormatSettings& settings);
  // The same for a TCX document held in memory.
  static void readTCXBytes(const QByteArray& bytes, const TFormatSettings& settings);

  // Whole milliseconds from the start to date, as the entries carry them;
  // taken between instants, so a change of summer time does not count.
  qint32 entryTime(TDateTime date) const;
  // The instants (ms since 1970 UTC) of the start, the last tick and a local
  // date-time read near the last tick.
  qint64 startedUtc() const;
  qint64 lastTickUtc() const;
  qint64 utcOf(TDateTime local) const;

private:
  TTraining() = default;  // the bare object of deepCopy
  // The training of a parsed training file (read, readBytes).
  QString readDocument(const TXMLUtils& xml, const TFormatSettings& settings, bool headerOnly,
                       const QString& appPath, const QString& appPathRef,
                       const QString& externalDevice1, const QString& externalDevice2);
  // Fills the training from its file's training element (read).
  void readContent(const TMyXMLNode& node, const TFormatSettings& settings, bool headerOnly,
                   const QString& appPath, const QString& appPathRef,
                   const QString& externalDevice1, const QString& externalDevice2);
  int bestPower(int millis, qint32 TTraining::*field);
  void addLapsFromWorkout(const TExercise& exercise, int ftp5s, int ftp1m);
  void keepSpeed(std::unique_ptr<TMySpeed>& speed);
  void addPlannedTime(const TExercise& exercise, int referenceFTP);

  mutable std::recursive_mutex mutex_;
  // The instants of `started` and `lastTick`, each with the date-time it was
  // taken for (the fields are also set directly, by readers and tests).
  mutable qint64 startedUtcMs_ = 0, lastTickUtcMs_ = 0;
  mutable TDateTime startedUtcFor_ = -1, lastTickUtcFor_ = -1;
};
