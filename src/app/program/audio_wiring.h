#pragma once
// The audio page in the running program: the microphone backend (SDL2, or
// the simulated one in simulate mode or with SPINDORA_MIC=simulated), the
// page's state over the media center and the configuration, its widgets on
// "tiAudio", the side menu's Microphone and Alarm switches, the list's
// refresh when the tab opens, and the microphone off when the window closes.
// Main thread only.

#include <functional>
#include <memory>

class IMicBackend;
class QWidget;
class TAppContext;
class TAudioControls;
class TAudioPage;
class TFormTexts;
class TMainLayout;
class TMyMediaCenter;
class TPageController;
class TRideProgram;
class TShellServices;

struct TAudioWiringParts {
  TAppContext& context;
  QWidget* page;  // the "tiAudio" tab
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TFormTexts& formTexts;
  TMyMediaCenter& center;
  TRideProgram& ride;
  std::function<void()> saveConfig;
  bool simulate = false;
};

class TAudioWiring {
public:
  explicit TAudioWiring(TAudioWiringParts parts);
  ~TAudioWiring();
  TAudioWiring(const TAudioWiring&) = delete;
  TAudioWiring& operator=(const TAudioWiring&) = delete;

  TAudioControls& controls() { return *controls_; }
  // The main configuration has been read: the alarm and microphone switches
  // from "AlarmOn" and "MicroEnabled", the microphone checked, the output
  // list read (before the side menu is made).
  void start();
  // The audio tab opened.
  void tabOpened();
  // The window closes.
  void formClose();

private:
  TAudioWiringParts d;
  std::unique_ptr<IMicBackend> backend_;
  std::unique_ptr<TAudioControls> controls_;
  TAudioPage* widgets_ = nullptr;
};
