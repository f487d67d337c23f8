// A video picked in the media selector: playlist 2 holds it alone, and a
// video from the content host is fetched with the durations list.
#include "app/editor/media_selector_pick.h"

#include "model/workout/exercise.h"
#include "online/cloud/content/download_exercise.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TDownloadExercise> videoDownloadEntry() {
  auto entry = std::make_unique<TDownloadExercise>();
  entry->code = "video";
  for (const char* name : {"/d/media/freeMedia/a.mp4", "/d/media/freeMedia/freeMedia.sptf",
                           "/d/media/freeMedia/b.mp4"}) {
    auto file = std::make_unique<TNecessaryFile>();
    file->filename = name;
    entry->necessaryFileList.add(std::move(file));
  }
  return entry;
}

}  // namespace

TEST(MediaSelectorPickTest, PickFillsPlaylistTwoAndFetchesTwoFiles) {
  TExercise exercise;
  exercise.filename = "/w/Climb.sptx";
  TPlayList list2;
  list2.add(std::make_unique<TPlayEntry>());
  TMediaSelectorPick::choose(exercise, list2,
                             TMediaSelectorPick::entryOf("/d/media/freeMedia/b.mp4|3600", 1800));
  ASSERT_EQ(list2.count(), 1);
  EXPECT_EQ(list2[0]->filename, "/d/media/freeMedia/b.mp4");
  EXPECT_EQ(list2[0]->maxDuration, 3600);
  EXPECT_EQ(list2[0]->duration, 1800);
  EXPECT_EQ(list2[0]->startPos, 0);
  EXPECT_TRUE(exercise.containsVideo);
  EXPECT_EQ(exercise.playlist, "/w/Climb.sptp");
  // Without a length the workout's is taken.
  EXPECT_EQ(TMediaSelectorPick::entryOf("/v/x.mp4", 1800)->maxDuration, 1800);

  const auto entry = videoDownloadEntry();
  QString error;
  const auto fetch = TMediaSelectorPick::downloadFor(entry.get(), "2", error);
  ASSERT_TRUE(fetch);
  ASSERT_EQ(fetch->count(), 2);
  EXPECT_EQ((*fetch)[0].filename, "/d/media/freeMedia/freeMedia.sptf");
  EXPECT_EQ((*fetch)[1].filename, "/d/media/freeMedia/b.mp4");
  EXPECT_TRUE(error.isEmpty());
}

TEST(MediaSelectorPickTest, LocalOrUnknownVideosFetchNothing) {
  const auto entry = videoDownloadEntry();
  struct Case {
    const TDownloadExercise* entry;
    const char* kind;
    bool error;
  };
  const Case cases[] = {
      {entry.get(), "P", false},  // present here: played without a download
      {nullptr, "1", true},       // no download entry "video"
      {entry.get(), "3", true},   // index beyond the entry's files
      {entry.get(), "-1", true},
      {entry.get(), "x", true},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(TMediaSelectorPick::downloadFor(c.entry, c.kind, error)) << c.kind;
    EXPECT_EQ(!error.isEmpty(), c.error) << c.kind;
  }
}

// The catalogue's videos as selector rows: only videos long enough for the
// workout, sorted by their name, and column 5 still names the file's place
// in the entry's own list, so a pick of any row fetches the video it shows.
TEST(MediaSelectorPickTest, DownloadRowsAreSortedButPickTheFileTheyShow) {
  TDownloadExercise entry;
  entry.code = "video";
  struct TFile {
    const char* name;
    int seconds;
    const char* info;
    qint64 size;
  };
  const TFile files[] = {{"/d/downloads/media/freeMedia/freeMedia.sptf", -1, "", 100},
                         {"/d/downloads/media/freeMedia/Zurich.mp4", 3600, "", 2048000},
                         {"/d/downloads/media/Alps/climb.mp4", 2400, "Alpine climb", -1},
                         {"/d/downloads/media/Alps/short.mp4", 600, "", 10},
                         {"/d/downloads/media/Alps/unknown.mp4", -1, "", 10}};
  for (const TFile& f : files) {
    auto file = std::make_unique<TNecessaryFile>();
    file->filename = f.name;
    file->duration = f.seconds;
    file->info = f.info;
    file->filesize = f.size;
    entry.necessaryFileList.add(std::move(file));
  }
  const auto rows = TMediaSelectorPick::downloadVideos(&entry, 1800);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "Alpine climb");
  EXPECT_EQ(rows[0][4], "Download");
  EXPECT_EQ(rows[0][5], "2");
  EXPECT_EQ(rows[0][6], "/d/downloads/media/Alps/climb.mp4|2400");
  EXPECT_TRUE(rows[0][3].isEmpty());  // size unknown
  EXPECT_EQ(rows[1][5], "1");
  EXPECT_FALSE(rows[1][3].isEmpty());
  EXPECT_FALSE(rows[1][1].isEmpty());  // the group from the file's folder
  for (const QStringList& row : rows) {
    ASSERT_EQ(row.size(), 7);
    QString error;
    const auto fetch = TMediaSelectorPick::downloadFor(&entry, row[5], error);
    ASSERT_TRUE(fetch) << error.toStdString();
    EXPECT_EQ((*fetch)[1].filename + "|" + QString::number((*fetch)[1].duration), row[6]);
  }
  // The catalogue's text wins over the list's own.
  const auto named = TMediaSelectorPick::downloadVideos(&entry, 1800, [](const QString& file) {
    return file.endsWith("Zurich.mp4") ? QString("City ride") : QString();
  });
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[1][0], "City ride");
  EXPECT_TRUE(TMediaSelectorPick::downloadVideos(nullptr, 1800).empty());
}
