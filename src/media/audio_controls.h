#pragma once
// The audio page and its two side-menu switches: the sound output of the
// music/video player (the list with the system default marked " *"), the
// alarm switch ("AlarmOn") and the microphone pass-through (allowed by
// "MicroEnabled", probed, switched on and off, its source and volume). The
// fields are what the page's controls show; the page's widgets render them
// and hand the rider's changes back. Main thread only; the microphone's
// recording runs on the backend's threads.

#include "platform/audio/mic_backend.h"

#include <QString>
#include <QStringList>

#include <functional>

class TAudioControls {
public:
  struct TPorts {
    // The media center: SDL's output names, player 1's device (-1 before it
    // played), the device choice, player 1's state (0 none, 1 ready, 2
    // failed) and its creation, the alarm sound.
    std::function<QStringList()> audioDeviceNames;
    std::function<int()> audioDevice;
    std::function<void(int nr)> setAudioDevice;
    std::function<int()> videoPlayerState;
    std::function<int()> checkForPlayerVideo;
    std::function<void()> initAlarmSound;
    // The main configuration: a key's value, marked changed, saved now.
    std::function<void(const QString& key, bool value)> storeBool;
    std::function<void(const QString& key, const QString& value)> storeString;
    std::function<void()> configChanged;
    std::function<void()> saveConfig;
    std::function<void(const QString& text)> showError;
    std::function<void(bool busy)> hourglass;
    // The side menu's microphone item: shown or gone, and its switch state.
    std::function<void(bool shown)> showMicroItem;
    std::function<void(bool on)> microItemOn;
    // The ride engine's alarm switch.
    std::function<void(bool on)> alarmChanged;
    // Anything the page shows changed.
    std::function<void()> changed;
  };

  TAudioControls(IMicBackend& backend, TPorts ports);
  ~TAudioControls();

  // At start: the alarm and microphone switches and the chosen output from
  // the configuration ("AlarmOn", "MicroEnabled", "AudioDevice"); runs the
  // microphone check once.
  void init(bool alarmOn, bool microEnabled, const QString& output = {});

  void btConfigAudioDeviceRefreshClick();
  void cbConfigAudioDeviceChange(int index);
  void btPlayerAlarmClick(bool bySender);
  void cbConfigMicroEnabledChange(bool ticked, bool bySender);
  bool initMicroBass();
  bool initMicroRecording();
  void btMicroClick(bool bySender);
  void cbConfigMicroSourceChange(int index, bool bySender);
  void btConfigInitMicroClick();
  void tbConfigMicroVolumeChange(int value, bool bySender);
  void btConfigMicroMinusClick() { tbConfigMicroVolumeChange(microVolume - 1, true); }
  void btConfigMicroPlusClick() { tbConfigMicroVolumeChange(microVolume + 1, true); }
  // The window closes: the microphone goes off.
  void formClose();

  // What the page shows.
  QStringList audioDevices;
  int audioDeviceIndex = -1;
  bool microEnabled = false;
  QStringList microSources;
  int microSourceIndex = -1;
  QString microStatus = "Micro-Status";
  int microVolume = 0;  // 0..100
  bool microItemVisible = false;
  // The switches.
  bool alarmOn = false;
  bool playMicro = false;
  // The recording source chosen (-1: the system default); not stored.
  int chosenSource = -1;
  // The output the rider chose (a device name, stored as "AudioDevice");
  // empty: the system default. Player 1 takes it at its next play.
  QString chosenOutput;

private:
  void setStatus(int id, const char* text);
  void setMicroItem(bool shown);
  void setPlayMicro(bool on);
  void switchMicroOff();
  void notify();

  IMicBackend& backend;
  TPorts ports;
  bool backendUp = false;
};
