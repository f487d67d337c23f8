/*
 * Turns log calls into time-stamped lines for the log file and for bounded line buffers that the
 * user interface drains. A channel writer shortens the text and passes it to general or
 * connections, which use writeFileLine for the file and memoLine for the buffer; caught exceptions
 * and remote lines combine the same helpers themselves. File output, settings and buffers have
 * separate locks, so a slow disk does not hold up a reader of the buffers. init supplies the file
 * name, without which no line reaches the main file, and it registers only with a crash hook that
 * was set before.
 */
#include "foundation/mlog.h"

#include "foundation/convert_error.h"
#include "foundation/crash_hook.h"
#include "foundation/string_utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

// Channels:
//   info / infoForce / debug        general levels; error always
//   connectionsInfo (always cut) / connectionsDebug; connectionsError always
//   remoteInfo                      infoLevel and remoteActive, plus its own file
// "Always" still needs the output to be active (activateLogging).

namespace {

// Exception marks only what onUnhandledException writes; exceptions that were caught and then
// logged appear as Error.
enum class TLevel { Info, Debug, Error, Exception };

// Not owned. While it is null, init and moveLogfile skip the crash report registration.
std::atomic<TCrashHook*> crashHook{nullptr};

const char* levelWord(TLevel level) {
  switch (level) {
    case TLevel::Info: return "Info";
    case TLevel::Debug: return "Debug";
    case TLevel::Error: return "Error";
    case TLevel::Exception: return "Exception";
  }
  return "Info";
}

// The blanks belong to the words because memoLine joins time stamp, word and message without
// separators.
const char* memoWord(TLevel level) {
  switch (level) {
    case TLevel::Info: return " INFO ";
    case TLevel::Debug: return " DEBUG ";
    case TLevel::Error:
    case TLevel::Exception: return " ERROR ";
  }
  return " INFO ";
}

// The file output: one writer, one lock. The file stays open between lines
// and every line is flushed, which gives the same bytes as appending each
// line on its own while costing far less per line.
struct TFileOutput {
  QMutex mutex;
  // Kept while the file is closed, so that writeLocked can reopen it by name.
  QString filename;
  std::FILE* file = nullptr;
  bool paused = false;

  // The suffix Locked means that the caller already holds mutex. Resetting the pointer makes a
  // second close harmless.
  void closeLocked() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
  void openLocked() {
    closeLocked();
    // Append mode creates a missing file and keeps the content of an existing one. On failure file
    // stays null, and the next line tries again.
    if (!filename.isEmpty()) file = std::fopen(QFile::encodeName(filename).constData(), "ab");
  }
  // The file may have been removed or replaced meanwhile (a clean-up, the
  // user): then the line goes to a new file of the same name, as an append
  // that opens the file for every line would do.
  bool stillCurrentLocked() const {
    // Needs an open file. Device and inode together identify a file: if the log was renamed and
    // another one now has its name, the inodes differ and the handle counts as outdated.
    struct stat byName {};
    struct stat byHandle {};
    if (::stat(QFile::encodeName(filename).constData(), &byName) != 0) return false;
    if (::fstat(::fileno(file), &byHandle) != 0) return false;
    return byName.st_ino == byHandle.st_ino && byName.st_dev == byHandle.st_dev;
  }
  void writeLocked(const QByteArray& line) {
    // Lines arriving during a pause are dropped, not queued.
    if (paused) return;
    if (file != nullptr && !stillCurrentLocked()) closeLocked();
    if (file == nullptr) openLocked();
    if (file == nullptr) return;
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), file);
    // Hands the line to the operating system at once, so an abort of the process cannot lose it in
    // the stdio buffer.
    std::fflush(file);
  }
};

TFileOutput& output() {
  static TFileOutput out;
  return out;
}

// Starts true, but a line logged before init finds an empty filename and opens nothing.
std::atomic<bool> active{true};

struct TSharedSettings {
  QMutex mutex;
  TFormatSettings settings;
  QString remoteLogFilename;
  mlog::TClock clock;
};

TSharedSettings& shared() {
  static TSharedSettings s;
  return s;
}

// The clock runs while the settings lock is held. An injected clock must therefore not log or call
// setClock, since the mutex is not recursive and the thread would wait for itself.
QDateTime now() {
  TSharedSettings& s = shared();
  QMutexLocker lock(&s.mutex);
  return s.clock ? s.clock() : QDateTime::currentDateTime();
}

// A line buffer filled from any thread and drained by the user interface.
struct TMemo {
  QMutex mutex;
  QStringList lines;
};

TMemo& generalMemo() {
  static TMemo m;
  return m;
}
TMemo& connectionsMemo() {
  static TMemo m;
  return m;
}
TMemo& remoteMemo() {
  static TMemo m;
  return m;
}

// Only a courtesy to the reader: it may raise the flag right after this check, and then the
// buffer's mutex keeps the two apart.
void waitWhileBusy(const std::atomic<bool>& busy) {
  while (busy.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void addToMemo(TMemo& memo, const std::atomic<bool>& busy, const QString& str) {
  waitWhileBusy(busy);
  QMutexLocker lock(&memo.mutex);
  memo.lines.append(str);
  // Trims from the front, so 5001 lines lose just the first one and the newest 5000 remain.
  if (memo.lines.size() > mlog::kMaxMemoLines)
    memo.lines.erase(memo.lines.begin(),
                     memo.lines.begin() + (memo.lines.size() - mlog::kMaxMemoLines));
}

// The general and connections buffers share one flag, so draining either also holds back adders of
// the other. Swapping under the lock hands each line to one reader only and keeps the lock time
// short.
QStringList takeMemo(TMemo& memo, std::atomic<bool>& busy) {
  busy.store(true);
  QStringList result;
  {
    QMutexLocker lock(&memo.mutex);
    result.swap(memo.lines);
  }
  busy.store(false);
  return result;
}

// A text of 20,000 characters passes unchanged, while one of 20,001 becomes 20,003 long, dots
// included. Without allowFull the fullLength switch has no effect.
QString cut(const QString& str, bool allowFull) {
  if (str.size() <= mlog::kMaxMessageLength || (allowFull && mlog::fullLength.load())) return str;
  return str.left(mlog::kMaxMessageLength) + "...";
}

// The thread id is that of the caller, giving for example "08:15:02.007 4711-Info started" before
// the line end.
QByteArray fileLine(TLevel level, const QString& message) {
  const QString line = now().toString("HH:mm:ss.zzz") + ' ' + QString::number(::gettid()) +
                       '-' + levelWord(level) + ' ' + message + "\r\n";
  return line.toUtf8();
}

void writeFileLine(TLevel level, const QString& message) {
  if (!active.load()) return;
  // Formatted before the lock is taken, so the lock covers only the write. Two threads may
  // therefore store their lines in the opposite order of their time stamps.
  const QByteArray bytes = fileLine(level, message);
  TFileOutput& out = output();
  QMutexLocker lock(&out.mutex);
  out.writeLocked(bytes);
}

// The crash reports attach the log file and are written beside it.
void registerWithCrashReports(TCrashHook& hook, const QString& previous, const QString& filename) {
  // Drops the old attachment first, so that restarting or moving the log leaves one log file
  // attached. If both names are equal, the file is simply added again.
  if (!previous.isEmpty()) hook.removeAttachment(previous);
  hook.addAttachment(filename);
  hook.setReportFile(QFileInfo(filename).absolutePath() + "/bugreportLog.txt");
}

// An exception escaped: the process is about to end. The crashing thread may
// hold the lock already, so wait for it only briefly.
void onUnhandledException(const char* reason) {
  // Runs while the process is failing, so no further exception may leave it.
  try {
    if (!active.load()) return;
    const QByteArray bytes = fileLine(TLevel::Exception, QString::fromUtf8(reason));
    TFileOutput& out = output();
    // Gives up after 200 ms and loses the line instead of hanging the dying process.
    if (!out.mutex.tryLock(200)) return;
    out.writeLocked(bytes);
    out.mutex.unlock();
  } catch (...) {
  }
}

QString memoLine(TLevel level, const QString& message) {
  TFormatSettings settings;
  {
    TSharedSettings& s = shared();
    QMutexLocker lock(&s.mutex);
    // Copied in a scope of its own because now() below takes the same lock; calling it with the
    // lock held would deadlock.
    settings = s.settings;
  }
  return TStringUtils::myDatetimeToStr(TDateTimeUtils::fromQDateTime(now()), settings) +
         memoWord(level) + message;
}

// General channel: file when enabled, general buffer when memoActive.
void general(TLevel level, bool enabled, const QString& message) {
  try {
    // File and buffer are decided separately. With the configuration "0200" info lines skip the
    // file but still reach the buffer, since the debug digit alone turns memoActive on.
    if (enabled) writeFileLine(level, message);
    if (mlog::memoActive.load()) mlog::addMemoString(memoLine(level, message));
  } catch (...) {
    // A log call never raises.
  }
}

void connections(TLevel level, bool enabled, const QString& message, bool forceTabInfo) {
  try {
    if (enabled) writeFileLine(level, message);
    // Lines are collected only while the connections page is active, unless the caller insists
    // with forceTabInfo; connectionsMemoActive is required in both cases.
    if (mlog::connectionsMemoActive.load() &&
        (forceTabInfo || mlog::connectionsPageActive.load()))
      mlog::addConnectionsMemoString(memoLine(level, message));
  } catch (...) {
  }
}

QString exceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Files matching a mask of "*" and "?" (without regard to case).
QRegularExpression maskExpression(const QString& mask) {
  // The converted pattern is anchored at both ends, so "20*_Spindora.log" does not match a name
  // that continues with ".bak".
  return QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                mask, QRegularExpression::DefaultWildcardConversion),
                            QRegularExpression::CaseInsensitiveOption);
}

// Age is read from the name, not from the file's time: names start with year, month, day and time,
// so ascending order puts the oldest first. With 12 matches and remaining 10, excess is 2 and
// entries 0 and 1 are removed. A negative remaining counts as 0 and removes every match.
void deleteOldest(const QString& path, const QString& mask, int remaining) {
  TFileInfoListLog files;
  mlog::getFileList(files, path, mask, true);
  const int excess = static_cast<int>(files.size()) - std::max(remaining, 0);
  if (excess <= 0) return;
  std::sort(files.begin(), files.end(), TFileInfoListLog::ComparerASC);
  for (int i = 0; i < excess; ++i) QFile::remove(files[i]->getFilename());
}

}  // namespace

QString TFileInfoLog::getFilename() const {
  if (directory.endsWith('/') || directory.endsWith('\\')) return directory + name;
  return directory + '/' + name;
}

bool TFileInfoListLog::ComparerASC(const std::unique_ptr<TFileInfoLog>& a,
                                   const std::unique_ptr<TFileInfoLog>& b) {
  const int byDir = a->directory.compare(b->directory, Qt::CaseSensitive);
  if (byDir != 0) return byDir < 0;
  return a->name.compare(b->name, Qt::CaseSensitive) < 0;
}

void mlog::init(const TFormatSettings& settings, const QString& filename,
                const QString& logConfig, bool logDeactivated) {
  {
    TSharedSettings& s = shared();
    QMutexLocker lock(&s.mutex);
    s.settings = settings;
    QString remote = filename;
    const int pos = remote.indexOf("_Spindora.log");
    // 13 is the length of "_Spindora.log", so "20240105_0930_Spindora.log" becomes
    // "20240105_0930_SpindoraRemoteBase.log". A name without that part is taken over unchanged.
    if (pos >= 0) remote.replace(pos, 13, "_SpindoraRemoteBase.log");
    s.remoteLogFilename = remote;
  }
  // The lines taken here are discarded, so a restarted log begins with empty buffers.
  takeMemo(generalMemo(), memoBusy);
  takeMemo(connectionsMemo(), memoBusy);
  takeMemo(remoteMemo(), remoteMemoBusy);
  memoBusy = false;
  remoteMemoBusy = false;
  debugPanelVisible = false;
  connectionsPageActive = false;
  // Reset before setLoggingConfig, which derives the value again from the first two digits.
  // remoteActive is not among the switches reset here.
  memoActive = false;
  connectionsMemoActive = false;
  fullLength = false;
  active = !logDeactivated;
  QString previous;
  {
    TFileOutput& out = output();
    QMutexLocker lock(&out.mutex);
    previous = out.filename;
    // Nothing is opened here; the first line written creates or reopens the file under its new
    // name.
    out.closeLocked();
    out.filename = filename;
    out.paused = false;
  }
  // May throw on a bad text. By then the file output is already set up, but the crash hook has not
  // been told of the file.
  setLoggingConfig(logConfig);
  if (TCrashHook* hook = crashHook.load()) {
    hook->install(onUnhandledException);
    registerWithCrashReports(*hook, previous, filename);
  }
}

void mlog::setLoggingConfig(const QString& logConfig) {
  std::atomic<int>* levels[4] = {&infoLevel, &debugLevel, &connectionsInfoLevel,
                                 &connectionsDebugLevel};
  for (int i = 0; i < 4; ++i) {
    // isDigit also accepts digits of other scripts; the comparison with '9' rejects them, which
    // keeps the stored level between 0 and 9. Characters after the fourth are ignored.
    if (i >= logConfig.size() || !logConfig[i].isDigit() || logConfig[i].unicode() > '9')
      throw EConvertError(QString("'%1' is not a valid logging configuration (position %2)")
                              .arg(logConfig)
                              .arg(i + 1));
    // "1010" leaves memoActive off because neither of its first two digits exceeds 1, whereas
    // "2010" turns it on.
    levels[i]->store(logConfig[i].unicode() - '0');
    // The buffers follow the first two digits as soon as both are known.
    if (i == 1) memoActive = infoLevel.load() > 1 || debugLevel.load() > 1;
  }
}

void mlog::activateLogging() { active = !active.load(); }

bool mlog::loggingActive() { return active.load(); }

void mlog::moveLogfile(const QString& newPath) {
  TFileOutput& out = output();
  // Held during the whole move, so writers wait and continue in the new file without losing lines.
  QMutexLocker lock(&out.mutex);
  out.paused = true;
  out.closeLocked();
  const QString oldName = out.filename;
  const int lastDelimiter = std::max(oldName.lastIndexOf('/'), oldName.lastIndexOf('\\'));
  // For "/a/x.log" the last delimiter is at 2, mid(3) gives "x.log", and newPath "/b/" leads to
  // "/b/x.log". Without any delimiter the index is -1 and the whole name is kept.
  const QString newName = newPath + oldName.mid(lastDelimiter + 1);
  // If both names are equal, the remove below would delete the log itself. If the old file does
  // not exist yet, only the name changes.
  if (QFile::exists(oldName) && oldName != newName) {
    // QFile::rename refuses to overwrite, so an existing target has to go first.
    QFile::remove(newName);
    // rename copies and deletes by itself when the folders lie on different
    // file systems.
    if (!QFile::rename(oldName, newName))
      throw std::runtime_error(
          QString("Cannot move log file %1 to %2").arg(oldName, newName).toStdString());
  }
  out.filename = newName;
  out.paused = false;
  // Released before the hook is called, so a log line written from there would not wait for this
  // lock.
  lock.unlock();
  if (TCrashHook* hook = crashHook.load()) registerWithCrashReports(*hook, oldName, newName);
}

void mlog::prepareFree() {
  {
    TFileOutput& out = output();
    QMutexLocker lock(&out.mutex);
    out.closeLocked();
    // Closing alone is not enough, because the next line would reopen the file. Only init or a
    // successful moveLogfile ends this pause.
    out.paused = true;
  }
  takeMemo(generalMemo(), memoBusy);
  takeMemo(connectionsMemo(), memoBusy);
  takeMemo(remoteMemo(), remoteMemoBusy);
}

QString mlog::filename() {
  TFileOutput& out = output();
  QMutexLocker lock(&out.mutex);
  return out.filename;
}

QString mlog::remoteLogFilename() {
  TSharedSettings& s = shared();
  QMutexLocker lock(&s.mutex);
  return s.remoteLogFilename;
}

void mlog::info(const QString& str) { general(TLevel::Info, infoLevel != 0, cut(str, true)); }

void mlog::infoForce(const QString& str) { general(TLevel::Info, infoLevel != 0, str); }

void mlog::debug(const QString& str) { general(TLevel::Debug, debugLevel != 0, cut(str, true)); }

void mlog::error(const QString& str) { general(TLevel::Error, true, cut(str, true)); }

void mlog::exception(const QString& str, const std::exception& e) {
  try {
    // No stack is known for an exception that was already caught.
    const QString stack;
    writeFileLine(TLevel::Error, cut(str + ": " + exceptionText(e) + " " + stack, true));
    writeFileLine(TLevel::Error, stack);
    // The buffer receives just str; the exception's own text goes to the file. Because the two
    // differ, general is not used here.
    if (memoActive.load()) addMemoString(memoLine(TLevel::Error, str));
  } catch (...) {
  }
}

void mlog::connectionsInfo(const QString& str, bool forceTabInfo) {
  // Passing false keeps these lines cut even while fullLength is set.
  connections(TLevel::Info, connectionsInfoLevel != 0, cut(str, false), forceTabInfo);
}

void mlog::connectionsDebug(const QString& str, bool forceTabInfo) {
  connections(TLevel::Debug, connectionsDebugLevel != 0, cut(str, true), forceTabInfo);
}

void mlog::connectionsError(const QString& str, bool forceTabInfo) {
  connections(TLevel::Error, true, cut(str, true), forceTabInfo);
}

void mlog::connectionsException(const QString& str, const std::exception& e,
                                bool forceTabInfo) {
  try {
    const QString stack;
    writeFileLine(TLevel::Error, cut(str + ": " + exceptionText(e) + " " + stack, true));
    writeFileLine(TLevel::Error, stack);
    if (connectionsMemoActive.load() && (forceTabInfo || connectionsPageActive.load()))
      addConnectionsMemoString(memoLine(TLevel::Error, str));
  } catch (...) {
  }
}

void mlog::remoteInfo(const QString& str) {
  if (infoLevel == 0 || !remoteActive.load()) return;
  try {
    const QString message = cut(str, true);
    writeFileLine(TLevel::Info, message);
    const QString remoteName = remoteLogFilename();
    // The remote log uses the buffer's line format, not that of the main file.
    QString line = memoLine(TLevel::Info, message);
    bool written = false;
    // A failed open or write is repeated once after 2 ms, with a fresh time stamp. The file is
    // opened anew for each attempt and closed when the attempt ends.
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
      if (attempt > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        line = memoLine(TLevel::Info, message);
      }
      QFile file(remoteName);
      if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        written = file.write((line + "\r\n").toUtf8()) >= 0;
    }
    // Reached even if both attempts failed, so the buffer still shows the line.
    addRemoteMemoString(line);
  } catch (...) {
  }
}

// Stores str as given; the time stamp and level word must already be in it.
void mlog::addMemoString(const QString& str) {
  try {
    addToMemo(generalMemo(), memoBusy, str);
  } catch (...) {
  }
}

void mlog::addConnectionsMemoString(const QString& str) {
  try {
    addToMemo(connectionsMemo(), memoBusy, str);
  } catch (...) {
  }
}

void mlog::addRemoteMemoString(const QString& str) {
  try {
    addToMemo(remoteMemo(), remoteMemoBusy, str);
  } catch (...) {
  }
}

QStringList mlog::takeMemoLines() { return takeMemo(generalMemo(), memoBusy); }

QStringList mlog::takeConnectionsMemoLines() { return takeMemo(connectionsMemo(), memoBusy); }

QStringList mlog::takeRemoteMemoLines() { return takeMemo(remoteMemo(), remoteMemoBusy); }

// Adds to result without clearing it, in whatever order the iterator delivers. An empty or missing
// directory leaves result untouched.
void mlog::getFileList(TFileInfoListLog& result, const QString& directory, const QString& mask,
                       bool topDirOnly) {
  if (directory.isEmpty() || !QFileInfo(directory).isDir()) return;
  const QRegularExpression match = maskExpression(mask);
  QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                  topDirOnly ? QDirIterator::NoIteratorFlags : QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (!match.match(info.fileName()).hasMatch()) continue;
    auto entry = std::make_unique<TFileInfoLog>();
    entry->name = info.fileName();
    entry->directory = info.path() + '/';
    result.push_back(std::move(entry));
  }
}

void mlog::deleteOld(const QString& path, int remainingCount) {
  deleteOldest(path, "20*_Spindora.log", remainingCount);
  deleteOldest(path, "20*_SpindoraRemoteBase.log", std::min(remainingCount, 10));
}

// A start at 09:30 on 5 January 2024 gives "20240105_0930_Spindora.log". Starts within the same
// minute share a file. init looks for this ending and deleteOld for both the leading "20" and the
// ending, so change them together.
QString mlog::logFileNameFor(const QString& logFolder, const QDateTime& startTime) {
  QString folder = logFolder;
  if (!folder.isEmpty() && !folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
  return folder + startTime.toString("yyyyMMdd_HHmm") + "_Spindora.log";
}

// Takes effect at the next init or moveLogfile; a file already in use is not registered
// afterwards.
void mlog::setCrashHook(TCrashHook* hook) { crashHook = hook; }

void mlog::setClock(TClock clock) {
  TSharedSettings& s = shared();
  QMutexLocker lock(&s.mutex);
  s.clock = std::move(clock);
}

QString mlog::maskSecret(const QString& secret) {
  // Eight characters still give "***"; "abcdefghi" with nine gives "abcd...".
  if (secret.size() <= 8) return "***";
  return secret.left(4) + "...";
}
