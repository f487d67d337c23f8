#pragma once
// The settings pages in the running program: the preferences, configuration
// and browser configuration pages, the debug panel, the configuration save
// behind "Save Config" and every save trigger, answer 70 (full mode), the
// debug report before logs are mailed, and the pages' layout routines.

#include "app/program/media_center_settings.h"
#include "app/settings/config_pages.h"
#include "app/settings/config_save.h"
#include "app/settings/debug_page.h"
#include "app/settings/preference_page.h"
#include "app/settings/settings_layout.h"
#include "app/settings/settings_pages.h"
#include "app/shell/page_ports.h"

#include <functional>
#include <memory>
#include <optional>

class TAppContext;
class TAnswerWiring;
class TFormTexts;
class THelpWiring;
class TMainLayout;
class TPageController;
class TShellServices;
class TSpindoraF;
class TStartupController;

struct TSettingsWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TFormTexts& formTexts;
  THelpWiring& help;
  TAnswerWiring& answers;
  // The loaded workout for "Cur" (none without a workout).
  std::function<std::optional<TLoadedWorkout>()> loadedWorkout;
};

class TSettingsWiring : public IPagePorts {
public:
  explicit TSettingsWiring(TSettingsWiringParts parts);
  ~TSettingsWiring() override;

  TConfigSave& save() { return *configSave; }
  TPreferencePage& preferences() { return *preferencePage; }
  TConfigPages& configPages() { return *config; }
  // The media's center for the preferences' switches (null once it is gone).
  void setMediaCenter(TMyMediaCenter* center) { mediaCenterSettings.setCenter(center); }

  // IPagePorts: leaving a tab saves; opening a page lays it out.
  bool configSaveEnabled() const override;
  void saveConfig() override;
  bool layoutPageIfNeeded(const QString& panel) override;

private:
  // The debug page's "Recalc Elevation".
  void recalcElevation(TAppContext& c, bool alt);
  TPreferencePorts preferencePorts();
  TConfigPagePorts configPorts();
  void applyStartValues();
  // A user's change: the pages' keys into the configuration, the bit marked.
  void markChanged(int bit);

  TSettingsWiringParts parts;
  std::unique_ptr<IMediaPlayerState> mediaState;
  TMediaCenterSettings mediaCenterSettings;
  std::unique_ptr<TConfigSave> configSave;
  std::unique_ptr<TPreferencePage> preferencePage;
  std::unique_ptr<TConfigPages> config;
  std::unique_ptr<TDebugPage> debugPage;
  std::unique_ptr<TSettingsLayout> settingsLayout;
  TSettingsPages* widgets = nullptr;
};
