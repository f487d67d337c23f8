/*
 * Lays out the platform chooser and carries its result over to the rider. boxes() is the shared
 * table: geometry places its entries by index, ticked tells which of them a stored set shows as
 * chosen, and apply walks it to turn the ticks into a new set. apply compares old and new bits, so
 * tokens are touched only for platforms that were switched on or off, and it returns whether the
 * set changed.
 */
#include "online/platforms/platform_choice.h"

#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/display_exercise_base.h"

#include <algorithm>

namespace {

using TBox = TPlatformChoiceBox;

// The platform of a box's bit, for the token fields.
const TPlatformInfo* choicePlatformOf(qint64 bit) {
  // Null when no platform has this bit; apply then changes the set but no tokens.
  for (const TPlatformInfo& info : platformTable())
    if (info.bitValue() == bit) return &info;
  return nullptr;
}

}  // namespace

const std::vector<TPlatformChoiceBox>& TPlatformChoice::boxes() {
  // geometry names the boxes by these index numbers, so a moved or inserted row means changing its
  // column lists too.
  static const std::vector<TBox> table{
      {0, 0x1, "Strava", TBox::uploadOnly},
      {1, 0x4, "TrainingPeaks", TBox::both},
      {2, 0x8, "Garmin Connect", TBox::uploadOnly},
      {3, 0x20, "Today's Plan", TBox::hidden},
      {4, 0x40, "Tredict", TBox::both},
      {5, 0x80, "Intervals", TBox::both},
      {6, 0x200, "SpeedVille", TBox::downloadOnly},
      {7, 0x400, "Runalyze", TBox::uploadOnly},
      {8, 0x800, "Pushing Limits", TBox::both},
      {9, 0x1000, "2Peak", TBox::both},
      {10, 0x2000, "Suunto", TBox::uploadOnly},
      {11, 0x4000, "Final Surge", TBox::both},
      {12, 0x8000, "TrainerDay", TBox::downloadOnly},
      {13, 0x10000, "Athletica", TBox::both},
      {14, 0x20000, "Wahoo", TBox::uploadOnly},
      {15, 0x40000, "Coros", TBox::uploadOnly},
      {16, 0x80000, "Humango", TBox::both},
      {17, 0x100000, "Xert", TBox::both},
      {18, 0x200000, "MapMyTracks", TBox::uploadOnly}};
  return table;
}

bool TPlatformChoice::ticked(const TPlatformChoiceBox& box, qint64 set) {
  // The Strava box also stands for bit 0x2, so a set of 0x2 alone shows it ticked.
  if (box.bit == 0x1) return (set & 0x3) != 0;
  return (set & box.bit) != 0;
}

TPlatformChooserGeometry TPlatformChoice::geometry(int pageWidth, int pageHeight, int comboBottom) {
  TPlatformChooserGeometry g;
  const int top = comboBottom + 5;
  const int width = int(pageWidth * 0.84);
  const int height = std::min(520, int((pageHeight - top) * 0.9));
  g.panel = QRect((pageWidth - width) / 2, top, width, height);
  g.compact = height < 360;
  const int exitSize = 24;
  // From here on the rectangles are relative to the panel, not to the page.
  g.exit = QRect(width - 5 - exitSize, 5, exitSize, exitSize);
  // The compact form has four columns, as the middle group is split in two. A panel 840 wide puts
  // the exit at x 811, which gives w = 781 / 3 = 260, or 781 / 4 = 195 when compact.
  const int w = (g.exit.x() - 3 * 10) / (g.compact ? 4 : 3);
  const int step = (height - 28 - 2 * 10) / (g.compact ? 9 : 11);
  g.headings[0] = QRect(10, 10, w, step);
  g.headings[1] = QRect(10 + w, 10, g.compact ? 2 * w : w, step);
  // QRect::right() is x + width - 1, hence the + 1 to start directly beside the middle heading.
  g.headings[2] = QRect(g.headings[1].right() + 1, 10, g.compact ? w : w, step);
  g.footNote = QRect(10, height - 10 - 2 * step, 4 * w, 2 * step);
  // Stacks boxes downwards from firstRow. Row 0 holds the headings, so the columns start at row 1.
  auto column = [&](const std::vector<int>& indices, int x, int firstRow) {
    int row = firstRow;
    for (int index : indices) g.boxes.push_back({index, QRect(x, 10 + row++ * step, w, step)});
  };
  // Upload only: Coros, Garmin Connect, Runalyze, Suunto, Strava, Wahoo, MapMyTracks.
  column({15, 2, 7, 10, 0, 14, 18}, g.headings[0].x(), 1);
  // Both: Athletica, Final Surge, Humango, Intervals, Pushing Limits, then
  // TrainingPeaks, Tredict, Xert, 2Peak (beside them when compact).
  if (g.compact) {
    column({13, 11, 16, 5, 8}, g.headings[1].x(), 1);
    column({1, 4, 17, 9}, g.headings[1].x() + w, 1);
  } else {
    column({13, 11, 16, 5, 8, 1, 4, 17, 9}, g.headings[1].x(), 1);
  }
  column({6, 12}, g.headings[2].x(), 1);
  return g;
}

bool TPlatformChoice::apply(TRiderList& riders, TRider* rider, qint64 ticked) {
  mlog::info("iConnectionsStravaXExitClick: Start");
  if (!rider) return false;
  const qint64 old = rider->useTrainingDataPlatform;
  // Rebuilt from the visible boxes alone, so bits without one are not carried over: old 0x24 with
  // 0x4 ticked gives 0x4 and counts as a change.
  qint64 chosen = 0;
  {
    // Held across the loop, so the token changes of all boxes happen under one lock; the inner
    // block releases it.
    TRiderGuard guard(TRiderLock::mutex());
    for (const TBox& box : boxes()) {
      if (box.column == TBox::hidden) continue;
      const TPlatformInfo* info = choicePlatformOf(box.bit);
      if (ticked & box.bit) {
        chosen |= box.bit;
        // Only a newly ticked platform takes this path; one that was already on keeps the tokens
        // it has.
        if (!(old & box.bit) && info) riders.setNewPlatformTokens(info->platform, rider);
      } else if ((old & box.bit) && info) {
        // The lifetime stays; without a bearer it means nothing.
        rider->refreshToken(info->platform).clear();
        rider->bearer(info->platform).clear();
        if (info->platform == TPlatform::Athletica) rider->athleticaAthletId.clear();
        if (info->platform == TPlatform::Coros) rider->corosOpenId.clear();
        riders.changedPlatformToken = true;
      }
    }
  }
  const bool changed = chosen != old;
  if (changed) {
    mlog::info("iConnectionsStravaXExitClick: changed");
    rider->useTrainingDataPlatform = chosen;
    rider->requestedToLogin = false;
    // A workout of the day is dropped when its source platform is no longer among the chosen ones.
    if (rider->workoutOfTheDay && !(qint64(rider->workoutOfTheDay->platformSource) & chosen))
      rider->workoutOfTheDay.reset();
  }
  mlog::info("iConnectionsStravaXExitClick: end");
  return changed;
}
