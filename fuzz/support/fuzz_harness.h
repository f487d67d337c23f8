#pragma once
// The frame every reader harness runs in, under libFuzzer (one program per
// harness) and in the replay program of the test build (all harnesses in one
// program, inputs from lists):
//
// - harnesses register by name (SPINDORA_FUZZ_HARNESS) and get the input
//   as bytes;
// - a harness runs inside a TFuzzRun: a fresh data root and installation
//   folder in one sandbox per process, with small "victim" files (web
//   pages) outside both. While a run is active, deleting or renaming
//   anything outside the data root or the installation folder is refused
//   and reported, so a content-driven deletion never reaches the machine's
//   own files; a victim gone or changed after the run is reported too;
// - a broken promise of a reader (a round trip that does not read back
//   equal, a value out of range) is reported through fuzzFinding, which
//   aborts: libFuzzer keeps the input, the replay test fails.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using TFuzzBody = void (*)(const QByteArray& input);

struct TFuzzHarness {
  const char* name;
  TFuzzBody body;
};

class TFuzzRegistry {
public:
  static std::vector<TFuzzHarness>& all();
  static const TFuzzHarness* find(const QString& name);
};

struct TFuzzRegistrar {
  TFuzzRegistrar(const char* name, TFuzzBody body) { TFuzzRegistry::all().push_back({name, body}); }
};

#define SPINDORA_FUZZ_HARNESS(name)                                             \
  static void fuzzBody_##name(const QByteArray& input);                         \
  static const TFuzzRegistrar fuzzRegistrar_##name(#name, &fuzzBody_##name);    \
  static void fuzzBody_##name(const QByteArray& input)

// Creates the Qt application object once (the readers use Qt's file, text
// and XML classes) and quiets Qt's own messages.
void fuzzInitProcess();

// True in the fuzz programs, false in the replay program. While exploring,
// a harness may leave out checks whose cost grows with what a small input
// asks for (a route jump densified into thousands of points: the same
// lines of code per point, taking most of the fuzzing time); the replay
// runs every check on every listed input.
bool fuzzExploring();
void fuzzSetExploring(bool exploring);

// True for every input in the replay; while exploring, for one input in
// `every`, chosen by the input's own bytes (the same input always gets the
// same answer: libFuzzer runs an input again to tell what it covers). A
// harness may run a check that costs much per input on that share only
// while exploring, where the check's faults show on a share of the inputs
// as well as on all of them: each mutation still gets the check with that
// chance, and the replay runs it on every listed input.
bool fuzzCheckedWhileExploring(const QByteArray& input, unsigned every);

// Reports a broken promise and aborts.
[[noreturn]] void fuzzFinding(const QString& what);
// fuzzFinding with both sides of a comparison, line by line from the first
// difference.
void fuzzExpectEqual(const QStringList& expected, const QStringList& actual, const QString& what);

// The bytes of a file (empty when it cannot be read).
QByteArray fuzzFileBytes(const QString& file);

// One harness run in the sandbox (see above). Not nested.
class TFuzzRun {
public:
  TFuzzRun();
  ~TFuzzRun();
  TFuzzRun(const TFuzzRun&) = delete;
  TFuzzRun& operator=(const TFuzzRun&) = delete;

  // The data root and the installation folder, with trailing "/".
  QString dataRoot() const;
  QString appPath() const;
  // The folder both lie in, with trailing "/": it holds files the program
  // never wrote ("victim.txt", "x", "notes.html", web pages all), which no
  // run may delete or change.
  QString outside() const;
  // The input with every "@OUTSIDE@" replaced by outside(), so that a kept
  // input can name a file out there by its full path.
  QByteArray withSandboxPaths(const QByteArray& input) const;
  // Writes bytes to a file below the data root (folders are made) and
  // returns its path.
  QString write(const QString& relative, const QByteArray& bytes) const;
};

// Input helpers: a byte or a slice of the input, read from the front.
class TFuzzBytes {
public:
  explicit TFuzzBytes(const QByteArray& data) : data_(data) {}
  bool atEnd() const { return pos_ >= data_.size(); }
  quint8 byte() { return atEnd() ? 0 : quint8(data_[pos_++]); }
  QByteArray take(int count) {
    const QByteArray part = data_.mid(pos_, count);
    pos_ += part.size();
    return part;
  }
  QByteArray rest() { return take(int(data_.size() - pos_)); }

private:
  const QByteArray& data_;
  qsizetype pos_ = 0;
};
