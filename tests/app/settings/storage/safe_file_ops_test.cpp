// The safe file operations and the volume list: a failure at any step of a
// copy or move leaves the source whole and no partial target behind,
// nothing is overwritten, links are not followed, and moves and deletions
// outside the allowed roots are refused.

#include "app/settings/storage/safe_file_ops.h"
#include "app/settings/storage/volume_provider.h"

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Exercises copy, move and delete on files in a temporary directory and then checks both the
// returned result and the bytes left on disk. The fixture's put, get and entries write, read and
// list below its root, which is also the one allowed root. Failures come from a hook that is asked
// before the disk matters: it receives a step and answers with an errno or 0, so a full disk or a
// second file system needs no device. The volume test works without the fixture, on a list of
// made-up volumes.
class SafeFileOps : public ::testing::Test {
protected:
  SafeFileOps() {
    root = dir.path() + "/";
    QDir().mkpath(root + "a");
    QDir().mkpath(root + "b");
    ops.setAllowedRoots({root});
  }
  void put(const QString& name, const QByteArray& bytes) {
    QFile f(root + name);
    // ASSERT_TRUE returns from put alone, so a test goes on after a failed open and shows it again
    // in its later checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray get(const QString& name) const {
    QFile f(root + name);
    // No test writes the text "<missing>", so a file that is absent or unreadable can't be taken
    // for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Only the named files, no temporary ones, in the folder.
  QStringList entries(const QString& folder) const {
    // Hidden files are asked for as well, since a leftover temporary file with a leading dot would
    // otherwise go unnoticed on Unix.
    return QDir(root + folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  QTemporaryDir dir;
  QString root;
  TSafeFileOps ops;
};

TEST_F(SafeFileOps, CopiesAndMovesWithoutOverwriting) {
  const QByteArray big(300000, 'x');
  put("a/song.mp3", big);
  TFileOpResult r = ops.copyFile(root + "a/song.mp3", root + "b/song.mp3");
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(get("b/song.mp3"), big);
  EXPECT_EQ(get("a/song.mp3"), big);

  put("b/keep.txt", "target");
  put("a/keep.txt", "source");
  // One pair of files serves both rounds, because a skipped run must leave both as they were. An
  // existing target counts as ok with skipped set, and a skipped move must keep its source.
  for (bool move : {false, true}) {
    r = move ? ops.moveFile(root + "a/keep.txt", root + "b/keep.txt")
             : ops.copyFile(root + "a/keep.txt", root + "b/keep.txt");
    EXPECT_TRUE(r.ok && r.skipped);
    EXPECT_EQ(get("b/keep.txt"), "target");
    EXPECT_EQ(get("a/keep.txt"), "source");
  }

  // The new name matters: b/song.mp3 exists from the copy above, so a move onto it would be
  // skipped.
  r = ops.moveFile(root + "a/song.mp3", root + "b/moved.mp3");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(get("b/moved.mp3"), big);
  EXPECT_FALSE(QFile::exists(root + "a/song.mp3"));
}

// Each failing step: the source stays, the target does not appear, no
// temporary file is left in the target folder.
TEST_F(SafeFileOps, FailureAtAnyStepLosesNothing) {
  struct Case {
    const char* name;
    TFileOpStep step;
    int error;
    bool move;
  };
  const Case cases[] = {
      {"copy, disk full while writing", TFileOpStep::write, ENOSPC, false},
      {"copy, sync fails", TFileOpStep::sync, EIO, false},
      {"copy, source unreadable", TFileOpStep::open, EACCES, false},
      {"copy, rename refused", TFileOpStep::rename, EACCES, false},
      {"move across drives, disk full", TFileOpStep::write, ENOSPC, true},
      {"move, rename refused", TFileOpStep::rename, EACCES, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("a/ride.mp4", QByteArray(200000, 'r'));
    const QString target = root + "b/ride.mp4";
    bool crossDevice = c.move;
    // The hook holds references to this round's locals. Each round installs its own before the
    // next operation, so an old one is not called after its locals are gone.
    ops.setFault([&](TFileOpStep step, const QString&) {
      // A move first meets another file system, then the failing step.
      if (crossDevice && step == TFileOpStep::rename) {
        crossDevice = false;
        // With disk full, the first rename gets EXDEV, the move falls back to copying, and the
        // write then gets ENOSPC. With rename refused, no EXDEV is returned and the same first
        // rename falls through to EACCES below.
        if (c.step != TFileOpStep::rename) return EXDEV;
      }
      return step == c.step ? c.error : 0;
    });
    const TFileOpResult r = c.move ? ops.moveFile(root + "a/ride.mp4", target)
                                   : ops.copyFile(root + "a/ride.mp4", target);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(get("a/ride.mp4"), QByteArray(200000, 'r'));
    EXPECT_TRUE(entries("b").isEmpty()) << entries("b").join(",").toStdString();
  }
}

TEST_F(SafeFileOps, MoveAcrossFileSystemsCopiesThenDeletes) {
  put("a/x.gpx", "route");
  // The move's rename meets another file system; the copy's own rename works.
  int renames = 0;
  ops.setFault([&renames](TFileOpStep step, const QString&) {
    // The && stops before the increment for other steps, so just renames are counted: the first
    // sees 0 and gets EXDEV, the second sees 1 and gets 0.
    return step == TFileOpStep::rename && renames++ == 0 ? EXDEV : 0;
  });
  const TFileOpResult r = ops.moveFile(root + "a/x.gpx", root + "b/x.gpx");
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(get("b/x.gpx"), "route");
  EXPECT_FALSE(QFile::exists(root + "a/x.gpx"));
}

TEST_F(SafeFileOps, LinksAreNotFollowedAndOutsidePathsRefused) {
  QTemporaryDir outside;
  QFile secret(outside.path() + "/secret.txt");
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("keep");
  secret.close();
  ASSERT_TRUE(QFile::link(secret.fileName(), root + "a/link.txt"));

  EXPECT_FALSE(ops.copyFile(root + "a/link.txt", root + "b/link.txt").ok);
  EXPECT_FALSE(ops.moveFile(root + "a/link.txt", root + "b/link.txt").ok);
  EXPECT_FALSE(QFile::exists(root + "b/link.txt"));

  const TFileOpResult removed = ops.removeFile(secret.fileName());
  EXPECT_FALSE(removed.ok);
  EXPECT_EQ(removed.error, EPERM);
  EXPECT_FALSE(ops.moveFile(secret.fileName(), root + "b/secret.txt").ok);
  put("a/mine.txt", "x");
  EXPECT_FALSE(ops.moveFile(root + "a/mine.txt", outside.path() + "/mine.txt").ok);
  // The path starts with root as text but climbs out of it: a/../../ ends in the parent of root,
  // where the other temporary directory lies too. A plain prefix comparison would let it through.
  EXPECT_FALSE(ops.removeFile(root + "a/../../" + QDir(outside.path()).dirName() + "/secret.txt").ok);
  EXPECT_TRUE(QFile::exists(secret.fileName()));
  EXPECT_TRUE(QFile::exists(root + "a/mine.txt"));

  // Without setAllowedRoots nothing may be deleted. The next two lines use the same file, so the
  // refusal comes from the missing roots and not from the file.
  TSafeFileOps unconfined;
  EXPECT_FALSE(unconfined.removeFile(root + "a/mine.txt").ok);
  EXPECT_TRUE(ops.removeFile(root + "a/mine.txt").ok);
}

TEST(VolumeProvider, UsableDrivesOnlyWithTheSystemRootFirst) {
  TFakeVolumeProvider volumes;
  volumes.volumes = {{"/media/stick", "vfat", true, false, 1000},
                     {"/", "ext4", true, false, 50},
                     {"/proc", "proc", true, false, 0},
                     {"/run", "tmpfs", true, false, 0},
                     {"/media/cdrom", "iso9660", true, true, 0},
                     {"/media/card", "exfat", false, false, 0}};
  // The stick stands before "/" in the list, so this order shows that the system root is moved to
  // the front. It also shows the closing slash that is added to a mount point.
  EXPECT_EQ(volumes.driveRoots(), QStringList({"/", "/media/stick/"}));
  EXPECT_EQ(volumes.freeBytes("/media/stick/Spindora/"), 1000);
  EXPECT_EQ(volumes.freeBytes("/home/u/Documents/Spindora/"), 50);
  // "/media/stickier" begins with the text "/media/stick" but is another folder. Matching must
  // stop at folder borders, so the path belongs to "/" with 50 free bytes, not to the stick with
  // 1000.
  EXPECT_EQ(volumes.freeBytes("/media/stickier/x"), 50);
}

}  // namespace
