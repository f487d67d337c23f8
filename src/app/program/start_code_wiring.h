#pragma once
// The start page's code box in the program: the box in its rectangle
// rWizardCode, the deferred worker's row 17 that processes a typed code,
// and what each kind of code reaches (the map setting, the video chat's
// key, the race-event buttons, the library's code filter and opening, the
// downloads page for group workouts and content packages).

#include <memory>

class QLineEdit;
class TAppContext;
class TDownloadsPageWiring;
class TExercisesPage;
class TGpxMapWiring;
class TMainLayout;
class TPageController;
class TRaceEventWiring;
class TSettingsWiring;
class TShellPagePorts;
class TShellServices;
class TShellToolTimer;
class TSpindoraF;
class TStartCodes;
class TStartupController;

struct TStartCodeWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TShellToolTimer& toolTimer;
  TStartupController& startup;
  TExercisesPage& exercisesPage;
  TDownloadsPageWiring& downloads;
  TRaceEventWiring& raceEvents;
  TSettingsWiring& settings;
  TGpxMapWiring& gpxMap;
  TShellPagePorts& pagePorts;
};

class TStartCodeWiring {
public:
  explicit TStartCodeWiring(TStartCodeWiringParts parts);
  ~TStartCodeWiring();
  TStartCodeWiring(const TStartCodeWiring&) = delete;
  TStartCodeWiring& operator=(const TStartCodeWiring&) = delete;

  // Null when the start page has no room for the box.
  TStartCodes* codes() { return codes_.get(); }

private:
  QLineEdit* addCodeBox();
  void saveConfiguration();

  TStartCodeWiringParts p;
  std::unique_ptr<TStartCodes> codes_;
};
