/*
 * Checks how the workouts of a packed catalogue are merged into the exercise library, and how a
 * stored download filter is adapted for phones and swimmers. The fixture hands the merge ports
 * that work in a temporary folder and record what it asks for: forced list downloads are counted
 * and error mails kept by subject. The merge tests then compare the returned entries with these
 * records.
 */
#include "online/cloud/content/catalogue_library.h"

#include "foundation/config_list.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CatalogueMergeTest : public ::testing::Test {
protected:
  TCatalogueMergePorts ports(const QString& archive) {
    TCatalogueMergePorts p;
    p.readArgs = [this, archive] {
      TDownloadListRead args;
      args.filename = archive;
      args.appPath = dir.path() + "/app/";
      args.programData = dir.path() + "/";
      args.language = "EN";
      args.filterExisting = true;
      args.sort = true;
      return args;
    };
    p.recordFile = [this] { return dir.path() + "/Spindora.dwlt"; };
    p.forceListDownload = [this] { ++forced; };
    p.sendErrorMail = [this](const QString& subject, const QString&) { mails << subject; };
    return p;
  }

  QTemporaryDir dir;
  int forced = 0;
  QStringList mails;
};

TEST_F(CatalogueMergeTest, TheCataloguesWorkoutsJoinTheLibraryButNoMediaSet) {
  TCatalogueMerge merge(ports(QString(CONTENT_PACK_DIR) + "/downloads/Spindora.dlst.zip"));
  const auto entries = merge.addDownloadsToExercises();
  ASSERT_FALSE(entries.empty());
  bool road = false;
  for (const auto& entry : entries) {
    EXPECT_FALSE(TDownloadExercise::isMediaCode(entry->code)) << entry->code.toStdString();
    EXPECT_FALSE(entry->necessaryFileList.empty()) << entry->code.toStdString();
    road = road || entry->sportType == "Road";
  }
  EXPECT_TRUE(road);
  EXPECT_EQ(forced, 0);
  EXPECT_TRUE(mails.isEmpty());
}

TEST_F(CatalogueMergeTest, AnUnreadableListForcesItsDownloadOnce) {
  const QString broken = dir.path() + "/Spindora.dlst.zip";
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The bytes begin with the zip signature but no archive follows, so the file exists and opens,
  // yet cannot be read as a list.
  file.write("PK\x03\x04 not an archive");
  file.close();
  TCatalogueMerge merge(ports(broken));
  EXPECT_TRUE(merge.addDownloadsToExercises().empty());
  EXPECT_EQ(forced, 1);
  EXPECT_TRUE(QFile::exists(broken));  // nothing stored is lost
}

TEST(DownloadFilterTest, PhonesAndSwimmersGetAudioOnly) {
  struct TCase {
    const char* stored;  // nullptr: absent
    bool phone;
    const char* sport;
    int expected;
    int storedAfter;  // -2: still absent
  };
  // For a phone or a swimmer a stored 1 becomes 2 and a stored 3 becomes 4, and the new value is
  // written back. An absent value gives 2 there and stays absent; -1 is answered like an absent
  // one and stays -1.
  const TCase cases[] = {
      {nullptr, false, "Road", 1, -2}, {nullptr, true, "Road", 2, -2},
      {nullptr, false, "Swim", 2, -2}, {"3", true, "Road", 4, 4},
      {"1", false, "Swim", 2, 2},      {"3", false, "Road", 3, 3},
      {"-1", true, "Road", 2, -1},     {"0", true, "Road", 0, 0},
  };
  for (const TCase& c : cases) {
    TConfigList config;
    if (c.stored) config.storeIntValue("DownloadFilter", QString(c.stored).toInt());
    EXPECT_EQ(getDownloadFilter(config, c.phone, c.sport), c.expected) << c.stored << c.phone;
    // The default must be -2 here, because -1 is itself a stored value in one case.
    EXPECT_EQ(config.getIntValue("DownloadFilter", -2), c.storedAfter) << c.stored << c.phone;
  }
}

}  // namespace
