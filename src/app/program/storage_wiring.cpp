/*
 * Joins the storage page, its file transfer, the clean-up scan and the change of the data folder
 * to the rest of the program through callbacks. The constructor builds the working objects and
 * registers the tab handler and the layout routine, while the page widget waits for the tab's
 * first opening. The workers share the folders and locations in the context, which are copied into
 * the configuration list before a save is enabled or the library is read again. Callbacks look up
 * the page when they run, so work started before the page exists goes on without it.
 */
#include "app/program/storage_wiring.h"

#include "app/layout/main_layout.h"
#include "app/library/exercise_library.h"
#include "app/program/app_context.h"
#include "app/program/settings_wiring.h"
#include "app/settings/storage/storage_page.h"
#include "app/shell/answer_ports.h"
#include "app/shell/data_folders.h"
#include "app/shell/page_controller.h"
#include "app/shell/startup_controller.h"
#include "app/program/answer_wiring.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "media/play_list.h"
#include "model/workout/exercise.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The order matters: transfer takes a reference to *locations_, and the clean-up scan takes
// references to both. Callbacks that point forward to an object made later test it for null when
// called. The callbacks capture this, so the object must stay where it was built.
TStorageWiring::TStorageWiring(TStorageWiringParts p) : parts(std::move(p)) {
  TAppContext& c = parts.context;
  TStorageLocationPorts lp;
  // The keys go into the list first, so that the save this enables finds the current locations
  // there.
  lp.configSaveEnabled = [this](int bit) {
    storeKeys();
    parts.settings.save().configSaveEnabled(bit);
  };
  lp.selectFolder = [this](const QString& title, const QString& start) {
    return parts.services.showSelectDirectoryDialog(title, start, false);
  };
  lp.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  // Stores the keys, then builds the library, then reads the play files. Either of the last two is
  // skipped when its callback is not set.
  lp.rereadLibrary = [this, &c] {
    storeKeys();
    if (c.ports.buildLibrary) c.ports.buildLibrary();
    if (parts.readPlayFiles) parts.readPlayFiles();
  };
  lp.setUpdateExerciseList = [this] {
    storeKeys();
    if (parts.setUpdateExerciseList) parts.setUpdateExerciseList();
  };
  lp.hourglass = [this](bool busy) {
    busy ? parts.services.showHourglass() : parts.services.hideHourglass();
  };
  // locations_ exists before transfer does, so a refresh asked for in between does nothing.
  lp.refreshFileList = [this] {
    if (transfer) transfer->refreshList();
  };
  lp.changed = [this] {
    if (page) page->sync();
  };
  locations_ = std::make_unique<TStorageLocations>(c.storage, c.folders.appPath, c.folders.appPathRef,
                                                   volumes, std::move(lp));
  TStorageTransferPorts tp;
  tp.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  tp.showInfo = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::information); };
  tp.hourglass = [this](bool busy) {
    busy ? parts.services.showHourglass() : parts.services.hideHourglass();
  };
  tp.language = [this] { return parts.languageItem ? parts.languageItem() : QString(); };
  tp.processMessages = [] { TShellServices::processMessages(); };
  tp.changed = [this] {
    if (page) page->sync();
  };
  // The scan is made after transfer because it needs it; this callback closes the circle by
  // finding the scan at call time.
  tp.runCleanUp = [this] {
    if (cleanUp) cleanUp->btStorageCleanUpClick();
  };
  transfer = std::make_unique<TStorageTransfer>(*locations_, ops, std::move(tp));
  cleanUp = std::make_unique<TCleanUpScan>(*locations_, *transfer, cleanUpPorts());
  parts.pages.setTabHandler("storage", [this] { tiStorageClick(); });
  wireDataFolder();
  // The routine's condition is always true, so it also runs while another page shows;
  // myResizeStorage then just notes the pending layout.
  parts.layout.chain().setPageRoutine(TLayoutPage::storage,
                                      {[] { return true; }, [this] { myResizeStorage(); }});
}

// The tab handler and the two answer operations hold this, and pages and answers are not owned
// here, so they are emptied before the members go.
TStorageWiring::~TStorageWiring() {
  parts.pages.setTabHandler("storage", {});
  TSettingsAnswerOps& ops = parts.answers.ops().settings;
  ops.btConfigProgramDataDirectoryClick = {};
  ops.copyOrMoveProgramData = {};
}

// The library and the downloads read the locations from the configuration.
void TStorageWiring::storeKeys() {
  TAppContext& c = parts.context;
  c.configList.storeStringValue("AltDownloadPath1", c.storage.externalDevice1);
  c.configList.storeStringValue("AltDownloadPath2", c.storage.externalDevice2);
  c.configList.storeIntValue("DownloadDeviceE", c.storage.downloadDeviceE);
  c.configList.storeIntValue("DownloadDeviceM", c.storage.downloadDeviceM);
}

// The page is made on the first opening that finds its host widget, and reused afterwards. The
// data folder is handed to locations_ on each opening, since it may have changed since the last
// one. locations_ can refill the transfer list through refreshFileList, hence the second clear
// after its click; sync comes last to show the final state.
void TStorageWiring::tiStorageClick() {
  parts.pages.tabClickCheck(true, true, true);
  QWidget* host = parts.window.page("tiStorage");
  if (!page && host) {
    page = new TStoragePage(host, *locations_, *transfer);
    QObject::connect(page->btStorageCleanUp, &QPushButton::clicked, page,
                     [this] { run([this] { cleanUp->btStorageCleanUpClick(); }); });
    // Makes the check below lay out the new page at once, even if an earlier resize had left
    // nothing pending.
    needResizeStorage = true;
    // Opening a tab lays nothing out again: the new grids take the
    // style's look here.
    parts.layout.bindGridLooks();
  }
  locations_->setAppPathRef(parts.context.folders.appPathRef);
  transfer->clear();
  if (needResizeStorage) myResizeStorage();
  locations_->tiStorageClick();
  transfer->clear();
  if (page) page->sync();
}

void TStorageWiring::btWizardExternalStorageClick() {
  parts.services.showHourglass();
  parts.pages.clickPage("storage");
  parts.services.hideHourglass();
}

// Reached from the layout chain and from opening the tab. Without a page, or with another panel
// active, it sets the flag and returns; the next opening of the tab makes up for it. Zoom is set
// before the layout that uses it.
void TStorageWiring::myResizeStorage() {
  if (!page || parts.pages.getActivePanel() != "tiStorage") {
    needResizeStorage = true;
    return;
  }
  page->setZoom(parts.layout.scale().zoom());
  page->layout();
  needResizeStorage = false;
}

void TStorageWiring::run(const std::function<void()>& work) {
  if (page) page->setBusy(true);
  work();
  if (page) page->setBusy(false);
}

namespace {

// A configured folder with its placeholders replaced ("" when not set).
QString storageConfiguredFolder(const TAppContext& c, const QString& key) {
  // The backslash belongs to the replaced placeholder, so the folders put in must end with a
  // separator themselves: "{programData}\Media" with "D:\Data\" gives "D:\Data\Media" before the
  // adjustment to the system.
  QString folder = c.configList.getStringValue(key, QString(), false);
  folder.replace("{programData}\\", c.folders.appPathRef).replace("{appPath}\\", c.folders.appPath);
  return TFileUtils::adjustDir(TFileUtils::adjustFilenameToOS(folder));
}

}  // namespace

TCleanUpPorts TStorageWiring::cleanUpPorts() {
  TAppContext& c = parts.context;
  TCleanUpPorts p;
  p.workouts = [this] {
    QVector<TCleanUpWorkout> result;
    const TDisplayExerciseList& list = parts.library.list();
    for (int i = 0; i < list.count(); ++i) {
      // One library entry can give up to four records, one for each variant that asLocal accepts;
      // the others are skipped.
      const TDisplayExercise* entry = list[i];
      for (TDisplayExerciseBase* variant : {entry->audioVideoExercise, entry->audioExercise,
                                            entry->videoExercise, entry->exerciseOnly}) {
        const TExercise* exercise = TDisplayExercise::asLocal(variant);
        if (!exercise) continue;
        TCleanUpWorkout w{exercise->filename, exercise->startImage, exercise->playlist, {}};
        w.gpxFiles << exercise->routeFiles();
        result.append(w);
      }
    }
    return result;
  };
  p.playlistEntries = [&c](const QString& file) -> std::optional<QStringList> {
    // open fills first and may return a second list. A failed read gives nullopt, which keeps it
    // apart from a readable playlist without entries, whose result is an empty list.
    TPlayList first;
    std::unique_ptr<TPlayList> second;
    try {
      second = first.open(file, c.folders.appPath, c.folders.appPathRef, c.storage.externalDevice1,
                          c.storage.externalDevice2, c.shell.language);
    } catch (const std::exception& e) {
      mlog::error("Clean-up: cannot read " + file + ": " + QString::fromUtf8(e.what()));
      return std::nullopt;
    }
    QStringList names;
    // The names of the first block come before those of the second; a null second block ends its
    // inner loop at once.
    for (const TPlayList* block : {&first, second.get()})
      for (int i = 0; block && i < block->count(); ++i) names << (*block)[i]->filename;
    return names;
  };
  p.libraryBuilt = [&c] { return c.shell.firstReadExercisesDone; };
  p.myMediaDirectory = [&c] { return storageConfiguredFolder(c, "MyMediaDirectory"); };
  p.myExerciseDirectory = [&c] { return storageConfiguredFolder(c, "MyExerciseDirectory"); };
  p.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  p.hourglass = [this](bool busy) {
    busy ? parts.services.showHourglass() : parts.services.hideHourglass();
  };
  // The page is synced first, so the events handled next can paint the current state.
  p.processMessages = [this] {
    if (page) page->sync();
    TShellServices::processMessages();
  };
  return p;
}

void TStorageWiring::wireDataFolder() {
  TAppContext& c = parts.context;
  shownDataFolder = c.folders.appPathRef;
  // An empty setting falls back to the folder in use before the change object is built from these
  // fields.
  if (c.folders.programDataDirectory.isEmpty()) c.folders.programDataDirectory = c.folders.appPathRef;
  dataFolder_ = std::make_unique<TDataFolderChange>(
      TDataFolderFields{c.folders.appPathRef, c.folders.programDataDirectory,
                        c.folders.appPathRefInit, shownDataFolder, c.start.emptyCfgListAtStart},
      volumes, ops, dataFolderPorts());
  TSettingsAnswerOps& answerOps = parts.answers.ops().settings;
  // The first start asks through the dialog without a sender.
  // The edit shows the data folder the start settled on.
  answerOps.btConfigProgramDataDirectoryClick = [this] {
    shownDataFolder = parts.context.folders.appPathRef;
    dataFolder_->btConfigProgramDataDirectoryClick(false);
  };
  answerOps.copyOrMoveProgramData = [this](bool copy) { dataFolder_->copyOrMoveProgramData(copy); };
  if (auto* button = parts.window.findChild<QPushButton*>("btConfigProgramDataDirectory")) {
    button->setEnabled(true);
    button->setText(QStringLiteral("..."));
    // Unlike the answer operation above, a click also resets programDataDirectory to the folder in
    // use, dropping any other value left there, and passes true.
    QObject::connect(button, &QPushButton::clicked, button, [this] {
      parts.context.folders.programDataDirectory = parts.context.folders.appPathRef;
      shownDataFolder = parts.context.folders.appPathRef;
      dataFolder_->btConfigProgramDataDirectoryClick(true);
    });
  }
}

TDataFolderChangePorts TStorageWiring::dataFolderPorts() {
  TAppContext& c = parts.context;
  TDataFolderChangePorts p;
  p.selectFolder = [this](const QString& title, const QString& start) {
    return parts.services.showSelectDirectoryDialog(title, start, false);
  };
  p.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  p.showQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  p.questionVisible = [&c] { return c.questions.display() == TQuestionPanel::TDisplay::question; };
  p.answerQuestionOK = [&c] { c.questions.btQuestionOKClick(); };
  p.writeIniPath = [this](const QString& folder) { parts.startup.writeIniPathToRegistry(folder); };
  // The folders are built with from as the data folder, not the context's current appPathRef, so
  // the move starts from the right place even if that has already changed.
  p.moveConfiguration = [&c](const QString& from, const QString& to) {
    TDataFolders folders({c.folders.appPath, from, c.storage.externalDevice1, c.storage.externalDevice2},
                         {&mlog::moveLogfile, {}, {}});
    return folders.miniMoveNewAppPathRef(from, to);
  };
  // A reference captured by reference reaches the object itself, so these lambdas stay valid after
  // this method returns, as long as the settings live.
  TConfigPages& config = parts.settings.configPages();
  p.exerciseDirectory = [&config] { return config.myExerciseDirectory; };
  p.setExerciseDirectory = [&config](const QString& folder) { config.myExerciseDirectory = folder; };
  p.trainingsDirectory = [&config] { return config.myTrainingsDirectory; };
  p.setTrainingsDirectory = [&config](const QString& folder) { config.myTrainingsDirectory = folder; };
  // saveConfig comes last: locations_ and the edit must have the new folder, and both save bits
  // must be enabled, before it runs.
  p.saveConfiguration = [this, &c] {
    locations_->setAppPathRef(c.folders.appPathRef);
    if (auto* edit = parts.window.findChild<QLineEdit*>("eConfigProgramDataDirectory"))
      edit->setText(shownDataFolder);
    parts.settings.save().configSaveEnabled(2);
    parts.settings.save().configSaveEnabled(1);
    parts.settings.saveConfig();
  };
  p.showProgress = [this](const QString& text) {
    if (auto* label = parts.window.findChild<QLabel*>("lConfigCopyMove")) label->setText(text);
  };
  // The button is disabled as well, because processMessages delivers clicks during the work and a
  // second one could start another change.
  p.busy = [this](bool busy) {
    busy ? parts.services.showHourglass() : parts.services.hideHourglass();
    if (auto* button = parts.window.findChild<QPushButton*>("btConfigProgramDataDirectory"))
      button->setEnabled(!busy);
    if (page) page->setBusy(busy);
  };
  p.processMessages = [] { TShellServices::processMessages(); };
  return p;
}
