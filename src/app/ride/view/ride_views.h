#pragma once
// The ride's view as the program has it: the Play row and, once attached,
// the ride screen (exercise panel). Every call reaches the row first, then
// the screen; questions are answered by the screen where it has its own
// next-information box. A method added to IRideView is forwarded here too.

#include "app/ride/ride_ports.h"

#include <functional>

class TRideViews : public IRideView {
public:
  explicit TRideViews(IRideView& row) : row(row) {}
  IRideView* screen = nullptr;  // not owned; null until attached
  // The window's ride tabs, which neither the row nor the screen owns.
  std::function<void()> windowActionArea;
  // Runs after the buttons were rendered (controls painted elsewhere follow).
  std::function<void()> buttonsRendered;

  void renderButtons(const TRideButtons& buttons) override {
    row.renderButtons(buttons);
    if (screen) screen->renderButtons(buttons);
    if (buttonsRendered) buttonsRendered();
  }
  void showCountdown(int width, const QString& text) override {
    row.showCountdown(width, text);
    if (screen) screen->showCountdown(width, text);
  }
  void hideCountdown() override {
    row.hideCountdown();
    if (screen) screen->hideCountdown();
  }
  QString countdownText() const override { return row.countdownText(); }
  void showNextInfo(const QString& text, quint32 borderColour) override {
    row.showNextInfo(text, borderColour);
    if (screen) screen->showNextInfo(text, borderColour);
  }
  void hideNextInfo() override {
    row.hideNextInfo();
    if (screen) screen->hideNextInfo();
  }
  bool nextInfoVisible() const override {
    return row.nextInfoVisible() || (screen && screen->nextInfoVisible());
  }
  void clearNextLegInfo() override {
    row.clearNextLegInfo();
    if (screen) screen->clearNextLegInfo();
  }
  void displayLegInfo() override {
    row.displayLegInfo();
    if (screen) screen->displayLegInfo();
  }
  void displayLegDescription(int seqNr, int legNr, int loopNr) override {
    row.displayLegDescription(seqNr, legNr, loopNr);
    if (screen) screen->displayLegDescription(seqNr, legNr, loopNr);
  }
  void displayExerciseProgress() override {
    row.displayExerciseProgress();
    if (screen) screen->displayExerciseProgress();
  }
  void startDoneLine() override {
    row.startDoneLine();
    if (screen) screen->startDoneLine();
  }
  void showActionArea() override {
    row.showActionArea();
    if (screen) screen->showActionArea();
    if (windowActionArea) windowActionArea();
  }
  void showTrainingTab() override {
    row.showTrainingTab();
    if (screen) screen->showTrainingTab();
  }
  void displayRiderGrid(int rider) override {
    row.displayRiderGrid(rider);
    if (screen) screen->displayRiderGrid(rider);
  }
  void showExerciseFile(const QString& filename) override {
    row.showExerciseFile(filename);
    if (screen) screen->showExerciseFile(filename);
  }
  void clearDoneLines() override {
    row.clearDoneLines();
    if (screen) screen->clearDoneLines();
  }
  void enableAllAndClear() override {
    row.enableAllAndClear();
    if (screen) screen->enableAllAndClear();
  }
  void leaveFullScreen() override {
    row.leaveFullScreen();
    if (screen) screen->leaveFullScreen();
  }
  bool maximized() const override { return row.maximized(); }

private:
  IRideView& row;
};
