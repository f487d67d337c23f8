#pragma once
// The workout type choice above the workout grid (cbExercisesType): its
// items (the type filter buttons, and what the library holds: group
// sessions, favourites, training plans) and the filter each item puts on
// the grid; and the media choice (cbExercisesMedia), which also decides
// the variant each row shows. Widget-free; TExercisesPage shows both.

#include "app/library/grid_filter.h"
#include "online/cloud/display_exercise.h"

#include <QString>
#include <QStringList>

#include <vector>

class TGridModel;

// One item: a type filter button ("btExercisesOpenMy", …) or a text object
// ("GROUP_SESSIONS", "FAVORITS" or a training plan's name).
struct TTypeChoiceItem {
  QString text;
  QString button;
  QString textObject;
  bool operator==(const TTypeChoiceItem&) const = default;
};


class TExerciseTypeChoice {
public:
  // The items the choice starts with: one per type button.
  static std::vector<TTypeChoiceItem> buttonItems();
  // After each fill of the grid: the button items stay (race only for the
  // sport type "kayak"), then "Group-Sessions" when the library holds group
  // sessions, "Favorits", and one item per training plan of the shown
  // variants, ordered by the number in the plan's name, then by name.
  static void update(std::vector<TTypeChoiceItem>& items, const TDisplayExerciseList& list,
                     TDisplayExerciseType contentType, const QString& sportType);

  // The filter an item puts on the grid; empty: no type filter ("all").
  // favouriteCodes: the workout codes the active riders marked.
  static TGridFilter filterFor(const TTypeChoiceItem& item, const QStringList& favouriteCodes);

  // Whether a cell matches a condition (TGridFilterMatcher's language).
  static bool matches(const QString& cell, const QString& condition);
  // Whether a data row of the grid passes every item of the filter.
  static bool passes(const TGridModel& grid, int row, const TGridFilter& filter);
};

// What a media item asks for: the filter on the content column and the
// content type (currContentType) the rows show.
struct TMediaChoice {
  TGridFilter filter;
  TDisplayExerciseType contentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
};

class TExerciseMediaChoice {
public:
  // "all", "with music", "with video", "with video and music".
  static QStringList items();
  static TMediaChoice choose(int index);
};
