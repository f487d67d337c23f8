// Changing playlists by hand and filling them automatically.

#include "media/play_list_edit.h"
#include "media/play_list_fill.h"
#include "media/media_selector.h"
#include "model/workout/exercise.h"
#include "qt_print.h"
#include "workout_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Gives the entry the same duration and maximum, as for a file played in full. The list takes
// ownership; the returned pointer is for setting further fields on the stored entry.
TPlayEntry* addSong(TPlayList& list, const QString& file, double seconds, int bpm = 0) {
  auto entry = std::make_unique<TPlayEntry>();
  entry->filename = file;
  entry->duration = seconds;
  entry->maxDuration = seconds;
  entry->bpm = bpm;
  return list.add(std::move(entry));
}

// Ports for a file whose length cannot be found: -1 means not known, and measuring throws. The
// lambda names its return type because it has no return statement from which double could be
// deduced.
TNewEntryPorts unmeasurable() {
  TNewEntryPorts ports;
  ports.knownDuration = [](const QString&) { return -1; };
  ports.measure = [](const QString&) -> double { throw std::runtime_error("no stream"); };
  return ports;
}

}  // namespace

TEST(PlayListEditTest, NewEntriesGetTheirLengths) {
  TExercise workout;
  // Makes four sequences of one leg each, so the index passed to newEntry selects 100, 200, 300 or
  // 400 seconds.
  for (int seconds : {100, 200, 300, 400}) addSequence(workout, {seconds});
  const TNewEntryPorts none = unmeasurable();

  // The text after the bar is the length of the pause and does not become part of the file name.
  // The maximum of 86400 seconds is 24 hours, so a pause can be stretched freely.
  const TNewEntry pause = TPlayListEdit::newEntry("Pause.p|90", 0, &workout, none);
  EXPECT_EQ(pause.entry->filename, "Pause.p");
  EXPECT_EQ(pause.entry->duration, 90);
  EXPECT_EQ(pause.entry->maxDuration, 86400);
  EXPECT_TRUE(pause.error.isEmpty());

  // A picture has no length of its own, so it starts with 60 seconds without an error, although
  // the ports cannot measure anything.
  const TNewEntry picture = TPlayListEdit::newEntry("/m/a.jpg", 0, &workout, none);
  EXPECT_EQ(picture.entry->duration, 60);
  EXPECT_EQ(picture.entry->maxDuration, 86400);

  // An unmeasurable video plays as long as the sequence it stands beside.
  const TNewEntry third = TPlayListEdit::newEntry("/m/v.mp4", 2, &workout, none);
  // Index 2 is the third sequence, hence 300. The maximum stays 0 because the real length is
  // unknown, and the exception's text is handed back as the error instead of being thrown on.
  EXPECT_EQ(third.entry->duration, 300);
  EXPECT_EQ(third.entry->maxDuration, 0);
  EXPECT_EQ(third.error, "no stream");
  // Index 4 lies behind the last of the four sequences and gives 0 rather than reading out of
  // range.
  EXPECT_EQ(TPlayListEdit::newEntry("/m/v.mp4", 4, &workout, none).entry->duration, 0);
  // Songs do not take the sequence's length: the first sequence has 100 seconds, yet the entry
  // gets 10.
  EXPECT_EQ(TPlayListEdit::newEntry("/m/s.mp3", 0, &workout, none).entry->duration, 10);

  // Known and measured lengths; a measurement is handed on.
  TNewEntryPorts ports;
  ports.knownDuration = [](const QString& f) { return f.endsWith("known.mp3") ? 222 : -1; };
  ports.measure = [](const QString&) { return 123.8; };
  QString stored;
  ports.measured = [&](const QString& f, int s) { stored = f + "=" + QString::number(s); };
  // With a length at hand no workout is needed, so nullptr is accepted. A known length is not
  // passed to the measured port, which the empty string below confirms.
  EXPECT_EQ(TPlayListEdit::newEntry("/m/known.mp3", 0, nullptr, ports).entry->maxDuration, 222);
  EXPECT_TRUE(stored.isEmpty());
  // 123.8 is cut to whole seconds, and the same 123 goes to the entry and to the measured port.
  EXPECT_EQ(TPlayListEdit::newEntry("/m/new.mp3", 0, nullptr, ports).entry->duration, 123);
  EXPECT_EQ(stored, "/m/new.mp3=123");
}

// Type and folder come before the rider's choice. A song goes to list 1 and a picture to list 2
// whatever imageChosen says; free media goes to 2 from the gpx folder and to 1 otherwise. The flag
// decides for the remaining videos.
TEST(PlayListEditTest, PlayerChoosesTheList) {
  struct TCase {
    const char* file;
    bool imageChosen;
    int list;
  } cases[] = {
      {"/u/song.mp3", true, 1},
      {"/u/pic.png", false, 2},
      {"/u/clip.mp4", true, 2},
      {"/u/clip.mp4", false, 1},
      {"/d/downloads/media/freeMedia/gpx/route.mp4", false, 2},
      {"/d/downloads/media/freeMedia/clips/spin.mp4", true, 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TPlayListEdit::playerListFor(c.file, c.imageChosen), c.list) << c.file;
}

// While the editor holds the lists a video of the rider's own is the
// rider's to sort; songs, pictures and the free media go their way.
TEST(PlayListEditTest, EditorChoosesTheListOrAsks) {
  // The same files as for the player, but without a flag: where the flag would have decided, the
  // answer is askRider instead of a list number.
  const std::pair<const char*, int> cases[] = {
      {"/u/song.mp3", 1},
      {"/u/song.wav", 1},
      {"/u/pic.jpg", 2},
      {"/u/clip.mp4", TPlayListEdit::askRider},
      {"/u/clip.avi", TPlayListEdit::askRider},
      {"/d/downloads/media/freeMedia/gpx/route.mp4", 2},
      {"/d/downloads/media/freeMedia/clips/spin.mp4", 1},
  };
  for (const auto& [file, list] : cases) EXPECT_EQ(TPlayListEdit::editorListFor(file), list) << file;
}

// The extension is ignored, so song.wav counts as song.mp3, but upper and lower case are
// distinguished.
TEST(PlayListEditTest, SameSongTwiceIsNoticed) {
  TPlayList list;
  addSong(list, "/m/song.mp3", 100);
  EXPECT_TRUE(TPlayListEdit::addedTwice(list, "/m/song.wav"));
  EXPECT_FALSE(TPlayListEdit::addedTwice(list, "/m/Song.mp3"));
}

TEST(PlayListEditTest, StartAndPlayTimeAgainstTheFile) {
  // 150 + 60 = 210 seconds exceeds 200. The corrected start is the latest that fits, 200 - 60 =
  // 140.
  const TTimeCheck late = TPlayListEdit::checkTimes(150, 60, 200);
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.error, "StartPos+Duration 03:30 longer as max duration (03:20)");
  EXPECT_EQ(late.correctedStart, 140);
  const TTimeCheck longer = TPlayListEdit::checkTimes(0, 250, 200);
  EXPECT_EQ(longer.error, "Duration 04:10 longer as max duration (03:20)");
  // A duration above the maximum fits from no start, and 200 - 250 shows this as a negative
  // correction. Callers have to check the sign before using it.
  EXPECT_LT(longer.correctedStart, 0);
  // 201 + 0 also exceeds 200, but the message names the start alone, so that check has to come
  // before the one of the sum.
  EXPECT_EQ(TPlayListEdit::checkTimes(201, 0, 200).error,
            "StartPos later as max duration (03:20)");
  // Ending exactly at the file's end, 140 + 60 = 200, is allowed.
  EXPECT_TRUE(TPlayListEdit::checkTimes(140, 60, 200).ok);
  // 10 + 200.5 gives 210.5 seconds; half seconds are kept in the message and written with a comma.
  EXPECT_EQ(TPlayListEdit::checkTimes(10, 0.5 + 200, 200).error,
            "StartPos+Duration 03:30,5 longer as max duration (03:20)");
}

TEST(PlayListEditTest, PauseLengthFollowsTheLegs) {
  TExercise workout;
  addSequence(workout, {300, 302, 120});
  TPlayList songs;
  addSong(songs, "/m/a.mp3", 350);
  addSong(songs, "/m/b.mp3", 250);
  // The songs end at 350 + 250 = 600 and the third leg starts at 300 + 302 = 602. Two seconds
  // apart still counts as the same moment, so the pause takes that leg's 120 seconds.
  EXPECT_EQ(TPlayListEdit::pauseDuration(songs, nullptr, workout.getAllLegs(), 0), 120);
  // No leg starts there; nor does an entry of the other list.
  TPlayList other;
  addSong(other, "/v/x.mp4", 700);
  TExercise shorter;
  addSequence(shorter, {500});
  // At 600 seconds nothing begins: the single leg starts at 0, and the other list's next start
  // would be 700. The result is then 180, or the last argument when it is not zero, as in the next
  // check.
  EXPECT_EQ(TPlayListEdit::pauseDuration(songs, &other, shorter.getAllLegs(), 0), 180);
  EXPECT_EQ(TPlayListEdit::pauseDuration(songs, &other, shorter.getAllLegs(), 75), 75);
  // Now both lists reach 700 seconds, where y.mp4 begins, so the pause gets its 45 seconds.
  addSong(other, "/v/y.mp4", 45);
  addSong(songs, "/m/c.mp3", 100);
  EXPECT_EQ(TPlayListEdit::pauseDuration(songs, &other, shorter.getAllLegs(), 0), 45);
}

// The names 0 to 3 are distinct, so comparing them sorted shows that no entry was lost or doubled.
TEST(PlayListEditTest, ShuffleMovesEveryPositionAndKeepsTheEntries) {
  std::mt19937 random(7);
  bool lastMoved = false;
  for (int round = 0; round < 20; ++round) {
    TPlayList list;
    for (int i = 0; i < 4; ++i) addSong(list, QString::number(i), i);
    TPlayListEdit::shuffle(list, random);
    QString order;
    for (int i = 0; i < list.count(); ++i) order += list[i]->filename;
    QString sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "0123");
    // Looks at the last place over all 20 rounds, because a shuffle loop that stops one short
    // would leave entry 3 there each time. A single round proves nothing, since 3 may stay last by
    // chance.
    lastMoved |= order.back() != u'3';
  }
  EXPECT_TRUE(lastMoved);
}

TEST(PlayListEditTest, ContainsFlagsFollowTheEntries) {
  TExercise workout;
  // Set beforehand to show that an outdated flag is cleared and not merely left alone. The pause
  // in the second list counts as no video.
  workout.containsVideo = true;
  TPlayList one, two;
  addSong(one, "/m/a.mp3", 10);
  addSong(two, "Pause.p", 10);
  TPlayListEdit::setContains(one, &two, &workout);
  EXPECT_TRUE(workout.containsAudio);
  EXPECT_FALSE(workout.containsVideo);
  EXPECT_TRUE(one.containsAudio);
  EXPECT_FALSE(two.containsVideo);
}

// ---- metronome and automatic video ----------------------------------------------------------

TEST(PlayListFillTest, MetronomeRoundsCadencesAndSplitsLegs) {
  // Cadences go to the nearest multiple of five, 52 to 50 and 53 to 55, and are capped at 110, so
  // 130 becomes 110.
  const int in[] = {52, 53, 87, 88, 107, 108, 130};
  const int out[] = {50, 55, 85, 90, 105, 110, 110};
  for (size_t i = 0; i < std::size(in); ++i)
    EXPECT_EQ(TPlayListFill::roundCadence(in[i]), out[i]) << in[i];

  TExercise workout;
  // A track lasts 300 seconds, so the 700 second leg is split into 300 + 300 + 100. The leg
  // without cadence becomes one pause of 40, which makes four entries.
  TSequence* sequence = addSequence(workout, {700, 40});
  sequence->legList[0]->rpm = 88;
  sequence->legList[1]->rpm = 0;
  TPlayList list;
  TPlayListFill::createMetronomeEntries(list, workout.getAllLegs(), "/data/");
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(sequence->legList[0]->rpm, 90);  // the workout keeps the rounded cadence
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]->filename, "/data/downloads/media/freeMedia/metronome/090-bpm-Spindora.mp3");
    EXPECT_EQ(list[i]->maxDuration, 300);
    EXPECT_EQ(list[i]->bpm, 90);
  }
  EXPECT_EQ(list[0]->duration, 300);
  EXPECT_EQ(list[2]->duration, 100);
  EXPECT_TRUE(list[3]->isPause());
  EXPECT_EQ(list[3]->duration, 40);
}

// Two legs ridden three times give six entries with song and pause alternating. Handling each leg
// once, or all rounds of one leg together, would break the pattern.
TEST(PlayListFillTest, MetronomeFollowsTheRideOrderOfLoops) {
  TExercise workout;
  TSequence* sequence = addSequence(workout, {60, 30}, 3);
  sequence->legList[0]->rpm = 90;
  TPlayList list;
  TPlayListFill::createMetronomeEntries(list, workout.getAllLegs(), "/d/");
  ASSERT_EQ(list.count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i]->isPause(), i % 2 == 1) << i;
}

// For 3000 seconds the 2000 second video is too short, and one of unknown length, 0, is not chosen
// either. The entry gets the workout's duration, not the file's.
TEST(PlayListFillTest, AutomaticVideoIsAtLeastAsLongAsTheWorkout) {
  const std::vector<std::pair<QString, int>> videos = {
      {"/v/short.mp4", 2000}, {"/v/hour.mp4", 3600}, {"/v/long.mp4", 5400}, {"/v/unknown.mp4", 0}};
  std::mt19937 random(3);
  QStringList chosen;
  // Thirty draws, so that both suitable videos can be expected to turn up.
  for (int i = 0; i < 30; ++i) {
    auto entry = TPlayListFill::pickAutoVideo(videos, 3000, random);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->duration, 3000);
    EXPECT_EQ(entry->startPos, 0);
    if (!chosen.contains(entry->filename)) chosen << entry->filename;
  }
  chosen.sort();
  EXPECT_EQ(chosen, (QStringList{"/v/hour.mp4", "/v/long.mp4"}));
  // No video reaches 6000 seconds, and the result is an empty pointer that callers must test.
  EXPECT_FALSE(TPlayListFill::pickAutoVideo(videos, 6000, random));
}

// ---- automatic fill -------------------------------------------------------------------------

TEST(PlayListFillTest, BpmWindowsBySport) {
  struct TCase {
    const char* sport;
    int cadence, low, high;
  } cases[] = {{"Road", 90, 86, 94}, {"Run", 170, 81, 89}, {"Rower", 22, 84, 92}, {"Swim", 22, 84, 92},
               {"Ski", 45, 86, 94}};
  // The window is four beats to either side of a target that depends on the sport: Road 90 as it
  // is, Run 170 / 2 = 85, Rower and Swim 22 * 4 = 88, Ski 45 * 2 = 90. Both edges fit, and one
  // beat beyond does not.
  for (const TCase& c : cases) {
    EXPECT_FALSE(TPlayListFill::bpmFits(c.cadence, c.low - 1, c.sport)) << c.sport;
    EXPECT_TRUE(TPlayListFill::bpmFits(c.cadence, c.low, c.sport)) << c.sport;
    EXPECT_TRUE(TPlayListFill::bpmFits(c.cadence, c.high, c.sport)) << c.sport;
    EXPECT_FALSE(TPlayListFill::bpmFits(c.cadence, c.high + 1, c.sport)) << c.sport;
  }
}

// The files list is the stock to choose from, and list is the playlist being filled. Both stay
// between calls of fill(), so a test that fills twice clears what must not carry over.
class AutoFillTest : public ::testing::Test {
protected:
  void songs(int count, double seconds, int bpm, const QString& prefix = "/m/song") {
    for (int i = 0; i < count; ++i)
      addSong(files, prefix + QString::number(files.count()) + ".mp3", seconds, bpm);
  }
  bool fill(bool imported = false, bool atBegin = false) {
    TAutoFillArgs args;
    args.sportType = "Road";
    args.importedWorkout = imported;
    args.atBegin = atBegin;
    return TPlayListFill::autoFillPlaylist(list, files, workout.getAllLegs(), args, random);
  }
  TLogCapture log;
  TExercise workout;
  TPlayList files;
  TPlayList list;
  std::mt19937 random{11};
};

// The legs last 100 + 200 = 300 seconds, exactly the length of the own song. That counts as
// covered, and having nothing to do is a success.
TEST_F(AutoFillTest, AlreadyCoveredAddsNothing) {
  addSequence(workout, {100, 200});
  songs(5, 300, 90);
  addSong(list, "/m/own.mp3", 300);
  EXPECT_TRUE(fill());
  EXPECT_EQ(list.count(), 1);
  EXPECT_TRUE(log.contains("Add songs not necessary"));
}

// The own 200 seconds cover the first two legs, so filling starts at index 2, the leg of 300.
// Songs with 120 bpm lie outside the window for cadence 90, and the two chosen ones must differ.
TEST_F(AutoFillTest, ContinuesAfterTheCoveredLegsWithMatchingSongs) {
  TSequence* s = addSequence(workout, {100, 100, 300, 200});
  for (auto& leg : s->legList) leg->rpm = 90;
  songs(6, 400, 90);
  songs(6, 400, 120, "/m/fast");
  addSong(list, "/m/own.mp3", 200);
  ASSERT_TRUE(fill());
  EXPECT_TRUE(log.contains("Search start for 2 leg and duration 300"));
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[1]->duration, 300);
  EXPECT_EQ(list[2]->duration, 200);
  for (int i = 1; i < list.count(); ++i) EXPECT_EQ(list[i]->bpm, 90);
  EXPECT_NE(list[1]->filename, list[2]->filename);
}

// The same 45 second leg without cadence becomes a pause in a normal workout and a shortened song
// in an imported one.
TEST_F(AutoFillTest, ShortLegWithoutCadenceIsAPauseUnlessImported) {
  TSequence* s = addSequence(workout, {45});
  s->legList[0]->rpm = 0;
  songs(3, 200, 80);
  ASSERT_TRUE(fill(false));
  ASSERT_EQ(list.count(), 1);
  EXPECT_TRUE(list[0]->isPause());
  EXPECT_EQ(list[0]->maxDuration, 86400);
  list.clear();
  ASSERT_TRUE(fill(true));
  ASSERT_EQ(list.count(), 1);
  EXPECT_FALSE(list[0]->isPause());
  EXPECT_EQ(list[0]->duration, 45);
}

// The songs have no bpm, so the search by cadence finds 0 of them; a second pass then accepts all
// 4, as the two log lines show.
TEST_F(AutoFillTest, WithoutAnyBpmEverySongIsTaken) {
  TSequence* s = addSequence(workout, {300, 300});
  s->legList[0]->rpm = 90;
  songs(4, 400, -1);
  ASSERT_TRUE(fill());
  EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(log.contains("PlAdd: 0 false true"));
  EXPECT_TRUE(log.contains("PlAdd: 4 true false"));
}

TEST_F(AutoFillTest, UnknownBpmFillsALegWithoutCadence) {
  addSequence(workout, {300});
  songs(3, 400, -1);
  ASSERT_TRUE(fill());
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->duration, 300);
}

// For the 200 second leg song0 with 150 is too short, so song1 with 210 is taken and cut to 200.
TEST_F(AutoFillTest, CloseFitAndTooFewSongs) {
  TSequence* s = addSequence(workout, {200});
  s->legList[0]->rpm = 90;
  songs(1, 150, 90);
  songs(1, 210, 90);
  ASSERT_TRUE(fill());
  ASSERT_EQ(list.count(), 1);
  EXPECT_TRUE(list[0]->filename.contains("song1"));
  EXPECT_EQ(list[0]->duration, 200);

  // No song long enough and too few of them: no crash, false.
  list.clear();
  files.clear();
  // Two songs of 100 seconds cannot fill a leg of 1000. Both are still added, and the return value
  // tells that the workout is not covered.
  s->legList[0]->duration = 1000;
  songs(2, 100, 90);
  EXPECT_FALSE(fill());
  EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(log.contains("No more songs"));
}

TEST_F(AutoFillTest, AtBeginPutsTheNewSongsInFront) {
  TSequence* s = addSequence(workout, {300, 300});
  for (auto& leg : s->legList) leg->rpm = 90;
  songs(4, 400, 90);
  // An own song of 0 seconds covers nothing, so both legs still need a song, and the own one must
  // end up behind them.
  addSong(list, "/m/own.mp3", 0);
  ASSERT_TRUE(fill(false, true));
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[2]->filename, "/m/own.mp3");
}

// ---- media selector -------------------------------------------------------------------------

TEST(MediaSelectorTest, OnlyVideosAsLongAsTheWorkoutSortedByGroupAndName) {
  TPlayList files;
  auto video = [&files](const QString& file, double seconds, const QString& group,
                        const QString& info = {}) {
    // The entry already belongs to the list, so group and info are set through the returned
    // pointer.
    TPlayEntry* e = addSong(files, file, seconds);
    e->group = group;
    e->info = info;
  };
  // One second under 45 minutes is left out, while exactly 45 minutes on the next line is
  // accepted. The long mp3 below is dropped because it is no video.
  video("/v/short.mp4", 44 * 60 + 59, "");
  video("/v/exact.mp4", 45 * 60, "Rides");
  video("/v/mine.mp4", 3600, "My", "A ride of mine");
  video("/v/plain.mp4", 3000, "");
  addSong(files, "/m/long.mp3", 7200);
  const std::vector<QStringList> rows = TMediaSelectorRows::localVideos(files, 45 * 60);
  ASSERT_EQ(rows.size(), 3u);
  // "My" sorts among the videos without group (after "Rides": the sort
  // key begins with the group, "|" after letters).
  EXPECT_EQ(rows[0][TMediaSelectorRows::name], "exact.mp4");
  EXPECT_EQ(rows[0][TMediaSelectorRows::group], "Rides");
  EXPECT_EQ(rows[0][TMediaSelectorRows::duration], "45:00");
  // The file cell carries path and whole seconds joined by a bar: 45 * 60 = 2700.
  EXPECT_EQ(rows[0][TMediaSelectorRows::file], "/v/exact.mp4|2700");
  // The info text, where there is one, stands in for the file name.
  EXPECT_EQ(rows[1][TMediaSelectorRows::name], "A ride of mine");
  EXPECT_EQ(rows[1][TMediaSelectorRows::group], "My");
  EXPECT_EQ(rows[2][TMediaSelectorRows::name], "plain.mp4");
  // A video without a group is shown under "My".
  EXPECT_EQ(rows[2][TMediaSelectorRows::group], "My");
  EXPECT_EQ(rows[2][TMediaSelectorRows::kind], "P");
}
