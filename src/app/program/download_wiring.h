#pragma once
// The program's content downloads: the HTTP client, the download engine
// with its rows of the deferred-action worker, the update check behind the
// start's checkForUpdates port, the manual of the help page, the library's
// Download/Update and the ride's missing files.

#include "online/cloud/content/download_engine.h"
#include "online/cloud/content/help_documents.h"
#include "online/cloud/content/update_check.h"
#include "platform/modules/net_module.h"

#include <functional>
#include <memory>

class TAppContext;
class TContentWiring;
class TDisplayExerciseBase;
class TRiderDisplayWorker;
class TStartupController;
class IUrlOpener;

struct TDownloadWiringParts {
  TAppContext& context;
  TContentWiring& content;
  TStartupController& startup;
  TRiderDisplayWorker& worker;
  IUrlOpener& opener;
  std::function<bool()> rideRunning;
};

class TDownloadWiring {
public:
  explicit TDownloadWiring(TDownloadWiringParts parts);
  ~TDownloadWiring();

  // The library's Download/Update of a catalogue variant.
  void startWorkoutDownload(TDisplayExerciseBase& variant);
  // The ride's missing files (answer 42).
  void downloadFiles(TNecessaryFileList files, std::function<void()> done);
  // A finished download: its library row (updateExerciseGrid) and its
  // workout file, offered for opening.
  std::function<void(TDisplayExerciseBase* entry, const QString& workoutFile)> updateExerciseGrid;
  // The library is read again (a new list arrived).
  std::function<void()> rebuildLibrary;
  // The downloads page: its bars (files done, percent of the file), its
  // buttons enabled again after a run, its list shown afresh.
  std::function<void(int filesDone, const QString& text)> showAll;
  std::function<void(int percent, const QString& text)> showStep;
  std::function<void()> enableDownloadButtons;
  std::function<void()> displayDownloadList;
  // The start page's code dropped (resetDownloadCode): any check but a
  // code's own starts without it.
  std::function<void()> resetDownloadCode;
  // The update check of a start-page content code; its list is shown
  // afterwards, filtered to the code.
  void checkForCode();
  // A catalogue entry of the downloads page; false while a run goes on.
  bool downloadEntry(TNecessaryFileList files, TDownloadExercise* entry);

  // The help page's version line: the list and the start pages count as
  // outdated and the check fetches both again, even when this run had them.
  void lHelpDownloadVersionClick();

  THelpDocuments& help() { return *helpDocs; }
  TUpdateCheck& updates() { return *check; }
  TDownloadEngine& engine() { return *engine_; }
  // The window closes: a running download is waited for.
  void beginClosing();

private:
  THttpFetchOptions clientOptions() const;
  void registerRows();

  TDownloadWiringParts p;
  TModuleHttpFetch http;
  std::unique_ptr<TDownloadEngine> engine_;
  std::unique_ptr<TUpdateCheck> check;
  std::unique_ptr<THelpDocuments> helpDocs;
  bool showUpdateInfo = false;
  bool closing = false;
  QString contentUser, contentPassword;
};
