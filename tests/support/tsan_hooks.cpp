// ThreadSanitizer hooks of the test programs and of the helper programs the
// tests start (linked into them in the tsan build only): Qt's event queue made
// visible, and reports about code built without ThreadSanitizer told apart
// from reports about ours.
#if defined(__SANITIZE_THREAD__)
#include <QObject>

#include <dlfcn.h>
#include <link.h>
#include <sanitizer/tsan_interface.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

// Qt's event queue orders a posting thread's work (its own writes and the
// event Qt builds) before the call it posts, and the call before the slot
// object is freed, through a mutex and atomic counts inside Qt that
// ThreadSanitizer cannot see: every hand-over through
// QMetaObject::invokeMethod would be reported as a race. Calls from our code
// to Qt's invokeMethodImpl land here first and wrap the slot object in one
// that makes these orderings visible. A queued call waits until the posting
// call has returned (microseconds), so that the event Qt built is covered.
namespace {

class TTsanSlotObject : public QtPrivate::QSlotObjectBase {
public:
  explicit TTsanSlotObject(QtPrivate::QSlotObjectBase* inner)
      : QSlotObjectBase(&impl), inner_(inner), poster_(std::this_thread::get_id()) {}

  // Called by the posting thread once Qt's invokeMethodImpl has returned.
  void posted() { posted_.store(true, std::memory_order_release); }

private:
  void awaitPost() {
    __tsan_acquire(this);  // the construction, released before posting
    if (std::this_thread::get_id() == poster_) return;  // direct, or refused at once
    while (!posted_.load(std::memory_order_acquire)) std::this_thread::yield();
  }

  static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
    auto* me = static_cast<TTsanSlotObject*>(self);
    switch (which) {
      case Call:
        me->awaitPost();
        me->inner_->call(receiver, args);
        __tsan_release(me);  // what the call did, before the object is freed
        break;
      case Destroy:
        me->awaitPost();
        __tsan_acquire(me);
        me->inner_->destroyIfLastRef();
        delete me;
        break;
      case Compare:
        *ret = me->inner_->compare(args);
        break;
    }
  }

  QtPrivate::QSlotObjectBase* inner_;
  const std::thread::id poster_;
  std::atomic<bool> posted_{false};
};

}  // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
  using TImpl = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
  static const auto qtImpl = reinterpret_cast<TImpl>(dlsym(
      RTLD_NEXT,
      "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"));
  // A blocking call keeps the poster inside Qt until the call is done: no
  // waiting there, and Qt's semaphore stays invisible (a report then shows).
  if (type == Qt::BlockingQueuedConnection) return qtImpl(object, slot, type, ret);
  auto* wrapped = new TTsanSlotObject(slot);
  wrapped->ref();  // ours until posted() below, whatever Qt does with it
  __tsan_release(wrapped);
  const bool result = qtImpl(object, wrapped, type, ret);
  wrapped->posted();
  wrapped->destroyIfLastRef();
  return result;
}

// Reports whose every access was made by a library built without
// ThreadSanitizer (Qt's own thread pool and wait conditions, GLib's wake-ups,
// the C library's time-zone cache) are about code that synchronises in ways
// ThreadSanitizer cannot see. They are printed but do not fail the program
// (the test main sets exitcode=0); any other report ends it at once with 66.
extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count,
                           int* stackCount, int* mopCount, int* locCount, int* mutexCount,
                           int* threadCount, int* uniqueTidCount, void** sleepTrace,
                           unsigned long traceSize);
int __tsan_get_report_mop(void* report, unsigned long idx, int* tid, void** addr, int* size,
                          int* write, int* atomic, void** trace, unsigned long traceSize);
int __tsan_get_report_loc(void* report, unsigned long idx, const char** type, void** addr,
                          unsigned long* start, unsigned long* size, int* tid, int* fd,
                          int* suppressable, void** trace, unsigned long traceSize);
}

namespace {

// The report hook below runs inside ThreadSanitizer's report, which holds the
// runtime's locks: any instrumented access or call made there (clang also
// traces function entries, and intercepts strcmp and the like) would wait for
// them for ever. Its functions are therefore left uninstrumented, use plain
// arrays and call no library.
#if defined(__clang__)
#define SP_TSAN_UNTRACED __attribute__((disable_sanitizer_instrumentation))
#else
#define SP_TSAN_UNTRACED __attribute__((no_sanitize("thread")))
#endif

// Address ranges of the test program, of ThreadSanitizer's runtime and of its
// allocators that write the block they hand out, taken before any thread
// starts.
struct TRange {
  std::uintptr_t low = 0, high = 0;
};
constexpr int kMaxRanges = 16;
struct TRanges {
  TRange ranges[kMaxRanges] = {};
  int count = 0;
  void add(std::uintptr_t low, std::uintptr_t high) {
    if (count < kMaxRanges) ranges[count++] = {low, high};
  }
  SP_TSAN_UNTRACED bool contains(const void* pc) const {
    const auto at = reinterpret_cast<std::uintptr_t>(pc);
    for (int i = 0; i < count; ++i)
      if (at >= ranges[i].low && at < ranges[i].high) return true;
    return false;
  }
};
TRanges programRanges;
TRanges sanitizerRanges;
TRanges clearingAllocators;
TRanges freeCalls;

SP_TSAN_UNTRACED bool sameText(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

int noteModule(dl_phdr_info* info, std::size_t, void*) {
  const char* name = info->dlpi_name ? info->dlpi_name : "";
  TRanges* target = *name == '\0' ? &programRanges
                    : std::strstr(name, "libtsan") || std::strstr(name, "rt.tsan") ? &sanitizerRanges
                                                   : nullptr;
  if (!target) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t low = info->dlpi_addr + segment.p_vaddr;
    target->add(low, low + segment.p_memsz);
  }
  return 0;
}

// calloc and realloc write the block they return, inside the sanitizer's
// interceptor. Our code allocates through new and never calls them; the
// libraries do, and when an uninstrumented library calls them ThreadSanitizer
// may restore the write's stack as the interceptor right under some frame of
// ours (the test runner's), with the library's frames missing.
void noteInterceptor(const char* name, TRanges& target) {
  void* address = dlsym(RTLD_DEFAULT, name);
  Dl_info info{};
  void* entry = nullptr;
  if (!address || !dladdr1(address, &info, &entry, RTLD_DL_SYMENT) || !entry ||
      !sanitizerRanges.contains(address))
    return;
  const auto low = reinterpret_cast<std::uintptr_t>(address);
  target.add(low, low + static_cast<const ElfW(Sym)*>(entry)->st_size);
}

void noteClearingAllocators() {
  for (const char* name : {"calloc", "realloc"}) noteInterceptor(name, clearingAllocators);
  for (const char* name : {"free", "_ZdlPv", "_ZdlPvm", "_ZdaPv", "_ZdaPvm"})
    noteInterceptor(name, freeCalls);
}

// True when the access was made by library code: an instruction of a library
// other than ThreadSanitizer's, or a ThreadSanitizer interceptor (memmove,
// free, ...) called from such a library.
SP_TSAN_UNTRACED bool madeByLibrary(void* const* trace, int depth) {
  if (depth > 0 && clearingAllocators.contains(trace[0])) return true;
  int frame = 0;
  while (frame < depth && sanitizerRanges.contains(trace[frame])) ++frame;
  return frame < depth && !programRanges.contains(trace[frame]);
}

constexpr int kTraceDepth = 4;

SP_TSAN_UNTRACED int depthOf(void* const* trace) {
  int depth = 0;
  while (depth < kTraceDepth && trace[depth]) ++depth;
  return depth;
}

// For an access whose stack ThreadSanitizer could no longer restore: the
// racing block must not be one our code allocated (a block it cannot place
// any more, such as one being freed, gives no sign of our code either).
SP_TSAN_UNTRACED bool allocatedByLibrary(void* report, int locations) {
  if (locations == 0) return true;
  if (locations != 1) return false;
  const char* type = nullptr;
  void* addr = nullptr;
  unsigned long start = 0, size = 0;
  int tid = 0, fd = 0, suppressable = 0;
  void* trace[kTraceDepth] = {};
  if (!__tsan_get_report_loc(report, 0, &type, &addr, &start, &size, &tid, &fd, &suppressable,
                             trace, kTraceDepth) ||
      !sameText(type, "heap"))
    return false;
  return madeByLibrary(trace, depthOf(trace));
}

// A block freed on one thread, raced with an access whose stack
// ThreadSanitizer could no longer restore, with a copy made through one of its
// interceptors (memcpy, memset, ...) or with library code: the hand-over
// before the free happened inside a library (Qt frees buffers and slot
// objects our calls gave it under its own futex-based locks, which
// ThreadSanitizer cannot see). Who called free says nothing here: a library
// function that ends in a tail call to free, or to memcpy, leaves its own
// caller, our frame, as the caller. A plain access of our own code raced with
// a free still counts; a use after the free is AddressSanitizer's to find.
SP_TSAN_UNTRACED bool isFree(void* const* trace, int depth) {
  return depth > 0 && freeCalls.contains(trace[0]);
}

SP_TSAN_UNTRACED bool hiddenFromUs(void* const* trace, int depth) {
  return depth == 0 || sanitizerRanges.contains(trace[0]) || madeByLibrary(trace, depth);
}

SP_TSAN_UNTRACED bool onlyLibrariesRaced(void* report) {
  const char* description = nullptr;
  int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
  void* sleep[1] = {};
  if (!__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes,
                              &threads, &tids, sleep, 1) ||
      !sameText(description, "data-race") || mops == 0)
    return false;
  constexpr int kMaxMops = 4;
  if (mops > kMaxMops) return false;
  void* traces[kMaxMops][kTraceDepth] = {};
  int depths[kMaxMops] = {};
  for (int i = 0; i < mops; ++i) {
    int tid = 0, size = 0, write = 0, atomic = 0;
    void* addr = nullptr;
    if (!__tsan_get_report_mop(report, i, &tid, &addr, &size, &write, &atomic, traces[i],
                               kTraceDepth))
      return false;
    depths[i] = depthOf(traces[i]);
  }
  if (mops == 2) {
    for (int i = 0; i < 2; ++i)
      if (isFree(traces[i], depths[i]) && hiddenFromUs(traces[1 - i], depths[1 - i])) return true;
  }
  bool knownAccess = false;
  for (int i = 0; i < mops; ++i) {
    if (depths[i] == 0) {
      if (!allocatedByLibrary(report, locs)) return false;
      continue;
    }
    if (!madeByLibrary(traces[i], depths[i])) return false;
    knownAccess = true;
  }
  return knownAccess;
}

}  // namespace

// Called by ThreadSanitizer after it printed a report that no suppression
// matched.
extern "C" SP_TSAN_UNTRACED void __tsan_on_report(void* report) {
  if (onlyLibrariesRaced(report)) return;
  // The report is out. ThreadSanitizer still holds its locks here and would
  // wait for them in its own exit handling: leave through the kernel.
  syscall(SYS_exit_group, 66);
}

namespace {

// Before main, so before any thread starts.
[[maybe_unused]] const bool modulesNoted = [] {
  dl_iterate_phdr(noteModule, nullptr);
  noteClearingAllocators();
  return true;
}();

}  // namespace

// The commented list beside this file suppresses reports from code
// ThreadSanitizer cannot see; the hook above decides which other reports fail
// the program.
extern "C" const char* __tsan_default_options() {
  return "suppressions=" SPINDORA_SOURCE_DIR_DEFAULT "/tests/support/tsan.supp"
         ":exitcode=0:second_deadlock_stack=1:history_size=4";
}

#endif
