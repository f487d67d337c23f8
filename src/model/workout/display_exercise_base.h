#pragma once
// What a workout grid shows of a workout: the common base of a workout and
// of an entry of the content download list. A grid holds both kinds side by
// side and asks only this base.

#include <QString>

#include <memory>
#include <vector>

// Difficulty of a workout. The names are those the workout file stores.
enum class TExerciseLevel : int { BEGINNER = 0, ADVANCED = 1, PRO = 2, ALL = 3 };
// Kind of a workout. RECOM is shown as "LIT" and stored as "ReCom".
enum class TExerciseType : int {
  ENDURANCE = 0, SPEED = 1, HIIT = 2, POWER = 3, RECOM = 4, TEST = 5, RACE = 6, MISC = 7
};

class TDisplayExerciseBase {
public:
  QString name;
  QString plan;         // training plan the workout belongs to; empty = none
  QString code;         // short lower-case code
  QString comment;
  QString description;
  QString author;
  QString image;
  QString group;        // library group
  QString sportType;
  QString filename;     // full path of the workout file; empty = none
  QString workoutStruct;
  bool containsVideo = false;
  bool containsAudio = false;
  bool bpmErg = false;  // targets are heart rates
  qint32 np = -1;         // estimated normalised power, W; -1 = not computed
  qint32 tss = -1;
  qint32 durationNP = -1; // seconds the estimate covers
  qint32 platformSource = -1;
  TExerciseLevel exerciseLevel = TExerciseLevel::BEGINNER;
  TExerciseType exerciseType = TExerciseType::ENDURANCE;

  TDisplayExerciseBase() = default;
  TDisplayExerciseBase(const TDisplayExerciseBase&) = delete;
  TDisplayExerciseBase& operator=(const TDisplayExerciseBase&) = delete;
  virtual ~TDisplayExerciseBase() = default;

  // Duration in seconds.
  virtual int getDuration() const = 0;

  // The bike sports, compared exactly.
  bool isBike() const;
  bool hasAltitude() const;

  static QString exerciseLevelStr(TExerciseLevel level);
  static QString exerciseTypeStr(TExerciseType type);
  static QString exerciseTypeStrToStore(TExerciseType type);
  QString getExerciseLevelStr() const { return exerciseLevelStr(exerciseLevel); }
  QString getExerciseLevelStrTrans() const;
  QString getExerciseTypeStr() const { return exerciseTypeStr(exerciseType); }
  QString getExerciseTypeStrTrans() const;
  QString getExerciseTypeStrToStore() const { return exerciseTypeStrToStore(exerciseType); }

  // Estimates np and durationNP from workoutStruct; returns np (-1 when no
  // estimate can be made, with a log line for a malformed text).
  int calcNP(int ftp);
  // Training stress score from np and durationNP (call calcNP first); 0 when
  // it cannot be computed.
  int calcTSS(int ftp);
};

// A list of grid entries that owns them or not, as its creator chooses.
class TDisplayExerciseBaseList {
public:
  explicit TDisplayExerciseBaseList(bool ownObjects) : ownObjects_(ownObjects) {}
  TDisplayExerciseBaseList(const TDisplayExerciseBaseList&) = delete;
  TDisplayExerciseBaseList& operator=(const TDisplayExerciseBaseList&) = delete;

  bool ownsObjects() const { return ownObjects_; }
  int count() const { return static_cast<int>(items_.size()); }
  TDisplayExerciseBase* operator[](int index) const { return items_[index].get(); }
  // The list frees the item later only when it owns its objects.
  void add(TDisplayExerciseBase* item);
  void removeAt(int index);
  void clear() { items_.clear(); }
  // Orders by name, ordinal and case-sensitive.
  static int Comparer(const TDisplayExerciseBase& a, const TDisplayExerciseBase& b);
  void sort();

private:
  struct TMaybeOwned {
    bool owns = true;
    void operator()(TDisplayExerciseBase* item) const {
      if (owns) delete item;
    }
  };
  bool ownObjects_;
  std::vector<std::unique_ptr<TDisplayExerciseBase, TMaybeOwned>> items_;
};
