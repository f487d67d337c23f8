#pragma once
// Shared pieces of the rider model tests: a fixed model clock, the log as
// lines, readable Qt texts in failure messages.

#include "foundation/mlog.h"
#include "model/rider/rider.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// Sets the rider model's clock for the lifetime of the object.
class FixedRiderClock {
public:
  explicit FixedRiderClock(TDateTime now) : now_(now) {
    TRiderClock::set([this] { return now_; });
  }
  ~FixedRiderClock() { TRiderClock::set({}); }
  void set(TDateTime now) { now_ = now; }
  void advanceSeconds(double seconds) { now_ += seconds / 86400.0; }

private:
  TDateTime now_;
};

// Starts the log into a temporary file; messages() gives the messages of the
// lines written since, without time, thread and level.
class LogCapture {
public:
  LogCapture() {
    file_ = dir_.path() + "/20240501_0942_Spindora.log";
    mlog::init(TAppFormats::myFormatSettings(), file_, "1010", false);
  }
  ~LogCapture() { mlog::prepareFree(); }

  QStringList messages() const {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList result;
    static const QRegularExpression kLine("^\\S+ \\S+-(?:Info|Debug|Error) (.*)$");
    for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n")) {
      const auto match = kLine.match(line);
      if (match.hasMatch()) result << match.captured(1);
    }
    return result;
  }
  QString text() const {
    QFile file(file_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

private:
  QTemporaryDir dir_;
  QString file_;
};

inline TDateTime dateOf(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return TDateTimeUtils::encodeDateTime(y, m, d, hh, mm, ss);
}
