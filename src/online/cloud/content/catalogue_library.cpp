/*
 * Turns the download list into entries for the workout library, works out the downloads page's
 * variant filter and fetches the free-media list. The merge reads the downloaded-files record,
 * passes it to a catalogue read and hands over the resulting entries. The merge and the free-media
 * fetch meet in that record: the fetch stores its time under kFreeMediaName, and the merge
 * compares that time to decide on a refresh.
 */
#include "online/cloud/content/catalogue_library.h"

#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "online/cloud/content/download_engine.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

std::vector<std::unique_ptr<TDownloadExercise>> TCatalogueMerge::addDownloadsToExercises() {
  mlog::info("addDownloadsToExercises");
  try {
    // The update check asks for a library rebuild once a newer list has
    // arrived, so the merge reads what is there and never waits.
    if (ports.currentDownloadVersion && ports.downloadVersion &&
        ports.currentDownloadVersion() < ports.downloadVersion() && ports.listDownloadRunning &&
        ports.listDownloadRunning())
      mlog::info("Wait for newer dlst-download");
    TDownloadedFiles record = readDownloadedFilesRecord(ports.recordFile());
    const auto freeMedia = record.constFind(kFreeMediaName);
    // Record times are "yyyy-MM-dd hh:mm" text, so comparing strings compares times: "2023-02-20
    // 23:59" asks for a refresh, "2023-02-21 00:00" does not. A missing entry asks for none.
    if (freeMedia != record.constEnd() && *freeMedia < "2023-02-21 00:00" && ports.refreshFreeMedia)
      ports.refreshFreeMedia();
    TDownloadListRead args = ports.readArgs();
    // args only points at the local record, which has to outlive its use.
    args.downloadedFiles = &record;
    args.code.clear();
    args.filterMode = 0;
    const int mode = ports.exerciseMode ? ports.exerciseMode() : 0;
    args.exerciseMode = mode == -1 ? 1 : mode;
    args.clearList = false;
    TDownloadList catalogue;
    // A failed read does not end the merge; grouping and hand-over go on with what the list holds.
    if (catalogue.read(args) == -1) {
      mlog::info("Force download with next restart");
      if (ports.forceListDownload) ports.forceListDownload();
    }
    // Caught separately, so that a failed grouping does not discard the entries already read.
    try {
      catalogue.workGroup();
    } catch (const std::exception& e) {
      const QString text = QString("downloadList.workGroup: ") + e.what();
      mlog::error(text);
      if (ports.sendErrorMail) ports.sendErrorMail("downloadList.workGroup", text);
    }
    mlog::info("add " + QString::number(catalogue.downloadExerciseList.count()) + " new downloads");
    std::vector<std::unique_ptr<TDownloadExercise>> entries;
    for (auto& entry : catalogue.downloadExerciseList.takeAll())
      if (!TDownloadExercise::isMediaCode(entry->code)) entries.push_back(std::move(entry));
    return entries;
  } catch (const std::exception& e) {
    const QString text = QString("addDownloadsToExercises: ") + e.what();
    mlog::error(text);
    if (ports.sendErrorMail) ports.sendErrorMail("addDownloadsToExercises", text);
    return {};
  }
}

int getDownloadFilter(TConfigList& config, bool phoneMode, const QString& sportType) {
  const bool audioOnly = phoneMode || sportType == "Swim";
  const int standard = audioOnly ? 2 : 1;
  int filter = config.getIntValue("DownloadFilter", standard);
  // -1 counts as no choice and is not written back.
  if (filter == -1) return standard;
  // For audio only, a stored 1 becomes 2 and a stored 3 becomes 4; 2 and 4 stay.
  if (audioOnly && (filter == 1 || filter == 3)) {
    ++filter;
    config.storeIntValue("DownloadFilter", filter);
  }
  return filter;
}

bool downloadFreeMediaSptf(TDownloadEngine& engine, const QString& baseAddress,
                           const QString& dataFolder, TDownloadInfo& info, qint64 nowMs) {
  mlog::info("DownloadFreeMediaSPTF");
  const QString root = TFileUtils::adjustDir(dataFolder);
  const QString target = root + "downloads/media/freeMedia/freeMedia.sptf";
  // The engine opens its ".tmp" file beside the target and creates no folder in fetchWithRetry, so
  // the folder must exist first.
  QDir().mkpath(QFileInfo(target).path());
  const QString error =
      engine.fetchWithRetry(baseAddress + "downloads/media/freeMedia/freeMedia.sptf", target, info);
  if (!error.isEmpty()) {
    mlog::error("error while downloadFreeMediaSptf: " + error);
    return false;
  }
  const QString recordFile = root + "Spindora.dwlt";
  TDownloadedFiles record = readDownloadedFilesRecord(recordFile);
  record.insert(TCatalogueMerge::kFreeMediaName, TDownloadEngine::recordTime(nowMs));
  try {
    TDownloadEngine::writeDownloadedFilesRecord(recordFile, record);
  } catch (const std::exception& e) {
    mlog::error(QString("error while downloadFreeMediaSptf: ") + e.what());
    return false;
  }
  return true;
}
