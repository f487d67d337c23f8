/*
 * Joins the preference, configuration and debug pages to saving, layout, questions and the shell.
 * Each page's logic gets a set of callbacks, and one widgets object shows them all. A change goes
 * through markChanged, which writes both pages' keys into the configuration list and then marks it
 * as unsaved; saving is a separate step, and applyStartValues goes the other way, from the list
 * into the pages. Many callbacks are set before the objects they use are made, so the page objects
 * must exist before a change or a save is triggered.
 */
#include "app/program/settings_wiring.h"

#include "app/connections/connections_controller.h"
#include "app/layout/main_layout.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/program/help_wiring.h"
#include "app/shell/form_texts.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/spindora_f.h"
#include "foundation/mlog.h"
#include "media/gpx_elevation_tools.h"
#include "model/workout/gpx_time_repair.h"
#include "foundation/translation.h"
#include "online/cloud/my_cloud_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QPushButton>

namespace {

// The media center's players until the player subsystem provides them: both
// idle, so the debug page and its report show that nothing plays.
class TIdleMediaState : public IMediaPlayerState {
public:
  TPlayerState videoPlayer() const override { return idle(); }
  TPlayerState imagePlayer() const override { return idle(); }
  bool mediaControlVisible() const override { return false; }
  bool mediaControlMediaVideo() const override { return false; }
  bool mediaControlMediaImage() const override { return false; }

private:
  static TPlayerState idle() {
    TPlayerState state;
    // Only the text is set; the other fields keep the defaults of TPlayerState.
    state.stateText = QStringLiteral("STOPPED");
    return state;
  }
};

// Qt's clients take the application proxy; libcurl (mail, uploads) reads
// the proxy variables of the environment for every transfer it starts.
void applyHttpProxy(const QString& text) {
  // The last colon parts host and port: "proxy:8080" gives "proxy" and 8080, while "proxy" alone
  // gets port 80. A port text that is not a number turns into 0 and is replaced by 80 further
  // down.
  const int colon = text.lastIndexOf(':');
  const QString host = colon > 0 ? text.left(colon) : text;
  const int port = colon > 0 ? text.mid(colon + 1).toInt() : 80;
  // The environment's own proxy stays unless the setting replaced it.
  static bool replaced = false;
  // An empty setting only undoes what an earlier call did. If no proxy was set through here
  // before, both Qt's proxy and the environment are left as they are.
  if (host.isEmpty()) {
    if (!replaced) return;
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY"}) qunsetenv(name);
    replaced = false;
    return;
  }
  replaced = true;
  QNetworkProxy::setApplicationProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port > 0 ? port : 80)));
  // The port falls back to 80 exactly as for Qt above, so both kinds of transfer go to the same
  // proxy.
  const QByteArray url = "http://" + host.toUtf8() + ":" + QByteArray::number(port > 0 ? port : 80);
  // libcurl reads http_proxy in lower case only, but accepts the https name in either case, hence
  // the three names.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY"}) qputenv(name, url);
}

}  // namespace

// The order matters: the save logic comes first because the pages' callbacks reach it, then the
// pages, then the layout routines, and last the widgets that are built on all of them.
TSettingsWiring::TSettingsWiring(TSettingsWiringParts p) : parts(std::move(p)) {
  TAppContext& c = parts.context;
  TMainLayout& layout = parts.layout;
  mediaState = std::make_unique<TIdleMediaState>();
  TConfigSavePorts savePorts;
  savePorts.showSaveEnabled = [this](bool enabled) {
    // widgets is null until it is made further down; the same test guards the other callbacks that
    // use it.
    if (widgets) widgets->showSaveEnabled(enabled);
  };
  savePorts.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  // The logging values are taken from the page when the keys are asked for. The page does not
  // exist yet at this point, so they could not be read here.
  savePorts.startFileKeys = [this, &c] {
    TStartFileKeys keys;
    keys.programDataDirectory = c.folders.appPathRef;
    keys.loggingConfig = preferencePage->startLoggingConfig();
    keys.deactivateLogging = preferencePage->deactivateLoggingTick();
    return keys;
  };
  configSave = std::make_unique<TConfigSave>(c.shell, c.folders, c.configList, c.start.versions,
                                             std::move(savePorts));
  preferencePage = std::make_unique<TPreferencePage>(preferencePorts());
  config = std::make_unique<TConfigPages>(configPorts());
  // The pages' keys and the layout's (zoom, width, style) before each write.
  configSave->addKeyWriter([this](TConfigList& list) {
    preferencePage->storeKeys(list);
    config->storeKeys(list);
  });
  configSave->addKeyWriter([&layout](TConfigList& list) { layout.storeSettings(list); });
  c.ports.saveConfiguration = [this] { configSave->btConfigSaveClick(); };
  c.ports.applyPageSettings = [this] { applyStartValues(); };
  // The side menu is made after the settings were read: its clock follows
  // "Show Time" from the start.
  c.ports.createMenu = [this, create = c.ports.createMenu] {
    // The port's former function is held in the capture and runs first, so that the menu exists
    // before its clock is set. An empty one is passed over.
    if (create) create();
    if (TMyMenuItemList* menu = parts.layout.menu()) {
      menu->showTime = preferencePage->tick("cbConfigShowTime");
      menu->resizeMenu();
    }
  };

  TDebugPagePorts debugPorts;
  // The debug page gets a plain pointer; mediaState stays the owner and has to live as long as the
  // page uses it.
  debugPorts.media = mediaState.get();
  debugPorts.performanceInfoExists = [&c] { return c.performanceInfo != nullptr; };
  debugPorts.performanceReport = [&c] {
    // Without performance info the report is an empty text.
    return c.performanceInfo ? c.performanceInfo->getOutput(TAppFormats::myFormatSettings())
                             : QString();
  };
  debugPorts.toolTimerInterval = [] { return 100; };
  debugPorts.recalcElevation = [this, &c](bool alt) { recalcElevation(c, alt); };
  debugPage = std::make_unique<TDebugPage>(std::move(debugPorts));
  parts.help.logSender().setLogPerformanceInfo([this] { debugPage->logPerformanceInfo(); });

  // The facts are functions, not values, so a resize works with the tab, width and zoom of that
  // moment.
  TSettingsLayoutFacts facts;
  facts.activeTab = [this] { return parts.pages.getActivePanel(); };
  facts.tabWidth = [&layout] { return layout.store().width("TabControl"); };
  facts.tabHeight = [&layout] { return layout.frame().getTabHeight(); };
  facts.xwidth = [&layout] { return layout.scale().getXWidth(); };
  facts.gridRowHeight = [] { return 25.0F; };
  facts.zoom = [&layout] { return layout.scale().zoom(); };
  settingsLayout = std::make_unique<TSettingsLayout>(layout.store(), std::move(facts));
  layout.chain().setPageRoutine(TLayoutPage::config,
                                // The routines check their pages themselves.
                                {[] { return true; },
                                 [this] {
                                   settingsLayout->myResizeConfig();
                                   if (widgets) widgets->sync();
                                 }});
  layout.chain().setPageRoutine(TLayoutPage::debug,
                                {[] { return true; },
                                 [this] { settingsLayout->myResizeDebug(); }});

  TSettingsPagesHosts hosts;
  hosts.preferences = parts.window.page("tiPreferences");
  hosts.config = parts.window.page("tiConfig");
  hosts.browserConfig = parts.window.page("tiBrowserConfig");
  // pDebug is found by its object name below the root layout, not through page() like the other
  // three hosts.
  hosts.debug = parts.window.rootLayout()->findChild<QWidget*>("pDebug");
  widgets = new TSettingsPages(hosts, layout.store(), layout.adapter(), *preferencePage, *config,
                               *debugPage, *settingsLayout, [&layout] { layout.commit(); });
  preferencePage->changed = [this] {
    if (widgets) widgets->sync();
  };
  // Both pages share one widgets object, so a change on either refreshes the whole of it.
  config->changed = preferencePage->changed;
  // With widgets as the context object, the connection ends when they are destroyed.
  if (widgets->btConfigSave)
    QObject::connect(widgets->btConfigSave, &QPushButton::clicked, widgets,
                     [this] { configSave->btConfigSaveClick(); });
  TSettingsPages::addTexts(parts.formTexts);
  parts.formTexts.addStep([this] {
    if (widgets) widgets->sync();
  });

  // Answer 70: Yes applies the full mode, No leaves it.
  TSettingsAnswerOps& ops = parts.answers.ops().settings;
  ops.activateAllFunctionalities = [this] { preferencePage->activateAllFunctionalities(false); };
  ops.untickAllFunctionalities = [this] { preferencePage->untickAllFunctionalities(); };
  ops.cbConfigShowEditorClick = [this] { preferencePage->cbConfigShowEditorClick(false); };
  // From here on the shell reaches this object through a plain pointer, which the destructor sets
  // back to null.
  parts.help.shellPagePorts().settingsPage = this;
  // The browser settings share the settings pages' layout.
  parts.pages.setTabHandler("browserconfig", [this] {
    mlog::info("tiBrowserConfigClick");
    parts.pages.tabClickCheck(true, true, true);
    layoutPageIfNeeded("tiConfig");
  });
}

// Takes back the shell's pointer and the functions for the log, saving and start settings, which
// capture this and would otherwise reach a destroyed object.
TSettingsWiring::~TSettingsWiring() {
  parts.help.shellPagePorts().settingsPage = nullptr;
  parts.help.logSender().setLogPerformanceInfo({});
  parts.context.ports.saveConfiguration = {};
  parts.context.ports.applyPageSettings = {};
}

// Fills both pages from the configuration list, which must have been read before. It uses the page
// objects untested, so it can run only once the constructor has made them.
void TSettingsWiring::applyStartValues() {
  TAppContext& c = parts.context;
  TPreferenceStart start;
  // The two logging values come from the start values, not from the configuration list; when
  // saving, they go back by way of startFileKeys.
  start.loggingConfig = c.start.loggingConfig;
  start.deactivateLogging = c.start.deactivateLogging;
  // Phone mode follows the stored key only: no device class decides it here.
  start.phoneDevice = false;
  preferencePage->load(c.configList, start);
  // The shell keeps its own copy of the unit choice. It is set here after loading and later by
  // applyUnits when the choice changes.
  c.shell.metricSystem = preferencePage->metricSystem;
  const QString base = TMyCloudHelper::contentBaseAddress(c.myCloudHelper.get(), QString());
  // The text ends with an open bracket, so the server's address and the closing bracket are added
  // here.
  config->load(c.configList,
               translation::get(2225, "all downloads from default-server (") + base + ")", {});
  if (widgets) widgets->showDataFolder(c.folders.appPathRef);
}

// Both pages are written whichever one changed, and before the save state is raised, so a save
// that follows at once finds the list complete.
void TSettingsWiring::markChanged(int bit) {
  preferencePage->storeKeys(parts.context.configList);
  config->storeKeys(parts.context.configList);
  configSave->configSaveEnabled(bit);
}

bool TSettingsWiring::configSaveEnabled() const { return configSave->saveButtonEnabled(); }

void TSettingsWiring::saveConfig() { configSave->btConfigSaveClick(); }

// Lays out a settings page by its panel name and leaves other names alone. The result is false on
// every path, so a caller cannot tell from it whether a page was laid out.
bool TSettingsWiring::layoutPageIfNeeded(const QString& panel) {
  if (panel == "tiConfig") {
    settingsLayout->myResizeConfig();
    if (widgets) widgets->sync();
    return false;
  }
  if (panel == "pDebug") {
    // The commit comes last so that it covers what the steps before it changed.
    settingsLayout->myResizeDebug();
    debugPage->logPerformanceInfo();
    if (widgets) widgets->debugPageOpened();
    parts.layout.commit();
    return false;
  }
  return false;
}

// Builds the callbacks of the preference page. They run long after this method has returned and
// therefore capture this, the context or the layout, but no local value.
TPreferencePorts TSettingsWiring::preferencePorts() {
  TAppContext& c = parts.context;
  TMainLayout& layout = parts.layout;
  TPreferencePorts p;
  // Every change writes the pages' keys into the configuration at once.
  p.configSaveEnabled = [this](int bit) { markChanged(bit); };
  p.save = [this] { configSave->btConfigSaveClick(); };
  p.finishedFormActivated = [&c] { return c.shell.finishedFormActivated; };
  p.showInfo = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::information); };
  p.askQuestion = [&c](const QString& text, int yes, int no) { c.questions.showQuestion(text, yes, no); };
  p.hourglass = [this](bool busy) {
    busy ? parts.services.showHourglass() : parts.services.hideHourglass();
  };
  p.storeTokensKey = [&c](bool on) { c.configList.storeBooleanValue("StoreTokens", on); };
  // The page gets a pointer to a member of this object, so the member must outlive the page's use
  // of it.
  p.mediaCenter = &mediaCenterSettings;
  p.showDebugMenuItem = [&layout](bool shown) {
    // The menu is made only after the settings were read, so loading them can come here without
    // one. The other menu callbacks test for the same reason.
    if (!layout.menu()) return;
    shown ? layout.menu()->showDebug() : layout.menu()->hideDebug();
  };
  p.activateLogging = [] { mlog::activateLogging(); };
  p.applyUnits = [&c](bool metric) { c.shell.metricSystem = metric; };
  // The mere presence of the file decides; its content is not read here.
  p.h265ListExists = [&c] { return QFileInfo::exists(c.folders.appPathRef + "download.h265"); };
  p.setMenuPhoneMode = [&c](bool on) { c.view.phoneMode = on; };
  p.showRiderUpDown = [&layout](int rider, bool shown) {
    // For rider 1 the names are "rRider1Up" and "rRider1Down". Only the geometry store is changed
    // here.
    for (const char* part : {"Up", "Down"})
      layout.store().setVisible(QString("rRider%1%2").arg(rider).arg(part), shown);
  };
  // Without a menu the clock counts as not shown.
  p.menuShowTime = [&layout] { return layout.menu() && layout.menu()->showTime; };
  p.setMenuShowTime = [&layout](bool on) {
    if (!layout.menu()) return;
    layout.menu()->showTime = on;
    layout.menu()->resizeMenu();
  };
  p.setFullScreen = [this](bool on) {
    // Leaving full screen leads to the maximized window, not to the size it had before.
    on ? parts.window.showFullScreen() : parts.window.showMaximized();
  };
  // Turns pixels into the layout's units: 900 pixels at zoom 1.5 give 600. The lower limit of 0.01
  // keeps a zoom of 0 from dividing by zero.
  p.windowHeight = [this, &layout] {
    return float(parts.window.height() / std::max(0.01, layout.scale().zoom()));
  };
  p.showMenuExit = [&layout](bool shown) {
    if (!layout.menu()) return;
    shown ? layout.menu()->showExit(true) : layout.menu()->hideExit();
  };
  p.setBleWaitRounds = [&c](int rounds) {
    // Without a connections controller the number is not passed on.
    if (c.connectionsController) c.connectionsController->service().bleMaxWaitLoops = rounds;
  };
  p.relayoutAll = [&layout] { layout.chain().MyResize(nullptr); };
  p.h265Changed = [this](bool h265) {
    // config is made after the preference page, so a call that comes in between finds it null.
    if (config) config->holdDownloadServer(h265);
  };
  return p;
}

// Builds the callbacks of the configuration page. Its changes go through the same markChanged as
// those of the preference page, so either page's change stores the keys of both.
TConfigPagePorts TSettingsWiring::configPorts() {
  TAppContext& c = parts.context;
  TConfigPagePorts p;
  p.configSaveEnabled = [this](int bit) { markChanged(bit); };
  p.saveWithoutBackup = [this, &c] {
    // Only this page's keys are stored here. The backup request has to come before saveMainNow, so
    // that this very save is the next one it applies to.
    config->storeKeys(c.configList);
    configSave->refreshBackupAtNextSave();
    configSave->saveMainNow();
  };
  p.finishedFormActivated = [&c] { return c.shell.finishedFormActivated; };
  // Put together anew at each call, so changed folders or external devices are seen.
  p.roots = [&c] {
    return TSettingsRoots{c.folders.appPath, c.folders.appPathRef, c.storage.externalDevice1,
                          c.storage.externalDevice2};
  };
  p.openFile = [this](const QString& title, const QString& folder, const QString& filter) {
    return parts.services.showOpenFileDialog(title, folder, filter, false);
  };
  p.selectFolder = [this](const QString& title, const QString& folder) {
    return parts.services.showSelectDirectoryDialog(title, folder, false);
  };
  // If no function was supplied, the page gets the same empty result as with no workout loaded.
  p.loadedWorkout = [this] {
    return parts.loadedWorkout ? parts.loadedWorkout() : std::optional<TLoadedWorkout>{};
  };
  p.storeExerciseName = [&c](const QString& name) { c.configList.storeStringValue("ExerciseName", name); };
  p.showBrowser = [this] { parts.pages.clickPage("browser"); };
  p.applyHttpProxy = [](const QString& proxy) { applyHttpProxy(proxy); };
  return p;
}

// With alt, two files are asked for and passed to copyHeightsFile in the order of asking;
// otherwise one file gets its elevations added. A cancelled dialog gives an empty name and ends
// the action before any file is touched.
void TSettingsWiring::recalcElevation(TAppContext& c, bool alt) {
  const QString filter = "GPX-Files (*.gpx;*.gpx.zip)|*.gpx;*.gpx.zip";
  if (alt) {
    const QString first = parts.services.showOpenFileDialog("Choose a old-gpx-file", QString(), filter, false);
    if (first.isEmpty()) return;
    const QString second =
        parts.services.showOpenFileDialog("Choose a GarminConnect-gpx-file", QString(), filter, false);
    if (second.isEmpty()) return;
    // This runs as a callback of the debug page, so a failure ends here: it is written to the log
    // and not passed on to the caller.
    try {
      TGpxElevationTools::copyHeightsFile(first, second);
    } catch (const std::exception& e) {
      mlog::error(QString("Recalc Elevation: ") + e.what());
    }
    return;
  }
  // This dialog starts in the climbs' folder below the program data, while the two above are given
  // no folder.
  const QString climb = QDir(c.folders.programDataDirectory).filePath("downloads/media/freeMedia/Climb");
  const QString file = parts.services.showOpenFileDialog("Choose a gpx-file", climb, filter, false);
  if (file.isEmpty()) return;
  try {
    TGPXTimeRepair::addElevationsToGPXFile(file);
  } catch (const std::exception& e) {
    mlog::error(QString("Recalc Elevation: ") + e.what());
  }
}
