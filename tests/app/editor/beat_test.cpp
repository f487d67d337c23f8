// Tap tempo on an injected clock, and a saved tempo carried into the song's
// name, its partner, the open playlists and the stored playlist files.
#include "app/editor/beat_controller.h"
#include "app/editor/beat_files.h"
#include "app/editor/beat_tap.h"

#include "foundation/file_utils.h"
#include "media/play_list.h"
#include "../../media/fake_media_center.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Follows a tempo from the tapped beat to the files that carry it. The first tests move a clock by
// hand and check the tempo measured from the intervals. The next ones rename a song and its
// partner and pass the resulting record on to open lists and stored playlists; an empty path in
// that record means the file was not moved. The last test runs the whole chain through the
// controller, with ports that record calls and a queue whose steps the test runs itself.
TEST(BeatTapTest, TempoFromTheMeanInterval) {
  qint64 now = 0;
  TBeatTap tap([&] { return now; });
  EXPECT_EQ(tap.caption(), "Beat: ?");
  EXPECT_EQ(tap.tap(), TBeatTap::TTap::started);
  for (qint64 t : {500, 1000, 1500}) {
    now = t;
    EXPECT_EQ(tap.tap(), TBeatTap::TTap::measured);
  }
  // Three intervals of 500 ms: 60,000 / 500 gives 120 beats a minute, with half of it behind the
  // slash.
  EXPECT_EQ(tap.caption(), "Beat: 120/60");
  EXPECT_EQ(tap.beat(), 120);
  EXPECT_EQ(tap.halfBeat(), 60);
  // Exactly 3,000 ms later still counts; 3,001 ms ends the series.
  now += 3000;
  EXPECT_EQ(tap.tap(), TBeatTap::TTap::measured);
  now += 3001;
  // The late tap only ends the series and does not begin a new one; that takes the next tap, even
  // with the clock standing still.
  EXPECT_EQ(tap.tap(), TBeatTap::TTap::reset);
  EXPECT_EQ(tap.caption(), "Beat: ?");
  EXPECT_EQ(tap.tap(), TBeatTap::TTap::started);
}

TEST(BeatTapTest, OnlyTheNewestTwentyIntervalsCount) {
  qint64 now = 0;
  TBeatTap tap([&] { return now; });
  tap.tap();
  // Five slow intervals, then twenty at 500 ms: the slow ones drop out.
  for (int i = 0; i < 5; ++i) {
    now += 1000;
    tap.tap();
  }
  // Five intervals of 1,000 ms give 60,000 / 1,000 = 60.
  EXPECT_EQ(tap.beat(), 60);
  for (int i = 0; i < 19; ++i) {
    now += 500;
    tap.tap();
  }
  // The window now holds one interval of 1,000 ms and nineteen of 500: a mean of 525 ms, or about
  // 114 beats a minute.
  EXPECT_NE(tap.beat(), 120);  // one slow interval is still in the mean
  now += 500;
  tap.tap();
  EXPECT_EQ(tap.caption(), "Beat: 120/60");
}

TEST(BeatFilesTest, NamesAndLimits) {
  struct Case {
    const char* name;
    int beat;
    const char* expected;
  };
  // A leading number counts as an old tempo and is replaced, while other text before a dash stays.
  // In the last case only the number goes, so the dash keeps its missing blank after it.
  const Case names[] = {
      {"song.mp3", 128, "128 - song.mp3"},
      {"128 - song.mp3", 95, "95 - song.mp3"},
      {"Artist - song.mp3", 95, "95 - Artist - song.mp3"},
      {"128-song.mp3", 95, "95 -song.mp3"},
  };
  for (const Case& c : names) EXPECT_EQ(TBeatFiles::nameWithBeat(c.name, c.beat), c.expected);
  EXPECT_EQ(TBeatFiles::partnerName("a.mp3"), "a.mp4");
  EXPECT_EQ(TBeatFiles::partnerName("a.mp4"), "a.mp3");
  // Only mp3 and mp4 are partners of each other here; another type gives an empty name.
  EXPECT_EQ(TBeatFiles::partnerName("a.wav"), "");

  struct Limit {
    const char* text;
    int code;
  };
  // Blank text gives 2016; text that is no number or lies outside 40 to 150 gives 2017. Both
  // limits themselves are accepted.
  const Limit limits[] = {{"", 2016}, {"  ", 2016}, {"39", 2017}, {"151", 2017},
                          {"abc", 2017}, {"40", 0},   {"150", 0}};
  for (const Limit& l : limits) {
    int beat = -1;
    EXPECT_EQ(TBeatFiles::checkBeatText(l.text, beat), l.code) << l.text;
  }
}

namespace {

// The file is closed when the function returns, so the bytes are on disk before the code under
// test looks for them.
void writeBeatFile(const QString& path, const QByteArray& bytes = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Returns the raw bytes, so a before-and-after comparison notices any rewrite that changes the
// content.
QByteArray readBeatFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void addBeatEntry(TPlayList& list, const QString& file) {
  auto e = std::make_unique<TPlayEntry>();
  e->filename = file;
  e->duration = 200;
  e->maxDuration = 200;
  list.add(std::move(e));
}

}  // namespace

TEST(BeatFilesTest, RenameCarriesThePartnerAndTheOpenLists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = dir.filePath("song.mp3");
  writeBeatFile(song);
  writeBeatFile(dir.filePath("song.mp4"));
  TPlayList list1;
  addBeatEntry(list1, song);
  // The name ends in "song.mp3", so matching by the end of the path would wrongly change this
  // entry.
  addBeatEntry(list1, dir.filePath("mysong.mp3"));
  addBeatEntry(list1, song);
  TPlayList list2;
  addBeatEntry(list2, dir.filePath("song.mp4"));

  const TBeatRename r = TBeatFiles::renameSong(song, 128, TBeatFiles::moveWithoutOverwrite);
  EXPECT_EQ(r.newPath, dir.filePath("128 - song.mp3"));
  EXPECT_EQ(r.newPartner, dir.filePath("128 - song.mp4"));
  EXPECT_TRUE(QFileInfo::exists(r.newPath));
  EXPECT_TRUE(QFileInfo::exists(r.newPartner));
  EXPECT_FALSE(QFileInfo::exists(song));
  // The result is the number of entries changed: the song stands in this list twice.
  EXPECT_EQ(TBeatFiles::replaceInList(list1, r, {}), 2);
  // The second list holds only the partner, which has to follow its own new name.
  EXPECT_EQ(TBeatFiles::replaceInList(list2, r, {}), 1);
  EXPECT_EQ(list1[1]->filename, dir.filePath("mysong.mp3"));
  EXPECT_EQ(list2[0]->filename, r.newPartner);
}

TEST(BeatFilesTest, RefusedMoveChangesNothingOfThatFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = dir.filePath("song.mp3");
  // The two songs get different contents so that the checks below can tell which file is which.
  writeBeatFile(song, "song");
  writeBeatFile(dir.filePath("song.mp4"));
  // A different song already carries the new name: it is not overwritten.
  writeBeatFile(dir.filePath("128 - song.mp3"), "other");
  const TBeatRename r = TBeatFiles::renameSong(song, 128, TBeatFiles::moveWithoutOverwrite);
  EXPECT_TRUE(r.newPath.isEmpty());
  EXPECT_EQ(readBeatFile(song), "song");
  EXPECT_EQ(readBeatFile(dir.filePath("128 - song.mp3")), "other");
  // The partner moves on its own.
  EXPECT_EQ(r.newPartner, dir.filePath("128 - song.mp4"));
  TPlayList list;
  addBeatEntry(list, song);
  // With no new path there is nothing to put in the song's place, so its entry keeps pointing to
  // the file that still exists.
  EXPECT_EQ(TBeatFiles::replaceInList(list, r, {}), 0);
  EXPECT_EQ(list[0]->filename, song);
}

TEST(BeatFilesTest, StoredPlaylistsFollowTheNewName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString music = dir.filePath("music");
  const QString workouts = dir.filePath("workouts");
  ASSERT_TRUE(QDir().mkpath(music));
  ASSERT_TRUE(QDir().mkpath(workouts));
  const QString song = music + "/song.mp3";
  writeBeatFile(song);
  const TStoredPlaylistPaths paths{dir.path() + "/", dir.path() + "/", "", "", "EN"};

  TPlayList twice;
  addBeatEntry(twice, song);
  addBeatEntry(twice, music + "/mysong.mp3");
  addBeatEntry(twice, song);
  TPlayList video;
  addBeatEntry(video, music + "/clip.mp4");
  // The video list is saved as the second list of the same file; it has to survive when the first
  // one is rewritten.
  twice.saveAs(workouts + "/twice.sptp", paths.appPath, paths.programData, "", "", &video);
  TPlayList other;
  addBeatEntry(other, music + "/mysong.mp3");
  // Same file name in another folder: entries must match by their whole path.
  addBeatEntry(other, dir.filePath("elsewhere") + "/song.mp3");
  other.saveAs(workouts + "/other.sptp", paths.appPath, paths.programData, "", "", nullptr);
  // XML that breaks off inside a tag, so the file cannot be read as a playlist.
  writeBeatFile(workouts + "/broken.sptp", "<SpindoraPlaylists><SpindoraPlaylist><entry filename=");
  const QByteArray otherBefore = readBeatFile(workouts + "/other.sptp");
  const QByteArray brokenBefore = readBeatFile(workouts + "/broken.sptp");

  const TBeatRename r = TBeatFiles::renameSong(song, 128, TBeatFiles::moveWithoutOverwrite);
  ASSERT_FALSE(r.newPath.isEmpty());
  QStringList errors;
  // Counts the files rewritten. Only twice.sptp names the song.
  EXPECT_EQ(TBeatFiles::replaceInStoredPlaylists(workouts, r, paths,
                                                 [&](const QString& e) { errors << e; }),
            1);
  EXPECT_EQ(errors.size(), 1);  // the broken file is reported and left alone
  EXPECT_EQ(readBeatFile(workouts + "/broken.sptp"), brokenBefore);
  EXPECT_EQ(readBeatFile(workouts + "/other.sptp"), otherBefore);
  // A backup would show that the file had been saved again even though nothing in it changed.
  EXPECT_FALSE(QFileInfo::exists(workouts + "/other.sptp.bak"));

  TPlayList reread;
  std::unique_ptr<TPlayList> second =
      reread.open(workouts + "/twice.sptp", paths.appPath, paths.programData, "", "", "EN");
  ASSERT_TRUE(reread.readResult.isEmpty()) << reread.readResult.toStdString();
  // Turns a stored name into a full native path first, since a playlist may hold it in another
  // form.
  const auto native = [&](const TPlayEntry* e) {
    return TFileUtils::nativeFilename(e->filename, paths.appPath, paths.programData);
  };
  ASSERT_EQ(reread.count(), 3);
  EXPECT_EQ(native(reread[0]), r.newPath);
  EXPECT_EQ(native(reread[1]), music + "/mysong.mp3");
  EXPECT_EQ(native(reread[2]), r.newPath);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->count(), 1);
  EXPECT_EQ(native((*second)[0]), music + "/clip.mp4");
  EXPECT_EQ((*second)[0]->duration, 200);
  // Nothing to do for a missing folder.
  EXPECT_EQ(TBeatFiles::replaceInStoredPlaylists(dir.filePath("none"), r, paths, {}), 0);
}

TEST(BeatControllerTest, PlayingSongRestartsUnderItsNewName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = dir.filePath("song.mp3");
  writeBeatFile(song);
  qint64 now = 0;
  TFakeMediaCenter center(now);
  center.setVideoFileWithStart(song, 0);
  center.playVideo();
  // The song began at clock 0, so this is also its position when the tempo is saved.
  now = 42'000;  // 42 s into the song
  // Drops the calls made while setting up, so the later comparisons see only those caused by
  // saving.
  center.calls.clear();

  TPlayList list1;
  addBeatEntry(list1, song);
  std::vector<std::function<void()>> queued;
  std::vector<int> errors;
  QStringList texts;
  int listsShown = 0;
  TBeatPorts ports;
  ports.postText = [&](const QString& control, const QString& text) {
    texts << control + "=" + text;
  };
  ports.showError = [&](int code, const QString&) { errors.push_back(code); };
  // Keeps each step instead of running it, which lets the test look at the state between stop and
  // restart.
  ports.queue = [&](std::function<void()> step) { queued.push_back(std::move(step)); };
  ports.center = &center;
  // The null stands for a list that is not open; the controller has to pass over it.
  ports.openLists = [&] { return std::vector<TPlayList*>{&list1, nullptr}; };
  ports.listsChanged = [&] { ++listsShown; };
  TBeatController beat([&] { return now; }, std::move(ports));

  beat.setBeatMediaFile(song);
  EXPECT_FALSE(beat.btBeatSave1Click("151"));
  EXPECT_FALSE(beat.btBeatSave1Click(""));
  // Both texts are refused before the player is stopped or the file touched, as the two checks
  // below confirm.
  EXPECT_EQ(errors, (std::vector<int>{2017, 2016}));
  EXPECT_TRUE(QFileInfo::exists(song));
  EXPECT_TRUE(center.calls.isEmpty());

  ASSERT_TRUE(beat.btBeatSave1Click("128"));
  const QString renamed = dir.filePath("128 - song.mp3");
  EXPECT_EQ(beat.currentFile(), renamed);
  EXPECT_EQ(list1[0]->filename, renamed);
  // The entry takes over the tempo as well as the new name.
  EXPECT_EQ(list1[0]->bpm, 128);
  EXPECT_EQ(listsShown, 1);
  // Stopped before the move, started again only in the queued step.
  EXPECT_EQ(center.calls, QStringList{"stopVideoPlaying"});
  ASSERT_EQ(queued.size(), 1u);
  queued.front()();
  // The restart uses the new name and the position in seconds: 42,000 ms becomes 42.
  EXPECT_EQ(center.calls,
            (QStringList{"stopVideoPlaying", "setVideoFileWithStart " + renamed + " 42",
                         "playVideo"}));

  // Taps reach the page through the deferred texts.
  beat.tapBeat();
  now += 500;
  beat.tapBeat();
  // Two taps 500 ms apart are enough for a tempo; each text is recorded with the name of its
  // control in front.
  EXPECT_TRUE(texts.contains("btBeat=Beat: 120/60"));
  EXPECT_TRUE(texts.contains("eBeat1=120"));
  EXPECT_TRUE(texts.contains("eBeat2=60"));
}
