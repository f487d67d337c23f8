#pragma once
// The content catalogue: the download list the content host offers, kept in
// the data root as "downloads\Spindora.dlst.zip" (an archive whose first
// member is the document) or handed over as text by the cloud workouts.
// Reading it decides for every file where it lives or will live here, which
// URL delivers it and whether it is still needed, and filters the entries by
// sport, media variant, workout category and language.
//
// The document is read line by line, as the content makers write it: every
// element on a line of its own.

#include "foundation/format_settings.h"
#include "online/cloud/content/download_exercise.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// The downloaded-files record ("Spindora.dwlt"): stored name -> the time
// of its download, "YYYY-MM-DD hh:mm".
using TDownloadedFiles = QMap<QString, QString>;

// The record's lines "name|time"; an absent or unreadable file gives none.
TDownloadedFiles readDownloadedFilesRecord(const QString& filename);

// What a read is asked for.
struct TDownloadListRead {
  QString filename;  // the archive (".zip" in any case) or a plain document
  QString appPath, programData, externalDevice1, externalDevice2;
  QString httpSuffix = QStringLiteral("https:");
  QString downloadURL;  // a chosen download server; empty: the content host
  QString code;         // only this entry code; empty: all
  QString sportType;    // the active rider's sport
  std::optional<QString> xmlStream;     // replaces the file (cloud workouts)
  TDownloadedFiles* downloadedFiles = nullptr;  // absent: no file lists
  QString language;
  int downloadTypeE = 0;  // missing workouts go to 0 data folder, 1/2 device 1/2
  int downloadTypeM = 0;  // the same for media
  TFormatSettings formatSettings = TAppFormats::myShortFormatSettings();
  bool hideVideo = false;
  bool filterExisting = false;
  bool sort = false;
  int filterMode = 0;    // media variant choice of the downloads page
  int exerciseMode = 0;  // category choice of the downloads page
  bool clearList = true;
  bool smallUpdates = false;
};

class TDownloadList {
public:
  // The content host's name in the default base URL.
  static inline const QString kContentHost = QStringLiteral("content.spindora.example.org");
  // The date of a file line without one, and of a file found on disk that
  // the record lacks.
  static inline const QString kDefaultLastUpdate = QStringLiteral("2018-01-01 00:00");
  static inline const QString kFoundOnDisk = QStringLiteral("2023-08-02 00:00");

  int versionNr = 0;
  TDownloadExerciseList downloadExerciseList;
  bool clearList = true;

  // 0 on success, -1 on failure (logged); entries read before a failure stay.
  int read(const TDownloadListRead& args);
  void doClearList() { downloadExerciseList.clear(); }
  TDownloadExercise* getForCode(const QString& code) const;
  bool contains(const QString& filename) const;

  // The entries' groups as the lists show them.
  void workGroup();
  static QString workGroupString(const QString& value);

private:
  class TReader;
};
