// The copy/move list and the processing of ticked rows: what is listed,
// the folder rows and their ticking, the workout with its playlist, the
// text files that travel with a song, and runs that fail part-way.

#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/storage_transfer.h"
#include "app/settings/storage/volume_provider.h"

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Runs whole copy, move and delete jobs between a data folder and a stick folder, both in a
// temporary directory. A click on a link cell of the location grid lists what the target lacks,
// ticks choose rows, and btStorageProcessMoveClick works through them, so the calls must come in
// that order. The two objects depend on each other: transfer is built on locations, and locations
// asks transfer to refresh its list through a port. Tests then compare the files on disk, the
// rebuilt list and the collected messages.
class StorageTransfer : public ::testing::Test {
protected:
  StorageTransfer() {
    base = dir.path() + "/";
    data = base + "data/Spindora/";
    stick = base + "stick/Spindora/";
    QDir().mkpath(data);
    QDir().mkpath(stick);
    storage.externalDevice1 = stick;
    TStorageLocationPorts lp;
    // The lambda reads transfer when it is called, and that pointer is still null here. Nothing
    // may trigger a refresh before transfer is built below, which is why tiStorageClick comes
    // last.
    lp.refreshFileList = [this] { transfer->refreshList(); };
    locations = std::make_unique<TStorageLocations>(storage, base + "install/", data, volumes, lp);
    TStorageTransferPorts p;
    p.showError = [this](const QString& text) { errors << text; };
    p.showInfo = [this](const QString& text) { infos << text; };
    p.language = [] { return QStringLiteral("English"); };
    transfer = std::make_unique<TStorageTransfer>(*locations, ops, p);
    locations->tiStorageClick();
  }
  void put(const QString& path, const QByteArray& bytes = "x") {
    // QFile does not create folders, so the parent path has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Column texts of every row, "|"-joined, for compact expectations.
  QStringList rows() const {
    QStringList out;
    for (int r = 0; r < transfer->grid.rowCount(); ++r)
      out << transfer->grid.cell(r, 1) + "|" + transfer->grid.cell(r, 2) + "|" +
                 transfer->grid.cell(r, 3);
    return out;
  }
  int rowOf(const QString& folder, const QString& name) const {
    for (int r = 0; r < transfer->grid.rowCount(); ++r)
      if (transfer->grid.cell(r, 1) == folder && transfer->grid.cell(r, 2) == name) return r;
    // Check for -1 before using the row, as a missing entry would otherwise be passed on as an
    // index.
    return -1;
  }

  QTemporaryDir dir;
  QString base, data, stick;
  TStorageStartSettings storage;
  TFakeVolumeProvider volumes;
  TSafeFileOps ops;
  std::unique_ptr<TStorageLocations> locations;
  std::unique_ptr<TStorageTransfer> transfer;
  QStringList errors, infos;
};

TEST_F(StorageTransfer, ListsWhatTheTargetLacksWithFolderRowsAndMergedWorkouts) {
  put(data + "downloads/exercises/Ride.sptp");
  put(data + "downloads/exercises/Ride.sptx");
  put(data + "downloads/exercises/Ride.en.txt");
  put(data + "downloads/media/03 - Song.mp3");
  put(data + "downloads/media/Song.sptf");
  put(data + "logs/Spindora.log");
  put(data + "myTrainings/t.sptt");
  put(data + "x.lang.english");
  put(data + "x.lang.deutsch");
  // Column 6 of row 1 links the standard path to the first alternative one, so this lists what can
  // go from data to stick.
  transfer->sgStorageCellButtonClick(6, 1);
  EXPECT_EQ(transfer->tag, "copy");
  EXPECT_TRUE(transfer->processEnabled);
  // Nine files give three file rows. The two Ride files merge into one, the text file and
  // Song.sptf travel with their main files without a row, and the log, the .sptt file and
  // x.lang.english are left out.
  EXPECT_EQ(rows(), QStringList({".|All|", "|x.lang|deutsch", "downloads/|downloads|",
                                 "downloads/exercises/|All in Dir|",
                                 "downloads/exercises/|Ride|sptx+sptp",
                                 "downloads/media/|All in Dir|", "downloads/media/|03 - Song|mp3"}));

  // Ticking "downloads/" ticks every row below it.
  transfer->sgStorageFilesCellCheckBoxClick(rowOf("downloads/", "downloads"));
  // Row 2 is "downloads/" itself. Row 1 lies outside that folder and must stay unticked, which
  // shows that the tick spreads downwards only.
  for (int r = 2; r < transfer->grid.rowCount(); ++r) EXPECT_TRUE(transfer->ticked(r)) << r;
  EXPECT_FALSE(transfer->ticked(1));

  const QStringList work = transfer->workList(TStorageTransfer::TMode::copy);
  // The work list holds full source paths and opens merged rows up again, so files without a row
  // of their own appear here.
  EXPECT_TRUE(work.contains(data + "downloads/exercises/Ride.sptx"));
  EXPECT_TRUE(work.contains(data + "downloads/exercises/Ride.en.txt"));
  EXPECT_TRUE(work.contains(data + "downloads/media/Song.sptf"));

  // False copies and true moves; the source files must therefore still exist after this run.
  transfer->btStorageProcessMoveClick(false);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(QFile::exists(stick + "downloads/exercises/Ride.sptx"));
  EXPECT_TRUE(QFile::exists(stick + "downloads/exercises/Ride.en.txt"));
  EXPECT_TRUE(QFile::exists(stick + "downloads/media/Song.sptf"));
  EXPECT_TRUE(QFile::exists(data + "downloads/media/03 - Song.mp3"));
  // The five are the two Ride files, Ride.en.txt, 03 - Song.mp3 and Song.sptf: companions count as
  // files although the list showed two rows for them.
  EXPECT_EQ(infos.value(0), "5 files copied.");
  // The refresh rebuilt the list: only the unticked file is left.
  EXPECT_EQ(rows(), QStringList({"|x.lang|deutsch"}));
}

TEST_F(StorageTransfer, SongTextFilesFollowTheNameWithoutItsTrackNumber) {
  put(data + "media/03 - Song.mp3");
  put(data + "media/Song.de.txt");
  put(data + "media/Song.en.txt");
  put(data + "media/Live - Song.mp3");
  put(data + "media/Live - Song.en.txt");
  transfer->sgStorageCellButtonClick(6, 1);
  // "03 - " is a track number and is dropped, so this song takes Song.de.txt and Song.en.txt.
  // "Live - " is no number and stays, otherwise both songs would claim the same text files.
  for (const char* name : {"03 - Song", "Live - Song"}) {
    const int row = rowOf("media/", name);
    ASSERT_GE(row, 0) << name;
    transfer->setTicked(row, true);
  }
  QStringList work = transfer->workList(TStorageTransfer::TMode::copy);
  // Sorting keeps the order in which the list is gathered out of the comparison.
  work.sort();
  EXPECT_EQ(work, QStringList({data + "media/03 - Song.mp3", data + "media/Live - Song.en.txt",
                               data + "media/Live - Song.mp3", data + "media/Song.de.txt",
                               data + "media/Song.en.txt"}));
}

TEST_F(StorageTransfer, OneFileHasNoDotRowAndASecondRunListsNothing) {
  put(data + "a.gpx");
  transfer->sgStorageCellButtonClick(6, 1);
  EXPECT_EQ(rows(), QStringList({"|a|gpx"}));
  transfer->setTicked(0, true);
  transfer->btStorageProcessMoveClick(true);
  EXPECT_TRUE(QFile::exists(stick + "a.gpx"));
  EXPECT_FALSE(QFile::exists(data + "a.gpx"));
  // The moved file is gone from data and present on the stick, so the refreshed list has nothing
  // to offer.
  EXPECT_EQ(transfer->grid.rowCount(), 0);
  // Back from the stick; the missing target is reported.
  storage.externalDevice2 = base + "gone/";
  transfer->sgStorageCellButtonClick(7, 2);
  EXPECT_TRUE(errors.isEmpty());  // no link without path 2 in the grid yet
  // The path was written into the settings directly, so its link cell stays empty until the grid
  // is rebuilt. After that the same click gets as far as the folder, which does not exist.
  locations->tiStorageClick();
  transfer->sgStorageCellButtonClick(7, 2);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], "Connect the following device first: " + base + "gone/");
}

// Faults at file k of n: the run stops there, nothing is overwritten, no
// partial file is left, every source is whole and the status says how far
// the run came.
TEST_F(StorageTransfer, FailedRunStopsAndLosesNothing) {
  struct Case {
    const char* name;
    bool move;
    TFileOpStep step;
    int error;
  };
  const Case cases[] = {{"copy, disk full at the third file", false, TFileOpStep::write, ENOSPC},
                        {"move across drives, disk full", true, TFileOpStep::write, ENOSPC},
                        {"move, permission denied", true, TFileOpStep::rename, EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round left a.mp4 and b.mp4 on the stick; kept there, they would drop out of the
    // next list and change the count.
    QDir(stick).removeRecursively();
    QDir().mkpath(stick);
    for (const char* n : {"a", "b", "c", "d"}) put(data + "m/" + n + ".mp4", QByteArray(5000, *n));
    // With d.mp4 already on the target, the list offers a, b and c, which is the 3 in the expected
    // status "2 of 3 files".
    put(stick + "m/d.mp4", "older");
    errors.clear();
    infos.clear();
    transfer->sgStorageCellButtonClick(6, 1);
    ASSERT_EQ(rows().value(0), ".|All|");
    transfer->sgStorageFilesCellCheckBoxClick(0);
    // Set just for the disk-full move. The permission case must fail in the move's own rename and
    // so must not be sent down the copying path.
    bool crossDevice = c.move && c.step != TFileOpStep::rename;
    ops.setFault([&](TFileOpStep step, const QString& path) {
      // A rename asked about a path in data is the move's own and gets EXDEV, so each file is
      // copied instead. The flag stays set, unlike a one-time fault, because several files are
      // moved.
      if (crossDevice && step == TFileOpStep::rename && path.startsWith(data)) return EXDEV;
      // Tying the fault to c.mp4 lets a and b finish first, so the run stops with two files done.
      return step == c.step && path.endsWith("/c.mp4") ? c.error : 0;
    });
    transfer->btStorageProcessMoveClick(c.move);
    // The hook refers to locals of this round, so it is removed before they go out of scope.
    ops.setFault({});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(c.move ? "Can´t move file " : "Can´t copy file "));
    EXPECT_TRUE(infos.isEmpty());
    EXPECT_EQ(locations->lStorage, QString(c.move ? "Move " : "Copy ") + "2 of 3 files");
    // Hidden files are listed too, so a partial c.mp4 under a temporary name would show here;
    // d.mp4 was there before the run.
    EXPECT_EQ(QDir(stick + "m").entryList(QDir::Files | QDir::Hidden),
              QStringList({"a.mp4", "b.mp4", "d.mp4"}));
    QFile kept(stick + "m/d.mp4");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "older");
    EXPECT_TRUE(QFile::exists(data + "m/c.mp4"));
    QDir(data + "m").removeRecursively();
  }
}

TEST_F(StorageTransfer, DeleteTakesCompanionsUnlessAnotherFileSharesThem) {
  put(data + "media/Song.mp3");
  put(data + "media/Song.en.txt");
  put(data + "media/Other.mp3");
  put(data + "media/Other.mp4");
  put(data + "media/Other.en.txt");
  const QString out = QDir(base).absoluteFilePath("outside.mp3");
  put(out);
  // No link is clicked here, so the tag is set by hand. With "delete" the button removes the
  // ticked files, and its false argument does not mean copy.
  transfer->tag = "delete";
  transfer->showCleanUpList({"", "Directory", "File", "Type", "Size", "Reason", "Filename"},
                            {{{"", "", "Song", "mp3", "", "not used", data + "media/Song.mp3"}, true},
                             {{"", "", "Other", "mp3", "", "not used", data + "media/Other.mp3"}, true},
                             {{"", "", "outside", "mp3", "", "not used", out}, true}});
  // Rows 0 and 1 are Song and Other; the outside file in row 2 is left for the second part.
  for (int r = 0; r < 2; ++r) transfer->setTicked(r, true);
  transfer->btStorageProcessMoveClick(false);
  EXPECT_FALSE(QFile::exists(data + "media/Song.mp3"));
  EXPECT_FALSE(QFile::exists(data + "media/Song.en.txt"));
  EXPECT_FALSE(QFile::exists(data + "media/Other.mp3"));
  // Other.mp4 is still there and shares this text file, so it must stay. Song.en.txt had no other
  // user and went with its song.
  EXPECT_TRUE(QFile::exists(data + "media/Other.en.txt"));
  // Song.mp3, Song.en.txt and Other.mp3 make three, so a deleted companion is counted as well.
  EXPECT_EQ(infos.value(0), "3 files deleted.");

  // A file outside the locations is refused with an error.
  transfer->showCleanUpList({"", "Directory", "File", "Type", "Size", "Reason", "Filename"},
                            {{{"", "", "outside", "mp3", "", "not used", out}, true}});
  transfer->setTicked(0, true);
  transfer->btStorageProcessMoveClick(false);
  // The file lies directly in base, beside the data and stick folders and not in either, so
  // ticking it is not enough to get it deleted.
  EXPECT_TRUE(QFile::exists(out));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can´t delete file " + out));
}

}  // namespace
