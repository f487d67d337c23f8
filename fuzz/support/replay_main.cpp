// Runs one harness over inputs once, as CI does: the harness's list of
// seeds and bad inputs, so that a fixed fault stays fixed.
//
//   fuzz_replay <harness> [--pending FILE] INPUT...
//
// An INPUT ending in ".list" names inputs one per line ("#" starts a
// comment): paths relative to the repository, "../shared/..." for the
// validation data beside it, folders for every file in them. Any other
// INPUT is a file or folder. Entries of the pending file (same form) are
// known faults whose fix is not merged yet: they are skipped with a note.
// A listed input that is missing fails the run.
#include "fuzz_harness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:detect_leaks=1:quarantine_size_mb=16";
}
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

namespace {

QString sourceDir() {
  return qEnvironmentVariable("SPINDORA_SOURCE_DIR", QStringLiteral(SPINDORA_SOURCE_DIR_DEFAULT));
}
QString sharedDir() {
  return qEnvironmentVariable("SPINDORA_SHARED_DIR", QStringLiteral(SPINDORA_SHARED_DIR_DEFAULT));
}

// A list entry as a path on this machine.
QString resolve(const QString& entry) {
  static const QString shared = QStringLiteral("../shared/");
  if (entry.startsWith(shared)) return sharedDir() + "/" + entry.mid(shared.size());
  return sourceDir() + "/" + entry;
}

QStringList entriesOf(const QString& listFile) {
  QFile file(listFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList entries;
  for (QString line : QString::fromUtf8(file.readAll()).split('\n')) {
    const qsizetype hash = line.indexOf('#');
    if (hash >= 0) line.truncate(hash);
    line = line.trimmed();
    if (!line.isEmpty()) entries << line;
  }
  return entries;
}

QStringList filesOf(const QString& path) {
  if (!QFileInfo(path).isDir()) return {path};
  QStringList files;
  QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <harness> [--pending FILE] INPUT...\n", argv[0]);
    return 2;
  }
  fuzzInitProcess();
  const TFuzzHarness* harness = TFuzzRegistry::find(QString::fromLocal8Bit(argv[1]));
  if (!harness) {
    std::fprintf(stderr, "no harness named %s\n", argv[1]);
    return 2;
  }
  QSet<QString> pending;
  QStringList inputs;  // files and folders on this machine
  bool missing = false;
  for (int i = 2; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--pending" && i + 1 < argc) {
      for (const QString& entry : entriesOf(QString::fromLocal8Bit(argv[++i])))
        pending << QFileInfo(resolve(entry)).absoluteFilePath();
      continue;
    }
    if (!arg.endsWith(".list")) {
      inputs << arg;
      continue;
    }
    if (!QFileInfo::exists(arg)) {
      std::fprintf(stderr, "missing list %s\n", qPrintable(arg));
      missing = true;
    }
    for (const QString& entry : entriesOf(arg)) {
      const QString path = resolve(entry);
      if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "missing input %s (%s)\n", qPrintable(entry), qPrintable(path));
        missing = true;
      }
      inputs << path;
    }
  }
  int ran = 0, skipped = 0;
  for (const QString& input : inputs) {
    for (const QString& file : filesOf(input)) {
      if (pending.contains(QFileInfo(file).absoluteFilePath())) {
        std::printf("pending (known fault, fix not merged yet), skipped: %s\n", qPrintable(file));
        ++skipped;
        continue;
      }
      QFile in(file);
      if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        missing = true;
        continue;
      }
      std::printf("%s: %s\n", harness->name, qPrintable(file));
      std::fflush(stdout);
      harness->body(in.readAll());
      ++ran;
    }
  }
  std::printf("%s: %d inputs replayed, %d pending skipped\n", harness->name, ran, skipped);
  return missing || ran == 0 ? 1 : 0;
}
