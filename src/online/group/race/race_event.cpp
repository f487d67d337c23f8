/*
 * Looks up and links the rows of a loaded race event. linkAthletes joins the separately read lists
 * once the last of them is in; the other lookups are plain scans that change nothing and stop at
 * the first match.
 */
#include "online/group/race/race_event.h"

QString TRaceCategoryList::getCategoryName(qint64 categoryID) const {
  if (categoryID <= 0) return {};
  for (const auto& c : *this)
    if (c->id == categoryID) return c->categoryName;
  return QStringLiteral("not found");
}

QString TRaceAthlete::getDisplayName() const { return (firstName + " " + lastName).trimmed(); }

QString TRaceAthlete::getGridDisplayName() const {
  if (displayCategoryStr.isEmpty()) return getDisplayName();
  return getDisplayName() + "\n(" + displayCategoryStr + ")";
}

void TRaceEvent::linkAthletes() {
  for (const auto& run : raceRunList) {
    for (const auto& athlete : raceAthleteList) {
      if (athlete->runID != run->id) continue;
      // Added to the present value, so a second call on the same event would double the counts.
      ++run->athleteCount;
      if (run->categoryID != 0) continue;
      // An athlete whose category id is not in the list keeps an empty displayCategoryStr, and
      // getGridDisplayName then shows the name alone.
      for (const auto& c : raceCategoryList)
        if (c->id == athlete->categoryID) athlete->displayCategoryStr = c->categoryName;
    }
  }
}

TRaceRun* TRaceEvent::runById(qint64 runID) const {
  const int i = runIndex(runID);
  return i < 0 ? nullptr : raceRunList[size_t(i)].get();
}

int TRaceEvent::runIndex(qint64 runID) const {
  for (size_t i = 0; i < raceRunList.size(); ++i)
    if (raceRunList[i]->id == runID) return int(i);
  return -1;
}

bool TRaceEvent::runHasLane(qint64 runID, int lane) const {
  for (const auto& a : raceAthleteList)
    if (a->runID == runID && a->lane == lane) return true;
  return false;
}
