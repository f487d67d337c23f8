#pragma once
// ThreadSanitizer hooks of the test programs (tsan build only): Qt's event
// queue made visible, and reports about code built without ThreadSanitizer
// told apart from reports about ours (see tsan_hooks.cpp).

#if defined(__SANITIZE_THREAD__)
// Notes where the program and the sanitizer runtime lie in memory; the test
// main calls it first, before any thread starts.
void tsanNoteModules();
#endif
