#pragma once
// TEventF: the race-event dialog over the window's dark background. A rider
// types the event's pass code, picks the event when several share it, then
// his role: the organizer picks the next run, sees its athletes and
// prepares it (the race session is created and the run published); a lane
// waits for the published run, polling the event row every 3 s, then opens
// the run's workout. The choice is kept as "ActiveEventInfo" ("<id>-<role>")
// so that a restart reopens it without asking.
//
// Everything here runs on the main thread: the lane poll's worker only
// sends the query, and the answer comes back through the event tables'
// handlers. Closing the dialog's waiting view stops the poll and joins it.

#include "online/group/race/race_event_tables.h"
#include "model/training/lap.h"
#include "online/group/race/race_lane_poll.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TGeometryStore;
class TGridModel;
class TGridView;

// What the dialog asks of the window; empty hooks are skipped.
struct TEventFormPorts {
  // rBackground: shown, hidden, and its logical size (the dialog is centred in it).
  std::function<void()> showBackground;
  std::function<void()> hideBackground;
  std::function<QSizeF()> backgroundSize;
  std::function<void()> commit;  // the layout store onto the widgets
  std::function<void(bool busy)> setBusy;  // hourglass
  // "ActiveEventInfo": read, and stored with the configuration saved.
  std::function<QString()> activeEventInfo;
  std::function<void(const QString& info)> storeActiveEventInfo;
  // An event is being opened: the window hides what a race does not use.
  std::function<void()> eventOpening;
  // A role is chosen: btWizardEvent (with that caption) and btWizardEventLeave show.
  std::function<void(const QString& caption)> showEventButtons;
  // The organizer's role: the automatic pre-search of devices stops.
  std::function<void()> organizerChosen;
  // A lane waits: the play panel pPlay hides.
  std::function<void(bool shown)> showPlayPanel;
  // Prepare Race: the race session of that code is created; its failures
  // come back through displayCreateSessionError, its success through the
  // event tables (prepareRace).
  std::function<void(const QString& raceCode)> createRaceSession;
  // openRaceRun: the run's workout opened; the message is empty on success.
  std::function<QString(const QString& workoutCode)> openRaceRun;
  // The run's workout is still downloading; the scene is asked for once it is done.
  std::function<bool()> inEventDownloadFiles;
  std::function<void()> requestRaceBackground;
  std::function<QString()> loadedWorkoutCode;
  // The race scene is drawn.
  std::function<void()> displayRaceBackground;
  // Back from a lane's waiting view: the start page again, the ride view offered.
  std::function<void()> backToStartPage;
  // Back for the organizer of a prepared run: Play off, Stop on.
  std::function<void()> organizerBack;
  // leaveEvent of the window.
  std::function<void()> leaveEvent;
};

class TEventF : public IRaceEventDialog {
public:
  static constexpr int kMaxPassCode = 20;
  static const QString kPassCodeAlphabet;

  // background: rBackground, the dialog's parent. The lane poll's wait
  // (tests give a clock); empty: 3 s.
  TEventF(QWidget* background, TGeometryStore& store, TRaceEventTables& tables, TEventFormPorts ports,
          TRaceLanePoll::TWait pollWait = {});
  ~TEventF() override;
  TEventF(const TEventF&) = delete;
  TEventF& operator=(const TEventF&) = delete;

  // The window's showEventForm: connects the event tables first if needed,
  // reopens a stored event, shows the dialog.
  void showEventForm() override;
  // Centres rEvent in the given area and shows it.
  void translation(float height, float width);
  void myResize();
  void reset();
  void openEvent(const QString& id, int role, bool fromRefresh);
  void selectRole(int role, bool save);
  void selectRun(int index);
  void displayCreateSessionError(const QString& message);
  // The run's race session was not joined: the dialog shows why, with the
  // event and the role kept; showing it again waits for the run anew.
  void raceJoinFailed(const QString& text);

  // IRaceEventDialog (the event tables' answers).
  void displayEventQueryResult(const std::optional<QStringList>& lines) override;
  void errorOpenEventStep2(const QString& detail) override;
  void openEventStep2() override;
  void processNextRunIDResponse(const QString& answer) override;
  void prepareRace(bool success) override;
  TRaceEvent* raceEvent() override { return raceEvent_.get(); }
  qint64 eventID() const override { return eventID_; }
  qint64 myRunID() const override { return myRunID_; }

  // Lane polling: started unless it runs; stopped and joined.
  void laneWaitTimer();
  void stopLaneWait();
  bool laneWaitThreadIsRunning() const { return poll_.running(); }

  // An athlete of the run myRunID rides on that lane.
  bool myRunHasLane(int lane) const;
  // The race scene's lanes of the run myRunID: up to the highest one an
  // athlete of it rides (0: none), each named after its athlete.
  int raceLaneCount() const;
  QString laneAthleteName(int lane) const;
  // A ride's race result: the time (ms) of its last distance lap up to the
  // lap's target once the target is reached; -1 before (or without one).
  static qint64 raceResultTime(const TLapList& laps);

  // User actions.
  void btEventOpenClick();
  void btEventBackClick();
  void btEventReloadClick();
  // Grid rows as shown: 0 is the header row.
  void sgEventCellClick(int column, int row);

  int myRole() const { return myRole_; }
  bool isOrganizer() const { return isOrganizer_; }
  bool closedYet() const { return closedYet_; }
  const QString& eventRaceCode() const { return eventRaceCode_; }
  const QString& gridTag() const { return gridTag_; }
  const QString& buttonTag() const { return buttonTag_; }
  qint64 athleteID() const { return athleteID_; }
  void setAthleteID(qint64 id) { athleteID_ = id; }
  bool visible() const;

  // The controls, for the wiring and the tests.
  QFrame* panel() const { return rEvent; }
  QLineEdit* passCode() const { return eEventPassCode; }
  QLabel* info() const { return lEventInfo; }
  QPushButton* openButton() const { return btEventOpen; }
  QPushButton* backButton() const { return btEventBack; }
  QPushButton* reloadButton() const { return btEventReload; }
  TGridModel& grid() const { return *grid_; }
  TGridView* gridView() const { return sgEvent; }

private:
  void setStatus(const QString& text);
  void enableButtons(bool on);
  void enableControls(bool on);
  void setMainButton(const QString& tag, const QString& caption, const QString& style);
  void showGrid(const QString& tag, const std::vector<int>& widths, const QStringList& header, int rows);
  void showRunList();
  void showRoles();
  void openRun(int runIndex, const QString& raceCode);
  void openedRunStatus(const QString& raceCode);
  QString eventTitle() const;
  QString laneWord() const;
  void showPanel(bool shown);

  QWidget* background;
  TGeometryStore& store;
  TRaceEventTables& tables;
  TEventFormPorts ports;
  TRaceLanePoll poll_;
  std::unique_ptr<TRaceEvent> raceEvent_;
  std::unique_ptr<TGridModel> grid_;
  bool created_ = false;  // the window's "Create EventForm" has run
  bool isOrganizer_ = false;
  bool closedYet_ = false;
  bool fromRefresh_ = false;  // the event being read was opened by Refresh
  int myRole_ = -99;
  int myRun_ = -1;
  qint64 eventID_ = 0;
  qint64 myRunID_ = 0;
  qint64 athleteID_ = 0;
  float maxHeight_ = 0;
  QString nextRunStr_;
  QString eventRaceCode_;
  QString gridTag_, buttonTag_;
  QFrame* rEvent = nullptr;
  QLabel* lEventPassCode = nullptr;
  QLineEdit* eEventPassCode = nullptr;
  QLabel* lEventInfo = nullptr;
  TGridView* sgEvent = nullptr;
  QPushButton *btEventOpen = nullptr, *btEventBack = nullptr, *btEventReload = nullptr;
};
