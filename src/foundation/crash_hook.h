#pragma once
// What the log asks of the crash reporter: the log file joins every report,
// reports are written beside it, and an exception that escapes gets its
// "Exception" line in the log before the report. The reporter of the
// platform (platform/crash) implements it; main() installs it with
// mlog::setCrashHook before the log starts. Without one the log runs alone.

#include <QString>
#include <QStringList>

class TCrashHook {
public:
  virtual ~TCrashHook() = default;

  // Called with the reason when an exception escapes, before the report is
  // written.
  using TTerminateHook = void (*)(const char* reason);
  // Installs the reporter's handlers (again: keeps them) with that hook.
  virtual void install(TTerminateHook onTerminate) = 0;
  virtual void setReportFile(const QString& filename) = 0;
  virtual void addAttachment(const QString& filename) = 0;
  virtual void removeAttachment(const QString& filename) = 0;
};

// Test double: remembers what the log registered.
class TRecordingCrashHook : public TCrashHook {
public:
  void install(TTerminateHook onTerminate) override { terminateHook = onTerminate; }
  void setReportFile(const QString& filename) override { reportFile = filename; }
  void addAttachment(const QString& filename) override {
    if (!attachments.contains(filename)) attachments.append(filename);
  }
  void removeAttachment(const QString& filename) override { attachments.removeAll(filename); }

  TTerminateHook terminateHook = nullptr;
  QString reportFile;
  QStringList attachments;
};
