// Legs and playlist entries lined up with the end times of a playlist, a
// video continued where it stopped, and the automatic music fill.
#include "app/editor/editor_playlists.h"

#include "editor_test_workouts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

struct TEntrySpec {
  const char* file;
  double duration;
  double startPos = 0;
  double maxDuration = 0;
};

void fillAlignList(TPlayList& list, std::initializer_list<TEntrySpec> entries) {
  for (const TEntrySpec& s : entries) {
    auto e = std::make_unique<TPlayEntry>();
    e->filename = s.file;
    e->duration = s.duration;
    e->startPos = s.startPos;
    e->maxDuration = s.maxDuration > 0 ? s.maxDuration : s.duration;
    list.add(std::move(e));
  }
}

}  // namespace

TEST(EditorPlaylistsTest, LegReachesTheNextSongEnd) {
  // Legs 300 s and 200 s beside two songs of 240 s (ends 240 and 480).
  struct Case {
    int leg;
    bool fromStart;
    std::optional<int> duration;
  };
  const Case cases[] = {
      {0, false, 480},           // ends at 300, stretched by 180 to 480
      {1, false, std::nullopt},  // ends at 500: no end beyond
      {1, true, 180},            // starts at 300, should end at 480
      {0, true, 240},            // starts at 0, should end at 240
      {7, true, 180},            // a selection beyond the last leg is the last leg
  };
  auto exercise = editorTestWorkout({{{{"a", 300}, {"b", 200}}}});
  TPlayList songs, videos;
  fillAlignList(songs, {{"/m/one.mp3", 240}, {"/m/two.mp3", 240}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "leg " << c.leg << " fromStart " << c.fromStart);
    EXPECT_EQ(TEditorPlaylists::legToNextEnd(*exercise, songs, videos, c.leg, c.fromStart),
              c.duration);
  }
  // Playlist 2 is the reference when playlist 1 is empty.
  EXPECT_EQ(TEditorPlaylists::legToNextEnd(*exercise, videos, songs, 0, false), 480);
}

// The editor's rows: the shortest entry or ridden leg (at most 300 s) gets
// the standard row height; a 0 s entry or a missing list or workout never
// divides by zero.
TEST(EditorPlaylistsTest, RowHeightSizeFollowsTheShortestEntryOrLeg) {
  auto exercise = editorTestWorkout({{{{"a", 600}, {"b", 120}}, 2}});
  TPlayList songs, videos;
  fillAlignList(songs, {{"/m/one.mp3", 240}, {"/m/two.mp3", 0}});
  EXPECT_DOUBLE_EQ(TEditorPlaylists::rowHeightSize(exercise.get(), &songs, &videos), 25.0 / 120);
  fillAlignList(videos, {{"/v/route.mp4", 60}});
  EXPECT_DOUBLE_EQ(TEditorPlaylists::rowHeightSize(exercise.get(), &songs, &videos, 30), 30.0 / 60);
  // Long legs only, no lists: 300 s is the standard row.
  auto longLegs = editorTestWorkout({{{{"a", 1200}}}});
  EXPECT_DOUBLE_EQ(TEditorPlaylists::rowHeightSize(longLegs.get(), nullptr, nullptr), 25.0 / 300);
  EXPECT_DOUBLE_EQ(TEditorPlaylists::rowHeightSize(nullptr, &songs, nullptr), 25.0 / 240);
}

TEST(EditorPlaylistsTest, NothingToAlignLeavesTheButtonsOff) {
  TPlayList songs, empty;
  fillAlignList(songs, {{"/m/one.mp3", 240}, {"/m/two.mp3", 240}});
  auto looped = editorTestWorkout({{{{"a", 300}, {"b", 200}}, 2}});
  auto none = editorTestWorkout({});
  auto plain = editorTestWorkout({{{{"a", 300}}}});
  for (bool fromStart : {false, true}) {
    EXPECT_FALSE(TEditorPlaylists::legToNextEnd(*looped, songs, empty, 0, fromStart));
    EXPECT_FALSE(TEditorPlaylists::legToNextEnd(*none, songs, empty, 0, fromStart));
    EXPECT_FALSE(TEditorPlaylists::legToNextEnd(*plain, empty, empty, 0, fromStart));
  }
}

TEST(EditorPlaylistsTest, VideoStretchesOnlyWithMaterialLeft) {
  TPlayList songs;
  fillAlignList(songs, {{"/m/one.mp3", 240}, {"/m/two.mp3", 240}});
  {
    // 200 s played of a 300 s file: 100 s left, the song ends 40 s later.
    TPlayList videos;
    fillAlignList(videos, {{"/v/a.mp4", 200, 0, 300}});
    EXPECT_EQ(TEditorPlaylists::playlistToNextEnd(songs, videos, 0, false), 240.0);
    EXPECT_EQ(TEditorPlaylists::playlistToNextEnd(songs, videos, 0, true), 240.0);
  }
  {
    // Only 100 s left, but the next song ends 150 s after the entry.
    TPlayList videos;
    fillAlignList(videos, {{"/v/a.mp4", 90, 0, 190}});
    TPlayList longSongs;
    fillAlignList(longSongs, {{"/m/one.mp3", 240}});
    EXPECT_FALSE(TEditorPlaylists::playlistToNextEnd(longSongs, videos, 0, false));
    EXPECT_FALSE(TEditorPlaylists::applyPlaylistToNextEnd(longSongs, videos, 0, false));
    EXPECT_EQ(videos[0]->duration, 90);
  }
  {
    // The second entry starts at 200 and should end at 240.
    TPlayList videos;
    fillAlignList(videos, {{"/v/a.mp4", 200}, {"/v/b.mp4", 100, 0, 500}});
    EXPECT_TRUE(TEditorPlaylists::applyPlaylistToNextEnd(songs, videos, -1, true));
    EXPECT_EQ(videos[1]->duration, 40);
  }
}

TEST(EditorPlaylistsTest, AdjustStartContinuesTheVideo) {
  TPlayList videos;
  fillAlignList(videos, {{"/v/climb.mp4", 600, 0, 3600},
                         {"Pause.p", 120},
                         {"/v/climb.mp4", 3600, 0, 3600}});
  const auto a = TEditorPlaylists::adjustStart(videos, 2);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->startPos, 600);
  EXPECT_EQ(a->duration, 3000);
  EXPECT_TRUE(TEditorPlaylists::applyAdjustStart(videos, 9));  // beyond: the last entry
  EXPECT_EQ(videos[2]->startPos, 600);
  EXPECT_EQ(videos[2]->duration, 3000);
  // Continued already; a pause and a first entry have nothing to adjust.
  EXPECT_FALSE(TEditorPlaylists::adjustStart(videos, 2));
  EXPECT_FALSE(TEditorPlaylists::adjustStart(videos, 1));
  EXPECT_FALSE(TEditorPlaylists::adjustStart(videos, 0));
}

TEST(EditorPlaylistsTest, AdjustStartNeverPlaysPastTheFileOrLengthens) {
  TPlayList videos;
  // A short second entry keeps its length; one that would run past the end
  // of the file is cut to the rest, and a file used up gives 0.
  fillAlignList(videos, {{"/v/a.mp4", 600, 0, 3600},
                         {"/v/a.mp4", 1000, 0, 3600},
                         {"/v/b.mp4", 3500, 0, 3600},
                         {"/v/b.mp4", 500, 100, 3600}});
  EXPECT_EQ(TEditorPlaylists::adjustStart(videos, 1)->duration, 1000);
  EXPECT_EQ(TEditorPlaylists::adjustStart(videos, 3)->duration, 100);
  TPlayList used;
  fillAlignList(used, {{"/v/c.mp4", 3600, 0, 3600}, {"/v/c.mp4", 600, 0, 3600}});
  EXPECT_EQ(TEditorPlaylists::adjustStart(used, 1)->duration, 0);
}

namespace {

struct TAutoMusicProbe {
  bool ctrl = false;
  bool showVideos = true;
  int selectorShown = 0;
  std::vector<TAutoFillArgs> fills;
  std::vector<bool> answers;  // what each fill call returns
  std::vector<int> errors;
  TAutoMusicPorts ports() {
    TAutoMusicPorts p;
    p.ctrlHeld = [this] { return ctrl; };
    p.showVideosChecked = [this] { return showVideos; };
    p.showMediaSelector = [this] { ++selectorShown; };
    p.showError = [this](int code, const QString&) { errors.push_back(code); };
    p.fill = [this](TPlayList&, const TPlayList&, const TLegRefs&, const TAutoFillArgs& args,
                    std::mt19937&) {
      fills.push_back(args);
      const bool ok = answers.empty() ? true : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return ok;
    };
    return p;
  }
};

}  // namespace

TEST(EditorAutoMusicTest, ButtonOpensTheSelectorUnlessCtrlOrVideoPresent) {
  auto exercise = editorTestWorkout({{{{"a", 600}}}});
  TPlayList list1, list2, playFiles;
  std::mt19937 random(1);
  TAutoMusicProbe probe;
  TEditorAutoMusic music(probe.ports());
  EXPECT_EQ(music.run(true, *exercise, list1, &list2, playFiles, random),
            TAutoMusicOutcome::selectorShown);
  EXPECT_TRUE(probe.fills.empty());
  probe.ctrl = true;
  EXPECT_EQ(music.run(true, *exercise, list1, &list2, playFiles, random),
            TAutoMusicOutcome::filled);
  probe.ctrl = false;
  fillAlignList(list2, {{"/v/a.mp4", 600}});
  EXPECT_EQ(music.run(true, *exercise, list1, &list2, playFiles, random),
            TAutoMusicOutcome::filled);
  // An answer's call fills directly.
  list2.clear();
  EXPECT_EQ(music.run(false, *exercise, list1, &list2, playFiles, random),
            TAutoMusicOutcome::filled);
  EXPECT_EQ(probe.selectorShown, 1);
  EXPECT_EQ(probe.fills.size(), 3u);
}

TEST(EditorAutoMusicTest, LongWorkoutsAndSecondTries) {
  std::mt19937 random(1);
  TPlayList list1, playFiles;
  {
    // 2 h 10 min: long from the first try.
    auto exercise = editorTestWorkout({{{{"a", 7800}}}});
    TAutoMusicProbe probe;
    TEditorAutoMusic(probe.ports()).run(false, *exercise, list1, nullptr, playFiles, random);
    ASSERT_EQ(probe.fills.size(), 1u);
    EXPECT_TRUE(probe.fills[0].longWorkout);
  }
  {
    // A failed first try is repeated with the long rules.
    auto exercise = editorTestWorkout({{{{"a", 600}}}});
    exercise->filename = "/w/Sweet.sptx";
    TAutoMusicProbe probe;
    probe.answers = {false, true};
    EXPECT_EQ(TEditorAutoMusic(probe.ports()).run(false, *exercise, list1, nullptr, playFiles,
                                                  random),
              TAutoMusicOutcome::filled);
    ASSERT_EQ(probe.fills.size(), 2u);
    EXPECT_FALSE(probe.fills[0].longWorkout);
    EXPECT_TRUE(probe.fills[1].longWorkout);
    EXPECT_TRUE(exercise->containsAudio);
    EXPECT_EQ(exercise->playlist, "/w/Sweet.sptp");
  }
}

TEST(EditorAutoMusicTest, NoSongsPostsTheInformation) {
  // The real fill on an empty library finds nothing twice.
  auto exercise = editorTestWorkout({{{{"a", 600}}}});
  exercise->playlist = "/w/kept.sptp";
  TPlayList list1, playFiles;
  std::mt19937 random(1);
  TAutoMusicProbe probe;
  TAutoMusicPorts ports = probe.ports();
  ports.fill = nullptr;
  EXPECT_EQ(TEditorAutoMusic(ports).run(false, *exercise, list1, nullptr, playFiles, random),
            TAutoMusicOutcome::notEnoughSongs);
  EXPECT_EQ(probe.errors, std::vector<int>{2191});
  EXPECT_FALSE(exercise->containsAudio);
  EXPECT_EQ(exercise->playlist, "/w/kept.sptp");
}
