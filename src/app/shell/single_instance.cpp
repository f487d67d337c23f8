#include "app/shell/single_instance.h"

#include <QDir>
#include <QStandardPaths>

TSingleInstance::TSingleInstance(const QString& lockFileName) : lock(lockFileName) {
  // Never stale by age: only a lock whose process is gone counts as stale,
  // however long the first copy has been running.
  lock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() {
  if (lock.isLocked()) lock.unlock();
}

TSingleInstance::TResult TSingleInstance::acquire() {
  if (lock.tryLock(0)) return TResult::acquired;
  if (lock.error() == QLockFile::LockFailedError) return TResult::alreadyRunning;
  return TResult::unguarded;
}

QString TSingleInstance::defaultLockFileName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + "/spindora.lock";
}
