#pragma once
// Small builders and a log capture shared by the workout tests.

#include "qt_print.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "model/workout/exercise.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>


// A sequence of legs with the given durations; each leg's comment names it
// ("A", "B", ...) so that ride orders read as text.
inline TSequence* addSequence(TExercise& exercise, std::initializer_list<int> durations,
                              int loops = 1, bool skipFirst = false, bool skipLast = false,
                              QChar firstName = u'A') {
  TSequence* sequence = exercise.addSequence();
  sequence->loops = loops;
  sequence->skipFirstLeg = skipFirst;
  sequence->skipLastLeg = skipLast;
  QChar name = firstName;
  for (int duration : durations) {
    TLeg* leg = sequence->addLeg();
    leg->duration = duration;
    leg->comment = QString(name);
    name = QChar(name.unicode() + 1);
  }
  return sequence;
}

inline QString legNames(const TLegRefs& legs) {
  QString names;
  for (const TLeg* leg : legs) names += leg->comment;
  return names;
}

// Starts the log in a temporary folder for one test and reads its lines.
class TLogCapture {
public:
  TLogCapture() {
    file_ = dir_.filePath(QStringLiteral("test_Spindora.log"));
    mlog::init(TAppFormats::myFormatSettings(), file_, QStringLiteral("1010"), false);
  }
  ~TLogCapture() { mlog::prepareFree(); }
  QString text() const {
    QFile file(file_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  bool contains(const QString& message) const { return text().contains(message); }

private:
  QTemporaryDir dir_;
  QString file_;
};
