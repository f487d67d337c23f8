// The playlist file of a workout, the beat file and song names.

#include "media/play_list.h"
#include "model/workout/exercise_list.h"
#include "qt_print.h"
#include "workout_fixtures.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Switches the C library to the German locale (comma decimals); where the
// system has not generated it, it is built once into a folder of this run.
bool useGermanCLocale() {
  // A null result means the C library cannot load the locale. An installed one is taken first, so
  // localedef runs only where it is needed.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  // Static, because the C library has to find the compiled files here in later calls as well; the
  // folder is removed when the process ends.
  static QTemporaryDir compiled;
  // localedef may warn (exit code 1) and still write a usable locale.
  static const int built =
      QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", compiled.path() + "/de_DE.UTF-8"});
  // QProcess::execute returns a negative number when the program could not be started or crashed,
  // and the exit code otherwise, so a warning's 1 passes on to the second attempt.
  if (built < 0) return false;  // no localedef
  // The C library looks in LOCPATH for locales, so it must be set before the second setlocale.
  // TearDown removes it, and each call that gets this far sets it again.
  qputenv("LOCPATH", compiled.path().toLocal8Bit());
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

}  // namespace

// Outside the anonymous namespace: the test classes derive from it.
class PlayListTest : public ::testing::Test {
protected:
  // Puts each test on a German system with empty app and data folders. A failed ASSERT in here
  // makes googletest skip the test body, but TearDown still runs, which is why the old locale is
  // saved first.
  void SetUp() override {
    // Comma as decimal separator, as on a German system.
    previous = QLocale();
    // Qt's default locale and the C library's locale are separate settings. Both get the decimal
    // comma, so number code that depends on either one would show up in the tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Child processes started by a test inherit this variable.
    qputenv("LC_ALL", "de_DE.UTF-8");
    ASSERT_TRUE(useGermanCLocale());
    // Without a real decimal comma the checks for "12.5" in the saved file would pass even if the
    // writer followed the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Both folders end in a slash because the tests build paths by plain concatenation, as in data
    // + "media".
    app = dir.path() + "/app/";
    data = dir.path() + "/data/";
    // mkpath also creates the missing parents, so the data folder itself exists for files written
    // directly into it.
    QDir().mkpath(data + "media");
    QDir().mkpath(app);
  }
  void TearDown() override {
    QLocale::setDefault(previous);
    std::setlocale(LC_ALL, "C");
    qunsetenv("LOCPATH");
  }

  // Creates an empty file below the data folder and returns its full path. Its folder must exist
  // already, as opening a file creates none. It uses EXPECT because ASSERT can only leave
  // functions that return void.
  QString touch(const QString& relative) {
    const QString path = data + relative;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }
  // Replaces the whole content. The file is not opened in text mode, so line ends reach the disk
  // exactly as given on each platform.
  void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A file that cannot be opened gives an empty array, the same as an empty file; tests that need
  // the difference ask QFile::exists.
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Reads the first playlist block into the given list and returns a second list with the entries
  // of the later blocks. The language selects which translated info text an entry gets.
  std::unique_ptr<TPlayList> open(TPlayList& list, const QString& path, const QString& lang = "EN") {
    return list.open(path, app, data, "", "", lang);
  }

  // googletest builds a new fixture object for each test, so each has its own folder, deleted with
  // its content afterwards.
  QTemporaryDir dir;
  QString app;
  QString data;
  QLocale previous;
};

namespace {

// Hands a new entry to the list and returns a reference to it, so a caller can go on filling it.
// The list owns the entry; the reference must not be used once the entry or the list is gone.
TPlayEntry& entry(TPlayList& list, const QString& filename, double start, double duration,
                  double max, const QString& info = QString()) {
  auto e = std::make_unique<TPlayEntry>();
  e->filename = filename;
  e->startPos = start;
  e->duration = duration;
  e->maxDuration = max;
  e->info = info;
  return *list.add(std::move(e));
}

}  // namespace

// Saves two lists into one file, checks the raw bytes, and reads them back under the German
// locale. The byte checks matter because a reader and writer sharing the same wrong format would
// still agree with each other.
TEST_F(PlayListTest, BothListsRoundTripWithPointDecimalsBomAndCrLf) {
  const QString song = touch("media/Song & Dance.mp3");
  const QString video = touch("media/Route.mp4");
  TPlayList list1;
  entry(list1, song, 12.5, 205, 215.25, "Intro <fast>");
  entry(list1, TPlayEntry::kPause, 0, 30, 86400);
  TPlayEntry& translated = entry(list1, song, 0, 60, 215.25);
  translated.infoTrans.setText("Warm up", "EN");
  translated.infoTrans.setText("Aufwärmen", "DE");
  TPlayList list2;
  entry(list2, video, 1.75, 600, 1200);
  const QString file = data + "Workout.sptp";
  list1.saveAs(file, app, data, "", "", &list2);

  const QByteArray bytes = read(file);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n"));
  // Equal counts prove that no line ends in a bare line feed.
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  EXPECT_TRUE(bytes.contains("      <startPos>12.5</startPos>\r\n"));
  EXPECT_TRUE(bytes.contains("<maxDuration>215.25</maxDuration>"));
  // The data folder becomes a placeholder, slashes become backslashes and the ampersand a numeric
  // reference, so the stored name does not depend on this machine's folders.
  EXPECT_TRUE(bytes.contains("<filename>{programData}\\media\\Song &#38; Dance.mp3</filename>"))
      << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("<filename>Pause.p</filename>"));
  EXPECT_TRUE(bytes.contains("<info.DE>"));
  // The closing tags contain a slash after the bracket and are not counted, so 2 means two blocks.
  EXPECT_EQ(bytes.count("<SpindoraPlaylist>"), 2);
  // Exit code 0 means an independent parser finds the file well-formed; a negative result would
  // mean xmllint could not be run.
  EXPECT_EQ(QProcess::execute("xmllint", {"--noout", file}), 0);

  TPlayList back;
  const auto second = open(back, file, "DE");
  EXPECT_EQ(back.readResult, "");
  ASSERT_EQ(back.count(), 3);
  EXPECT_EQ(back[0]->filename, song);
  EXPECT_EQ(back[0]->startPos, 12.5);
  EXPECT_EQ(back[0]->duration, 205);
  EXPECT_EQ(back[0]->maxDuration, 215.25);
  EXPECT_EQ(back[0]->info, "Intro <fast>");
  EXPECT_TRUE(back[1]->isPause());
  EXPECT_EQ(back[2]->info, "Aufwärmen");
  EXPECT_TRUE(back.containsAudio);
  EXPECT_EQ(back.getNotPauseCount(), 2);
  // Pauses count towards the duration but not towards getNotPauseCount: 205 + 30 + 60 = 295.
  EXPECT_EQ(back.getDuration(), 295);
  ASSERT_EQ(second->count(), 1);
  EXPECT_EQ((*second)[0]->filename, video);
  EXPECT_EQ((*second)[0]->startPos, 1.75);

  // Saving again keeps the previous file; an empty second list writes one block.
  back.saveAs(file, app, data, "", "", nullptr);
  EXPECT_EQ(read(file + ".bak"), bytes);
  EXPECT_EQ(read(file).count("<SpindoraPlaylist>"), 1);
}

// Stored names come back as this machine's paths where the files are; a
// missing one keeps its stored form, which is what its download is given.
TEST_F(PlayListTest, StoredNamesResolveToNativePathsOfExistingFiles) {
  QDir().mkpath(data + "media/sub");
  const QString song = touch("media/sub/Song.mp3");
  QDir().mkpath(app + "media");
  // Written by hand since touch only creates files below the data folder.
  QFile intro(app + "media/Intro.mp4");
  ASSERT_TRUE(intro.open(QIODevice::WriteOnly));
  intro.close();
  const QString file = data + "stored.sptp";
  write(file,
        "<?xml version=\"1.0\" ?>\n<Spindora><SpindoraPlaylist>"
        "<entry><filename>{programData}\\media\\sub\\Song.mp3</filename></entry>"
        "<entry><filename>{appPath}\\media\\Intro.mp4</filename></entry>"
        "<entry><filename>{programData}\\media\\Gone.mp3</filename></entry>"
        "</SpindoraPlaylist></Spindora>\n");
  TPlayList list;
  open(list, file);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[0]->filename, song);
  EXPECT_EQ(list[1]->filename, app + "media/Intro.mp4");
  EXPECT_EQ(list[2]->filename, "{programData}\\media\\Gone.mp3");
  EXPECT_TRUE(list.containsAudio);
  EXPECT_TRUE(list.containsVideo);
}

// The blocks hold durations 1, 2 and 3. The first fills the given list, the other two are joined
// in file order, and the lower-case tag is accepted as well.
TEST_F(PlayListTest, EveryBlockAfterTheFirstGoesToTheReturnedList) {
  const QString file = data + "three.sptp";
  write(file,
        "<?xml version=\"1.0\" ?>\n<Spindora>\n"
        "<SpindoraPlaylist><entry><filename>Pause.p</filename><duration>1</duration></entry></SpindoraPlaylist>\n"
        "<spindoraplaylist><entry><filename>Pause.p</filename><duration>2</duration></entry></spindoraplaylist>\n"
        "<SpindoraPlaylist><entry><filename>Pause.p</filename><duration>3</duration></entry>"
        "<entry><filename>Pause.p</filename><duration>x,5</duration></entry></SpindoraPlaylist>\n"
        "</Spindora>\n");
  TPlayList list;
  const auto rest = open(list, file);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->duration, 1);
  ASSERT_EQ(rest->count(), 2);
  EXPECT_EQ((*rest)[0]->duration, 2);
  EXPECT_EQ((*rest)[1]->duration, 3);
  // The entry with an unreadable number is skipped and named.
  EXPECT_TRUE(list.readResult.contains("x,5")) << list.readResult.toStdString();
}

// Both names end in "-Workout.sptp", so a search for a similar name would find the saved file.
// Opening must leave the list empty and report the requested path instead.
TEST_F(PlayListTest, AMissingFileIsNotReplacedByASimilarOne) {
  TPlayList other;
  entry(other, TPlayEntry::kPause, 0, 10, 10);
  other.saveAs(data + "Ride-Workout.sptp", app, data, "", "", nullptr);
  TPlayList list;
  open(list, data + "Other-Workout.sptp");
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(list.readResult.endsWith(": Can´t read info for " + data + "Other-Workout.sptp"))
      << list.readResult.toStdString();
}

// Deletion needs both conditions, an HTML page and a place below downloads. The other three files
// each miss one of them, yet all four must report a read error.
TEST_F(PlayListTest, OnlyAnHtmlPageAmongTheDownloadsIsDeleted) {
  QDir().mkpath(data + "downloads/media");
  const QString html = data + "downloads/media/page.sptp";
  write(html, "<!DOCTYPE html>\n<html><body>Not found</body></html>\n");
  const QString ownPage = data + "page.sptp";
  write(ownPage, "<!DOCTYPE html>\n<html><body>Not found</body></html>\n");
  const QString empty = data + "downloads/media/empty.sptp";
  write(empty, "");
  const QString broken = data + "downloads/media/broken.sptp";
  write(broken, "<?xml version=\"1.0\" ?>\n<Spindora><SpindoraPlaylist>");
  for (const QString& file : {html, ownPage, empty, broken}) {
    TPlayList list;
    open(list, file);
    EXPECT_FALSE(list.readResult.isEmpty()) << file.toStdString();
  }
  EXPECT_FALSE(QFile::exists(html));
  EXPECT_TRUE(QFile::exists(ownPage));
  EXPECT_TRUE(QFile::exists(empty));
  EXPECT_TRUE(QFile::exists(broken));
}

// A workout file names its playlist; loading the workout opens it as the
// program does. Every web page starts like an error page stored in place of
// a playlist, so a shared workout must not be able to delete one anywhere.
TEST_F(PlayListTest, AWorkoutNamingAWebPageOutsideTheDownloadsLeavesItAlone) {
  const QString home = dir.path() + "/home/";
  QDir().mkpath(home + "Desktop");
  const QString notes = home + "Desktop/notes.html";
  const QByteArray page = "<!DOCTYPE html>\n<html><body>My notes</body></html>\n";
  write(notes, page);
  QDir().mkpath(data + "myWorkouts");
  QDir().mkpath(data + "downloads/media");
  const QString workout = data + "myWorkouts/shared.sptx";
  // Writes a workout that names the playlist, loads it and opens what the loader handed on. It
  // returns that name, or an empty string when there is none, in which case nothing is opened.
  const auto load = [&](const QString& playlistName) {
    write(workout, "<?xml version=\"1.0\" ?>\r\n<Spindora><SpindoraExercise><name>Shared</name>"
                   "<playlist>" + playlistName.toUtf8() + "</playlist><sequence><leg/></sequence>"
                   "</SpindoraExercise></Spindora>\r\n");
    TExerciseList workouts;
    EXPECT_TRUE(workouts.read(workout, "EN", app, data, "", "", "All"));
    EXPECT_EQ(workouts.count(), 1);
    // The EXPECT above does not stop the lambda, so the count is checked again before the first
    // workout is accessed.
    if (workouts.count() == 0 || workouts[0]->playlist.isEmpty()) return QString();
    TPlayList list;
    open(list, workouts[0]->playlist);
    return workouts[0]->playlist;
  };
  // Relative names are opened from the working folder: the user's home.
  const QString previousFolder = QDir::currentPath();
  // The working folder belongs to the whole process, so it is put back after the loop.
  ASSERT_TRUE(QDir::setCurrent(home));
  TLogCapture log;
  // Four spellings of one file: absolute, relative, through the parent folder and with a
  // backslash.
  for (const QString& name : {notes, QString("Desktop/notes.html"), QString("../home/Desktop/notes.html"),
                              QString("Desktop\\notes.html")}) {
    // Restored for each name, so that a loss under one spelling cannot affect the next.
    write(notes, page);
    const QString handedOn = load(name);
    EXPECT_EQ(read(notes), page) << name.toStdString();
    // A refused name is not handed on as the stored text.
    if (name != notes) {
      EXPECT_TRUE(handedOn.isEmpty()) << handedOn.toStdString();
    }
  }
  QDir::setCurrent(previousFolder);
  EXPECT_TRUE(log.contains("not downloaded here: kept"));
  EXPECT_TRUE(log.contains("lies outside the data folders"));
  // The same page among the downloads is what a broken download left: it goes.
  const QString downloaded = data + "downloads/media/shared.sptp";
  write(downloaded, page);
  EXPECT_EQ(load("{programData}\\downloads\\media\\shared.sptp"), downloaded);
  EXPECT_FALSE(QFile::exists(downloaded));
}

// Names match on the part between the folder and the last extension, here "Song.v2", with case
// respected. Folder, slash style and extension do not matter, so the .mp3 and the .wav both go.
TEST_F(PlayListTest, SimilarEntriesByBaseName) {
  TPlayList list;
  entry(list, "/music/Song.v2.mp3", 0, 1, 1);
  entry(list, "/music/Other.mp3", 0, 1, 1);
  entry(list, "/old/Song.v2.wav", 0, 1, 1);
  EXPECT_TRUE(list.foundSimilar("C:\\music\\Song.v2.mp3"));
  EXPECT_FALSE(list.foundSimilar("/x/song.v2.mp3"));
  list.deleteSimilar("/elsewhere/Song.v2.ogg");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0]->filename, "/music/Other.mp3");
}

TEST_F(PlayListTest, TheFirstBeatLineOfASongWins) {
  const QString beats = data + "Spindora.beats";
  // Covers a repeated song, a line without a name, the valid value -1, and a value that is no
  // number, which leaves its song without an entry.
  write(beats, "/m/a.mp3|128\r\n/m/a.mp3|90\r\n|77\r\n/m/b.mp3|-1\r\n/m/c.mp3|fast\r\n");
  TPlayListUtils::readBeatEntries(beats);
  EXPECT_EQ(TPlayListUtils::beatOf("/m/a.mp3"), 128);
  EXPECT_EQ(TPlayListUtils::beatOf("/m/b.mp3"), -1);
  EXPECT_EQ(TPlayListUtils::beatOf("/m/c.mp3"), std::nullopt);
  // Takes no path: the line goes to the file last given to readBeatEntries.
  TPlayListUtils::addBeatEntry("/m/d.mp3", 100);
  EXPECT_TRUE(read(beats).endsWith("\r\n/m/d.mp3|100\r\n"));
  // A last line cut off before its end keeps the new entry apart.
  write(beats, "/m/a.mp3|128");
  TPlayListUtils::addBeatEntry("/m/e.mp3", 95);
  TPlayListUtils::readBeatEntries(beats);
  EXPECT_EQ(TPlayListUtils::beatOf("/m/a.mp3"), 128);
  EXPECT_EQ(TPlayListUtils::beatOf("/m/e.mp3"), 95);
  // The dictionary comes from the file only.
  EXPECT_EQ(TPlayListUtils::formatName("Song", "/m/a.mp3").bpm, 128);
}

TEST_F(PlayListTest, FormatName) {
  // This file is never created, so the expected beats can only come from the names themselves.
  TPlayListUtils::readBeatEntries(data + "none.beats");
  struct Case {
    const char* name;
    const char* shown;
    int bpm;
  } cases[] = {
      {"128 - Title", "Title", 128},  {"25 - Title", "25-Title", -1},
      {"Artist - Title", "Artist-Title", -1}, {"140-Fast-Song", "Fast-Song", 140},
      {"Plain", "Plain", -1},
  };
  for (const Case& c : cases) {
    const TBPMEntry result = TPlayListUtils::formatName(c.name, QString());
    EXPECT_EQ(result.name, c.shown) << c.name;
    EXPECT_EQ(result.bpm, c.bpm) << c.name;
  }
  TPlayEntry song;
  song.filename = "C:\\Music\\128 - Title.mp3";
  EXPECT_EQ(TPlayListUtils::formatName(song).name, "Title.mp3");
  // The overload for an entry also stores the beat in it. The second file below must therefore
  // reset the 128 to -1.
  EXPECT_EQ(song.bpm, 128);
  song.filename = "/m/25 - Slow.mp3";
  EXPECT_EQ(TPlayListUtils::formatName(song).name, "25-Slow.mp3");
  EXPECT_EQ(song.bpm, -1);
}
