#pragma once
// A race event as read from the cloud's race tables: the event row, its
// categories, its runs (heats) and the athletes of each run with their
// lanes. The event owns its three lists; the lists own their items.

#include <QString>

#include <memory>
#include <vector>

struct TRaceCategory {
  qint64 id = 0;
  QString categoryName;
};

class TRaceCategoryList : public std::vector<std::unique_ptr<TRaceCategory>> {
public:
  // "" for an id of 0 or less, the name for a known id, else "not found".
  QString getCategoryName(qint64 categoryID) const;
};

struct TRaceRun {
  qint64 id = 0;
  qint64 categoryID = 0;  // 0: athletes of several categories
  int athleteCount = 0;   // computed when the athletes are read
  QString raceID, raceCode, startTime;  // raceCode: the code of the run's workout
};

using TRaceRunList = std::vector<std::unique_ptr<TRaceRun>>;

struct TRaceAthlete {
  qint64 id = 0;
  qint64 runID = 0, categoryID = 0;
  int lane = 0;
  QString firstName, lastName, club, gender, bib, weight;
  QString displayCategoryStr;  // computed: set for runs of several categories

  // First and last name, trimmed.
  QString getDisplayName() const;
  // The display name, then "(category)" on a second line when set.
  QString getGridDisplayName() const;
};

using TRaceAthleteList = std::vector<std::unique_ptr<TRaceAthlete>>;

struct TRaceEvent {
  qint64 id = 0;
  QString eventName, eventDate, lastRefresh;
  int maxLanes = 0;
  TRaceCategoryList raceCategoryList;
  TRaceRunList raceRunList;
  TRaceAthleteList raceAthleteList;

  // Counts every run's athletes and gives the athletes of runs without a
  // category (0) the name of their own category for display.
  void linkAthletes();
  // The run of that id; null when the event has none.
  TRaceRun* runById(qint64 runID) const;
  // Index of the run of that id in raceRunList; -1 when none.
  int runIndex(qint64 runID) const;
  // Whether an athlete of that run rides on that lane.
  bool runHasLane(qint64 runID, int lane) const;
};
