// Logs the threads a test program starts: an LD_PRELOAD wrapper of
// pthread_create that appends, for each call, a line "== <pid>" and the
// creating stack (one frame a line) to $THREAD_LOG (thread-probe.sh, which
// tells from the stack whose thread it is).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
typedef int (*create_t)(pthread_t*, const pthread_attr_t*, void*(*)(void*), void*);
int pthread_create(pthread_t *t, const pthread_attr_t *a, void *(*f)(void*), void *arg) {
  static create_t real;
  if (!real) real = (create_t)dlsym(RTLD_NEXT, "pthread_create");
  const char* log = getenv("THREAD_LOG");
  if (log) {
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
      void* frames[24];
      const int depth = backtrace(frames, 24);
      char line[64];
      const int n = snprintf(line, sizeof line, "== %d\n", getpid());
      if (write(fd, line, n) == n) backtrace_symbols_fd(frames, depth, fd);
      close(fd);
    }
  }
  return real(t, a, f, arg);
}
