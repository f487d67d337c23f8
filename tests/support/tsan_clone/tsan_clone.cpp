// clang's ThreadSanitizer takes every clone() for a fork and, in the child
// that QProcess starts this way, stops on its own check before the new
// program is executed. The child only executes the other program, which
// needs none of the sanitizer's bookkeeping: this clone() hands the call to
// the C library past the sanitizer, as GCC's runtime (which does not
// intercept clone) leaves it. Linked into the programs of the clang tsan
// build only.
#include <dlfcn.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  using TClone = int (*)(int (*)(void*), void*, int, void*, ...);
  // The C library's own: the next definition after this program's is the
  // sanitizer runtime's, loaded ahead of the C library.
  static const auto real =
      reinterpret_cast<TClone>(dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
  std::va_list rest;
  va_start(rest, arg);
  void* parentTid = va_arg(rest, void*);
  void* tls = va_arg(rest, void*);
  void* childTid = va_arg(rest, void*);
  va_end(rest);
  return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
