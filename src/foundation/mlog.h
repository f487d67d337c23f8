#pragma once
// The application's log: one text file per program start, written from any
// thread, with four switchable channels (general info and debug, device-
// connection info and debug) and error output that is always on.
//
// A file line reads "hh:nn:ss.zzz <thread id>-<Info|Debug|Error> <message>"
// followed by CR LF. Beside the file the log keeps three line buffers for the
// user interface (debug page, connection-log view, remote-link page) and,
// while the remote link is on, a second file "..._SpindoraRemoteBase.log".
//
// mlog is never instantiated. Writers never throw. Lines from several threads
// are written whole, one after the other.

#include "foundation/format_settings.h"

class TCrashHook;

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// One file found in a folder.
class TFileInfoLog {
public:
  QString name;       // file name without folder
  QString directory;  // folder as found, normally with its trailing delimiter

  // directory + name, with "/" put between when directory ends in neither
  // "/" nor "\".
  QString getFilename() const;
};

class TFileInfoListLog : public std::vector<std::unique_ptr<TFileInfoLog>> {
public:
  // Orders by directory, then by name, each by character code.
  static bool ComparerASC(const std::unique_ptr<TFileInfoLog>& a,
                          const std::unique_ptr<TFileInfoLog>& b);
};

class mlog {
public:
  mlog() = delete;

  // Channel levels: the four digits of the logging configuration. A level
  // above 0 switches the channel's file output on; above 1 asks callers for
  // more detail and switches the buffers on.
  static inline std::atomic<int> infoLevel{0};
  static inline std::atomic<int> debugLevel{0};
  static inline std::atomic<int> connectionsInfoLevel{0};
  static inline std::atomic<int> connectionsDebugLevel{0};

  // General lines are also copied into the general buffer.
  static inline std::atomic<bool> memoActive{false};
  // Device-connection lines may be copied into the connections buffer (set
  // by the connections page while its connection-log view is shown).
  static inline std::atomic<bool> connectionsMemoActive{false};
  static inline std::atomic<bool> debugPanelVisible{false};
  static inline std::atomic<bool> connectionsPageActive{false};
  static inline std::atomic<bool> remoteActive{false};
  // Messages are written without the 20,000-character cut ("Log details").
  static inline std::atomic<bool> fullLength{false};
  // Set while a reader drains the buffers; adders wait for it in 10 ms steps.
  static inline std::atomic<bool> memoBusy{false};
  static inline std::atomic<bool> remoteMemoBusy{false};

  static constexpr int kMaxMessageLength = 20000;
  // The buffers are bounded; beyond this the oldest lines are dropped.
  static constexpr int kMaxMemoLines = 5000;

  // Starts the log: keeps a copy of the settings for buffer time stamps,
  // opens the file output for filename (created when missing, appended
  // otherwise), applies logConfig, registers the file as the crash report's
  // attachment and names the remote-link log. Called once at start before
  // any other log call; calling it again restarts the log with the new file.
  static void init(const TFormatSettings& settings, const QString& filename,
                   const QString& logConfig, bool logDeactivated);

  // Applies a four-digit configuration ("1010" by default). A text shorter
  // than four characters or holding a non-digit raises EConvertError at the
  // first bad position; the digits before it are already applied.
  static void setLoggingConfig(const QString& logConfig);

  // Toggles the whole output between active and inactive.
  static void activateLogging();
  static bool loggingActive();

  // Moves the current log file into newPath (ending in a delimiter) and
  // continues there. Raises std::runtime_error when the move fails; the file
  // output then stays paused.
  static void moveLogfile(const QString& newPath);

  // At program end: stops the output and frees the buffers.
  static void prepareFree();

  static QString filename();
  static QString remoteLogFilename();

  // True when an info line goes anywhere (the file or the general buffer):
  // a caller that writes a line per record or per point builds it only then.
  static bool infoTaken() { return infoLevel.load() != 0 || memoActive.load(); }

  // Writers (see the channel table in the developer notes of mlog.cpp).
  static void info(const QString& str);
  static void infoForce(const QString& str);  // never cut
  static void debug(const QString& str);
  static void error(const QString& str);
  // Two Error lines: str + ": " + message + " " + stack, then the stack.
  static void exception(const QString& str, const std::exception& e);
  static void connectionsInfo(const QString& str, bool forceTabInfo = false);
  static void connectionsDebug(const QString& str, bool forceTabInfo = false);
  static void connectionsError(const QString& str, bool forceTabInfo = false);
  static void connectionsException(const QString& str, const std::exception& e,
                                   bool forceTabInfo = false);
  // Written only while infoLevel is not 0 and remoteActive; also appended to
  // the remote-link log and the remote buffer.
  static void remoteInfo(const QString& str);

  // Buffers. The adders wait while the matching busy flag is set.
  static void addMemoString(const QString& str);
  static void addConnectionsMemoString(const QString& str);
  static void addRemoteMemoString(const QString& str);
  // Readers: copy the buffer out and clear it, in one step.
  static QStringList takeMemoLines();
  static QStringList takeConnectionsMemoLines();
  static QStringList takeRemoteMemoLines();

  // Appends one entry per file of directory whose name matches mask ("*" and
  // "?", ignoring case), in the folder only or in all its sub-folders.
  static void getFileList(TFileInfoListLog& result, const QString& directory,
                          const QString& mask, bool topDirOnly);

  // Keeps the newest remainingCount "20*_Spindora.log" files of path and the
  // newest min(remainingCount, 10) "20*_SpindoraRemoteBase.log" files.
  static void deleteOld(const QString& path, int remainingCount);

  // The main log's file name for a start at the given local time:
  // folder + "YYYYMMDD_hhnn_Spindora.log".
  static QString logFileNameFor(const QString& logFolder, const QDateTime& startTime);

  // A secret (token, password, key) as it may appear in a log line: its
  // first four characters and "...", or "***" when it is that short.
  static QString maskSecret(const QString& secret);

  // Clock of the time stamps; tests inject a fixed one. Empty restores the
  // system clock.
  using TClock = std::function<QDateTime()>;
  static void setClock(TClock clock);

  // The crash reporter that init and moveLogfile register the file with;
  // installed by main() before init (null: none). It must outlive the log.
  static void setCrashHook(TCrashHook* hook);
};
