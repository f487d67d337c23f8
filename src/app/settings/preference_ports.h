#pragma once
// What the settings pages ask of the rest of the program. Every port may be
// empty: a part of the program that is not there yet is skipped. Main
// thread only.

#include <QString>

#include <functional>

// The media center's switches as the settings see them (music/video
// player and route/image player).
class IMediaCenterSettings {
public:
  virtual ~IMediaCenterSettings() = default;
  virtual bool exists() const = 0;
  virtual bool openMovieBlock() const = 0;
  virtual bool openMovieBlockOSDefault() const = 0;
  virtual void setOpenMovieBlock(bool on) = 0;
  virtual void setHardwareDecoding(bool on) = 0;
  virtual void setUseFFMPEGAudioPlayer(bool on) = 0;
  // The standard video view's interpolation.
  virtual void setInterpolation(bool on) = 0;
  // Whether OpenGL or SDL views can be made at all.
  virtual bool allowsOpenGLOrSDL() const = 0;
};

// A rider's side of the auto-pause decision.
struct TAutoPauseRider {
  bool trainingSet = false;
  bool workoutLoaded = false;
  bool powerDeviceReady = false;
  QString sportType;
};

struct TPreferencePorts {
  // The configuration save: mark a bit, save the marked files.
  std::function<void(int bit)> configSaveEnabled;
  std::function<void()> save;
  std::function<bool()> finishedFormActivated;
  std::function<void(const QString& text)> showInfo;
  std::function<void(const QString& text, int yes, int no)> askQuestion;
  std::function<void(bool busy)> hourglass;
  // The configuration in memory (StoreTokens is inverted at once).
  std::function<void(bool)> storeTokensKey;

  IMediaCenterSettings* mediaCenter = nullptr;

  // Logging: the side menu's Debug item, the connections page's log.
  std::function<void(bool shown)> showDebugMenuItem;
  std::function<void(bool shown)> showConnectionLog;
  std::function<void()> activateLogging;
  // Units: the rider panels, heights and grids show the unit system.
  std::function<void(bool metric)> applyUnits;
  // H.265: whether "download.h265" exists in the data folder.
  std::function<bool()> h265ListExists;
  // Phone mode and the start page.
  std::function<void(bool on)> setMenuPhoneMode;
  std::function<void(bool phone)> placePhoneModeControls;
  std::function<void()> redrawGreeting;
  std::function<void()> layoutStartPage;
  std::function<void()> layoutStartPageLater;  // when next shown
  // Show all controls: rider n's up/down controls, the ride and watt buttons.
  std::function<bool(int rider)> virtualShifting;
  std::function<void(int rider, bool shown)> showRiderUpDown;
  std::function<void()> placeRideButtons;
  // Show editor: the "New" buttons and the start page's buttons.
  std::function<bool()> eventOpen;
  std::function<void(bool shown)> showNewButtons;
  std::function<void()> placeStartButtons;
  // The side menu's clock.
  std::function<bool()> menuShowTime;
  std::function<void(bool on)> setMenuShowTime;
  // The player page's simple controls.
  std::function<void()> applySimplePlayControls;
  // Full screen: the window, its height, the side menu's Exit item.
  std::function<void(bool on)> setFullScreen;
  std::function<float()> windowHeight;
  std::function<void(bool shown)> showMenuExit;
  // The remote link and the start page's remote button.
  std::function<bool()> remoteOn;
  std::function<void()> switchRemoteOff;
  std::function<void(bool allowed, bool remoteOn)> showRemoteButton;
  // Store tokens: the connections' save, the cloud's e-mail verification.
  std::function<void()> enableConnectionsSave;
  std::function<void()> startTokenVerification;
  // The library is read again when its page is next shown.
  std::function<void()> requestLibraryReload;
  std::function<void(bool on)> setTrainingLineImprovement;
  // Auto-pause: rider n's state, group session, the ride's flags.
  std::function<TAutoPauseRider(int rider)> autoPauseRider;
  std::function<bool()> groupSessionActive;
  std::function<void(int rider, bool check)> setAutoPauseCheck;
  // The Bluetooth writes' wait rounds.
  std::function<void(int rounds)> setBleWaitRounds;
  // Full mode: the connections page's auto-scroll and auto-lap boxes, the
  // whole window laid out again.
  std::function<void(bool full)> showConnectionsFullModeControls;
  std::function<void()> relayoutAll;
  // The content server choice (configuration page).
  std::function<void(bool h265)> h265Changed;
};
