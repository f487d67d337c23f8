/*
 * Checks the folder and file helpers of TFileUtils against small trees built on disk: counting,
 * sizes, dates, removal by mask, media types by name and the folder list of a file dialog. The
 * tests that need files share a fixture whose temporary folder is new for each test, so the
 * expected numbers follow from the files a test writes itself. The media type test works on names
 * alone, and the root listing reads the real file system, so it asserts only what does not depend
 * on the machine. Missing folders are asked for throughout, since the helpers answer them
 * differently: 0, -1 or false.
 */
#include "foundation/file_utils.h"

#include "test_files.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class FolderToolsTest : public testing::Test {
protected:
  // QTemporaryDir deletes its folder when the fixture is destroyed, so no test has to clean up.
  QTemporaryDir tmp;
  QString path(const QString& relative) const { return tmp.path() + "/" + relative; }
};

TEST_F(FolderToolsTest, CountsFilesAndFolders) {
  QDir().mkpath(path("empty"));
  QDir().mkpath(path("oneEmptySub/sub"));
  writeBytes(path("mixed/f.txt"));
  writeBytes(path("mixed/sub/a.txt"));
  writeBytes(path("mixed/sub/.hidden"));
  // The recursive count includes folders as well as files, but not the starting folder. "mixed"
  // gives 4 from f.txt, sub, a.txt and .hidden, and a lone empty subfolder gives 1.
  EXPECT_EQ(TFileUtils::getFileCountRecursive(path("empty")), 0);
  EXPECT_EQ(TFileUtils::getFileCountRecursive(path("oneEmptySub")), 1);
  EXPECT_EQ(TFileUtils::getFileCountRecursive(path("mixed")), 4);
  EXPECT_EQ(TFileUtils::getFileCountRecursive(path("missing")), 0);
  EXPECT_EQ(TFileUtils::getFileCount(path("mixed")), 1) << "sub-folders are not counted";
  EXPECT_EQ(TFileUtils::getFileCount(path("mixed/sub")), 2);
  EXPECT_EQ(TFileUtils::getFileCount(path("missing")), 0);
}

TEST_F(FolderToolsTest, SizesAndDates) {
  writeBytes(path("d/a.bin"), QByteArray(100, 'x'));
  writeBytes(path("d/sub/b.bin"), QByteArray(20, 'x'));
  writeBytes(path("d/.cache/c.bin"), QByteArray(5, 'x'));  // dot folders are not entered
  writeBytes(path("d/empty.bin"));
  // Without recursion only a.bin counts, 100 bytes. With it the 20 of sub/b.bin are added, while
  // the 5 bytes under .cache stay out.
  EXPECT_EQ(TFileUtils::getDirSize(path("d"), false), 100);
  EXPECT_EQ(TFileUtils::getDirSize(path("d"), true), 120);
  EXPECT_EQ(TFileUtils::getDirSize(path("missing"), true), 0);
  EXPECT_EQ(TFileUtils::getFileSize(path("d/a.bin")), 100);
  EXPECT_EQ(TFileUtils::getFileSize(path("d/empty.bin")), 0);
  // A missing file gives -1, which keeps it apart from an empty one with size 0.
  EXPECT_EQ(TFileUtils::getFileSize(path("d/missing.bin")), -1);
  // The name uses a backslash as delimiter and must still find d/a.bin.
  EXPECT_EQ(TFileUtils::getFileSizeX(path("d\\a.bin"), true), 100);
  EXPECT_EQ(TFileUtils::getDiskFree(path("missing")), -1);
  EXPECT_GT(TFileUtils::getDiskFree(path("d")), 0);
  EXPECT_EQ(TFileUtils::getFileChangeDate(path("missing")), 0.0);
  const QDateTime changed =
      TDateTimeUtils::toQDateTime(TFileUtils::getFileChangeDate(path("d/a.bin")));
  // The ten minutes of tolerance only have to show that the date converts to roughly now, in
  // either direction.
  EXPECT_LE(qAbs(changed.secsTo(QDateTime::currentDateTime())), 600);
}

TEST_F(FolderToolsTest, RemoveFilesButXKeepsTheNewest) {
  // The numbers run from 1000 to 1104, all with four digits, so the order by name is also the
  // order of creation. They are not all real dates. Keeping 100 of 105 drops 1000 to 1004, which
  // makes 20241005 the first one left.
  for (int i = 0; i < 105; ++i)
    writeBytes(path(QString("logs/2024%1_1200_Spindora.log").arg(1000 + i)));
  writeBytes(path("logs/other.txt"));
  EXPECT_TRUE(TFileUtils::removeFilesButX(path("logs"), "20*_Spindora.log", 100));
  TFileInfoList left;
  TFileUtils::getFileList(left, path("logs"), "*.log", true);
  ASSERT_EQ(left.size(), 100u);
  EXPECT_EQ(left.front()->name, "20241005_1200_Spindora.log") << "the five oldest went";
  EXPECT_TRUE(QFileInfo::exists(path("logs/other.txt")));
  // A limit above the number of matches removes nothing and still returns true. The count of 101
  // is the 100 logs plus other.txt, which the mask does not cover.
  EXPECT_TRUE(TFileUtils::removeFilesButX(path("logs"), "20*_Spindora.log", 150));
  EXPECT_EQ(TFileUtils::getFileCount(path("logs")), 101);
  EXPECT_FALSE(TFileUtils::removeFilesButX(path("missing"), "*", 1));
  EXPECT_TRUE(TFileUtils::removeFiles(path("logs"), "*.log"));
  EXPECT_EQ(TFileUtils::getFileCount(path("logs")), 1);
  EXPECT_FALSE(TFileUtils::removeFiles(path("missing"), "*"));
}

TEST(MediaTypeTest, ExtensionsCompareExactly) {
  struct Case {
    const char* name;
    bool audio, video, audioOrVideo, image;
  };
  // The audioOrVideo column is not simply the two before it combined: a YouTube address is a video
  // for isVideo but not for isAudioOrVideo. The host has to match as a whole, so a longer host
  // that merely begins with it is refused.
  const Case cases[] = {
      {"Song.MP3", true, false, true, false},
      {"clip.avi", false, true, true, false},
      {"/media/a.b/clip.Mp4", false, true, true, false},
      {"https://www.youtube.com/watch?v=abc", false, true, false, false},
      {"HTTP://WWW.YOUTUBE.COM/watch?v=abc", false, true, false, false},
      {"https://www.youtube.com.example.org/v.x", false, false, false, false},
      {"photo.tiff", false, false, false, false},
      {"photo.JPG", false, false, false, true},
      {"anim.gif", false, false, false, true},
      // pieces of a listed extension are no match
      {"x.mp", false, false, false, false},
      {"mp3", false, false, false, false},
      {"x.", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TFileUtils::isAudio(c.name), c.audio) << c.name;
    EXPECT_EQ(TFileUtils::isVideo(c.name), c.video) << c.name;
    EXPECT_EQ(TFileUtils::isAudioOrVideo(c.name), c.audioOrVideo) << c.name;
    EXPECT_EQ(TFileUtils::isImage(c.name), c.image) << c.name;
  }
  EXPECT_EQ(TFileUtils::getImageExtensionsForOpenDlg(),
            "Image-Files (*.jpeg;*.jpg;*.png;*.bmp;*.gif)|*.jpeg;*.jpg;*.png;*.bmp;*.gif");
  // the open dialog's filter shows ".gif" files
  const QStringList masks = TFileUtils::parseMasks(TFileUtils::getImageExtensionsForOpenDlg());
  // The upper-case name shows that the masks taken from the dialog filter match without regard to
  // case.
  EXPECT_TRUE(std::any_of(masks.begin(), masks.end(),
                          [](const QString& m) { return TFileUtils::matchesMask("a.GIF", m); }));
}

TEST_F(FolderToolsTest, DirectoriesOfTheSaveOpenPanel) {
  writeBytes(path("w/top.sptx"));
  writeBytes(path("w/top.erg"));
  writeBytes(path("w/Beta/x.sptx"));
  writeBytes(path("w/Beta/deep/y.SPTX"));
  writeBytes(path("w/Beta/deep/z.erg"));
  QDir().mkpath(path("w/alpha"));
  // A folder named ride.sptt and the system folder are left out of the list, so four entries
  // remain: ".", "..", alpha and Beta.
  QDir().mkpath(path("w/ride.sptt"));
  QDir().mkpath(path("w/System Volume Information"));
  const auto list = TFileUtils::getDirectories(path("w"), "*.sptx;*.erg;");
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[0]->name, ".");
  // The entry "." counts only the files directly in the folder, here 2, while a subfolder is
  // counted with everything below it: Beta has x.sptx, deep/y.SPTX and deep/z.erg, so 3.
  EXPECT_EQ((*list)[0]->fileCount, 2);
  EXPECT_EQ((*list)[1]->name, "..");
  EXPECT_EQ((*list)[1]->fileCount, -1);
  EXPECT_EQ((*list)[2]->name, path("w/alpha")) << "sorted without regard to case";
  EXPECT_EQ((*list)[2]->fileCount, 0);
  EXPECT_EQ((*list)[3]->name, path("w/Beta"));
  EXPECT_EQ((*list)[3]->fileCount, 3);
  const auto unmasked = TFileUtils::getDirectories(path("w"), "");
  // With an empty mask nothing is counted, and -1 says so, unlike the 0 of alpha, where a count
  // found no match.
  EXPECT_EQ((*unmasked)[0]->fileCount, -1);
  EXPECT_EQ((*unmasked)[3]->fileCount, -1);
}

TEST(FolderRootTest, RootListingHasNoParentAndNoCounts) {
  const auto list = TFileUtils::getDirectories("/", "*.*");
  ASSERT_FALSE(list->empty());
  EXPECT_EQ((*list)[0]->name, ".");
  // At the root even a mask that is not empty yields no counts.
  EXPECT_EQ((*list)[0]->fileCount, -1);
  for (const auto& entry : *list) {
    EXPECT_NE(entry->name, "..");
    EXPECT_NE(entry->name, "/System Volume Information");
    if (entry->name != ".") {
      EXPECT_EQ(entry->fileCount, -1) << entry->name.toStdString();
    }
  }
}

}  // namespace

// A fresh account's home has no Downloads folder yet; the folder the export
// dialogs start in and the platform files are copied to must exist.
TEST_F(FolderToolsTest, TheDownloadsFolderIsMadeInAHomeThatHasNone) {
  // The environment belongs to the whole process, so the old values are saved here and put back
  // right after the call, before the results are checked.
  const QByteArray home = qgetenv("HOME");
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", tmp.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
  const QString folder = TFileUtils::getAppSharedDownloadsPath({});
  qputenv("HOME", home);
  // A null array means the variable was not set at all, which differs from set but empty, so it is
  // removed again instead of being set to an empty text.
  if (config.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", config);
  EXPECT_EQ(folder, path("Downloads"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}
