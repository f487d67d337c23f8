/*
 * Keeps workouts in a vector that owns them and hands out plain pointers to them. The workouts
 * themselves stay in place when the vector grows, shifts or is sorted, so a pointer holds until
 * its workout is freed. Sorting reads folders and names, while grouping runs in two passes: each
 * workout gets its group text first, then the leading folders they share are cut. The
 * free-training workout is built apart from the list, so a caller can have one without adding it.
 */
#include "model/workout/exercise_list.h"

#include "foundation/file_utils.h"
#include "foundation/translation.h"

#include <algorithm>

TExercise* TExerciseList::add(std::unique_ptr<TExercise> exercise) {
  items_.push_back(std::move(exercise));
  return items_.back().get();
}

TExercise* TExerciseList::insert(int index, std::unique_ptr<TExercise> exercise) {
  // index may run from 0 to count(); count() itself appends.
  return items_.insert(items_.begin() + index, std::move(exercise))->get();
}

std::unique_ptr<TExercise> TExerciseList::take(int index) {
  // Moved out before the slot is erased, as erasing first would free the workout. Later workouts
  // move down one index.
  std::unique_ptr<TExercise> exercise = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  return exercise;
}

void TExerciseList::remove(const TExercise* exercise) {
  // Matches by address, not by content; a workout that is not in the list changes nothing.
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const auto& item) { return item.get() == exercise; });
  if (it != items_.end()) items_.erase(it);
}

int TExerciseList::Comparer(const TExercise& a, const TExercise& b) {
  if (!a.filename.isEmpty() && !b.filename.isEmpty()) {
    const int byFolder = QString::compare(TFileUtils::getPath(a.filename),
                                          TFileUtils::getPath(b.filename), Qt::CaseSensitive);
    if (byFolder != 0) return byFolder;
  }
  return QString::compare(a.name, b.name, Qt::CaseSensitive);
}

void TExerciseList::sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return Comparer(*a, *b) < 0; });
}

namespace {

// The group of a workout without a plan: its folder below the library
// folder, without the media-variant folders.
QString folderGroup(const TExercise& exercise, const QString& path) {
  const QString folder = exercise.getDirectory();
  // With path "D:/lib/" and folder "D:/lib/Tour/Alps/" this takes 9 characters from position 7:
  // "Tour/Alps". For the library folder itself the length is -1, which mid reads as the rest, here
  // nothing.
  QString group = folder.mid(path.size(), folder.size() - path.size() - 1);
  group.replace(u'/', u'\\');
  for (const char* media : {"freeMedia\\", "freeAudio\\", "freeVideo\\", "noMedia\\"}) {
    const qsizetype at = group.indexOf(QLatin1String(media));
    if (at >= 0) group.remove(at, qsizetype(qstrlen(media)));
  }
  if (group.isEmpty())
    group = exercise.exerciseType == TExerciseType::TEST ? QStringLiteral("Test")
                                                         : QStringLiteral("Standard");
  return group;
}

// True when every workout after the first that has no plan lies in prefix.
bool commonPrefix(const std::vector<TExercise*>& exercises, const QString& prefix) {
  for (size_t i = 1; i < exercises.size(); ++i)
    if (exercises[i]->plan.isEmpty() && !exercises[i]->group.startsWith(prefix)) return false;
  return true;
}

}  // namespace

void TExerciseList::workGroup(const QString& path) {
  std::vector<TExercise*> exercises;
  for (const auto& item : items_) exercises.push_back(item.get());
  for (TExercise* exercise : exercises) {
    if (!exercise->plan.isEmpty()) {
      exercise->group = exercise->plan;
      exercise->group.replace(u'/', u'\\');
    } else {
      exercise->group = folderGroup(*exercise, path);
    }
  }
  // A lone workout would match all its own prefixes and lose every folder but the last.
  if (exercises.size() <= 1) return;
  const QStringList parts = exercises.front()->group.split(u'\\');
  QString longest;
  QString prefix;
  // The last part is not tried, so the first group keeps at least that. "Tour\Alps\A" and
  // "Tour\Alps\B" share "Tour\", then "Tour\Alps\", and end as "A" and "B".
  for (qsizetype k = 1; k < parts.size(); ++k) {
    prefix += parts[k - 1] + u'\\';
    if (commonPrefix(exercises, prefix)) longest = prefix;
  }
  // Only the bare "GPX\" stays; a longer shared prefix such as "GPX\Alps\" is cut.
  if (longest.isEmpty() || longest == QLatin1String("GPX\\")) return;
  for (TExercise* exercise : exercises) {
    if (!exercise->plan.isEmpty()) continue;
    const qsizetype at = exercise->group.indexOf(longest);
    if (at >= 0) exercise->group.remove(at, longest.size());
  }
}

std::unique_ptr<TExercise> TExerciseList::createEmptyExerciseX(bool isRun, const QString& sportType) {
  auto exercise = std::make_unique<TExercise>();
  exercise->versionNr = 6;
  exercise->name = translation::get(6000, QStringLiteral("Free Training"));
  exercise->comment = exercise->name;
  exercise->author = QStringLiteral("Spindora");
  exercise->group = QStringLiteral("Free");
  exercise->sportType = sportType;
  exercise->maxLevelRatioDisplay = isRun ? 720 : 100;
  exercise->ratioExercise = !isRun;
  exercise->exerciseLevel = TExerciseLevel::ALL;
  exercise->exerciseType = TExerciseType::ENDURANCE;
  TSequence* sequence = exercise->addSequence();
  sequence->name = translation::get(6001, QStringLiteral("15min Loop"));
  TLeg* leg = sequence->addLeg();
  leg->setStandardLeg();
  // Set after setStandardLeg, so 600 is the value that stays.
  if (isRun) leg->levelRatio = 600;
  return exercise;
}

void TExerciseList::createEmptyExercise(bool isRun, const QString& sportType) {
  insert(0, createEmptyExerciseX(isRun, sportType));
}
