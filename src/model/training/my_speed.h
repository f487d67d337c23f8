#pragma once
// One speed sample: the common currency in which speed sources (treadmills,
// rowers, the virtual speed of a bike, wheel sensors) report distance and
// speed, and in which the training turns elapsed time into distance.

#include <QtGlobal>

class TMySpeed {
public:
  double lastDistance = 0;  // metres covered in the sample's interval
  double curKmH = 0;        // km/h
  qint32 millis = 0;        // length of the interval in ms
  // True while whoever holds the sample must free it; the training clears it
  // when it keeps the sample.
  bool freeInstance = true;
};
