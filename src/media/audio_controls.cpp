/*
 * Holds the state of the audio page and drives the microphone backend from it. Handlers update the
 * public fields, pass changes on through the ports and call notify so the page can redraw; a port
 * that was not supplied is skipped. The microphone comes up in a fixed order: initMicroBass opens
 * the output, initMicroRecording probes a source and releases it, and btMicroClick opens that
 * source again to play it through. A handler called with bySender false does not mark the
 * configuration as changed.
 */
#include "media/audio_controls.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <algorithm>
#include <cmath>

TAudioControls::TAudioControls(IMicBackend& backend, TPorts ports)
    : backend(backend), ports(std::move(ports)) {}

TAudioControls::~TAudioControls() {
  // backendUp follows backend.init and backend.free, so a backend already released by a handler is
  // not freed a second time here.
  if (backendUp) backend.free();
}

void TAudioControls::notify() {
  if (ports.changed) ports.changed();
}

// The messages hold characters outside ASCII, such as ´, so the literal is decoded as UTF-8.
// Callers set the switch fields before the status where they can, because the notify here makes
// the page read them.
void TAudioControls::setStatus(int id, const char* text) {
  microStatus = translation::get(id, QString::fromUtf8(text));
  mlog::info("Micro: " + microStatus);
  notify();
}

void TAudioControls::setMicroItem(bool shown) {
  microItemVisible = shown;
  if (ports.showMicroItem) ports.showMicroItem(shown);
}

void TAudioControls::setPlayMicro(bool on) {
  playMicro = on;
  if (ports.microItemOn) ports.microItemOn(on);
}

void TAudioControls::init(bool alarm, bool enabled, const QString& output) {
  alarmOn = alarm;
  chosenOutput = output;
  microEnabled = enabled;
  // With enabled false the item is hidden before the handler runs, so the handler skips its
  // teardown branch and does not free a backend that was never started.
  setMicroItem(enabled);
  cbConfigMicroEnabledChange(enabled, false);
}

// ---- sound output --------------------------------------------------------------------------

void TAudioControls::btConfigAudioDeviceRefreshClick() {
  const QStringList names = ports.audioDeviceNames ? ports.audioDeviceNames() : QStringList();
  int current = ports.audioDevice ? ports.audioDevice() : -1;
  // The system default as the sound library reports it, in the same order.
  int defaultIndex = 0;
  const std::vector<TMicDevice> outputs = backend.outputDevices();
  const auto marked = std::find_if(outputs.begin(), outputs.end(),
                                   [](const TMicDevice& device) { return device.isDefault; });
  if (marked != outputs.end()) defaultIndex = int(marked - outputs.begin());
  // Before player 1 played, the chosen output waits for that play: the list
  // shows the choice, the default keeps its mark.
  if (current == -1 && !chosenOutput.isEmpty()) current = int(names.indexOf(chosenOutput));
  // With names Speakers and Headset, Speakers the default and Headset stored, an unplayed player
  // gives "Speakers *", "Headset" and index 1. A stored name no longer in the list leaves -1 and
  // falls back to the default here.
  if (current == -1) current = defaultIndex;
  audioDevices.clear();
  for (int i = 0; i < names.size(); ++i)
    audioDevices << (i == defaultIndex ? names[i] + " *" : names[i]);
  // An empty list ends with -1: current fell back to 0, which is not below a size of 0.
  audioDeviceIndex = current < audioDevices.size() ? current : -1;
  notify();
}

void TAudioControls::cbConfigAudioDeviceChange(int index) {
  // A missing state port counts as 2, failed, and the choice is then ignored.
  const int state = ports.videoPlayerState ? ports.videoPlayerState() : 2;
  if (state == 2) return;
  // State 0 means no player yet, so it is created first; setAudioDevice is reached only when the
  // creation answers 1.
  if (state == 0 && (!ports.checkForPlayerVideo || ports.checkForPlayerVideo() != 1)) {
    if (ports.showError)
      ports.showError(
          translation::get(2499, "Can't load Audio-/Video-Player (e.g. MacOS < 10.15 Catalina)"));
    return;
  }
  if (ports.setAudioDevice) ports.setAudioDevice(index);
  const QStringList names = ports.audioDeviceNames ? ports.audioDeviceNames() : QStringList();
  if (index >= 0 && index < names.size()) {
    // The name is kept rather than the index, and the refresh looks it up again in whatever list
    // is current then.
    chosenOutput = names[index];
    if (ports.storeString) ports.storeString("AudioDevice", chosenOutput);
    if (ports.configChanged) ports.configChanged();
    if (ports.saveConfig) ports.saveConfig();
  }
  // The microphone plays through the new output.
  cbConfigMicroSourceChange(-1, false);
  btConfigAudioDeviceRefreshClick();
}

// ---- alarm ---------------------------------------------------------------------------------

void TAudioControls::btPlayerAlarmClick(bool bySender) {
  if (!bySender) return;
  alarmOn = !alarmOn;
  if (alarmOn && ports.initAlarmSound) ports.initAlarmSound();
  if (ports.alarmChanged) ports.alarmChanged(alarmOn);
  if (ports.storeBool) ports.storeBool("AlarmOn", alarmOn);
  if (ports.configChanged) ports.configChanged();
  if (ports.saveConfig) ports.saveConfig();
  notify();
}

// ---- microphone ----------------------------------------------------------------------------

void TAudioControls::cbConfigMicroEnabledChange(bool ticked, bool bySender) {
  microEnabled = ticked;
  if (ticked) {
    if (ports.hourglass) ports.hourglass(true);
    // The probe needs the output opened by initMicroBass, so it runs only after that succeeded.
    if (initMicroBass()) btConfigInitMicroClick();
    if (ports.hourglass) ports.hourglass(false);
  } else if (microItemVisible) {
    setMicroItem(false);
    // The box is already unticked here, so the switch's own guard would keep it on.
    if (playMicro) switchMicroOff();
    backend.recordFree();
    backend.free();
    backendUp = false;
  }
  if (bySender) {
    // Stores what the rider ticked, not microEnabled, which initMicroBass clears when the backend
    // cannot be used.
    if (ports.storeBool) ports.storeBool("MicroEnabled", ticked);
    if (ports.configChanged) ports.configChanged();
  }
  notify();
}

bool TAudioControls::initMicroBass() {
  if (!microEnabled) {
    setStatus(1129, "Micro is deactivated by config");
    setMicroItem(false);
    return false;
  }
  if (!backend.available()) {
    setStatus(1130, "Can´t find bass-library");
    microEnabled = false;
    setMicroItem(false);
    return false;
  }
  const int output = ports.audioDevice ? ports.audioDevice() : -1;
  // Any negative device number is passed as -1, the value the player reports before it has played.
  if (!backend.init(output >= 0 ? output : -1)) {
    setStatus(1131, "Can´t initialize bass-library");
    microEnabled = false;
    setMicroItem(false);
    return false;
  }
  backendUp = true;
  setMicroItem(true);
  return true;
}

bool TAudioControls::initMicroRecording() {
  if (!microEnabled) return false;
  const std::vector<TMicDevice> sources = backend.recordingDevices();
  microSources.clear();
  for (size_t i = 0; i < sources.size(); ++i) {
    mlog::info(QString("Check %1 %2").arg(i).arg(sources[i].name));
    microSources << (sources[i].isDefault ? sources[i].name + "*" : sources[i].name);
    // The first probe without a choice fixes chosenSource to the default's index, so later probes
    // keep that index even if the default moves.
    if (chosenSource == -1 && sources[i].isDefault) chosenSource = int(i);
  }
  // An index beyond the list, say 3 with two sources, becomes -1 here and then 0 below; only an
  // empty list passes -1 to recordInit.
  microSourceIndex = chosenSource < microSources.size() ? chosenSource : -1;
  const std::vector<TMicDevice> outputs = backend.outputDevices();
  for (size_t i = 0; i < outputs.size(); ++i)
    mlog::info(QString("Info %1 %2").arg(i).arg(outputs[i].name));
  if (microSourceIndex < 0 && !microSources.isEmpty()) microSourceIndex = 0;
  if (!backend.recordInit(microSourceIndex)) {
    setStatus(1132, "Can´t initialize bass-record");
    setMicroItem(false);
    return false;
  }
  if (!backend.recordStart()) {
    backend.free();
    backendUp = false;
    setStatus(1133, "Can´t initialize recording device");
    setMicroItem(false);
    return false;
  }
  const double volume = backend.inputVolume();
  // A nonzero device volume is adopted, cut to a whole percent: 0.756 gives 75. A volume of 0 is
  // replaced by 50, which is also written to the device.
  if (volume != 0) {
    microVolume = std::clamp(int(volume * 100), 0, 100);
  } else {
    tbConfigMicroVolumeChange(50, false);
  }
  // The probe is over.
  backend.recordFree();
  setStatus(1134, "Initialized recording device");
  setMicroItem(true);
  return true;
}

void TAudioControls::btMicroClick(bool bySender) {
  if (!microEnabled) return;
  if (playMicro) {
    switchMicroOff();
    return;
  }
  // Switched on before the device is opened so that the status notification shows the attempt;
  // each failure below takes it back.
  setPlayMicro(true);
  setStatus(1128, "try to start Micro");
  // A failing device is told, never shown as on.
  if (!backend.recordInit(microSourceIndex >= 0 ? microSourceIndex : 0)) {
    setPlayMicro(false);
    setStatus(1132, "Can´t initialize bass-record");
    return;
  }
  if (!backend.recordStart()) {
    // recordInit succeeded at this point, so the recording has to be released before giving up.
    backend.recordFree();
    setPlayMicro(false);
    setStatus(1133, "Can´t initialize recording device");
    return;
  }
  tbConfigMicroVolumeChange(microVolume, bySender);
  backend.play();
  setStatus(1127, "Micro on");
}

// Has no microEnabled guard, unlike btMicroClick, so it also works once the microphone has been
// disallowed.
void TAudioControls::switchMicroOff() {
  setPlayMicro(false);
  setStatus(1126, "Micro off");
  backend.recordFree();
  backend.stop();
}

// Rebuilds the whole backend, as both a new source and a new output need it. With bySender false
// the index is ignored and chosenSource stays.
void TAudioControls::cbConfigMicroSourceChange(int index, bool bySender) {
  if (!microItemVisible) return;
  if (ports.hourglass) ports.hourglass(true);
  const bool wasOn = playMicro;
  if (wasOn) btMicroClick(false);
  backend.recordFree();
  backend.free();
  backendUp = false;
  if (bySender) chosenSource = index >= 0 ? index : 0;
  if (initMicroBass()) initMicroRecording();
  // playMicro is false by now, so this click switches on again; a failed rebuild has hidden the
  // item and the microphone stays off.
  if (wasOn && microItemVisible) btMicroClick(false);
  if (ports.hourglass) ports.hourglass(false);
  if (bySender && ports.configChanged) ports.configChanged();
  notify();
}

// initMicroRecording returns false without touching the item when the microphone is not enabled,
// so its result is applied here.
void TAudioControls::btConfigInitMicroClick() { setMicroItem(initMicroRecording()); }

void TAudioControls::tbConfigMicroVolumeChange(int value, bool bySender) {
  microVolume = std::clamp(value, 0, 100);
  // The backend takes a fraction: 50 becomes 0.5. The clamp also stops the minus and plus buttons
  // at 0 and 100.
  backend.setInputVolume(microVolume / 100.0);
  if (bySender && ports.configChanged) ports.configChanged();
  notify();
}

void TAudioControls::formClose() {
  if (playMicro) switchMicroOff();
}
