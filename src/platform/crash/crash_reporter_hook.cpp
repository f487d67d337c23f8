/*
 * Passes each call on to the static crash reporter and keeps no state of its own, so every
 * instance would act on the same settings. Installing sets up the handlers first, then the
 * terminate hook.
 */
#include "platform/crash/crash_reporter_hook.h"

#include "platform/crash/crash_reporter.h"

void TCrashReporterHook::install(TTerminateHook onTerminate) {
  TCrashReporter::install();
  TCrashReporter::setTerminateHook(onTerminate);
}

void TCrashReporterHook::setReportFile(const QString& filename) {
  TCrashReporter::setReportFile(filename);
}

void TCrashReporterHook::addAttachment(const QString& filename) {
  TCrashReporter::addAttachment(filename);
}

void TCrashReporterHook::removeAttachment(const QString& filename) {
  TCrashReporter::removeAttachment(filename);
}

TCrashReporterHook& crashReporterHook() {
  static TCrashReporterHook hook;
  return hook;
}
