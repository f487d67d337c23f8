// Confinement of file names taken from file content: "..", stored "\"
// delimiters and symbolic links cannot lead out of the allowed folders.

#include "foundation/file_utils.h"

#include "test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileConfinement, NamesAreResolvedBeforeTheyAreCompared) {
  QTemporaryDir dir;
  const QString data = dir.path() + "/data/";
  writeBytes(data + "routes/r.gpx", "x");
  writeBytes(dir.path() + "/victim.txt", "x");
  writeBytes(dir.path() + "/data-other/x.gpx", "x");
  ASSERT_TRUE(QFile::link(dir.path(), data + "up"));
  struct TCase {
    QString name;
    bool inside;
  };
  const TCase cases[] = {
      {data + "routes/r.gpx", true},
      {data + "routes/missing/new.gpx", true},      // need not exist
      {data + "routes\\r.gpx", true},                // the stored delimiter
      {data + "routes/../routes/r.gpx", true},
      {data + "routes/../../victim.txt", false},
      {data + "routes\\..\\..\\victim.txt", false},
      {data + "missing/../../victim.txt", false},
      {data + "up/victim.txt", false},               // a link out of the folder
      {dir.path() + "/data-other/x.gpx", false},     // a sibling with the same start
      {dir.path() + "/victim.txt", false},
      {data, false},                                 // the folder itself is no file in it
      {"", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TFileUtils::isInsideFolders(c.name, {QString(), data}), c.inside) << c.name.toStdString();
  EXPECT_TRUE(TFileUtils::isInsideFolders(dir.path() + "/victim.txt", {data, dir.path()}));
  EXPECT_FALSE(TFileUtils::isInsideFolders(data + "routes/r.gpx", {}));
}

}  // namespace
