/*
 * Finds the crash reports that were appended to a log since its last offered mark, together with
 * the files they name. The log itself holds the only state: pending reads it without changing it,
 * and markOffered appends the mark that pending later starts from. A caller therefore takes the
 * pending result first and marks afterwards, otherwise the new reports lie before the mark and are
 * not found.
 */
#include "app/shell/crash_report_offer.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {
// As the crash reporter writes them.
const QString kReportStart = QStringLiteral("Spindora crash report\n");
const QString kAttachments = QStringLiteral("\nattachments:\n");
const QString kStack = QStringLiteral("\nstack trace:\n");
const QString kOffered = QStringLiteral("Reports above offered at start: ");

// Text without a mark is new as a whole; a mark whose line has no end has nothing after it.
QString newReports(const QString& text) {
  const qsizetype mark = text.lastIndexOf(kOffered);
  if (mark < 0) return text;
  const qsizetype lineEnd = text.indexOf('\n', mark);
  return lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
}
}  // namespace

TCrashReports TCrashReportOffer::pending(const QString& reportFile) {
  TCrashReports result;
  QFile file(reportFile);
  if (!file.open(QIODevice::ReadOnly)) return result;
  const QString reports = newReports(QString::fromUtf8(file.readAll()));
  result.any = reports.contains(kReportStart);
  if (!result.any) return result;
  result.attachments << reportFile;
  for (qsizetype at = reports.indexOf(kAttachments); at >= 0;
       at = reports.indexOf(kAttachments, at + 1)) {
    const qsizetype from = at + kAttachments.size();
    const qsizetype to = reports.indexOf(kStack, from);
    // Without a stack trace section further on, the names have no known end, so the search stops.
    if (to < 0) break;
    for (const QString& name : reports.mid(from, to - from).split('\n', Qt::SkipEmptyParts))
      if (!result.attachments.contains(name) && QFileInfo(name).isFile()) result.attachments << name;
  }
  return result;
}

bool TCrashReportOffer::markOffered(const QString& reportFile, const QString& time) {
  QFile file(reportFile);
  if (!file.open(QIODevice::Append)) return false;
  return file.write((kOffered + time + "\n\n").toUtf8()) > 0;
}

QString TCrashReportOffer::subject(const QString& version) {
  return "ExceptionReport (" + version + ") " + QSysInfo::prettyProductName() + " " +
         QSysInfo::kernelVersion() + " (" + QSysInfo::kernelType() + "-" +
         QSysInfo::currentCpuArchitecture() + ")";
}
