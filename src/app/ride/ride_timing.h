#pragma once
// Intervals of the ride's timed checks and the rider tag of its log lines,
// shared by the ride's steps so that they agree.

#include <QString>
#include <QtGlobal>

namespace ride_timing {

constexpr qint64 kAutoPauseCheckMs = 4000;
constexpr qint64 kBpmErgCheckMs = 60000;
constexpr qint64 kRunDisplayCheckMs = 10000;
// How long the next leg's info box stays up after a leg starts.
constexpr qint64 kNextInfoMs = 10000;
constexpr double kMsPerDay = 86400000.0;

// Riders are counted from 0 inside, from 1 in the log.
inline QString riderTag(int rider) { return QString::number(rider + 1); }

}  // namespace ride_timing
