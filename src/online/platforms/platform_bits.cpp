/*
 * Answers questions about platform bit sets from two constant tables. The lookups by bit, by tag
 * and by first upload scan marks(), which also supplies uploadLabel with its fallback name;
 * listText has a name list of its own. The two differ in rows and wording ("Polar Flow" against
 * "Polar"), so a platform that is to appear in both places needs an entry in each.
 */
#include "online/platforms/platform_bits.h"

#include "foundation/translation.h"

#include <array>
#include <utility>

const std::vector<TPlatformMarkRow>& TPlatformBits::marks() {
  // Built on the first call and never changed afterwards, so the row pointers the lookups hand out
  // stay valid. The row order decides what firstUploaded returns.
  static const std::vector<TPlatformMarkRow> rows{
      {0x4, "TP", "TrainingPeaks", "TrainingPeaks"},
      {0x1, "STRAVA", "Strava", "Strava"},
      {0x8, "GC", "GarminConnect", "Garmin Connect"},
      {0x10, "PL", "PolarFlow", "Polar Flow"},
      {0x20, "TD", "TodaysPlan", "Today\u00B4s Plan"},
      {0x40, "TR", "Tredict", "Tredict"},
      {0x80, "IT", "Intervals", "Intervals"},
      {0x200, "SV", "SpeedVille", "SpeedVille"},
      {0x400, "RU", "Runalyze", "Runalyze"},
      {0x800, "PU", "PushingLimits", "Pushing Limits"},
      {0x1000, "2P", "2Peak", "2Peak"},
      {0x2000, "SU", "Suunto", "Suunto"},
      {0x4000, "FS", "FinalSurge", "Final Surge"},
      {0x8000, "TX", "TrainerDay", "TrainerDay"},
      {0x10000, "AT", "Athletica", "Athletica"},
      {0x20000, "WA", "Wahoo", "Wahoo"},
      {0x40000, "CO", "Coros", "COROS"},
      {0x80000, "HU", "Humango", "Humango"},
      {0x100000, "XE", "Xert", "Xert"},
      {0x200000, "MM", "MapMyTracks", "MapMyTracks"},
  };
  return rows;
}

// Compares the whole value, so a combination such as 0x5 finds no row, and neither does the
// leaderboard bit 0x2.
const TPlatformMarkRow* TPlatformBits::markOf(qint64 bit) {
  for (const TPlatformMarkRow& row : marks())
    if (row.bit == bit) return &row;
  return nullptr;
}

const TPlatformMarkRow* TPlatformBits::markOfTag(const QString& tag) {
  for (const TPlatformMarkRow& row : marks())
    if (tag == QLatin1String(row.tag)) return &row;
  return nullptr;
}

// Table order wins over bit order: for 0x5 the result is TrainingPeaks, whose row stands before
// Strava's.
const TPlatformMarkRow* TPlatformBits::firstUploaded(qint64 uploaded) {
  const qint64 low = uploaded & 0xFFFFFFFF;
  for (const TPlatformMarkRow& row : marks())
    if (low & row.bit) return &row;
  return nullptr;
}

QString TPlatformBits::listText(qint64 set) {
  const qint64 low = set & 0xFFFFFFFF;
  // A set with a bit above 31 skips the prompt even when its low half is empty, and then yields an
  // empty text.
  if ((set >> 32) == 0 && (low == 0 || low == kTodaysPlan))
    return translation::get(1447, "Choose: Strava,...");
  static constexpr std::array<std::pair<qint64, const char*>, 18> kNames{{
      {0x4, "TrainingPeaks, "}, {0x8, "GarminConnect, "}, {0x10, "Polar, "},
      {0x40, "Tredict, "}, {0x80, "Intervals, "}, {0x200, "SpeedVille, "},
      {0x400, "Runalyze, "}, {0x800, "PushingLimits, "}, {0x1000, "2Peak, "},
      {0x2000, "Suunto, "}, {0x4000, "FinalSurge, "}, {0x8000, "TrainerDay, "},
      {0x10000, "Athletica, "}, {0x20000, "Wahoo, "}, {0x40000, "Coros, "},
      {0x80000, "Humango, "}, {0x100000, "Xert, "}, {0x200000, "MapMyTracks, "},
  }};
  QString text;
  // Strava stays out of the table because two bits share its name; 0x3 must give it once.
  if (low & (kStrava | kLeaderboard)) text += "Strava, ";
  for (const auto& [bit, name] : kNames)
    if (low & bit) text += QLatin1String(name);
  // Each name brings its own ", ", so 0x5 ends as "Strava, TrainingPeaks". Chopping an empty text
  // leaves it empty.
  text.chop(2);
  return text;
}

QString TPlatformBits::uploadLabel(int uploadType, qint64 riderPlatforms, qint64 uploaded,
                                   const QString& leaderboard, const QString& sendResultTo) {
  if (uploadType == kStrava) {
    // SpeedVille is asked first. A rider with 0x8200 gets "Strava+SpeedVille" while 0x200 is not
    // uploaded, and "Strava+TrainerDay" once it is.
    if ((riderPlatforms & kSpeedVille) && !(uploaded & kSpeedVille)) return "Strava+SpeedVille";
    if ((riderPlatforms & kTrainerDay) && !(uploaded & kTrainerDay)) return "Strava+TrainerDay";
    return "Strava";
  }
  if (uploadType == kLeaderboard) {
    const QString board = translation::get(1840, "Spindora-Leaderboard");
    if (!leaderboard.isEmpty() && !sendResultTo.isEmpty()) return board + "+" + sendResultTo;
    if (!leaderboard.isEmpty()) return board;
    return sendResultTo;
  }
  const TPlatformMarkRow* row = markOf(uploadType);
  return row ? QString::fromUtf8(row->label) : QString();
}

bool TPlatformBits::allUploadsDone(qint64 toUpload, qint64 uploaded) {
  const qint64 low = toUpload & 0xFFFFFFFF;
  // What remains are the bits still to send: 0x5 against 0x4 leaves 0x1, so false. With nothing to
  // upload the answer is true.
  return (low & ~uploaded) == 0;
}

QString TPlatformBits::stravaSportType(const QString& sportType, bool dynamicGPXIncluded) {
  const QString sport = sportType.toUpper();
  if (sport == "SWIM") return "Swim";
  // Rowers are stored as "Rower"; older trainings say "Row".
  if (sport == "ROWER" || sport == "ROW") return "Rowing";
  if (sport == "KAYAK") return "Kayaking";
  if (sport == "SKI") return "BackcountrySki";
  if (sport == "RUN") return dynamicGPXIncluded ? "VirtualRun" : "Run";
  return "VirtualRide";
}
