#pragma once
// Starts the log into a temporary file; messages() gives the messages of the
// lines written since, without time, thread and level.

#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "qt_print.h"

#include <QFile>
#include <QTemporaryDir>

class LogCapture {
public:
  LogCapture() {
    file_ = dir_.path() + "/20240501_0942_Spindora.log";
    mlog::init(TAppFormats::myFormatSettings(), file_, "1010", false);
  }
  ~LogCapture() { mlog::prepareFree(); }

  QStringList messages() const { return logMessages(file_); }
  QString text() const {
    QFile file(file_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

private:
  QTemporaryDir dir_;
  QString file_;
};
