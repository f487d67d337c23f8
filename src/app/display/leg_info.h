#pragma once
// displayLegInfo's decisions as data: for one leg address (the leg being
// ridden or the next one) the label texts of the leg gauge (lWattLeg,
// lLegInfo, lTimeLeg) or of the header over the chart (lNext…), the gauge's
// colour, the step-forward button and the riders' ERG/SIM buttons. The
// display applies them; nothing here touches a widget, so the rules are
// tested as tables.

#include "app/display/ride_state_port.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

class TExercise;

// Which leg and in which role; a number of -1 means "none".
struct TLegInfoCall {
  int seqNr = -1, loopNr = -1, legNr = -1;
  bool isNext = false;
  bool isCurrent = false;
  // The workout editor shows the leg too (editLeg and its numbers).
  bool editor = false;
};

struct TLegInfo {
  // Label name and text, applied in this order.
  std::vector<std::pair<QString, QString>> texts;
  // lNextInfo takes this text when it is empty.
  QString nextInfoIfEmpty;
  // The leg gauge's circle and value colour (the leg's level colour).
  std::optional<quint32> gaugeColour;
  std::optional<bool> stepForwardEnabled;
  std::optional<bool> ergSimShown;
  // The position lines take the leg's level colour.
  std::optional<int> legLevel;

  QString text(const QString& name) const;
  bool has(const QString& name) const;

  // mediaBpm: the beat of the playing music, -1 without.
  static TLegInfo of(const TExercise& exercise, const TLegInfoCall& call, const TRideProgress& ride,
                     const TLegTextRiders& riders, int mediaBpm = -1);
};
