#pragma once
// How many threads this process has now, the main thread included (-1 when
// the system does not tell): the test main's end waits on it.

#include <dirent.h>

namespace sptest {

inline int runningThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
}

}  // namespace sptest
