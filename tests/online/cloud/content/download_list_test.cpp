// The content catalogue: reading the download list (plain, stored archive,
// the content pack, a stream), its filters, the needed-file decision against
// the downloaded-files record, and refused names.

#include "../../../foundation/test_files.h"
#include "foundation/date_time.h"
#include "foundation/string_utils.h"
#include "log_capture.h"
#include "online/cloud/content/download_list.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The two fields are set by position, so {name} alone keeps the default date and size, while
// {name, extra} replaces both attributes rather than adding to them.
struct TFile {
  QString name;  // as the list writes it
  QString extra = QStringLiteral(" lastUpdate=\"2024-03-01 10:00\" size=\"1.024\"");
};

// The tests fill this by position as {code, sport, filename, files, children}, so a new or moved
// field changes what those initialisers mean.
struct TEntry {
  QString code;
  QString sport = QStringLiteral("Road");
  QString filename;  // stored, with placeholder
  std::vector<TFile> files;
  QStringList children;  // further child lines
};

// The ampersand must go first. In the other order the "&" of a fresh "&lt;" would be escaped again
// and give "&amp;lt;". Double quotes stay as they are, so a file name that goes into an attribute
// must not contain one.
QString xmlEscaped(QString text) { return text.replace("&", "&amp;").replace("<", "&lt;"); }

// Builds the list line by line. Only the file names are escaped; code, sport, version and child
// lines go in raw and must already be valid XML. The version text needs its own leading blank.
QString listText(const std::vector<TEntry>& entries, const QString& version = " version=\"12\"") {
  QStringList lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Spindora>",
                    "  <SpindoraDownloadlist" + version + ">"};
  for (const TEntry& e : entries) {
    // Streaming e.children into the list appends each of its strings as a line of its own, between
    // the file name and the file list.
    lines << "    <entry>" << "      <name>" + e.code + " name</name>"
          << "      <code>" + e.code + "</code>" << "      <sportType>" + e.sport + "</sportType>"
          << "      <filename>" + xmlEscaped(e.filename) + "</filename>" << e.children
          << "      <filelist>";
    for (const TFile& f : e.files)
      lines << "        <file" + f.extra + " name=\"" + xmlEscaped(f.name) + "\"/>";
    lines << "      </filelist>" << "    </entry>";
  }
  lines << "  </SpindoraDownloadlist>" << "</Spindora>";
  // The lines end in CR LF. The stream test turns them into plain LF, so both line ends are read.
  return lines.join("\r\n");
}

// The argument is copied because replace changes a string in place. "downloads/media/a.mp3"
// becomes "{programData}\downloads\media\a.mp3", the form used in the list and as the key of the
// downloaded-files record.
QString data(const QString& relative) { return "{programData}\\" + QString(relative).replace('/', '\\'); }

// The entry's own .sptx is both its stored file name and the only member of its file list. Tests
// that need media files or further elements append them to the result.
TEntry workout(const QString& code, const QString& sport = "Road",
               const QString& folder = "downloads/exercises/Free") {
  const QString sptx = data(folder + "/" + code + ".sptx");
  return {code, sport, sptx, {{sptx}}, {}};
}

// One list object serves all reads of a test, so a test can read several times with changed
// arguments. The helpers clear it before each read.
class DownloadListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both folders keep their closing slash, since the tests and place() simply append relative
    // names to them.
    app = dir.path() + "/app/";
    root = dir.path() + "/data/";
    QDir().mkpath(app);
    QDir().mkpath(root);
  }
  // Writes the list as a plain document and reads it.
  int read(const std::vector<TEntry>& entries, TDownloadListRead args = {}) {
    const QString file = dir.path() + "/list.dlst";
    // The document declares UTF-8 and some tests use umlauts, so the bytes written must be UTF-8
    // too.
    writeBytes(file, listText(entries).toUtf8());
    return readFile(file, args);
  }
  // The arguments come by value, so the three paths set here don't reach the caller. The record is
  // a pointer, however, and what the read enters there does stay visible to the caller.
  int readFile(const QString& file, TDownloadListRead args) {
    args.filename = file;
    args.appPath = app;
    args.programData = root;
    // Without this the entries of an earlier read would stay in the list, and codes() would no
    // longer show the result of this read alone.
    list.doClearList();
    return list.read(args);
  }
  // Keeps the order of the list, so comparing the result checks the order of the entries as well
  // as which ones were kept.
  QStringList codes() const {
    QStringList result;
    for (int i = 0; i < list.downloadExerciseList.count(); ++i)
      result << list.downloadExerciseList[i]->code;
    return result;
  }
  void place(const QString& relative) { writeBytes(root + relative, "x"); }

  LogCapture log;
  QTemporaryDir dir;
  QString app, root;
  TDownloadList list;
};

// ---- the document ----------------------------------------------------------------------

TEST_F(DownloadListTest, VersionOfTheThirdLine) {
  const struct {
    QString attribute;
    // A missing version attribute and one that isn't wholly a number both give -1; "1a" is not
    // read as 1. Neither makes the read itself fail.
    int version;
  } cases[] = {{" version=\"12\"", 12}, {"", -1}, {" version=\"1a\"", -1}};
  for (const auto& c : cases) {
    // A plain document and an archive of stored members (zip -0) read alike.
    const QString plain = dir.path() + "/v.dlst";
    writeBytes(plain, listText({workout("w1")}, c.attribute).toUtf8());
    const QString archive = dir.path() + "/v.dlst.zip";
    // The zip tool adds to an archive that already exists, so the one from the previous case is
    // removed to start afresh.
    QFile::remove(archive);
    // This needs the zip command on the machine. If it can't be started, execute returns -2 and
    // the assertion ends the test. The -j option stores the bare file name without its folders.
    ASSERT_EQ(QProcess::execute("zip", {"-q", "-0", "-j", archive, plain}), 0);
    for (const QString& file : {plain, archive}) {
      ASSERT_EQ(readFile(file, {}), 0) << file.toStdString();
      EXPECT_EQ(list.versionNr, c.version) << c.attribute.toStdString() << " " << file.toStdString();
      EXPECT_EQ(codes(), QStringList{"w1"}) << file.toStdString();
    }
  }
}

TEST_F(DownloadListTest, LanguageLinesOverrideTheName) {
  TEntry e = workout("w1");
  // Child lines go in unescaped, so the ampersand is written as an entity here and the test
  // expects it back as a plain "&".
  e.children << "      <name.DE>Straße &amp; Berg</name.DE>" << "      <comment>Hills</comment>"
             << "      <comment.DE>Hügel</comment.DE>";
  // The same document is read once per language. French has no lines of its own and falls back to
  // the plain name and comment, as does English.
  for (const auto& [language, name, comment] :
       {std::tuple{"DE", "Straße & Berg", "Hügel"}, std::tuple{"EN", "w1 name", "Hills"},
        std::tuple{"FR", "w1 name", "Hills"}}) {
    TDownloadListRead args;
    args.language = language;
    ASSERT_EQ(read({e}, args), 0);
    ASSERT_EQ(list.downloadExerciseList.count(), 1);
    EXPECT_EQ(list.downloadExerciseList[0]->name, name) << language;
    EXPECT_EQ(list.downloadExerciseList[0]->comment, comment) << language;
  }
}

TEST_F(DownloadListTest, ChildElementsAndTheirDefaults) {
  TEntry e = workout("w1");
  e.children << "      <exerciseLevel>pro</exerciseLevel>" << "      <exerciseType>Hiit</exerciseType>"
             << "      <duration>3600</duration>" << "      <hasPlaylist1Content>true</hasPlaylist1Content>"
             << "      <bpmErg>TRUE</bpmErg>" << "      <group>downloads\\exercises\\Free\\</group>";
  ASSERT_EQ(read({e}), 0);
  const TDownloadExercise& d = *list.downloadExerciseList[0];
  EXPECT_EQ(d.exerciseLevel, TExerciseLevel::PRO);
  EXPECT_EQ(d.exerciseType, TExerciseType::HIIT);
  EXPECT_EQ(d.getDuration(), 3600);
  EXPECT_TRUE(d.hasPlaylist1Content);
  EXPECT_FALSE(d.bpmErg);  // only the exact "true"
  // The placeholder has become the data root and the backslashes have become slashes.
  EXPECT_EQ(d.filename, root + "downloads/exercises/Free/w1.sptx");
  EXPECT_TRUE(d.statusNew);
  EXPECT_EQ(d.np, -1);
}

// A failed read returns -1 but doesn't empty the list: entries completed before the break stay,
// and the one being read is not added.
TEST_F(DownloadListTest, BrokenDocumentsFailAndKeepWhatWasRead) {
  // An empty document, a missing archive, an entry whose file list never
  // comes, a duration that is no number.
  EXPECT_EQ(readFile(dir.path() + "/missing.dlst.zip", {}), -1);
  writeBytes(dir.path() + "/empty.dlst", "");
  EXPECT_EQ(readFile(dir.path() + "/empty.dlst", {}), -1);
  const QString whole = listText({workout("w1"), workout("w2")});
  // The inner search finds the first file list, and starting one character further makes the outer
  // search find the second. The text therefore ends inside w2, while w1 is complete.
  const QString cut = whole.left(whole.indexOf("<filelist>", whole.indexOf("<filelist>") + 1));
  writeBytes(dir.path() + "/cut.dlst", cut.toUtf8());
  EXPECT_EQ(readFile(dir.path() + "/cut.dlst", {}), -1);
  EXPECT_EQ(codes(), QStringList{"w1"});
  EXPECT_TRUE(log.messages().filter(QRegularExpression("^Can´t read download list for .*cut.dlst: "))
                  .size() == 1);
  TEntry bad = workout("w3");
  // Appended to the default attributes, so the date and size stay valid and the duration is the
  // only value that can't be read.
  bad.files[0].extra += " duration=\"abc\"";
  TDownloadedFiles record;
  TDownloadListRead args;
  args.downloadedFiles = &record;
  EXPECT_EQ(read({workout("w1"), bad}, args), -1);
  EXPECT_EQ(codes(), QStringList{"w1"});
  // A broken archive.
  writeBytes(dir.path() + "/broken.dlst.zip", "PK\x03\x04 no archive");
  // These bytes start with the signature of a zip member, but no archive follows that could be
  // opened.
  EXPECT_EQ(readFile(dir.path() + "/broken.dlst.zip", {}), -1);
}

// ---- filters ---------------------------------------------------------------------------

TEST_F(DownloadListTest, SportFilter) {
  const std::vector<TEntry> entries{workout("road", "Road"), workout("mtb", "MTB"),
                                    workout("kayak", "Kayak"), workout("none", ""),
                                    workout("all", "All")};
  const struct {
    QString riderSport;
    QStringList kept;
  } cases[] = {{"Road", {"road", "mtb", "none", "all"}},
               {"", {"road", "mtb", "none", "all"}},
               {"Kayak", {"kayak", "all"}},
               {"All", {"road", "mtb", "kayak", "none", "all"}}};
  for (const auto& c : cases) {
    TDownloadListRead args;
    args.sportType = c.riderSport;
    ASSERT_EQ(read(entries, args), 0);
    EXPECT_EQ(codes(), c.kept) << c.riderSport.toStdString();
  }
}

TEST_F(DownloadListTest, VariantFilter) {
  const QString media = "downloads/media/";
  // The code is "video2" because a plain "video" marks a media set, which a read without a
  // requested code leaves out.
  TEntry both = workout("both"), audio = workout("audio"), video = workout("video2"),
         bare = workout("bare");
  // Braces with one value make a TFile that keeps the default attributes.
  both.files.push_back({data(media + "a.mp3")});
  both.files.push_back({data(media + "v.mp4")});
  both.children << "      <hasPlaylist1Content>true</hasPlaylist1Content>";
  audio.files.push_back({data(media + "a.mp3")});
  audio.children << "      <hasPlaylist1Content>true</hasPlaylist1Content>";
  video.files.push_back({data(media + "v.mp4")});
  video.children << "      <hasPlaylist2Content>true</hasPlaylist2Content>";
  const std::vector<TEntry> entries{both, audio, video, bare};
  // The index is the filter mode. Mode 0 keeps everything, 1 wants audio and video together, 2
  // audio without video, 3 video without audio, 4 neither, and 5 matches none of these entries. A
  // further mode needs a further row here.
  const QStringList kept[] = {{"both", "audio", "video2", "bare"}, {"both"}, {"audio"},
                              {"video2"}, {"bare"}, {}};
  for (int mode = 0; mode <= 5; ++mode) {
    TDownloadListRead args;
    args.filterMode = mode;
    ASSERT_EQ(read(entries, args), 0);
    EXPECT_EQ(codes(), kept[mode]) << mode;
  }
  TDownloadListRead hide;
  // Only the entry whose sole media is video goes. The one that also has audio stays, although its
  // file list names an .mp4.
  hide.hideVideo = true;
  ASSERT_EQ(read(entries, hide), 0);
  EXPECT_EQ(codes(), QStringList({"both", "audio", "bare"}));
}

TEST_F(DownloadListTest, CategoryFilter) {
  const QString ex = "downloads/exercises/";
  // The category lies in the folder, not in an element of its own. The Free and GPX entries have
  // no level or length folder and pass in every mode of the table.
  const std::vector<TEntry> entries{
      workout("common", "Road", ex + "Free"), workout("gpx", "Road", ex + "GPX/Road"),
      workout("bs", "Road", ex + "Road/Beginner/Short"), workout("bm", "MTB", ex + "MTB/Beginner/Mid"),
      workout("al", "Road", ex + "Tri/Advanced/Long"), workout("as", "Road", ex + "Road/Advanced/Short")};
  // Mode 3 keeps both Beginner entries, 4 only the Short one of them and 12 only the Mid one. Mode
  // 13 keeps both Advanced entries and 23 only the Long one. Where nothing fits, as with 1, 2 and
  // 24, just the two common entries remain.
  const struct {
    int mode;
    QStringList kept;
  } cases[] = {{0, {"common", "gpx", "bs", "bm", "al", "as"}},
               {1, {"common", "gpx"}},
               {2, {"common", "gpx"}},
               {3, {"common", "gpx", "bs", "bm"}},
               {4, {"common", "gpx", "bs"}},
               {12, {"common", "gpx", "bm"}},
               {13, {"common", "gpx", "al", "as"}},
               {23, {"common", "gpx", "al"}},
               {24, {"common", "gpx"}}};
  for (const auto& c : cases) {
    TDownloadListRead args;
    args.exerciseMode = c.mode;
    ASSERT_EQ(read(entries, args), 0);
    EXPECT_EQ(codes(), c.kept) << c.mode;
  }
}

TEST_F(DownloadListTest, FilterExistingLeavesOutAnEntryMissingOnlyItsMediaList) {
  TEntry onlySptf = workout("sptf");
  onlySptf.files.push_back({data("downloads/media/freeMedia/freeMedia.sptf")});
  // The workout file is on disk and the record dates it after the list's 2024-03-01, so only the
  // .sptf is still needed. The second entry lacks its workout file as well.
  place("downloads/exercises/Free/sptf.sptx");
  TEntry twoMissing = workout("two");
  twoMissing.files.push_back({data("downloads/media/freeMedia/freeMedia.sptf")});
  TDownloadedFiles record{{data("downloads/exercises/Free/sptf.sptx"), "2025-01-01 00:00"}};
  TDownloadListRead args;
  args.downloadedFiles = &record;
  // With the filter on, a missing .sptf alone doesn't keep an entry in the list. With it off, the
  // same single missing file is enough.
  args.filterExisting = true;
  ASSERT_EQ(read({onlySptf, twoMissing}, args), 0);
  EXPECT_EQ(codes(), QStringList{"two"});
  args.filterExisting = false;
  ASSERT_EQ(read({onlySptf, twoMissing}, args), 0);
  EXPECT_EQ(codes(), QStringList({"sptf", "two"}));
}

TEST_F(DownloadListTest, MediaCodesAndTheOneVideoEntry) {
  // For a media set the stored file name is a folder, and data() turns its closing slash into a
  // backslash like the others.
  TEntry music{"music", "All", data("downloads/media/freeMedia/Music/"), {{data("downloads/media/m.mp3")}}, {}};
  TEntry video1{"video", "All", data("downloads/media/v1/"),
                {{data("downloads/media/Road Ride.mp4")}, {data("downloads/media/Kayak Lake.mp4")}}, {}};
  TEntry video2{"video", "All", data("downloads/media/v2/"), {{data("downloads/media/Other.mp4")}}, {}};
  const std::vector<TEntry> entries{workout("w1"), music, video1, video2};
  ASSERT_EQ(read(entries), 0);
  EXPECT_EQ(codes(), QStringList{"w1"});  // media sets only when asked for
  TDownloadListRead args;
  args.code = "video";
  args.sportType = "Road";
  ASSERT_EQ(read(entries, args), 0);
  // Two entries carry this code but one comes back. It is built from the first, and Other.mp4 of
  // the second doesn't reach its playlist.
  ASSERT_EQ(codes(), QStringList{"video"});
  // The rider's sport leaves out the other sports' videos.
  EXPECT_EQ(*list.downloadExerciseList[0]->playlist, QStringList{"Road Ride.mp4"});
  args.code = "music";
  // The rider's sport is still Road here; the music set passes because its own sport is All.
  ASSERT_EQ(read(entries, args), 0);
  EXPECT_EQ(codes(), QStringList{"music"});
}

TEST_F(DownloadListTest, WorkGroupRemovesASharedFolderButNotGPX) {
  // Makes one entry per text, reads them all and then shortens the groups in one go, returning
  // them in list order. The plans may be fewer than the texts; a missing or empty one writes no
  // plan element.
  const auto groups = [this](const QStringList& texts, const QStringList& plans = {}) {
    std::vector<TEntry> entries;
    for (int i = 0; i < texts.size(); ++i) {
      TEntry e = workout("w" + QString::number(i));
      e.children << "      <group>" + texts[i] + "</group>";
      if (i < plans.size() && !plans[i].isEmpty()) e.children << "      <plan>" + plans[i] + "</plan>";
      entries.push_back(e);
    }
    read(entries);
    // This has to follow the whole read, since which folder is shared can only be told from all
    // the groups together.
    list.workGroup();
    QStringList result;
    for (int i = 0; i < list.downloadExerciseList.count(); ++i)
      result << list.downloadExerciseList[i]->group;
    return result;
  };
  // Both groups lie under "downloads\exercises\Free\", so that part goes, along with the closing
  // backslash.
  EXPECT_EQ(groups({"downloads\\exercises\\Free\\A\\", "downloads\\exercises\\Free\\B\\"}),
            QStringList({"A", "B"}));
  EXPECT_EQ(groups({"downloads\\exercises\\GPX\\A\\", "downloads\\exercises\\GPX\\B\\"}),
            QStringList({"GPX\\A", "GPX\\B"}));
  // The two media folders differ, yet they are removed as well, and then the shared Road folder
  // too.
  EXPECT_EQ(groups({"downloads\\exercises\\freeMedia\\Road\\A\\",
                    "downloads\\exercises\\noMedia\\Road\\B\\"}),
            QStringList({"A", "B"}));
  // A plan is the group; it does not stop the others sharing a prefix.
  EXPECT_EQ(groups({"downloads\\exercises\\Free\\A\\", "downloads\\exercises\\Free\\B\\", "other"},
                   {"", "", "FTP Plan"}),
            QStringList({"A", "B", "FTP Plan"}));
  // Everything up to and including "downloads/media/" is cut off, whatever stands before it, and
  // slashes become backslashes. Called on its own for one path, it leaves the freeMedia folder in
  // place.
  EXPECT_EQ(TDownloadList::workGroupString("C:/x/downloads/media/freeMedia/Road"), "freeMedia\\Road");
}

// ---- needed files ----------------------------------------------------------------------

class NeededFilesTest : public DownloadListTest {
protected:
  void SetUp() override {
    // The base must run first because it sets root, from which the record's path is built.
    DownloadListTest::SetUp();
    recordFile = root + "Spindora.dwlt";
    // A record line is the name with its placeholder, a bar and the date.
    writeBytes(recordFile, QString("{programData}\\downloads\\exercises\\Free\\rec.sptx|2024-06-01 00:00\r\n")
                               .toUtf8());
    record = readDownloadedFilesRecord(recordFile);
    // The record is a member, so the pointer holds for the whole test. Reading adds entries to it,
    // which the tests check afterwards.
    args.downloadedFiles = &record;
    args.downloadURL = "https://content.test/";
  }
  // Looks a file up by the name the list writes, with placeholder and backslashes. A null result
  // means either that the file isn't needed or that the entry isn't in the list. The pointer leads
  // into the list, so don't use it after another read.
  const TNecessaryFile* needed(const QString& code, const QString& originalFilename) const {
    for (int i = 0; i < list.downloadExerciseList.count(); ++i) {
      const TDownloadExercise& e = *list.downloadExerciseList[i];
      if (e.code != code) continue;
      for (const TNecessaryFile& f : e.necessaryFileList)
        if (f.originalFilename == originalFilename) return &f;
    }
    return nullptr;
  }

  QString recordFile;
  TDownloadedFiles record;
  TDownloadListRead args;
};

TEST_F(NeededFilesTest, PresentRecordedUnrecordedAndMissingFiles) {
  const QString rec = data("downloads/exercises/Free/rec.sptx");
  const QString oldCopy = data("downloads/media/old.mp3"), newCopy = data("downloads/media/new.mp3");
  const QString missing = data("downloads/media/Rider´s `Best` Song.mp3");
  place("downloads/exercises/Free/rec.sptx");
  place("downloads/media/old.mp3");
  place("downloads/media/new.mp3");
  // The first file keeps the default date 2024-03-01, and its recorded date 2024-06-01 is later.
  // The next two are on disk without a record and are entered as 2023-08-02: 2023-01-01 is before
  // that, so nothing is due, while 2024-01-01 is after it and makes an update.
  TEntry e{"w1", "Road", rec, {{rec}, {oldCopy, " lastUpdate=\"2023-01-01 00:00\" size=\"3\""},
                              {newCopy, " lastUpdate=\"2024-01-01 00:00\" size=\"1.234.567\""},
                              {missing, " size=\"7\" duration=\"1.200\""}}, {}};
  ASSERT_EQ(read({e}, args), 0);
  EXPECT_EQ(needed("w1", rec), nullptr);      // present and recorded after the catalogue's copy
  EXPECT_EQ(needed("w1", oldCopy), nullptr);  // found on disk, the catalogue's copy older
  const TNecessaryFile* update = needed("w1", newCopy);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->filesize, 1234567);
  EXPECT_EQ(record.value(oldCopy), "2023-08-02 00:00");
  EXPECT_EQ(record.value(newCopy), "2023-08-02 00:00");
  EXPECT_EQ(record.value(rec), "2024-06-01 00:00");
  // Reading only decides that the file is needed; a file that isn't on disk gets no entry in the
  // record.
  EXPECT_FALSE(record.contains(missing));
  const TNecessaryFile* download = needed("w1", missing);
  ASSERT_NE(download, nullptr);
  EXPECT_EQ(download->filename, root + "downloads/media/Rider´s `Best` Song.mp3");
  // The address takes the part after the placeholder. The accent is two bytes in UTF-8 and becomes
  // %C2%B4, the backtick %60 and the blank %20, while the folder separators stay slashes.
  EXPECT_EQ(download->ftpFilename, "https://content.test/downloads/media/Rider%C2%B4s%20%60Best%60%20Song.mp3");
  EXPECT_EQ(download->duration, 1200);
  // No lastUpdate: the default date; found in the log of the update.
  EXPECT_EQ(TStringUtils::myDatetimeToStr(download->lastUpdate, TAppFormats::myShortFormatSettings()),
            "2018-01-01 00:00");
  EXPECT_EQ(log.messages().filter("Update found for " + QString(newCopy) + " 2023-08-02 00:00 2024-01-01 00:00").size(), 1);
}

TEST_F(NeededFilesTest, ADateOfAnotherLengthIsUnknown) {
  const QString a = data("downloads/media/a.mp3");
  // "2024-01-01 0:00" has 15 characters where "2024-01-01 00:00" has 16. Such a date gives 0,
  // unlike a missing one, which gives 2018-01-01. The file is needed all the same because it isn't
  // on disk.
  TEntry e{"w1", "Road", data("downloads/exercises/Free/w1.sptx"),
           {{a, " lastUpdate=\"2024-01-01 0:00\""}}, {}};
  ASSERT_EQ(read({e}, args), 0);
  ASSERT_NE(needed("w1", a), nullptr);
  EXPECT_EQ(needed("w1", a)->lastUpdate, 0);
}

TEST_F(NeededFilesTest, NamesLeavingTheFoldersAreRefused) {
  const QString sptx = data("downloads/exercises/Free/w1.sptx");
  // The names climb out through either placeholder, climb without one, start at the root of the
  // disk, or put a drive letter behind the placeholder.
  const QStringList hostile{"{programData}\\..\\..\\etc\\passwd", "..\\..\\etc\\passwd",
                            "/etc/passwd", "{appPath}\\..\\x.mp3", "{programData}\\C:\\x.mp3"};
  TEntry e{"w1", "Road", sptx, {{sptx}}, {}};
  for (const QString& name : hostile) e.files.push_back({name});
  // A copy by value, to show that refused names leave no trace in the record.
  const TDownloadedFiles before = record;
  ASSERT_EQ(read({e}, args), 0);
  ASSERT_EQ(list.downloadExerciseList.count(), 1);
  const TDownloadExercise& d = *list.downloadExerciseList[0];
  // A refused name costs only that file. The entry stays, and its workout file is still listed as
  // needed.
  ASSERT_EQ(d.necessaryFileList.count(), 1);
  EXPECT_EQ(d.necessaryFileList[0].originalFilename, sptx);
  EXPECT_EQ(record, before);
  EXPECT_EQ(log.messages().filter("Download refused, the name leads outside the program's folders: ").size(),
            hostile.size());
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/etc"));
}

TEST_F(NeededFilesTest, CloudListsNameFilesBelowThePlaceholdersOnly) {
  TEntry e{"w1", "Road", data("downloads/exercises/Free/w1.sptx"),
           {{data("downloads/media/a.mp3")}, {"downloads\\media\\b.mp3"}}, {}};
  // The text goes in directly, so the test calls read() itself and has to clear the list and set
  // the two folders as readFile would.
  args.xmlStream = listText({e}).replace("\r\n", "\n");
  args.filename = "cloud";
  list.doClearList();
  args.appPath = app;
  args.programData = root;
  ASSERT_EQ(list.read(args), 0);
  ASSERT_EQ(list.downloadExerciseList.count(), 1);
  // The second file has no placeholder in front and is left out, while the first one and the entry
  // remain.
  ASSERT_EQ(list.downloadExerciseList[0]->necessaryFileList.count(), 1);
  EXPECT_EQ(list.downloadExerciseList[0]->necessaryFileList[0].filename, root + "downloads/media/a.mp3");
  TDownloadListRead empty;
  empty.xmlStream = QString();
  EXPECT_EQ(list.read(empty), -1);
  EXPECT_EQ(log.messages().filter("Skip empty stream").size(), 1);
}

TEST_F(NeededFilesTest, MissingFilesGoToTheChosenDevice) {
  const QString usb = dir.path() + "/usb1/";
  QDir().mkpath(usb);
  const QString sptx = data("downloads/exercises/Free/w1.sptx"), mp4 = data("downloads/media/v.mp4");
  // Lies only in the program folder, although the list names it below the data placeholder.
  writeBytes(app + "downloads/media/shipped.mp3", "x");
  const QString shipped = data("downloads/media/shipped.mp3");
  TEntry e{"w1", "Road", sptx, {{sptx}, {mp4}, {shipped, " lastUpdate=\"2023-01-01 00:00\""}}, {}};
  args.externalDevice1 = usb;
  // With these two values the workout file goes to the data folder and the video to the first
  // device.
  args.downloadTypeE = 0;
  args.downloadTypeM = 1;
  ASSERT_EQ(read({e}, args), 0);
  const TDownloadExercise& d = *list.downloadExerciseList[0];
  EXPECT_EQ(d.sptxFilename, root + "downloads/exercises/Free/w1.sptx");
  EXPECT_EQ(needed("w1", mp4)->filename, usb + "downloads/media/v.mp4");
  // The program folder lends a file it already has.
  EXPECT_EQ(needed("w1", shipped), nullptr);
  EXPECT_EQ(record.value(shipped), "2023-08-02 00:00");
  // Both flags look at the whole file list, not only at what is needed: the one audio file is
  // already present and still counts.
  EXPECT_TRUE(d.containsVideo && d.containsAudio);
}

// ---- the content pack --------------------------------------------------------------------

TEST_F(NeededFilesTest, TheContentPackReadsIntoAnEmptyAndAFullDataRoot) {
  // The build supplies the folder of the pack. The version, codes and names expected below are
  // those of its list, so a change to the pack has to be carried over here.
  const QString pack = QStringLiteral(CONTENT_PACK_DIR);
  const QString listFile = pack + "/downloads/Spindora.dlst.zip";
  ASSERT_TRUE(QFileInfo::exists(listFile));
  args.sportType = "Road";
  args.sort = true;
  ASSERT_EQ(readFile(listFile, args), 0);
  EXPECT_EQ(list.versionNr, 7);
  // This is the order after sorting, which args.sort asked for.
  EXPECT_EQ(codes(), QStringList({"c2mtb", "c2mtbh265", "c2hill", "c2road"}));
  const TDownloadExercise* hill = list.getForCode("c2hill");
  ASSERT_NE(hill, nullptr);
  EXPECT_EQ(hill->name, "Rider´s Hill Climb");
  EXPECT_EQ(hill->necessaryFileList.count(), 3);
  EXPECT_EQ(hill->necessaryFileList[0].ftpFilename,
            "https://content.test/downloads/exercises/Free/Road/Rider%C2%B4s%20Hill%20%60Climb%60.sptx");
  EXPECT_GT(list.getForCode("c2road")->getFileSize(), 10000);
  args.language = "DE";
  ASSERT_EQ(readFile(listFile, args), 0);
  EXPECT_EQ(list.getForCode("c2road")->name, "Straße Sweet Spot");
  // Every file on disk and recorded after the catalogue's date: nothing new.
  QDirIterator it(pack + "/downloads", QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString relative = QDir(pack).relativeFilePath(file);
    // Rebuilds the pack's folder tree below the data root, so that each name in the list finds its
    // file there.
    writeBytes(root + relative, readBytes(file));
    // The key must have the same form as the names in the list, and the date must be later than
    // every date in it, or files would come up as updates.
    record.insert(data(relative), "2026-12-01 00:00");
  }
  ASSERT_EQ(readFile(listFile, args), 0);
  // When a record is given, entries with nothing left to fetch are dropped, even though
  // filterExisting is off.
  EXPECT_TRUE(codes().isEmpty());
  args.code = "music";
  // With this song gone from both the record and the disk, the music set has a file to fetch again
  // and comes back when asked for by its code.
  record.remove(data("downloads/media/freeMedia/Music/Pack Song Two.mp3"));
  QFile::remove(root + "downloads/media/freeMedia/Music/Pack Song Two.mp3");
  ASSERT_EQ(readFile(listFile, args), 0);
  ASSERT_EQ(codes(), QStringList{"music"});
  EXPECT_EQ(list.getForCode("music")->getDuration(), 2);
}

}  // namespace
