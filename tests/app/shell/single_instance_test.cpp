/*
 * Checks the lock file that keeps a second copy from starting: one holder at a time, release when
 * the holder is destroyed, takeover from a process that has ended, and a start that goes on
 * unguarded when the lock cannot be created. The locks lie in temporary folders, so a running copy
 * does not disturb the tests; the default name is only compared, not locked.
 */
#include "app/shell/single_instance.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TResult = TSingleInstance::TResult;

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  const QString lock = dir.path() + "/spindora.lock";
  {
    TSingleInstance first(lock);
    ASSERT_EQ(first.acquire(), TResult::acquired);
    EXPECT_TRUE(first.held());
    TSingleInstance second(lock);
    EXPECT_EQ(second.acquire(), TResult::alreadyRunning);
    EXPECT_FALSE(second.held());
  }
  EXPECT_FALSE(QFile::exists(lock)) << "an ended copy leaves no lock";
  TSingleInstance third(lock);
  EXPECT_EQ(third.acquire(), TResult::acquired);
}

TEST(SingleInstanceTest, LockOfACrashedCopyIsTakenOver) {
  QTemporaryDir dir;
  const QString lock = dir.path() + "/spindora.lock";
  // A process that has ended: its id names no running copy any more.
  QProcess ended;
  ended.start("true", {});
  ASSERT_TRUE(ended.waitForStarted(10000));
  // The id has to be read while the process object still counts as running; after waitForFinished,
  // processId() returns 0.
  const qint64 pid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(10000));
  QFile file(lock);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::number(pid) + "\nspindora\n" +
             QSysInfo::machineHostName().toUtf8() + "\n");
  file.close();

  TSingleInstance next(lock);
  EXPECT_EQ(next.acquire(), TResult::acquired);
}

TEST(SingleInstanceTest, LockThatCannotBeMadeLetsTheStartGoOn) {
  QTemporaryDir dir;
  TSingleInstance instance(dir.path() + "/missing/folder/spindora.lock");
  EXPECT_EQ(instance.acquire(), TResult::unguarded);
  EXPECT_FALSE(instance.held());
}

TEST(SingleInstanceTest, DefaultLockLivesInTheRuntimeFolder) {
  EXPECT_TRUE(TSingleInstance::defaultLockFileName().endsWith("/spindora.lock"));
}
