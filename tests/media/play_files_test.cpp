// The play-files library: the scan of a fixture tree, the known-media file,
// the folder duration lists, the measuring worker's batches and the grid's
// filters.

#include "media/play_files.h"

#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Creates missing parent folders first, since opening a file for writing does not make them. The
// QFile closes when the helper ends, so the bytes are on disk before a scan starts. ASSERT_TRUE
// needs a void function, and a failure leaves this helper without ending the calling test.
void touchPlayFile(const QString& path, const QByteArray& content = "x") {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// Shortens each row's path to its last folder and file name and sorts the result, so expectations
// depend neither on the temporary directory nor on the order of the scan. A file directly in the
// media folder comes out as "media/Song.mp3".
QStringList playFileNames(const TPlayFilesLibrary& library) {
  QStringList names;
  for (const TPlayFileRow& row : library.rows)
    names.append(QDir(QFileInfo(row.cells[TPlayFileRow::filename]).path()).dirName() + "/" +
                 QFileInfo(row.cells[TPlayFileRow::filename]).fileName());
  names.sort();
  return names;
}

}  // namespace

// The ports capture the fixture itself, so they read root and settings at the moment of each call.
// A test may therefore change either after SetUp, but replaces a port before it builds its
// library.
class PlayFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The trailing slash matters: paths below root and media are joined by plain concatenation.
    root = dir.path() + "/";
    media = root + "downloads/media/";
    settings.programDataDirectory = root;
    ports.settings = [this] { return settings; };
    ports.knownMediaFile = [this] { return root + "Spindora.sptf"; };
    ports.measure = [this](const QString& file) {
      // Measuring runs on the library's worker while the test goes on, so the list is changed
      // under the lock. Tests read it without the lock, after the worker has finished.
      std::lock_guard<std::mutex> lock(measuredLock);
      measured.append(file);
      return measureResult;
    };
    ports.showError = [this](const QString& text) { errors.append(text); };
  }
  // Waits for the worker to end and then runs the calls still queued for the main thread. Without
  // the second step the last durations might not have reached the rows when a test looks at them.
  void waitForWorker(TPlayFilesLibrary& library) {
    ASSERT_TRUE(TMainThread::waitFor([&library] { return !library.measuring(); }));
    TMainThread::checkSynchronize();
  }
  // Counts the writes of the known-media file by their log lines. The log grows through the whole
  // test, so a test interested in one step compares with a count taken before it.
  int knownFileWrites() const {
    int writes = 0;
    for (const QString& line : log.messages())
      if (line.contains("(written)")) ++writes;
    return writes;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  LogCapture log;
  QTemporaryDir dir;
  QString root, media;
  TPlayFilesSettings settings;
  TPlayFilesPorts ports;
  std::mutex measuredLock;
  QStringList measured;
  QStringList errors;
  // Has a fraction on purpose for the tests: files and cells hold whole seconds, so 200.4 appears
  // as "|200" and as 03:20.
  double measureResult = 200.4;
};

// Covers both roots at once, the user's own folder and the downloads. The sport filter touches
// videos alone: Run/Forest.mp4 goes for a Road rider while Run/Runner.mp3 from the same folder
// stays.
TEST_F(PlayFilesTest, ScanGroupsFiltersSportsAndListsMetronomeTracksApart) {
  settings.myMediaDirectory = root + "mine";
  touchPlayFile(root + "mine/Rock/Song.mp3");
  touchPlayFile(root + "mine/Top.wav");
  touchPlayFile(media + "Road/RoadRide.mp4");
  touchPlayFile(media + "Kayak/Lake.mp4");
  touchPlayFile(media + "Climb/Alps.mp4");
  touchPlayFile(media + "Run/Forest.mp4");
  touchPlayFile(media + "Run/Runner.mp3");
  touchPlayFile(media + "Road/View.jpg");
  // This track is in none of the expected lists below; it shows through hasMetronomeFiles instead.
  touchPlayFile(media + "beats/120-bpm-Spindora.mp3");

  struct TCase {
    QString sport;
    QStringList expected;
  };
  // An unmatched sport such as "swim" loses all four videos, "Road" keeps those of Road and Climb,
  // and an empty sport filters nothing, so Kayak and Run appear too.
  const TCase cases[] = {
      {"swim", {"Road/View.jpg", "Rock/Song.mp3", "Run/Runner.mp3", "mine/Top.wav"}},
      {"Road",
       {"Climb/Alps.mp4", "Road/RoadRide.mp4", "Road/View.jpg", "Rock/Song.mp3",
        "Run/Runner.mp3", "mine/Top.wav"}},
      {"", {"Climb/Alps.mp4", "Kayak/Lake.mp4", "Road/RoadRide.mp4", "Road/View.jpg",
            "Rock/Song.mp3", "Run/Forest.mp4", "Run/Runner.mp3", "mine/Top.wav"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sport.toStdString());
    settings.riderType = c.sport;
    TPlayFilesLibrary library(ports);
    library.readPlayFiles();
    EXPECT_EQ(playFileNames(library), c.expected);
    EXPECT_TRUE(library.hasMetronomeFiles);
    // Rows and playfileList run in parallel: the same index means the same file in both, which the
    // duration checks below depend on.
    EXPECT_EQ(library.playfileList.count(), int(library.rows.size()));
    // Reading starts the measuring in the background, so it is stopped before the next case
    // changes the settings.
    library.cancelMeasuring();
  }

  // Without a sport no video is dropped, so the groups of all folders can be checked.
  settings.riderType.clear();
  TPlayFilesLibrary library(ports);
  library.readPlayFiles();
  library.cancelMeasuring();
  QStringList groups;
  for (const TPlayFileRow& row : library.rows) {
    groups.append(row.cells[TPlayFileRow::group]);
    if (row.cells[TPlayFileRow::type] == "jpg") {
      EXPECT_TRUE(row.cells[TPlayFileRow::duration].isEmpty());
      // The index comes from the row's address within the vector, so the loop variable has to stay
      // a reference; a copy would give a meaningless distance. A picture has an empty cell and -1
      // in its entry.
      EXPECT_EQ(library.playfileList[int(&row - library.rows.data())]->duration, -1);
    }
  }
  // Files of the user's own folder get "My" plus the subfolder: mine/Rock gives "MyRock", and
  // Top.wav directly in mine gives plain "My". Download folders keep their bare name.
  EXPECT_TRUE(groups.contains("MyRock"));
  EXPECT_TRUE(groups.contains("My"));
  EXPECT_TRUE(groups.contains("Road"));
}

// The user's folder may lie inside the downloads media, be that folder, or contain it. In each
// case both files must appear once and as downloads, without a "My" group.
TEST_F(PlayFilesTest, ReadingTwiceListsTheSameFilesAndInsideFoldersReadOnlyDownloads) {
  touchPlayFile(media + "Song.mp3");
  touchPlayFile(media + "own/Other.mp3");
  for (const QString& mine : {media + "own", media, root + "downloads"}) {
    SCOPED_TRACE(mine.toStdString());
    settings.myMediaDirectory = mine;
    TPlayFilesLibrary library(ports);
    library.readPlayFiles();
    const QStringList first = playFileNames(library);
    // The second read comes while the first one's measuring may still be running, and it must
    // replace the rows rather than append to them.
    library.readPlayFiles();
    library.cancelMeasuring();
    EXPECT_EQ(playFileNames(library), first);
    EXPECT_EQ(first, QStringList({"media/Song.mp3", "own/Other.mp3"}));
    for (const TPlayFileRow& row : library.rows)
      EXPECT_FALSE(row.cells[TPlayFileRow::group].startsWith("My"));
  }
}

TEST_F(PlayFilesTest, OnlyTheLastReadCopiesTheVideoCatalogueIntoTheWholeList) {
  settings.myMediaDirectory = root + "mine";
  touchPlayFile(root + "mine/Own.mp4");
  touchPlayFile(media + "Hill.mp4");
  QVector<int> listed;
  // Noting the list size at each call checks two things with one vector: how often the port was
  // called and how many files were already listed by then.
  ports.addVideoInfoToAll = [&listed](TPlayList& list) { listed.append(list.count()); };
  TPlayFilesLibrary library(ports);
  library.readPlayFiles();
  library.cancelMeasuring();
  // The user's folder is read first, without the catalogue; the downloads
  // read hands over both folders' files once.
  EXPECT_EQ(listed, QVector<int>({2}));
  EXPECT_TRUE(log.messages().contains("add VideoInfoToAll"));
}

// In folder a the name Ride.mp4 is free, so the file is renamed on disk as well as in the list. In
// folder b it is taken, and both files stay.
TEST_F(PlayFilesTest, H265VideosAreRenamedUnlessTheNameIsTaken) {
  // The contents differ so that the check at the end can tell whether the existing Ride.mp4 was
  // overwritten.
  touchPlayFile(media + "a/Ride_H265.mp4", "new");
  touchPlayFile(media + "b/Ride_H265.mp4", "h265");
  touchPlayFile(media + "b/Ride.mp4", "old");
  TPlayFilesLibrary library(ports);
  library.readPlayFiles();
  library.cancelMeasuring();
  EXPECT_EQ(playFileNames(library),
            QStringList({"a/Ride.mp4", "b/Ride.mp4", "b/Ride_H265.mp4"}));
  EXPECT_FALSE(QFile::exists(media + "a/Ride_H265.mp4"));
  QFile kept(media + "b/Ride.mp4");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "old");
}

// Durations come from three places here: the folder list gives Song.mp3, the known file gives
// Known.mp3, and Broken.mp3 is left for the worker, because "abc" in its folder line is no number.
TEST_F(PlayFilesTest, FolderListsAndTheKnownFileGiveDurationsWithoutMeasuring) {
  touchPlayFile(media + "folder/Song.mp3");
  touchPlayFile(media + "folder/Known.mp3");
  touchPlayFile(media + "folder/Broken.mp3");
  TFileUtils::writeFile2(media + "freeMedia.sptf",
                         {"xxfolder\\Song.mp3|200", "", "no bar", "xxfolder\\Broken.mp3|abc"});
  // The known file stores paths with native separators, so the expected key is built in the same
  // form.
  const QString known = QDir::toNativeSeparators(media + "folder/Known.mp3");
  // One line of the four is usable. A duration that is no number, an empty path and a duration of
  // zero are all dropped, which the size of known.files confirms.
  TFileUtils::writeFile2(root + "Spindora.sptf", {known + "|95", "garbage|x1", "|", "a|0"});
  // A negative result means that the file could not be measured.
  measureResult = -1;
  TPlayFilesLibrary library(ports);
  library.readKnownMediaFiles();
  EXPECT_EQ(library.known.files, QStringList({known}));
  // Comes after readKnownMediaFiles, so that Known.mp3 already has its duration and is not sent to
  // the worker.
  library.readPlayFiles();
  waitForWorker(library);
  ASSERT_EQ(library.rows.size(), 3u);
  QMap<QString, QString> shown;
  for (const TPlayFileRow& row : library.rows)
    shown[QFileInfo(row.cells[TPlayFileRow::filename]).fileName()] =
        row.cells[TPlayFileRow::duration];
  EXPECT_EQ(shown["Song.mp3"], "03:20");
  EXPECT_EQ(shown["Known.mp3"], "01:35");
  // Not measurable: "Unlimited", and it stays unknown.
  EXPECT_EQ(shown["Broken.mp3"], "Unlimited");
  // Just Broken.mp3 reached the worker, and its failure adds no entry to the known list. Song.mp3
  // is not copied there either, yet the lookup below finds its 200 seconds through the folder
  // list.
  EXPECT_EQ(measured.size(), 1);
  EXPECT_EQ(library.known.files, QStringList({known}));
  EXPECT_EQ(library.getKnownMediaFileDuration(media + "folder/Song.mp3"), 200);
}

// A write follows every ten measured files and one more takes the remainder: 10 files give one
// write, 11 give 10 + 1 and so two, and 3 give a single write at the end.
TEST_F(PlayFilesTest, MeasuredDurationsAreWrittenInBatchesOfTen) {
  struct TCase {
    int files;
    int writes;
  };
  for (const TCase c : {TCase{10, 1}, TCase{11, 2}, TCase{3, 1}}) {
    SCOPED_TRACE(c.files);
    // Each case has its own tree, and the ports follow the reassigned root. The library is
    // declared later in the loop body, so it is destroyed before the tree is removed.
    QTemporaryDir tree;
    root = tree.path() + "/";
    settings.programDataDirectory = root;
    for (int i = 0; i < c.files; ++i)
      touchPlayFile(root + "downloads/media/Song" + QString::number(i) + ".mp3");
    // Writes of the earlier cases are still in the log and must be subtracted.
    const int before = knownFileWrites();
    TPlayFilesLibrary library(ports);
    library.readPlayFiles();
    waitForWorker(library);
    EXPECT_EQ(knownFileWrites() - before, c.writes);
    const QStringList lines = TFileUtils::readFileUTF8(root + "Spindora.sptf");
    EXPECT_EQ(lines.size(), c.files);
    EXPECT_TRUE(lines.value(0).endsWith("|200"));
    for (const TPlayFileRow& row : library.rows)
      EXPECT_EQ(row.cells[TPlayFileRow::duration], "03:20");
    EXPECT_TRUE(library.waiting.empty());
  }
}

// An empty list still has to be written, otherwise cleared entries would return with the next
// read. The former content moves to the .bak file.
TEST_F(PlayFilesTest, ClearedKnownListWritesAnEmptyFileAndKeepsABackup) {
  TFileUtils::writeFile2(root + "Spindora.sptf", {"/m/a.mp3|12"});
  TPlayFilesLibrary library(ports);
  library.readKnownMediaFiles();
  library.known.clear();
  library.writeKnownMediaFiles();
  EXPECT_TRUE(TFileUtils::readFileUTF8(root + "Spindora.sptf").isEmpty());
  EXPECT_EQ(TFileUtils::readFileUTF8(root + "Spindora.sptf.bak"), QStringList({"/m/a.mp3|12"}));
}

// How far the worker gets before the cancel depends on timing, so the test expects no fixed number
// of writes. It records the state right after cancelling and demands that nothing changes from
// there.
TEST_F(PlayFilesTest, CancelledMeasuringAppliesAndWritesNothingMore) {
  // Thirty files make three batches of ten, which gives a batch the chance to be queued before the
  // cancel.
  for (int i = 0; i < 30; ++i) touchPlayFile(media + "Song" + QString::number(i) + ".mp3");
  TPlayFilesLibrary library(ports);
  library.readPlayFiles();
  library.cancelMeasuring();
  const bool existed = QFile::exists(root + "Spindora.sptf");
  const int writes = knownFileWrites();
  // Batches handed over before the cancel are dropped.
  TMainThread::checkSynchronize();
  EXPECT_EQ(knownFileWrites(), writes);
  EXPECT_EQ(QFile::exists(root + "Spindora.sptf"), existed);
}

// Bands are five wide above the first, which takes in 40 as well: 40 to 45, then 46 to 50, up to
// 121 to 125. The lower bound is padded to three digits, so "040-45" sorts before "116-120" as
// text.
TEST(PlayFilesFiltersTest, BpmBandsAndConditions) {
  struct TBand {
    QString bpm, band;
  };
  for (const TBand& c : {TBand{"40", "040-45"}, TBand{"39", "<40"}, TBand{"125", "121-125"},
                         TBand{"126", ">125"}, TBand{"", "-"}, TBand{"47", "046-50"},
                         TBand{"120", "116-120"}})
    EXPECT_EQ(TPlayFilesFilters::bpmBand(c.bpm), c.band) << c.bpm.toStdString();
  // 40 and 44 fall into the same band and give one entry. The padding is gone in the values
  // offered to the user.
  EXPECT_EQ(TPlayFilesFilters::bpmValues({"40", "", "126", "39", "44"}),
            QStringList({"(All)", "-", "40-45", "<40", ">125"}));

  // Both bounds are exclusive, so 40 to 45 becomes above 39 and below 46. The trailing ">" in
  // "<40&>" keeps out empty cells, and a lone "=" matches nothing but them.
  EXPECT_EQ(TPlayFilesFilters::condition(TPlayFileRow::bpm, "40-45"), ">39&<46");
  EXPECT_EQ(TPlayFilesFilters::condition(TPlayFileRow::bpm, "<40"), "<40&>");
  EXPECT_EQ(TPlayFilesFilters::condition(TPlayFileRow::bpm, "-"), "=");
  EXPECT_EQ(TPlayFilesFilters::condition(TPlayFileRow::name, "Rock"), "Rock*");
  EXPECT_EQ(TPlayFilesFilters::condition(TPlayFileRow::group, "*"), "");

  struct TPass {
    QString cell, condition;
    bool passes;
  };
  // The edges matter here: 46 fails "<46", and an empty cell fails each numeric condition. Text
  // conditions match the beginning without regard to case, so "rock anthem" passes "Rock*".
  for (const TPass& c : {TPass{"40", ">39&<46", true}, TPass{"46", ">39&<46", false},
                         TPass{"", ">39&<46", false}, TPass{"", "=", true},
                         TPass{"90", "=", false}, TPass{"", "<40&>", false},
                         TPass{"30", "<40&>", true}, TPass{"130", ">125", true},
                         TPass{"rock anthem", "Rock*", true}})
    EXPECT_EQ(TPlayFilesFilters::passes(c.cell, c.condition), c.passes)
        << c.cell.toStdString() << " " << c.condition.toStdString();
}

// A\B\C offers A, A\B and A\B\C, so a filter can be set at any depth. Names are cut at the hyphen:
// "Band-Song" gives "Band", while "Solo" has none and stays whole.
TEST(PlayFilesFiltersTest, GroupValuesGiveEveryLeadingPart) {
  std::vector<TPlayFileRow> rows(2);
  rows[0].cells[TPlayFileRow::group] = "A\\B\\C";
  rows[1].cells[TPlayFileRow::group] = "MyRock";
  rows[0].cells[TPlayFileRow::name] = "Band-Song";
  rows[1].cells[TPlayFileRow::name] = "Solo";
  EXPECT_EQ(TPlayFilesFilters::groupValues(rows),
            QStringList({"(All)", "A", "A\\B", "A\\B\\C", "MyRock"}));
  EXPECT_EQ(TPlayFilesFilters::nameValues(rows), QStringList({"(All)", "Band", "Solo"}));
}

// Ctrl + Play measures every play file again on the worker, first row to
// last: a known duration is replaced, a new one added, a picture never
// measured, and a file that cannot be measured now keeps its duration. The
// rows are reported as they come and the end once.
TEST_F(PlayFilesTest, MeasuringEveryFileReplacesAddsAndKeepsWhatFails) {
  touchPlayFile(media + "A.mp3");
  touchPlayFile(media + "B.mp4");
  touchPlayFile(media + "C.png");
  touchPlayFile(media + "D.mp3");
  const QString a = QDir::toNativeSeparators(media + "A.mp3");
  const QString b = QDir::toNativeSeparators(media + "B.mp4");
  TFileUtils::writeFile2(root + "Spindora.sptf", {a + "|50", b + "|70"});
  // A.mp3 gets a new length, B.mp4 fails with -1 and D.mp3 is measured for the first time. C.png
  // has no value because it must not be asked for.
  QMap<QString, double> seconds{{"A.mp3", 61.7}, {"B.mp4", -1}, {"D.mp3", 30}};
  ports.measure = [this, &seconds](const QString& file) {
    std::lock_guard<std::mutex> lock(measuredLock);
    measured.append(QFileInfo(file).fileName());
    return seconds.value(QFileInfo(file).fileName());
  };
  std::vector<int> shownRows;
  int ends = 0;
  ports.measuringRow = [&shownRows](int row) { shownRows.push_back(row); };
  ports.allMeasured = [&ends] { ++ends; };
  TPlayFilesLibrary library(ports);
  library.readKnownMediaFiles();
  library.readPlayFiles();
  waitForWorker(library);
  // The normal read leaves A and B alone since the known file has them. The record is then cleared
  // so that it holds just the full pass.
  ASSERT_EQ(measured, QStringList({"D.mp3"}));  // the only unknown one
  measured.clear();
  QStringList order;
  std::vector<int> expectedRows;
  // The expected order is taken from the library's own rows, as the scan order is not fixed here.
  // The picture is skipped but still occupies its row number.
  for (int row = 0; row < int(library.rows.size()); ++row) {
    const QString name = QFileInfo(library.rows[size_t(row)].cells[TPlayFileRow::filename]).fileName();
    if (name == "C.png") continue;
    order.append(name);
    expectedRows.push_back(row);
  }

  library.readAllPlayFileDurations();
  EXPECT_TRUE(library.measuringAll());
  waitForWorker(library);
  EXPECT_EQ(measured, order);
  EXPECT_EQ(shownRows, expectedRows);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(library.measuringAll());
  QMap<QString, QString> shown;
  QMap<QString, int> entries;
  for (int row = 0; row < int(library.rows.size()); ++row) {
    const QString name = QFileInfo(library.rows[size_t(row)].cells[TPlayFileRow::filename]).fileName();
    shown[name] = library.rows[size_t(row)].cells[TPlayFileRow::duration];
    entries[name] = library.playfileList[row]->duration;
  }
  // 61.7 is cut to 61, not rounded to 62, and replaces the known 50. The failed B.mp4 keeps its
  // 70, shown as 01:10.
  EXPECT_EQ(shown["A.mp3"], "01:01");
  EXPECT_EQ(entries["A.mp3"], 61);
  EXPECT_EQ(shown["B.mp4"], "01:10");
  EXPECT_EQ(entries["B.mp4"], 70);
  EXPECT_EQ(shown["C.png"], "");
  EXPECT_EQ(entries["C.png"], -1);
  EXPECT_EQ(library.getKnownMediaFileDuration(a), 61);
  EXPECT_EQ(library.getKnownMediaFileDuration(b), 70);
  const QStringList lines = TFileUtils::readFileUTF8(root + "Spindora.sptf");
  EXPECT_TRUE(lines.contains(a + "|61")) << lines.join(" ").toStdString();
  EXPECT_TRUE(lines.contains(b + "|70")) << lines.join(" ").toStdString();
  // A replaced, B kept and D added make three lines; the picture gets none.
  EXPECT_EQ(lines.size(), 3);

  // Cancelled (a new read, the close): the end is reported all the same.
  library.readAllPlayFileDurations();
  // Cancelling directly after the start must raise the count of ends from 1 to 2, so that whoever
  // waits for the end is released.
  library.cancelMeasuring();
  TMainThread::checkSynchronize();
  EXPECT_EQ(ends, 2);
  EXPECT_FALSE(library.measuringAll());
}
