#pragma once
// The window's group session: joins (answers 46 and 47, Play during a
// race), the worker pass every few seconds, the session table's painting,
// the ride's writes of the host and rider rows, and the clock difference
// to the time server. The ride, the display duties and the answers reach it
// through their ports (IRideGroup, IGroupPort, IGroupSessionTable).

#include "app/display/ride_duty_ports.h"
#include "app/ride/ride_ports.h"
#include "app/shell/group_session.h"
#include "foundation/main_thread.h"
#include "model/training/lap.h"
#include "online/group/group_join.h"
#include "online/group/group_session_worker.h"
#include "online/group/session_table_answers.h"

#include <QString>

#include <functional>
#include <memory>

class TGridModel;
class TPerformanceInfo;
class TRaceScene;

// The race scene the session's passes paint while it is shown, filled in
// by the program where races are wired.
struct TGroupRaceSceneHooks {
  std::function<TRaceScene*()> shownScene;  // null while none is shown
  std::function<bool()> eventRace;          // an event's run, lanes by name
  // The host stopped an event's race this installation rode a lane of:
  // the event dialog takes over again.
  std::function<void()> raceEnded;
};

struct TGroupControllerPorts {
  std::function<qint64()> nowMs;  // epoch ms
  std::function<QString()> computerName;
  std::function<std::array<TGroupJoinRider, 2>()> riders;
  std::function<QString()> workoutCode;
  std::function<bool()> hasDistanceTargets;
  // The ride's values a pass reads, taken on the main thread.
  std::function<TGroupPassInput()> passInput;
  std::function<void(bool enabled)> enabledWardButtons;
  std::function<void(bool enabled)> enablePlay;
  std::function<void()> pressPlay;
  std::function<void(const QString& text)> showError;
  std::function<void()> askHostQuestion;
  // The session table and its frame are shown (group mode) or hidden.
  std::function<void(bool shown)> showTable;
  // The session's video-chat room link (the join found one).
  std::function<void(const QString& link)> openVideoChat;
  // The join's hourglass over the window.
  std::function<void(bool busy)> setBusy;
  // Keeps the computer awake (on) or lets it sleep (off): the ride's idle mode.
  std::function<void(bool on)> changeIdleMode;
  std::function<void(bool distance)> setTableHeaders;
  // "TimeServer" of the configuration.
  std::function<QString()> timeServer;
  TPerformanceInfo* performance = nullptr;
};

class TGroupSessionController : public IGroupPort, public IRideGroup, public IGroupSessionTable {
public:
  TGroupSessionController(TGroupSessionInfo& gs, TGroupStartState& timerGs, TGroupSession& shellGroup,
                          TMyCloudHelper& helper, TGridModel& table, TGroupControllerPorts ports);
  ~TGroupSessionController() override;
  TGroupSessionController(const TGroupSessionController&) = delete;
  TGroupSessionController& operator=(const TGroupSessionController&) = delete;

  // Answers 46 (check true) and 47 (false).
  void prepareGroupSessionX(bool checkDifferentComputerName);
  // The tool timer's group start: the host's entity takes the status at
  // once, so the start does not wait for the next pass to read it.
  void setHostSessionStatus(int sessionStatus);
  void takeOverGroupSessionHost();
  // Measures the clock difference once per run, off the main thread.
  void syncTime();
  bool synctimeDiffSet() const { return synctimeDiffSet_; }

  // IGroupPort (the display tick).
  void syncExercise() override;
  void restartGroupSessionThread() override;
  // IRideGroup: the ride followed the media.
  void syncMedia() override;
  void displayRaceLanes() override;

  // IRideGroup (the ride).
  bool hostStarted() const override;
  bool checkForGroupSession() override;
  void prepareGroupSessionX() override { prepareGroupSessionX(false); }
  void postState(int rider, int sessionStatus, int userStatus, double currentDuration) override;
  void setInUpdate(bool inUpdate) override { gs.inUpdate = inUpdate; }
  // A rider who finished stays in the session while the race scene shows:
  // he sees the others arrive and the host's stop.
  bool raceSceneShown() const override { return raceScene.shownScene && raceScene.shownScene(); }

  // IGroupSessionTable (answers 48 and 112): writes go out as the host's
  // workout updates; their answers report failures.
  void dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) override;
  void queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) override;
  int queuedUpdates() const override;
  void dbSessionUpdateEntry(int index) override;

  // A rider's distance lap for the pass (distance sessions): the last lap
  // with a distance target gives its millimetres (-2 once reached) and its
  // time up to the target; none gives -1 and -1.
  static void prepareGroupSessionDistances(const TLapList& laps, TGroupPassRider& rider);

  TSessionTableAnswers& answers() { return *answers_; }
  TGroupJoin& join() { return *join_; }
  TGroupRaceSceneHooks raceScene;

private:
  void enterGroupMode();
  void paintRace(const TRiderGroupSessionGrid& grid, TRaceScene& scene);
  // An event's race the host stopped ends the session here (not the host's).
  bool endEventRace(const TGroupSessionModel& model);
  void shareWithShell();
  void syncHostFlag();
  QString stamp() const;
  // The host's row takes the ride's position; what names the log lines.
  void writeHostPosition(const QString& what);

  TGroupSessionInfo& gs;
  TGroupStartState& timerGs;
  TGroupSession& shellGroup;
  TMyCloudHelper& helper;
  TGridModel& table;
  TGroupControllerPorts ports;
  std::unique_ptr<TSessionTableAnswers> answers_;
  std::unique_ptr<TGroupJoin> join_;
  std::unique_ptr<TGroupSessionWorkingThread> worker_;
  TWorkerThread timeThread_;
  bool synctimeDiffSet_ = false;
  // The host flag as last handed to the worker's side.
  bool sharedHost_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
