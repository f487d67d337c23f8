#pragma once
// The steps of a route as ridden: the part of the route model that a
// workout's queries look at. The route readers fill these lists.

#include <memory>
#include <vector>

// One route step, from one route point to the start of the next step.
class TGPXData {
public:
  double height = 0;    // start height above the list's minHeight, m
  double horzDist = 0;  // horizontal distance, m
  double vertDist = 0;  // height difference end minus start, m
  double dist = 0;      // distance covered, m
  double gradient = 0;  // percent, one decimal
  double lat = 0;
  double lon = 0;
  double sec = 0;       // duration, s
  double pace = 0;      // m/s
};

// Owning list of route steps with the route's summary values.
class TGPXList : public std::vector<std::unique_ptr<TGPXData>> {
public:
  double minHeight = 0;
  double diffHeight = 0;
  double dist = 0;
  double hmAsc = 0;
  double hmDesc = 0;
  double minPace = 0;
  double diffPace = 0;
  double addDiff = 0;
  double duration = 0;
};
