#pragma once
// The ride's row on the Exercises page: Play, Pause and Stop (panel pPlay),
// a button that opens a workout file, and one line that stands in for the
// ride display until it exists: countdown, next-info, leg n of N, the leg's
// time left and rider 1's target. The row paints the ride state; the form
// layout's geometry store places it.

#include "app/ride/ride_ports.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;

class TRidePlayRow : public IRideView {
public:
  // page: the Exercises page the row is built on.
  TRidePlayRow(QWidget* page, const TRideState& state, TGeometryStore& store,
               TGeometryAdapter& adapter);

  std::function<void()> onPlay, onPause, onStop, onOpen, onLap;

  QPushButton* btPlay() const { return play; }
  QPushButton* btPause() const { return pause; }
  QPushButton* btStop() const { return stop; }
  QPushButton* btLap1() const { return lap; }
  QString lineText() const;

  void renderButtons(const TRideButtons& buttons) override;
  void showCountdown(int width, const QString& text) override;
  void hideCountdown() override;
  QString countdownText() const override { return countdown; }
  void showNextInfo(const QString& text, quint32 borderColour) override;
  void hideNextInfo() override;
  bool nextInfoVisible() const override { return !nextInfo.isEmpty(); }
  void clearNextLegInfo() override;
  void displayLegInfo() override { refreshLine(); }
  void displayExerciseProgress() override { refreshLine(); }
  void displayLegDescription(int seqNr, int legNr, int loopNr) override;
  void displayRiderGrid(int rider) override;
  void showExerciseFile(const QString& filename) override;

  // The line again from the ride state.
  void refreshLine();

private:
  QString legText() const;

  const TRideState& state;
  QPushButton* play = nullptr;
  QPushButton* pause = nullptr;
  QPushButton* stop = nullptr;
  QPushButton* open = nullptr;
  QPushButton* lap = nullptr;
  QLabel* line = nullptr;
  QString countdown;
  QString nextInfo;
  QString exerciseFile;
};
