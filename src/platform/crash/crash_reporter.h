#pragma once
// Crash reporting: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// and std::terminate write a report file with the reason, the time, a stack
// trace and the list of attached files (the current log), then let the
// process die as it would have. The program's next start shows the
// internal-error information and mails the reports written since it last did.

#include <QString>
#include <QStringList>

class TCrashReporter {
public:
  TCrashReporter() = delete;

  // Installs the signal and terminate handlers (once; later calls only keep
  // them). The report file must be set for a report to be written.
  static void install();

  // The file a crash report is written to ("bugreportLog.txt" in the log
  // folder). Empty means no report.
  static void setReportFile(const QString& filename);
  static QString reportFile();

  // Files that belong to a report (the log adds its current file).
  static void addAttachment(const QString& filename);
  static void removeAttachment(const QString& filename);
  static QStringList attachments();

  // Called with the reason when an exception escapes (std::terminate), before
  // the report is written; the log writes its "Exception" line with it. Not
  // called for fatal signals, where only async-signal-safe work may run.
  using TTerminateHook = void (*)(const char* reason);
  static void setTerminateHook(TTerminateHook hook);

  // The stack of the calling thread, one frame a line (may be empty).
  static QString stackTraceText();

  // Appends a report with the given reason to the report file now. Used by
  // the handlers; only async-signal-safe calls inside.
  static void writeReport(const char* reason);
};
