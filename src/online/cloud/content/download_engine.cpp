/*
 * Downloads a list of files one after another, on a worker thread or on the main thread, and
 * reports progress and result to the display. Both ways run downloadFileList, which fetches each
 * file into a ".tmp" file, puts it in place and then rewrites the downloaded-files record. A
 * background run speaks through the shared TDownloadInfo, which applyDownloadInfo has to be called
 * for repeatedly until the run marks it as finished; a main-thread run calls the display ports
 * itself. One run is allowed at a time, and it works with settings copied from the ports before it
 * starts.
 */
#include "online/cloud/content/download_engine.h"

#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "online/cloud/content/download_exercise.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Serves both as the size above which amounts and speed are shown and as the bytes of one MB in
// the speed.
constexpr qint64 kBigFileBytes = 1048576;

QString stepNumberText(int number) {
  // "." as thousands separator, as the other counters of the page.
  return TStringUtils::IntToStrFormated(number);
}

QString fileSizeMB(qint64 bytes) { return TStringUtils::getFileSizeString(bytes, 1); }

// The names the file loop logs and writes, decoded as the reader keys them.
QString recordKey(const TNecessaryFile& file) {
  return TStringUtils::replaceSpecialCharactersFromXML(file.originalFilename);
}

bool isMediaEntry(const TDownloadExercise* entry) {
  return entry && TDownloadExercise::isMediaCode(entry->code);
}

}  // namespace

// Returns a copy, so the caller sees one consistent set and holds no lock while using it.
TDownloadInfo::TValues TDownloadInfo::values() const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_;
}

// change runs with the lock held: it must not call values() or update() on the same object, which
// would deadlock. Fields changed in one call become visible together.
void TDownloadInfo::update(const std::function<void(TValues& values)>& change) {
  std::lock_guard<std::mutex> guard(lock_);
  change(values_);
}

// The -1 in the time makes the next report due at once; the -1 in the position keeps the speed
// from being measured against the bytes of an earlier attempt or file.
void TDownloadProgress::reset() {
  lastDownloadLog_ = 0;
  lastDownloadPos_ = -1;
  lastDownloadTime_ = -1;
}

// Replaces the last bracketed part instead of adding another: "tour.mp4 (12%)" with " (13%)" gives
// "tour.mp4 (13%)". Text without a bracket just gets the suffix.
QString TDownloadProgress::withSuffix(const QString& text, const QString& suffix) {
  QString base = text;
  const int open = base.lastIndexOf('(');
  if (open >= 0) {
    const int blank = base.lastIndexOf(' ', open);
    base = base.left(blank >= 0 ? blank : open);
  }
  return base + suffix;
}

void TDownloadProgress::onReceiveData(qint64 contentLength, qint64 readCount,
                                      TDownloadInfo& info) {
  if (!enabled()) return;
  const qint64 now = clockMs_();
  // Reports are at least a second apart: a setting of 200 is raised to 1000, while 5000 stays. The
  // first report, the start and the end of a transfer pass regardless.
  const qint64 interval = std::max(showDownloadDetails_, 1000);
  const bool due = lastDownloadTime_ == -1 || now - lastDownloadTime_ > interval ||
                   readCount == contentLength || readCount == 0;
  if (!due) return;
  // Without a known length there is no percentage, and the division must not be reached; only the
  // time of the report moves on.
  if (contentLength > 0) {
    ++lastDownloadLog_;
    const qint64 percent = readCount * 100 / contentLength;
    QString sizeText, speedText;
    if (contentLength > kBigFileBytes) {
      sizeText = fileSizeMB(readCount) + "-" + fileSizeMB(contentLength) + " MB ";
      // Speed covers the stretch since the previous report, not the whole transfer: 3145728 more
      // bytes in 2000 ms are 3 MB in 2 s, shown as "1.5MB/s".
      const qint64 elapsed = now - lastDownloadTime_;
      if (lastDownloadPos_ >= 0 && lastDownloadTime_ >= 0 && elapsed > 0 &&
          readCount > lastDownloadPos_) {
        const double mb = double(readCount - lastDownloadPos_) / kBigFileBytes;
        speedText = " -> " + QString::number(mb / (double(elapsed) / 1000.0), 'f', 1) + "MB/s";
      }
    }
    const QString suffix = " (" + sizeText + QString::number(percent) + "%" + speedText + ")";
    // Copied out under the lock, so that the log is written after the lock is released.
    QString logText;
    info.update([&](TDownloadInfo::TValues& v) {
      v.downloadStepValue = double(percent);
      v.downloadStepText = withSuffix(v.downloadStepText, suffix);
      logText = v.downloadStepText;
    });
    lastDownloadPos_ = readCount;
    // Each tenth report goes to the log, which keeps long transfers from filling it.
    if (lastDownloadLog_ > 9) {
      lastDownloadLog_ = 0;
      mlog::info(logText);
    }
  }
  lastDownloadTime_ = now;
}

TDownloadEngine::TDownloadEngine(TDownloadEnginePorts p) : ports(std::move(p)) {
  if (!ports.clockMs) ports.clockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  // Settings are taken here too, so that fetchWithRetry has them before any run was started.
  takeRunSettings();
}

// The worker goes first, while the members its body reaches through this still exist.
TDownloadEngine::~TDownloadEngine() { worker.reset(); }

// Fixed UTC+1 without daylight saving, so epoch 0 gives "1970-01-01 01:00". The fixed width lets
// these texts be compared as times.
QString TDownloadEngine::recordTime(qint64 epochMs) {
  return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC).addSecs(3600).toString("yyyy-MM-dd hh:mm");
}

// Encodes just the blank, the acute accent and the backtick. "%" is left alone, so a name that
// already holds "%20" is not encoded twice.
QString TDownloadEngine::encodeRemoteName(const QString& name) {
  QString url = name;
  url.replace(" ", "%20");
  url.replace(QString::fromUtf8("´"), "%C2%B4");
  url.replace("`", "%60");
  return url;
}

// Writes one "name|time" line per entry, sorted without regard to case. The lines come from record
// alone, so callers pass the complete record, not just the changed entries.
bool TDownloadEngine::writeDownloadedFilesRecord(const QString& filename,
                                                 const TDownloadedFiles& record) {
  QStringList lines;
  for (auto it = record.begin(); it != record.end(); ++it) lines << it.key() + "|" + it.value();
  std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  TFileUtils::writeFile2(filename, lines);
  return true;
}

// Copies the settings before a run, so that the worker uses these values instead of asking their
// ports. Unset ports give defaults, such as 5000 for the progress interval.
void TDownloadEngine::takeRunSettings() {
  settings.options = ports.clientOptions ? ports.clientOptions() : THttpFetchOptions{};
  settings.dataFolder = TFileUtils::adjustDir(ports.dataFolder ? ports.dataFolder() : QString());
  settings.videoH265 = ports.videoH265 && ports.videoH265();
  settings.showDownloadDetails = ports.showDownloadDetails ? ports.showDownloadDetails() : 5000;
  settings.serverPosition = ports.serverPosition ? ports.serverPosition() : 0;
}

// A background run counts as running until applyDownloadInfo has released its record, even if its
// thread has ended; otherwise a new run could replace a result that was not shown yet.
bool TDownloadEngine::running() const { return running_ || downloadInfo != nullptr; }

// Waits for the thread, then handles what it queued for the main thread. After a background run
// running() still holds until applyDownloadInfo has taken the result.
void TDownloadEngine::waitForRun() {
  if (worker) worker->waitFor();
  TMainThread::checkSynchronize();
}

// The exchange gives a finished entry to one caller only; later calls get null until another run
// raises the flag. The pointer is not owned here.
TDownloadExercise* TDownloadEngine::takeUpdateExerciseGrid() {
  if (!doUpdateExerciseGrid.exchange(false)) return nullptr;
  std::lock_guard<std::mutex> guard(entryLock_);
  return std::exchange(curDownloadExercise, nullptr);
}

// Runs body on a new worker thread; false means that another run is still active and nothing was
// started. A body that returns normally must set freeDownloadInfo itself, as downloadFileList
// does, or applyDownloadInfo never releases the record and running() stays true.
bool TDownloadEngine::startBackground(std::function<void(TDownloadInfo& info)> body) {
  if (running()) {
    mlog::info("A download runs already");
    return false;
  }
  worker.reset();  // the last one has finished: joined
  takeRunSettings();
  // These have to be set before the thread exists, since it clears running_ at its end and body
  // reads backgroundRun_.
  running_ = true;
  backgroundRun_ = true;
  downloadInfo = std::make_shared<TDownloadInfo>();
  // Takes the keep-awake state only when it is not on yet and remembers that, so that
  // applyDownloadInfo switches off just what a run switched on.
  if (ports.keepAwake && !(ports.isKeptAwake && ports.isKeptAwake())) {
    ports.keepAwake(true);
    keptAwakeHere = true;
  }
  // The thread holds its own reference to the info, which therefore lives as long as the body uses
  // it.
  worker = std::make_unique<TWorkerThread>([this, info = downloadInfo, body = std::move(body)] {
    try {
      body(*info);
    } catch (const std::exception& e) {
      mlog::error(QString("Download run failed: ") + e.what());
      // An exception must mark the record as finished too; without it the engine would refuse
      // further runs.
      info->update([&](TDownloadInfo::TValues& v) {
        v.errorText = e.what();
        v.freeDownloadInfo = true;
      });
    }
    running_ = false;
  });
  return true;
}

// In the background it returns at once, and done is queued to the main thread; otherwise it
// returns after the last file and calls done directly. entry is kept as a plain pointer, so it
// must outlive the run and the later takeUpdateExerciseGrid.
bool TDownloadEngine::downloadFiles(TNecessaryFileList list, TDownloadExercise* entry,
                                    bool requestDownloadList, std::function<void()> done) {
  if (running()) {
    mlog::info("A download runs already");
    return false;
  }
  // Without the port the worker thread is used.
  const bool inThread = !ports.downloadInThread || ports.downloadInThread();
  if (inThread) {
    mlog::info("Download in multi-thread");
    // downloadFileList changes the list, but what a non-mutable lambda captures by value is const;
    // the shared pointer keeps the list changeable.
    auto files = std::make_shared<TNecessaryFileList>(std::move(list));
    return startBackground([this, files, entry, requestDownloadList,
                            done = std::move(done)](TDownloadInfo& info) {
      downloadFileList(*files, entry, requestDownloadList, info);
      if (done) TMainThread::queue(done);
    });
  }
  mlog::info("Download in main-thread");
  takeRunSettings();
  backgroundRun_ = false;
  running_ = true;
  const bool wasAwake = ports.isKeptAwake && ports.isKeptAwake();
  if (ports.keepAwake && !wasAwake) ports.keepAwake(true);
  // showProgressOnMain processes messages in the middle of the run, so the panels are disabled to
  // keep the user from operating them meanwhile.
  if (ports.enablePanels) ports.enablePanels(false);
  TDownloadInfo info;
  const TDownloadRunResult result = downloadFileList(list, entry, requestDownloadList, info);
  if (ports.enablePanels) ports.enablePanels(true);
  if (ports.keepAwake && !wasAwake) ports.keepAwake(false);
  finishMainThreadRun(result, requestDownloadList);
  const QString error = info.values().errorText;
  if (!error.isEmpty() && ports.showError) ports.showError(error);
  // Cleared after the reload and the error display, which still count as part of the run, but
  // before done, so that done can start the next download.
  running_ = false;
  if (done) done();
  return true;
}

// Does nothing in a background run or off the main thread, so downloadFileList can call it in both
// modes.
void TDownloadEngine::showProgressOnMain(TDownloadInfo& info) {
  if (backgroundRun_ || !TMainThread::isMainThread()) return;
  const TDownloadInfo::TValues v = info.values();
  if (ports.showAll) ports.showAll(int(std::lround(v.downloadAllValue)), v.downloadAllText);
  if (ports.showStep) ports.showStep(int(std::lround(v.downloadStepValue)), v.downloadStepText);
  if (ports.processMessages) ports.processMessages();
}

// The main-thread counterpart of the end of applyDownloadInfo: either the loaded workout is read
// again or the download list is shown.
void TDownloadEngine::finishMainThreadRun(const TDownloadRunResult&, bool requestDownloadList) {
  doEnableDownloadButtons = true;
  if (!requestDownloadList && ports.workoutLoaded && ports.workoutLoaded() && ports.reloadWorkout)
    ports.reloadWorkout();
  if (requestDownloadList) showDownloadList = true;
}

// One attempt to load url into tmp, truncating what an earlier attempt left. A knownSize of 0 or
// less means unknown and skips the size check. On failure tmp may remain; removing it is up to the
// caller.
TDownloadEngine::TFetchOutcome TDownloadEngine::fetchInto(const QString& url, const QString& tmp,
                                                          qint64 knownSize,
                                                          TDownloadProgress& progress,
                                                          TDownloadInfo& info) {
  TFetchOutcome outcome;
  QFile file(tmp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    outcome.error = "Can´t create " + tmp + ": " + file.errorString();
    return outcome;
  }
  THttpFetchOptions options = settings.options;
  if (progress.enabled())
    options.progress = [this, &progress, &info](qint64 length, qint64 read) {
      progress.onReceiveData(length, read, info);
      showProgressOnMain(info);
    };
  const THttpFetchResult result =
      ports.http ? ports.http->get(url, file, options) : THttpFetchResult{false, 0, "No HTTP client", 0};
  // Closed before the size is read, so that buffered bytes are in the file and counted.
  file.close();
  if (!result.ok) {
    outcome.error = result.error;
    return outcome;
  }
  // A page of an error (or a cut transfer) that the server sent with a
  // success status does not match the catalogue's size.
  const qint64 size = QFileInfo(tmp).size();
  if (knownSize > 0 && size != knownSize) {
    outcome.error = "received " + QString::number(size) + " bytes instead of " +
                    QString::number(knownSize);
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

// Two attempts without a size check; an empty text means success. The target is not touched until
// a complete ".tmp" file is there.
QString TDownloadEngine::fetchWithRetry(const QString& url, const QString& target,
                                        TDownloadInfo& info) {
  TDownloadProgress progress(ports.clockMs, settings.showDownloadDetails);
  const QString tmp = target + ".tmp";
  TFetchOutcome outcome = fetchInto(url, tmp, -1, progress, info);
  if (!outcome.ok) {
    mlog::error("Can´t download file (" + QString::number(settings.serverPosition) +
                ") but try again for " + url + ": " + outcome.error);
    progress.reset();
    outcome = fetchInto(url, tmp, -1, progress, info);
  }
  if (outcome.ok) {
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QFile::remove(target);
    if (QFile::rename(tmp, target)) return {};
    outcome.error = "Can´t rename " + tmp;
  }
  QFile::remove(tmp);
  return outcome.error;
}

// The body of a run in both modes. Each file gets two attempts; the first one that still fails
// ends the loop, while files fetched before it stay in place and in the record. File errors are
// not thrown but land in info and in the result.
TDownloadRunResult TDownloadEngine::downloadFileList(TNecessaryFileList& list,
                                                     TDownloadExercise* entry,
                                                     bool requestDownloadList,
                                                     TDownloadInfo& info) {
  const qint64 startMs = ports.clockMs();
  inDownloadFiles_ = true;
  hasDownloadErrors_ = false;
  TDownloadRunResult result;
  bool lastFailed = false;
  const QString dataFolder = settings.dataFolder;
  const QString recordFile = dataFolder + "Spindora.dwlt";
  TDownloadedFiles record = readDownloadedFilesRecord(recordFile);
  const QString note = settings.options.proxy.trimmed().isEmpty()
                           ? QString()
                           : "Update Application via Proxy " + settings.options.proxy;
  // Takes over the files counted outside this loop and clears the counter, so that the next run
  // does not count them again.
  result.fetched = additionalDownloaded_.exchange(0);
  // Never below the list's length, so the step number cannot exceed the total shown.
  const int total = std::max(allMax_.load(), list.count());
  const bool h265 = settings.videoH265;
  TDownloadProgress progress(ports.clockMs, settings.showDownloadDetails);
  const int server = settings.serverPosition;
  for (int i = 0; i < list.count(); ++i) {
    TNecessaryFile& file = list[size_t(i)];
    const QString tmp = file.filename + ".tmp";
    try {
      TFileUtils::checkDirSequence(QFileInfo(file.filename).absolutePath());
      progress.reset();
      // Only the remote name changes: "ride.mp4" is requested as "ride_H265.mp4", while the local
      // file keeps its name.
      if (h265 && file.ftpFilename.endsWith(".mp4") && !file.ftpFilename.endsWith("_H265.mp4")) {
        const int at = file.ftpFilename.indexOf(".mp4");
        file.ftpFilename.replace(at, 4, "_H265.mp4");
      }
      mlog::info("Download: " + file.ftpFilename);
      const QString url = encodeRemoteName(file.ftpFilename);
      const QString stepText = (note.isEmpty() ? QString() : note) + " " + TFileUtils::removePath(file.filename);
      info.update([&](TDownloadInfo::TValues& v) {
        v.downloadStepValue = 0;
        v.downloadAllText = "run step " + stepNumberText(i + 1) + " of " + QString::number(total);
        v.downloadStepText = stepText;
      });
      showProgressOnMain(info);
      TFetchOutcome outcome = fetchInto(url, tmp, file.filesize, progress, info);
      if (!outcome.ok) {
        mlog::error("Can´t download file (" + QString::number(server) + ") but try again for " +
                    file.ftpFilename + ": " + outcome.error);
        progress.reset();
        outcome = fetchInto(url, tmp, file.filesize, progress, info);
      }
      if (!outcome.ok) {
        mlog::error("Can´t download file (3) " + url + ": " + outcome.error);
        // Shows both forms when encoding changed the name, as in "a b.gpx|a%20b.gpx".
        const QString shown = url == file.ftpFilename ? url : file.ftpFilename + "|" + url;
        const QString message =
            translation::get(2013, "Can´t download file ") + shown + ": " + outcome.error;
        info.update([&](TDownloadInfo::TValues& v) { v.errorText = message; });
        hasDownloadErrors_ = true;
        result.failed = true;
        lastFailed = true;
        QFile::remove(tmp);
        break;
      }
      info.update([&](TDownloadInfo::TValues& v) {
        v.downloadStepValue = 100;
        v.downloadStepText = stepText + " (100%)";
      });
      // The old file is removed only now that its replacement is complete, because the rename does
      // not overwrite. A failure here throws to the handler below and also ends the run.
      if (QFileInfo::exists(file.filename) && !QFile::remove(file.filename))
        throw std::runtime_error(("Can´t delete " + file.filename).toStdString());
      if (!QFile::rename(tmp, file.filename))
        throw std::runtime_error(("Can´t rename " + tmp).toStdString());
      record.insert(recordKey(file), recordTime(ports.clockMs()));
      const QString lower = file.filename.toLower();
      if (lower.endsWith(".sptx")) result.workoutFetched = true;
      if (lower.endsWith(".gpx") || lower.endsWith(".gpx.zip")) result.routeFetched = true;
      if (h265 && lower.endsWith(".mp4")) {
        // The local name does not carry "_H265", so videos fetched in this mode are listed here,
        // one path per line.
        QFile list265(dataFolder + "download.h265");
        if (list265.open(QIODevice::Append)) list265.write((file.filename + "\r\n").toUtf8());
      }
      // Written after each file, so a run that breaks off keeps the record of what it already
      // fetched.
      writeDownloadedFilesRecord(recordFile, record);
      ++result.fetched;
      info.update([&](TDownloadInfo::TValues& v) { v.downloadAllValue = i + 1; });
      showProgressOnMain(info);
    } catch (const std::exception& e) {
      const QString message = translation::get(2013, "Can´t download file:") + " " + e.what();
      mlog::error(QString("Can´t download files (4): ") + e.what());
      info.update([&](TDownloadInfo::TValues& v) { v.errorText = message; });
      QFile::remove(tmp);
      hasDownloadErrors_ = true;
      result.failed = true;
      break;
    }
  }
  const qint64 endMs = ports.clockMs();
  // The count is tested first, so list[1] is read only when it exists.
  const bool secondIsVideo = list.count() == 2 && TFileUtils::isVideo(list[1].filename);
  if (isMediaEntry(entry) || secondIsVideo) doReadAllPlayfiles = true;
  // A workout whose text came with the entry (a cloud workout) was written
  // before the run: it counts as fetched for the library and the offer to
  // open it, which wait for the run's end.
  const bool embeddedWorkout = entry && entry->sptxContent && !entry->sptxFilename.isEmpty();
  if (entry && (result.workoutFetched || result.routeFetched || embeddedWorkout)) {
    {
      std::lock_guard<std::mutex> guard(entryLock_);
      curDownloadExercise = entry;
    }
    // Raised only after the pointer is in place, because takeUpdateExerciseGrid tests the flag
    // first and then takes the entry.
    doUpdateExerciseGrid = true;
  }
  result.summary = translation::get(1354, "Download workout with") + " " +
                   QString::number(result.fetched) + " " +
                   translation::get(1355, "new/upd file(s) in") + " " +
                   TStringUtils::getDiffInSecs(TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(startMs)),
                                               TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(endMs)));
  if (lastFailed) result.summary += ": " + translation::get(1356, "error");
  mlog::info(result.summary);
  if (backgroundRun_) {
    // One update under one lock: whoever sees freeDownloadInfo also sees the summary and the
    // follow-up flags. The bar goes to total even if the loop ended early.
    info.update([&](TDownloadInfo::TValues& v) {
      v.downloadAllText = result.summary;
      v.downloadAllValue = total;
      v.requestUpdateList = requestDownloadList;
      v.rereadExercise = !requestDownloadList;
      v.freeDownloadInfo = true;  // last
    });
  } else {
    info.update([&](TDownloadInfo::TValues& v) { v.downloadAllText = result.summary; });
    showProgressOnMain(info);
  }
  inDownloadFiles_ = false;
  return result;
}

// Shows the current state of a background run on each call and does the closing work once, on the
// first call that finds the run marked as finished. Without a background run it does nothing.
void TDownloadEngine::applyDownloadInfo() {
  if (!downloadInfo) return;
  const TDownloadInfo::TValues v = downloadInfo->values();
  if (ports.showAll) ports.showAll(int(std::lround(v.downloadAllValue)), v.downloadAllText);
  if (ports.showStep) ports.showStep(int(std::lround(v.downloadStepValue)), v.downloadStepText);
  if (!v.freeDownloadInfo) return;
  // The run's thread wrote its last field: the record goes. No events are
  // processed here: this runs as a row of the display worker, and events
  // handled inside it would wait for the worker's own later rows.
  downloadInfo.reset();
  // v is a copy and stays valid after the record was released. With the record gone, a nested call
  // made during the reload returns at once.
  if (v.rereadExercise && ports.workoutLoaded && ports.workoutLoaded() && ports.reloadWorkout)
    ports.reloadWorkout();
  const bool rideRunning = ports.rideRunning && ports.rideRunning();
  // During a ride the device stays awake, and keptAwakeHere remains set, so the end of a later
  // background run can still release it.
  if (keptAwakeHere && !rideRunning && ports.keepAwake) {
    ports.keepAwake(false);
    keptAwakeHere = false;
  }
  if (v.requestUpdateList) {
    doEnableDownloadButtons = true;
    showDownloadList = true;
  }
  // A failure is told whoever started the run, a ride's download too.
  if (!v.errorText.isEmpty() && ports.showError) ports.showError(v.errorText);
}
