#pragma once
// One zone list of the zones editor as the rider edits it, without widgets:
// up to seven rows, each with its name, its lower bound (derived, shown only)
// and its upper bound (watts or a pace for the power list, beats per minute
// for the heart-rate list), and which parts of each row are shown. Adding
// and deleting rows, filling the rows from a rider's zones and reading them
// back into a rider zone list work on these fields; the page draws them.

#include <QString>

#include <array>
#include <memory>

class TRider;
class TRiderZoneList;
class TLevelCounterList;

inline constexpr int kZoneRows = 7;
// A pace typed per mile is stored per kilometre with this factor.
inline constexpr double kZoneMileFactor = 1.60973;

struct TZoneRow {
  QString name;
  QString lower;      // derived lower bound, rows 2 to 7
  QString upperWatt;  // watts, or beats per minute in a heart-rate list
  QString upperPace;  // m:ss, power list of a runner
  bool nameShown = false;
  bool squareShown = false;
  bool lowerShown = false;
  bool dashShown = false;
  bool upperWattShown = false;
  bool upperPaceShown = false;
  bool deleteShown = false;
  bool upperShown() const { return upperWattShown || upperPaceShown; }
};

// The pace typed into a bound in whole seconds per kilometre, or -1 when the
// text is empty or no pace ("5:", ":30", letters). A plain number of seconds
// is rewritten as m:ss into text. Per mile when metric is false.
int zonePaceSeconds(QString& text, bool metric);
// The stored pace as the rows show it: per mile when metric is false.
QString zonePaceText(int secondsPerKm, bool metric);

class TZoneListEdit {
public:
  explicit TZoneListEdit(bool heartRate) : heartRate(heartRate) {}

  const bool heartRate;
  std::array<TZoneRow, kZoneRows> rows;
  QString header;
  bool addEnabled = true;
  bool resetShown = false;
  bool changed = false;

  int shownCount() const;
  // The rows from a level-counter list: names, bounds and visibility.
  void fill(const TLevelCounterList& zones, bool runner, bool metric);
  // Adds "Zone 4" … "Zone 7" after the last shown row; with seven rows it
  // only marks the list changed.
  void add();
  // Removes the zone of row (0-based); later zones move up with their texts.
  void remove(int row);
  // A new rider zone list from the shown rows, in row order, sorted, with
  // derived lower bounds; the next rows' lower bounds are written again.
  std::unique_ptr<TRiderZoneList> read(bool runner, bool metric, const QString& source);
};
