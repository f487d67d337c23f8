/*
 * Converts between a rider's training zones and the text rows he edits. fill writes the rows from
 * a level-counter list, add and remove reshape them in place, and read parses the shown rows into
 * a new rider zone list. The shown flags carry the structure: visible rows stand without gaps from
 * the top, and the last one has no upper bound. Watts and heart rates rise from zone to zone while
 * paces fall, so a zone's lower bound is one more or one less than the bound above it.
 */
#include "app/settings/zones/zone_list_edit.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/training/level_counter_list.h"

#include <algorithm>

namespace {

// Digits only, at least one.
bool zoneDigitsOnly(const QString& text) {
  if (text.isEmpty()) return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A whole number of at most nine digits, or -1.
int zoneWholeNumber(const QString& text) {
  // Nine digits fit into an int, so toInt cannot overflow.
  if (!zoneDigitsOnly(text) || text.size() > 9) return -1;
  return text.toInt();
}

// The watt or heart-rate bound as typed: "." separators are allowed.
int zoneBoundNumber(const QString& text) {
  QString plain = text.trimmed();
  // The separators go before the check: "1.250" reads as 1250, and an empty field still gives -1.
  plain.remove('.');
  return zoneWholeNumber(plain);
}

}  // namespace

int zonePaceSeconds(QString& text, bool metric) {
  const QString typed = text.trimmed();
  if (typed.isEmpty()) return -1;
  int seconds;
  const int colon = typed.indexOf(':');
  if (colon < 0) {
    seconds = zoneWholeNumber(typed);
    if (seconds < 0) return -1;
    // Rewritten before the mile conversion, so the field keeps the unit it was typed in: 300
    // becomes 5:00.
    text = TStringUtils::getInMinSecs(seconds);
  } else {
    const int minutes = zoneWholeNumber(typed.left(colon));
    const int rest = zoneWholeNumber(typed.mid(colon + 1));
    if (minutes < 0 || rest < 0) return -1;
    // Seconds of 60 and more simply add up (5:75 is 6:15).
    seconds = minutes * 60 + rest;
  }
  // A pace of 8:03 per mile is 483 seconds, and 483 / 1.60973 rounds to 300 per kilometre.
  if (!metric) seconds = TIntegerUtils::roundEven(seconds / kZoneMileFactor);
  return seconds;
}

QString zonePaceText(int secondsPerKm, bool metric) {
  const int shown = metric ? secondsPerKm : TIntegerUtils::roundEven(secondsPerKm * kZoneMileFactor);
  // Callers ask for one second less than a bound; for a bound of 0 that is -1, which is shown as
  // zero.
  return TStringUtils::getInMinSecs(std::max(shown, 0));
}

int TZoneListEdit::shownCount() const {
  return int(std::count_if(rows.begin(), rows.end(), [](const TZoneRow& r) { return r.nameShown; }));
}

void TZoneListEdit::fill(const TLevelCounterList& zones, bool runner, bool metric) {
  const bool pace = runner && !heartRate;
  const int count = int(zones.size());
  for (int i = 0; i < kZoneRows && i < count; ++i) {
    const TLevelCounter& zone = *zones[size_t(i)];
    rows[size_t(i)].name = zone.longName;
    if (i >= kZoneRows - 1) continue;
    TZoneRow& next = rows[size_t(i + 1)];
    if (pace) {
      rows[size_t(i)].upperPace = zonePaceText(zone.maxValue, metric);
      // Paces fall from zone to zone: the next one starts a second faster.
      next.lower = zonePaceText(zone.maxValue - 1, metric);
    } else {
      const int value = heartRate ? std::min(zone.maxValue, 250) : zone.maxValue;
      rows[size_t(i)].upperWatt = TStringUtils::IntToStrFormated(value);
      next.lower = TStringUtils::IntToStrFormated(value + 1);
    }
  }
  addEnabled = count < kZoneRows;
  for (int i = 0; i < kZoneRows; ++i) {
    TZoneRow& row = rows[size_t(i)];
    const bool present = count >= i + 1;
    row.deleteShown = present && count > 3;
    if (i == 0) {
      row.nameShown = row.squareShown = row.dashShown = true;
    } else {
      row.nameShown = row.squareShown = row.lowerShown = row.dashShown = present;
    }
    // The last zone shown is open: no upper bound.
    const bool upper = i < kZoneRows - 1 && count >= i + 2;
    // With five zones rows 1 to 4 show a bound and row 5 stays open.
    row.upperWattShown = upper && !pace;
    row.upperPaceShown = upper && pace;
  }
}

void TZoneListEdit::add() {
  changed = true;
  for (int i = 3; i < kZoneRows; ++i) {
    TZoneRow& row = rows[size_t(i)];
    if (row.nameShown) continue;
    row.name = "Zone " + QString::number(i + 1);
    row.nameShown = row.squareShown = row.lowerShown = row.dashShown = true;
    TZoneRow& above = rows[size_t(i - 1)];
    // The row above was the last one and showed no bound, so the row before it tells whether this
    // list uses paces.
    if (!heartRate && rows[size_t(i - 2)].upperPaceShown)
      above.upperPaceShown = true;
    else
      above.upperWattShown = true;
    return;
  }
}

void TZoneListEdit::remove(int row) {
  if (row < 0 || row >= kZoneRows) return;
  for (int k = row; k < kZoneRows - 1; ++k) {
    TZoneRow& current = rows[size_t(k)];
    // A row without a bound is the open last zone or a hidden row; when it goes, the row above
    // becomes the last and must lose its bound.
    if (k >= 1 && !current.upperShown()) {
      rows[size_t(k - 1)].upperWattShown = false;
      rows[size_t(k - 1)].upperPaceShown = false;
    }
    const TZoneRow& next = rows[size_t(k + 1)];
    current.name = next.name;
    current.nameShown = next.nameShown;
    current.deleteShown = next.deleteShown;
    if (k == kZoneRows - 2) {
      // Row 7 has no upper bound to give.
      current.upperWatt.clear();
      current.upperPace.clear();
      current.upperWattShown = current.upperPaceShown = false;
    } else {
      current.upperWatt = next.upperWatt;
      current.upperPace = next.upperPace;
      current.upperWattShown = next.upperWattShown;
      current.upperPaceShown = next.upperPaceShown;
    }
    // Row 1 has no lower bound and keeps its square and dash.
    if (k >= 1) {
      // The lower bound moves with its zone and may not fit the row above until read derives it
      // again: with bounds 100, 150 and 200, deleting zone 2 leaves 151 after 100, and read writes
      // 101.
      current.lower = next.lower;
      current.lowerShown = next.lowerShown;
      current.squareShown = next.squareShown;
      current.dashShown = next.dashShown;
    }
  }
  TZoneRow& last = rows[kZoneRows - 1];
  last.name.clear();
  last.lower.clear();
  last.nameShown = last.squareShown = last.lowerShown = last.dashShown = last.deleteShown = false;
  rows[kZoneRows - 2].upperWattShown = rows[kZoneRows - 2].upperPaceShown = false;
  // With the fourth row gone three zones are left, and none of them may be deleted.
  if (!rows[3].nameShown)
    for (int k = 0; k < 3; ++k) rows[size_t(k)].deleteShown = false;
  changed = true;
  addEnabled = true;
}

// Changes the rows while reading them: lower bounds and paces typed as plain seconds are
// rewritten, and they stay so even when a bad bound makes the result null.
std::unique_ptr<TRiderZoneList> TZoneListEdit::read(bool runner, bool metric, const QString& source) {
  const bool pace = runner && !heartRate;
  const int open = heartRate ? 999 : 9999;
  auto list = std::make_unique<TRiderZoneList>();
  list->source = source;
  list->isRunDisplay = pace;
  QStringList rejected;
  for (int i = 0; i < kZoneRows; ++i) {
    TZoneRow& row = rows[size_t(i)];
    if (!row.nameShown) continue;
    auto zone = std::make_unique<TRiderZone>();
    zone->name = row.name;
    if (i == kZoneRows - 1) {
      // The open end is 0 for a pace, since faster zones have smaller numbers, and otherwise 999
      // beats or 9999 watts.
      zone->maxAbs = pace ? 0 : open;
    } else if (pace) {
      zone->maxAbs = 0;
      if (row.upperPaceShown) {
        zone->maxAbs = zonePaceSeconds(row.upperPace, metric);
        if (zone->maxAbs < 0) rejected << row.upperPace;
        else rows[size_t(i + 1)].lower = zonePaceText(zone->maxAbs - 1, metric);
      }
    } else {
      zone->maxAbs = open;
      if (row.upperWattShown) {
        zone->maxAbs = zoneBoundNumber(row.upperWatt);
        if (zone->maxAbs < 0) rejected << row.upperWatt;
        else rows[size_t(i + 1)].lower = TStringUtils::IntToStrFormated(zone->maxAbs + 1);
      }
    }
    list->add(std::move(zone));
  }
  // A bound that is no number would leave its zone without a place: the
  // rider keeps the list he has until every bound reads.
  if (!rejected.isEmpty()) {
    mlog::error(QString(heartRate ? "Heart-rate" : "Power") + " zones not applied, bound not a number: \"" +
                rejected.join("\", \"") + "\"");
    return nullptr;
  }
  // Bounds may be typed out of order, so sorting comes before the lower bounds are derived.
  list->sort();
  list->setMinValue();
  return list;
}
