#pragma once
// The small integer settings of the store and sharing components (the rating
// prompt's counters), kept per user under the program's name. A value that
// cannot be written is logged and skipped; the caller goes on.
//
// Of the platform rules that keep a failing framework step from ending the
// program, only this one has a counterpart on Linux: the image-filter
// destruction and the Windows stylus gesture handling it also protects do
// not exist in the Qt widgets this program uses.

#include <QString>

class QSettings;

class TJVEConfiguration {
public:
  // settingsFile empty: the user's configuration for this program
  // (QSettings' native place); otherwise an INI file (tests).
  explicit TJVEConfiguration(const QString& settingsFile = QString());
  ~TJVEConfiguration();

  // False (and the log line "TJVEConfiguration.WriteInteger-Exception: " +
  // the reason) when the value could not be stored.
  bool writeInteger(const QString& name, int value);
  int readInteger(const QString& name, int defaultValue) const;

private:
  QSettings* settings_;
};
