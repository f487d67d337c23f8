/*
 * Joins the audio controls to the microphone backend, the media center, the configuration, the
 * side menu and the ride. The constructor picks the backend, fills the ports, makes the controls
 * over both and then, if there is a tab, the widgets over the controls. User actions reach the
 * controls from the widgets or the side menu, and the controls report back through the ports.
 * start() has to wait until the configuration has been read, because it takes the switches' first
 * states from there.
 */
#include "app/program/audio_wiring.h"

#include "app/layout/main_layout.h"
#include "app/program/app_context.h"
#include "app/program/media_module_wiring.h"
#include "app/ride/view/ride_program.h"
#include "app/settings/audio_page.h"
#include "app/shell/my_menu_item_list.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_services.h"
#include "app/shell/startup_ports.h"
#include "foundation/mlog.h"
#include "media/audio_controls.h"
#include "media/media_center.h"
#include "platform/audio/mic_backend.h"

#include <QWidget>

TAudioWiring::TAudioWiring(TAudioWiringParts parts) : d(std::move(parts)) {
  // Either condition is enough; the variable has to be exactly "simulated", and other values leave
  // the choice to d.simulate.
  const bool simulated = d.simulate || qEnvironmentVariable("SPINDORA_MIC") == "simulated";
  if (simulated) mlog::info("Microphone backend: simulated");
  backend_ = createProgramMicBackend(simulated);
  TAudioControls::TPorts ports;
  TMyMediaCenter& center = d.center;
  ports.audioDeviceNames = [&center] { return center.getAudioDeviceNameList(); };
  ports.audioDevice = [&center] { return center.getAudioDevice(); };
  ports.setAudioDevice = [&center](int nr) { center.setAudioDevice(nr); };
  ports.videoPlayerState = [&center] { return center.videoPlayerState(); };
  ports.checkForPlayerVideo = [&center] { return center.checkForPlayerVideo(); };
  ports.initAlarmSound = [this] { d.center.initAlarmSound(d.context.folders.appPath); };
  ports.storeBool = [this](const QString& key, bool value) {
    d.context.configList.storeBooleanValue(key, value);
  };
  ports.storeString = [this](const QString& key, const QString& value) {
    d.context.configList.storeStringValue(key, value);
  };
  // Storing a value and marking the configuration as changed are separate ports; neither writes
  // the configuration by itself, that is saveConfig.
  ports.configChanged = [this] { d.context.shell.configSaveBits |= 1; };
  ports.saveConfig = d.saveConfig;
  ports.showError = [this](const QString& text) {
    d.context.questions.showInfo(text, TInfoType::error);
  };
  ports.hourglass = [this](bool busy) {
    busy ? d.services.showHourglass() : d.services.hideHourglass();
  };
  ports.showMicroItem = [this](bool shown) {
    // The menu is fetched anew at each call, because layout.menu() may give nullptr; the change is
    // then dropped.
    if (TMyMenuItemList* menu = d.layout.menu()) shown ? menu->showMicro() : menu->hideMicro();
  };
  ports.microItemOn = [this](bool on) {
    if (TMyMenuItemList* menu = d.layout.menu()) menu->setToggle(TMyMenuItemList::kMicrophone, on);
  };
  // The alarm switch is held twice, in the shell's context and in the ride's state; both must
  // change together or they would disagree.
  ports.alarmChanged = [this](bool on) {
    d.context.ride.alarmOn = on;
    d.ride.state().alarmOn = on;
  };
  ports.changed = [this] {
    // The controls exist before the widgets, and without a tab the widgets are never made, so a
    // change may find none to update.
    if (widgets_) widgets_->sync();
  };
  controls_ = std::make_unique<TAudioControls>(*backend_, std::move(ports));
  if (d.page) widgets_ = new TAudioPage(d.page, d.layout.store(), d.layout.adapter(), *controls_);
  TAudioPage::addTexts(d.formTexts);
  // The switches of the side menu (the menu has flipped its own entry).
  d.pages.setMenuAction(TMyMenuItemList::kMicrophone,
                        [this](bool) { controls_->btMicroClick(false); });
  d.pages.setMenuAction(TMyMenuItemList::kAlarm,
                        [this](bool) { controls_->btPlayerAlarmClick(true); });
}

void TAudioWiring::start() {
  controls_->init(d.context.ride.alarmOn,
                  d.context.configList.getBooleanValue("MicroEnabled", false),
                  d.context.configList.getStringValue("AudioDevice", "", false));
  // The output list is read when the audio page opens (tabOpened): asking
  // for the device names here would load the media engine at every start.
}

TAudioWiring::~TAudioWiring() {
  // The menu actions capture this and use controls_, so they are taken out before the controls go.
  d.pages.setMenuAction(TMyMenuItemList::kMicrophone, {});
  d.pages.setMenuAction(TMyMenuItemList::kAlarm, {});
  // Also reached through formClose() when the window closes, so the controls can get this call
  // twice.
  controls_->formClose();
}

void TAudioWiring::tabOpened() { controls_->btConfigAudioDeviceRefreshClick(); }

void TAudioWiring::formClose() { controls_->formClose(); }
