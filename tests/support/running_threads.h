#pragma once
// How many threads this process has now, the main thread included (-1 when
// the system does not tell): the test main's end waits on it. And whether
// the build has AddressSanitizer's leak check at exit
// (SPINDORA_TEST_LEAK_CHECK), where that wait is needed.

#include <dirent.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDORA_TEST_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SPINDORA_TEST_LEAK_CHECK 1
#endif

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
