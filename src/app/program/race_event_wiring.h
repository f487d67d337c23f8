#pragma once
// Race events in the program: the start page's event buttons
// (btWizardEvent, btWizardEventLeave) shown by the "event" code, the event
// dialog over the background with its ports (the race
// session of a run, the run's workout from the library), leaving the event
// and "ActiveEventInfo". The race's ride asks the dialog through raceForm().

#include <QString>

#include <memory>

class QPushButton;
class QWidget;
class TAnswerWiring;
class TAppContext;
class TEventF;
class TExerciseLoader;
class TExerciseLibrary;
class TExercisesPage;
class TGroupCreateWiring;
class TGroupWiring;
class TMainLayout;
class TPageController;
class TRaceScene;
class TRideProgram;
class TShellServices;
class TSpindoraF;
class TStartOpeners;
class TPreferencePage;
class TStartPageWiring;
struct TRideDutyState;
class TStartupController;

struct TRaceEventWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TShellServices& services;
  TStartupController& startup;
  TRideProgram& ride;
  TExercisesPage& exercisesPage;
  TExerciseLibrary& library;
  TExerciseLoader& loader;
  TStartPageWiring& startPage;
  TRaceScene& raceScene;
  TRideDutyState& duties;  // inEventDownloadFiles
  TGroupWiring& group;
  TGroupCreateWiring& groupCreate;
  TStartOpeners& openers;       // the kind buttons lead back to an open event
  TPreferencePage& preferences;  // the "New" buttons hide while an event is open
};

class TRaceRideGroup;
class TRaceSessionJoin;
struct TRaceSessionJoinPorts;

class TRaceEventWiring {
public:
  explicit TRaceEventWiring(TRaceEventWiringParts parts);
  ~TRaceEventWiring();
  TRaceEventWiring(const TRaceEventWiring&) = delete;
  TRaceEventWiring& operator=(const TRaceEventWiring&) = delete;

  // Null when the program has no cloud helper.
  TEventF* raceForm() { return form_.get(); }

  void btWizardEventClick();
  void leaveEvent();
  // The run's workout opened from the library; the message is empty on success.
  QString openRaceRun(const QString& code);
  // The start page's code "event": the event buttons and the dialog.
  void showEventFromCode();
  // The run's downloaded workout was opened: its session is joined, and
  // the race scene drawn when the dialog asked for it meanwhile.
  void downloadedRaceOpened();

  // The configuration is read: a stored event shows its start-page buttons.
  void afterStart();

  // The dialog holds an event (opened, until it is left).
  bool eventOpen() const;

private:
  QPushButton* addStartButton(const char* name, const QString& caption);
  void wireConnections(bool on);
  void showEventButtons(bool shown);
  void relayoutStartPage();
  QString chooseRaceRider(const QString& sportType);
  void tickRider(int n, bool ticked);
  void rebuildLibrary();
  void showRaceHidden(bool shown);
  void displayRaceBackground();
  TRaceSessionJoinPorts sessionJoinPorts();

  TRaceEventWiringParts p;
  std::unique_ptr<TEventF> form_;
  std::unique_ptr<TRaceRideGroup> rideGroup_;
  std::unique_ptr<TRaceSessionJoin> sessionJoin_;
  QPushButton* btWizardEvent = nullptr;
  QPushButton* btWizardEventLeave = nullptr;
  bool doDisplayRaceBackground_ = false;
  // From the event's opening until it is left: the race look (no "New",
  // no FTP and watt boxes).
  bool raceHidden_ = false;
};
