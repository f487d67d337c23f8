#pragma once
// The remote link wired into the window: the start page's remote button and
// help panel, answer 69, "Allow Remote Control", the worker's status row
// and the commands reaching the ride, the pages, the question panel and the
// player.

#include "app/remote/remote_controller.h"
#include "app/remote/remote_widgets.h"
#include "foundation/main_thread.h"

#include <functional>
#include <memory>
#include <optional>

class TAppContext;
class TAnswerWiring;
class TMainLayout;
class TPageController;
class TPlayList;
class TPlayerControls;
class TPreferencePage;
class TRideProgram;
class TShellToolTimer;
class TSpindoraF;
class TStartupController;
class TTetheringAppProfile;
class TTrainingSelection;
class QComboBox;

struct TRemoteWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellToolTimer& toolTimer;
  TStartupController& startup;
  TAnswerWiring& answers;
  TRideProgram& ride;
  TPlayerControls& player;
  TPlayList& playList;
  TPreferencePage& preferences;
  QComboBox* languageBox;
  // The training tab's rider selection (null while it is not made).
  std::function<TTrainingSelection*()> selection;
  // The WebSocket port; -1: the companion's 5050.
  int webSocketPort = -1;
};

class TRemoteWiring {
public:
  explicit TRemoteWiring(TRemoteWiringParts parts);
  ~TRemoteWiring();

  // After the first activation applied the stored state to the manager:
  // the WebSocket server follows, the start page shows the button.
  void afterStart();

  TRemoteController& controller() { return *controller_; }

private:
  TRemotePorts ports();
  TRemoteCommandPorts commandPorts();
  TRemoteStatusState statusState();
  void showLook();
  void refreshRemoteHelp();
  void sendRemoteLogs();
  QString ipInfo() const;
  // The companion's tethering profile: its events reach the main thread.
  void hookAppProfile(TTetheringAppProfile& profile);
  void remoteProfilesChanged(bool connect, bool remoteKnown);
  bool sendToRemoteProfiles(const QString& line);

  TRemoteWiringParts p;
  std::unique_ptr<TRemoteController> controller_;
  std::unique_ptr<TRemoteWidgets> widgets;
  // Cleared when the wiring goes: the profile's queued events find nobody.
  std::shared_ptr<TRemoteWiring*> alive = std::make_shared<TRemoteWiring*>(this);
  // "Allow Remote Control" as the preference page last showed it (before
  // that: as stored).
  std::optional<bool> allowedByBox;
  // Status lines to the companion's profiles leave on this thread.
  TWorkerThread profileSender;
};
