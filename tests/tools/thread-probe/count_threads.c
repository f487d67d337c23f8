// Counts the threads a test program starts: an LD_PRELOAD wrapper of
// pthread_create that appends a line per call to $THREAD_LOG
// (thread-probe.sh).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <fcntl.h>
typedef int (*create_t)(pthread_t*, const pthread_attr_t*, void*(*)(void*), void*);
int pthread_create(pthread_t *t, const pthread_attr_t *a, void *(*f)(void*), void *arg) {
  static create_t real;
  if (!real) real = (create_t)dlsym(RTLD_NEXT, "pthread_create");
  const char* log = getenv("THREAD_LOG");
  if (log) { int fd = open(log, O_WRONLY|O_APPEND|O_CREAT, 0644);
    if (fd >= 0) { char b[64]; int n = snprintf(b, sizeof b, "%d\n", getpid()); write(fd, b, n); close(fd); } }
  return real(t, a, f, arg);
}
