// What an upload of the loaded workout is refused for: riders' keys follow
// the key rules; a session workout goes under its drawn code. An
// invitation's workout goes up as its session copy, which carries the code.

#include "app/downloads/cloud_transfer.h"
#include "foundation/file_utils.h"
#include "model/workout/exercise.h"
#include "model/workout/exercise_list.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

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

// The loaded workout: a bundled one with its own code and playlist.
struct TLoadedWorkout {
  explicit TLoadedWorkout(const QString& dir) {
    exercise.name = "Ramp and climb";
    exercise.code = "rclmb";
    exercise.comment = "Group-Session with Anna at Wed, 16 Dec 2026 at 18:00: Steady";
    exercise.filename = dir + "/app/Ramp-And-Climb.sptx";
    exercise.playlist = dir + "/app/Ramp-And-Climb.sptp";
    QDir().mkpath(dir + "/app");
    exercise.saveAs(dir + "/app/", dir + "/", {}, {});
    TFileUtils::writeFile2(exercise.playlist, {"<playlist/>"});
    sources.appPath = dir + "/app/";
    sources.appPathRef = dir + "/";
    sources.entryLines = [](TExercise& e) {
      return QStringList{"    <entry>", "      <code>" + e.code + "</code>",
                         "      <filename>" + QFileInfo(e.filename).fileName() + "</filename>", "    </entry>"};
    };
  }
  TExercise exercise;
  TUploadSources sources;
};

// A participant downloads the invitation's workout by the session's code
// and opens it: it must be the session's copy, whose code is the session's,
// or the program never asks him to join.
TEST(CloudTransferSession, TheInvitationsWorkoutIsTheSessionsCopy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TLoadedWorkout loaded(dir.path());
  TExercise& exercise = loaded.exercise;
  const QString folder = dir.path() + "/My";
  QStringList playlistsWritten;
  struct TCase {
    const char* what;
    bool playlistEntries;
    QString sptpFilename;
  };
  const std::vector<TCase> cases{{"with playlist entries", true, "GP_qab12.sptp"},
                                 {"without", false, "Ramp-And-Climb.sptp"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    playlistsWritten.clear();
    TSessionCopy copy{folder, "qab12", QDateTime(QDate(2026, 12, 16), QTime(18, 0)),
                      [&c] { return c.playlistEntries; },
                      [&playlistsWritten](const QString& file) {
                        playlistsWritten << file;
                        TFileUtils::writeFile2(file, {"<playlist/>"});
                      }};
    const TPreparedUpload prepared = prepareSessionUpload(&exercise, copy, loaded.sources);
    ASSERT_TRUE(prepared.upload) << prepared.error.toStdString();
    const TCloudUpload& up = *prepared.upload;
    EXPECT_EQ(up.cloudKey, "qab12");
    EXPECT_EQ(up.adminKey, "GROUP_SESSION");
    EXPECT_EQ(up.sptxFilename, "GP_qab12.sptx");
    EXPECT_EQ(up.sptpFilename, c.sptpFilename);
    EXPECT_TRUE(up.dlstStr.contains("<code>qab12</code>")) << up.dlstStr.toStdString();
    EXPECT_TRUE(up.dlstStr.contains("<filename>GP_qab12.sptx</filename>")) << up.dlstStr.toStdString();
    EXPECT_EQ(playlistsWritten, c.playlistEntries ? QStringList{folder + "/GP_qab12.sptp"} : QStringList{});

    // The text that goes up is the copy's, as the reader reads it.
    const QString stored = folder + "/GP_qab12.sptx";
    ASSERT_TRUE(QFileInfo::exists(stored));
    EXPECT_EQ(up.sptxStr, TFileUtils::readFileUTF8(stored).join(kCloudLineMarker));
    TExerciseList read;
    ASSERT_TRUE(read.read(stored, "EN", dir.path() + "/app/", dir.path() + "/", {}, {}, "All"));
    ASSERT_EQ(read.count(), 1);
    EXPECT_EQ(read[0]->code, "qab12");
    EXPECT_EQ(read[0]->originalCode, "rclmb");
    EXPECT_EQ(read[0]->plannedDate, "2026-12-16 18:00");
    EXPECT_EQ(read[0]->name, "Ramp and climb");
    EXPECT_EQ(read[0]->comment, exercise.comment);

    // The loaded workout stays what it was.
    EXPECT_EQ(exercise.filename, dir.path() + "/app/Ramp-And-Climb.sptx");
    EXPECT_EQ(exercise.code, "rclmb");
    EXPECT_EQ(exercise.playlist, dir.path() + "/app/Ramp-And-Climb.sptp");
    EXPECT_TRUE(exercise.originalCode.isEmpty());
    EXPECT_TRUE(exercise.plannedDate.isEmpty());
  }
}

// A playlist that cannot be written stops the invitation's upload before
// the copy is written; the loaded workout keeps its own playlist.
TEST(CloudTransferSession, APlaylistThatCannotBeWrittenStopsTheUpload) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TLoadedWorkout loaded(dir.path());
  const QString folder = dir.path() + "/My";
  LogCapture log;
  TSessionCopy copy{folder, "qab12", QDateTime(QDate(2026, 12, 16), QTime(18, 0)), [] { return true; },
                    [](const QString&) { throw std::runtime_error("disk full"); }};
  const TPreparedUpload prepared = prepareSessionUpload(&loaded.exercise, copy, loaded.sources);
  EXPECT_FALSE(prepared.upload);
  EXPECT_EQ(prepared.error, "Can´t save playlist " + folder + "/GP_qab12.sptp .");
  EXPECT_FALSE(QFileInfo::exists(folder + "/GP_qab12.sptx"));
  EXPECT_EQ(loaded.exercise.playlist, dir.path() + "/app/Ramp-And-Climb.sptp");
  EXPECT_EQ(log.messages().filter("Can´t save playlist: disk full").size(), 1);
  // No workout at all: nothing is written.
  EXPECT_FALSE(prepareSessionUpload(nullptr, copy, loaded.sources).upload);
}

}  // namespace
