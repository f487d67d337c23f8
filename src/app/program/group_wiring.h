#pragma once
// The group session in the program: the session table (sgGroupSession)
// beside the player's list, the controller behind the ride's, the display
// duties' and the answers' group ports, and answers 46 and 47.

#include "app/program/view_overlay.h"
#include "online/group/group_join.h"

#include <QPointer>
#include <QString>

#include <array>

#include <functional>
#include <memory>

class QWidget;
class TAnswerWiring;
class TAppContext;
class TExerciseLoader;
class TExercisePanel;
class TGridModel;
class TGridView;
class TGroupSessionController;
class TGroupSessionClock;
class TGroupTableControls;
class TVideoChatPage;
class IVideoChatBrowser;
class TDesktopUrlOpener;
class QTimer;
class QComboBox;
class QPushButton;
class TRideProgram;
class TRaceEventTables;
class TToolTimerDispatcher;

struct TGroupWiringParts {
  TAppContext& context;
  QWidget& window;
  TAnswerWiring& answers;
  TRideProgram& ride;
  TExercisePanel& exercisePanel;
  TExerciseLoader& loader;
  // Switches the ride screen to the video-chat tab.
  std::function<void()> showVideoChatTab;
  // The window's hourglass while a join runs.
  std::function<void(bool busy)> hourglass;
  // The ride's idle mode: on keeps the computer awake.
  std::function<void(bool on)> changeIdleMode;
};

// The riders of the Rider tab as a group session's rows name them.
std::array<TGroupJoinRider, 2> groupJoinRiders(const TAnswerWiring& answers);

class TGroupWiring {
public:
  explicit TGroupWiring(TGroupWiringParts parts);
  ~TGroupWiring();
  TGroupWiring(const TGroupWiring&) = delete;
  TGroupWiring& operator=(const TGroupWiring&) = delete;

  // Null when the program has no cloud helper.
  TGroupSessionController* controller() { return controller_.get(); }
  // The race events' table flows; null when the program has no cloud helper.
  TRaceEventTables* raceTables() { return raceTables_.get(); }
  // The joined session's room link; empty without one.
  QString videoChatUrl() const;
  // The embedded video chat as panels over the pages hide and restore it.
  IPanelOverlay& videoChatOverlay() { return videoChatOverlay_; }
  // The page layout that places the table once it is bound: told when the
  // session shows or hides it (then the table does not place itself).
  std::function<void(bool shown)> tableShown;
  // The same layout sets the session clock's font size (logical pixels).
  std::function<void(float size)> clockFontSize;
  // The tool timer's group session: the clock label it writes, the progress
  // drawn at the start and the host's status a participant's start sets.
  void wireToolTimer(TToolTimerDispatcher& dispatcher);

private:
  void showTable(bool shown);
  void wireTableControls();
  void wireVideoChat(struct TGroupControllerPorts& ports);
  // Starts the video-chat page's tick while the page waits for a time.
  void armVideoChatTick();
  void wireRaceTables();
  QWidget* videoChatView() const;
  bool videoChatTabShown() const;

  TGroupWiringParts parts;
  std::unique_ptr<TGridModel> table_;
  TGridView* view_ = nullptr;
  QComboBox* display_ = nullptr;  // cbGroupSessionDisplay
  std::unique_ptr<TGroupTableControls> controls_;
  std::unique_ptr<TGroupSessionClock> clock_;  // rGroupSessionTime
  std::unique_ptr<TVideoChatPage> videoChat_;
  std::unique_ptr<IVideoChatBrowser> browser_;
  QPointer<QWidget> videoChatView_;
  TViewOverlay videoChatOverlay_{"Video-Chat", [this] { return videoChatView(); },
                                 [this] { return videoChatTabShown(); }};
  std::unique_ptr<TDesktopUrlOpener> urlOpener_;
  QTimer* videoChatTick_ = nullptr;
  // bVideoChatReload: its click reaches videoChat_, so it goes with it.
  QPointer<QPushButton> videoChatReload_;
  std::unique_ptr<TGroupSessionController> controller_;
  std::unique_ptr<TRaceEventTables> raceTables_;
  TToolTimerDispatcher* dispatcher_ = nullptr;
};
