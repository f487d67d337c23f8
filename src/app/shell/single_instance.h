#pragma once
// Only one copy of the program runs per user. The first copy holds a lock
// file in the user's runtime folder for its whole run; a second copy finds it
// held and ends before it opens a window or a log. The lock names the process
// that holds it, so a lock left behind by a crashed copy is taken over by the
// next start instead of blocking it.

#include <QLockFile>
#include <QString>

class TSingleInstance {
public:
  enum class TResult {
    acquired,        // this copy is the only one
    alreadyRunning,  // another live copy holds the lock: end with code 0
    unguarded,       // the lock could not be made; the start goes on without
  };

  explicit TSingleInstance(const QString& lockFileName = defaultLockFileName());
  // Releases the lock (the file is removed).
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  TResult acquire();
  bool held() const { return lock.isLocked(); }

  // "spindora.lock" in the user's runtime folder (the temporary folder when
  // the system names none).
  static QString defaultLockFileName();

private:
  QLockFile lock;
};
