/*
 * Checks how stored file names turn into real paths, how path texts, masks and folder listings
 * behave, and how text, Base64, gzip and zip content is read and written. Fixtures give a test its
 * own temporary folder, which Qt removes with the fixture; files are laid down with writeBytes and
 * looked at with readBytes, so reader and writer are not checked only against each other. Pure
 * text functions are driven by tables, one row for each rule. The Base64, gzip and zip tests also
 * run base64, gunzip and python3, which must be installed. The path expectations assume "/" as the
 * native separator.
 */
#include "foundation/file_utils.h"

#include "foundation/string_utils.h"
#include "test_files.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Four folder roots below one temporary folder, as the main window holds them.
class FileRootsTest : public testing::Test {
protected:
  // Held by pointer so that a test can swap in a new folder between rows. Assigning a new one
  // deletes the old folder with its files, and root() gives the new path from then on.
  std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
  QString root() const { return dir->path(); }
  // The four roots end in "/", so expected paths are built by appending the relative name
  // directly. No folder is created here.
  QString app() const { return root() + "/app/"; }
  QString ref() const { return root() + "/data/"; }
  QString ext1() const { return root() + "/ext1/"; }
  QString ext2() const { return root() + "/ext2/"; }
  // Without devices both external roots are null strings, the state in which no device is chosen.
  QString search(const QString& stored, bool withDevices = true) const {
    return TFileUtils::searchFilename(stored, app(), ref(), withDevices ? ext1() : QString(),
                                      withDevices ? ext2() : QString());
  }
};

TEST_F(FileRootsTest, SearchFilenameTriesCandidatesInOrder) {
  struct Case {
    const char* stored;
    QStringList existing;  // relative to the temporary folder
    const char* expected;  // relative; nullptr: the stored name unchanged
  };
  // The same stored name is paired with different sets of files to pin the priority: for
  // {programData} the data root wins over ext1 and ext1 over ext2; for {appPath} the installation
  // wins over the data root.
  const Case cases[] = {
      {"{programData}\\workouts\\a.sptx", {"data/workouts/a.sptx"}, "data/workouts/a.sptx"},
      // installation content moved into the data root
      {"{appPath}\\media\\b.mp3", {"data/media/b.mp3"}, "data/media/b.mp3"},
      {"{appPath}\\media\\b.mp3", {"data/media/b.mp3", "app/media/b.mp3"}, "app/media/b.mp3"},
      {"{programData}\\v.mp4", {"ext1/v.mp4", "ext2/v.mp4"}, "ext1/v.mp4"},
      {"{programData}\\v.mp4", {"ext2/v.mp4"}, "ext2/v.mp4"},
      {"{programData}\\v.mp4", {"data/v.mp4", "ext1/v.mp4"}, "data/v.mp4"},
      // the older placeholder, never written any more, still resolves
      {"{programDataPath}\\old\\c.sptt", {"data/old/c.sptt"}, "data/old/c.sptt"},
      {"{programDataPath}\\old\\c.sptt", {"ext2/old/c.sptt"}, "ext2/old/c.sptt"},
      // placeholder followed by "/" (files written on this platform by hand)
      {"{programData}/workouts/d.sptx", {"data/workouts/d.sptx"}, "data/workouts/d.sptx"},
      {"{programData}\\missing.sptx", {"data/other.sptx"}, nullptr},
      // installation placeholder is never looked for on external devices
      {"{appPath}\\e.mp3", {"ext1/e.mp3"}, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh folder for each row, since a leftover file would change the winner: ext1/v.mp4 from
    // one row would beat the ext2/v.mp4 that the next row expects.
    dir = std::make_unique<QTemporaryDir>();
    for (const QString& file : c.existing) writeBytes(root() + "/" + file);
    // root() is read after the folder was replaced. A null expectation stands for the stored text
    // as it came, placeholder and backslashes included.
    const QString expected = c.expected ? root() + "/" + c.expected : QString(c.stored);
    EXPECT_EQ(search(c.stored), expected) << c.stored << " with " << c.existing.join(",").toStdString();
    // Same candidates and same order as search(); only the answer for a missing file differs, an
    // empty string instead of the stored name.
    EXPECT_EQ(TFileUtils::searchFilenameElseEmpty(c.stored, app(), ref(), ext1(), ext2()),
              c.expected ? expected : QString())
        << c.stored;
  }
}

// Where a stored name belongs on this machine, found or not: what a rider
// is shown for a missing file.
TEST_F(FileRootsTest, NativeFilenameTurnsPlaceholdersAndBackslashes) {
  // No file is written in this test, so the results cannot depend on what exists. The column is a
  // QString because the expected paths contain the roots of this run.
  const struct {
    const char* stored;
    QString native;
  } cases[] = {
      {"{programData}\\media\\sub\\missing.mp3", ref() + "media/sub/missing.mp3"},
      {"{programDataPath}\\old\\c.sptt", ref() + "old/c.sptt"},
      {"{appPath}\\exercises\\a.sptx", app() + "exercises/a.sptx"},
      {"{programData}/hand/written.mp4", ref() + "hand/written.mp4"},
      {"C:\\music\\song.mp3", "C:/music/song.mp3"},
      {"/already/native.mp3", "/already/native.mp3"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFileUtils::nativeFilename(c.stored, app(), ref()), c.native) << c.stored;
}

TEST_F(FileRootsTest, SearchFilenameEdgeResults) {
  // An empty name stays empty; it must not turn into one of the root folders.
  EXPECT_EQ(search(""), "");
  EXPECT_EQ(TFileUtils::searchFilenameElseEmpty("", app(), ref(), "", ""), "");
  // An external device that is not chosen is not tried: an empty root would
  // make the name relative to the current folder.
  writeBytes(root() + "/w.sptx");
  const QString before = QDir::currentPath();
  // With the current folder set to root(), an empty device root joined with "w.sptx" would find
  // the file just written. The current folder belongs to the whole process, so it is put back
  // below; EXPECT rather than ASSERT lets the test reach that line after a failure.
  QDir::setCurrent(root());
  EXPECT_EQ(search("{programData}\\w.sptx", false), "{programData}\\w.sptx");
  QDir::setCurrent(before);
}

TEST_F(FileRootsTest, StoredBackslashPathResolvesNatively) {
  writeBytes(root() + "/data/sub/dir/f.sptx");
  // a full name without placeholder, stored with "\"
  const QString stored = QString(root() + "/data/sub/dir/f.sptx").replace('/', '\\');
  // The backslashes are turned before the lookup; with them left in, the whole text would be one
  // odd file name here and nothing would be found.
  EXPECT_EQ(search(stored), root() + "/data/sub/dir/f.sptx");
  EXPECT_EQ(search("{programData}\\sub\\dir\\f.sptx"), root() + "/data/sub/dir/f.sptx");
}

// A name stored by the writers' helper resolves back to the same file.
TEST_F(FileRootsTest, StoredNamesRoundTrip) {
  // One file below the data root, one below the installation and one on the second external
  // device; the first also has a blank in its name.
  for (const QString& file : {ref() + "workouts/a b.sptx", app() + "media/m.mp3", ext2() + "v/x.mp4"}) {
    // The file has to exist, because search() hands back the stored text when it finds nothing.
    writeBytes(file);
    const QString stored = TStringUtils::getSaveFilename(file, app(), ref(), ext1(), ext2());
    // The leading "{" shows that a placeholder replaced the root, so the stored name does not
    // depend on this machine's folders.
    EXPECT_TRUE(stored.startsWith("{")) << stored.toStdString();
    EXPECT_FALSE(stored.contains('/')) << stored.toStdString();
    // The saved form goes through replaceSpecialCharactersFromXML first; search() expects the
    // plain text.
    EXPECT_EQ(search(TStringUtils::replaceSpecialCharactersFromXML(stored)), file);
  }
}

TEST_F(FileRootsTest, SearchFilenameXUsesTheGivenKeysOnly) {
  // This set takes the place of the disk: nothing is written, and a candidate counts as existing
  // only if its full path is a key, spelled exactly as root plus relative name.
  const QSet<QString> known = {ref() + "media/b.mp3", ext1() + "v.mp4"};
  auto searchX = [&](const QString& stored) {
    return TFileUtils::searchFilenameX(stored, app(), ref(), ext1(), ext2(), known);
  };
  EXPECT_EQ(searchX("{programData}\\v.mp4"), ext1() + "v.mp4");
  // the installation-to-data-root candidate is not tried here
  EXPECT_EQ(searchX("{appPath}\\media\\b.mp3"), "{appPath}\\media\\b.mp3");
  // The data file that the {appPath} lookup above did not reach is a known key, so that miss comes
  // from the candidates tried and not from the set.
  EXPECT_EQ(searchX("{programData}\\media\\b.mp3"), ref() + "media/b.mp3");
}

TEST(FileUtilsPathTest, PathTexts) {
  struct Case {
    // The functions share one signature, so a single table can hold them all. The name is repeated
    // as text because a function pointer says nothing useful in a failure message.
    QString (*fn)(const QString&);
    const char* name;
    QString input;
    QString expected;
  };
  // Some rows belong together. getPath keeps the final delimiter and removePath returns what
  // follows it. Without a dot, getSuffix returns the whole name and removeSuffix an empty one.
  // removeOneDir drops a final delimiter before the last level, so "C:\a\b\" gives "C:\a", but it
  // keeps the delimiter when only the root is left: "C:\a" gives "C:\".
  const Case cases[] = {
      {TFileUtils::adjustDir, "adjustDir", "C:\\a", "C:\\a/"},
      {TFileUtils::adjustDir, "adjustDir", "/a/", "/a/"},
      {TFileUtils::adjustDir, "adjustDir", "C:\\a\\", "C:\\a\\"},
      {TFileUtils::adjustDir, "adjustDir", "   ", "   "},
      {TFileUtils::adjustDir, "adjustDir", "", ""},
      {TFileUtils::adjustFilenameToOS, "adjustFilenameToOS", "a\\b/c\\d", "a/b/c/d"},
      {TFileUtils::getPath, "getPath", "C:\\a/b\\c.txt", "C:\\a/b\\"},
      {TFileUtils::getPath, "getPath", "c.txt", ""},
      {TFileUtils::removePath, "removePath", "/x/y\\c.txt", "c.txt"},
      {TFileUtils::removePath, "removePath", "c.txt", "c.txt"},
      {TFileUtils::getSuffix, "getSuffix", "a.b.sptx", "sptx"},
      {TFileUtils::getSuffix, "getSuffix", "README", "README"},
      {TFileUtils::removeSuffix, "removeSuffix", "a.b.sptx", "a.b"},
      {TFileUtils::removeSuffix, "removeSuffix", "README", ""},
      {TFileUtils::removeOneDir, "removeOneDir", "C:\\a\\b\\", "C:\\a"},
      {TFileUtils::removeOneDir, "removeOneDir", "C:\\a", "C:\\"},
      {TFileUtils::removeOneDir, "removeOneDir", "/home/a/", "/home"},
      {TFileUtils::removeOneDir, "removeOneDir", "/home", "/"},
      {TFileUtils::removeOneDir, "removeOneDir", "name", ""},
      {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "\\abc\\", "abc"},
      {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "/abc/", "abc"},
      // only a first delimiter that is also the last one is dropped at the end
      {TFileUtils::removeLeadingTrailingDelimiter, "removeLeadingTrailingDelimiter", "/a/b/", "a/b/"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.input), c.expected) << c.name << "(" << c.input.toStdString() << ")";
}

TEST(FileUtilsPathTest, SplitPathPartsAndDirectoryNotation) {
  // The file name is dropped and the folder part is split at its delimiters. "C:\a\b.txt" leaves
  // "C:\a\", whose final delimiter yields the empty last part.
  const QStringList expected{"C:", "a", ""};
  EXPECT_EQ(TFileUtils::splitPathParts("C:\\a\\b.txt"), expected);
  EXPECT_EQ(TFileUtils::splitPathParts("C:\\a\\"), expected);
  // A leading "/" yields an empty first part, which is what marks the path as absolute.
  EXPECT_EQ(TFileUtils::splitPathParts("/a/b.txt"), (QStringList{"", "a", ""}));
  // Without a delimiter the list has no parts at all, not one empty part.
  EXPECT_TRUE(TFileUtils::splitPathParts("b.txt").isEmpty());
  EXPECT_TRUE(TFileUtils::isDirectoryNotation("."));
  EXPECT_TRUE(TFileUtils::isDirectoryNotation(".."));
  EXPECT_FALSE(TFileUtils::isDirectoryNotation("..."));
}

TEST(FileUtilsMaskTest, ParseMasks) {
  // A text with "|" is read as pairs of label and masks, so "Workouts" and "All" never become
  // masks. Of masks that differ only in case the first spelling stays: "*.SPTX" and "*.ERG" are
  // dropped in the dialog filter below.
  EXPECT_EQ(TFileUtils::parseMasks("*.sptx;*.erg"), (QStringList{"*.sptx", "*.erg"}));
  // empty masks (a final ";") are skipped instead of failing the listing
  EXPECT_EQ(TFileUtils::parseMasks("*.sptx;;*.erg;"), (QStringList{"*.sptx", "*.erg"}));
  // dialog filter: mask parts only, each once without regard to case
  EXPECT_EQ(TFileUtils::parseMasks("Workouts|*.sptx;*.SPTX;*.erg|All|*.*;*.ERG"),
            (QStringList{"*.sptx", "*.erg", "*.*"}));
  EXPECT_TRUE(TFileUtils::parseMasks("").isEmpty());
}

TEST(FileUtilsMaskTest, MatchesMask) {
  struct Case {
    const char* text;
    const char* mask;
    bool match;
  };
  // Rules in the rows: case is ignored, also inside bracket sets; "*.*" takes names without a dot;
  // "?" needs exactly one character; "!" turns a set around; "*" may be empty and also spans "/".
  // The last two rows need backtracking or counting: three "a" satisfy "*a*a*a*", two do not.
  const Case cases[] = {
      {"Ramp.SPTX", "*.sptx", true},     {"Ramp.sptx.bak", "*.sptx", false},
      {"README", "*.*", true},           {"a.b", "?.?", true},
      {"ab.b", "?.?", false},            {"20240101_Spindora.log", "20*_Spindora.log", true},
      {"2024_x_Spindora.log", "20*_Spindora.log", true},
      {"19_Spindora.log", "20*_Spindora.log", false},
      {"b1.txt", "[abc]1.txt", true},    {"d1.txt", "[a-c]1.txt", false},
      {"D1.txt", "[!a-c]1.txt", true},   {"C1.txt", "[a-c]1.txt", true},
      {"/x/y/12 - Ramp.sptx", "*Ramp.sptx", true},
      {"", "*", true},                   {"", "?", false},
      {"aaa", "*a*a*a*", true},          {"aa", "*a*a*a*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFileUtils::matchesMask(c.text, c.mask), c.match) << c.text << " ~ " << c.mask;
}

class FileListTest : public testing::Test {
protected:
  QTemporaryDir tmp;
  QString root() const { return tmp.path() + "/"; }
  // "notes" has no suffix, so only a mask such as "*.*" or its own name finds it, and "sub/c.sptx"
  // tells recursive listings from flat ones.
  void SetUp() override {
    writeBytes(root() + "b.sptx");
    writeBytes(root() + "a.erg");
    writeBytes(root() + "notes");
    writeBytes(root() + "sub/c.sptx");
  }
  // Full names in list order, so the comparisons check the order as well as the content.
  static QStringList names(const TFileInfoList& list) {
    QStringList result;
    for (const auto& info : list) result << info->getFilename();
    return result;
  }
};

TEST_F(FileListTest, DialogFilterAppendsMaskByMask) {
  TFileInfoList list;
  // The masks are listed one after the other and files are not merged between them: "*.sptx" gives
  // b, "*.erg" gives a, and "*.*" gives a, b and notes again in name order. The final true keeps
  // the listing to the top folder, so c.sptx is absent.
  TFileUtils::getFileList(list, tmp.path(), "Workouts|*.sptx;*.erg|All files|*.*", true);
  EXPECT_EQ(names(list), (QStringList{root() + "b.sptx", root() + "a.erg", root() + "a.erg",
                                      root() + "b.sptx", root() + "notes"}));
}

TEST_F(FileListTest, RecursiveListingAndMissingFolders) {
  TFileInfoList list;
  // With false the subfolders are listed too, after the files of the folder itself.
  TFileUtils::getFileList(list, tmp.path(), "*.sptx;", false);
  EXPECT_EQ(names(list), (QStringList{root() + "b.sptx", root() + "sub/c.sptx"}));
  // The directory ends in "/", so a name can be appended to it directly.
  EXPECT_EQ(list[1]->directory, root() + "sub/");
  // Missing and empty folder names add nothing and throw nothing. The list is not cleared either:
  // the two entries of the first call are still there.
  TFileUtils::getFileList(list, tmp.path() + "/missing", "*.*", false);
  TFileUtils::getFileList(list, "", "*.*", false);
  EXPECT_EQ(list.size(), 2u);
  TFileInfoList ext;  // a folder given with "\" is listed natively
  // Here the masks come as a ready list. The empty one is skipped, and the results follow the
  // order of the masks.
  TFileUtils::getFileListExt(ext, QString(tmp.path()).replace('/', '\\'), {"*.erg", "", "notes"}, true);
  EXPECT_EQ(names(ext), (QStringList{root() + "a.erg", root() + "notes"}));
}

TEST_F(FileListTest, LongMaskMatchesTheFullPath) {
  TFileInfoList list;
  // The mask is held against folder and name together, so a "/" in it can match. getFileList
  // compares the bare name, which has no "/", and finds nothing with the same mask.
  TFileUtils::getFileListLongMask(list, tmp.path(), "*sub/*.sptx", false);
  EXPECT_EQ(names(list), QStringList{root() + "sub/c.sptx"});
  TFileInfoList plain;
  TFileUtils::getFileList(plain, tmp.path(), "*sub/*.sptx", false);
  EXPECT_TRUE(plain.empty());
}

TEST(FileInfoListTest, Comparers) {
  TFileInfoList list;
  list.add("Run_2023-05-01.sptt", "/t/");
  list.add("Ride-2024-01-02.sptt", "/t/");
  list.add("b.sptt", "/t/");
  list.add("z.sptt", "/a/");
  auto order = [&] {
    QStringList result;
    for (const auto& info : list) result << info->name;
    return result;
  };
  // The folder comes first and ascending, so z.sptt in "/a/" leads here and in both sorts below.
  // An undated name goes before the dated ones.
  list.sort(TFileInfoList::ComparerDESCDate);
  // newest date first among dated names, whatever comes before the date
  EXPECT_EQ(order(), (QStringList{"z.sptt", "b.sptt", "Ride-2024-01-02.sptt", "Run_2023-05-01.sptt"}));
  // Capitals sort before small letters, which puts b.sptt behind "Ride" and "Run".
  list.sort(TFileInfoList::ComparerASC);
  EXPECT_EQ(order(), (QStringList{"z.sptt", "Ride-2024-01-02.sptt", "Run_2023-05-01.sptt", "b.sptt"}));
  // Only the names are reversed; the folders still ascend. By name "Run" comes before "Ride", the
  // opposite of the date order above.
  list.sort(TFileInfoList::ComparerDESC);
  EXPECT_EQ(order(), (QStringList{"z.sptt", "b.sptt", "Run_2023-05-01.sptt", "Ride-2024-01-02.sptt"}));
}

class FileReadTest : public testing::Test {
protected:
  QTemporaryDir tmp;
  QString path(const QString& name) const { return tmp.path() + "/" + name; }
};

TEST_F(FileReadTest, ReadsUtf8WithOrWithoutMarkAndAnsiFallback) {
  // The literal is cut before the "e" because a hex escape takes every hex digit that follows:
  // "\x9Fe" would be read as one escape.
  writeBytes(path("bom.txt"), "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\nzwei\r\n");
  writeBytes(path("lf.txt"), "a\nb\rc\n\nd");
  // 0xDF followed by "e" is not valid UTF-8, which forces the fallback. 0x80 is the euro sign in
  // windows-1252 but a control character in Latin-1, so the row also tells these two apart.
  writeBytes(path("ansi.txt"), "Stra\xDF" "e \x80\r\n");  // windows-1252
  EXPECT_EQ(TFileUtils::readFileUTF8(path("bom.txt")), (QStringList{"Grüße", "zwei"}));
  EXPECT_EQ(TFileUtils::readFileUTF8(path("lf.txt")), (QStringList{"a", "b", "c", "", "d"}));
  EXPECT_EQ(TFileUtils::readFileUTF8(path("ansi.txt")), QStringList{"Straße €"});
  // The lines are joined with CR LF, and the final break of the file is not kept.
  EXPECT_EQ(TFileUtils::readFileToString(path("bom.txt")), "Grüße\r\nzwei");
  // A missing file gives an empty list and no exception, unlike an entry that exists but cannot be
  // opened.
  EXPECT_TRUE(TFileUtils::readFileUTF8(path("none.txt")).isEmpty());
  // The same bytes held in memory give the same lines.
  for (const char* name : {"bom.txt", "lf.txt", "ansi.txt"})
    EXPECT_EQ(TFileUtils::linesOfBytes(readBytes(path(name))), TFileUtils::readFileUTF8(path(name))) << name;
}

// Lines end at CR LF, LF or a lone CR, each break once; nothing else ends
// one (a NUL, a Unicode line separator), and a last line without a break
// still counts.
TEST(FileLines, LinesEndAtEveryKindOfBreakAndNothingElse) {
  // Longer than 65536 bytes, so a line that crosses a 64 KiB boundary has to come back in one
  // piece.
  const QString longLine(70000, QChar(u'x'));
  // CR LF is taken as a pair only in this order: "\n\r" is two breaks, and "\r\r\n" is a lone CR
  // followed by a pair, also two. The row with the NUL passes its length of 5, since a QByteArray
  // made from the bare literal would end at the NUL.
  const std::pair<QByteArray, QStringList> rows[] = {
      {"", {}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"a\r\n\r\nb\r", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"x", {"x"}},
      {"a\r\n", {"a"}},
      {"\r\n\r\n\n\n", {"", "", "", ""}},
      {QByteArray("a\0b\nc", 5), {QString("a") + QChar(0) + QString("b"), "c"}},
      {"\xC3\xA9\n\xE2\x80\xA8x\xC2\x85y", {QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x80\xA8x\xC2\x85y")}},
      {"\xEF\xBB\xBFone\rtwo", {"one", "two"}},
      {longLine.toLatin1() + "\r\nb\n", {longLine, "b"}},
  };
  for (const auto& [bytes, lines] : rows) EXPECT_EQ(TFileUtils::linesOfBytes(bytes), lines) << bytes.left(40).toStdString();
}

TEST_F(FileReadTest, MissingFileIsFoundUnderAChangedName) {
  // The wanted file does not exist, so the part after the dash, "Ramp.sptx", is looked for in the
  // folder and below it; the number in front may differ.
  writeBytes(path("sub/7 - Ramp.sptx"), "renamed");
  EXPECT_EQ(TFileUtils::readFileUTF8(path("12 - Ramp.sptx")), QStringList{"renamed"});
  // The missing blank after the dash does not matter, so this is a second match. With two
  // candidates nothing is read, as neither can be preferred.
  writeBytes(path("other/3 -Ramp.sptx"), "second");
  EXPECT_TRUE(TFileUtils::readFileUTF8(path("12 - Ramp.sptx")).isEmpty()) << "two candidates";
}

// The name after the dash is one literal name: mask separators and bracket
// sets in it must neither split it nor match other files.
TEST(FileRenamedReadTest, NameWithMaskCharactersIsMatchedAsItStands) {
  struct Row {
    const char* wanted;
    const char* present;
    bool found;
  };
  // Rows marked false hold a file that would match if the name were used as a mask: "lap[1].txt"
  // as a mask matches "lap1.txt", and "notes;x.txt" cut at ";" matches "x.txt".
  const std::vector<Row> rows = {
      {"12 - notes;x.txt", "x.txt", false},
      {"12 - notes;x.txt", "3 - notes;x.txt", true},
      {"12 - a|b.txt", "b.txt", false},
      {"12 - a|b.txt", "7 - a|b.txt", true},
      {"12 - lap[1].txt", "lap1.txt", false},
      {"12 - lap[1].txt", "7 - lap[1].txt", true},
      {"12 - lap?.txt", "lapX.txt", false},
      {"12 - lap*.txt", "lap-long.txt", false},
      {"12 - lap*.txt", "2 - lap*.txt", true},
  };
  for (const Row& r : rows) {
    // One folder and one file for each row, so an empty result cannot come from two candidates.
    QTemporaryDir tmp;
    writeBytes(tmp.path() + "/sub/" + r.present, "content");
    const QStringList expected = r.found ? QStringList{"content"} : QStringList{};
    EXPECT_EQ(TFileUtils::readFileUTF8(tmp.path() + "/" + r.wanted), expected)
        << r.wanted << " with " << r.present;
  }
}

TEST_F(FileReadTest, NameEndingInDashHasNoFallback) {
  // With nothing after the dash, a search for the rest of the name would match every file. This is
  // the only file in the folder, so it would be the single candidate and its content would be
  // returned.
  writeBytes(path("only.txt"), "unrelated");
  EXPECT_TRUE(TFileUtils::readFileUTF8(path("x-")).isEmpty());
  EXPECT_TRUE(TFileUtils::readFileUTF8(path("x- ")).isEmpty());
}

TEST_F(FileReadTest, SafeReadMovesAnUnreadableEntryAside) {
  // A folder standing where a cached file belongs cannot be read as text.
  QDir().mkpath(path("cache.txt"));
  writeBytes(path("cache.txt/inside"), "kept");
  EXPECT_THROW(TFileUtils::readFileUTF8(path("cache.txt")), EFileError);
  // The exception becomes the only line of the result, so a caller receives the error text in
  // place of content. The entry is renamed with ".crash" added, which frees the name for a new
  // file.
  EXPECT_EQ(TFileUtils::readFileUTF8Safe(path("cache.txt")),
            QStringList{"Can´t open file: " + path("cache.txt")});
  EXPECT_FALSE(QFileInfo::exists(path("cache.txt")));
  EXPECT_EQ(readBytes(path("cache.txt.crash/inside")), "kept") << "moved aside, not deleted";
  writeBytes(path("fine.txt"), "x");
  EXPECT_EQ(TFileUtils::readFileUTF8Safe(path("fine.txt")), QStringList{"x"});
}

TEST_F(FileReadTest, WritesUtf8WithMarkAndCrLfAfterEveryLine) {
  // The empty last line still gets its own CR LF, hence the two breaks at the end of the expected
  // bytes.
  TFileUtils::writeFile2(path("w.txt"), {"eins", "zwei ä", ""});
  EXPECT_EQ(readBytes(path("w.txt")), "\xEF\xBB\xBF" "eins\r\nzwei \xC3\xA4\r\n\r\n");
  // Writing again replaces the old content entirely, with a single mark at the start.
  TFileUtils::writeFile(path("w.txt"), "one");
  EXPECT_EQ(readBytes(path("w.txt")), "\xEF\xBB\xBF" "one\r\n");
  EXPECT_EQ(TFileUtils::readFileUTF8(path("w.txt")), QStringList{"one"});
  // A missing folder is an error; writing does not create it.
  EXPECT_THROW(TFileUtils::writeFile(path("nofolder/w.txt"), "x"), EFileError);
  EXPECT_FALSE(QFileInfo::exists(path("nofolder")));
}

// Every line as QString::toUtf8 gives it, whatever it holds: plain text,
// other scripts, characters beyond the first plane, and halves of a
// surrogate pair that lost their other half (each line is encoded alone).
TEST_F(FileReadTest, WrittenBytesAreEachLineInUtf8) {
  const QChar high(0xD83D), low(0xDE00);
  // The lines also vary in how many bytes a character needs: 300 characters of three bytes each
  // take 900 bytes, so space counted in characters would not do, and the 200 plain letters before
  // an accented one make the switch come late in a line.
  const QStringList lines = {
      "plain <trkpt lat=\"46.1\">", "", QString::fromUtf8("Ljubljana – Žiri ✓ 😀"),
      QString("ends high ") + high, QString(low) + " starts low", QString(high) + low,
      QString(300, QChar(0x4E2D)) + "x", QString(200, 'a') + QChar(0xE9), QString(QChar(0))};
  TFileUtils::writeFile2(path("u.txt"), lines);
  QByteArray expected = "\xEF\xBB\xBF";
  for (const QString& line : lines) expected += line.toUtf8() + "\r\n";
  EXPECT_EQ(readBytes(path("u.txt")), expected);
  EXPECT_EQ(TFileUtils::bytesOfLines(lines), expected);  // the same bytes without the file
  // Checks the expectation itself: an en dash, a blank and the capital Z with caron, as UTF-8
  // bytes. Had the literal been read in another encoding, both sides above would be wrong in the
  // same way.
  EXPECT_TRUE(expected.contains("\xE2\x80\x93 \xC5\xBD"));
}

// Runs a program we did not write on the given input; its standard output.
QByteArray runTool(const QString& program, const QStringList& args) {
  // A program that does not start, runs longer than 30 seconds or returns a nonzero code gives
  // "<failed>", which no caller expects as output. QProcess collects the output while it waits, so
  // a large result does not block the program.
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return "<failed>";
  return process.readAllStandardOutput();
}

TEST_F(FileReadTest, Base64MatchesCoreutils) {
  QByteArray binary;
  // 7 and 256 have no common factor, so the 200 bytes are all different and include NUL and values
  // above 127.
  for (int i = 0; i < 200; ++i) binary += char(i * 7);
  writeBytes(path("bin"), binary);
  // 200 bytes make 268 Base64 characters: three lines of 76 and one of 40, so wrapping is covered.
  // trimmed() drops the tool's final line break, which getBase64BinaryFile does not write.
  const QByteArray expected = runTool("base64", {"-w", "76", path("bin")}).trimmed();
  ASSERT_NE(expected, "<failed>");
  EXPECT_EQ(TFileUtils::getBase64BinaryFile(path("bin")).toLatin1(),
            QByteArray(expected).replace("\n", "\r\n"));
  // text: the UTF-8 bytes of the lines joined with CR LF, mark dropped
  writeBytes(path("t.txt"), "\xEF\xBB\xBF" "ab\ncd\n");
  EXPECT_EQ(TFileUtils::getBase64(path("t.txt")), QByteArray("ab\r\ncd").toBase64());
  EXPECT_EQ(TFileUtils::getBase64(path("missing")), "");
  EXPECT_EQ(TFileUtils::getBase64BinaryFile(path("missing")), "");
  // Here the raw bytes of the file are encoded, mark and LF included: 9 bytes give 12 characters.
  // getBase64 above works on the decoded lines instead and gives a different text for the same
  // file.
  TFileUtils::encodeFileBase64(path("t.txt"), path("t.b64"));
  EXPECT_EQ(TFileUtils::readFileUTF8(path("t.b64")), QStringList{"77u/YWIKY2QK"});
}

TEST_F(FileReadTest, GzFileCompressesOnceAndGunzipRestoresTheBytes) {
  QByteArray data;
  // The pattern repeats every 23 bytes, which divides no power of two, so a lost or doubled buffer
  // of such a size would shift the letters and show up in the comparison.
  for (int i = 0; i < 300000; ++i) data += char('a' + i % 23);
  writeBytes(path("log.txt"), data);
  EXPECT_TRUE(TFileUtils::gzFile(path("log.txt")));
  EXPECT_EQ(runTool("gunzip", {"-c", path("log.txt.gz")}), data);
  EXPECT_EQ(readBytes(path("log.txt")), data) << "the original stays";
  // a second call leaves the existing archive alone
  writeBytes(path("log.txt"), "changed");
  // The result is true although nothing was written: it says that an archive is there, not that it
  // holds the present content of the file.
  EXPECT_TRUE(TFileUtils::gzFile(path("log.txt")));
  EXPECT_EQ(runTool("gunzip", {"-c", path("log.txt.gz")}), data);
  // A missing source must not leave an empty archive behind, since a later call would take it for
  // a finished one.
  EXPECT_FALSE(TFileUtils::gzFile(path("missing.txt")));
  EXPECT_FALSE(QFileInfo::exists(path("missing.txt.gz")));
}

TEST_F(FileReadTest, ReadsTheFirstEntryOfAZip) {
  // The doubled backslashes leave the escapes to Python. The archives cover a marked UTF-8 entry
  // followed by a second entry, a suffix in capitals with windows-1252 text, no entries at all,
  // and about 4.7 MB in 400000 lines.
  const QString script =
      "import zipfile,sys\n"
      "with zipfile.ZipFile(sys.argv[1]+'/track.gpx.zip','w',zipfile.ZIP_DEFLATED) as z:\n"
      "  z.writestr('a.gpx','\\ufeff<gpx>\\r\\n  <name>K\\u00f6ln</name>\\r\\n</gpx>'.encode('utf-8'))\n"
      "  z.writestr('b.txt','second')\n"
      "with zipfile.ZipFile(sys.argv[1]+'/ansi.ZIP','w') as z:\n"
      "  z.writestr('a.txt',b'K\\xf6ln\\n')\n"
      "zipfile.ZipFile(sys.argv[1]+'/empty.zip','w').close()\n"
      "with zipfile.ZipFile(sys.argv[1]+'/long.zip','w',zipfile.ZIP_DEFLATED) as z:\n"
      "  z.writestr('long.txt',''.join('line %d\\n' % i for i in range(400000)))\n";
  ASSERT_NE(runTool("python3", {"-c", script, tmp.path()}), "<failed>");
  // The text of b.txt does not appear: only the first entry is read, and it is decoded like a
  // plain file, with the mark dropped and the lines split.
  EXPECT_EQ(TFileUtils::readFileUTF8FromZip(path("track.gpx.zip")),
            (QStringList{"<gpx>", "  <name>Köln</name>", "</gpx>"}));
  EXPECT_EQ(TFileUtils::readFileUTF8FromZip(path("ansi.ZIP")), QStringList{"Köln"});
  // An entry of several megabytes is read whole, piece by piece.
  const std::optional<QStringList> lines = TFileUtils::readFileUTF8FromZip(path("long.zip"));
  // ASSERT, because the lines below look into the optional and must not run without a value.
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 400000);
  EXPECT_EQ(lines->back(), "line 399999");
  // an archive without entries cannot be opened by the zip reader: no list
  EXPECT_EQ(TFileUtils::readFileUTF8FromZip(path("empty.zip")), std::nullopt);
  writeBytes(path("broken.zip"), "not a zip");
  // No value means that the archive could not be opened, which a caller can tell from an empty
  // list.
  EXPECT_EQ(TFileUtils::readFileUTF8FromZip(path("broken.zip")), std::nullopt);
  writeBytes(path("plain.gpx"), "<gpx/>");
  // A name without the zip suffix is read as an ordinary text file.
  EXPECT_EQ(TFileUtils::readFileUTF8FromZip(path("plain.gpx")), QStringList{"<gpx/>"});
}

TEST_F(FileReadTest, CheckDirSequenceCreatesMissingLevels) {
  const QString target = tmp.path() + "/one/two";
  // The notes hold one entry for each level from the top down, separated by CR LF with none after
  // the last. Existing levels are named only when something had to be created, as the second call
  // with its empty result shows.
  const QString notes = TFileUtils::checkDirSequence(QString(target).replace('/', '\\'));
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_TRUE(notes.contains("Dir exists: " + tmp.path() + "/\r\n")) << notes.toStdString();
  EXPECT_TRUE(notes.contains("Created Dir: " + tmp.path() + "/one/ (true)\r\n"));
  EXPECT_TRUE(notes.endsWith("Created Dir: " + target + "/ (true)"));
  EXPECT_EQ(TFileUtils::checkDirSequence(target), "") << "an existing folder is left alone";
}

TEST(DataFoldersTest, DefaultsAndPrivateDataRoot) {
  EXPECT_TRUE(TFileUtils::getDefaultAppPath().endsWith('/'));
  EXPECT_TRUE(TFileUtils::getDefaultAppPathRef().endsWith("/Spindora/"));
  QTemporaryDir tmp;
  // "docs" does not exist yet, so createPrivateDir has to create the parent as well.
  const QString root = tmp.path() + "/docs/Spindora/";
  ASSERT_TRUE(TFileUtils::createPrivateDir(root));
  // The read bits for group and others are masked out and must both be unset; the owner's bits are
  // not looked at.
  EXPECT_EQ(QFileInfo(root).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
}

}  // namespace
