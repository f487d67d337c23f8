#pragma once
// Runs a checker program (xmllint, gpsbabel, ...) and gives its exit code
// and its output.

#include <QProcess>
#include <QString>
#include <QStringList>

struct TRun {
  int exitCode = -1;
  QString out;
};

inline TRun run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return {-1, program + " did not run: " + p.errorString()};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}
