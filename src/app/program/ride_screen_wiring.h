#pragma once
// The ride screen as the program wires it: the ride panel with the riders'
// displays and the play bar laid out by the form layout, and the ride
// display's views of the window (which riders show, full screen, the split
// view, the next monitor, the compressed view and the ride pages).

#include "app/display/rider_panels.h"
#include "app/layout/screen_views.h"
#include "app/shell/page_ports.h"

#include <QString>

#include <functional>
#include <memory>

class TAppContext;
class TExerciseDisplay;
class TExerciseLoader;
class TExercisesPage;
class TMainLayout;
class TPageController;
class TPlayList;
class TRideProgram;
class TRideValuesWiring;
class TRiderDisplay;
class TShellPagePorts;
class TShellToolTimer;
class TSpindoraF;

// The ride display's views of the window: which riders show, full screen,
// the split view, the next monitor, the compressed view and the ride pages
// (the side menu's entries and the page model reach them), the worker's
// row 2 and the connections' start that waits for its connect run.
struct TRidePagePorts : IPagePorts {
  TScreenViews* views = nullptr;
  TRiderPanels* riders = nullptr;
  std::function<void()> compressedOn, compressedOff;
  // The view's own mark, not the panel's place: a ride page shown by a tab
  // change may take the panel before the change is handled, and the change
  // must still leave the view.
  bool inCompressedView() const override { return views && views->viewFlags().inCompressedView; }
  void compressedViewOn() override {
    if (compressedOn) compressedOn();
  }
  void compressedViewOff() override {
    if (compressedOff) compressedOff();
  }
  void configureRiderDisplay() override {
    if (riders) riders->configureRiderDisplay();
  }
  void showActionArea(const QString& page) override {
    if (views) views->showActionArea(page);
  }
};

// The exercise panel's hide button; it rests while a question shows.
void hideExercisePanel(TMainLayout& layout, TPageController& pages);

// The ride screen of the window: the ride panel with the riders' displays
// and the play bar, laid out by the form layout; the ride panel's hide
// button and the library's page behind showExercise and hideExercise.
// raceSceneShown: the race scene fills the player page (the reconnect row
// and the race logo take their race places).
void wireRideScreen(TAppContext& context, TMainLayout& layout, TPageController& pages,
                    TExerciseLoader& loader, TExerciseDisplay& display, TRiderDisplay& riders,
                    TRiderPanels& panels, TExercisesPage& exercisesPage,
                    std::function<void()> layoutGpxZoom,
                    std::function<bool()> raceSceneShown = {});

// The views' ports to the window, the pages and the settings; ridePorts
// becomes the shell's ride page.
void wireRideViews(TAppContext& context, TSpindoraF& window, TMainLayout& layout, TPageController& pages,
                   TShellToolTimer& toolTimer, TRideValuesWiring& rideValues, TRideProgram& ride,
                   TExerciseLoader& loader, TPlayList& playList, std::unique_ptr<TPlayList>& playList2,
                   TRidePagePorts& ridePorts, TShellPagePorts& shellPorts);
