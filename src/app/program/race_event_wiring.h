#pragma once
// Race events in the program: the start page's event buttons
// (btWizardEvent, btWizardEventLeave) and its code box for the "event"
// code, the event dialog over the background with its ports (the race
// session of a run, the run's workout from the library), leaving the event
// and "ActiveEventInfo". The race's ride asks the dialog through raceForm().

#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;
class TAnswerWiring;
class TAppContext;
class TEventF;
class TExerciseLoader;
class TExercisesPage;
class TGroupCreateWiring;
class TGroupWiring;
class TMainLayout;
class TPageController;
class TRideProgram;
class TShellServices;
class TSpindoraF;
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
  TExerciseLoader& loader;
  TGroupWiring& group;
  TGroupCreateWiring& groupCreate;
};

class TRaceRideGroup;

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
  // The start page's code box: "event" shows the event buttons and the dialog.
  void processCode(const QString& typed);

private:
  QPushButton* addStartButton(const char* name, const QString& caption);
  void addCodeBox();
  void showEventButtons(bool shown);
  void relayoutStartPage();
  QString chooseRaceRider(const QString& sportType);

  TRaceEventWiringParts p;
  std::unique_ptr<TEventF> form_;
  std::unique_ptr<TRaceRideGroup> rideGroup_;
  QPushButton* btWizardEvent = nullptr;
  QPushButton* btWizardEventLeave = nullptr;
  QLineEdit* eWizardCode = nullptr;
  bool inEventDownloadFiles_ = false;
  bool doDisplayRaceBackground_ = false;
};
