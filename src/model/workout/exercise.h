#pragma once
// A workout: an ordered list of sequences, each of legs ridden in rounds or
// following a route, with what the library, the editor and the ride engine
// read off it.

#include "foundation/date_time.h"
#include "model/workout/display_exercise_base.h"
#include "model/workout/sequence.h"
#include "model/workout/translation_list.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <random>

// The settings a workout file is read with: the language its texts are
// picked in and the folders its stored names resolve against.
struct TWorkoutReadSettings {
  QString language;
  QString appPath;
  QString programData;
  QString externalDevice1;
  QString externalDevice2;

  bool operator==(const TWorkoutReadSettings&) const = default;
};

// What the library's scan keeps of a workout's sequences and legs until the
// workout is opened: the figures its list and filters ask for, the routes it
// names (so that clean-up keeps them), and how to read the legs later.
struct TDeferredLegs {
  qint64 duration = 0;      // as getDuration counts it, before saturating
  int sequences = 0;        // sequences a full read keeps
  bool routeParts = false;  // a sequence follows a route
  bool structuredParts = false;
  bool legs = false;        // a sequence has legs
  bool rpm = false;         // a leg asks for a cadence
  bool targetDistance = false;
  QStringList routes;       // the routes of the sequences, in order
  std::shared_ptr<const TWorkoutReadSettings> settings;

  // One for each workout of the library, made anew with it: recycled as
  // the workouts are (TExercise::operator new).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);
};

// What a read of deferred legs takes from the file.
enum class TDeferredRead {
  legsOnly,      // the sequences; the rest stays as it is in memory
  wholeWorkout,  // everything the file holds of the workout (opening it)
};

class TExercise : public TDisplayExerciseBase {
public:
  QString playlist;          // full path of the playlist file
  QString nameSuffix;        // appended to the name by the workout grid
  QString originalCode;      // code of the workout this one derives from
  QString originalComment;   // comment kept while another text replaces it
  QString plannedDate;       // due date of a planned workout
  QString originalFilename;  // file name before copying or importing
  QString tmpDescription;    // shown instead of description while set
  TTranslationList nameTrans;
  TTranslationList commentTrans;
  TTranslationList descriptionTrans;
  TTranslationList planTrans;
  TSequenceList sequenceList;
  qint32 maxLevelRatioDisplay = 100;  // top of the chart's intensity axis
  qint32 nrInFile = 0;                // index of the workout inside its file
  qint32 versionNr = 6;               // format version
  qint32 smoothFactor = 0;            // route step duration of the last route read
  QString startImage;
  TDateTime lastUpdate = 0;           // date-time of the last save
  bool ratioExercise = false;         // targets are % of FTP (else watts)
  bool freeAfter = false;
  bool avoidFree = false;
  bool addWarmUpCoolDownToGPX = false;
  bool importedExercise = false;
  bool sendOnlyRatio100Results = false;
  QString sendResultTo;
  QString leaderboard;
  // Set while the sequences were left in the file (the library's scan):
  // sequenceList is empty then. The figures of the sequences (duration, the
  // contains… and has… questions, isEmpty, isRatioExercise) answer from it;
  // everything else that walks the legs needs readDeferredLegs first.
  std::unique_ptr<TDeferredLegs> deferredLegs;

  // The library makes a workout for each of its files and drops them all
  // when it is read again: their memory is kept for the next read instead
  // of being handed back to the kernel and faulted in afresh
  // (TBlockRecycler). A derived class takes the plain allocation.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);

  bool legsDeferred() const { return deferredLegs != nullptr; }
  // Reads the deferred sequences from the file as it is now (nothing when
  // none are deferred). Raises EXMLError or EConvertError when the file
  // cannot be read or no longer holds this workout; the workout then stays
  // as it was, still deferred.
  void readDeferredLegs(TDeferredRead read = TDeferredRead::legsOnly);
  // The route files the sequences name, read or deferred.
  QStringList routeFiles() const;
  // Seconds of one sequence as getDuration counts them.
  static qint64 sequenceDuration(const TSequence& sequence);

  TSequence* addSequence(std::unique_ptr<TSequence> sequence = std::make_unique<TSequence>());

  // Traversal and structure.
  TLegRefs getAllLegs() const;         // ride order, rounds and skips applied
  TLegRefs getAllLegsReverse() const;  // exactly reversed ride order
  int getLegCount() const;             // legs over all sequences, rounds not expanded
  bool isEmpty() const;
  bool containsLoops() const;
  bool containsGPXParts() const;
  bool containsStructuredParts() const;
  int containsExternalGPXParts() const;
  QString getExternalGPXPart() const;
  bool containsTargetDistance() const;
  bool hasRPMInfos() const;
  bool containsLevelResistanceAlt() const;
  bool containsLevelResistanceAltForAllLegs() const;
  bool containsLevelResistanceAltForAllLegsOnlyAlt1() const;
  bool isRatioExercise() const;
  // The bike sports, compared without regard to case.
  bool isBike() const;
  bool isK3possible() const;
  int getMaxLegCommentRows() const;
  // Folder of filename with its trailing delimiter; empty without a file.
  QString getDirectory() const;
  QString toDebugString() const;

  // Metrics.
  int getDuration() const override;
  int getDurationExt() const;
  void setWorkoutStruct();
  int getMaxWatt(int ftp, int ftpS, int ftpM) const;
  int getMaxBPM(int maxBPM) const;
  int getMaxRPM() const;
  int getMaxLevelRatio() const;
  void autoSetExerciseType();

  // Routes.
  // Reads the route of every sequence that has one (see TSequence::readGPX)
  // and fits its steps to the sequence's offset and legs; a sequence
  // without legs' duration gets the route's time as its first leg's. True
  // when every route was read.
  bool readGPXData(bool allowOsMap, TMySpeedCalculator* speedCalc, bool ignoreDuration,
                   int smoothFactor, const QString& language = QString());
  // Distance, time and heights of the routes from sequence startSeq (step
  // firstSeqGPX within it) on; empty without routes.
  QString getGPXInfoStr(const TFormatSettings& myFormatSettings, const QString& language,
                        int startSeq, int firstSeqGPX, bool withAltitude) const;

  // Workout file.
  void saveAs(const QString& appPath, const QString& programData,
              const QString& externalDevice1, const QString& externalDevice2);
  // random: the source of a new code; null: the system's.
  QString checkForCode(const QString& codeFilename, const QString& appPath,
                       const QString& programData, const QString& externalDevice1,
                       const QString& externalDevice2, std::mt19937* random = nullptr);
  // The lines of this workout's <SpindoraExercise> element as saveAs writes
  // them.
  QStringList exerciseLines(const QString& appPath, const QString& programData,
                            const QString& externalDevice1,
                            const QString& externalDevice2) const;

private:
  template <class Fn> bool anySequence(Fn fn) const;
  template <class Fn> bool anyLeg(Fn fn) const;
};
