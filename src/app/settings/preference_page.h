#pragma once
// The preferences page's switches and choices as fields, widget-free. A
// check box bound to a click runs its handler before the tick changes (the
// handler takes the opposite of the current tick); one bound to a change
// runs after it, also when code sets it, and marks the configuration only
// with a sender (the user). storeKeys writes the page's keys by the rules of
// the configuration file (a value equal to its default writes no key where
// the file says so); every user change writes them into configList at once.
// Side effects on the rest of the program go through TPreferencePorts.
// Main thread only.

#include "app/settings/preference_ports.h"

#include <QString>
#include <QMap>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class TConfigList;

enum class TBoxEvent { click, change };

// One check box of the page: its caption, the text number of its caption
// (with a blank before it when blank), its event and its start tick.
struct TBoxDef {
  QString name;
  QString caption;
  int textId;
  bool blank;
  TBoxEvent event;
  int hint;
};

struct TBoxState {
  bool tick = false;
  bool visible = true;
  bool enabled = true;
  float y = 0;
};

// The choices of the page by name and item texts.
struct TChoiceState {
  QStringList items;
  int index = -1;
  bool visible = true;
  bool enabled = true;
};

// What the start-up knows besides the main file.
struct TPreferenceStart {
  bool phoneDevice = false;        // the device class reports a phone
  QString loggingConfig = "1010";  // of the start file
  bool deactivateLogging = false;  // of the start file
  bool vulkanSwitch = false;       // the graphics engine's switch at start
};

class TPreferencePage {
public:
  explicit TPreferencePage(TPreferencePorts ports);
  // The remote link joins once it is made (after the pages).
  void setRemoteLink(std::function<bool()> remoteOn, std::function<void()> switchRemoteOff,
                     std::function<void(bool allowed, bool remoteOn)> showRemoteButton) {
    ports.remoteOn = std::move(remoteOn);
    ports.switchRemoteOff = std::move(switchRemoteOff);
    ports.showRemoteButton = std::move(showRemoteButton);
  }
  // The ports filled in by parts built after the page (the start page).
  TPreferencePorts& wiredPorts() { return ports; }

  static const std::vector<TBoxDef>& boxes();
  static const QStringList& loggingItems();
  static const QStringList& videoCheckItems();
  static const QStringList& videoPlayerItems();

  // Start: the controls take the stored values; handlers run without sender.
  void load(const TConfigList& config, const TPreferenceStart& start);
  // The page's keys into the main configuration.
  void storeKeys(TConfigList& config) const;
  // "LoggingConfig" of the start file: empty for the first item.
  QString startLoggingConfig() const;
  bool deactivateLoggingTick() const { return tick("cbConfigDeactivateLogging"); }

  // The user clicked the box (its tick not yet changed).
  void userClick(const QString& box);
  // Code sets the tick: a change box's handler runs without sender.
  void setTick(const QString& box, bool value);
  // The user (byUser) or code chose an item.
  void choose(const QString& choice, int index, bool byUser);

  bool tick(const QString& box) const;
  const TBoxState& box(const QString& name) const;
  TBoxState& boxState(const QString& name) { return state[name]; }
  const TChoiceState& choice(const QString& name) const;
  TChoiceState& choiceState(const QString& name) { return choices[name]; }
  QString boxHint(const QString& name) const { return hints.value(name); }
  void setBoxHint(const QString& name, const QString& text) { hints[name] = text; }

  // Full interface mode (the tick of cbWizardActiveAllFunctionalities).
  void cbWizardActiveAllFunctionalitiesChange(bool clickMarker);
  void btWizardActivateAllFunctsClick();
  void activateAllFunctionalities(bool clickMarker);
  // Answer 70's No.
  void untickAllFunctionalities();
  void setConfigPanelPosY();

  // Start-up and event windows: the "New" buttons follow the tick.
  void cbConfigShowEditorClick(bool sender);

  // Fields the handlers set (read by the ride, the player and the layout).
  int askForStop = 0;
  bool metricSystem = true;
  int firstVideoCheckStep = 20;
  int nextVideoCheckStep = 20;
  bool trainingLineImprovement = true;
  float osMenuHeight = 0;
  bool isPhoneMode = false;
  bool useVulkan = false;
  bool defaultUseVulkan = false;
  int bleWriteWaitRounds = 20;

  // Called after every change of what the controls show.
  std::function<void()> changed;

private:
  void runClick(const QString& box, bool newTick);
  void runChange(const QString& box, bool sender);
  void storeTicks(bool sender);
  void mark(int bit, bool sender);
  // While a click box's handler runs (before its tick changes) its marks
  // wait here: a mark stores the page's keys, which must carry the new tick.
  bool inClick_ = false;
  int clickMarks_ = 0;

  void cbConfigAskForStopClick(bool newTick);
  void cbConfigAllowRemoteChange(bool sender);
  void cbConfigDeactivateLoggingChange(bool sender);
  void cbConfigLoggingChange(bool sender);
  void cbConfigUnitsChange(bool sender);
  void cbConfigVideoChecksChange(bool sender);
  void cbConfigVideoPlayerChange(bool sender);
  void cbConfigVideoH265Click(bool newTick);
  void cbConfigPhoneModeChange(bool sender);
  void cbConfigShowAllControlsClick(bool sender, bool newTick);
  void cbConfigShowTimeClick(bool sender, bool newTick);
  void cbConfigSimplePlayModusChange(bool sender);
  void cbConfigActivateFullScreenClick(bool newTick);
  void cbConfigStoreTokensClick();
  void cbConfigDeactivateNewAutoPauseClick(bool deactivateAfterClick);
  void cbConfigUseVulkanChange(bool sender);
  void cbConfigBLEWaitChange(bool sender);
  void defaultVideoCheckSettings();
  void notify();

  TPreferencePorts ports;
  std::map<QString, TBoxState> state;
  std::map<QString, TChoiceState> choices;
  QMap<QString, QString> hints;
  // The player stored before a change of the video player.
  QString storedVideoPlayer = "Standard+";
};
