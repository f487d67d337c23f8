/*
 * Changes a loaded workout in place into its warm-up/cool-down variant. The file name is settled
 * first, then the sequences are added, and after each one the music is filled to match the longer
 * workout. The variant itself is not written here: the exercise and lists are left changed in
 * memory, and the only save is that of the plain workout.
 */
#include "app/library/warm_up_cool_down.h"

#include "app/library/exercise_save.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "media/play_list.h"
#include "media/play_list_edit.h"
#include "media/play_list_fill.h"
#include "model/workout/exercise.h"

#include <QDir>

namespace {

// Serves the cool-down too. The standard values are set first so that the duration and cadence
// given here are the ones that remain.
std::unique_ptr<TSequence> warmUpSequence(const QString& name) {
  auto sequence = std::make_unique<TSequence>();
  sequence->name = name;
  TLeg* leg = sequence->addLeg();
  leg->setStandardLeg();
  leg->duration = TWarmUpCoolDown::kSeconds;
  leg->rpm = TWarmUpCoolDown::kCadence;
  return sequence;
}

// Call it after the new sequence is in the exercise, since the legs are taken from there. A change
// is recognised by the number of entries in playlist 1. A duration of exactly 7200 does not yet
// count as long.
bool fillMusic(TExercise& exercise, const TWarmUpCoolDownLists& lists, bool atBegin,
               std::mt19937& random) {
  if (!lists.list1 || lists.list1->count() == 0 || !lists.playfiles) return false;
  TAutoFillArgs args;
  args.atBegin = atBegin;
  args.sportType = exercise.sportType;
  args.longWorkout = exercise.getDuration() > 7200;
  // Reversed, the legs the list already covers come first and the new
  // warm-up leg last: its music goes to the front.
  const TLegRefs legs = atBegin ? exercise.getAllLegsReverse() : exercise.getAllLegs();
  const int before = lists.list1->count();
  TPlayListFill::autoFillPlaylist(*lists.list1, *lists.playfiles, legs, args, random);
  return lists.list1->count() != before;
}

}  // namespace

bool TWarmUpCoolDown::addWarmUpCoolDown(TExercise& exercise, bool warmUp, bool coolDown,
                                        const QString& ownFolder, TExerciseSaver& saver,
                                        const TWarmUpCoolDownLists& lists, std::mt19937& random) {
  const QString gpx = TFileUtils::adjustDir(TFileUtils::adjustDir(ownFolder) + "GPX");
  QDir().mkpath(gpx);
  exercise.originalFilename = exercise.filename;
  const QString name = TFileUtils::removePath(exercise.filename);
  // With own folder "/own/", "/own/GPX/alp.sptx" is saved unchanged and becomes
  // "/own/GPX/alp_B.sptx", while "/own/alp.sptx" just becomes "/own/GPX/alp.sptx". The save must
  // stay ahead of the inserts below, or the plain file would contain the warm-up.
  if (QDir::cleanPath(gpx + name) == QDir::cleanPath(exercise.filename)) {
    // The plain workout stays as it is; the variant gets a name of its own.
    saver.saveExercise(exercise, name, gpx, false, false);
    const int at = int(exercise.filename.indexOf(".sptx"));
    if (at >= 0) exercise.filename.replace(at, 5, "_B.sptx");
  } else {
    exercise.filename = gpx + name;
  }
  bool listsChanged = false;
  if (warmUp) {
    exercise.sequenceList.insert(exercise.sequenceList.begin(), warmUpSequence("WarmUp"));
    listsChanged |= fillMusic(exercise, lists, true, random);
    // The pause is as long as the warm-up, so the first video starts with the route. An empty list
    // 2 gets none, and the cool-down needs none because it follows the route.
    if (lists.list2 && lists.list2->count() > 0) {
      lists.list2->insert(0, TPlayListEdit::pauseEntry(kSeconds));
      listsChanged = true;
    }
  }
  if (coolDown) {
    exercise.sequenceList.push_back(warmUpSequence("CoolDown"));
    listsChanged |= fillMusic(exercise, lists, false, random);
  }
  if (warmUp || coolDown) {
    exercise.importedExercise = true;
    exercise.code.clear();
    exercise.originalCode.clear();
    exercise.avoidFree = true;
    exercise.addWarmUpCoolDownToGPX = true;
    mlog::info("addWarmUpCoolDown " + exercise.filename);
  }
  // Changed lists get a playlist name in the GPX folder, so they no longer carry the path they
  // were loaded from.
  if (listsChanged && !exercise.playlist.isEmpty())
    exercise.playlist = gpx + TFileUtils::removePath(exercise.playlist);
  return listsChanged;
}
