/*
 * Ties the rider profiles, platform tokens and leaderboard in the cloud to the connections page
 * and the configuration. The constructor makes the cloud objects its parts allow and leaves the
 * others null, so later steps test them first. afterStart() then does the first token read and the
 * profile upload or sync once the configuration is known. Showing the profile panel can take
 * several passes: an unverified address leads to a mailed code, missing rows lead to a cloud
 * query, and the query's result calls back to open the panel.
 */
#include "app/program/cloud_profiles_wiring.h"

#include "app/program/app_context.h"
#include "app/program/computer_name.h"
#include "app/program/connections_page_wiring.h"
#include "app/layout/main_layout.h"
#include "app/shell/answer_ports.h"
#include "app/shell/shell_page_ports.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"

#include <QWidget>

namespace {

constexpr int kProfileCodeQuestion = 134;

// Gives nullptr when the connections page has not been made or the panel has no rider; panels
// count from 0.
TRider* cloudPanelRider(TConnectionsPageWiring& connections, int panel) {
  TConnectionsPage* page = connections.page();
  return page ? page->rider(panel) : nullptr;
}

}  // namespace

// Takes the program's own address if valid, else the first valid one among the riders. With none
// valid the program's address comes back unchanged, so callers can still get an empty or invalid
// text.
QString TCloudProfilesWiring::knownEmailAddress(const QString& toolEmailAddress, const TRiderList* riders) {
  if (TStringUtils::isValidEmailAddress(toolEmailAddress)) return toolEmailAddress;
  if (riders)
    for (const auto& rider : *riders)
      if (TStringUtils::isValidEmailAddress(rider->email)) return rider->email;
  return toolEmailAddress;
}

TCloudProfilesWiring::TCloudProfilesWiring(TCloudProfilesParts parts) : p(std::move(parts)) {
  TAppContext& c = p.context;
  const QString computer = installationComputerName(c.configList);
  // Tokens and leaderboard need both the cloud helper and the handlers; the rider profiles below
  // need only the helper.
  if (c.myCloudHelper && p.handlers) {
    tokens_ = std::make_unique<TPlatformTokenCloud>(*c.myCloudHelper, *p.handlers,
                                                    TPlatformTokenPorts{[this] { markConnectionsChanged(); }});
    // Passes the table interface's two calls on to the token cloud. It keeps a reference, so
    // tokens_ must live as long as the table is used.
    struct TCloudTokenTable : IPlatformTokenCloud {
      explicit TCloudTokenTable(TPlatformTokenCloud& cloud) : cloud(cloud) {}
      void writePlatformTokens(TRiderList& riders) override { cloud.writePlatformTokens(riders); }
      void readPlatformTokens(TRiderList& riders) override { cloud.readPlatformTokens(riders); }
      TPlatformTokenCloud& cloud;
    };
    tokenTable_ = std::make_unique<TCloudTokenTable>(*tokens_);
    TLeaderboardPorts lb;
    lb.riders = [&c] { return c.riderList.get(); };
    lb.knownEmail = [this] { return knownEmailAddress(toolEmailAddress(), p.context.riderList.get()); };
    lb.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
    lb.sendMail = &TLeaderboardCloud::sendResultMail;
    lb.saveTraining = p.saveTraining;
    leaderboard_ = std::make_unique<TLeaderboardCloud>(*c.myCloudHelper, *p.handlers, std::move(lb));
  }
  if (c.myCloudHelper) {
    TRiderCloudPorts rp;
    // Dereferences the list without a test, so cloud work on riders may start only when riderList
    // exists; afterStart() and the tab change check this first.
    rp.riders = [&c]() -> TRiderList& { return *c.riderList; };
    rp.connectionsChanged = [this] { markConnectionsChanged(); };
    // The default -1 equals no month from 1 to 12, so a configuration without the entry makes
    // afterStart() upload.
    rp.lastRiderWriteMonth = [&c] { return c.configList.getIntValue("LastRiderWriteMonth", -1); };
    rp.monthWritten = [this, &c](int month) {
      c.configList.storeIntValue("LastRiderWriteMonth", month);
      if (p.saveConfiguration) p.saveConfiguration();
    };
    rp.redrawRiders = [this] { redrawRiders(); };
    // Called with the query's result. The true stops showProfileSync() from querying again, which
    // would go round in circles when the cloud has no rows.
    rp.showProfileSync = [this](TRider* rider, const std::vector<TCloudRow>&) { showProfileSync(rider, true); };
    rp.syncUpdated = [this](const TCloudResult& r) {
      // The panel is made on first use, so a result may arrive when there is none.
      if (panel_) panel_->linksWritten(r.success, r.resultText);
    };
    rp.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
    rp.knownEmail = [this] { return knownEmailAddress(toolEmailAddress(), p.context.riderList.get()); };
    rp.computerName = computer;
    rp.hwInfo = "Linux [" + computer + "]";
    rp.versionNr = c.start.currentVersion();
    riders_ = std::make_unique<TRiderCloud>(*c.myCloudHelper, std::move(rp));
  }
  wireConnections();
}

TCloudProfilesWiring::~TCloudProfilesWiring() {
  p.pagePorts.sendMarkedRiders = {};
  p.connections.cloud().connect({}, {}, {});
  p.connections.showProfileSync = {};
}

QString TCloudProfilesWiring::toolEmailAddress() const {
  return p.context.configList.getStringValue("EmailAddress", "", false).trimmed();
}

void TCloudProfilesWiring::wireConnections() {
  TAppContext& c = p.context;
  p.connections.cloud().connect(
      [this, &c](TRiderList& riders) {
        // The list may have been read anew since the save began.
        if (tokens_ && c.riderList.get() == &riders) tokens_->writePlatformTokens(riders);
      },
      [this](const QString& dbID) {
        if (riders_) riders_->processDeleteRider(dbID);
      },
      [this](int rider) {
        // Any thread: the panels are read on the main thread.
        TMainThread::queue([this, rider] {
          // 0 means both panels, 1 or 2 a single one: with rider = 2, panel 0 is skipped because 2
          // != 1, and panel 1 is marked.
          for (int panel : {0, 1}) {
            if (rider != 0 && rider != panel + 1) continue;
            if (TRider* r = cloudPanelRider(p.connections, panel)) {
              // The mark is set under the shared rider lock, as riders are also used from other
              // threads. Nothing is sent here; sendMarkedRiders starts that.
              TRiderGuard guard(TRiderLock::mutex());
              r->sendRiderXML = true;
            }
          }
        });
      });
  p.pagePorts.sendMarkedRiders = [this] {
    // Every tab change leaves the Rider tab's panel: it closes as its button would.
    if (panel_ && panel_->isVisible()) panel_->btSyncCloseClick();
    if (riders_ && p.context.riderList) riders_->checkSendRiderXML();
  };
  p.ops.cloud.showProfileSync = [this](TRider* rider) { showProfileSync(rider, false); };
  p.connections.showProfileSync = [this](int panel) {
    showProfileSync(cloudPanelRider(p.connections, panel), false);
  };
  // An operation filled earlier is kept; this one only steps in when there is none.
  if (!p.ops.platforms.verifyEmailForPlatformTokens)
    p.ops.platforms.verifyEmailForPlatformTokens = [this] {
      if (tokens_ && p.context.riderList) tokens_->readPlatformTokens(*p.context.riderList);
    };
}

void TCloudProfilesWiring::afterStart() {
  TAppContext& c = p.context;
  // The configuration is read now: its "ComputerName" names the rows.
  const QString computer = installationComputerName(c.configList);
  if (riders_) riders_->setInstallation(computer, "Linux [" + computer + "]");
  if (!c.riderList) return;
  // Tokens are fetched only when the user has chosen to store them, and independently of the
  // profile sync below.
  if (tokens_ && c.configList.getBooleanValue("StoreTokens", false)) tokens_->readPlatformTokens(*c.riderList);
  if (!riders_) return;
  const int month = QDate::currentDate().month();
  riders_->syncRiderInfoAfterWriteEmail = toolEmailAddress();
  const bool sync = c.configList.getBooleanValue("SyncRiderInfo", false);
  // One upload per month: with 4 stored and May running, 4 != 5 sends the profiles and passes the
  // sync wish along. Later in May only the sync runs, if it is switched on.
  if (c.configList.getIntValue("LastRiderWriteMonth", -1) != month) {
    mlog::info("Need to refresh RiderInfo");
    // nullptr names no particular rider, unlike the panel's upload, which passes one.
    riders_->sendRiderXML(nullptr, sync);
  } else if (sync) {
    riders_->syncRiderInfo(toolEmailAddress());
  }
}

void TCloudProfilesWiring::markConnectionsChanged() {
  // Without a save object there is nothing to mark, and the call has no effect.
  if (TConnectionsSave* save = p.connections.save()) save->enableConnectionsSave();
}

void TCloudProfilesWiring::redrawRiders() {
  TConnectionsPage* page = p.connections.page();
  if (!page) return;
  for (int panel : {0, 1}) {
    TRider* rider = page->rider(panel);
    // Only riders flagged for an update are drawn again, so the other panel is left alone.
    if (rider && rider->updateDisplay) page->displayRider(rider, panel);
  }
}

void TCloudProfilesWiring::mailCode(TRider& rider) {
  // The same code goes into the mail and into the question, so the answer can be checked without
  // storing the code elsewhere.
  const QString code = TRiderCloud::drawVerificationCode();
  mlog::info("ModalResultObject (134a)");
  const QString failed =
      translation::get(2772, "Can't send the verification-email to synchronize the user-profile token in the "
                             "cloud:") +
      " " + rider.email;
  TRiderCloud::mailVerificationCode(rider.email, code, p.context.mailSettings.supportAddress, failed);
  // The question carries the rider and the code it expects; the code can
  // be typed whenever the mail arrives.
  const QString asked = translation::get(2771, "Please verify your email-address to synchronize the user-profile "
                                               "from the cloud. So we send you a verification-code per eMail to "
                                               "input there") +
                        " (" + rider.email + "):";
  // Yes and No carry the same code, so both answers arrive under 134. The question holds the
  // rider's address, not a copy.
  p.context.questions.showQuestion(asked, kProfileCodeQuestion, kProfileCodeQuestion, &rider, code);
}

void TCloudProfilesWiring::makePanel() {
  TAppContext& c = p.context;
  TGeometryAdapter& adapter = p.layout.adapter();
  QWidget* background = adapter.widget("rBackground");
  // Leaves panel_ empty, which showProfileSync() tests before it uses the panel.
  if (!background) {
    mlog::info("showProfileSync: no background to show the panel on");
    return;
  }
  TProfileSyncPorts sp;
  // riders_ needs no test in these callbacks: the panel is only made after showProfileSync() has
  // found it set.
  sp.updateLinks = [this](const std::vector<qint64>& ids, const QString& text) { riders_->updateLinks(ids, text); };
  sp.uploadProfile = [this](TRider& r) {
    // Set before the upload starts, so the address is already there when the write is done.
    riders_->syncRiderInfoAfterWriteEmail = toolEmailAddress();
    riders_->sendRiderXML(&r, false);
  };
  sp.saveConnections = [this] {
    // Marked as changed first, so that the save finds something to write.
    markConnectionsChanged();
    p.connections.saveConnections();
  };
  sp.anyRiderLinked = [&c] {
    // One linked rider is enough; the search stops at the first with a non-empty syncRider.
    for (const auto& r : *c.riderList)
      if (!r->syncRider.isEmpty()) return true;
    return false;
  };
  sp.syncRiderInfo = [&c] { return c.configList.getBooleanValue("SyncRiderInfo", false); };
  sp.setSyncRiderInfo = [this, &c](bool on) {
    c.configList.storeBooleanValue("SyncRiderInfo", on);
    if (p.saveConfiguration) p.saveConfiguration();
  };
  sp.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  sp.commit = [&layout = p.layout] { layout.commit(); };
  sp.extent = [&adapter](float logical) { return adapter.extent(logical); };
  sp.thisComputerName = installationComputerName(c.configList);
  panel_ = std::make_unique<TFProfileSync>(background, p.layout.store(), std::move(sp));
  adapter.bind("pProfileSync", panel_.get());
  // Binds the panel's direct children by object name so the layout can find them; unnamed and
  // deeper widgets are left out.
  for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->objectName().isEmpty()) adapter.bind(child->objectName(), child);
}

void TCloudProfilesWiring::showProfileSync(TRider* rider, bool afterQuery) {
  TAppContext& c = p.context;
  // A call without a rider means the first panel's; if that is empty too, nothing is shown.
  if (!rider) rider = cloudPanelRider(p.connections, 0);
  if (!rider || !riders_) return;
  const QString verifiedProgram =
      unscrambleFromHex(c.configList.getStringValue("verifiedEmailAddress", "", false), TPlatformTokenCloud::kTokenKey);
  // Either proof is enough: the rider's own stored address or the program's, unscrambled, must
  // equal the rider's current one. Changing the address therefore calls for a new check, and a
  // rider without one is never verified.
  const bool verified = !rider->email.isEmpty() &&
                        (unscrambleFromHex(rider->verifiedEmail, TPlatformTokenCloud::kTokenKey) == rider->email ||
                         verifiedProgram == rider->email);
  if (!verified) return mailCode(*rider);
  if (!afterQuery && !riders_->hasRows()) {
    // The wish and the rider are noted before the query starts, since this call ends here and the
    // panel opens from the result.
    riders_->doShowProfileSync = true;
    riders_->modalResultObject = rider;
    riders_->syncRiderInfoAfterWriteEmail = toolEmailAddress();
    // The program's address has priority; the rider's own is used only when that is empty.
    riders_->syncRiderInfo(toolEmailAddress().isEmpty() ? rider->email : toolEmailAddress());
    return;
  }
  if (!panel_) makePanel();
  if (!panel_) return;
  // The rows are filled in and the size is set before the panel is shown, so it does not appear
  // with old content or at the wrong size.
  panel_->translate(rider, true, riders_->rows());
  // On the window's background in place of the Rider tab.
  p.layout.rideScreen().displayBackground();
  p.layout.store().setVisible("pConnections", false);
  const TWindowScale& scale = p.layout.scale();
  panel_->myResizeTab(scale.getXHeight(), scale.getXWidth());
  panel_->showPanel(true);
  mlog::info("showProfileSync: done");
}
