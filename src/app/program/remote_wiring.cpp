/*
 * Connects the remote controller to the rest of the program through function ports: peer commands
 * go in to the ride, pages, questions and player, and a status snapshot goes out. The constructor
 * builds the controller before the widgets and hooks both into the preferences, the answers and
 * the deferred-action worker; afterStart then applies the stored settings. Profile events are
 * queued from their link threads to the main thread, while status lines leave on a sender thread.
 * The shared alive pointer lets callbacks that outlive the wiring notice that it is gone.
 */
#include "app/program/remote_wiring.h"

#include "app/history/training_selection.h"
#include "app/layout/main_layout.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/ride/view/ride_program.h"
#include "app/settings/preference_page.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"
#include "app/shell/startup_controller.h"
#include "app/shell/log_sender.h"
#include "foundation/config_list.h"
#include "foundation/email_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "media/play_list.h"
#include "media/player_controls.h"
#include "online/group/remote/remote_app_profile.h"
#include "online/group/remote/remote_link_start.h"
#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_manager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

// These names serve both to look a tab up and to compare it with the active panel, so they must
// match the page names exactly.
const char* remoteTabName(TRemoteTab tab) {
  switch (tab) {
    case TRemoteTab::player: return "tiPlayer";
    case TRemoteTab::training: return "tiTrainings";
    case TRemoteTab::gpx: return "tiGPX";
    case TRemoteTab::videoChat: return "tiVideoChat";
    case TRemoteTab::browser: return "tiBrowser";
  }
  return "";
}

// A missing root or label gives an empty text, so the status can be composed while parts of the
// window do not exist.
QString remoteLabelText(const QWidget* root, const QString& name) {
  const auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
  return label ? label->text() : QString();
}

// isVisible is also false when a parent is hidden, so a rider box on a page that is not showing
// counts as not shown.
bool remoteShown(const QWidget* root, const QString& name) {
  const auto* widget = root ? root->findChild<QWidget*>(name) : nullptr;
  return widget && widget->isVisible();
}

}  // namespace

TRemoteWiring::TRemoteWiring(TRemoteWiringParts parts) : p(parts) {
  // ports() runs while controller_ and widgets are still null. Its lambdas only capture this and
  // reach the two members when they are called.
  controller_ = std::make_unique<TRemoteController>(ports());
  // A negative port leaves the server's own default in place.
  if (p.webSocketPort >= 0) controller_->webSocketServer().setPort(quint16(p.webSocketPort));
  TMainLayout& layout = p.layout;
  widgets = std::make_unique<TRemoteWidgets>(p.window.findChild<QWidget*>("pWizard"),
                                             p.window.rootLayout(), layout.store(), layout.adapter(),
                                             [&layout] { layout.commit(); });
  widgets->onRemoteClick = [this] { controller_->btWizardRemoteClick(); };
  widgets->onHelpOpened = [this] { refreshRemoteHelp(); };
  widgets->onRefresh = [this] { refreshRemoteHelp(); };
  widgets->onSendLogs = [this] { sendRemoteLogs(); };
  // A new code is set in the controller, the configuration is saved, and the panel is drawn last
  // so that it shows the new code.
  widgets->onRenewCode = [this] {
    controller_->setAccessCode(TRemoteController::renewAccessCode(p.context.configList));
    p.context.shell.configSaveBits |= 1;
    p.startup.btConfigSaveClick();
    refreshRemoteHelp();
  };
  widgets->onRenewPassword = [this] {
    // The stored password is overwritten before installationPassword is asked for one. The result
    // also goes to the running manager, if there is one, so that manager and configuration agree.
    // The save follows whatever made says.
    p.context.configList.storeStringValue("RemotePassword", QString());
    bool made = false;
    const QString password = TRemoteLinkStart::installationPassword(p.context.configList, made);
    if (p.context.fmxManager) p.context.fmxManager->SetPassword(password);
    p.context.shell.configSaveBits |= 1;
    p.startup.btConfigSaveClick();
    refreshRemoteHelp();
  };
  // Yes to question 69: the start page's button switches the link.
  p.answers.ops().group.applyRemoteControlState = [this] {
    controller_->applyRemoteControlState(TRemoteSwitchSender::button);
  };
  p.preferences.setRemoteLink(
      [this] { return controller_->remoteOn(); },
      [this] { controller_->allowRemoteUnticked(); },
      [this](bool allowed, bool) {
        // Only the look changes here; the second argument is not used. From now on showLook
        // prefers this value to the stored one.
        allowedByBox = allowed;
        showLook();
      });
  // Row 11 of the deferred-action worker: the status line.
  p.toolTimer.worker().setRow(11, [this] { controller_->statusTick(); });
  // A peer that wants status lines gets each change within its second: the
  // line is composed on the clock, which must not rest between the change
  // and the next check.
  p.toolTimer.keepAwakeWhile([target = alive] {
    return *target && (*target)->controller_->statusGate().sendRemoteInfo;
  });
  // The application profile is made by the first activation.
  p.context.prepareAppProfile = [this](TTetheringAppProfile& profile) { hookAppProfile(profile); };
  // Draws the button once before the configuration has been applied; afterStart draws it again.
  showLook();
}

// The alive pointer is cleared first, so that events already queued for the main thread do
// nothing. The sender is waited for because its job holds a raw profile pointer. The callbacks
// that capture this are then emptied, and the server is stopped while the controller still exists.
TRemoteWiring::~TRemoteWiring() {
  *alive = nullptr;
  p.context.prepareAppProfile = {};
  profileSender.waitFor();
  p.answers.ops().group.applyRemoteControlState = {};
  p.preferences.setRemoteLink({}, {}, {});
  p.toolTimer.worker().setRow(11, {});
  controller_->webSocketServer().deactivate();
}

void TRemoteWiring::afterStart() {
  // The installation's access code, once the configuration is read.
  bool changed = false;
  // changed reports whether the configuration now differs, and only then is it saved.
  controller_->setAccessCode(TRemoteController::accessCode(p.context.configList, changed));
  if (changed) {
    p.context.shell.configSaveBits |= 1;
    p.startup.btConfigSaveClick();
  }
  const TConfigList& config = p.context.configList;
  // Phone mode does not ask AllowRemote; RemoteOn alone decides. Elsewhere AllowRemote counts as
  // true until it is stored.
  const bool allowed = p.context.view.phoneMode ? config.getBooleanValue("RemoteOn", false)
                                                : config.getBooleanValue("AllowRemote", true);
  // Both values must be true. With AllowRemote false and RemoteOn true the link starts switched
  // off, while the same settings in phone mode start it switched on.
  controller_->setRemoteOn(allowed && config.getBooleanValue("RemoteOn", false));

  // The state must be set before it is applied. The sender none tells this start apart from a
  // press of the button, which passes TRemoteSwitchSender::button.
  controller_->applyRemoteControlState(TRemoteSwitchSender::none);
  showLook();
}

TRemotePorts TRemoteWiring::ports() {
  TRemotePorts r;
  r.commands = commandPorts();
  r.statusState = [this] { return statusState(); };
  r.managerEnabled = [this] { return p.context.fmxManager && p.context.fmxManager->Enabled(); };
  // The returned text is the error, and empty means success. Without a manager, switching off
  // succeeds and switching on fails.
  r.setManagerEnabled = [this](bool on) -> QString {
    TTetheringManager* manager = p.context.fmxManager.get();
    if (!manager) return on ? QStringLiteral("no tethering manager") : QString();
    manager->SetEnabled(on);
    // SetEnabled returns nothing that is used here, so the manager is asked afterwards whether it
    // really came on.
    if (on && !manager->Enabled()) return QStringLiteral("no adapter can listen");
    return QString();
  };
  r.sendToRemoteProfiles = [this](const QString& line) { return sendToRemoteProfiles(line); };
  // The value is stored and the save bit set before the save is triggered, so that the save finds
  // both.
  r.storeRemoteOn = [this](bool on) {
    p.context.configList.storeBooleanValue("RemoteOn", on);
    p.context.shell.configSaveBits |= 1;
    p.startup.btConfigSaveClick();
  };
  r.showQuestion = [this](const QString& text, int yes, int no) {
    p.context.questions.showQuestion(text, yes, no);
  };
  r.showInformation = [this](const QString& text) {
    p.context.questions.showInfo(text, TInfoType::information);
  };
  r.localIp = [] {
    const QString ip = TStringUtils::getLocalIPAddress();
    // The loopback address is of no use to another device, so it is reported as no address.
    return ip == QLatin1String("127.0.0.1") ? QString() : ip;
  };
  r.logStarted = [this] {
    TRemoteLinkStart::logStarted({p.context.start.currentVersion(), p.context.folders.windowsStore,
                                  p.context.view.phoneMode});
  };
  r.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  // The controller is made before the widgets and may report a change in between; without the test
  // showLook would use a null pointer.
  r.changed = [this] {
    if (widgets) showLook();
  };
  return r;
}

TRemoteCommandPorts TRemoteWiring::commandPorts() {
  TRemoteCommandPorts c;
  c.remoteWatt = [this](const QString& value, bool forRider1) {
    p.ride.changes().manual().processRemoteWatt(value, forRider1);
  };
  // The answer comes from two places: the step and jump buttons from the ward controls, and play,
  // pause and stop from the ride's button state. A value outside the enum counts as disabled.
  c.playEnabled = [this](TRemotePlay button) {
    const TRideButtons& b = p.ride.state().buttons;
    const TWardButtons& w = p.ride.changes().controls().ward;
    switch (button) {
      case TRemotePlay::stepForward: return w.stepForward;
      case TRemotePlay::stepBackward: return w.stepBackward;
      case TRemotePlay::forward: return w.forward;
      case TRemotePlay::backward: return w.backward;
      case TRemotePlay::play: return b.playEnabled;
      case TRemotePlay::pause: return b.pauseEnabled;
      case TRemotePlay::stop: return b.stopEnabled;
    }
    return false;
  };
  // Jumps are called directly with the name of the button they stand for. Play, pause and stop go
  // through the row's callbacks, and an empty callback makes the press do nothing. The press does
  // not ask playEnabled itself.
  c.press = [this](TRemotePlay button) {
    TRideJumps& jumps = p.ride.changes().jumps();
    TRidePlayRow& row = p.ride.row();
    switch (button) {
      case TRemotePlay::stepForward: jumps.stepForward("btStepForward"); break;
      case TRemotePlay::stepBackward: jumps.stepBackward("btStepBackward"); break;
      case TRemotePlay::forward: jumps.jumpForward("btForward"); break;
      case TRemotePlay::backward: jumps.jumpBackward("btBackward"); break;
      case TRemotePlay::play: if (row.onPlay) row.onPlay(); break;
      case TRemotePlay::pause: if (row.onPause) row.onPause(); break;
      case TRemotePlay::stop: if (row.onStop) row.onStop(); break;
    }
  };
  c.tabVisible = [this](TRemoteTab tab) {
    return p.pages.tabItemVisible(remoteTabName(tab));
  };
  // A tab can be visible without being the active panel, so the two are asked separately.
  c.tabActive = [this](TRemoteTab tab) {
    return p.pages.getActivePanel() == QLatin1String(remoteTabName(tab));
  };
  c.selectTab = [this](TRemoteTab tab) { p.pages.showPanel(remoteTabName(tab)); };
  c.fullScreen = [this] { return p.layout.screenViews().viewFlags().inFullscreenMode; };
  c.setFullScreen = [this](bool on) { p.pages.displayFullScreen(on); };
  c.speaker = [this](const QString& argument) { p.player.remoteSpeaker(argument); };
  // Any answer other than yes or no presses OK.
  c.answer = [this](TRemoteAnswer answer) {
    TQuestionPanel& q = p.context.questions;
    if (answer == TRemoteAnswer::yes) q.btQuestionYesClick();
    else if (answer == TRemoteAnswer::no) q.btQuestionNoClick();
    else q.btQuestionOKClick();
    // The click can change which question is on display, so a fresh status is requested after it
    // and not before.
    controller_->statusSoon();
  };
  // Riders count from 1 in the commands and from 0 in the selection: rider 2 is checked when
  // selection->checked is 1. Without a training tab no rider is checked.
  c.riderChecked = [this](int rider) {
    TTrainingSelection* selection = p.selection ? p.selection() : nullptr;
    return selection && int(selection->checked) == rider - 1;
  };
  // The same shift applies here, so rider 1 clicks entry 0. The request is dropped while there is
  // no selection.
  c.selectRider = [this](int rider) {
    if (TTrainingSelection* selection = p.selection ? p.selection() : nullptr)
      selection->rbTrainingRiderClick(rider - 1);
  };
  return c;
}

// Builds a fresh snapshot from the ride, the widgets and the pages on each call. It reads widgets,
// so it belongs on the main thread.
TRemoteStatusState TRemoteWiring::statusState() {
  TRemoteStatusState s;
  s.language = p.languageBox ? p.languageBox->currentText() : QString();
  const TQuestionPanel& q = p.context.questions;
  s.questionVisible = q.display() != TQuestionPanel::TDisplay::hidden;
  if (s.questionVisible) {
    // The order of these values must follow the fields of s.question: visibility, captions and
    // styles, each as yes, OK, no. Only the style of the No button varies, grey or lila.
    const TQuestionLayout& l = q.layoutOnDisplay();
    s.question = {l.yesVisible,
                  l.okVisible,
                  l.noVisible,
                  l.yesCaption,
                  l.okCaption,
                  l.noCaption,
                  QStringLiteral("ButtonCStyle_Pink"),
                  QStringLiteral("ButtonCStyle_Yellow"),
                  l.noStyle == TNoButtonStyle::grey ? QStringLiteral("ButtonCStyle_Grey")
                                                    : QStringLiteral("ButtonCStyle_Lila")};
    // While a question shows, the snapshot ends here with the language and the question. Ride,
    // rider and tab fields keep their defaults.
    return s;
  }
  const TRideButtons& b = p.ride.state().buttons;
  const TWardButtons& w = p.ride.changes().controls().ward;
  // The order is positional and mixes both sources: the two backward buttons, play, pause, the two
  // forward buttons, then stop.
  s.buttons = {w.stepBackward, w.backward, b.playEnabled, b.pauseEnabled,
               w.forward,      w.stepForward, b.stopEnabled};
  // 0 counts here as well, not just the values 1 and 2 that stand for a rider.
  s.routeDrives = p.ride.state().useOfGPXData >= 0;
  const QWidget* root = p.window.rootLayout();
  for (int i = 0; i < 2; ++i) {
    // Widget names count from 1 and the arrays from 0, so i = 0 reads "lRider1Name" and fills
    // s.riders[0].
    const QString n = QString::number(i + 1);
    TRemoteRiderStatus& r = s.riders[size_t(i)];
    r.shown = remoteShown(root, "pRider" + n) || remoteShown(root, "rRider" + n);
    // A rider who is not shown keeps default values in all other fields.
    if (!r.shown) continue;
    const TRider* rider = p.ride.profileOf(i);
    // The profile's name goes first; the label on the screen stands in when no profile is loaded.
    r.name = rider ? rider->name : remoteLabelText(root, "lRider" + n + "Name");
    r.lapValue = remoteLabelText(root, "lRider" + n + "Value1Lap");
    r.typeText = remoteLabelText(root, "lRider" + n + "Type1");
    r.info = remoteLabelText(root, "lRider" + n + "Info1");
    r.virtShift = p.ride.state().riders[size_t(i)].virtShift;
    // The gear is asked for only with virtual shifting on, and 0 is reported when the devices have
    // none.
    if (r.virtShift) r.virtGear = p.ride.devices().virtualGear(i).value_or(0);
    r.hasProfile = rider != nullptr;
    r.forceSIM = p.ride.state().riders[size_t(i)].forceSIMMode;
    r.wattAdjust = rider && rider->wattAdjustMode;
    r.quickMinusCaption = remoteLabelText(root, "btQuickMinus25");
    // The caption may sit on a label or on a button. remoteLabelText finds labels only, so a
    // button of that name is looked up separately and its text wins. The name holds no rider
    // number, so both riders get the same caption.
    if (const auto* quick = root ? root->findChild<QAbstractButton*>("btQuickMinus25") : nullptr)
      r.quickMinusCaption = quick->text();
  }
  const auto tab = [this](const char* name, bool& visible, bool& active) {
    visible = p.pages.tabItemVisible(name);
    active = p.pages.getActivePanel() == QLatin1String(name);
  };
  tab("tiPlayer", s.playerVisible, s.playerActive);
  tab("tiGPX", s.gpxVisible, s.gpxActive);
  tab("tiTrainings", s.trainingVisible, s.trainingActive);
  tab("tiBrowser", s.browserVisible, s.browserActive);
  tab("tiVideoChat", s.videoChatVisible, s.videoChatActive);
  s.volume = p.player.lastVolume;
  s.playlistEntries = p.playList.count();
  // The first line edit found below the browser page is taken as the address. Without the page or
  // the edit the address keeps its default.
  if (const QWidget* browser = p.window.page("tiBrowser"))
    if (const auto* address = browser->findChild<QLineEdit*>()) s.browserAddress = address->text();
  return s;
}

// Combines the permission, the controller's state and the link's button data into one look. It
// uses widgets unchecked, so it may run only after they are made.
void TRemoteWiring::showLook() {
  const TRemoteLinkSwitch& link = controller_->linkState();
  const TConfigList& config = p.context.configList;
  TRemoteStartLook look;
  // Phone mode is allowed regardless of the setting. Otherwise the box's last state wins over the
  // stored one: with true stored and the box just unticked, the look is already not allowed.
  look.allowed = p.context.view.phoneMode ||
                 allowedByBox.value_or(config.getBooleanValue("AllowRemote", true));
  look.on = controller_->remoteOn();
  look.bitmap = link.buttonBitmap;
  look.hint = link.buttonHint;
  look.ip = link.ipLabel;
  widgets->showStart(look);
}

// Without a manager the list stays empty and remoteIpInfo is still called with it.
QString TRemoteWiring::ipInfo() const {
  std::vector<std::pair<QString, QString>> adapters;
  if (TTetheringManager* manager = p.context.fmxManager.get())
    for (const TTetheringAdapter* adapter : manager->Adapters())
      adapters.emplace_back(adapter->AdapterConnectionString(), adapter->RemoteAdapterConnectionString());
  return remoteIpInfo(adapters);
}

// Runs when the help panel opens, on its refresh and after either renewal, so each of these ends
// with the current code, password and link state on the panel.
void TRemoteWiring::refreshRemoteHelp() {
  TRemoteHelpLook look;
  look.newLogLines = mlog::takeRemoteMemoLines();
  look.time = QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss");
  look.ipInfo = ipInfo();
  look.accessCode = controller_->accessCode();
  look.password = TRemoteLinkStart::storedPassword(p.context.configList);
  const TRemoteController::TStateLine send = controller_->sendState();
  const TRemoteController::TStateLine receive = controller_->receiveState();
  look.sendIcon = send.icon;
  look.sendText = send.text;
  look.receiveIcon = receive.icon;
  look.receiveText = receive.text;
  widgets->showHelp(look);
}

// Logs the link's state, zips the log files and mails the archive, in that order. The captions of
// the widgets follow the steps.
void TRemoteWiring::sendRemoteLogs() {
  mlog::remoteInfo(ipInfo() + " [" + TStringUtils::getLocalIPAddress() + "]");
  const TRemoteLinkSwitch& link = controller_->linkState();
  const TRemoteController& c = *controller_;
  const auto time = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("dd.MM.yyyy HH:mm:ss"); };
  if (!link.remoteConnectionStarted) {
    mlog::remoteInfo("Connection not started");
  } else {
    // A time of 0 or less means that nothing has been sent yet, so it is tested before the result
    // of the last send. With a positive time, remoteLastSendedOK chooses between the OK line and
    // the one with the error text.
    if (c.remoteLastSended <= 0) mlog::remoteInfo("Send: Connection not started");
    else if (c.remoteLastSendedOK) mlog::remoteInfo("OK: Last send: " + time(c.remoteLastSended));
    else mlog::remoteInfo("KO: Send not possible: " + time(c.remoteLastSended) + " " + c.remoteLastSendedError);
    mlog::remoteInfo(c.remoteLastReceived() > 0 ? "OK: Last received: " + time(c.remoteLastReceived())
                                                 : QStringLiteral("KO: Nothing received"));
  }
  mlog::remoteInfo("Start to send mail");
  widgets->setLogsBusy(true, translation::get(2710, "Zip logfiles"));
  // The files are searched in the folder of the current log file, and both searches are given the
  // same list.
  const QString logs = QFileInfo(mlog::filename()).path();
  TFileInfoListLog found;
  mlog::getFileList(found, logs, "20*_SpindoraRemoteBase.log", true);
  mlog::getFileList(found, logs, "bugreport.txt", true);
  QStringList files;
  for (const auto& file : found) files << file->getFilename();
  const QString archive = p.context.folders.appPathRef + "LogFiles.zip";
  const bool zipped = TLogSender::zipFiles(archive, files);
  mlog::remoteInfo(zipped ? QStringLiteral("Zipped files") : QStringLiteral("Zip of the remote logs failed"));
  widgets->setLogsBusy(true, translation::get(2711, "Send logfiles"));
  mlog::remoteInfo("Try to send Remote-Mail");
  // The first rider's profile supplies the last argument of the mail; without a profile it is an
  // empty string.
  TRider* active = p.ride.profileOf(0);
  TEMailUtils::sendEmail(
      p.context.mailSettings.supportAddress,
      "SpindoraBaseRemote-Log-Files from " + TStringUtils::getComputerName() + " " +
          p.context.start.currentVersion(),
      "Log-Files", archive, false, true,
      translation::get(2642, "Remote log files send, please also send this in the SpindoraRemote app, "
                             "so that we can keep both log files against each other."),
      translation::get(2643, "Error during send of Remote-Logfiles."), 0, 0,
      active ? active->email : QString());
  // The busy state set before zipping must be cleared here, after the mail call has returned.
  widgets->setLogsBusy(false, translation::get(2711, "Send logfiles"));
}

// Runs when the profile is made, through prepareAppProfile. The handlers hold copies of alive and
// not this, because the profile can call them after the wiring is gone.
void TRemoteWiring::hookAppProfile(TTetheringAppProfile& appProfile) {
  TTetheringAppProfile* profile = &appProfile;
  // The profile's events come on its links' threads; the wiring acts on the
  // main thread, in arrival order.
  std::shared_ptr<TRemoteWiring*> target = alive;
  profile->OnResourceReceived = [target](TTetheringAppProfile*, const TRemoteResource& resource) {
    // The text is taken out of the resource on the link's thread, so only a string and the shared
    // pointer cross to the main thread. The pointer is looked into there, on the thread that also
    // clears it.
    const QString line = resource.Value.AsString();
    TMainThread::queue([target, line] {
      if (*target) (*target)->controller_->remoteReceived(line);
    });
  };
  // Serves both connect and disconnect. It asks the sender for its current list instead of
  // counting events, so remoteLeft tells whether at least one remote app is in that list at this
  // moment. The changed profile itself is used only for the log.
  const auto recount = [target](TTetheringProfile* sender, const TTetheringProfileInfo& info, bool connect) {
    const TTetheringProfileInfoList known = sender->GetConnectedProfiles();
    bool remoteLeft = false;
    for (const TTetheringProfileInfo& p : known) remoteLeft = remoteLeft || remoteprofile::isRemoteApp(p);
    mlog::remoteInfo(QString(connect ? "Connect" : "Disconnect") + " remote profile (" +
                     QString::number(known.size()) + ")");
    if (!connect)
      mlog::remoteInfo(remoteprofile::isRemoteApp(info)
                           ? "Disconnect remote profile: found " + remoteprofile::kRemoteProfileText
                           : "Disconnect remote profile: other " + info.ProfileText);
    TMainThread::queue([target, connect, remoteLeft] {
      if (*target) (*target)->remoteProfilesChanged(connect, remoteLeft);
    });
  };
  profile->OnAfterConnectProfile = [recount](TTetheringProfile* sender, const TTetheringProfileInfo& info) {
    recount(sender, info, true);
  };
  profile->OnDisconnect = [recount](TTetheringProfile* sender, const TTetheringProfileInfo& info) {
    recount(sender, info, false);
  };
}

// A connect without a remote app in the list is ignored. A disconnect is passed on in either case,
// and remoteKnown tells the controller whether a remote app is still there: with two connected and
// one leaving, it should stay true.
void TRemoteWiring::remoteProfilesChanged(bool connect, bool remoteKnown) {
  if (connect && remoteKnown) controller_->remoteProfileConnected();
  else if (!connect) controller_->remoteProfileDisconnected(remoteKnown);
}

// True means that the line was handed to the sender thread, not that it arrived. False means that
// there is no profile or that no remote app is connected.
bool TRemoteWiring::sendToRemoteProfiles(const QString& line) {
  TTetheringAppProfile* profile = p.context.fmxAppProfile.get();
  if (!profile) return false;
  TTetheringProfileInfoList targets;
  for (const TTetheringProfileInfo& info : profile->GetConnectedProfiles())
    if (remoteprofile::isRemoteApp(info)) targets << info;
  if (targets.isEmpty()) return false;
  // The reply of each profile is awaited off the main thread.
  profileSender.start([profile, targets, line] {
    for (const TTetheringProfileInfo& info : targets) {
      // Each target has its own try, so a failed send is logged and the remaining profiles still
      // get the line.
      try {
        profile->SendString(info, remoteprofile::kStatusDescription, line);
      } catch (const std::exception& e) {
        mlog::remoteInfo("Error during send remote update: " + QString::fromUtf8(e.what()));
      }
    }
  });
  return true;
}
