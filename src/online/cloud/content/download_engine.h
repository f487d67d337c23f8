#pragma once
// The download engine: fetches the files of one catalogue entry one by one
// into their local places ("<name>.tmp" first, one retry, then moved over
// the old file and recorded in "Spindora.dwlt"), on a worker thread or on
// the main thread ("DownloadInThread"). A background run reports through
// its progress record TDownloadInfo, which the main thread applies on every
// run of the deferred-action worker (applyDownloadInfo). The update check
// and the manual's download run their work through the same run slot, so
// only one download runs at a time.

#include "foundation/http_fetch.h"
#include "online/cloud/content/download_list.h"
#include "online/cloud/content/necessary_file.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TDownloadExercise;
class TWorkerThread;

// The progress record of one run, written by the run's thread and read by
// the main thread; every access takes its lock.
class TDownloadInfo {
public:
  struct TValues {
    double downloadStepValue = 0;  // percent of the file, or the step maximum when done
    double downloadAllValue = 0;   // files or steps done
    QString downloadStepText;
    QString downloadAllText;
    QString errorText;
    bool requestUpdateList = false;
    bool freeDownloadInfo = false;
    bool rereadExercise = false;
  };

  TValues values() const;
  void update(const std::function<void(TValues& values)>& change);

private:
  mutable std::mutex lock_;
  TValues values_;
};

// The receive-data event: percent, sizes and speed, rate-limited to one
// update per max(showDownloadDetails, 1000) ms on the injected clock.
class TDownloadProgress {
public:
  TDownloadProgress(std::function<qint64()> clockMs, int showDownloadDetails)
      : clockMs_(std::move(clockMs)), showDownloadDetails_(showDownloadDetails) {}

  // Before each file: no update yet.
  void reset();
  // The step text gets " (<sizes><P>%<speed>)"; an earlier suffix is replaced.
  void onReceiveData(qint64 contentLength, qint64 readCount, TDownloadInfo& info);
  bool enabled() const { return showDownloadDetails_ > 0; }

  // The text with the progress suffix put in place of an earlier one.
  static QString withSuffix(const QString& text, const QString& suffix);

private:
  std::function<qint64()> clockMs_;
  int showDownloadDetails_;
  qint64 lastDownloadTime_ = -1;
  qint64 lastDownloadPos_ = -1;
  int lastDownloadLog_ = 0;
};

struct TDownloadEnginePorts {
  IHttpFetch* http = nullptr;
  std::function<qint64()> clockMs;  // epoch ms
  // The download-client set-up: time-outs, proxy and the content host's
  // credentials.
  std::function<THttpFetchOptions()> clientOptions;
  // The data folder: "Spindora.dwlt" and "download.h265".
  std::function<QString()> dataFolder;
  std::function<bool()> downloadInThread;
  std::function<bool()> videoH265;
  std::function<int()> showDownloadDetails;
  // The position of the chosen download server (the "try again" line).
  std::function<int()> serverPosition;

  // Main thread.
  std::function<bool()> isKeptAwake;
  std::function<void(bool on)> keepAwake;
  std::function<void(bool enabled)> enablePanels;
  std::function<void()> processMessages;
  std::function<void(int value, const QString& text)> showAll;
  std::function<void(int value, const QString& text)> showStep;
  std::function<void(const QString& text)> showError;
  std::function<bool()> workoutLoaded;
  std::function<void()> reloadWorkout;
  // A ride holds the keep-awake request: it stays after the download.
  std::function<bool()> rideRunning;
};

// What a file loop did.
struct TDownloadRunResult {
  int fetched = 0;
  bool failed = false;
  bool workoutFetched = false;  // a ".sptx"
  bool routeFetched = false;    // a ".gpx" or ".gpx.zip"
  QString summary;
};

// What a run reads of the configuration, taken on the main thread when the
// run starts, so its thread never reads the configuration itself.
struct TDownloadRunSettings {
  THttpFetchOptions options;
  QString dataFolder;
  bool videoH265 = false;
  int showDownloadDetails = 5000;
  int serverPosition = 0;
};

class TDownloadEngine {
public:
  explicit TDownloadEngine(TDownloadEnginePorts ports);
  // Waits for a run that still goes on.
  ~TDownloadEngine();
  TDownloadEngine(const TDownloadEngine&) = delete;
  TDownloadEngine& operator=(const TDownloadEngine&) = delete;

  // Starts fetching list for entry (may be null). requestDownloadList: the
  // downloads list is shown afresh afterwards, else the workout is loaded
  // again. done runs on the main thread when the run has ended. False when
  // another run is going on.
  bool downloadFiles(TNecessaryFileList list, TDownloadExercise* entry, bool requestDownloadList,
                     std::function<void()> done = {});
  // The file loop on the calling thread, reporting into info.
  TDownloadRunResult downloadFileList(TNecessaryFileList& list, TDownloadExercise* entry,
                                      bool requestDownloadList, TDownloadInfo& info);

  // One file by way of "<target>.tmp", one retry; the old file stays on a
  // failure. The error text, empty on success. Any thread.
  QString fetchWithRetry(const QString& url, const QString& target, TDownloadInfo& info);

  // A background run of other work (the update check, the manual) in the
  // same slot; false when a run is going on.
  bool startBackground(std::function<void(TDownloadInfo& info)> body);
  bool running() const;
  // Main thread: waits until the run has ended (closing, tests).
  void waitForRun();

  // Main thread, every run of the deferred-action worker.
  void applyDownloadInfo();

  // The requests the worker carries out on the main thread; each take
  // clears its request.
  bool takeReadAllPlayfiles() { return doReadAllPlayfiles.exchange(false); }
  bool takeEnableDownloadButtons() { return doEnableDownloadButtons.exchange(false); }
  bool takeShowDownloadList() { return showDownloadList.exchange(false); }
  // The entry whose library row is to be refreshed, null for none.
  TDownloadExercise* takeUpdateExerciseGrid();
  void requestEnableDownloadButtons() { doEnableDownloadButtons = true; }
  void requestShowDownloadList() { showDownloadList = true; }

  bool inDownloadFiles() const { return inDownloadFiles_; }
  // A file loop runs, or its entry waits for its library row: the library's
  // list must not be rebuilt (the entry belongs to it).
  bool holdsLibraryEntry() const { return inDownloadFiles_ || doUpdateExerciseGrid; }
  bool hasDownloadErrors() const { return hasDownloadErrors_; }
  // The total the all-files bar counts to (the caller sets it).
  void setAllMax(int max) { allMax_ = max; }
  // Files written before the run by the caller, counted into its total.
  void setAdditionalDownloaded(int count) { additionalDownloaded_ = count; }

  // The record's time stamp: UTC plus one hour, "YYYY-MM-DD hh:mm".
  static QString recordTime(qint64 epochMs);
  // " " as "%20", "´" as "%C2%B4", "`" as "%60".
  static QString encodeRemoteName(const QString& name);
  // Writes the record whole, its lines sorted without regard to case.
  static bool writeDownloadedFilesRecord(const QString& filename, const TDownloadedFiles& record);

  const TDownloadEnginePorts& enginePorts() const { return ports; }
  // The settings of the run in progress (its thread) or of the next one.
  const TDownloadRunSettings& runSettings() const { return settings; }
  // Main thread: takes the settings for a run (startBackground does).
  void takeRunSettings();

private:
  struct TFetchOutcome {
    bool ok = false;
    QString error;
  };
  TFetchOutcome fetchInto(const QString& url, const QString& tmp, qint64 knownSize,
                          TDownloadProgress& progress, TDownloadInfo& info);
  void showProgressOnMain(TDownloadInfo& info);
  void finishMainThreadRun(const TDownloadRunResult& result, bool requestDownloadList);

  TDownloadEnginePorts ports;
  // Written on the main thread before a run's thread starts, read by it.
  TDownloadRunSettings settings;
  std::unique_ptr<TWorkerThread> worker;
  std::atomic<bool> running_{false};
  // The record of the background run in progress; main thread only.
  std::shared_ptr<TDownloadInfo> downloadInfo;
  bool keptAwakeHere = false;
  std::atomic<bool> backgroundRun_{false};
  std::atomic<bool> inDownloadFiles_{false};
  std::atomic<bool> hasDownloadErrors_{false};
  std::atomic<int> allMax_{1};
  std::atomic<int> additionalDownloaded_{0};
  std::atomic<bool> doReadAllPlayfiles{false};
  std::atomic<bool> doEnableDownloadButtons{false};
  std::atomic<bool> showDownloadList{false};
  std::atomic<bool> doUpdateExerciseGrid{false};
  std::mutex entryLock_;
  TDownloadExercise* curDownloadExercise = nullptr;
  std::function<void()> runDone;
};
