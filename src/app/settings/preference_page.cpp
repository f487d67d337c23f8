/*
 * Keeps the ticks, choices, row positions and hints of the settings page as plain state and
 * carries their effects out through callbacks in ports, which may be unset. load fills the state
 * from the configuration and runs the start-up handlers; storeKeys writes it back with the same
 * defaults. User input enters through userClick and choose, program changes through setTick. A box
 * bound to a click runs its handler while the old tick still stands, a box bound to a change after
 * the new one is set. The sender flag stands for a user's action, and mark ignores calls without
 * it.
 */
#include "app/settings/preference_page.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <algorithm>

namespace {

// These names are keys of the state map as well as entries of boxes(). They are compared and
// looked up in several handlers, and a misspelt key in state[...] would silently add a new box
// instead of failing.
const QString kFullMode = QStringLiteral("cbWizardActiveAllFunctionalities");
const QString kOverlay = QStringLiteral("cbConfigVideoFullscreenWithOverlay");
const QString kAutoPause = QStringLiteral("cbConfigDeactivateNewAutoPause");

// The four digits after the first "(" of a logging item ("full logging (2121)").
QString loggingDigits(const QString& item) {
  // In "full logging (2121)" the bracket is at position 13, so the four characters from 14 on give
  // 2121. An item without a bracket gives an empty string, which digit() reads as zeros.
  const int open = item.indexOf('(');
  return open < 0 ? QString() : item.mid(open + 1, 4);
}

// A position past the end or a character that is no digit counts as 0, so callers can ask for all
// four places of a short text. The position must not be negative.
int digit(const QString& digits, int at) {
  return at < digits.size() && digits[at].isDigit() ? digits[at].digitValue() : 0;
}

// The stored name of a video player item.
QString videoPlayerValue(int index) {
  // Index -1 (nothing chosen) ends at Standard+ too. The order has to match videoPlayerItems and
  // videoPlayerIndex, or a stored player would come back as another one.
  switch (index) {
    case 1: return QStringLiteral("Standard-");
    case 2: return QStringLiteral("OpenGL");
    case 3: return QStringLiteral("SDL");
    default: return QStringLiteral("Standard+");
  }
}

// The inverse of videoPlayerValue; an unknown stored name falls back to index 0, Standard+.
int videoPlayerIndex(const QString& value) {
  if (value == "Standard-") return 1;
  if (value == "OpenGL") return 2;
  if (value == "SDL") return 3;
  return 0;
}

// Callers pass write as "differs from the default", so a missing key means the default that load
// passes when it reads. Changing a default in load therefore needs the matching condition in
// storeKeys changed as well.
void storeOrDelete(TConfigList& config, const QString& key, bool write, const QString& value) {
  if (write) config.storeStringValue(key, value);
  else config.deleteValue(key);
}

QString boolText(bool value) { return TStringUtils::BoolToStr(value); }

}  // namespace

const std::vector<TBoxDef>& TPreferencePage::boxes() {
  using E = TBoxEvent;
  // Built at the first call and kept for the whole run, so the returned reference stays valid. It
  // uses the QString constants above, so a first call must not come from another source's static
  // initialisers, which may run before them. The event column decides whether userClick takes the
  // click or the change path, and setTick runs handlers for change entries only.
  static const std::vector<TBoxDef> table = {
      {"cbConfigAllowRemote", "Allow Remote Control", 1606, true, E::change, 7408},
      {"cbConfigAskForStop", "Ask for stop", 1669, true, E::click, 7442},
      {"cbConfigAutomatedSendLogs", "automated send logs in error case", 1153, true, E::change, 7207},
      {"cbConfigDeactivateLogging", "deactivate Logging", 1654, true, E::change, 7439},
      {"cbConfigDisablePreBLESearch", "disable Pre BLE-Search", 1607, true, E::change, 7409},
      {"cbConfigDisplayMediaInfo", "Display Media Info", 1124, true, E::change, 7179},
      {"cbConfigDownloadInThread", "download in own thread", 1272, true, E::change, 7211},
      {"cbConfigPhoneMode", "Smartphone Mode", 1122, false, E::change, 7177},
      {"cbConfigSlowHardware", " slow hardware", 0, false, E::change, 7208},
      {"cbConfigVideoBlockMode", "Video-Blocking-Mode", 1670, true, E::click, 7443},
      {"cbConfigTcxByMail", "TCX by mail", 1604, true, E::click, 7457},
      {"cbConfigVideoHardwareAccelerated", "Video HW Accelerated", 1671, true, E::click, 7444},
      {kFullMode, "Active special functionalities", 0, false, E::change, 0},
      {"cbConfigActivateFullScreen", "Activate Fullscreen", 1717, true, E::click, 7452},
      {"cbConfigShowVideos", "Show Videos", 1601, true, E::click, 7455},
      {"cbConfigShowEditor", "Show Editor", 1602, true, E::click, 7456},
      {"cbConfigShowAllControls", "Show all controls", 1603, true, E::click, 7453},
      {"cbConfigDisableEditorHeight", "disable Editor Height-Adjustment", 1711, true, E::change,
       7451},
      {"cbConfigSplitToDown", "Split to down", 1709, true, E::click, 7449},
      {"cbConfigStoreTokens", "Store platform token", 1710, true, E::click, 7450},
      {"cbConfigShowTime", "Show Time", 1721, true, E::click, 7459},
      {kOverlay, "Video-Fullscreen with Overlay", 1725, true, E::click, 7460},
      {"cbConfigOSFullscreen", "Video-Fullscreen->OS-Fullscreen", 1729, true, E::click, 7462},
      {"cbConfigVideoH265", "Video in H.265-HEVC-Quality", 1731, true, E::click, 7463},
      {"cbConfigSmallUpdates", "get quality improvement updates", 1756, true, E::click, 7478},
      {"cbConfigUseFFMPEGAudioPlayer", " FFMPEG-mp3-Player", 0, false, E::click, 0},
      {"cbConfigTrainingDisplay", "new Training Line Display", 1784, true, E::click, 7503},
      {kAutoPause, " Deactivate new Auto-Pause", 1797, true, E::click, 0},
      {"cbConfigLessButtonOnStartPage", "Less buttons on Start-Page", 1799, true, E::click, 0},
      {"cbConfigUseVulkan", "use Vulkan Graphic Engine", 1805, true, E::change, 7508},
      {"cbConfigShowCompressedView", "Show compressed view", 1815, true, E::click, 7510},
  };
  return table;
}

const QStringList& TPreferencePage::loggingItems() {
  // The digits in brackets are data, not just text: load finds the item by searching for the
  // configured digits, and loggingDigits cuts them out again. Index 0 is the default, for which
  // startLoggingConfig reports nothing.
  static const QStringList items = {"default logging (1010)", "no logging (0000)",
                                    "rider logging (1020)",   "display logging (2020)",
                                    "more logging (2120)",    "full logging (2121)",
                                    "extreme logging (2222)"};
  return items;
}

const QStringList& TPreferencePage::videoCheckItems() {
  // From index 1 on an item is stored as it stands and split at the slash into the first and the
  // next step, so these texts must not be translated. Index 0 stands for the default steps and is
  // not stored.
  static const QStringList items = {"video speed check (def)", "30/30", "10/10", "15/15", "20/20",
                                    "10/20", "10/30", "5/10", "5/20", "5/30"};
  return items;
}

const QStringList& TPreferencePage::videoPlayerItems() {
  // The two Standard players must stay in front: load cuts the list to the first two when OpenGL
  // and SDL are not allowed, and takes an index below 2 as able to show the overlay.
  static const QStringList items = {"Standard-Video-Player (+ Interpolation)*",
                                    "Standard-Video-Player (- Interpolation)", "OpenGL", "SDL"};
  return items;
}

// Inside this body the name ports means the parameter, which has been moved from; code added here
// has to use this->ports.
TPreferencePage::TPreferencePage(TPreferencePorts ports) : ports(std::move(ports)) {
  // The lookup alone creates the entry with its default state, so box() finds every name of the
  // table even before load.
  for (const TBoxDef& def : boxes()) state[def.name];
  choices["cbConfigLogging"].items = loggingItems();
  choices["cbConfigUnits"].items = {"metrisch (km/kg)", "imperial (mi/pd)"};
  choices["cbConfigVideoChecks"].items = videoCheckItems();
  choices["cbConfigVideoPlayer"].items = videoPlayerItems();
  choices["cbConfigBLEWait"].items = {"0", "1", "2", "3", "4", "5"};
}

bool TPreferencePage::tick(const QString& box) const {
  // A lookup with find, since operator[] would add an entry for an unknown name; such a name
  // counts as unticked.
  const auto found = state.find(box);
  return found != state.end() && found->second.tick;
}

const TBoxState& TPreferencePage::box(const QString& name) const {
  // Unknown names share one default state that lives as long as the program, so a reference can be
  // returned in every case.
  static const TBoxState none;
  const auto found = state.find(name);
  return found == state.end() ? none : found->second;
}

const TChoiceState& TPreferencePage::choice(const QString& name) const {
  static const TChoiceState none;
  const auto found = choices.find(name);
  return found == choices.end() ? none : found->second;
}

void TPreferencePage::notify() {
  if (changed) changed();
}

// Bit 2 comes from the two logging handlers, bit 1 from the others. While userClick runs a click
// handler the bits are only gathered, because the box still has its old tick; otherwise they go
// out at once.
void TPreferencePage::mark(int bit, bool sender) {
  if (!sender) return;
  if (inClick_) {
    clickMarks_ |= bit;
    return;
  }
  if (ports.configSaveEnabled) ports.configSaveEnabled(bit);
}

// ---- start -------------------------------------------------------------------------------

void TPreferencePage::load(const TConfigList& c, const TPreferenceStart& start) {
  // Read before everything else, because it picks the key of the remote tick and is the default of
  // ShowCompressedView below.
  isPhoneMode = c.getBooleanValue("PhoneMode", start.phoneDevice);
  const auto set = [this](const QString& box, bool tick) { state[box].tick = tick; };
  set("cbConfigAllowRemote", isPhoneMode ? c.getBooleanValue("RemoteOn", false)
                                         : c.getBooleanValue("AllowRemote", true));
  // Only the value 2 means that no question is asked; 0 and any other number leave the box ticked.
  askForStop = c.getIntValue("AskForStop", 0);
  set("cbConfigAskForStop", askForStop != 2);
  set("cbConfigAutomatedSendLogs", c.getBooleanValue("AutomatedSendLogs", true));
  // The box is hidden but keeps its tick, which storeKeys still writes.
  state["cbConfigAutomatedSendLogs"].visible = false;
  set("cbConfigDeactivateLogging", start.deactivateLogging);
  set("cbConfigDisablePreBLESearch", c.getBooleanValue("DisablePreBLESearch", false));
  set("cbConfigDisplayMediaInfo", c.getBooleanValue("DisplayMediaInfo", true));
  set("cbConfigDownloadInThread", c.getBooleanValue("DownloadInThread", true));
  set("cbConfigPhoneMode", isPhoneMode);
  set("cbConfigSlowHardware", c.getBooleanValue("SlowHardware", false));
  // The media center may be null or not exist; then the blocking box starts unticked and the
  // player list is not shortened.
  IMediaCenterSettings* media = ports.mediaCenter;
  const bool mediaExists = media && media->exists();
  set("cbConfigVideoBlockMode", mediaExists && media->openMovieBlock());
  set("cbConfigTcxByMail", c.getBooleanValue("TCXByMail", false));
  set("cbConfigVideoHardwareAccelerated", c.getBooleanValue("VideoHardwareAccelerated", true));
  set(kFullMode, c.getBooleanValue("ActiveAllFunctionalities2", false));
  set("cbConfigActivateFullScreen", c.getBooleanValue("FullScreen", false));
  set("cbConfigShowVideos", c.getBooleanValue("ShowVideos2", true));
  set("cbConfigShowEditor", c.getBooleanValue("ShowEditor2", true));
  set("cbConfigShowAllControls", c.getBooleanValue("ShowAllControls", true));
  set("cbConfigDisableEditorHeight", c.getBooleanValue("DisableEditorHeight", false));
  set("cbConfigSplitToDown", c.getBooleanValue("SplitToDown", false));
  set("cbConfigStoreTokens", c.getBooleanValue("StoreTokens", false));
  set("cbConfigShowTime", c.getBooleanValue("ShowTime", false));
  set("cbConfigOSFullscreen", c.getBooleanValue("OSFullScreen", false));
  set("cbConfigVideoH265", c.getBooleanValue("VideoH265", true));
  set("cbConfigSmallUpdates", c.getBooleanValue("SmallUpdates", true));
  set("cbConfigUseFFMPEGAudioPlayer", c.getBooleanValue("FFMPEGAudioPlayer", false));
  set("cbConfigTrainingDisplay", c.getBooleanValue("TrainingDisplay", true));
  trainingLineImprovement = tick("cbConfigTrainingDisplay");
  set(kAutoPause, c.getBooleanValue("DeactivateNewAutoPause", false));
  set("cbConfigLessButtonOnStartPage", c.getBooleanValue("StartPageLessButtons", true));
  set("cbConfigShowCompressedView", c.getBooleanValue("ShowCompressedView", isPhoneMode));
  // The entry of the program cleared the engine's switch; a stored choice
  // sets it again.
  defaultUseVulkan = start.vulkanSwitch;
  // The key is present only if the choice differed from the start switch when it was stored, so
  // its mere presence is tested before its value is read.
  if (!c.getStringValue("UseVulkan", QString(), false).isEmpty()) {
    useVulkan = c.getBooleanValue("UseVulkan", defaultUseVulkan);
    mlog::info("SKIA: Use Vulkan=" + boolText(useVulkan));
  } else {
    useVulkan = defaultUseVulkan;
    mlog::info("SKIA: Use Standard Graphic Engine (Vulkan: " + boolText(useVulkan) + ")");
  }
  set("cbConfigUseVulkan", useVulkan);

  // The choices, without their change handlers.
  TChoiceState& logging = choices["cbConfigLogging"];
  // The first item containing the configured digits wins, for example 2120 gives index 4. Without
  // a match the index stays -1, and cbConfigLoggingChange then leaves the logging as it is.
  logging.index = -1;
  for (int i = 0; i < logging.items.size(); ++i)
    if (logging.items[i].contains(start.loggingConfig)) {
      logging.index = i;
      break;
    }
  const int units = c.getIntValue("Units", 0);
  choices["cbConfigUnits"].index = units == 1 ? 1 : 0;
  metricSystem = units != 1;
  TChoiceState& checks = choices["cbConfigVideoChecks"];
  const QString speedCheck = c.getStringValue("VideoSpeedCheck", QString(), false);
  // A stored text that is no longer in the list gives -1. The default steps set next then stay in
  // force, and storeKeys deletes the key.
  checks.index = speedCheck.isEmpty() ? 0 : int(checks.items.indexOf(speedCheck));
  // The defaults come first, because the handler below runs only for an index above 0.
  defaultVideoCheckSettings();
  if (checks.index > 0) cbConfigVideoChecksChange(false);
  TChoiceState& player = choices["cbConfigVideoPlayer"];
  player.items = videoPlayerItems();
  storedVideoPlayer = c.getStringValue("VideoPlayer", "Standard+", false);
  player.index = videoPlayerIndex(storedVideoPlayer);
  // The items were refilled above, so a second load starts from the full list again. A stored
  // OpenGL or SDL would now point past the shortened list and falls back to Standard+.
  if (mediaExists && !media->allowsOpenGLOrSDL()) {
    player.items = player.items.mid(0, 2);
    if (player.index > 1) player.index = 0;
  }
  const bool overlayPossible = player.index < 2;
  // OpenGL and SDL cannot show the overlay, so the box is unticked and disabled for them whatever
  // the configuration says.
  state[kOverlay].tick = overlayPossible && c.getBooleanValue("VideoFullscreenWithOverlay", true);
  state[kOverlay].enabled = overlayPossible;
  choices["cbConfigBLEWait"].index = std::clamp(c.getIntValue("BLEMaxWait", 1), 0, 5);
  // A stored 9 is clamped to 5 and gives 100 rounds; the default 1 gives 20. The factor must be
  // the same as in cbConfigBLEWaitChange.
  bleWriteWaitRounds = choices["cbConfigBLEWait"].index * 20;
  if (ports.setBleWaitRounds) ports.setBleWaitRounds(bleWriteWaitRounds);

  // The handlers the start-up runs without a sender.
  cbConfigPhoneModeChange(false);
  cbConfigShowTimeClick(false, tick("cbConfigShowTime"));
  cbConfigSimplePlayModusChange(false);
  if (!tick("cbConfigShowEditor")) cbConfigShowEditorClick(false);
  if (!tick("cbConfigShowAllControls"))
    cbConfigShowAllControlsClick(false, tick("cbConfigShowAllControls"));
  if (!tick("cbConfigVideoH265") && ports.h265Changed) ports.h265Changed(false);
  // The OS full screen box is offered only while the full screen box is off;
  // cbConfigActivateFullScreenClick keeps to the same rule.
  state["cbConfigOSFullscreen"].visible = !tick("cbConfigActivateFullScreen");
  cbWizardActiveAllFunctionalitiesChange(false);
  notify();
}

// ---- keys ------------------------------------------------------------------------------------

void TPreferencePage::storeKeys(TConfigList& c) const {
  const TChoiceState& checks = choice("cbConfigVideoChecks");
  // The value is evaluated even when the key is deleted; QStringList::value returns an empty
  // string for index -1, where operator[] would be out of range.
  storeOrDelete(c, "VideoSpeedCheck", checks.index > 0, checks.items.value(checks.index));
  c.storeIntValue("BLEMaxWait", choice("cbConfigBLEWait").index);
  storeOrDelete(c, "TCXByMail", tick("cbConfigTcxByMail"), "true");
  storeOrDelete(c, "AskForStop", askForStop == 2 || !tick("cbConfigAskForStop"), "2");
  storeOrDelete(c, "StoreTokens", tick("cbConfigStoreTokens"), "true");
  storeOrDelete(c, "DisableEditorHeight", tick("cbConfigDisableEditorHeight"), "true");
  storeOrDelete(c, "SplitToDown", tick("cbConfigSplitToDown"), "true");
  storeOrDelete(c, "ShowTime", tick("cbConfigShowTime"), "true");
  storeOrDelete(c, "VideoH265", !tick("cbConfigVideoH265"), "false");
  storeOrDelete(c, "SmallUpdates", !tick("cbConfigSmallUpdates"), "false");
  storeOrDelete(c, "ShowAllControls", !tick("cbConfigShowAllControls"), "false");
  storeOrDelete(c, "ShowVideos2", !tick("cbConfigShowVideos"), "false");
  storeOrDelete(c, "ShowEditor2", !tick("cbConfigShowEditor"), "false");
  c.storeBooleanValue("StartPageLessButtons", tick("cbConfigLessButtonOnStartPage"));
  c.storeBooleanValue("ActiveAllFunctionalities2", tick(kFullMode));
  storeOrDelete(c, "FullScreen", tick("cbConfigActivateFullScreen"), "true");
  storeOrDelete(c, "OSFullScreen", tick("cbConfigOSFullscreen"), "true");
  // Compared with the switch found at the start, not with a fixed default: with the switch on,
  // only an unticked box is stored, as false.
  storeOrDelete(c, "UseVulkan", tick("cbConfigUseVulkan") != defaultUseVulkan,
                boolText(tick("cbConfigUseVulkan")));
  c.storeBooleanValue("AutomatedSendLogs", tick("cbConfigAutomatedSendLogs"));
  c.storeBooleanValue("DownloadInThread", tick("cbConfigDownloadInThread"));
  c.storeBooleanValue("AllowRemote", tick("cbConfigAllowRemote"));
  c.storeBooleanValue("DisablePreBLESearch", tick("cbConfigDisablePreBLESearch"));
  const int units = choice("cbConfigUnits").index;
  storeOrDelete(c, "Units", units > 0, QString::number(units));
  c.storeBooleanValue("SlowHardware", tick("cbConfigSlowHardware"));
  // The value comes from the media center and not from the tick, because the click handler toggles
  // it there. Without a media center the key is left untouched.
  if (IMediaCenterSettings* media = ports.mediaCenter; media && media->exists())
    storeOrDelete(c, "VideoOpenBlockMode", media->openMovieBlock() != media->openMovieBlockOSDefault(),
                  boolText(media->openMovieBlock()));
  c.storeBooleanValue("VideoHardwareAccelerated", tick("cbConfigVideoHardwareAccelerated"));
  storeOrDelete(c, "TrainingDisplay", !tick("cbConfigTrainingDisplay"), "false");
  storeOrDelete(c, "DeactivateNewAutoPause", tick(kAutoPause), "true");
  // The default follows the phone mode: on a phone an unticked box is stored as false and a ticked
  // one deletes the key; elsewhere it is the other way round.
  storeOrDelete(c, "ShowCompressedView", tick("cbConfigShowCompressedView") != isPhoneMode,
                boolText(tick("cbConfigShowCompressedView")));
  const QString player = videoPlayerValue(choice("cbConfigVideoPlayer").index);
  c.storeStringValue("VideoPlayer", player);
  // With OpenGL or SDL the key is deleted, so the forced untick is not remembered and a later
  // start with a Standard player ticks the box again. A disabled box under a Standard player is
  // stored as true for the same reason.
  storeOrDelete(c, "VideoFullscreenWithOverlay", player.startsWith("Standard"),
                boolText(tick(kOverlay) || !box(kOverlay).enabled));
  storeOrDelete(c, "FFMPEGAudioPlayer", tick("cbConfigUseFFMPEGAudioPlayer"), "true");
  c.storeStringValue("DisplayMediaInfo", boolText(tick("cbConfigDisplayMediaInfo")));
  c.storeStringValue("PhoneMode", boolText(tick("cbConfigPhoneMode")));
}

QString TPreferencePage::startLoggingConfig() const {
  const TChoiceState& logging = choice("cbConfigLogging");
  // Index 0 and -1 both give an empty string; index 5 gives 2121.
  return logging.index > 0 ? loggingDigits(logging.items.value(logging.index)) : QString();
}

// ---- events ----------------------------------------------------------------------------------

void TPreferencePage::userClick(const QString& name) {
  const auto def = std::find_if(boxes().begin(), boxes().end(),
                                [&name](const TBoxDef& d) { return d.name == name; });
  if (def == boxes().end()) return;
  TBoxState& s = state[name];
  // A disabled box ignores the click altogether: no handler, no mark and no notification.
  if (!s.enabled) return;
  const bool newTick = !s.tick;
  if (name == kFullMode) {
    // Bound to the click and the change: the click path first.
    btWizardActivateAllFunctsClick();
    // The first call sees the old tick and this one the new one. When full mode is switched off,
    // the layout is therefore done twice, first with the inverted old tick and then with the real
    // one, and both give the simple mode.
    state[name].tick = newTick;
    cbWizardActiveAllFunctionalitiesChange(false);
  } else if (def->event == TBoxEvent::click) {
    // From here until the handler returns, tick(name) gives the old value, so a handler has to use
    // newTick for its own box.
    inClick_ = true;
    clickMarks_ = 0;
    runClick(name, newTick);
    inClick_ = false;
    state[name].tick = newTick;
    // Delivered after the tick is set, so that a listener reading the state sees the new value.
    // Each bit is sent once, lowest first: gathered marks of 3 would send 1 and then 2, and marks
    // of 0 send nothing.
    for (int bit = 1; clickMarks_ >= bit; bit <<= 1)
      if ((clickMarks_ & bit) && ports.configSaveEnabled) ports.configSaveEnabled(bit);
  } else {
    s.tick = newTick;
    runChange(name, true);
  }
  notify();
}

// Runs the change handlers without a sender but no click handlers, so a click-bound box changes
// only its tick here. An equal value returns early, with neither handler nor notification.
void TPreferencePage::setTick(const QString& name, bool value) {
  TBoxState& s = state[name];
  if (s.tick == value) return;
  s.tick = value;
  const auto def = std::find_if(boxes().begin(), boxes().end(),
                                [&name](const TBoxDef& d) { return d.name == name; });
  if (def != boxes().end() && def->event == TBoxEvent::change) {
    // runChange has no branch for the full mode box and would treat it as an ordinary one, so it
    // is sent to its handler here.
    if (name == kFullMode) cbWizardActiveAllFunctionalitiesChange(false);
    else runChange(name, false);
  }
  notify();
}

// Called while the box still has its old tick; newTick is the value it gets afterwards. Boxes with
// a handler of their own return early, and the others fall through to the common mark at the end.
void TPreferencePage::runClick(const QString& box, bool newTick) {
  if (box == "cbConfigAskForStop") return cbConfigAskForStopClick(newTick);
  if (box == "cbConfigVideoH265") return cbConfigVideoH265Click(newTick);
  if (box == "cbConfigShowAllControls") return cbConfigShowAllControlsClick(true, newTick);
  if (box == "cbConfigShowTime") return cbConfigShowTimeClick(true, newTick);
  if (box == "cbConfigActivateFullScreen") return cbConfigActivateFullScreenClick(newTick);
  if (box == "cbConfigStoreTokens") return cbConfigStoreTokensClick();
  if (box == kAutoPause) return cbConfigDeactivateNewAutoPauseClick(newTick);
  // The auto-pause checks are worked out anew here too. The auto-pause box itself is not being
  // clicked, so its current tick is passed.
  if (box == "cbConfigShowCompressedView")
    return cbConfigDeactivateNewAutoPauseClick(tick(kAutoPause));
  if (box == "cbConfigShowEditor") {
    if (ports.showNewButtons) ports.showNewButtons(newTick);
    mark(1, true);
    if (ports.placeStartButtons) ports.placeStartButtons();
    return;
  }
  IMediaCenterSettings* media = ports.mediaCenter;
  // Toggles the media center's own value rather than taking newTick, since storeKeys reads it back
  // from there.
  if (box == "cbConfigVideoBlockMode" && media) media->setOpenMovieBlock(!media->openMovieBlock());
  if (box == "cbConfigVideoHardwareAccelerated" && media) media->setHardwareDecoding(newTick);
  if (box == "cbConfigUseFFMPEGAudioPlayer" && media) media->setUseFFMPEGAudioPlayer(newTick);
  if ((box == "cbConfigShowVideos" || box == "cbConfigSmallUpdates") && ports.requestLibraryReload)
    ports.requestLibraryReload();
  if (box == "cbConfigTrainingDisplay") {
    trainingLineImprovement = newTick;
    if (ports.setTrainingLineImprovement) ports.setTrainingLineImprovement(newTick);
  }
  if (box == "cbConfigLessButtonOnStartPage" && ports.layoutStartPageLater)
    ports.layoutStartPageLater();
  // TCX by mail, split to down, OS full screen, the overlay and the rest.
  mark(1, true);
}

void TPreferencePage::runChange(const QString& box, bool sender) {
  // The two boxes further down are marked only once the finished form has been activated; an unset
  // callback counts as not activated.
  const bool activated = ports.finishedFormActivated && ports.finishedFormActivated();
  if (box == "cbConfigAllowRemote") return cbConfigAllowRemoteChange(sender);
  if (box == "cbConfigDeactivateLogging") return cbConfigDeactivateLoggingChange(sender);
  if (box == "cbConfigPhoneMode") return cbConfigPhoneModeChange(sender);
  if (box == "cbConfigDisplayMediaInfo") return cbConfigSimplePlayModusChange(sender);
  if (box == "cbConfigUseVulkan") return cbConfigUseVulkanChange(sender);
  // The slow-hardware tick is read at the tool timer's next interval; a
  // user's change is marked so that it is not lost at close.
  if (box == "cbConfigDisablePreBLESearch" || box == "cbConfigSlowHardware") {
    mark(1, sender && activated);
    return;
  }
  // Automated send logs, download in thread, editor height.
  mark(1, sender);
}

void TPreferencePage::choose(const QString& name, int index, bool byUser) {
  TChoiceState& c = choices[name];
  // -1 (nothing chosen) is allowed. The bound is the current item count, so OpenGL and SDL are
  // refused once load has shortened the player list.
  if (index < -1 || index >= c.items.size()) return;
  c.index = index;
  if (name == "cbConfigLogging") cbConfigLoggingChange(byUser);
  else if (name == "cbConfigUnits") cbConfigUnitsChange(byUser);
  else if (name == "cbConfigVideoChecks") cbConfigVideoChecksChange(byUser);
  else if (name == "cbConfigVideoPlayer") cbConfigVideoPlayerChange(byUser);
  else if (name == "cbConfigBLEWait") cbConfigBLEWaitChange(byUser);
  notify();
}

// ---- handlers ----------------------------------------------------------------------------------

void TPreferencePage::cbConfigAskForStopClick(bool newTick) {
  askForStop = newTick ? 0 : 2;
  mark(1, true);
}

void TPreferencePage::cbConfigAllowRemoteChange(bool sender) {
  mark(1, sender && ports.finishedFormActivated && ports.finishedFormActivated());
  // The remote is switched off on each change, ticked or not. The button is shown afterwards so
  // that it gets the state after the switch.
  if (ports.remoteOn && ports.remoteOn() && ports.switchRemoteOff) ports.switchRemoteOff();
  if (ports.showRemoteButton)
    ports.showRemoteButton(tick("cbConfigAllowRemote"), ports.remoteOn && ports.remoteOn());
}

void TPreferencePage::cbConfigDeactivateLoggingChange(bool sender) {
  if (!sender) return;
  // The mark comes before the save, as in the other handlers that save at once, so that the change
  // is already announced when the save runs.
  if (ports.activateLogging) ports.activateLogging();
  mark(2, true);
  if (ports.save) ports.save();
}

void TPreferencePage::cbConfigLoggingChange(bool sender) {
  mark(2, sender);
  const TChoiceState& logging = choices["cbConfigLogging"];
  if (logging.index < 0) return;
  const QString digits = loggingDigits(logging.items.value(logging.index));
  mlog::setLoggingConfig(digits);
  // The first two digits decide on the debug menu item, the last two on the connection log; a
  // digit has to be 2 or more. So 1020 shows only the log, 2120 shows both and 1010 neither.
  if (ports.showDebugMenuItem) ports.showDebugMenuItem(digit(digits, 0) > 1 || digit(digits, 1) > 1);
  if (ports.showConnectionLog) ports.showConnectionLog(digit(digits, 2) > 1 || digit(digits, 3) > 1);
}

void TPreferencePage::cbConfigUnitsChange(bool sender) {
  if (sender && ports.hourglass) ports.hourglass(true);
  // Set before applyUnits, so that code called from there and reading this field already finds the
  // new unit. Index 0 is metric.
  metricSystem = choices["cbConfigUnits"].index == 0;
  if (ports.applyUnits) ports.applyUnits(metricSystem);
  if (!sender) return;
  mark(1, true);
  if (ports.hourglass) ports.hourglass(false);
}

void TPreferencePage::defaultVideoCheckSettings() {
  firstVideoCheckStep = 20;
  nextVideoCheckStep = 20;
}

void TPreferencePage::cbConfigVideoChecksChange(bool sender) {
  const TChoiceState& checks = choices["cbConfigVideoChecks"];
  if (checks.index > 0) {
    // "10/20" gives 10 for the first step and 20 for the next. Index -1 reaches neither branch and
    // keeps the steps used so far.
    const QStringList steps = checks.items.value(checks.index).split('/');
    firstVideoCheckStep = TStringUtils::myStrToInt(steps.value(0), 20);
    nextVideoCheckStep = TStringUtils::myStrToInt(steps.value(1), 20);
  } else if (checks.index == 0) {
    defaultVideoCheckSettings();
  }
  mark(1, sender && ports.finishedFormActivated && ports.finishedFormActivated());
}

void TPreferencePage::cbConfigVideoPlayerChange(bool sender) {
  if (!sender) return;
  // The player before the change has to be read before it is overwritten, because the rest of the
  // handler depends on the pair of old and new.
  const QString before = storedVideoPlayer;
  const QString now = videoPlayerValue(choices["cbConfigVideoPlayer"].index);
  storedVideoPlayer = now;
  mark(1, true);
  if (ports.save) ports.save();
  TBoxState& overlay = state[kOverlay];
  const QString restart = translation::get(2497, "Please restart the app to apply this change.");
  // A change between the two Standard players only switches the interpolation and takes effect at
  // once, so no restart is asked for and the overlay box stays as it was.
  if (before.contains("Standard") && now.contains("Standard")) {
    if (ports.mediaCenter) ports.mediaCenter->setInterpolation(now == "Standard+");
    mark(1, true);
    if (ports.save) ports.save();
    return;
  }
  if (now == "OpenGL" || now == "SDL") {
    // The box is disabled in any case, but only a tick that is really lost is explained to the
    // user; that message already contains the restart text, hence the return.
    overlay.enabled = false;
    if (overlay.tick) {
      overlay.tick = false;
      mark(1, true);
      if (ports.showInfo)
        ports.showInfo(restart + "|" +
                       translation::get(2498, "Info: OpenGL- and SDL-Video-Player is not able "
                                              "to use overlays."));
      return;
    }
  } else {
    // Back from OpenGL or SDL the overlay is ticked again. The save above ran before this change,
    // so it is marked once more.
    overlay.enabled = true;
    overlay.tick = true;
    mark(1, true);
  }
  if (ports.showInfo) ports.showInfo(restart);
}

void TPreferencePage::cbConfigVideoH265Click(bool newTick) {
  mark(1, true);
  if (ports.h265Changed) ports.h265Changed(newTick);
  // The question about the downloaded videos comes only when the box is being turned off and a
  // list of them exists.
  if (newTick || !ports.h265ListExists || !ports.h265ListExists()) return;
  if (ports.askQuestion)
    ports.askQuestion(translation::get(3125, "Should I delete all videos downloaded in h.265 codec "
                                             "(HEVC) so that they are re-downloaded with h.264 "
                                             "codec?"),
                      106, 0);
}

void TPreferencePage::setConfigPanelPosY() {
  TBoxState& phone = state["cbConfigPhoneMode"];
  // The phone mode box is hidden and the split box moves into its row. The media info box is shown
  // only outside phone mode, which the layout of the full mode relies on.
  phone.visible = false;
  state["cbConfigSplitToDown"].y = phone.y;
  state["cbConfigDisplayMediaInfo"].visible = !isPhoneMode;
}

void TPreferencePage::cbConfigPhoneModeChange(bool sender) {
  isPhoneMode = tick("cbConfigPhoneMode");
  if (ports.setMenuPhoneMode) ports.setMenuPhoneMode(isPhoneMode);
  if (ports.placePhoneModeControls) ports.placePhoneModeControls(isPhoneMode);
  if (isPhoneMode) {
    // Phone mode needs the media info on. setTick runs that box's own change handler without a
    // sender, so this forced tick is not marked as a user's change.
    if (!tick("cbConfigDisplayMediaInfo")) setTick("cbConfigDisplayMediaInfo", true);
  } else {
    setConfigPanelPosY();
  }
  if (!sender) return;
  if (ports.redrawGreeting) ports.redrawGreeting();
  if (ports.layoutStartPage) ports.layoutStartPage();
  mark(1, ports.finishedFormActivated && ports.finishedFormActivated());
}

void TPreferencePage::cbConfigShowAllControlsClick(bool sender, bool newTick) {
  for (int rider : {1, 2}) {
    // A rider with virtual shifting keeps the up and down buttons even when the box is unticked.
    const bool shift = ports.virtualShifting && ports.virtualShifting(rider);
    if (ports.showRiderUpDown) ports.showRiderUpDown(rider, newTick || shift);
  }
  if (!sender) return;
  if (ports.placeRideButtons) ports.placeRideButtons();
  mark(1, true);
}

void TPreferencePage::cbConfigShowEditorClick(bool sender) {
  // With a sender this counts as a click and goes through runClick. Without one, as at the start,
  // an open event keeps the buttons hidden even if the box is ticked.
  if (sender) return runClick("cbConfigShowEditor", !tick("cbConfigShowEditor"));
  const bool shown = !(ports.eventOpen && ports.eventOpen()) && tick("cbConfigShowEditor");
  if (ports.showNewButtons) ports.showNewButtons(shown);
}

void TPreferencePage::cbConfigShowTimeClick(bool sender, bool newTick) {
  const bool before = ports.menuShowTime && ports.menuShowTime();
  // During a click the stored tick is still the old one, so newTick counts; without a sender the
  // tick is current. The menu is set only if its state really differs.
  const bool showTime = sender ? newTick : tick("cbConfigShowTime");
  mark(1, sender);
  if (showTime != before && ports.setMenuShowTime) ports.setMenuShowTime(showTime);
}

void TPreferencePage::cbConfigSimplePlayModusChange(bool sender) {
  if (ports.applySimplePlayControls) ports.applySimplePlayControls();
  mark(1, sender);
}

void TPreferencePage::cbConfigActivateFullScreenClick(bool newTick) {
  TBoxState& os = state["cbConfigOSFullscreen"];
  if (!newTick) {
    mlog::info("Self.fullScreen=false");
    if (ports.setFullScreen) ports.setFullScreen(false);
    osMenuHeight = 0;
    if (ports.showMenuExit) ports.showMenuExit(false);
    os.visible = true;
  } else {
    // The height has to be taken before the switch to full screen, as the difference is what
    // counts: 1000 before and 1040 after give 40 + 7 = 47. Without a windowHeight callback the
    // result is 7.
    const float before = ports.windowHeight ? ports.windowHeight() : 0;
    mlog::info("Self.fullScreen=true");
    if (ports.setFullScreen) ports.setFullScreen(true);
    const float after = ports.windowHeight ? ports.windowHeight() : before;
    osMenuHeight = after - before + 7;
    if (ports.showMenuExit) ports.showMenuExit(true);
    os.visible = false;
  }
  mark(1, true);
}

void TPreferencePage::cbConfigStoreTokensClick() {
  mark(1, true);
  if (ports.enableConnectionsSave) ports.enableConnectionsSave();
  // The tick is still the old one during the click, so its inverse is passed: a box being ticked
  // passes true. Called outside a click, this would pass the wrong way round.
  if (ports.storeTokensKey) ports.storeTokensKey(!tick("cbConfigStoreTokens"));
  if (ports.startTokenVerification) ports.startTokenVerification();
}

void TPreferencePage::cbConfigDeactivateNewAutoPauseClick(bool deactivatedAfterClick) {
  mark(1, true);
  // A group session rules the check out for both riders, so it is asked once before the loop.
  const bool group = ports.groupSessionActive && ports.groupSessionActive();
  for (int rider : {1, 2}) {
    if (!ports.autoPauseRider) break;
    const TAutoPauseRider r = ports.autoPauseRider(rider);
    // A rider without a training or a loaded workout is skipped, so the check box keeps its state
    // instead of being cleared.
    if (!r.trainingSet || !r.workoutLoaded) continue;
    // All conditions have to hold: a ready power device, auto-pause not deactivated, a sport other
    // than running in any letter case, and no group session.
    const bool check = r.powerDeviceReady && !deactivatedAfterClick &&
                       r.sportType.toLower() != "run" && !group;
    if (ports.setAutoPauseCheck) ports.setAutoPauseCheck(rider, check);
  }
}

void TPreferencePage::cbConfigUseVulkanChange(bool sender) {
  // Changes before the finished form is activated are ignored, so the engine chosen by load stays.
  if (!sender || !ports.finishedFormActivated || !ports.finishedFormActivated()) return;
  // Surfaces made before keep their engine; the next ones read the switch.
  useVulkan = tick("cbConfigUseVulkan");
  mlog::info("SKIA: Use Vulkan: " + boolText(useVulkan));
  mark(1, true);
  if (ports.save) ports.save();
}

void TPreferencePage::cbConfigBLEWaitChange(bool sender) {
  // Index -1 counts as 0 here, so the number of rounds is never negative; index 3 gives 60.
  bleWriteWaitRounds = std::max(0, choices["cbConfigBLEWait"].index) * 20;
  if (ports.setBleWaitRounds) ports.setBleWaitRounds(bleWriteWaitRounds);
  mark(1, sender);
}

// ---- simple and full mode -----------------------------------------------------------------------

void TPreferencePage::cbWizardActiveAllFunctionalitiesChange(bool clickMarker) {
  // Comes first, because the rows below are worked out from the split box's new y and the media
  // info box's visibility.
  setConfigPanelPosY();
  // clickMarker means that the call comes from a click before the tick has flipped, so the inverse
  // of the tick is the mode to show.
  const bool full = clickMarker ? !tick(kFullMode) : tick(kFullMode);
  for (const char* name : {"cbConfigSlowHardware"}) state[name].visible = full;
  choices["cbConfigLogging"].visible = full;
  // The constructor sets no items for this choice; the lookup creates its entry here, and choose()
  // accepts only -1 for it.
  choices["cbConfigStyles"].visible = full;
  if (ports.showConnectionsFullModeControls) ports.showConnectionsFullModeControls(full);
  const bool split = box("cbConfigSplitToDown").visible;
  const float splitY = box("cbConfigSplitToDown").y;
  float ffmpegY = splitY;
  float compressedY = 0;
  // With the split box hidden, the FFMPEG box keeps the split box's row. With it shown, both boxes
  // are put on the rows of other boxes, a different pair in each mode.
  if (!split) compressedY = full ? 474 : box("cbConfigVideoH265").y;
  else if (full) {
    ffmpegY = box("cbConfigVideoHardwareAccelerated").y;
    compressedY = box("cbConfigSlowHardware").y;
  } else {
    ffmpegY = box("cbConfigVideoH265").y;
    compressedY = box("cbConfigSmallUpdates").y;
  }
  state["cbConfigUseFFMPEGAudioPlayer"].y = ffmpegY;
  state["cbConfigShowCompressedView"].y = compressedY;
  // Outside phone mode the Vulkan box stands one row of 38 below the compressed view; in phone
  // mode it takes the row left free by the hidden media info box.
  state["cbConfigUseVulkan"].y = box("cbConfigDisplayMediaInfo").visible
                                     ? compressedY + 38
                                     : box("cbConfigDisplayMediaInfo").y;
  // Each pair is one row of 38 apart: 512 and 550 in full mode, 398 and 436 in simple mode.
  state[kAutoPause].y = full ? 512 : 398;
  state["cbConfigDeactivateLogging"].y = full ? 550 : 436;
  hints[kFullMode] =
      full ? translation::get(7154, "Deactivate some functionalities again to have a more simple "
                                    "user interface - you can switch to the pro mode at any time "
                                    "again")
           : translation::get(7153, "Activate more functions: the full mode has more buttons and "
                                    "is harder for beginners. You can leave it again at any time.");
  // The new positions are announced before the early return, so a start-up call redraws too; the
  // relayout, the mark and the save need the activated form.
  notify();
  if (!ports.finishedFormActivated || !ports.finishedFormActivated()) return;
  if (ports.relayoutAll) ports.relayoutAll();
  mark(1, true);
  if (ports.save) ports.save();
}

void TPreferencePage::btWizardActivateAllFunctsClick() {
  // Leaving the full mode needs no question. Entering it only asks here, and userClick sets the
  // tick after this returns without waiting for an answer.
  if (tick(kFullMode)) {
    activateAllFunctionalities(true);
    return;
  }
  if (ports.askQuestion)
    ports.askQuestion(
        translation::get(3084, "You can activate more functions of Spindora.|The full mode has "
                               "more buttons and is harder for beginners.|Beginners should prefer "
                               "the simple mode.|You can switch between the modes at any time."
                               "||Should I proceed?"),
        70, 70);
}

// The marker is handed on unchanged: true if the tick has not flipped yet, false if it already
// shows the wanted mode.
void TPreferencePage::activateAllFunctionalities(bool clickMarker) {
  if (ports.hourglass) ports.hourglass(true);
  cbWizardActiveAllFunctionalitiesChange(clickMarker);
  if (ports.redrawGreeting) ports.redrawGreeting();
  if (ports.hourglass) ports.hourglass(false);
}

// Through setTick, so the change handler restores the simple layout as well; if the box is already
// unticked, nothing runs.
void TPreferencePage::untickAllFunctionalities() { setTick(kFullMode, false); }
