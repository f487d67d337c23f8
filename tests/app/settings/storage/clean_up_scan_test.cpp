// The clean-up scan on a small tree of the three locations: what counts as
// used, which copy of a duplicate is offered, missing playlists, the files
// the program keeps for itself, and the progress lines.

#include "app/settings/storage/clean_up_scan.h"
#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_transfer.h"
#include "app/settings/storage/volume_provider.h"
#include "foundation/file_utils.h"
#include "online/cloud/content/file_usage_list.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

namespace {

// Sets up three program folders inside a temporary directory: the data folder and two alternative
// paths. The scan writes its findings into the transfer's grid and its progress into the
// locations' status text, so the tests read results from those two objects.
class CleanUpScan : public ::testing::Test {
protected:
  CleanUpScan() {
    base = dir.path() + "/";
    data = base + "data/Spindora/";
    ext1 = base + "f/Spindora/";
    ext2 = base + "g/Spindora/";
    // The folders must exist from the start, because a location whose folder is missing counts as
    // a device that is not connected.
    for (const QString& f : {data, ext1, ext2}) QDir().mkpath(f);
    storage.externalDevice1 = ext1;
    storage.externalDevice2 = ext2;
    locations = std::make_unique<TStorageLocations>(storage, base + "install/", data, volumes,
                                                    TStorageLocationPorts{});
    TStorageTransferPorts tp;
    tp.showError = [this](const QString& text) { errors << text; };
    transfer = std::make_unique<TStorageTransfer>(*locations, ops, tp);
    TCleanUpPorts p;
    p.workouts = [this] { return workouts; };
    // A playlist that was not registered gives nullopt, which is different from a known playlist
    // with no entries.
    p.playlistEntries = [this](const QString& file) -> std::optional<QStringList> {
      const auto it = playlists.find(file);
      if (it == playlists.end()) return std::nullopt;
      return it->second;
    };
    p.libraryBuilt = [this] { return built; };
    p.showError = [this](const QString& text) { errors << text; };
    p.processMessages = [this] {
      // Records the status text only when it differs from the last one, so repeated calls with the
      // same text leave one line.
      if (progress.isEmpty() || progress.last() != locations->lStorage) progress << locations->lStorage;
    };
    scan = std::make_unique<TCleanUpScan>(*locations, *transfer, p);
  }
  // Creates missing parent folders first. The same four bytes go into every file, so copies agree
  // in size and content. It returns void because ASSERT_TRUE leaves the function with a plain
  // return.
  void put(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
  }
  // "placeholder folder|file|type|reason|box" per row.
  QStringList rows() const {
    QStringList out;
    const TGridModel& g = transfer->grid;
    // A picture in column 0 stands for the tick box, so a row without one cannot be ticked for
    // deletion.
    for (int r = 0; r < g.rowCount(); ++r)
      out << g.cell(r, 1) + g.cell(r, 2) + "." + g.cell(r, 3) + "|" + g.cell(r, 5) +
                 (g.picture(r, 0).isEmpty() ? "" : "|box");
    return out;
  }

  QTemporaryDir dir;
  QString base, data, ext1, ext2;
  TStorageStartSettings storage;
  TFakeVolumeProvider volumes;
  TSafeFileOps ops;
  std::unique_ptr<TStorageLocations> locations;
  std::unique_ptr<TStorageTransfer> transfer;
  std::unique_ptr<TCleanUpScan> scan;
  QVector<TCleanUpWorkout> workouts;
  std::map<QString, QStringList> playlists;
  QStringList errors, progress;
  // True by default so that scans run; one test clears it to see the refusal.
  bool built = true;
};

TEST_F(CleanUpScan, ListsUnusedDuplicateAndMissingFiles) {
  const QString media = "downloads/media/";
  // A song in two playlists of two workouts: used; its copy on path 1 is surplus.
  put(data + media + "Song.mp3");
  put(ext1 + media + "Song.mp3");
  // Copies on both alternative paths only: the one on path 2 goes.
  put(ext1 + media + "Other.mp3");
  put(ext2 + media + "Other.mp3");
  put(data + "downloads/exercises/A.sptp");
  put(data + "downloads/exercises/B.sptp");
  // The entry says song.MP3 while the disk holds Song.mp3, and the file must still count as used.
  // The entry pause.p names no stored file and must not appear as missing.
  playlists[data + "downloads/exercises/A.sptp"] = {data + media + "song.MP3", "pause.p"};
  playlists[data + "downloads/exercises/B.sptp"] = {data + media + "Song.mp3", ext1 + media + "Other.mp3"};
  // C has neither a registered playlist nor a file on disk, so its playlist is the one missing
  // entry, reported with the workout that needs it.
  workouts = {{data + "downloads/exercises/A.sptx", "", data + "downloads/exercises/A.sptp", {}},
              {data + "downloads/exercises/B.sptx", "", data + "downloads/exercises/B.sptp", {}},
              {data + "downloads/exercises/C.sptx", "", data + "downloads/exercises/C.sptp", {}}};
  // Never listed: texts and routes in capitals, trainings, journals, logs,
  // the program's own files.
  for (const char* kept : {"downloads/media/Song.EN.TXT", "downloads/exercises/R.GPX",
                           "myTrainings/2024.sptt", "myTrainings/ride.fit", "logs/x.zip",
                           "a.tmp", "b.crash", "c.sprp", "d.bak2", "LogFiles_1.zip", "plan.spll",
                           "import/x.mp3", "styles/dark.png", "metronome/tick.wav",
                           "SpindoraCloud.sqlite", "SpindoraCloud.sqlite-wal"})
    put(data + kept);
  put(data + "stray.mp3");

  scan->btStorageCleanUpClick();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  // The scan reuses the transfer's grid and switches it from moving to deleting, so the tag, the
  // button text and the hidden move control have to change together.
  EXPECT_EQ(transfer->tag, "delete");
  EXPECT_EQ(transfer->processText, "Delete");
  EXPECT_FALSE(transfer->moveVisible);
  EXPECT_EQ(rows(), QStringList({"{appRef}/stray.mp3|not used|box",
                                 "{appRef}/downloads/exercises/C.sptp|not found (" + data +
                                     "downloads/exercises/C.sptx)",
                                 "{ext2}/downloads/media/Other.mp3|duplicate|box",
                                 "{ext1}/downloads/media/Song.mp3|duplicate|box"}));
  // The four rows split into one unused file, two duplicates in the middle figure and one missing
  // playlist.
  EXPECT_EQ(locations->lStorage, "4 entries (1/2/1)");
}

TEST_F(CleanUpScan, OnlyDownloadsAndRefusalBeforeTheLibrary) {
  put(data + "stray.mp3");
  put(data + "downloads/media/lost.mp3");
  TFileUsageList usage;
  TFileInfoList files;
  // With the last argument true only the downloads folder is searched, so stray.mp3 one level
  // above is left out.
  scan->collectFileUsage(usage, files, true);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->name, "lost.mp3");

  built = false;
  scan->btStorageCleanUpClick();
  // The refusal reports one error and leaves both the grid and the tag as they were, so nothing is
  // offered for deletion.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(transfer->grid.rowCount(), 0);
  EXPECT_NE(transfer->tag, "delete");

  // A media location on a missing device stops the scan at once.
  built = true;
  errors.clear();
  // The setting is changed after the locations were built and still takes effect, so it is read at
  // the time of the scan. The value 2 selects the second alternative path, which is removed next.
  storage.downloadDeviceM = 2;
  QDir(ext2).removeRecursively();
  scan->btStorageCleanUpClick();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], "Connect the following device first: " + ext2);
}

TEST_F(CleanUpScan, ProgressEveryTenthRow) {
  // Padding to two digits makes the names sort in number order, so 00.mp3 is the first row. Twelve
  // unused files and three missing playlists give the total of 15.
  for (int i = 0; i < 12; ++i) put(data + QString("m/%1.mp3").arg(i, 2, 10, QChar('0')));
  for (const char* w : {"X", "Y", "Z"})
    workouts.append({data + w + ".sptx", "", data + w + ".sptp", {}});
  scan->btStorageCleanUpClick();
  // Of the rows 0 to 14, only 0 and 10 are multiples of ten.
  EXPECT_TRUE(progress.contains("Process 0 of 15"));
  EXPECT_TRUE(progress.contains("Process 10 of 15"));
  EXPECT_EQ(transfer->grid.rowCount(), 15);

  // Deleting a ticked row of the clean-up list ticks only that row.
  transfer->sgStorageFilesCellCheckBoxClick(0);
  EXPECT_TRUE(transfer->ticked(0));
  EXPECT_FALSE(transfer->ticked(1));
  // With the tag on delete this removes the ticked files only: 00.mp3 goes and the unticked 01.mp3
  // stays.
  transfer->btStorageProcessMoveClick(false);
  EXPECT_FALSE(QFile::exists(data + "m/00.mp3"));
  EXPECT_TRUE(QFile::exists(data + "m/01.mp3"));
}

}  // namespace
