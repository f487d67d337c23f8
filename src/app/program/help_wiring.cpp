/*
 * Connects the shell's data-folder upkeep, links, log sending, update check and help page to one
 * another through port structs filled with lambdas. The static wireStartPorts fills the migration
 * ports and needs nothing but the context; the constructor then builds the links, the log sender
 * and the update download in turn and registers their answers with the question router. The help
 * page itself is made at the first Help click and reused afterwards. The lambdas capture this
 * object or the shell context by reference, so both have to outlive the calls made through them.
 * On closing, a flag is raised first and a download is then waited for.
 */
#include "app/program/help_wiring.h"

#include "app/shell/shell_context.h"
#include "app/shell/data_folders.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/startup_controller.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "online/cloud/my_cloud_helper.h"
#include "ui/logical_geometry.h"
#include "ui/mail_widgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include <stdexcept>

namespace {

// Built anew for each use, so the two alternative download paths are those in the configuration at
// the time of the call, not at the time of wiring.
TDataFolders dataFoldersOf(const TShellContext& context) {
  return TDataFolders({context.folders.appPath, context.folders.appPathRef,
                       context.configList.getStringValue("AltDownloadPath1", "", false),
                       context.configList.getStringValue("AltDownloadPath2", "", false)});
}

}  // namespace

// Static because it runs without a THelpWiring object: the lambdas hold just the context, which
// must outlive its own ports.
void THelpWiring::wireStartPorts(TShellContext& context) {
  context.ports.copyNewerDataFiles = [&context] { dataFoldersOf(context).copyNewerDataFiles(); };
  // A migration that finished is noted in the main configuration, which the
  // first activation saves.
  context.ports.migrateFilenames = [&context] {
    // The key is stored only on a true result. A false one leaves the configuration untouched and
    // is handed to the caller unchanged.
    const bool done = dataFoldersOf(context).migrateFilenames();
    if (done) context.configList.storeBooleanValue("FileMigration2210", true);
    return done;
  };
  context.ports.migrateFilenames2 = [&context] {
    const bool done = dataFoldersOf(context).migrateFilenames2();
    if (done) context.configList.storeBooleanValue("FileMigration2301", true);
    return done;
  };
}

// The order matters: the log sender's and the update's ports reach links_ through this, so links_
// is made before either of them can call it. The context is taken from the member parts, not from
// the parameter p, which has been moved from by then.
THelpWiring::THelpWiring(THelpWiringParts p) : parts(std::move(p)) {
  TShellContext& context = parts.context;
  TLinkPorts linkPorts;
  linkPorts.opener = &opener;
  linkPorts.isControlKeyPressed = &TShellServices::isControlKeyPressed;
  linkPorts.isAltKeyPressed = &TShellServices::isAltKeyPressed;
  linkPorts.showQuestion = [&context](const QString& text, int yes, int no) {
    context.questions.showQuestion(text, yes, no);
  };
  linkPorts.showInformation = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::information);
  };
  // The bit is set before the click handler runs, so that the handler already finds it; the other
  // bits stay as they are.
  linkPorts.saveConfig = [this] {
    parts.context.shell.configSaveBits |= 1;
    parts.startup.btConfigSaveClick();
  };
  linkPorts.programFile = QCoreApplication::applicationFilePath();
  linkPorts.appPath = context.folders.appPath;
  links_ = std::make_unique<TLinks>(context.configList, linkPorts);
  links_->registerAnswers(context.questions.router());
  context.ports.checkRatingQuestion = [this] { return links_->checkRatingQuestion(); };

  TLogSenderPorts logPorts;
  // Takes the first two riders that exist; null entries are skipped, but a rider with an empty
  // address still uses up a place. With the list null, A, B, C the result is A and B. No rider
  // list gives an empty result.
  logPorts.riderEmails = [&context] {
    QStringList emails;
    if (context.riderList)
      for (const auto& rider : *context.riderList)
        if (emails.size() < 2 && rider) emails << rider->email;
    return emails;
  };
  // Captures a copy of logPorts as it stands here, so riderEmails has to be assigned above; moved
  // before it, this lambda would call an empty function. It returns the first non-empty address:
  // for an empty one followed by B, the result is B, and without any address an empty string.
  logPorts.activeRiderEmail = [logPorts] {
    for (const QString& email : logPorts.riderEmails())
      if (!email.isEmpty()) return email;
    return QString();
  };
  logPorts.automatedSendLogs = [&context] { return automatedSendLogsAllowed(context.configList); };
  // The flag is atomic, so it can be read from another thread while beginClosing sets it.
  logPorts.closing = [this] { return closing.load(); };
  logPorts.initSSL = [&context] { context.tls.initSSL(); };
  logPorts.takeSendLogsInfo = [&context] {
    return context.performanceInfo ? context.performanceInfo->takeSendLogsInfo() : QStringList();
  };
  logPorts.processMessages = &TShellServices::processMessages;
  // The constructor argument below is a snapshot of the settings; this port collects them again at
  // every call.
  logPorts.currentSettings = [this] { return logSettings(); };
  logs = std::make_unique<TLogSender>(logSettings(), logPorts);
  logs->registerAnswers(context.questions.router(), [this] { links_->btContactClick(); });

  TUpdatePorts updatePorts;
  updatePorts.http = &http;
  updatePorts.isControlKeyPressed = &TShellServices::isControlKeyPressed;
  updatePorts.isAltKeyPressed = &TShellServices::isAltKeyPressed;
  updatePorts.openReleaseNotes = [this] { links_->open(TLinkTexts::releaseNotes); };
  updatePorts.busyCursor = [this](bool busy) {
    busy ? parts.services.showHourglass() : parts.services.hideHourglass();
  };
  updatePorts.showError = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::error);
  };
  updatePorts.showInformation = [&context](const QString& text) {
    context.questions.showInfo(text, TInfoType::information);
  };
  // The update can report before the help page was ever opened; help is null until then and there
  // is no button to switch.
  updatePorts.helpUpdateEnabled = [this](bool enabled) {
    if (help) help->btHelpUpdate->setEnabled(enabled);
  };
  // The download page is not there yet: the start page stands behind the
  // panel that tells the outcome.
  updatePorts.showDownloadPage = [this, &context] {
    parts.store.setVisible("pHelp", false);
    if (context.ports.showStartPage) context.ports.showStartPage();
    parts.commitLayout();
  };
  updatePorts.downloadServer = [&context] {
    return TMyCloudHelper::contentBaseAddress(
        context.myCloudHelper.get(), context.configList.getStringValue("DownloadURLY", "", false));
  };
  updatePorts.showStartPage = [&context] {
    if (context.ports.showStartPage) context.ports.showStartPage();
  };
  // No update: the start goes on with its questions (where to keep the
  // data on a first start, else the first rider).
  updatePorts.continueStart = [this, &context] {
    if (context.start.emptyCfgListAtStart) {
      parts.startup.askDataFolder();
    } else if (!context.riderList || context.riderList->empty()) {
      parts.startup.askFirstRider();
    }
  };
  updatePorts.windowsStore = [&context] { return context.folders.windowsStore; };
  updatePorts.openStore = [this] { links_->openStore(); };
  updatePorts.closeWindow = [this] { parts.window->close(); };
  updatePorts.showQuestion = linkPorts.showQuestion;
  update = std::make_unique<TUpdateDownload>(updatePorts);
  update->registerAnswers(context.questions.router());

  TDataFolders::registerAnswers(
      context.questions.router(),
      [this] {
        // A close the window refuses (a ride runs) is reported like a failed one.
        if (!parts.window->close()) throw std::runtime_error("the window refused to close");
      },
      [&context](const QString& text) { context.questions.showInfo(text, TInfoType::error); });

  // The page controller gets a pointer to the member pagePorts, not a copy made here, which is why
  // the destructor takes it back.
  pagePorts.help = [this] { btWizardHelpClick(); };
  parts.pages.setPorts(&pagePorts);

  // Without a pWizard widget no images are made, and placeStartImages then does nothing.
  if (QWidget* wizard = parts.window->findChild<QWidget*>("pWizard")) {
    TStartSocialActions social;
    social.youTube = [this] { links_->btWizardYouTubeClick(); };
    social.facebook = [this] { links_->btWizardFacebookClick(); };
    social.strava = [this] { links_->btWizardStravaClick(); };
    socialImages = std::make_unique<TStartSocialImages>(wizard, parts.store, parts.adapter, social);
  }
}

// The size comes from the geometry store in logical units, not from the widget, so the store must
// already hold the page's current rectangle.
void THelpWiring::placeStartImages() {
  if (!socialImages) return;
  const TLogicalRect page = parts.store.rect("pWizard");
  socialImages->place(page.width, page.height, parts.context.view.phoneMode);
}

// The body runs before the members are destroyed: the page controller lets go of pagePorts while
// it still exists, and a running download ends while its ports are still valid.
THelpWiring::~THelpWiring() {
  parts.pages.setPorts(nullptr);
  beginClosing();
}

// Raises the flag before waiting, so the log sender can see it during the wait. It may run twice,
// at the window's close and again from the destructor; nothing here sets the flag back.
void THelpWiring::beginClosing() {
  closing = true;
  if (update) update->waitForDownload();
}

TLogSenderSettings THelpWiring::logSettings() const {
  const TShellContext& context = parts.context;
  return {context.folders.appPathRef, context.folders.appPathOrg,
          context.mailSettings.supportAddress, context.start.currentVersion()};
}

// Needs logs, update and links_ from the constructor. It is called once, by btWizardHelpClick,
// while help is still null.
void THelpWiring::createHelp() {
  THelpActions actions;
  // openManual is looked up at the click, so it may be assigned after the page was made; while it
  // is empty the button does nothing. checkDownloadList below works the same way.
  actions.manual = [this] {
    if (openManual) openManual();
  };
  actions.contact = [this] { links_->btContactClick(); };
  actions.videos = [this] { links_->btWizardVideoHelpClick(); };
  actions.website = [this] { links_->btWizardWebsiteClick(); };
  actions.newsletter = [this] { links_->btNewsletterClick(); };
  actions.update = [this] { update->btDownloadUpdateToolClick(); };
  actions.downloadVersion = [this] {
    if (checkDownloadList) checkDownloadList();
  };
  actions.store = [this] { links_->openStore(); };
  // The click just puts the question, with 73 as the number for yes and 0 for no; the sending
  // depends on the answer.
  actions.sendLogs = [this] {
    parts.context.questions.showQuestion(
        translation::get(3090, "Send us your logfile to allow us to analyse a problem. There "
                               "aren´t any secret information in this logfile.|You should "
                               "explain us your issue here via our contact form to help us to "
                               "understand it.|Should I send it?"),
        73, 0);
  };
  // The help page becomes a sibling of the start page, so that it can be placed with the same
  // coordinates. Without a start page the main window is the parent.
  QWidget* root = parts.window->findChild<QWidget*>("pWizard");
  help = std::make_unique<TFHelp>(root ? root->parentWidget() : parts.window, parts.store,
                                  parts.adapter, actions);
  // The page takes the start page's fill.
  if (root) help->pHelp->setPalette(root->palette());
  // The log sender is older than these controls and learns of them here.
  logs->setHelpControls(TMailWidgets::sendLogsControls(help->btHelpSendLogs, help->lHelpSendLogs));
}

// Size, font and version state are worked out at every click, not just when the page is made, so
// that a changed layout or a download started meanwhile shows.
void THelpWiring::btWizardHelpClick() {
  if (!help) createHelp();
  const TLogicalRect place = parts.store.rect("pWizard");
  const TGeometryStore::TEntry* wizard = parts.store.find("lWizardInfo");
  // A missing entry or a size of 0 falls back to 14; an entry with 18 gives 18.
  const float fontSize = wizard && wizard->fontSize > 0 ? wizard->fontSize : 14.0f;
  QWidget* page = parts.window->findChild<QWidget*>("pWizard");
  const QColor fontColour = page ? page->palette().color(QPalette::WindowText) : QColor(Qt::black);
  help->myResizeTab(place.width, place.height, place.x, place.y, fontSize, fontColour);
  THelpVersionState state;
  const TShellContext& context = parts.context;
  state.versionKnown = context.start.currentVersion() != "Unknown";
  state.windowsStore = context.folders.windowsStore;
  state.downloadRunning = update->running();
  state.downloadListVersion = context.start.versions.currentDownloadVersion;
  state.announcedDownloadVersion = context.start.versions.downloadVersion;
  help->showVersionState(state);
  // The controller switches the panel first, then the store sets stacking and visibility; the
  // commit comes last to cover these changes.
  parts.pages.showPanel("pHelp");
  parts.store.bringToFront("pHelp");
  parts.store.setVisible("pHelp", true);
  parts.commitLayout();
}
