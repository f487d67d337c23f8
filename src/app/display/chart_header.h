#pragma once
// The header row over the exercise chart: its labels in leg mode (the next
// leg's values come with the ride's position) or the route totals (route
// mode), as label name and text pairs.

#include "app/display/leg_texts.h"

#include <QString>

#include <utility>
#include <vector>

class TExercise;
class TUpdateLabelList;

struct TChartExerciseHeader {
  std::vector<std::pair<QString, QString>> texts;
  bool routeMode = false;
  // Total ascent and descent with unit, kept for the ridden-of-total texts.
  QString labelTimeAscDscPart2;
  QString labelTimeAscDscPart3;

  // While a route is ridden: ridden-of-total ascent (and descent) through
  // the pending label list, so any thread may call it.
  static void updateAscDscDisplay(TUpdateLabelList& labels, double doneAscent,
                                  double doneDescent, const QString& part2,
                                  const QString& part3, bool metric);

  static TChartExerciseHeader of(const TExercise& exercise, bool metric);
  QString text(const QString& name) const;
};
