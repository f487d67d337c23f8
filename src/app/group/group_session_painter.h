#pragma once
// displayRaceLanes' table side: copies the worker's model into the session
// table (sgGroupSession), and in a race works out the lanes: the leader's
// distance, each lane's colour and distance text, and the finishers' places.

#include "online/group/group_session_info.h"

#include <QString>

#include <vector>

class TGridModel;

struct TRaceLane {
  int row = 0;   // the model row
  int lane = 0;  // the table row (1 = first lane)
  qint64 colour = -1;
  QString distanceText;
  int metres = -1;  // covered, while on the way
  // While on the way: the rider's pace as the tenths of a second one
  // paddling cycle takes.
  int paceClass = 0;
  bool arrived = false;
  int finishMs = 0;
  int place = 0;  // arrivals only: 1 for the fastest
};

struct TRaceLanes {
  int leader = 0;  // metres of the leading lane
  std::vector<TRaceLane> lanes;
  int arrivals = 0;
};

class TGroupSessionPainter {
public:
  static constexpr qint64 kLeaderColour = 0xFF7FFF00;
  static constexpr qint64 kArrivedColour = 0xFF00FFFF;
  static constexpr qint64 kUnseenColour = 0xFF909090;
  static constexpr int kColumns = 5;

  // Without the race scene: a header row, then every model row cell by
  // cell; a cell sent without colour takes its row's name colour.
  static void paintTable(const TRiderGroupSessionGrid& grid, TGridModel& table);

  // The lanes of a race: in an event race only rows whose name holds a
  // digit, numbered by those digits; else by their place.
  static TRaceLanes raceLanes(const TRiderGroupSessionGrid& grid, bool eventRace);
  // The race's table: lane rows coloured and filled, finishers' places,
  // lanes without a row greyed.
  static void paintRaceTable(const TRiderGroupSessionGrid& grid, const TRaceLanes& lanes, bool eventRace,
                             TGridModel& table);
};
