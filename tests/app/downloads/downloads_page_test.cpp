// The downloads page offscreen: the clicks of the content list (open a
// downloaded workout, jump to a code, download, details, the refusals), an
// entry's embedded workout written before its download, the filters, and
// the cloud listing against the store (group code, unknown code, current
// local copy, hostile names, the uploader's list and its deletion).

#include "app/downloads/downloads_page.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "online/cloud/fake_table_backend.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Drives a downloads page by calling its click and filter methods directly, then compares what its
// hooks recorded. Rows come from one of three places: entries put into the page's list by hand, a
// catalogue file named through the read arguments, or a fake cloud table. The hooks read the
// fixture's flags at call time, so a test sets a flag before the click it should affect. The cloud
// tests extend the same fixture with a chain of helper, handlers and workouts that reports back
// into the page, and they wait for each cloud flow to end before checking anything.
std::unique_ptr<TDownloadExercise> pageEntry(const QString& name, const QString& code) {
  auto e = std::make_unique<TDownloadExercise>();
  e->name = name;
  e->code = code;
  e->sportType = "Road";
  e->author = "Bob";
  auto file = std::make_unique<TNecessaryFile>();
  file->filename = "/tmp/none/" + code + ".mp4";
  file->filesize = 2048;
  e->necessaryFileList.add(std::move(file));
  return e;
}

// Every hook writes into a list, counter or flag of this class, so a test can tell which way a
// click went by which member changed.
class DownloadsPageTest : public ::testing::Test {
protected:
  DownloadsPageTest() {
    host.resize(1600, 900);
    page = std::make_unique<TDownloadsPage>(&host);
    TDownloadsPageHooks h;
    h.showInfo = [this](const QString& t) { infos << t; };
    h.showError = [this](const QString& t) { errors << t; };
    // Records the code of the yes answer in front of the text and answers nothing itself. A test
    // that wants a yes calls the follow-up method on its own.
    h.showQuestion = [this](const QString& t, int yes, int) { questions << QString::number(yes) + " " + t; };
    h.allFunctionalities = [this] { return allFunctionalities; };
    h.rideRunning = [this] { return rideRunning; };
    h.hasWebMediaPlaylist = [this] { return webMedia; };
    h.downloadRunning = [this] { return running; };
    // Notes the entry's code and the number of files handed over, so "i1 1" means entry i1 with
    // one file to fetch. The entry is kept as a plain pointer; the page's list still owns it.
    h.downloadFiles = [this](TNecessaryFileList files, TDownloadExercise* entry) {
      downloads << entry->code + " " + QString::number(files.count());
      started = entry;
      // True tells the page that the download has started, after which its buttons stay disabled.
      return true;
    };
    h.entriesHeld = [this] { return held; };
    h.setAllMax = [this](int all) { allMax = all; };
    h.setAdditionalDownloaded = [this](int n) { additional = n; };
    h.openDownloaded = [this](const QString& file, const QString& sport) { opened << file + " " + sport; };
    h.openLibraryCode = [this](const QString& code) {
      jumped << code;
      return libraryHasCode;
    };
    h.requestLibraryReread = [this] { ++rereads; };
    h.workoutFolder = [this] { return dir.path() + "/My/"; };
    // Builds the arguments anew at each call, so a test may set listFile long after the page was
    // constructed.
    h.readArgs = [this] {
      TDownloadListRead args;
      args.appPath = dir.path() + "/app/";
      args.programData = dir.path() + "/";
      args.sportType = "Road";
      args.filename = listFile;
      return args;
    };
    h.backToStart = [this] { ++backToStart; };
    h.differentSports = [this] { return differentSports; };
    page->setHooks(std::move(h));
  }

  // Sets up one row for each status the click tests need, in insertion order: 0 is downloaded, 1
  // is an update, 2 is new. The tests address rows by these numbers, so a new entry belongs at the
  // end.
  void fillThree() {
    TDownloadExerciseList& list = page->downloadList().downloadExerciseList;
    auto done = pageEntry("Hills", "h1");
    // A known local workout file is what makes this row "Downloaded" and gives its click something
    // to open.
    done->workoutfilename = dir.path() + "/My/h1.sptx";
    list.add(std::move(done));
    // The bracketed code in the name is the one looked up in the library: a click jumps to abc,
    // while a download is still recorded under the entry's own code c1.
    list.add(pageEntry("Club ride [CODE:abc]", "c1"));
    auto fresh = pageEntry("Intervals", "i1");
    fresh->statusNew = true;
    // 10,680 seconds, shown as 2:58:00, which falls into the "<=180 min" bucket that the duration
    // filter test selects.
    fresh->duration = 2 * 3600 + 58 * 60;
    list.add(std::move(fresh));
    // The grid is built from the list, so this has to follow the last add.
    page->fillDownloadsGrid();
  }

  QTemporaryDir dir;
  // Declared before the page so that it is destroyed after it; the page is built on a pointer to
  // this widget.
  QWidget host;
  std::unique_ptr<TDownloadsPage> page;
  QStringList infos, errors, questions, downloads, opened, jumped;
  bool allFunctionalities = false, rideRunning = false, webMedia = false, running = false;
  bool libraryHasCode = true, differentSports = false;
  // additional starts at -1 because 0 is a real report: it means a download started without any
  // file written beforehand.
  int allMax = 0, additional = -1, rereads = 0, backToStart = 0;
  QString listFile;                       // the catalogue the page reads
  bool held = false;                      // a download may use an entry
  TDownloadExercise* started = nullptr;   // the entry a download was given
};

// A catalogue of two workouts, their files not on disk yet.
QStringList twoWorkouts() {
  QStringList lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Spindora>",
                    "  <SpindoraDownloadlist version=\"12\">"};
  // The code also forms the name and the file name, and the workout file is the only one in its
  // own file list. Each entry therefore has exactly one file to fetch.
  for (const QString code : {"h1", "h2"}) {
    const QString file = "{programData}\\downloads\\exercises\\Free\\" + code + ".sptx";
    lines << "    <entry>" << "      <name>" + code + " name</name>" << "      <code>" + code + "</code>"
          << "      <sportType>Road</sportType>" << "      <filename>" + file + "</filename>"
          << "      <filelist>"
          << "        <file lastUpdate=\"2024-03-01 10:00\" size=\"1.024\" name=\"" + file + "\"/>"
          << "      </filelist>" << "    </entry>";
  }
  lines << "  </SpindoraDownloadlist>" << "</Spindora>";
  return lines;
}

// Column 12 is the info cell and column 13 the download cell. The steps build on each other:
// downloads and infos are not cleared in between, so the later size checks also prove that nothing
// was added.
TEST_F(DownloadsPageTest, ClicksOpenJumpDownloadOrShowDetails) {
  fillThree();
  ASSERT_EQ(page->model().rowCount(), 3);
  EXPECT_EQ(page->tag(), "DW");
  EXPECT_EQ(page->model().cell(0, 1), "Downloaded");
  EXPECT_EQ(page->model().cell(1, 1), "Update");
  EXPECT_EQ(page->model().cell(2, 1), "New");
  EXPECT_EQ(page->model().picture(0, 13), "Choose");
  EXPECT_EQ(page->model().picture(2, 13), "Download");

  // A downloaded entry opens its local workout.
  page->sgDownloadsCellClick(0, 13);
  EXPECT_EQ(opened, QStringList{dir.path() + "/My/h1.sptx Road"});
  // A code the library holds jumps there instead of downloading.
  page->sgDownloadsCellClick(1, 13);
  EXPECT_EQ(jumped, QStringList{"abc"});
  EXPECT_TRUE(downloads.isEmpty());
  // A new entry downloads; without all functionalities also from the info column.
  page->sgDownloadsCellClick(2, 12);
  // One file is handed over, the single one that pageEntry lists.
  EXPECT_EQ(downloads, QStringList{"i1 1"});
  EXPECT_FALSE(page->buttonsEnabled());
  // The entry embeds no workout text, so nothing was written before the download. The value moving
  // from -1 to 0 shows that the page did report it.
  EXPECT_EQ(additional, 0);
  EXPECT_TRUE(infos.isEmpty());
  // Other columns do nothing.
  page->sgDownloadsCellClick(2, 3);
  // The running flag is still false here, so a click that wrongly started a download would have
  // been recorded as a second one.
  EXPECT_EQ(downloads.size(), 1);

  // With all functionalities the info column shows the details.
  allFunctionalities = true;
  page->sgDownloadsCellClick(2, 12);
  // Stops the test here if no message came, because the next lines read the first element.
  ASSERT_EQ(infos.size(), 1);
  EXPECT_TRUE(infos[0].startsWith("Intervals (Bob)")) << infos[0].toStdString();
  EXPECT_TRUE(infos[0].contains("1 new/updates files with")) << infos[0].toStdString();
  EXPECT_TRUE(infos[0].contains("\n   i1.mp4 (")) << infos[0].toStdString();
  EXPECT_EQ(downloads.size(), 1);
}

// A platform's list replaces the catalogue: its own tag, pictures for the
// info and download cells, and clicks go to the platform's owner.
TEST_F(DownloadsPageTest, APlatformsListAndItsClicks) {
  fillThree();
  QList<QPair<int, int>> clicks;
  TDownloadsPageHooks h;
  h.platformClick = [&clicks](int row, int column) { clicks.append({row, column}); };
  // The hooks are replaced as a whole set, so from here on only platformClick is filled.
  page->setHooks(std::move(h));
  page->tiDownloadClick(TDownloadsMode::platform);
  // The texts in columns 6 and 7 turn into pictures. The second row leaves its info text empty to
  // show that no picture appears then. The last column carries the row's index.
  page->showPlatformGrid("TP", {"Title", "Date", "Type", "Duration", "Last update", "Completed", "", "", "Index"},
                         {{"Sweet Spot", "2026-12-13", "Bike", "1:00:00", "2026-12-11 08:00", "No", "Info", "Download", "0"},
                          {"Easy", "2026-12-14", "Bike", "?", "2026-12-11 08:00", "No", "", "Download", "1"}});
  EXPECT_EQ(page->tag(), "TP");
  EXPECT_EQ(page->model().rowCount(), 2);
  EXPECT_EQ(page->model().picture(0, 6), "WorkoutInfo");
  EXPECT_EQ(page->model().picture(1, 6), "");
  EXPECT_EQ(page->model().picture(1, 7), "Download");
  EXPECT_EQ(page->model().cell(1, 8), "1");
  // Column 0 has no picture, yet the click is passed on with its row and column unchanged.
  page->sgDownloadsCellClick(1, 0);
  EXPECT_EQ(clicks, (QList<QPair<int, int>>{{1, 0}}));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DownloadsPageTest, DownloadsAreRefusedDuringAWebMediaRideAndWhileOneRuns) {
  fillThree();
  // Both flags are set: the ride is running and it plays web media. The clicked row 2 is the one
  // that downloads in the click test, so only these flags can hold it back.
  webMedia = rideRunning = true;
  page->sgDownloadsCellClick(2, 13);
  ASSERT_EQ(infos.size(), 1);
  EXPECT_TRUE(infos[0].startsWith("You can´t start a download when an exercise with web-media-content"));
  // A refusal must leave the buttons usable; they are locked only once a download has started.
  EXPECT_TRUE(page->buttonsEnabled());
  // Clears the first reason, so that the second message can only come from the running download.
  webMedia = rideRunning = false;
  running = true;
  page->sgDownloadsCellClick(2, 13);
  ASSERT_EQ(infos.size(), 2);
  EXPECT_TRUE(infos[1].startsWith("Please wait until the current download is finished"));
  EXPECT_TRUE(downloads.isEmpty());
  EXPECT_TRUE(page->buttonsEnabled());
  // A code the library lacks downloads the entry.
  running = false;
  // The same row jumps to the library when the code is found there. Without it, the click falls
  // through to a normal download.
  libraryHasCode = false;
  page->sgDownloadsCellClick(1, 13);
  EXPECT_EQ(downloads, QStringList{"c1 1"});
}

TEST_F(DownloadsPageTest, AnEmbeddedWorkoutIsWrittenAndCountedBeforeTheDownload) {
  auto e = pageEntry("Cloud", "cl");
  e->sptxContent = QStringList{"<x>", "</x>"};
  // The GPX folder does not exist yet, so writing the workout has to create it.
  e->sptxFilename = dir.path() + "/My/GPX/cl.sptx";
  e->gpxContent = QStringList{"<gpx/>"};
  e->gpxFilename = dir.path() + "/My/GPX/cl.gpx";
  // Taken before the move, since the unique pointer is empty afterwards. The list owns the entry
  // from then on and keeps it at the same address.
  TDownloadExercise* entry = e.get();
  page->downloadList().downloadExerciseList.add(std::move(e));
  ASSERT_TRUE(page->startWorkoutDownload(entry));
  EXPECT_EQ(TFileUtils::readFileUTF8(entry->sptxFilename), (QStringList{"<x>", "</x>"}));
  EXPECT_TRUE(QFileInfo::exists(entry->gpxFilename));
  // The workout and the GPX file were written from the entry's own text.
  EXPECT_EQ(additional, 2);
  // The total covers both kinds of file: two written ones plus the one left to fetch.
  EXPECT_EQ(allMax, 3);
  // One reread covers both written files.
  EXPECT_EQ(rereads, 1);
  EXPECT_EQ(downloads, QStringList{"cl 1"});
}

// The list is read again at every showing and after each download: each
// entry stays one row, and the entry a running download was started with
// lives on until the download lets go of it.
TEST_F(DownloadsPageTest, AListReadAgainKeepsOneRowAnEntryAndTheDownloadsEntry) {
  listFile = dir.path() + "/list.dlst";
  TFileUtils::writeFile2(listFile, twoWorkouts());
  page->btDownloadsUpdateFilterChange(0, false);  // every variant
  page->displayDownloadList();
  ASSERT_EQ(page->model().rowCount(), 2);
  // A second reading has to replace the first one's entries; appending them would give four rows.
  page->displayDownloadList();
  EXPECT_EQ(page->model().rowCount(), 2);
  EXPECT_EQ(page->downloadList().downloadExerciseList.count(), 2);

  page->sgDownloadsCellClick(0, 13);
  ASSERT_NE(started, nullptr);
  // A copy of the text, taken while the entry is certainly alive, to compare with after the list
  // has been read again.
  const QString code = started->code;
  // Must be set before the next reading, which would otherwise be free to delete the old entry
  // that started points to.
  held = true;
  page->displayDownloadList();
  EXPECT_EQ(page->model().rowCount(), 2);
  // Read as the run reads it (the sanitizer tells a freed entry).
  EXPECT_EQ(started->code, code);
  EXPECT_EQ(started->necessaryFileList.count(), 1);
  // Once the hold is released the entry may be deleted, so started is not read from here on.
  held = false;
  page->displayDownloadList();
  EXPECT_EQ(page->model().rowCount(), 2);
}

TEST_F(DownloadsPageTest, ADurationFilterKeepsTheMatchingRows) {
  fillThree();
  page->sgDownloadsFilterSelect(TDownloadsGrid::kDurationColumn, "\"<=180 min\"");
  // Row 0 was given no duration, so it lies outside the range above 2:30:00 up to 3:00:00. Rows
  // keep their numbers while hidden, which is why the matching one is still asked for as 2.
  EXPECT_FALSE(page->model().passes(0));
  EXPECT_TRUE(page->model().passes(2));
  EXPECT_TRUE(page->filterDropDownData(TDownloadsGrid::kDurationColumn).contains("<=180 min"));
  page->sgDownloadsFilterSelect(TDownloadsGrid::kDurationColumn, "(All)");
  EXPECT_TRUE(page->model().passes(0));
}

TEST_F(DownloadsPageTest, ACodeFilterReplacesTheOthersAndItsRowsAreExplained) {
  TDownloadExerciseList& list = page->downloadList().downloadExerciseList;
  // One entry with its two media flags and the explanation expected beneath it.
  struct TRow {
    const char* code;
    bool audio, video;
    const char* explained;
  };
  // Runs through all four combinations of the flags under the code "video". The fifth row has
  // another code and must be gone once the filter is applied.
  const TRow rows[] = {{"video", true, true, "A+V: with road video and music"},
                       {"video", false, true, "V: with road video"},
                       {"video", true, false, "A: with music"},
                       {"video", false, false, "only the workout with all necessary files (e.g. gpx-data)"},
                       {"h1", true, true, ""}};
  for (const TRow& row : rows) {
    auto entry = pageEntry(QString("Pack ") + row.code, row.code);
    entry->containsAudio = row.audio;
    entry->containsVideo = row.video;
    list.add(std::move(entry));
  }
  page->fillDownloadsGrid();
  // No entry here is given a duration, so this filter would hide them all. The four matches below
  // show that filtering by code drops it.
  page->sgDownloadsFilterSelect(TDownloadsGrid::kDurationColumn, "\"<=180 min\"");
  // The code's filter is the only one; an unknown code leaves nothing.
  EXPECT_EQ(page->filterByCode("metro"), 0);
  // The count comes right after a code that matched nothing, so each call must start from all rows
  // and not from those the last one left.
  EXPECT_EQ(page->filterByCode("video"), 4);
  EXPECT_FALSE(page->model().passes(4));
  // Works on the rows the code filter left, so the filter has to be set first.
  page->explainContentTypes();
  EXPECT_EQ(page->tag(), "CODE");
  EXPECT_TRUE(page->filterDropDownData(TDownloadsGrid::kGroupColumn).isEmpty());
  // Four matching entries, each followed by its explanation. The fifth entry is not merely hidden
  // but absent, as the hidden count shows.
  ASSERT_EQ(page->model().rowCount(), 8);
  EXPECT_EQ(page->model().hiddenCount(), 0);
  for (int i = 0; i < 4; ++i) {
    // Even rows hold the entries and odd rows their explanations: for i = 1 the entry is row 2 and
    // its text row 3.
    EXPECT_EQ(page->model().cell(2 * i, TDownloadsGrid::kCodeColumn), "video");
    EXPECT_EQ(page->model().cell(2 * i + 1, 0), rows[i].explained);
    // The explanation is no entry: no index, no download picture.
    EXPECT_TRUE(page->model().cell(2 * i + 1, TDownloadsGrid::kColumns - 1).isEmpty());
    EXPECT_TRUE(page->model().picture(2 * i + 1, 13).isEmpty());
  }
  // A click on an explanation starts nothing.
  page->sgDownloadsCellClick(1, TDownloadsGrid::kColumns - 3);
  EXPECT_TRUE(downloads.isEmpty());
}

// ---- cloud listing --------------------------------------------------------------------------

// An upload's download-list text. The program's uploads list only what the
// content host has (here nothing); older ones listed the workout's and the
// playlist's own files too.
QString listEntry(const QString& code, const QString& sptx, const QStringList& files = {}) {
  QStringList lines{"<?xml version=\"1.0\" ?>", "<Spindora>", "  <SpindoraDownloadlist version=\"12\">",
                    "    <entry>", "      <name>" + code + " name</name>", "      <code>" + code + "</code>",
                    "      <sportType>Road</sportType>", "      <filename>" + sptx + "</filename>",
                    "      <filelist>"};
  for (const QString& file : files)
    lines << "        <file lastUpdate=\"2024-03-01 10:00\" size=\"1.024\" name=\"" + file + "\"/>";
  lines << "      </filelist>" << "    </entry>" << "  </SpindoraDownloadlist>" << "</Spindora>";
  return lines.join(kCloudLineMarker);
}

// Adds a cloud whose table lives in memory. Helper, handlers and workouts are built in that order
// because each takes the one before it by reference, and the reverse order of destruction keeps
// those references valid.
class DownloadsCloudTest : public DownloadsPageTest {
protected:
  DownloadsCloudTest() {
    // Each backend made here shares the one control object, through which a test can see the calls
    // that were sent.
    helper = std::make_unique<TMyCloudHelper>(
        [c = control] { return std::make_unique<TFakeTableBackend>(c); }, TCloudSettings{},
        TCloudHelperPorts{[this](const QString& text) { errors << text; }});
    handlers = std::make_unique<TStellarDSHandlers>(*helper);
    // These ports close the circle: the page starts a cloud flow, and the flow reports its steps,
    // rows and end back to the page.
    TCloudWorkoutPorts p;
    p.showError = [this](const QString& text) { errors << text; };
    p.stepBar = [this](int value, const QString& text) { page->showStep(value, text); };
    p.enableButtons = [this](bool on) { page->enabledDownloadButtons(on); };
    p.showCloudExercises = [this] { page->showCloudExercises(); };
    p.showNoCloudExercises = [this] { page->showNoCloudExercises(); };
    p.removeGridRow = [this](int row) { page->removeGridRow(row); };
    workouts = std::make_unique<TCloudWorkouts>(*helper, *handlers, std::move(p));
    page->setCloud(workouts.get());
  }

  bool idle() {
    // The 120 s are an upper limit and not a delay; the wait ends as soon as no flow is running.
    return TMainThread::waitFor([this] { return !helper->csStellarDS().flowRunning(); }, 120s);
  }
  // Derives the list text from the file name: "w.sptx" gets the code w and the stored path
  // {programData}\My\w.sptx.
  void upload(const QString& key, const QString& file, const QString& workout) {
    const QString stored = "{programData}\\My\\" + file;
    upload(key, file, workout, listEntry(QFileInfo(file).baseName(), stored));
  }
  // Uploads and waits for the flow to end. The ASSERT leaves only this helper when it fails, and
  // the calling test goes on with its next line.
  void upload(const QString& key, const QString& file, const QString& workout, const QString& listText,
              const QString& playlist = {}, const QString& playlistText = {}) {
    TCloudUpload u;
    u.cloudKey = key;
    // The same admin key for every upload, so that one uploader's list shows them all.
    u.adminKey = "Admin1Admin";
    u.sptxFilename = file;
    // A folder that is never created, so the uploader's original counts as not being on this
    // computer.
    u.originalFilename = dir.path() + "/elsewhere/" + file;
    u.sptxStr = workout;
    u.sptpFilename = playlist;
    u.sptpStr = playlistText;
    u.dlstStr = listText;
    workouts->upload(u);
    ASSERT_TRUE(idle());
  }
  // Types the key into the edit that belongs to the wanted list, clicks, and waits. With info set,
  // it is the admin key and the list of the uploader's own files.
  void listKey(const QString& key, bool info = false) {
    (info ? page->adminKeyEdit() : page->cloudKeyEdit())->setText(key);
    page->btDownloadsDownloadFromCloudClick(info);
    ASSERT_TRUE(idle());
  }

  std::shared_ptr<TFakeTableControl> control = std::make_shared<TFakeTableControl>();
  std::unique_ptr<TMyCloudHelper> helper;
  std::unique_ptr<TStellarDSHandlers> handlers;
  std::unique_ptr<TCloudWorkouts> workouts;
};

// The local copy test varies the version and lastUpdate lines of this text and its indentation,
// and keeps the name line.
const QString kWorkoutText = "<exercise>" + kCloudLineMarker + "  <version>6</version>" + kCloudLineMarker +
                             "  <lastUpdate>2026-01-01</lastUpdate>" + kCloudLineMarker + "  <name>A</name>" +
                             kCloudLineMarker + "</exercise>";

TEST_F(DownloadsCloudTest, AGroupCodeWithOneWorkoutAsksAndYesDownloadsIt) {
  upload("qab12", "g.sptx", kWorkoutText);
  listKey("qab12");
  ASSERT_EQ(page->model().rowCount(), 1) << errors.join("\n").toStdString();
  EXPECT_EQ(page->model().cell(0, 1), "New");
  // 49 is the yes code that the question hook puts in front of the text.
  EXPECT_EQ(questions, QStringList{"49 Should I download this group-workout?"});
  EXPECT_EQ(page->allLabel()->text(), "Check cloud for news: one new workout found.");
  EXPECT_TRUE(page->buttonsEnabled());
  // The workout comes with the row: nothing is left to fetch.
  page->downloadFirstListedWorkout();
  // No file to fetch, yet the download still runs, because it is also what writes the embedded
  // workout.
  EXPECT_EQ(downloads, QStringList{"g 0"});
  EXPECT_EQ(TFileUtils::readFileUTF8(dir.path() + "/My/g.sptx").join(kCloudLineMarker), kWorkoutText);

  // A code that matches nothing goes back to the start page.
  listKey("qzz99");
  EXPECT_EQ(errors, QStringList{"The code qzz99  is not existing in our database."});
  EXPECT_EQ(backToStart, 1);
  // Riders of different sports get the hint.
  differentSports = true;
  // Leaves only the next message in the list, so that index 0 is the one with the hint.
  errors.clear();
  listKey("qzz98");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].endsWith("|Hint: Perhaps you need to select the user profil with the correct type of sport first."))
      << errors[0].toStdString();
}

// The workout's and the playlist's texts travel with the row; the content
// host does not have them. Uploads of this program list neither, older ones
// both: either way they are written, not fetched, and only the media the
// list names are downloaded.
TEST_F(DownloadsCloudTest, AWorkoutsOwnFilesAreWrittenFromItsRowNotFetched) {
  const QString playlistText = "<playlist>" + kCloudLineMarker + "</playlist>";
  const QString song = "{programData}\\downloads\\media\\freeMedia\\Song.mp3";
  struct TCase {
    const char* what;
    QStringList files;
  };
  const std::vector<TCase> cases{
      {"listing nothing", {}},
      {"listing media only", {song}},
      {"an older upload listing its own files",
       {"{programData}\\My\\w.sptx", "{programData}\\My\\w.sptp", song}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass uploads the same file name. The copy written by the pass before would make the row
    // "Downloaded" instead of "New", so the folder has to go first.
    QDir(dir.path() + "/My").removeRecursively();
    downloads.clear();
    errors.clear();
    upload("Club-Key 1", "w.sptx", kWorkoutText, listEntry("w", "{programData}\\My\\w.sptx", c.files), "w.sptp",
           playlistText);
    listKey("Club-Key 1");
    ASSERT_EQ(page->model().rowCount(), 1) << errors.join("\n").toStdString();
    EXPECT_EQ(page->model().cell(0, 1), "New");
    EXPECT_EQ(page->allLabel()->text(), "Check cloud for news: one new workout found.");
    TDownloadExercise* entry = page->downloadList().downloadExerciseList[0];
    QStringList fetched;
    for (const TNecessaryFile& f : entry->necessaryFileList) fetched << QFileInfo(f.filename).fileName();
    // The workout and the playlist are taken out of the fetch list by now. In the third case three
    // files are listed and only the song remains.
    EXPECT_EQ(fetched, c.files.contains(song) ? QStringList{"Song.mp3"} : QStringList{});
    page->sgDownloadsCellClick(0, 13);
    EXPECT_EQ(downloads, QStringList{"w " + QString::number(fetched.size())});
    EXPECT_EQ(TFileUtils::readFileUTF8(dir.path() + "/My/w.sptx").join(kCloudLineMarker), kWorkoutText);
    EXPECT_EQ(TFileUtils::readFileUTF8(dir.path() + "/My/w.sptp").join(kCloudLineMarker), playlistText);
  }
}

TEST_F(DownloadsCloudTest, ALocalCopyDifferingInBlanksAndDatesIsCurrent) {
  upload("Club-Key 1", "w.sptx", kWorkoutText);
  // The local copy must be in place before the listing, because that is when the row gets its
  // status.
  QDir().mkpath(dir.path() + "/My");
  // Differs from the uploaded text in version, date and indentation. Only a difference beyond
  // these would make the workout new.
  TFileUtils::writeFile2(dir.path() + "/My/w.sptx",
                         {"<exercise>", "<version>7</version>", "<lastUpdate>2026-02-02</lastUpdate>",
                          "<name>A</name>", "</exercise>"});
  listKey("Club-Key 1");
  ASSERT_EQ(page->model().rowCount(), 1) << errors.join("\n").toStdString();
  EXPECT_EQ(page->model().cell(0, 1), "Downloaded");
  EXPECT_EQ(page->allLabel()->text(), "Check cloud for news: no new workouts found.");
  // With nothing new to fetch there is nothing to ask.
  EXPECT_TRUE(questions.isEmpty());
  // Its download column opens the local copy.
  page->sgDownloadsCellClick(0, 13);
  EXPECT_EQ(opened, QStringList{dir.path() + "/My/w.sptx Road"});
}

TEST_F(DownloadsCloudTest, AnUploadNamedOutsideTheFolderIsRefused) {
  // Created before the upload so that it catches a refusal at either step; exactly one message is
  // expected over both.
  LogCapture log;
  upload("Club-Key 1", "../x.sptx", kWorkoutText);
  listKey("Club-Key 1");
  EXPECT_EQ(page->model().rowCount(), 0);
  // Joined to the workout folder, the name would lead one level up to this path, so a file here
  // would mean the refusal came too late.
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x.sptx"));
  EXPECT_EQ(log.messages().filter("Cloud workout refused, its file name is not a plain name: ../x.sptx").size(), 1);
}

TEST_F(DownloadsCloudTest, KeysAreCheckedBeforeAnythingIsSent) {
  listKey("");
  EXPECT_EQ(errors, QStringList{"You have to input a Cloud-Key first to download data."});
  errors.clear();
  // Ten lower-case letters only, which fails the key's requirements.
  listKey("abcdefghij");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Cloud-key isn´t matching the requirements: Minimum one lower case"));
  // Neither of the two keys caused a single call to the table.
  EXPECT_TRUE(control->calls().isEmpty());
  // The edits show the taken key masked.
  EXPECT_EQ(page->cloudKeyEdit()->text(), "**********");
  EXPECT_EQ(page->currentCloudKey(), "abcdefghij");
  // Leaving the edit while it shows the mask must not take the stars for a new key.
  page->cloudKeyEdit()->setText("**********");
  page->keyEditExit(false);
  EXPECT_EQ(page->currentCloudKey(), "abcdefghij");
}

TEST_F(DownloadsCloudTest, TheUploadersListDeletesAnUploadAndItsRow) {
  upload("Club-Key 1", "a.sptx", kWorkoutText);
  // The text is no workout at all, and the upload still gets its row in the uploader's list.
  upload("Club-Key 2", "b.sptx", QString(9000, 'x'));
  listKey("Admin1Admin", true);
  EXPECT_EQ(page->tag(), "INFO");
  ASSERT_EQ(page->model().rowCount(), 2);
  EXPECT_EQ(page->model().picture(0, 6), "DeleteA");
  EXPECT_TRUE(page->model().picture(0, 7).isEmpty());  // its file is not on this computer
  // Read before the click, because the row is gone afterwards.
  const QString deleted = page->model().cell(1, 0);
  page->sgDownloadsCellClick(1, 6);
  ASSERT_TRUE(idle());
  ASSERT_EQ(page->model().rowCount(), 1);
  // Compares with the remembered name, so the test does not depend on the order in which the two
  // uploads are listed.
  EXPECT_NE(page->model().cell(0, 0), deleted);
  EXPECT_TRUE(page->buttonsEnabled());
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

}  // namespace
