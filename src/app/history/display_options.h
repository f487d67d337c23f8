#pragma once
// The eight display-option switches of the training charts: all channels in
// one diagram, then power (a run's pace), balance, cadence, core, heart rate,
// climb and muscle oxygen. Each rider keeps his choice in his display
// setting as eight "true"/"false" words joined by "|"; selecting a training
// sets the switches from its rider's choice, and only a change by the user
// stores a new choice.
//
// Main thread only.

#include "app/history/training_chart.h"

#include <QString>

#include <array>
#include <functional>

class TRider;

class TDisplayOptions {
public:
  static constexpr int kCount = 8;
  enum TSwitch { allInOne, power, balance, cadence, core, heartRate, climb, smo2 };
  using TStates = std::array<bool, kCount>;

  // The switches of a stored form: eight words each; seven words set
  // switches 0 to 6 and turn switch 7 on; six words set 0 to 5 and turn 6
  // and 7 on; any other form turns every switch on.
  static TStates parse(const QString& stored);
  static QString stored(const TStates& states);
  // The chart's channel of switches 1 to 7.
  static TChartChannel channelOf(int index);

  // The rider's stored choice, else the configuration's (fallback: the
  // older key, whose all-off value of seven words counts as none).
  struct TSources {
    std::function<QString(const QString& key, const QString& defaultValue)> configValue;
  };
  explicit TDisplayOptions(TSources sources = {}) : sources(std::move(sources)) {}

  // Sets the switches from the rider's choice (null: the configuration's).
  // riderNumber (1, 2, or 0 for another rider) goes to the log only.
  // Returns whether the switches changed.
  bool setCbTrainingsDisplayInfo(const TRider* rider, int riderNumber);
  // The user changed a switch: the states become the rider's choice and the
  // last applied form. tag "1", "2" or "L" names the shown training in the
  // log; false when there was no rider to keep it.
  bool userChanged(TRider* rider, const QString& tag);

  TStates states{true, true, true, true, true, true, true, true};
  // The form last applied; the configuration keeps it ("DisplayTrainingInfoX").
  QString lastDisplayTrainingInfo;
  // Whether each of switches 1 to 7 may be changed (its channel has values).
  std::array<bool, kCount> enabled{true, true, true, true, true, true, true, true};

  // The chart's options from the switches.
  void applyTo(TChartOptions& options) const;
  // Switches 1 to 7 enabled exactly when their channel has values.
  void setAvailable(const std::array<bool, kChartChannelCount>& available);

private:
  TSources sources;
};
