#pragma once
// Crash reports at the next start. The crash reporter appends each report to
// "bugreportLog.txt" in the log folder while the process dies; the next start
// shows the internal-error information and mails the new reports with the
// logs they name to the support mailbox. A line appended after them marks
// them as offered, so each report goes out once, while the file keeps every
// report for the user's own log sending.

#include <QString>
#include <QStringList>

struct TCrashReports {
  bool any = false;         // reports not offered yet
  QStringList attachments;  // the files they name that still exist
};

class TCrashReportOffer {
public:
  TCrashReportOffer() = delete;

  // Reports in reportFile after the last offered mark.
  static TCrashReports pending(const QString& reportFile);
  // Appends the offered mark with the time.
  static bool markOffered(const QString& reportFile, const QString& time);
  // "ExceptionReport (<version>) <system>".
  static QString subject(const QString& version);
};
