/*
 * Stands in for the tab control and the page ports so that a test can check which calls were made
 * and in what order. Actions append a line of text to one shared list, and a few also change the
 * fields that later questions read, so a save or a view switch has a visible effect. Questions
 * answered straight from a field leave no entry; the layout question is the exception.
 */
#pragma once
// A recording stand-in for the pages' subsystems: every call is written to
// calls, and the answers are fields the test sets.

#include "app/shell/page_controller.h"
#include "app/shell/page_ports.h"
#include "app/shell/tab_pages.h"

#include <QStringList>

#include <array>
#include <functional>

// The tab control as plain fields.
struct TTabsFake : ITabView {
  std::array<bool, kTabPages.size()> shown{};
  int current = 0;
  // The index must be a position in kTabPages, because the array access is unchecked.
  void setTabVisible(int index, bool visible) override { shown[size_t(index)] = visible; }
  bool isTabVisible(int index) const override { return shown[size_t(index)]; }
  int currentIndex() const override { return current; }
  // Takes any index, even that of a hidden tab, and leaves the visibility flags alone.
  void setCurrentIndex(int index) override { current = index; }
};

struct TRecordingPagePorts : IPagePorts {
  mutable QStringList calls;
  bool onlyFree = false;
  bool compressed = false;
  bool raceRunning = false;
  bool riding = false;
  bool infoVisible = false;
  int riders = 1;
  bool connectionsChanged = false;
  bool configChanged = false;
  bool cookies = false;
  bool playFiles = false;
  QStringList laidOutPages;  // layoutPageIfNeeded answers true for these

  bool workoutFilterIsOnlyFree() const override { return onlyFree; }
  // Leaves onlyFree as it is, so workoutFilterIsOnlyFree answers the same afterwards until the
  // test changes the field.
  void clearWorkoutFilters() override { calls << "clearWorkoutFilters"; }
  void closeExerciseDetailRows() override { calls << "closeExerciseDetailRows"; }
  void resetDownloadCode() override { calls << "resetDownloadCode"; }
  bool inCompressedView() const override { return compressed; }
  void compressedViewOn() override {
    calls << "compressedViewOn";
    compressed = true;
  }
  void compressedViewOff() override {
    calls << "compressedViewOff";
    compressed = false;
    // Runs last, so the hook already finds inCompressedView() false and whatever it records
    // follows "compressedViewOff". Calling an empty std::function would throw, hence the check.
    if (afterCompressedViewOff) afterCompressedViewOff();
  }
  // What the real view does when it is left (the ride panel back on the window).
  std::function<void()> afterCompressedViewOff;
  void ridePanelToggled(bool visible) override {
    calls << (visible ? "ridePanel shown" : "ridePanel hidden");
  }
  void configureRiderDisplay() override { calls << "configureRiderDisplay"; }
  void showActionArea(const QString& page) override { calls << "showActionArea " + page; }
  void displayTrainingResult() override { calls << "displayTrainingResult"; }
  bool eventRaceRunning() const override { return raceRunning; }
  bool rideRunning() const override { return riding; }
  void redisplayPlay() override { calls << "redisplayPlay"; }
  bool layoutPageIfNeeded(const QString& panel) override {
    // Recorded whatever the answer. With laidOutPages holding "pWorkouts", asking for "pWorkouts"
    // adds "layout pWorkouts" and returns true; with the list empty each page gets false.
    calls << "layout " + panel;
    return laidOutPages.contains(panel);
  }
  void layoutFullPage(const QString& panel) override { calls << "layoutFullPage " + panel; }
  bool connectionsInfoVisible() const override { return infoVisible; }
  int riderCount() const override { return riders; }
  void displayConnectionsMore(int rider) override {
    calls << "displayConnectionsMore " + QString::number(rider);
  }
  void inputFirstUserProfile() override { calls << "inputFirstUserProfile"; }
  void commitRiderEdit(const QString& handler) override {
    // The entry is the bare handler name, without a prefix.
    calls << handler;
    connectionsChanged = true;  // an exit handler marks the connections changed
  }
  void closeRiderPanels() override { calls << "closeRiderPanels"; }
  bool connectionsSaveEnabled() const override { return connectionsChanged; }
  void saveConnections() override {
    calls << "saveConnections";
    // Cleared so that connectionsSaveEnabled turns false until the next rider edit or until the
    // test sets the field.
    connectionsChanged = false;
  }
  void checkSendRiderXML() override { calls << "checkSendRiderXML"; }
  void refreshRiderChoice() override { calls << "refreshRiderChoice"; }
  void createFirstRider() override { calls << "createFirstRider"; }
  bool configSaveEnabled() const override { return configChanged; }
  void saveConfig() override {
    calls << "saveConfig";
    // Only the test sets this flag to true; no method here does.
    configChanged = false;
  }
  void saveZones() override { calls << "saveZones"; }
  void hideImageVideo() override { calls << "hideImageVideo"; }
  void hideGPXMap() override { calls << "hideGPXMap"; }
  bool browserCookiesWanted() const override { return cookies; }
  void requestBrowserCookies() override { calls << "requestBrowserCookies"; }
  bool playFilesGridVisible() const override { return playFiles; }
  void openHelp() override { calls << "openHelp"; }

  // The calls of one kind only (those starting with prefix).
  QStringList callsStarting(const QString& prefix) const {
    QStringList found;
    // Keeps the recorded order and matches case. The prefix "layout" also finds "layoutFullPage
    // pWizard", while "layout " with its space finds only the layoutPageIfNeeded entries.
    for (const QString& call : calls)
      if (call.startsWith(prefix)) found << call;
    return found;
  }
};
