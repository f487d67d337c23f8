/*
 * Builds the downloads page under the window's root and ties it to the download engine, the cloud
 * workouts, the library and the display worker. The page comes first, then the duty port and the
 * placement that refer to it, then the hooks and the cloud. Progress and list requests from the
 * engine come in through callbacks set on l.downloads, while the page's own wishes go out through
 * the hooks of wireHooks(). The ways of opening the page share one order: bars back, panel shown,
 * content chosen, layout last.
 */
#include "app/program/downloads_page_wiring.h"

#include "app/display/exercise_panel.h"
#include "app/library/exercise_library.h"
#include "app/layout/main_layout.h"
#include "app/library/exercise_loader.h"
#include "app/program/app_context.h"
#include "app/program/content_wiring.h"
#include "app/program/download_wiring.h"
#include "app/program/downloads_layout_wiring.h"
#include "app/shell/answer_ports.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_page_ports.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/exercise.h"
#include "online/cloud/content/catalogue_library.h"
#include "online/cloud/content/download_list_entry.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace {

// The key the stored cloud keys are scrambled with.
constexpr int kCloudKeyScramble = 941;

// The first rider in the list decides, also when the riders differ in type. Without riders it is
// "All". Both the catalogue read and the download filter use it.
QString activeSport(const TAppContext& c) {
  return c.riderList && !c.riderList->empty() ? c.riderList->front()->typeStr : QStringLiteral("All");
}

}  // namespace

TDownloadsPageWiring::TDownloadsPageWiring(TDownloadsPageLinks links) : l(std::move(links)) {
  tiDownload = new QWidget(l.root);
  tiDownload->setObjectName("tiDownload");
  // The page lies over the others: it paints the look's page colour.
  tiDownload->setAttribute(Qt::WA_StyledBackground);
  l.layout.bindFullPage("tiDownload", tiDownload);
  downloadsPage = std::make_unique<TDownloadsPage>(tiDownload);
  dutyPort = std::make_unique<TDownloadsDutyPort>(*downloadsPage, [&c = l.context] {
    return c.riderList && c.riderList->hasDifferentTypeOfRider();
  });
  placement = std::make_unique<TDownloadsLayoutWiring>(l.layout, *downloadsPage, tiDownload, l.place);
  wireHooks();
  wireCloud();
  TAppContext& c = l.context;
  // The keys lie in the configuration as scrambled hex. The keysChanged hook writes them with the
  // same constant, so a change to it would make the keys already stored unreadable.
  downloadsPage->setKeys(
      unscrambleFromHex(c.configList.getStringValue("LastCloudKey", "", false), kCloudKeyScramble),
      unscrambleFromHex(c.configList.getStringValue("LastAdminKey", "", false), kCloudKeyScramble));

  l.pages.setTabHandler("DOWNLOAD", [this] { open(TDownloadsMode::content); });
  // The start page's cloud button opens the page on the Cloud-Key.
  if (QWidget* wizard = l.root->findChild<QWidget*>("pWizard")) {
    auto* cloudButton = new QPushButton(translation::get(7155, "Download from Cloud"), wizard);
    cloudButton->setObjectName("btWizardDownloadCloud");
    l.adapter.bind("btWizardDownloadCloud", cloudButton);
    l.store.setParent("btWizardDownloadCloud", "pWizard");
    l.store.setRect("btWizardDownloadCloud", {20, 20, 240, 40});
    // tiDownload is the connection's context object, so the button stops calling in here once the
    // page widget is destroyed.
    QObject::connect(cloudButton, &QPushButton::clicked, tiDownload, [this] {
      returnBars();
      l.pages.showPanel("tiDownload");
      downloadsPage->btWizardDownloadCloudClick();
      layoutPage();
    });
  }
  l.pagePorts.fullPageLayout = [this](const QString& panel) {
    if (panel == "tiDownload") layoutPage();
  };
  // The engine's bars, buttons and list requests.
  l.downloads.showAll = [this](int done, const QString& text) {
    // The engine reports a count here, not a percentage: 3 done with allMax 8 gives 300 / 8 = 37.
    // The lower bound of 1 keeps the division from failing.
    downloadsPage->showAll(done * 100 / std::max(1, allMax), text);
  };
  l.downloads.showStep = [this](int percent, const QString& text) { downloadsPage->showStep(percent, text); };
  l.downloads.enableDownloadButtons = [this] {
    downloadsPage->enabledDownloadButtons(true);
    // The run is over: the bars leave the workouts page.
    if (!placement->barsOnPage()) {
      // returnBars() only works on the geometry store, and layoutPage() with its own commit is not
      // run here, so the window's commit follows if there is one.
      returnBars();
      if (l.commit) l.commit();
    }
  };
  // The engine's list request runs the display worker's row: the list,
  // filtered to the start page's content code when there is one.
  l.downloads.displayDownloadList = [this] { dutyPort->listRequested(l.panel.duties()); };
  l.downloads.resetDownloadCode = [this] { dutyPort->resetDownloadCode(); };
  l.panel.attachDownloads(dutyPort.get());
  // The answers this page carries out.
  l.ops.cloud.downloadFirstListedWorkout = [this] { downloadsPage->downloadFirstListedWorkout(); };
  l.ops.cloud.btDownloadMediaCodecsClick = [this] {
    // Ctrl held at the click chooses the codec pack's download page instead of the site's start
    // page.
    const bool ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
    if (l.openUrl) l.openUrl(ctrl ? "https://codecguide.com/download.php?file=codecpack" : "https://codecguide.com/");
  };
}

// The callbacks capture this and sit in objects that belong to others, so they are emptied before
// the members go. The panel holds a plain pointer to dutyPort and is given null for the same
// reason.
TDownloadsPageWiring::~TDownloadsPageWiring() {
  l.panel.attachDownloads(nullptr);
  l.downloads.resetDownloadCode = {};
  l.pagePorts.fullPageLayout = {};
  l.downloads.showAll = {};
  l.downloads.showStep = {};
  l.downloads.enableDownloadButtons = {};
  l.downloads.displayDownloadList = {};
  l.ops.cloud.downloadFirstListedWorkout = {};
  l.ops.cloud.btDownloadMediaCodecsClick = {};
}

void TDownloadsPageWiring::open(TDownloadsMode mode) {
  returnBars();
  l.pages.showPanel("tiDownload");
  downloadsPage->tiDownloadClick(mode);
  // A list already filled is kept. Only an empty grid in content mode is read here, directly from
  // the page and not through the worker's row.
  if (mode == TDownloadsMode::content && downloadsPage->model().rowCount() == 0) {
    mlog::info("start displayDownloadList");
    downloadsPage->displayDownloadList();
    mlog::info("displayDownloadList: " + QString::number(downloadsPage->model().rowCount() + 1));
  }
  // Last, because the layout takes over which bars and buttons are hidden, and that follows from
  // the mode chosen above.
  layoutPage();
}

void TDownloadsPageWiring::openGroupCode(const QString& code) {
  returnBars();
  l.pages.showPanel("tiDownload");
  downloadsPage->listGroupCode(code);
  layoutPage();
}

void TDownloadsPageWiring::openForCode() {
  open(TDownloadsMode::content);
  l.downloads.checkForCode();
}

void TDownloadsPageWiring::layoutPage() { placement->layoutPage(); }

void TDownloadsPageWiring::returnBars() { placement->returnBars(); }

// Gives the page its questions to the rest of the program. The lambdas hold the context by
// reference or this, so both must outlive the page's use of them. They are collected in h and
// handed over in one piece at the end.
void TDownloadsPageWiring::wireHooks() {
  TAppContext& c = l.context;
  TDownloadsPageHooks h;
  h.showInfo = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::information); };
  h.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  h.showQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  h.allFunctionalities = [&c] { return c.configList.getBooleanValue("ActiveAllFunctionalities2", false); };
  // This function, hasWebMediaPlaylist and look are copied now, so setting them in l later would
  // not reach the page. l.place and l.platformClick are looked up at each call instead.
  h.rideRunning = l.rideRunning;
  h.hasWebMediaPlaylist = l.hasWebMediaPlaylist;
  h.downloadRunning = [this] { return l.downloads.engine().inDownloadFiles() || l.downloads.engine().running(); };
  // Not the same question as downloadRunning: it stays true while the engine holds a library
  // entry, even when no run is going on.
  h.entriesHeld = [this] { return l.downloads.engine().running() || l.downloads.engine().holdsLibraryEntry(); };
  h.downloadFiles = [this](TNecessaryFileList files, TDownloadExercise* entry) {
    return l.downloads.downloadEntry(std::move(files), entry);
  };
  // The count is kept twice: here as the divisor for showAll, at least 1, and in the engine as
  // given. A count of 0 is thus 1 here and 0 there.
  h.setAllMax = [this](int all) {
    allMax = std::max(1, all);
    l.downloads.engine().setAllMax(all);
  };
  h.setAdditionalDownloaded = [this](int count) { l.downloads.engine().setAdditionalDownloaded(count); };
  h.openDownloaded = [this](const QString& file, const QString& sport) {
    l.loader.readExerciseFromFilename(file, sport, false);
  };
  // An unknown code returns false before the panel is changed or a workout loaded, so the rider
  // stays on the downloads page.
  h.openLibraryCode = [this](const QString& code) {
    if (!l.library.getDisplayExerciseEntry(code)) return false;
    l.pages.showPanel("pWorkouts");
    l.loader.readExercise(code);
    return true;
  };
  // Only raises a flag; the library is not read again at this point.
  h.requestLibraryReread = [this] { l.library.updateExerciseList = true; };
  h.downloadCode = [this] { return dutyPort->code(); };
  // The usual catalogue arguments, with the sport replaced by that of the first rider.
  h.readArgs = [&c] {
    TDownloadListRead args = TContentWiring::catalogueReadArgs(c);
    args.sportType = activeSport(c);
    return args;
  };
  h.recordFile = [&c] { return TFileUtils::adjustDir(c.folders.appPathRef) + "Spindora.dwlt"; };
  h.workoutFolder = [this] { return l.library.settings().myExerciseDirectory; };
  h.downloadFilter = [&c] { return getDownloadFilter(c.configList, c.view.phoneMode, activeSport(c)); };
  // The bit is ORed in, so marks set by others in configSaveBits stay.
  h.storeDownloadFilter = [&c](int item) {
    c.configList.storeIntValue("DownloadFilter", item);
    c.shell.configSaveBits |= 1;
  };
  // Without markChanged the keys still go into the configuration, but this call does not mark it
  // for saving.
  h.keysChanged = [&c](const QString& cloudKey, const QString& adminKey, bool markChanged) {
    c.configList.storeStringValue("LastCloudKey", scrambleToHex(cloudKey, kCloudKeyScramble));
    c.configList.storeStringValue("LastAdminKey", scrambleToHex(adminKey, kCloudKeyScramble));
    if (markChanged) c.shell.configSaveBits |= 1;
  };
  // The workout is asked for at the call, so the upload takes the one loaded at that moment.
  h.prepareUpload = [this](const QString& cloudKey, const QString& adminKey) {
    return prepareCloudUpload(l.loader.exercise(), cloudKey, adminKey, uploadSources());
  };
  h.checkForUpdates = [&c] {
    if (c.ports.checkForUpdates) c.ports.checkForUpdates();
  };
  // Looked up at the click: the constructor sets this operation only after wireHooks() has run, so
  // a copy taken here would miss it.
  h.mediaCodecs = [this] {
    if (l.ops.cloud.btDownloadMediaCodecsClick) l.ops.cloud.btDownloadMediaCodecsClick();
  };
  h.showHelp = [this] { l.pagePorts.openHelp(); };
  h.look = l.look;
  // Element 1 of the place is the window's width, cut to whole units; 0 when no place is given.
  h.windowWidth = [this] { return l.place ? int(l.place()[1]) : 0; };
  h.differentSports = [&c] { return c.riderList && c.riderList->hasDifferentTypeOfRider(); };
  h.backToStart = [this] { l.pages.showPanel("pWizard"); };
  // The index cell is the row's last one: with 5 columns it is read from column 4.
  h.platformClick = [this](int row, int column) {
    const TGridModel& grid = downloadsPage->model();
    if (l.platformClick) l.platformClick(row, column, grid.cell(row, grid.columnCount() - 1));
  };
  downloadsPage->setHooks(std::move(h));
}

TUploadSources TDownloadsPageWiring::uploadSources() const {
  TAppContext& c = l.context;
  TUploadSources sources;
  sources.appPath = c.folders.appPath;
  sources.appPathRef = c.folders.appPathRef;
  sources.externalDevice1 = c.storage.externalDevice1;
  sources.externalDevice2 = c.storage.externalDevice2;
  // Holds the context by reference, so the returned sources must not be used after the context is
  // gone.
  sources.entryLines = [&c](TExercise& exercise) {
    TDownloadListEntrySource source{exercise, {}, {}, c.folders.appPath, c.folders.appPathRef,
                                    c.storage.externalDevice1, c.storage.externalDevice2,
                                    TDateTimeUtils::now(), [](const QString&) { return -1; }, {}};
    // The row carries the workout's and the playlist's texts itself: the
    // entry lists only what the content host has.
    QStringList lines;
    writeDownloadListEntry(&lines, false, source);
    return lines;
  };
  return sources;
}

// Without a cloud helper it leaves handlers and workouts null, and the page is given no cloud.
void TDownloadsPageWiring::wireCloud() {
  TAppContext& c = l.context;
  if (!c.myCloudHelper) return;
  handlers = std::make_unique<TStellarDSHandlers>(*c.myCloudHelper);
  TCloudWorkoutPorts ports;
  ports.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  ports.stepBar = [this](int value, const QString& text) { downloadsPage->showStep(value, text); };
  // Unlike the engine's showAll, the value goes to the bar as it is, with no division by allMax.
  ports.allBar = [this](int value, const QString& text) { downloadsPage->showAll(value, text); };
  ports.enableButtons = [this](bool on) { downloadsPage->enabledDownloadButtons(on); };
  // A label comes without a value, so the bar is shown at 100 with it.
  ports.setDownloadAllLabel = [this](const QString& text) { downloadsPage->showAll(100, text); };
  ports.setDownloadStepLabel = [this](const QString& text) { downloadsPage->showStep(100, text); };
  ports.showCloudExercises = [this] { downloadsPage->showCloudExercises(); };
  ports.showNoCloudExercises = [this] { downloadsPage->showNoCloudExercises(); };
  ports.removeGridRow = [this](int row) { downloadsPage->removeGridRow(row); };
  // Built on *handlers, which must therefore exist first. Being declared before workouts, they are
  // also destroyed after it.
  workouts = std::make_unique<TCloudWorkouts>(*c.myCloudHelper, *handlers, std::move(ports));
  downloadsPage->setCloud(workouts.get());
}
