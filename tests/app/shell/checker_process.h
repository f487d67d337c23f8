#pragma once
// Runs a checker program (unzip, desktop-file-validate) and gives its exit
// code and standard output (the shared runner, without the error output).

#include "run_program.h"

struct TCheckerRun {
  int exitCode = -1;
  QString out;
};

inline TCheckerRun runChecker(const QString& program, const QStringList& arguments) {
  const TRun r = run(program, arguments, false);
  return {r.exitCode, r.out};
}
