#pragma once
// The crash reporter behind the log's crash hook (foundation/crash_hook.h).

#include "foundation/crash_hook.h"

class TCrashReporterHook : public TCrashHook {
public:
  void install(TTerminateHook onTerminate) override;
  void setReportFile(const QString& filename) override;
  void addAttachment(const QString& filename) override;
  void removeAttachment(const QString& filename) override;
};

// The program's one instance.
TCrashReporterHook& crashReporterHook();
