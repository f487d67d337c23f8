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

#include <exception>
#include <memory>

// The TCX export written beside a training file counts what it may count.
// The export is UTF-8 and the tags ASCII: its bytes are searched as they
// are (an export runs to megabytes).
inline void checkTcx(const QString& file) {
  QFile tcx(file);
  if (!tcx.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = tcx.readAll();
  for (const char* tag : {"Calories", "DistanceMeters"})
    if (bytes.contains(QByteArray("<") + tag + ">-"))
      fuzzFinding(QString("the TCX export holds negative ") + tag);
}

// Saves training as name below the data root (with the TCX and FIT exports
// when withExports); failing is a finding. Returns the file.
inline QString saveTraining(TTraining& training, const TFuzzRun& run, const QString& name,
                            bool withExports) {
  const QString file = run.dataRoot() + "Trainings/" + name;
  try {
    if (!training.save(file, TAppFormats::myFormatSettings(), withExports, false, 1, 5, -1, run.appPath(),
                       run.dataRoot(), QString(), QString()) &&
        !training.isStored)
      fuzzFinding("a training that was read cannot be saved");
  } catch (const std::exception& e) {
    fuzzFinding("a training that was read cannot be saved: " + QString::fromUtf8(e.what()));
  }
  if (withExports) checkTcx(TTrainingFile::tcxFilename(file));
  return file;
}

inline std::unique_ptr<TTraining> saveAndRead(TTraining& training, const TFuzzRun& run,
                                              const QString& name, bool withExports = true) {
  const QString file = saveTraining(training, run, name, withExports);
  const TFormatSettings& settings = TAppFormats::myFormatSettings();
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

inline QByteArray fileBytes(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The bytes a save of training writes, made as the save makes them but kept
// in memory: the round trips below need no file for them.
inline QByteArray savedBytes(TTraining& training, const TFuzzRun& run) {
  try {
    return training.savedBytes(TAppFormats::myFormatSettings(), run.appPath(), run.dataRoot(),
                               QString(), QString());
  } catch (const std::exception& e) {
    fuzzFinding("a training that was read cannot be saved: " + QString::fromUtf8(e.what()));
  }
}

// The training that saved bytes (the file name in its errors) reads back as;
// an error is a finding.
inline std::unique_ptr<TTraining> readSavedBytes(const QByteArray& bytes, const QString& file,
                                                 const TFuzzRun& run) {
  auto back = std::make_unique<TTraining>(file);
  QString error;
  try {
    error = back->readBytes(bytes, TAppFormats::myFormatSettings(), false, run.appPath(),
                            run.appPath(), QString(), QString());
  } catch (const std::exception& e) {
    fuzzFinding("a saved training cannot be read again: " + QString::fromUtf8(e.what()));
  }
  if (!error.isEmpty()) fuzzFinding("a saved training cannot be read again: " + error);
  return back;
}

// A training read back from what a save wrote must save the same bytes again
// (compared as files: a value may hold a line break of its own).
inline void expectSavedAgainAlike(const QByteArray& first, TTraining& back, const TFuzzRun& run) {
  const QByteArray again = savedBytes(back, run);
  if (first == again) return;
  fuzzExpectEqual(withoutDistanceDiagnosis(TFileUtils::linesOfBytes(first)),
                  withoutDistanceDiagnosis(TFileUtils::linesOfBytes(again)),
                  "a saved training reads back different");
}

// saveAndRead, and the training read back, saved again, must give the same
// file. The exports are written once at most: they are not read back.
inline void saveAndReadBackTraining(TTraining& training, const TFuzzRun& run, const QString& name,
                                    bool withExports = true) {
  auto back = saveAndRead(training, run, name, withExports);
  expectSavedAgainAlike(fileBytes(run.dataRoot() + "Trainings/" + name), *back, run);
}

// The same round trip for a training that was saved and read back before,
// in memory: saved, read from those bytes and saved again.
inline void readBackInMemory(TTraining& training, const TFuzzRun& run, const QString& name) {
  const QByteArray first = savedBytes(training, run);
  auto back = readSavedBytes(first, run.dataRoot() + "Trainings/" + name, run);
  expectSavedAgainAlike(first, *back, run);
}
