// The data root's upkeep on temporary folders: seeding and refreshing from
// the installation, the file-name migrations and the move to a new data
// root. Nothing outside the data roots changes, and a failure loses nothing.

#include "../../foundation/test_files.h"
#include "app/shell/answer_router.h"
#include "app/shell/data_folders.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "qt_print.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

namespace {

// Lists the files below root as sorted relative paths, so a whole tree can be compared with one
// list. root must end with a slash, since exactly its length is cut off: "/x/data/docs/a" gives
// "docs/a". A missing root gives an empty list, and folders do not appear.
QStringList filesBelow(const QString& root) {
  QStringList files;
  // Hidden files are included, so a leftover whose name starts with a dot would show up in a
  // comparison.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(root.size());
  // The iterator gives no fixed order. The sort is case-sensitive, so "Spindora.cfg" comes before
  // "docs/", and the expected lists must follow that order.
  files.sort();
  return files;
}

// Each test gets an installation and a data root side by side in a temporary folder. Neither
// exists until a test writes into it.
class DataFoldersTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The log lies beside the two roots and not inside them, so it never appears in a listing of
    // their files.
    mlog::init(TAppFormats::myFormatSettings(), dir.filePath("test.log"), "1010", false);
  }
  void TearDown() override { mlog::prepareFree(); }

  QString install() const { return dir.path() + "/install/"; }
  QString data() const { return dir.path() + "/data/"; }
  QStringList log() const { return logMessages(dir.filePath("test.log")); }
  // A log line starts with prefix and holds part.
  bool logged(const QString& prefix, const QString& part = {}) const {
    // log() returns a new list on each call, so it is kept in a variable: begin and end must come
    // from the same list.
    const QStringList lines = log();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
      return l.startsWith(prefix) && l.contains(part);
    });
  }
  // Each call makes a new object, as at a new program start, so a second run in a test can rely
  // only on what is on disk.
  TDataFolders folders(TDataFolderPorts ports = {}) {
    return TDataFolders({install(), data(), "", ""}, std::move(ports));
  }

  // Puts one file into each place that is copied, so a forgotten folder shows up as one missing
  // name.
  void writeInstallation(const QByteArray& version) {
    writeBytes(install() + "docs/Spindora.version", version);
    writeBytes(install() + "docs/Spindora.txt", "text");
    writeBytes(install() + "docs/Spindora.lang.DE", "1000=Ja");
    writeBytes(install() + "Spindora.cfg", "installed cfg");
    writeBytes(install() + "Spindora.cloud", "cloud");
    writeBytes(install() + "images/a.png", "png");
    writeBytes(install() + "styles/Dark.style", "style");
    writeBytes(install() + "media/beep.wav", "wav");
    writeBytes(install() + "exercises/noMedia/w.sptx", "workout");
    writeBytes(install() + "exercises/webMedia/info.html", "html");
    // Lies one level deeper than the copy goes and must not reach the data root.
    writeBytes(install() + "exercises/noMedia/sub/deep.sptx", "not copied");
  }

  QTemporaryDir dir;
};

// What a new data root holds after seeding, in the order of filesBelow, because the lists are
// compared element by element.
const QStringList kSeeded = {
    "Spindora.cfg",          "Spindora.cloud",        "docs/Spindora.lang.DE",
    "docs/Spindora.txt",     "docs/Spindora.version", "exercises/noMedia/w.sptx",
    "exercises/webMedia/info.html", "images/a.png",   "media/beep.wav",
    "styles/Dark.style"};

TEST_F(DataFoldersTest, SeedingAndRefreshFollowTheVersionFiles) {
  struct TCase {
    const char* name;
    QByteArray installedVersion;
    QByteArray storedVersion;  // empty: a new data root without "docs"
    // Files that are new or have other bytes afterwards, not those merely written again with the
    // same content.
    QStringList expectedChanged;
  };
  // The same as kSeeded without Spindora.cfg, which belongs to the user once the data root exists.
  const QStringList refreshed = {"Spindora.cloud", "docs/Spindora.lang.DE", "docs/Spindora.txt",
                                 "docs/Spindora.version", "exercises/noMedia/w.sptx",
                                 "exercises/webMedia/info.html", "images/a.png",
                                 "media/beep.wav", "styles/Dark.style"};
  // The third line decides: 2.3.48 over a stored 2.3.40 refreshes, while an equal or older one
  // copies nothing. An installation file without a third line refreshes too.
  const std::vector<TCase> cases = {
      {"new data root", "a\nb\n2.3.48\n", "", kSeeded},
      {"two-line installation file", "a\nb\n", "a\nb\n2.3.40\n", refreshed},
      {"newer third line", "a\nb\n2.3.48\n", "a\nb\n2.3.40\n", refreshed},
      {"equal third lines", "a\nb\n2.3.48\n", "a\nb\n2.3.48\n", {}},
      {"older installation", "a\nb\n2.3.30\n", "a\nb\n2.3.48\n", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both trees are removed, so no file of an earlier case can pass for a copied or an unchanged
    // one.
    QDir(install()).removeRecursively();
    QDir(data()).removeRecursively();
    writeInstallation(c.installedVersion);
    // Without a stored version nothing is written, and the data root does not even exist when the
    // copy starts.
    if (!c.storedVersion.isEmpty()) {
      writeBytes(data() + "docs/Spindora.version", c.storedVersion);
      writeBytes(data() + "Spindora.cfg", "own cfg");
    }
    // The contents before the copy. Comparing bytes instead of file times keeps the test
    // independent of the clock's resolution.
    std::map<QString, QByteArray> before;
    for (const QString& file : filesBelow(data())) before[file] = readBytes(data() + file);
    folders().copyNewerDataFiles();
    // These folders must exist in every case. With equal versions nothing is copied, yet five of
    // the six were missing before the call, as only docs had been written.
    for (const QString& sub : QStringList{"images", "styles", "media", "exercises/noMedia",
                               "exercises/webMedia", "docs"})
      EXPECT_TRUE(QDir(data() + sub).exists()) << sub.toStdString();
    QStringList changed;
    for (const QString& file : filesBelow(data())) {
      const auto old = before.find(file);
      if (old == before.end() || old->second != readBytes(data() + file)) changed << file;
    }
    EXPECT_EQ(changed, c.expectedChanged);
    // The user's own start configuration is never replaced.
    if (!c.storedVersion.isEmpty()) {
      EXPECT_EQ(readBytes(data() + "Spindora.cfg"), "own cfg");
    }
    EXPECT_FALSE(QFileInfo::exists(data() + "exercises/noMedia/sub/deep.sptx"));
  }
}

TEST_F(DataFoldersTest, AFailingCopyIsLoggedAndTheOthersGoOn) {
  writeInstallation("a\nb\n2.3.48\n");
  // An older stored version, so that the refresh runs and reaches the blocked file.
  writeBytes(data() + "docs/Spindora.version", "a\nb\n2.3.40\n");
  writeBytes(data() + "docs/Spindora.txt", "old text");
  // A folder where the shipped file would go cannot be replaced by it.
  QDir().mkpath(data() + "images/a.png");
  folders().copyNewerDataFiles();
  EXPECT_TRUE(logged("Can´t copy", "images/a.png")) << log().join("\n").toStdString();
  // One failure must not end the refresh: files in other folders still arrive, and an old text is
  // still replaced.
  EXPECT_EQ(readBytes(data() + "styles/Dark.style"), "style");
  EXPECT_EQ(readBytes(data() + "docs/Spindora.txt"), "text");
  EXPECT_TRUE(log().contains("Newer version: copy from " + install() + " to " + data()));
}

// Migration 1 with a fixture table of two stored names.
const QStringList kFixtureNames = {
    "{programData}\\downloads\\media\\freeMedia\\Music\\01 - Band - Rider&#39;s Song.mp3",
    "{programData}\\downloads\\media\\freeMedia\\Music\\Band - Caf&#180;e.EN.txt",
};

// The table holds names as they stand in the workout lists, with the apostrophe as &#39; and the
// acute accent as &#180;. Files on disk carry the real characters, so the migration has to handle
// both spellings.
TEST_F(DataFoldersTest, MigrationOneRenamesAndCleansListsInPlace) {
  const QString music = data() + "downloads/media/freeMedia/Music/";
  writeBytes(music + "01 - Band - Rider's Song.mp3", "song");
  // The accent U+00B4 is added as a QChar, so the name does not depend on the encoding of this
  // source file.
  writeBytes(music + QString("Band - Caf") + QChar(0x00B4) + "e.EN.txt", "lyrics");
  // The new name of the lyrics file is taken beforehand, to show which of the two files survives.
  writeBytes(music + "Band - Cafe.EN.txt", "already there");
  // The first entry is in the table and loses its &#39;. The second has the same escape but is not
  // in the table, so it must stay. The byte order mark and the CRLF line ends have to survive the
  // rewrite.
  const QByteArray playlist =
      "\xEF\xBB\xBF<Play>{programData}\\downloads\\media\\freeMedia\\Music\\01 - Band - "
      "Rider&#39;s Song.mp3</Play>\r\n<Play>Other&#39;s.mp3</Play>\r\n";
  // Lies in a sub-folder, so the search for lists has to go below freeAudio.
  writeBytes(data() + "downloads/exercises/freeAudio/sub/w.sptp", playlist);
  // Here the name stands as plain text. The old line stays and the cleaned "Riders" is added at
  // the end, as checked below.
  writeBytes(data() + "downloads/media/freeMedia/known.sptf", "a\nRider's\nb\n");
  writeBytes(data() + "downloads/media/freeMedia/clean.sptf", "nothing to do\n");

  EXPECT_TRUE(folders().migrateFilenames(kFixtureNames));

  // The apostrophe is dropped and not replaced: "Rider's" becomes "Riders", and in the same way
  // "Caf´e" becomes "Cafe".
  EXPECT_EQ(readBytes(music + "01 - Band - Riders Song.mp3"), "song");
  EXPECT_FALSE(QFileInfo::exists(music + "01 - Band - Rider's Song.mp3"));
  // An existing new name is kept; the old file goes.
  EXPECT_EQ(readBytes(music + "Band - Cafe.EN.txt"), "already there");
  // The complete listing also proves that no old name and no temporary file is left.
  EXPECT_EQ(filesBelow(music), QStringList({"01 - Band - Riders Song.mp3", "Band - Cafe.EN.txt"}));
  EXPECT_EQ(readBytes(data() + "downloads/exercises/freeAudio/sub/w.sptp"),
            "\xEF\xBB\xBF<Play>{programData}\\downloads\\media\\freeMedia\\Music\\01 - Band - "
            "Riders Song.mp3</Play>\r\n<Play>Other&#39;s.mp3</Play>\r\n");
  EXPECT_EQ(readBytes(data() + "downloads/media/freeMedia/known.sptf"),
            "a\nRider's\nb\nRiders\n");
  EXPECT_EQ(readBytes(data() + "downloads/media/freeMedia/clean.sptf"), "nothing to do\n");
  // One .sptp list and two .sptf lists were written above. The file without a match counts too,
  // since it had to be opened.
  EXPECT_TRUE(log().contains("Found 1 files to check in " + data()));
  EXPECT_TRUE(log().contains("Found 2 sptf-files to check in " + data()));
  EXPECT_TRUE(log().contains("Finished migrate filenames"));
}

TEST_F(DataFoldersTest, AFailedMigrationOneLosesNothingAndReportsFalse) {
  const QString music = data() + "downloads/media/freeMedia/Music/";
  writeBytes(music + "01 - Band - Rider's Song.mp3", "song");
  // The new name is taken by a folder: the copy fails, the old file stays.
  QDir().mkpath(music + "01 - Band - Riders Song.mp3/x");
  // The file inside keeps the folder from being empty, so the obstacle cannot vanish by a plain
  // folder removal, and its content shows that nothing was touched.
  writeBytes(music + "01 - Band - Riders Song.mp3/x/keep", "keep");
  // False tells the caller that the work is not finished, so that it can be tried again.
  EXPECT_FALSE(folders().migrateFilenames(kFixtureNames));
  EXPECT_EQ(readBytes(music + "01 - Band - Rider's Song.mp3"), "song");
  EXPECT_EQ(readBytes(music + "01 - Band - Riders Song.mp3/x/keep"), "keep");
  EXPECT_TRUE(logged("Can´t migrate {programData}")) << log().join("\n").toStdString();
  // Once the obstacle is gone, the next start finishes the job.
  QDir(music + "01 - Band - Riders Song.mp3").removeRecursively();
  // The same call on the same folder now succeeds, so a migration that failed halfway can be
  // repeated.
  EXPECT_TRUE(folders().migrateFilenames(kFixtureNames));
  EXPECT_EQ(readBytes(music + "01 - Band - Riders Song.mp3"), "song");
}

TEST_F(DataFoldersTest, TheShippedTableHoldsTwentyTwoStoredNames) {
  QStringList names = TDataFolders::migratedMediaNames();
  EXPECT_EQ(names.size(), 22);
  // removeDuplicates returns how many entries it took out: one name stands twice, so the 22
  // entries hold 21 different names. The loop below runs over the shortened list.
  EXPECT_EQ(names.removeDuplicates(), 1);
  for (const QString& name : names) {
    EXPECT_TRUE(name.startsWith("{programData}\\downloads\\media\\freeMedia\\")) << name.toStdString();
    // A name without one of the two escapes would have nothing to clean.
    EXPECT_TRUE(name.contains("&#39;") || name.contains("&#180;")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(".mp3") || name.endsWith(".EN.txt")) << name.toStdString();
  }
}

TEST_F(DataFoldersTest, MigrationTwoReplacesTheEnDash) {
  // U+2013, which looks much like the hyphen in the new names, so it is built from its code to
  // keep the two apart in the source.
  const QString dash = QString(QChar(0x2013));
  const QString media = data() + "downloads/media/freeMedia/gpx/Triathlon/";
  // The video exists only under its old name and is renamed. The picture exists under both names,
  // so the new one is kept and the old one goes.
  writeBytes(media + "Berlin " + dash + " BerlinWoMan Triathlon.mp4", "video");
  writeBytes(media + "Berlin " + dash + " BerlinWoMan Triathlon.jpg", "old picture");
  writeBytes(media + "Berlin - BerlinWoMan Triathlon.jpg", "new picture");
  const QString workout = data() + "downloads/exercises/freeVideo/GPX/Triathlon/";
  // In the file the dash is three bytes of UTF-8 and its replacement a single one, so the text
  // gets shorter and cannot be patched in place.
  writeBytes(workout + "BerlinWoMan_Triathlon.sptx",
             ("<Video>Berlin " + dash + " BerlinWoMan Triathlon.mp4</Video>").toUtf8());
  // A file without the dash has to come through unchanged.
  writeBytes(workout + "BerlinWoMan_Triathlon.sptp", "no dash here");
  EXPECT_TRUE(folders().migrateFilenames2());
  EXPECT_EQ(filesBelow(media), QStringList({"Berlin - BerlinWoMan Triathlon.jpg",
                                            "Berlin - BerlinWoMan Triathlon.mp4"}));
  EXPECT_EQ(readBytes(media + "Berlin - BerlinWoMan Triathlon.jpg"), "new picture");
  EXPECT_EQ(readBytes(workout + "BerlinWoMan_Triathlon.sptx"),
            "<Video>Berlin - BerlinWoMan Triathlon.mp4</Video>");
  EXPECT_EQ(readBytes(workout + "BerlinWoMan_Triathlon.sptp"), "no dash here");
}

// Adds an old and a new data root, and ports that record what the move asks for, so no log is
// moved, no update is checked and no dialog appears.
class DataRootMoveTest : public DataFoldersTest {
protected:
  TDataFolders mover() {
    TDataFolderPorts ports;
    ports.moveLogfile = [this](const QString& folder) { logMovedTo << folder; };
    ports.checkForUpdates = [this] { ++updateChecks; };
    // Packs a question into one string, text/yes/no. An ending of "/89/0" means answer number 89
    // for yes and 0 for no.
    ports.showQuestion = [this](const QString& text, int yes, int no) {
      questions << text + "/" + QString::number(yes) + "/" + QString::number(no);
    };
    return folders(ports);
  }
  QString oldRoot() const { return dir.path() + "/old/"; }
  QString newRoot() const { return dir.path() + "/new/"; }

  QStringList logMovedTo;
  int updateChecks = 0;
  QStringList questions;
};

TEST_F(DataRootMoveTest, TheSameFolderInOtherCaseMovesNothing) {
  writeBytes(oldRoot() + "Spindora.sptc", "cfg");
  // The whole path is upper-cased, so the comparison must ignore case. Where the file system tells
  // the two apart, the target does not even exist, and still nothing may move.
  mover().miniMoveNewAppPathRef(oldRoot(), oldRoot().toUpper());
  EXPECT_EQ(filesBelow(oldRoot()), QStringList({"Spindora.sptc"}));
  EXPECT_TRUE(logMovedTo.isEmpty());
  EXPECT_EQ(updateChecks, 0);
}

TEST_F(DataRootMoveTest, TheConfigurationMovesWithoutOverwriting) {
  // Each file holds its own name as content, so a mix-up between two of them would show.
  for (const QString& name : QStringList{"Spindora.sptc", "Spindora.sptc.bak", "Spindora.version.next",
                              "Spindora.spcc", "Spindora.spcc.bak"})
    writeBytes(oldRoot() + name, name.toUtf8());
  // Trainings are not part of this small move and stay in the old root.
  writeBytes(oldRoot() + "trainings/t.sptt", "stays");
  writeBytes(oldRoot() + "downloads/Spindora.dlst.zip", "list");
  // Empty folders: downloads, with its sub-folders, and logs must be gone afterwards, although
  // there is no file in them to move.
  QDir().mkpath(oldRoot() + "downloads/exercises/empty");
  QDir().mkpath(oldRoot() + "logs");
  mover().miniMoveNewAppPathRef(oldRoot(), newRoot());
  EXPECT_EQ(filesBelow(newRoot()),
            QStringList({"Spindora.spcc", "Spindora.spcc.bak", "Spindora.sptc",
                         "Spindora.sptc.bak", "Spindora.version.next",
                         "downloads/Spindora.dlst.zip"}));
  EXPECT_EQ(readBytes(newRoot() + "Spindora.spcc"), "Spindora.spcc");
  // Proves a move and not a copy: the configuration and the download list are no longer in the old
  // root.
  EXPECT_EQ(filesBelow(oldRoot()), QStringList({"trainings/t.sptt"}));
  EXPECT_FALSE(QDir(oldRoot() + "downloads").exists());
  EXPECT_FALSE(QDir(oldRoot() + "logs").exists());
  EXPECT_EQ(logMovedTo, QStringList({newRoot() + "logs/"}));
  // The target had no configuration of its own, so no restart is needed. The download list came
  // along, so no update check is needed either.
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(updateChecks, 0);
}

TEST_F(DataRootMoveTest, ATargetWithAConfigurationKeepsItAndAsksToRestart) {
  writeBytes(oldRoot() + "Spindora.sptc", "old main");
  writeBytes(oldRoot() + "Spindora.spcc", "old riders");
  writeBytes(oldRoot() + "Spindora.version.next", "next");
  writeBytes(oldRoot() + "downloads/other.zip", "kept");
  writeBytes(oldRoot() + "downloads/Spindora.dlst.zip", "list");
  // One configuration file in the target is enough to make the move ask for a restart.
  writeBytes(newRoot() + "Spindora.spcc", "new riders");
  writeBytes(newRoot() + "downloads/Spindora.dlst.zip", "new list");
  mover().miniMoveNewAppPathRef(oldRoot(), newRoot());
  // Both versions survive, each in its own root: a taken name is neither overwritten nor is the
  // old file deleted.
  EXPECT_EQ(readBytes(newRoot() + "Spindora.spcc"), "new riders");
  EXPECT_EQ(readBytes(oldRoot() + "Spindora.spcc"), "old riders");
  // The target lacked this file, so it moves even though its neighbour was held back. The decision
  // is made file by file.
  EXPECT_EQ(readBytes(newRoot() + "Spindora.sptc"), "old main");
  EXPECT_EQ(readBytes(newRoot() + "downloads/Spindora.dlst.zip"), "new list");
  // A downloads folder that still holds files stays.
  EXPECT_EQ(readBytes(oldRoot() + "downloads/other.zip"), "kept");
  EXPECT_EQ(readBytes(oldRoot() + "downloads/Spindora.dlst.zip"), "list");
  // The question comes once, and its yes number 89 is the one that the answer test below looks up
  // in the router.
  EXPECT_EQ(questions, QStringList({"Spindora will be closed now, please start to reread the "
                                    "configuration again./89/0"}));
}

TEST_F(DataRootMoveTest, WithoutDownloadListAnEmptyTargetChecksForUpdates) {
  writeBytes(oldRoot() + "Spindora.sptc", "cfg");
  mover().miniMoveNewAppPathRef(oldRoot(), newRoot());
  // Neither root holds a download list, so the new one has to fetch it through an update check.
  EXPECT_EQ(updateChecks, 1);
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(DataRootMoveTest, AnswerEightyNineClosesAndReportsAFailedClose) {
  TAnswerRouter router;
  int closes = 0;
  bool fail = false;
  QStringList errors;
  // Registers the rows for answer 89 with a close action and an error display. Both lambdas
  // capture by reference, so changing fail later changes what the registered action does.
  TDataFolders::registerAnswers(
      router,
      [&] {
        ++closes;
        if (fail) throw std::runtime_error("busy");
      },
      [&](const QString& text) { errors << text; });
  std::any object;
  QString text;
  TAnswer answer{89, 0, object, text, "", "btQuestionOK"};
  (*router.okRow(89))(answer);
  // The same close action throws from now on, so the second answer takes the failure path.
  fail = true;
  (*router.yesRow(89))(answer);
  // The OK row and the yes row both lead to the close action, once each.
  EXPECT_EQ(closes, 2);
  // Only the failed close shows a message. The exception does not leave the answer row, and its
  // text goes to the log instead of the user.
  EXPECT_EQ(errors, QStringList({"Please close Spindora to reread the configuration."}));
  EXPECT_TRUE(log().contains("Can´t close automatically: busy"));
}

}  // namespace
