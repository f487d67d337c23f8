#include "app/program/platforms_wiring.h"

#include "app/connections/connections_page.h"
#include "app/history/training_selection.h"
#include "app/history/training_store.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/shell/page_controller.h"
#include "app/shell/spindora_f.h"
#include "foundation/email_utils.h"
#include "foundation/mlog.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "online/platforms/hand_over.h"
#include "app/program/web_missing_notice.h"
#include "platform/modules/web_module.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <stdexcept>

namespace {

// The sign-in hint's follow-up code: the question that stands while the
// rider signs in.
constexpr int kSignInHint = 116;

// Reports the page's hiding by the program (a tab or page change); a hide
// the window system sends (minimizing) is no leaving.
class TPageHideWatch : public QObject {
public:
  TPageHideWatch(QWidget* page, std::function<void()> hidden) : QObject(page), hidden(std::move(hidden)) {
    page->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !event->spontaneous() && hidden) hidden();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> hidden;
};

}  // namespace

TSignInBrowser::TSignInBrowser(QWidget* page, std::function<void(bool)> showTab,
                               std::function<void(const QString&)> loaded)
    : page(page), showTab(std::move(showTab)), loaded(std::move(loaded)) {
  if (page) pageWatch = new TPageHideWatch(page, [this] { pageHidden(); });
}

TSignInBrowser::~TSignInBrowser() {
  delete pageWatch.data();
  delete view.data();
}

void TSignInBrowser::pageHidden() {
  if (!view) return;
  // Looked at once the change has settled: a re-layout may hide the page
  // for a moment and show it again.
  QTimer::singleShot(0, pageWatch.data(), [this] {
    if (!view || !page || page->isVisible() || !page->window()->isVisible()) return;
    mlog::info("Sign-in: the browser tab was left");
    close();
    if (left) left();
  });
}

void TSignInBrowser::open(const QUrl& url) {
  if (!page) {
    mlog::error("Sign-in: no browser tab");
    return;
  }
  // Each sign-in on a fresh view: nothing of an earlier one is kept.
  close();
  IWebModule* web = webModule();
  signIn = web ? web->createSignInView(page) : nullptr;
  view = signIn ? signIn->widget() : makeWebMissingNotice(page);
  view->setObjectName("browser");
  if (signIn)
    signIn->setPageLoaded([this](const QString& address) {
      if (loaded) loaded(address);
    });
  if (showTab) showTab(true);
  view->setGeometry(page->rect());
  view->show();
  view->raise();
  if (signIn) signIn->load(url);
}

void TSignInBrowser::close() {
  if (!view) return;
  // The view may be inside its own load event: it goes once that has returned.
  if (signIn) signIn->setPageLoaded({});
  signIn = nullptr;
  view->hide();
  view->deleteLater();
  view.clear();
  if (showTab) showTab(false);
}

TPlatformsWiring::TPlatformsWiring(TPlatformsWiringParts parts) : parts(parts) {
  TAppContext& context = parts.context;
  browser = std::make_unique<TSignInBrowser>(
      parts.window.page("tiBrowser"),
      [&pages = parts.pages](bool shown) {
        // The page the rider was on comes back with its own tab headers.
        shown ? pages.showPassingTab("browser") : pages.endPassingTab("browser");
      },
      [this](const QString& address) {
        if (planned_ && planned_->browserDidFinishLoad(address)) return;
        if (controller_) controller_->browserDidFinishLoad(address);
      });
  TPlatformsPorts ports;
  ports.questions = &context.questions;
  ports.riders = [&context] { return context.riderList.get(); };
  ports.uploads = &parts.uploads;
  ports.startUploadTraining = &parts.startUploadTraining;
  ports.urls = &urls;
  ports.browser = browser.get();
  ports.endpoints = TPlatformEndpoints::load(QString());
  TPlannedDownloadsPorts planned;
  planned.questions = &context.questions;
  planned.riders = ports.riders;
  planned.browser = browser.get();
  planned.endpoints = ports.endpoints;
  planned.saveConnections = parts.saveConnections;
  ports.downloadFolders = TPlatformHandOver::desktopDownloadFolders();
  ports.germanLanguage = [&context] { return context.shell.language == "DE"; };
  ports.connectionsProgress = [](int percent, const QString& text) {
    mlog::info("Upload " + QString::number(percent) + "%: " + text);
  };
  ports.saveTraining = [&store = parts.store](TTraining& training) {
    return store.saveInPlace(training);
  };
  ports.saveConnections = parts.saveConnections;
  TTrainingSelection*& selection = parts.selection;
  ports.setUploadButton = [&selection](bool enabled, const QString& picture, const QString& tag) {
    if (!selection) return;
    selection->btUpload = {enabled, picture, tag};
    selection->refreshButtons();
  };
  ports.showTrainings = [&pages = parts.pages] { pages.showPanel("tiTrainings"); };
  controller_ = std::make_unique<TPlatformsController>(std::move(ports));
  planned_ = std::make_shared<TPlannedDownloads>(std::move(planned), controller_->platformWorker());
  tokenTable_.target = &tokenCloud_;
  TPlatformTokenVerificationPorts tokens;
  tokens.questions = &context.questions;
  tokens.riders = [&context] { return context.riderList.get(); };
  tokens.cloud = &tokenTable_;
  tokens.storeTokens = [&context] { return context.configList.getBooleanValue("StoreTokens", false); };
  tokens.verifiedEmailAddress = [&context] {
    return context.configList.getStringValue("verifiedEmailAddress", "", false);
  };
  tokens.sendMail = [](const QString& receiver, const QString& subject, const QString& body,
                       std::function<void(bool, const QString&)> done) {
    // The outcome comes back to the main thread; the question carries the code.
    TEMailUtils::sendHTMLEmailWithCallback(
        receiver, subject, body, "", false, false, "", "", "", 0, 0,
        [done] { done(TEMailUtils::mailSent(), TEMailUtils::mailErrorMessage()); }, true);
  };
  verification_ = std::make_unique<TPlatformTokenVerification>(std::move(tokens));
}

void TPlatformsWiring::attachChooser(TConnectionsPage& page) {
  TPlatformChooserPorts ports;
  ports.page = page.page();
  ports.riders = [&context = parts.context] { return context.riderList.get(); };
  ports.rider = [&page](int panel) { return page.rider(panel); };
  ports.platformField = [&page](int panel) {
    return page.control("cbConnectionsStrava" + TConnectionsPage::n(panel) + "X");
  };
  ports.riderPanel = [&page](int panel) {
    return page.panelVisible(panel) ? page.control("pConnections" + TConnectionsPage::n(panel))
                                    : nullptr;
  };
  ports.enableConnectionsSave = [&page] { page.markChanged(); };
  chooser_ = std::make_unique<TPlatformChooser>(std::move(ports));
}

void TPlatformsWiring::closeChooser() {
  if (chooser_ && chooser_->open()) chooser_->iConnectionsStravaXExitClick();
}

TPlatformsWiring::~TPlatformsWiring() {
  // A fetch of the start page's may still hold the downloads: it hands
  // nothing over from now on (the waits below serve hand-overs).
  if (planned_) planned_->close();
  chooser_.reset();
  // The worker goes first: no routine of the downloads runs after.
  controller_.reset();
  planned_.reset();
  browser.reset();
}

void TPlatformsWiring::wireAnswers(TAnswerWiring& answers) {
  TPlatformsController& c = *controller_;
  answers.planOps().upload = [&c](const std::shared_ptr<TTraining>& training, int uploadType) {
    c.upload(training, uploadType);
  };
  answers.planOps().saveTraining = [&store = parts.store](TTraining& training) {
    if (!store.saveInPlace(training)) throw std::runtime_error("the training could not be saved");
  };
  answers.planOps().enableUploadButton = [&selection = parts.selection] {
    if (!selection) return;
    selection->btUpload = {true, "Upload", {}};
    selection->refreshButtons();
  };
  answers.ops().platforms.endUpload = [&c] { c.endUpload(); };
  answers.ops().platforms.signInHintClosed = [&c, planned = planned_.get()] {
    planned->signInHintClosed();
    c.signInHintClosed();
  };
  // Leaving the browser tab ends the sign-in as OK on its hint does; the
  // hint, now pointless, is taken back.
  browser->setLeft([&c, planned = planned_.get(), &questions = parts.context.questions] {
    questions.withdrawQuestion(kSignInHint);
    planned->signInHintClosed();
    c.signInHintClosed();
  });
  TPlatformTokenVerification& tokens = *verification_;
  answers.ops().platforms.verifyEmailForPlatformTokens = [&tokens] {
    tokens.verifyEmailForPlatformTokens();
  };
  TPlannedDownloads& planned = *planned_;
  answers.planOps().importTrainingPeaks = [&planned](const QStringList& lines, const QString& riderId,
                                                     bool constantWarmUp) {
    planned.importTrainingPeaks(lines, riderId, constantWarmUp);
  };
  answers.planOps().downloadPlanned = [&planned](int platform, TRider& rider, int option) {
    planned.downloadPlanned(platform, rider, option);
  };
}
