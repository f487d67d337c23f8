// What an upload of the loaded workout is refused for: riders' keys follow
// the key rules; a session workout goes under its drawn code.

#include "app/downloads/cloud_transfer.h"
#include "model/workout/exercise.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CloudTransferKeys, SessionWorkoutsGoUnderTheirCode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TExercise exercise;
  exercise.filename = dir.filePath("Tempo.sptx");
  QFile file(exercise.filename);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<SpindoraExercise/>\n");
  file.close();
  struct TCase {
    const char* what;
    QString cloudKey, adminKey;
    bool accepted;
  };
  const std::vector<TCase> cases{{"a session code", "qab12", "GROUP_SESSION", true},
                                 {"a session code under a rider's admin key", "qab12", "Admin_Key_1", false},
                                 {"a short key posing as a session", "ab12", "GROUP_SESSION", false},
                                 {"a rider's keys", "Cloud_Key_1", "Admin_Key_1", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TPreparedUpload prepared = prepareCloudUpload(&exercise, c.cloudKey, c.adminKey, TUploadSources{});
    EXPECT_EQ(prepared.upload.has_value(), c.accepted) << prepared.error.toStdString();
    if (prepared.upload) {
      EXPECT_EQ(prepared.upload->cloudKey, c.cloudKey);
      EXPECT_EQ(prepared.upload->sptxFilename, "Tempo.sptx");
    }
  }
}

}  // namespace
