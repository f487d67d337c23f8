#pragma once
// Memory blocks of one size handed out again after they were freed, instead
// of going back to the C library. Objects a program makes by the thousand,
// drops all at once and makes again (a list read anew) then reuse pages that
// are already mapped: the C library returns the freed top of its heap to
// the kernel, and every fresh page costs a page fault on first touch, which
// on a virtual machine can cost as much as reading a small file.
//
// The recycler keeps at most kMaxKept freed blocks (the largest list it
// serves, about); blocks beyond go back to the C library. Any thread may
// take or give a block: a short lock guards the kept ones. Blocks are
// aligned as plain operator new aligns them. Under AddressSanitizer a kept
// block is poisoned (but for its link to the next), so that a use after it
// was freed is still caught.

#include <cstddef>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDORA_BLOCK_RECYCLER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SPINDORA_BLOCK_RECYCLER_ASAN 1
#endif
#ifdef SPINDORA_BLOCK_RECYCLER_ASAN
#include <sanitizer/asan_interface.h>
#endif

template <std::size_t Size>
class TBlockRecycler {
public:
  static constexpr std::size_t kMaxKept = 8192;

  // A block of Size bytes: a kept one, else a new one.
  static void* take() {
    {
      std::lock_guard<std::mutex> lock(mutex());
      if (TFree* block = kept()) {
        unpoison(block);
        kept() = block->next;
        --keptCount();
        return block;
      }
    }
    return ::operator new(Size);
  }

  // Takes back a block that take() gave; nullptr is ignored.
  static void give(void* block) {
    if (!block) return;
    {
      std::lock_guard<std::mutex> lock(mutex());
      if (keptCount() < kMaxKept) {
        kept() = new (block) TFree{kept()};
        poison(block);
        ++keptCount();
        return;
      }
    }
    ::operator delete(block);
  }

  // How many freed blocks wait to be taken again.
  static std::size_t keptBlocks() {
    std::lock_guard<std::mutex> lock(mutex());
    return keptCount();
  }

private:
  struct TFree {
    TFree* next;
  };
  static_assert(Size >= sizeof(TFree), "a block holds the link to the next kept one");

#ifdef SPINDORA_BLOCK_RECYCLER_ASAN
  // All but the link, which the leak checker follows to the next kept block.
  static void poison(void* block) {
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(TFree), Size - sizeof(TFree));
  }
  static void unpoison(void* block) { ASAN_UNPOISON_MEMORY_REGION(block, Size); }
#else
  static void poison(void*) {}
  static void unpoison(void*) {}
#endif

  // Function-local statics: safe to use from other statics' constructors
  // and destructors (the kept blocks are left to the end of the process).
  static std::mutex& mutex() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
  }
  static TFree*& kept() {
    static TFree* first = nullptr;
    return first;
  }
  static std::size_t& keptCount() {
    static std::size_t count = 0;
    return count;
  }
};
