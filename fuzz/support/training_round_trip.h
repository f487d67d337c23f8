#pragma once
// What the program does with a training after reading or rebuilding it:
// save the training file with its TCX and FIT exports, read the file again.
// The training harnesses share it.

#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "fuzz_harness.h"
#include "model/training/training.h"
#include "model/training/training_file.h"

#include <QFile>
#include <QRegularExpression>

#include <exception>
#include <memory>

// The TCX export written beside a training file counts what it may count.
inline void checkTcx(const QString& file) {
  QFile tcx(file);
  if (!tcx.open(QIODevice::ReadOnly)) return;
  static const QRegularExpression negative("<(Calories|DistanceMeters)>-");
  const QRegularExpressionMatch match = negative.match(QString::fromUtf8(tcx.readAll()));
  if (match.hasMatch()) fuzzFinding("the TCX export holds negative " + match.captured(1));
}

// Saves training as name below the data root (with the TCX and FIT exports
// when withExports) and reads the file again; either failing is a finding
// (the training was read or rebuilt).
inline std::unique_ptr<TTraining> saveAndRead(TTraining& training, const TFuzzRun& run,
                                              const QString& name, bool withExports = true) {
  const QString file = run.dataRoot() + "Trainings/" + name;
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
  try {
    if (!training.save(file, settings, withExports, false, 1, 5, -1, run.appPath(), run.dataRoot(),
                       QString(), QString()) &&
        !training.isStored)
      fuzzFinding("a training that was read cannot be saved");
  } catch (const std::exception& e) {
    fuzzFinding("a training that was read cannot be saved: " + QString::fromUtf8(e.what()));
  }
  if (withExports) checkTcx(TTrainingFile::tcxFilename(file));
  auto back = std::make_unique<TTraining>(file);
  QString error;
  try {
    error = back->read(settings, false, run.appPath(), run.appPath(), QString(), QString());
  } catch (const std::exception& e) {
    fuzzFinding("a saved training cannot be read again: " + QString::fromUtf8(e.what()));
  }
  if (!error.isEmpty()) fuzzFinding("a saved training cannot be read again: " + error);
  return back;
}

// A training file's lines without "distErr": the file keeps a negative
// distance there for diagnosis only and reading passes over it (the distance
// reads back as none), so a second save may differ in just these lines.
inline QStringList withoutDistanceDiagnosis(QStringList lines) {
  lines.removeIf([](const QString& line) { return line.trimmed().startsWith("<distErr>"); });
  return lines;
}

// saveAndRead, and the training read back, saved again, must give the same
// file (compared as files: a value may hold a line break of its own). The
// exports are written once at most: they are not read back.
inline void saveAndReadBackTraining(TTraining& training, const TFuzzRun& run, const QString& name,
                                    bool withExports = true) {
  auto back = saveAndRead(training, run, name, withExports);
  const QString again = "again_" + name;
  saveAndRead(*back, run, again, false);
  fuzzExpectEqual(
      withoutDistanceDiagnosis(TFileUtils::readFileUTF8(run.dataRoot() + "Trainings/" + name)),
      withoutDistanceDiagnosis(TFileUtils::readFileUTF8(run.dataRoot() + "Trainings/" + again)),
      "a saved training reads back different");
}
