#pragma once
// The program's update: the installer is downloaded on a worker thread into
// the user's downloads folder and checked against the SHA-256 published
// beside it ("<name>.sha256"). A good file is shown to the user with its
// path, and nothing is run: the user installs it. A file that does not match
// is deleted. The program stays open either way.
//
// Also the answers of code 21 (a new program version: update?).

#include "app/shell/answer_router.h"
#include "foundation/http_fetch.h"
#include "online/cloud/cloud_settings.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TMyProgressHandler;
class TWorkerThread;

struct TUpdatePorts {
  // The HTTP client (the program's THttpFetch).
  IHttpFetch* http = nullptr;
  std::function<bool()> isControlKeyPressed;  // the beta installer
  std::function<bool()> isAltKeyPressed;      // only the release notes
  std::function<void()> openReleaseNotes;
  // Main thread, queued by the worker.
  std::function<void(bool busy)> busyCursor;
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text)> showInformation;
  std::function<void(bool enabled)> downloadButtonsEnabled;
  std::function<void(bool enabled)> helpUpdateEnabled;
  // The download page in front, the help page hidden.
  std::function<void()> showDownloadPage;
  // The download server chosen ("DownloadURLY"; empty: the content host).
  std::function<QString()> downloadServer;
  // Empty: the user's downloads folder.
  std::function<QString()> downloadsFolder;

  // Answer 21.
  std::function<void()> showStartPage;
  // The store edition updates through the store (never here) and closes.
  std::function<bool()> windowsStore;
  std::function<void()> openStore;
  std::function<void()> closeWindow;
  // No: the start-up goes on.
  std::function<void()> continueStart;
  // The question text of an offered version (asked again after the notes).
  std::function<QString()> updateQuestion;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
};

class TUpdateDownload {
public:
  static inline const QString kContentHost = TCloudSettings::kDefaultContentHost;

  explicit TUpdateDownload(TUpdatePorts ports);
  // Waits for a download that still runs.
  ~TUpdateDownload();
  TUpdateDownload(const TUpdateDownload&) = delete;
  TUpdateDownload& operator=(const TUpdateDownload&) = delete;

  void setProgressHandlers(TMyProgressHandler* all, TMyProgressHandler* step) {
    allHandler = all;
    stepHandler = step;
  }

  // The help window's update link and Yes of question 21.
  void btDownloadUpdateToolClick();
  bool running() const { return running_; }
  // Main thread: waits until the worker has finished (tests, closing).
  void waitForDownload();

  // "SpindoraWin32.exe" or, for the beta, "SpindoraWin32_Beta.exe".
  static QString installerName(bool beta);
  // Whether the file's SHA-256 is the first word of the published text.
  static bool hashMatches(const QString& file, const QByteArray& published);

  void registerAnswers(TAnswerRouter& router);

private:
  void download(const QString& source, const QString& target);
  void finish(const QString& target, const QString& error, qint64 startMs);

  TUpdatePorts ports;
  TMyProgressHandler* allHandler = nullptr;
  TMyProgressHandler* stepHandler = nullptr;
  std::unique_ptr<TWorkerThread> worker;
  std::atomic<bool> running_{false};
};
