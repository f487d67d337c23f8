// The library's entries: joining variants by code, choosing one for showing,
// playing or downloading, and the display order.

#include "model/workout/exercise.h"
#include "model/workout/rider_plan.h"
#include "online/cloud/content/download_exercise.h"
#include "online/cloud/display_exercise.h"

#include <gtest/gtest.h>

namespace {

// Puts variants of workouts into rows and checks which slot keeps which object, which variant is
// chosen for a purpose, and how rows are sorted, searched and counted. variant() returns a bare
// heap object; the row or list that takes it owns it from then on and deletes it. The destructors
// of the two helper classes count those deletions here. The counter is shared by the whole file,
// so a test that reads it sets it to 0 first.
int freed = 0;

// A catalogue entry that is not on disk yet.
class TDownloadStandIn : public TDisplayExerciseBase {
public:
  ~TDownloadStandIn() override { ++freed; }
  int getDuration() const override { return 600; }
};

// Counts its own deletion, so the freeing of a local workout shows in the same way as that of a
// TDownloadStandIn.
class TCountedExercise : public TExercise {
public:
  ~TCountedExercise() override { ++freed; }
};

// The two flags decide the slot: with both set the entry lands in audioVideoExercise, with neither
// in exerciseOnly. Until the object is handed to a row or list, the caller owns it.
template <class T>
T* variant(const QString& code, bool audio, bool video, const QString& name = "W",
           const QString& group = "Standard") {
  auto* v = new T;
  v->code = code;
  v->containsAudio = audio;
  v->containsVideo = video;
  v->name = name;
  v->group = group;
  return v;
}

using Type = TDisplayExerciseType;

}  // namespace

TEST(DisplayExerciseList, AVariantOfTheSameCodeInAnotherCaseReplacesAndFreesTheOld) {
  freed = 0;
  TDisplayExerciseList list;
  auto* local = variant<TCountedExercise>("ab12", true, true);
  list.addEntry(local);
  auto* download = variant<TDownloadStandIn>("AB12", true, true);
  list.addEntry(download);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->audioVideoExercise, download);
  // The displaced local workout is deleted while adding, not when the list is cleared, so the old
  // pointer must not be used after this point.
  EXPECT_EQ(freed, 1);
  // Workouts without a code never join another entry.
  list.addEntry(variant<TCountedExercise>("", false, false));
  list.addEntry(variant<TCountedExercise>("", false, false));
  EXPECT_EQ(list.count(), 3);
  list.clear();
  // One was freed by the replacement; clear() frees the three rows left, 1 + 3 = 4.
  EXPECT_EQ(freed, 4);
}

TEST(DisplayExerciseList, OneObjectInTwoSlotsIsFreedOnce) {
  freed = 0;
  {
    TDisplayExercise entry;
    auto* shared = variant<TDownloadStandIn>("x", true, false);
    // Assigning the slots directly, without put(), is what gets one object into two of them.
    entry.audioExercise = shared;
    entry.exerciseOnly = shared;
    // Has to empty both slots and delete the object once; a slot left behind would point to freed
    // memory.
    entry.removeExercise(shared);
    EXPECT_EQ(entry.audioExercise, nullptr);
    EXPECT_EQ(entry.exerciseOnly, nullptr);
    auto* again = variant<TDownloadStandIn>("x", true, false);
    entry.audioExercise = again;
    entry.videoExercise = again;
  }
  // The first object went with removeExercise(), the second with the row at the end of the block,
  // although it sat in two slots: 2 in all, not 4.
  EXPECT_EQ(freed, 2);
}

TEST(DisplayExercise, TheVariantChosenForEachPurpose) {
  // A local music variant and a downloadable music-and-video variant.
  TDisplayExercise entry;
  auto* localAudio = variant<TExercise>("c", true, false);
  auto* downloadBoth = variant<TDownloadStandIn>("c", true, true);
  entry.put(localAudio);
  entry.put(downloadBoth);
  // Not the number of objects put in: these two variants give 4, while the single one further down
  // gives 1.
  ASSERT_EQ(entry.getCount(), 4);

  // Only downloadBoth has video and only localAudio is a local workout. Video for show therefore
  // gives downloadBoth, but video for play falls back to localAudio. With kForLocalOnly there is
  // no such substitute and video gives nullptr. Neither variant is a plain one, so
  // kForExerciseOnly finds nothing, and a purpose of 5 gives nullptr too.
  struct Case {
    Type type;
    int forPlay;
    TDisplayExerciseBase* expected;
  } cases[] = {
      {Type::NONE_DISPLAY_EXERCISE_TYPE, kForShow, localAudio},
      {Type::DISPLAY_EXERCISE_TYPE_VIDEO, kForShow, downloadBoth},
      {Type::DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY, kForShow, localAudio},
      {Type::DISPLAY_EXERCISE_TYPE_VIDEO, kForPlay, localAudio},
      {Type::DISPLAY_EXERCISE_TYPE_BOTH, kForDownload, downloadBoth},
      {Type::DISPLAY_EXERCISE_TYPE_AUDIO, kForDownload, downloadBoth},
      {Type::NONE_DISPLAY_EXERCISE_TYPE, kForDownload, nullptr},
      {Type::DISPLAY_EXERCISE_TYPE_VIDEO, kForLocalOnly, nullptr},
      {Type::DISPLAY_EXERCISE_TYPE_AUDIO, kForLocalOnly, localAudio},
      {Type::NONE_DISPLAY_EXERCISE_TYPE, kForExerciseOnly, nullptr},
      {Type::NONE_DISPLAY_EXERCISE_TYPE, 5, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(entry.getCurrentExerciseType(c.type, c.forPlay), c.expected)
        << "type " << static_cast<int>(c.type) << " forPlay " << c.forPlay;

  // A lone variant is the answer whatever is asked.
  TDisplayExercise lone;
  // Has no music and is not local, yet it is returned for a request that asks for both.
  auto* only = variant<TDownloadStandIn>("d", false, false);
  lone.put(only);
  EXPECT_EQ(lone.getCount(), 1);
  EXPECT_EQ(lone.getCurrentExerciseType(Type::DISPLAY_EXERCISE_TYPE_AUDIO, kForLocalOnly), only);
}

TEST(DisplayExerciseList, FreeTrainingFirstAndLocalWorkoutsBeforeDownloads) {
  TDisplayExerciseList list;
  list.addEntry(variant<TDownloadStandIn>("d1", false, false, "Alpha", "Free"));
  list.addEntry(variant<TExercise>("m1", false, false, "Zulu", "My"));
  list.addEntry(variant<TExercise>("s1", false, false, "beta", "Standard"));
  list.addEntry(variant<TExercise>("s2", false, false, "Alpha", "Standard"));
  list.addEntry(variant<TExercise>("t1", false, false, "Test", "Test"));
  list.addEntry(variant<TExercise>("f1", false, false, "Free Training", "Free"));
  list.addEntry(variant<TExercise>("o1", false, false, "Other", "Other"));
  list.sort();
  QStringList order;
  for (int i = 0; i < list.count(); ++i) order << list[i]->code;
  // The group outweighs the name: Zulu in My comes before Other in Other. Within Standard the name
  // decides, so s2 (Alpha) precedes s1 (beta) although it was added later. d1 ends last in spite
  // of its name and its group Free, because it is a download.
  EXPECT_EQ(order, QStringList({"f1", "t1", "s2", "s1", "m1", "o1", "d1"}));
}

TEST(DisplayExerciseList, SearchForFilenameNamesTheSlot) {
  TDisplayExerciseList list;
  auto* a = variant<TExercise>("k", false, false);
  a->filename = "/x/a.sptx";
  auto* b = variant<TExercise>("k", true, true);
  b->filename = "/x/b.sptx";
  list.addEntry(a);
  list.addEntry(b);
  // The result is the row index, a dash and a letter for the slot. Both workouts share row 0; b
  // has both flags and gives B, a has neither and gives E.
  EXPECT_EQ(list.searchForFilename("/x/b.sptx"), "0-B");
  EXPECT_EQ(list.searchForFilename("/x/a.sptx"), "0-E");
  // Unlike workout codes, file names are compared with their case, and no match gives an empty
  // string.
  EXPECT_EQ(list.searchForFilename("/x/A.sptx"), "");
  // Text that already has the form of a result comes back unchanged, even though the list has no
  // row 5.
  EXPECT_EQ(list.searchForFilename("5-A"), "5-A");
  EXPECT_EQ(list.indexOf(b), 0);
}

TEST(DisplayExerciseList, OldVersionsCountOncePerWorkout) {
  TDisplayExerciseList list;
  auto* old = variant<TExercise>("v", true, true);
  old->versionNr = 5;
  list.addEntry(old);
  list[0]->audioExercise = old;  // the same workout in a second slot
  auto* ratio = variant<TExercise>("w", false, false);
  ratio->versionNr = 4;
  ratio->ratioExercise = true;
  list.addEntry(ratio);
  // Versions 5 and 4 both lie below 6. Counting slots would give 3, as old fills two of them;
  // counting workouts gives 2.
  EXPECT_EQ(list.getVersionLower6Count(false), 2);
  EXPECT_EQ(list.getVersionLower6Count(true), 1);
}

TEST(DisplayExerciseList, TheNextPlanWorkoutIsTheFirstByNameNotDone) {
  TDisplayExerciseList list;
  auto planned = [&list](const char* code, const char* name, const char* plan) {
    auto* v = variant<TExercise>(code, false, false, name);
    v->plan = plan;
    list.addEntry(v);
    return v;
  };
  planned("w1", "Week 1", "Base");
  auto* week2 = planned("w2", "Week 2", "Base");
  // The plan records this workout as done under orig2, not w2, so the search has to compare the
  // original code as well.
  week2->originalCode = "orig2";
  auto* week3 = planned("w3", "Week 3", "Base");
  // Comes first by name but belongs to another plan, so it must never be offered for Base, not
  // even when Base is finished.
  planned("x1", "A other plan", "Other");
  TRiderPlan plan;
  plan.plan = "Base";
  EXPECT_EQ(list.getNextPlanExercise(nullptr), nullptr);
  plan.addDoneExercise("w1", "", 60, 60, 1);
  plan.addDoneExercise("orig2", "", 60, 60, 1);
  // w1 is done by its code and week2 by its original code, which leaves week3 as the first open
  // one.
  EXPECT_EQ(list.getNextPlanExercise(&plan), week3);
  plan.addDoneExercise("w3", "", 60, 60, 1);
  EXPECT_EQ(list.getNextPlanExercise(&plan), nullptr);
}

// A catalogue entry joins the row of its code; once its files are fetched,
// the other downloadable variants no longer offer them.
TEST(DisplayExerciseList, CatalogueEntriesShareFetchedFiles) {
  // Gives each entry its own TNecessaryFile objects, so files shared by two entries can be
  // recognised only by their names.
  const auto entry = [](const QString& code, bool audio, bool video, const QStringList& files) {
    auto e = std::make_unique<TDownloadExercise>();
    e->code = code;
    e->containsAudio = audio;
    e->containsVideo = video;
    for (const QString& file : files) {
      auto f = std::make_unique<TNecessaryFile>();
      f->filename = file;
      e->necessaryFileList.add(std::move(f));
    }
    return e;
  };
  TDisplayExerciseList list;
  auto audio = entry("c1", true, false, {"/d/w.sptx", "/d/song.mp3"});
  auto both = entry("C1", true, true, {"/d/w.sptx", "/d/song.mp3", "/d/ride.mp4"});
  auto other = entry("c2", false, false, {"/d/w.sptx"});
  // The plain pointers are taken before release(), which leaves the unique_ptrs empty and passes
  // ownership to the list.
  TDownloadExercise* audioEntry = audio.get();
  TDownloadExercise* bothEntry = both.get();
  list.addEntry(audio.release());
  list.addEntry(both.release());
  list.addEntry(other.release());
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list[0]->getDownloadCount(), 2);
  EXPECT_EQ(list[0]->getCurrentExerciseType(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH, kForDownload),
            bothEntry);
  // Takes the files of audioEntry away from the other entries, across rows: bothEntry goes from
  // three files to ride.mp4 alone, and the c2 entry from one to none. audioEntry itself keeps its
  // two.
  list.removeFiles(audioEntry);
  ASSERT_EQ(bothEntry->necessaryFileList.count(), 1);
  EXPECT_EQ(bothEntry->necessaryFileList[0].filename, "/d/ride.mp4");
  EXPECT_EQ(audioEntry->necessaryFileList.count(), 2);
  EXPECT_EQ(static_cast<TDownloadExercise*>(list[1]->exerciseOnly)->necessaryFileList.count(), 0);
}
