// Storage usage: references counted over the four places, missing files,
// clean-up candidates and surplus copies.

#include "../../../foundation/test_files.h"
#include "online/cloud/content/file_usage_list.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The four places are only path texts here, each with a closing slash. A test creates the files it
// needs with writeBytes before counting, since the list looks for copies on disk.
class FileUsage : public ::testing::Test {
protected:
  void SetUp() override {
    app = dir.path() + "/app/";
    data = dir.path() + "/data/";
    usb1 = dir.path() + "/usb1/";
    usb2 = dir.path() + "/usb2/";
  }
  void count(const QString& file) { list.countEntry(file, app, data, usb1, usb2); }

  QTemporaryDir dir;
  QString app, data, usb1, usb2;
  TFileUsageList list;
};

TEST_F(FileUsage, ReferencesAreCountedOncePerFile) {
  writeBytes(data + "media/a.mp3");
  count(data + "media/a.mp3");
  count(data + "media/a.mp3");
  // A missing file counts downwards, so two references give -2 and the sign tells it from a file
  // that exists. Only the first workout naming it is kept in foundIn.
  list.addNotExistingFile("{programData}/media/gone.mp3", "w1.sptx");
  list.addNotExistingFile("{programData}/media/gone.mp3", "w2.sptx");
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list[0].originalFilename, "{programData}/media/a.mp3");
  EXPECT_EQ(list[0].useageCounter, 2);
  // The Ref field holds the folder even for a file in the data folder, while appPath stays empty
  // unless the program folder has a copy.
  EXPECT_EQ(list[0].appPathRef, data + "media/");
  EXPECT_TRUE(list[0].appPath.isEmpty() && list[0].externalDevice1.isEmpty());
  EXPECT_EQ(list[1].useageCounter, -2);
  EXPECT_EQ(list[1].foundIn, "w1.sptx");
  EXPECT_EQ(list[1].getDuplicateDirs(0), QStringList{"{programData}/media/"});
}

TEST_F(FileUsage, CandidatesAndSurplusCopies) {
  // Data folder only; data folder and device 1; program folder, data folder
  // and both devices; both devices.
  for (const QString& file : {data + "m/only.mp3", data + "m/two.mp3", usb1 + "m/two.mp3",
                              data + "m/all.mp3", usb1 + "m/all.mp3", usb2 + "m/all.mp3",
                              usb1 + "m/dev.mp3", usb2 + "m/dev.mp3", app + "a/prog.png",
                              data + "a/prog.png"})
    writeBytes(file);
  // Each file is counted through one path only; its other copies are found by looking in the
  // remaining places. The last file lies outside all four and doesn't appear in the result.
  for (const QString& file : {data + "m/only.mp3", data + "m/two.mp3", data + "m/all.mp3",
                              usb1 + "m/dev.mp3", app + "a/prog.png", dir.path() + "/loose.mp3"})
    count(file);
  list.addNotExistingFile("{programData}/m/gone.mp3", "w.sptx");
  list.removeNonDuplicates();
  // The checks below use fixed indexes, so they depend on this order by name: all 0, dev 1, gone
  // 2, two 3.
  list.sort();
  QStringList names;
  for (int i = 0; i < list.count(); ++i) names << list[i].originalFilename;
  EXPECT_EQ(names, QStringList({"{programData}/m/all.mp3", "{programData}/m/dev.mp3",
                                "{programData}/m/gone.mp3", "{programData}/m/two.mp3"}));
  // The second argument is the place whose copy is to stay: 0 the data folder, 1 and 2 the
  // devices.
  const auto surplus = [&](int index, int place) { return list[index].getDuplicateDirs(place); };
  EXPECT_EQ(surplus(3, 0), QStringList{usb1 + "m/"});
  EXPECT_EQ(surplus(3, 1), QStringList{data + "m/"});
  // There is no copy on device 2 to keep, so the one in the data folder stays and the one on
  // device 1 is surplus.
  EXPECT_EQ(surplus(3, 2), QStringList{usb1 + "m/"});
  EXPECT_EQ(surplus(0, 0), QStringList({usb1 + "m/", usb2 + "m/"}));
  EXPECT_EQ(surplus(0, 1), QStringList({data + "m/", usb2 + "m/"}));
  EXPECT_EQ(surplus(0, 2), QStringList({data + "m/", usb1 + "m/"}));
  // Without a copy in the data folder the one on device 1 is kept.
  EXPECT_EQ(surplus(1, 0), QStringList{usb2 + "m/"});
  EXPECT_EQ(surplus(1, 1), QStringList{usb2 + "m/"});
  EXPECT_TRUE(surplus(1, 3).isEmpty());
}

TEST_F(FileUsage, ACopyInTheProgramFolderIsNeverSurplus) {
  writeBytes(app + "p/x.png");
  writeBytes(usb1 + "p/x.png");
  count(app + "p/x.png");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list[0].appPath, app + "p/");
  // Device 1 is the place to keep, yet the other copy isn't offered, because it belongs to the
  // program folder.
  EXPECT_TRUE(list[0].getDuplicateDirs(1).isEmpty());
}

TEST_F(FileUsage, UsedFilesAreFoundInTheFourPlacesOnly) {
  writeBytes(data + "m/a.mp3");
  writeBytes(usb1 + "m/a.mp3");
  writeBytes(dir.path() + "/fifth/m/a.mp3");
  count(data + "m/a.mp3");
  list.addNotExistingFile("{programData}/m/b.mp3", "w.sptx");
  EXPECT_TRUE(list.isFileUsed(data + "m/a.mp3"));
  // This copy was never counted itself. It is used because its path below the device matches that
  // of the counted file.
  EXPECT_TRUE(list.isFileUsed(usb1 + "m/a.mp3"));
  EXPECT_FALSE(list.isFileUsed(dir.path() + "/fifth/m/a.mp3"));
  EXPECT_FALSE(list.isFileUsed(data + "m/b.mp3"));  // missing files are no use
}

}  // namespace
