#pragma once
// Shared pieces of the rider model tests: a fixed model clock, the log as
// lines, readable Qt texts in failure messages.

#include "log_capture.h"
#include "qt_print.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <ostream>


// Sets the rider model's clock for the lifetime of the object.
class FixedRiderClock {
public:
  explicit FixedRiderClock(TDateTime now) : now_(now) {
    TRiderClock::set([this] { return now_; });
  }
  ~FixedRiderClock() { TRiderClock::set({}); }
  void set(TDateTime now) { now_ = now; }
  void advanceSeconds(double seconds) { now_ += seconds / 86400.0; }

private:
  TDateTime now_;
};

// Appends a dated set of body values.
inline void addDetails(TRider& rider, TDateTime date, int maxBPM, int ftp, int weight, int height) {
  auto details = std::make_unique<TRiderDetails>();
  details->date = date;
  details->maxBPM = maxBPM;
  details->ftp = ftp;
  details->weight = weight;
  details->height = height;
  rider.riderDetailsList.push_back(std::move(details));
}

// An owning zone list; each zone given as {min, max, minAbs, maxAbs} and named
// "Zone 1", "Zone 2", ... unless firstName names the first one.
inline std::unique_ptr<TRiderZoneList> zoneList(const QString& source,
                                                std::initializer_list<std::array<int, 4>> bounds,
                                                const QString& firstName = {}) {
  auto list = std::make_unique<TRiderZoneList>(true);
  list->source = source;
  int i = 0;
  for (const auto& b : bounds) {
    auto zone = std::make_unique<TRiderZone>();
    ++i;
    zone->name = (i == 1 && !firstName.isEmpty()) ? firstName : "Zone " + QString::number(i);
    zone->min = b[0];
    zone->max = b[1];
    zone->minAbs = b[2];
    zone->maxAbs = b[3];
    list->add(std::move(zone));
  }
  return list;
}

inline TDateTime dateOf(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return TDateTimeUtils::encodeDateTime(y, m, d, hh, mm, ss);
}
