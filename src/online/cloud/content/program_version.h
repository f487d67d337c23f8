#pragma once
// What the content host announces (program, beta, help, download-list and
// start-page versions) beside what this installation has. Filled from the
// newer of two version files: the installed "docs/Spindora.version" and the
// downloaded "Spindora.version.next". A version file holds one tagged
// element a line; its third line is the program version.

#include "foundation/config_list.h"

#include <QString>
#include <QStringList>

#include <memory>

class TProgramVersion {
public:
  QString programVersion, programDate;
  QString currentVersion;  // the running program's, set at start
  QString betaProgramVersion, betaProgramDate;
  int helpVersion = 0, currentHelpVersion = 0;
  int downloadVersion = 0, currentDownloadVersion = 0;
  int startPageVersion = 0, currentStartPageVersion = 0;

  // Fills the announced fields from the newer file (filename1 downloaded,
  // filename2 installed) and answers getVersionString. Never raises; files
  // that cannot be used leave the fields as they were.
  QString read(const QString& filename1, const QString& filename2, const QString& language);
  // The seven values of a version file's lines ("Unknown" or "0" when absent).
  static std::unique_ptr<TConfigList> extractVersionInfo(const QStringList& list,
                                                         const QString& language);
  // Two third lines of version files: true when equal or the second newer.
  static bool hasNewerOrEqualVersionX(const QString& filename1Version,
                                      const QString& filename2Version, bool compareBuildCharacter);
  // programVersion newer than currentVersion.
  bool hasNewerVersion(bool compareBuildCharacter) const;
  // Part by part, "." between them; a part missing on one side counts as 0.
  // With compareBuildCharacter "5a" is older than "5b".
  static bool isNewer(const QString& older, const QString& newer, bool compareBuildCharacter);
  QString getVersionString() const;

private:
  void store(const TConfigList& values);
};
