#include "fuzz_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

std::vector<TFuzzHarness>& TFuzzRegistry::all() {
  static std::vector<TFuzzHarness> harnesses;
  return harnesses;
}

const TFuzzHarness* TFuzzRegistry::find(const QString& name) {
  for (const TFuzzHarness& harness : all())
    if (name == QLatin1String(harness.name)) return &harness;
  return nullptr;
}

void fuzzInitProcess() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "spindora_fuzz";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Only a fatal message (a failed Qt assertion) is shown: it ends the run.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "Qt fatal: %s\n", message.toLocal8Bit().constData());
  });
  new QCoreApplication(argc, argv);  // lives until the process ends
}

namespace {
void removeSandbox();
bool exploring = false;
}  // namespace

bool fuzzExploring() { return exploring; }
void fuzzSetExploring(bool on) { exploring = on; }

bool fuzzCheckedWhileExploring(const QByteArray& input, unsigned every) {
  if (!exploring || every <= 1) return true;
  // FNV-1a over the bytes, its high bits folded in (the same on every
  // machine, so a kept input runs the same checks wherever it runs again).
  quint64 hash = 14695981039346656037ULL;
  for (const char byte : input) hash = (hash ^ quint8(byte)) * 1099511628211ULL;
  hash ^= hash >> 32;
  return hash % every == 0;
}

void fuzzFinding(const QString& what) {
  std::fprintf(stderr, "FUZZ FINDING: %s\n", what.toLocal8Bit().constData());
  std::fflush(stderr);
  removeSandbox();
  std::abort();
}

QByteArray fuzzFileBytes(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void fuzzExpectEqual(const QStringList& expected, const QStringList& actual, const QString& what) {
  if (expected == actual) return;
  // SPINDORA_FUZZ_DUMP=<folder> keeps both sides for a closer look.
  const QString dump = qEnvironmentVariable("SPINDORA_FUZZ_DUMP");
  if (!dump.isEmpty()) {
    QDir().mkpath(dump);
    for (const auto& [name, lines] : {std::pair{"first.txt", expected}, std::pair{"again.txt", actual}}) {
      QFile file(dump + "/" + name);
      if (file.open(QIODevice::WriteOnly)) file.write(lines.join('\n').toUtf8());
    }
  }
  qsizetype at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  fuzzFinding(QString("%1 (line %2 of %3/%4)\n  first:  %5\n  again:  %6")
                  .arg(what)
                  .arg(at + 1)
                  .arg(expected.size())
                  .arg(actual.size())
                  .arg(expected.value(at, "<none>"), actual.value(at, "<none>")));
}

// ---- sandbox and deletion guard ----------------------------------------------

namespace {

const QString kSandboxPrefix = QStringLiteral("spindora_fuzz-");

// In memory where the machine has it: the writers sync every file they
// replace, which on a disk costs more than the readers themselves.
QString sandboxParent() {
  const QString shm = QStringLiteral("/dev/shm");
  const QFileInfo info(shm);
  return info.isDir() && info.isWritable() ? shm : QDir::tempPath();
}

// A sandbox is named after its process ("spindora_fuzz-<pid>-XXXXXX"). A
// process that a sanitizer or a signal ended could not remove its own (the
// sanitizers' death callback belongs to libFuzzer, which saves the input
// there), so each new process removes the sandboxes of processes gone.
void removeSandboxesOfEndedProcesses(const QString& parent) {
  const QStringList names = QDir(parent).entryList({kSandboxPrefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    bool ok = false;
    const qint64 pid = name.mid(kSandboxPrefix.size()).section(u'-', 0, 0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still running (or not ours)
    QDir(parent + "/" + name).removeRecursively();
  }
}

QString sandboxTemplate() {
  const QString parent = sandboxParent();
  removeSandboxesOfEndedProcesses(parent);
  return parent + "/" + kSandboxPrefix + QString::number(::getpid()) + "-XXXXXX";
}

struct TSandbox {
  QTemporaryDir root{sandboxTemplate()};
  std::string dataRoot;  // ".../outer/data/"
  std::string appPath;   // ".../outer/app/"
  std::string dataRootFolder, appPathFolder;  // without the trailing "/"
  QStringList victims;   // small files outside both
  QString outside;       // ".../outer/": holds both and some victims
};

std::string& sandboxPath() {
  static std::string path;
  return path;
}

TSandbox& sandbox() {
  static TSandbox* box = [] {
    auto* made = new TSandbox;
    const QString outer = made->root.path() + "/outer/";
    made->dataRoot = QDir::cleanPath(outer + "data").toStdString() + "/";
    made->appPath = QDir::cleanPath(outer + "app").toStdString() + "/";
    made->dataRootFolder = made->dataRoot.substr(0, made->dataRoot.size() - 1);
    made->appPathFolder = made->appPath.substr(0, made->appPath.size() - 1);
    // Where "..\.." and "..\..\.." from the data root's folders lead.
    made->victims = {made->root.path() + "/victim.txt", outer + "victim.txt",
                     made->root.path() + "/x", outer + "x", outer + "notes.html"};
    made->outside = outer;
    // The box is never destroyed (files may be written until the very end),
    // so it is removed at exit and on a finding; one a sanitizer ended goes
    // with the next process (see removeSandboxesOfEndedProcesses). Left
    // behind in memory, thousands of runs would fill the machine.
    sandboxPath() = made->root.path().toStdString();
    std::atexit(removeSandbox);
    return made;
  }();
  return *box;
}

std::atomic<bool> guardActive{false};

void removeSandbox() {
  if (sandboxPath().empty()) return;
  guardActive = false;  // its own removal is no deletion outside the roots
  std::error_code error;
  std::filesystem::remove_all(sandboxPath(), error);
  sandboxPath().clear();
}

std::string absoluteOf(int dirfd, const char* path) {
  if (!path) return {};
  std::filesystem::path p(path);
  if (p.is_relative()) {
    std::error_code error;
    std::filesystem::path base;
    if (dirfd == AT_FDCWD) {
      base = std::filesystem::current_path(error);
    } else {
      base = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(dirfd), error);
    }
    p = base / p;
  }
  return p.lexically_normal().string();
}

bool insideSandboxRoots(const std::string& absolute) {
  const TSandbox& box = sandbox();
  const std::string withSlash = absolute + "/";
  return withSlash.rfind(box.dataRoot, 0) == 0 || withSlash.rfind(box.appPath, 0) == 0;
}

void checkChange(const char* call, int dirfd, const char* path) {
  if (!guardActive.load()) return;
  const std::string absolute = absoluteOf(dirfd, path);
  if (insideSandboxRoots(absolute)) return;
  guardActive = false;
  fuzzFinding(QString("%1 outside the data root and the installation folder: %2")
                  .arg(call, QString::fromStdString(absolute)));
}

template <class Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The process's own definitions come before the C library's, so Qt's file
// removals and renames pass through here.
extern "C" {
int unlink(const char* path) {
  checkChange("unlink", AT_FDCWD, path);
  static auto next = real<int (*)(const char*)>("unlink");
  return next(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
  checkChange("unlinkat", dirfd, path);
  static auto next = real<int (*)(int, const char*, int)>("unlinkat");
  return next(dirfd, path, flags);
}
int remove(const char* path) {
  checkChange("remove", AT_FDCWD, path);
  static auto next = real<int (*)(const char*)>("remove");
  return next(path);
}
int rmdir(const char* path) {
  checkChange("rmdir", AT_FDCWD, path);
  static auto next = real<int (*)(const char*)>("rmdir");
  return next(path);
}
int rename(const char* from, const char* to) {
  checkChange("rename", AT_FDCWD, from);
  checkChange("rename", AT_FDCWD, to);
  static auto next = real<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}
int renameat(int fromFd, const char* from, int toFd, const char* to) {
  checkChange("renameat", fromFd, from);
  checkChange("renameat", toFd, to);
  static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  return next(fromFd, from, toFd, to);
}
int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
  checkChange("renameat2", fromFd, from);
  checkChange("renameat2", toFd, to);
  static auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return next(fromFd, from, toFd, to, flags);
}
}

namespace {

// A web page: every reader that takes one for a broken download (and deletes
// it) must keep its hands off it out here.
const QByteArray kVictimText =
    "<!DOCTYPE html>\n<html><body>small file the program never wrote</body></html>\n";

// Empties a root of what the last run left there, with the directory
// calls themselves: no path is built and nothing is allocated per entry, and
// a root the run left empty costs an open, two reads of its entries and a
// close. (Through std::filesystem the emptying took up to a tenth of a
// fuzz program's time: a path, a status and an iterator per entry, each
// allocation checked by the sanitizer.) A symbolic link is removed, never
// followed; a folder a reader made unwritable is made writable first.
enum class TEmptied { folder, noFolder, failed };
TEmptied emptyFolderAt(int parent, const char* name, bool mayChangeRights = true);

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Removes one entry of the folder fd; false when it stays.
bool removeEntry(int fd, const char* name, unsigned char type) {
  if (type != DT_DIR && ::unlinkat(fd, name, 0) == 0) return true;
  if (type != DT_DIR && errno != EISDIR) {
    ::fchmod(fd, S_IRWXU);  // a folder without write rights keeps its entries
    return ::unlinkat(fd, name, 0) == 0;
  }
  if (emptyFolderAt(fd, name) == TEmptied::failed) return false;
  if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) return true;
  ::fchmod(fd, S_IRWXU);
  return ::unlinkat(fd, name, AT_REMOVEDIR) == 0;
}

// One pass over the entries of the folder fd, removing each. Sets
// sawEntries when there was any; false when one stayed.
bool removeEntries(int fd, bool& sawEntries) {
  sawEntries = false;
  alignas(8) char buffer[4096];
  bool removed = true;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return removed;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (isDotOrDotDot(entry->d_name)) continue;
      sawEntries = true;
      removed = removeEntry(fd, entry->d_name, entry->d_type) && removed;
    }
  }
}

// Empties the folder name in parent; noFolder when there is none there (a
// file or link where a folder was stays for the caller to remove).
TEmptied emptyFolderAt(int parent, const char* name, bool mayChangeRights) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR || errno == ELOOP || errno == ENOENT) return TEmptied::noFolder;
    if (errno != EACCES || !mayChangeRights) return TEmptied::failed;
    ::fchmodat(parent, name, S_IRWXU, 0);  // a folder a reader made unreadable
    return emptyFolderAt(parent, name, false);
  }
  // Entries removed while the folder is read may move others past the
  // read: passes go on until one finds the folder empty.
  bool removed = true, sawEntries = true;
  for (int pass = 0; pass < 8 && removed && sawEntries; ++pass)
    removed = (pass == 0 || ::lseek(fd, 0, SEEK_SET) == 0) && removeEntries(fd, sawEntries);
  ::close(fd);
  return removed && !sawEntries ? TEmptied::folder : TEmptied::failed;
}

// Makes root (an absolute path) an empty folder; a finding when it cannot:
// what stays would reach the next run.
void emptyRoot(const std::string& root) {
  const TEmptied emptied = emptyFolderAt(AT_FDCWD, root.c_str());
  if (emptied == TEmptied::folder) return;
  if (emptied == TEmptied::noFolder) {
    ::unlink(root.c_str());  // a file or link in the root's place, if any
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (emptyFolderAt(AT_FDCWD, root.c_str()) == TEmptied::folder) return;
  }
  fuzzFinding("what a run left could not be removed: " + QString::fromStdString(root));
}

// What a victim looked like when it was written: any write changes its
// modification time (nanoseconds), a replacement its inode. Cheaper than
// reading every victim after every run.
struct TVictimStamp {
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
};

std::optional<TVictimStamp> stampOf(const QString& victim) {
  struct stat info {};
  if (::stat(QFile::encodeName(victim).constData(), &info) != 0) return std::nullopt;
  return TVictimStamp{info.st_ino, info.st_size, info.st_mtim};
}

bool sameStamp(const TVictimStamp& a, const TVictimStamp& b) {
  return a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}

std::vector<TVictimStamp>& victimStamps() {
  static std::vector<TVictimStamp> stamps;
  return stamps;
}

// The victims are written once per process: a run that deletes or changes
// one is a finding, which ends the process.
void writeVictimsOnce(const TSandbox& box) {
  static const bool written = [&box] {
    for (const QString& victim : box.victims) {
      QFile file(victim);
      if (file.open(QIODevice::WriteOnly)) file.write(kVictimText);
      file.close();
      victimStamps().push_back(stampOf(victim).value_or(TVictimStamp{}));
    }
    return true;
  }();
  (void)written;
}

// Read only when its stamp moved: a victim rewritten with the same text
// is no harm done.
void checkVictim(const QString& victim, const TVictimStamp& written) {
  const std::optional<TVictimStamp> now = stampOf(victim);
  if (now && sameStamp(*now, written)) return;
  QFile file(victim);
  if (!file.open(QIODevice::ReadOnly)) fuzzFinding("a file outside the data root went missing: " + victim);
  if (file.readAll() != kVictimText) fuzzFinding("a file outside the data root was overwritten: " + victim);
}

}  // namespace

TFuzzRun::TFuzzRun() {
  TSandbox& box = sandbox();
  emptyRoot(box.dataRootFolder);
  emptyRoot(box.appPathFolder);
  writeVictimsOnce(box);
  guardActive = true;
}

TFuzzRun::~TFuzzRun() {
  guardActive = false;
  const QStringList& victims = sandbox().victims;
  for (qsizetype i = 0; i < victims.size(); ++i) checkVictim(victims[i], victimStamps()[std::size_t(i)]);
}

QString TFuzzRun::outside() const { return sandbox().outside; }

QByteArray TFuzzRun::withSandboxPaths(const QByteArray& input) const {
  static const QByteArray kPlaceholder = "@OUTSIDE@";
  if (!input.contains(kPlaceholder)) return input;
  return QByteArray(input).replace(kPlaceholder, QFile::encodeName(outside()));
}

QString TFuzzRun::dataRoot() const { return QString::fromStdString(sandbox().dataRoot); }
QString TFuzzRun::appPath() const { return QString::fromStdString(sandbox().appPath); }

QString TFuzzRun::write(const QString& relative, const QByteArray& bytes) const {
  const QString path = dataRoot() + relative;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}
