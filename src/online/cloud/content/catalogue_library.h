#pragma once
// The catalogue in the workout library: every downloadable workout of the
// download list joins the library's list next to the local ones, so that it
// can be chosen before its files are here. Also the downloads page's
// default variant filter and the refresh of the free-media list.

#include "online/cloud/content/download_list.h"

#include <functional>
#include <memory>
#include <vector>

class TConfigList;
class TDownloadEngine;
class TDownloadInfo;

struct TCatalogueMergePorts {
  // The read's arguments (archive, folders, language, devices, filters);
  // the merge sets the record, the code, the modes and clearList itself.
  std::function<TDownloadListRead()> readArgs;
  // The downloaded-files record ("Spindora.dwlt").
  std::function<QString()> recordFile;
  // Current and announced list versions; a list download that is running.
  std::function<int()> currentDownloadVersion;
  std::function<int()> downloadVersion;
  std::function<bool()> listDownloadRunning;
  // The category choice of the downloads page (-1: none).
  std::function<int()> exerciseMode;
  // The list could not be read: the next start fetches it again.
  std::function<void()> forceListDownload;
  // A free-media list older than the catalogue needs is fetched anew.
  std::function<void()> refreshFreeMedia;
  std::function<void(const QString& subject, const QString& text)> sendErrorMail;
};

class TCatalogueMerge {
public:
  static inline const QString kFreeMediaName =
      QStringLiteral("{programData}\\downloads\\media\\freeMedia\\freeMedia.sptf");

  explicit TCatalogueMerge(TCatalogueMergePorts ports) : ports(std::move(ports)) {}

  // addDownloadsToExercises: the catalogue's entries for the library's list
  // (media sets never are). Never raises; failures are logged and mailed.
  std::vector<std::unique_ptr<TDownloadExercise>> addDownloadsToExercises();

private:
  TCatalogueMergePorts ports;
};

// The default variant filter of the downloads page ("DownloadFilter"): audio
// only (2) for a phone or a swimmer, else audio and video (1); a stored
// choice with video is moved up by one for a phone or a swimmer, and stored.
int getDownloadFilter(TConfigList& config, bool phoneMode, const QString& sportType);

// Fetches the free-media list into the data folder and records it; the old
// list and record stay on a failure. On the calling (worker) thread.
bool downloadFreeMediaSptf(TDownloadEngine& engine, const QString& baseAddress,
                           const QString& dataFolder, TDownloadInfo& info, qint64 nowMs);
