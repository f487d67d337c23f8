#pragma once
// What the page model and the tab switching ask of the pages' own
// subsystems (workout library, ride display, rider page, settings, browser,
// player, zones). Every call has an empty default: a subsystem that is not
// there yet leaves its step out, and the page model still works and tests
// without it. Each owner overrides the calls of its page when it arrives.
// Main thread only.

#include "app/shell/panel_overlays.h"

#include <QString>

class IPagePorts {
public:
  virtual ~IPagePorts() = default;

  // ---- workout library ----------------------------------------------------
  // The workout grid's filter holds exactly the one condition "Free".
  virtual bool workoutFilterIsOnlyFree() const { return false; }
  virtual void clearWorkoutFilters() {}
  virtual void closeExerciseDetailRows() {}
  // The download-code filter of the downloads page.
  virtual void resetDownloadCode() {}

  // ---- ride display ---------------------------------------------------------
  virtual bool inCompressedView() const { return false; }
  virtual void compressedViewOn() {}
  virtual void compressedViewOff() {}
  // The ride panel was shown or hidden by the ride panel's hide button.
  virtual void ridePanelToggled(bool /*visible*/) {}
  virtual void configureRiderDisplay() {}
  // The ride view with the tab to show ("editor", a page key, or empty).
  virtual void showActionArea(const QString& /*page*/) {}
  // The training result view of the ride display.
  virtual void displayTrainingResult() {}
  virtual bool eventRaceRunning() const { return false; }
  // A ride runs (the Play button is disabled).
  virtual bool rideRunning() const { return false; }
  virtual void redisplayPlay() {}

  // ---- layout ---------------------------------------------------------------
  // Lays a page out when its size changed while it was hidden; true when it
  // did (the page's full layout also places the ride panel).
  virtual bool layoutPageIfNeeded(const QString& /*panel*/) { return false; }
  // The page's layout on every opening (workout library, download page).
  virtual void layoutFullPage(const QString& /*panel*/) {}

  // ---- rider page -----------------------------------------------------------
  // The information label that stands in for the first profile is shown.
  virtual bool connectionsInfoVisible() const { return false; }
  virtual int riderCount() const { return 0; }
  // The extra sensor rows of a rider (0 or 1).
  virtual void displayConnectionsMore(int /*rider*/) {}
  virtual void inputFirstUserProfile() {}
  // An uncommitted edit's exit handler ("eConnectionsFTP1Exit", …).
  virtual void commitRiderEdit(const QString& /*handler*/) {}
  // The device set-up, platform choice and profile-sync panels, when open.
  virtual void closeRiderPanels() {}
  virtual bool connectionsSaveEnabled() const { return false; }
  virtual void saveConnections() {}
  // Riders marked for it go to the cloud.
  virtual void checkSendRiderXML() {}
  // No search or reconnect runs: the rider choice is refreshed.
  virtual void refreshRiderChoice() {}
  virtual void createFirstRider() {}

  // ---- settings ---------------------------------------------------------------
  virtual bool configSaveEnabled() const { return false; }
  virtual void saveConfig() {}
  virtual void saveZones() {}

  // ---- browser, player, help ----------------------------------------------------
  // Hides the embedded browsers (first argument of the tab check).
  virtual void hideImageVideo() {}
  virtual void hideGPXMap() {}
  virtual bool gpxMapVisible() const { return false; }
  // Makes the map when needed and shows it (as opening the GPX tab does).
  virtual void showGPXMap() {}
  // The embedded browser and the video chat as a panel over the pages hides
  // and restores them; null while none is made.
  virtual IPanelOverlay* browserOverlay() { return nullptr; }
  virtual IPanelOverlay* videoChatOverlay() { return nullptr; }
  // The browser is the cookie-capable one and cookies are stored.
  virtual bool browserCookiesWanted() const { return false; }
  virtual void requestBrowserCookies() {}
  virtual bool playFilesGridVisible() const { return false; }
  virtual void openHelp() {}
};
