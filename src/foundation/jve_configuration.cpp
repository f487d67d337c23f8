/*
 * Stores named integers through a QSettings object that lives as long as its owner. Each write is
 * pushed to storage at once so that a failure can be logged and returned to the caller, while
 * reads fall back to the caller's default.
 */
#include "foundation/jve_configuration.h"

#include "foundation/mlog.h"

#include <QSettings>

TJVEConfiguration::TJVEConfiguration(const QString& settingsFile)
    : settings_(settingsFile.isEmpty() ? new QSettings(QStringLiteral("Spindora"),
                                                       QStringLiteral("Spindora"))
                                       : new QSettings(settingsFile, QSettings::IniFormat)) {}

TJVEConfiguration::~TJVEConfiguration() { delete settings_; }

bool TJVEConfiguration::writeInteger(const QString& name, int value) {
  settings_->setValue(name, value);
  // setValue alone changes only the copy in memory; without sync the status could not yet tell of
  // a failed write.
  settings_->sync();
  const QSettings::Status status = settings_->status();
  if (status == QSettings::NoError) return true;
  mlog::info(QStringLiteral("TJVEConfiguration.WriteInteger-Exception: ") +
             (status == QSettings::AccessError
                  ? QStringLiteral("cannot write ") + settings_->fileName()
                  : QStringLiteral("bad format of ") + settings_->fileName()));
  // The value stays unwritten: forget it, so reads do not pretend otherwise.
  settings_->remove(name);
  return false;
}

int TJVEConfiguration::readInteger(const QString& name, int defaultValue) const {
  bool ok = false;
  // A missing name and a text that is no integer both leave ok false, so a stored 0 stays distinct
  // from no value.
  const int value = settings_->value(name).toInt(&ok);
  return ok ? value : defaultValue;
}
