#pragma once
// Garmin Connect and Polar Flow take no upload from the program: the
// training's file is copied into the user's downloads folder (never over a
// file already there), the training is marked, and the rider is asked
// whether to open the platform's import page (38 Garmin Connect, 60 Polar
// Flow). Main thread; no HTTP.

#include "online/platforms/platform_run.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRider;
class TTraining;

struct THandOverPorts {
  TPlatformRunPorts* run = nullptr;  // save, progress and the upload button
  // Question code (Yes and No) with its text and the folder it names.
  std::function<void(const QString& text, int code, const QString& folder)> ask;
  std::function<void(const QString& text)> showInfo;
};

class TPlatformHandOver {
public:
  // folders: the downloads folders to try, the user's own first.
  TPlatformHandOver(THandOverPorts ports, QStringList folders);

  // rider: the training's rider, null when unknown.
  TUploadOutcome garmin(const std::shared_ptr<TTraining>& training, const TRider* rider);
  TUploadOutcome polar(const std::shared_ptr<TTraining>& training, const TRider* rider);

  // The file last handed over, the drag box's source.
  QString dragDropFileName;

  // The downloads folders of this desktop: the user's, then the system's.
  static QStringList desktopDownloadFolders();

private:
  bool knownRider(const std::shared_ptr<TTraining>& training, const TRider* rider);
  // The training's exported file (its name with suffix) when it exists and
  // the platform's bit is not set yet; empty otherwise (kind names the file
  // in the log).
  QString pendingFile(const std::shared_ptr<TTraining>& training, qint64 bit,
                      const QString& suffix, const QString& kind);
  // Puts source into folder unless a file of its name is there; false, with
  // the rider told, when it cannot be put there.
  bool placeFile(const QString& source, const QString& folder, const QString& kind,
                 QString& target);
  void mark(TTraining& training, qint64 bit, const char* tag, const char* bitmap,
            qint64 riderPlatforms, bool progress);

  THandOverPorts ports;
  QStringList folders;
};
