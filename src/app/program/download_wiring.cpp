/*
 * Connects the download engine, the update check and the help documents with the configuration,
 * the content pages and the user's questions through ports filled with lambdas. The engine is made
 * first because the other two work with a plain pointer to it. What a run leaves behind is fetched
 * by the worker's rows, which pass it to the callbacks set from outside. Once closing is set,
 * those callbacks are no longer called, while fetched version numbers are still saved.
 */
#include "app/program/download_wiring.h"

#include "app/program/app_context.h"
#include "app/program/content_wiring.h"
#include "app/program/downloaded_workout.h"
#include "app/shell/rider_display_worker.h"
#include "app/shell/startup_controller.h"
#include "app/shell/url_opener.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/system_critical.h"
#include "foundation/translation.h"
#include "online/cloud/content/catalogue_library.h"
#include "online/cloud/content/download_exercise.h"
#include "online/cloud/my_cloud_helper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QUrl>

namespace {

// Ends in a slash whatever the address looked like, because paths are appended directly, as in
// "pdf/Spindora_EN.pdf". It is worked out anew at each call, so a changed DownloadURLY counts from
// the next use.
QString contentBase(const TAppContext& c) {
  QString base = TMyCloudHelper::contentBaseAddress(
      c.myCloudHelper.get(), c.configList.getStringValue("DownloadURLY", "", false));
  if (!base.endsWith('/')) base += '/';
  return base;
}

// The copy of a catalogue entry's files that a run owns.
TNecessaryFileList copyOfFiles(const TNecessaryFileList& files) {
  // The list owns its files through unique_ptr, so each file is copied singly and the run shares
  // none of them with the catalogue entry.
  TNecessaryFileList copy;
  for (const TNecessaryFile& file : files) copy.add(std::make_unique<TNecessaryFile>(file));
  return copy;
}

}  // namespace

// The lambdas below keep this object and the context by reference, so the context must outlive the
// wiring. After the move only p is valid, not parts.
TDownloadWiring::TDownloadWiring(TDownloadWiringParts parts) : p(std::move(parts)) {
  TAppContext& c = p.context;
  // The content host's user, from the file the local service shares
  // ("user:password" on its first line); none without it.
  const QString authFile = qEnvironmentVariable("SPINDORA_CONTENT_AUTH_FILE");
  if (!authFile.isEmpty()) {
    QFile file(authFile);
    if (file.open(QIODevice::ReadOnly)) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      contentUser = line.section(':', 0, 0);
      // Takes everything after the first colon, so a password may contain colons itself:
      // "user:a:b" gives the user "user" and the password "a:b".
      contentPassword = line.section(':', 1);
    } else {
      mlog::error("Can´t read the content host's user file " + authFile);
    }
  }
  TDownloadEnginePorts ports;
  // http is declared before engine_ and is therefore destroyed after it, so the pointer holds for
  // the engine's whole life. Keep that order of members.
  ports.http = &http;
  ports.clientOptions = [this] { return clientOptions(); };
  ports.dataFolder = [&c] { return c.folders.appPathRef; };
  // The settings are read inside the lambdas and not copied here, so a change takes effect without
  // building the engine again.
  ports.downloadInThread = [&c] { return c.configList.getBooleanValue("DownloadInThread", true); };
  ports.videoH265 = [&c] { return c.configList.getBooleanValue("VideoH265", false); };
  ports.showDownloadDetails = [&c] { return c.configList.getIntValue("ShowDownloadDetails", 5000); };
  ports.serverPosition = [&c] {
    return c.configList.getStringValue("DownloadURLY", "", false).isEmpty() ? 0 : 1;
  };
  ports.isKeptAwake = [] { return systemCritical().isCritical(); };
  ports.keepAwake = [](bool on) { systemCritical().SetIsCritical(on); };
  ports.processMessages = [] { QCoreApplication::processEvents(); };
  ports.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  ports.rideRunning = p.rideRunning;
  // The callback is tested at the call because the page sets it after this constructor has run.
  ports.showAll = [this](int value, const QString& text) {
    if (showAll && !closing) showAll(value, text);
  };
  ports.showStep = [this](int value, const QString& text) {
    if (showStep && !closing) showStep(value, text);
  };
  // Has to exist before the ports below take its address; it is also declared before check and
  // helpDocs, so it outlives both.
  engine_ = std::make_unique<TDownloadEngine>(std::move(ports));

  TUpdateCheckPorts up;
  up.engine = engine_.get();
  up.programDataDirectory = [&c] { return c.folders.programDataDirectory; };
  up.dataFolder = [&c] { return c.folders.appPathRef; };
  up.appPath = [&c] { return c.folders.appPath; };
  up.language = [&c] { return c.shell.language.isEmpty() ? QStringLiteral("EN") : c.shell.language; };
  up.windowsStore = [&c] { return c.folders.windowsStore; };
  up.baseAddress = [&c] { return contentBase(c); };
  up.downloadDeviceE = [&c] { return c.storage.downloadDeviceE; };
  up.downloadDeviceM = [&c] { return c.storage.downloadDeviceM; };
  up.deviceFolder = [&c](int device) {
    // Device 1 is the first external folder; any other number gives the second.
    return device == 1 ? c.storage.externalDevice1 : c.storage.externalDevice2;
  };
  up.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  up.resetCodeFilter = [this] {
    if (resetDownloadCode && !closing) resetDownloadCode();
  };
  // Puts two sources together: the version record the content holds, with the four current numbers
  // overwritten from the start state. versionRead below goes the other way and passes the offered
  // numbers on to both.
  up.currentVersions = [this] {
    TProgramVersion version = p.content.programVersion();
    const TProgramVersionState& v = p.context.start.versions;
    version.currentDownloadVersion = v.currentDownloadVersion;
    version.currentStartPageVersion = v.currentStartPageVersion;
    version.currentHelpVersion = v.currentHelpVersion;
    version.currentVersion = p.context.start.currentVersion();
    return version;
  };
  up.versionRead = [this](const TProgramVersion& version) {
    p.content.setProgramVersion(version);
    p.context.start.versions.downloadVersion = version.downloadVersion;
    p.context.start.versions.startPageVersion = version.startPageVersion;
  };
  // The bit is set before the save click is run, so the click finds the change marked. The ports
  // take a copy of this lambda, since the local one ends with the constructor.
  const auto save = [this] {
    p.context.shell.configSaveBits |= 1;
    p.startup.btConfigSaveClick();
  };
  // The new number goes into the start state and into the configuration, so this run and the next
  // one agree on which list is there.
  up.downloadListFetched = [this, save](int version) {
    p.context.start.versions.currentDownloadVersion = version;
    p.context.configList.storeIntValue("DownloadVersion", version);
    save();
  };
  up.startPageFetched = [this, save](int version) {
    p.context.start.versions.currentStartPageVersion = version;
    p.context.configList.storeIntValue("StartPageVersion", version);
    save();
    // The number is saved even while the window closes; only the message to the pages is left out.
    if (!closing) p.content.startPagesArrived();
  };
  up.requestLibraryRebuild = [this] {
    if (rebuildLibrary && !closing) rebuildLibrary();
  };
  // Raises a flag only; row 58 turns it into the question.
  up.requestUpdateInfo = [this] { showUpdateInfo = true; };
  check = std::make_unique<TUpdateCheck>(std::move(up));

  THelpDocumentsPorts hp;
  hp.engine = engine_.get();
  hp.dataRoot = [&c] { return c.folders.programDataDirectory; };
  hp.appPath = [&c] { return c.folders.appPath; };
  hp.manualAddress = [&c] {
    // The language is put in capitals for the file name: "de" gives pdf/Spindora_DE.pdf, and an
    // empty one gives Spindora_EN.pdf.
    const QString lang = c.shell.language.isEmpty() ? QStringLiteral("EN") : c.shell.language.toUpper();
    return contentBase(c) + "pdf/Spindora_" + lang + ".pdf";
  };
  hp.helpVersion = [this] { return p.content.programVersion().helpVersion; };
  hp.currentHelpVersion = [&c] { return c.start.versions.currentHelpVersion; };
  hp.helpFetched = [this, save](int version) {
    p.context.start.versions.currentHelpVersion = version;
    p.context.configList.storeIntValue("HelpVersion", version);
    save();
  };
  hp.openDocument = [this](const QString& file) { p.opener.openUrl(QUrl::fromLocalFile(file)); };
  hp.showQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  helpDocs = std::make_unique<THelpDocuments>(std::move(hp));

  p.content.listDownloadRunning = [this] { return engine_->running(); };
  p.content.forceListDownload = [this, save] {
    // Zero replaces the number in the state and in the saved configuration, so the request also
    // outlasts a restart.
    p.context.start.versions.currentDownloadVersion = 0;
    p.context.configList.storeIntValue("DownloadVersion", 0);
    save();
  };
  p.content.refreshFreeMedia = [this, &c] {
    // Address and folder are worked out here and captured by value, so the background job does not
    // read the configuration itself. It reports its end through info.update.
    engine_->startBackground([this, base = contentBase(c), folder = c.folders.appPathRef](TDownloadInfo& info) {
      downloadFreeMediaSptf(*engine_, base, folder, info, QDateTime::currentMSecsSinceEpoch());
      info.update([](auto& v) { v.freeDownloadInfo = true; });
    });
  };
  c.ports.checkForUpdates = [this] { check->btDownloadCheckForUpdatesClick(TUpdateCheckSender::window); };
  registerRows();
}

TDownloadWiring::~TDownloadWiring() { beginClosing(); }

// The flag is set before the wait, so whatever the ending run triggers already sees it. The
// destructor calls this again, which does no harm after an earlier call.
void TDownloadWiring::beginClosing() {
  // A run that ends while the window closes leaves the library alone (the
  // pages may be gone already).
  closing = true;
  if (engine_) engine_->waitForRun();
}

THttpFetchOptions TDownloadWiring::clientOptions() const {
  THttpFetchOptions options;
  // Three minutes to connect, and five hours for the response, which leaves room for very large
  // files.
  options.connectTimeoutMs = 180000;
  options.responseTimeoutMs = 18000000;
  options.proxy = p.context.configList.getStringValue("HttpProxy", "", false);
  options.user = contentUser;
  options.password = contentPassword;
  // Only the host name of the content address, without scheme or path, is given along with the
  // user and password.
  options.authHost = QUrl(contentBase(p.context)).host();
  return options;
}

// The lambdas use engine_ and helpDocs without a test, so this runs at the end of the constructor,
// when both exist.
void TDownloadWiring::registerRows() {
  TRiderDisplayWorker& w = p.worker;
  w.setRow(13, [this] {
    if (engine_->takeReadAllPlayfiles()) mlog::info("readPlayFiles after a download");
  });
  w.setRow(26, [this] {
    if (!engine_->takeEnableDownloadButtons()) return;
    mlog::info("enabledDownloadButtons true");
    if (enableDownloadButtons && !closing) enableDownloadButtons();
  });
  w.setRow(41, [this] { engine_->applyDownloadInfo(); });
  w.setRow(52, [this] {
    if (helpDocs->takeShowHelp()) helpDocs->btHelpLocaleClick(false);
  });
  w.setRow(53, [this] {
    // Does nothing without a finished entry, without a callback or while closing. The file passed
    // on is the entry's own sptxFilename if its text came with it, otherwise the last .sptx in its
    // list: of a.sptx, b.avi and c.sptx it is c.sptx.
    if (TDownloadExercise* entry = engine_->takeUpdateExerciseGrid();
        entry && updateExerciseGrid && !closing)
      updateExerciseGrid(entry, downloadedWorkoutFile(*entry));
  });
  w.setRow(56, [this] {
    if (!engine_->takeShowDownloadList()) return;
    mlog::info("displayDownloadList requested");
    if (displayDownloadList && !closing) displayDownloadList();
  });
  w.setRow(58, [this] {
    // Reads and clears the flag in one step, so one request asks the question once however often
    // the row runs.
    if (!std::exchange(showUpdateInfo, false)) return;
    const TProgramVersion& v = p.content.programVersion();
    p.context.questions.showQuestion(
        translation::get(3019, "There is a new program version") + " (" + v.programVersion + " " +
            translation::get(3021, "from") + " " + v.programDate + "). " +
            translation::get(3020, "Should I start the update?"),
        21, 21);
  });
}

// The cast sorts out variants that are not from the catalogue; they are logged and otherwise
// ignored.
void TDownloadWiring::startWorkoutDownload(TDisplayExerciseBase& variant) {
  auto* entry = dynamic_cast<TDownloadExercise*>(&variant);
  if (!entry) {
    mlog::info("startWorkoutDownload: not a catalogue entry: " + variant.code);
    return;
  }
  mlog::info("startWorkoutDownload " + entry->code + " " + entry->name + " (" +
             QString::number(entry->necessaryFileList.count()) + " files)");
  engine_->setAllMax(entry->necessaryFileList.count());
  // The run gets its own copy of the files, but the entry only as a plain pointer, so the entry
  // must stay alive as long as the run refers to it.
  if (!engine_->downloadFiles(copyOfFiles(entry->necessaryFileList), entry, false))
    p.context.questions.showInfo(translation::get(2315, "A download is already running."),
                                 TInfoType::error);
}

void TDownloadWiring::downloadFiles(TNecessaryFileList files, std::function<void()> done) {
  // The count is read before the list is moved away in the next call.
  engine_->setAllMax(files.count());
  // done is passed as a copy, because it is still needed here if the engine refuses. No entry goes
  // along, so these files belong to no library row.
  if (!engine_->downloadFiles(std::move(files), nullptr, false, done)) {
    p.context.questions.showInfo(translation::get(2315, "A download is already running."),
                                 TInfoType::error);
    // A refused run still calls done, so the caller waiting for the files goes on instead of
    // hanging.
    if (done) done();
  }
}

void TDownloadWiring::checkForCode() { check->btDownloadCheckForUpdatesClick(TUpdateCheckSender::wizardCode); }

// Both current numbers become -1 before the check starts, so it does not find the old ones. This
// method leaves the configuration alone; the fetched ports write the new numbers there.
void TDownloadWiring::lHelpDownloadVersionClick() {
  p.context.start.versions.currentDownloadVersion = -1;
  p.context.start.versions.currentStartPageVersion = -1;
  check->markOutdated();
  check->btDownloadCheckForUpdatesClick(TUpdateCheckSender::grid);
}

// Unlike the two methods above, this one shows no message when refused and leaves that to the
// caller through the result. The entry may be null; the log line then has no name.
bool TDownloadWiring::downloadEntry(TNecessaryFileList files, TDownloadExercise* entry) {
  mlog::info("startWorkoutDownload " + (entry ? entry->code + " " + entry->name : QString()) + " (" +
             QString::number(files.count()) + " files)");
  return engine_->downloadFiles(std::move(files), entry, true);
}
