// Folding raw entries into samples: provisional samples, closes by time and
// by force, merges of entries with the same time, distance shares.

#include "model/training/training_fold.h"
#include "model/training/training_value_list.h"
#include "training_test_support.h"

#include <gtest/gtest.h>

namespace {

class FoldTest : public ::testing::Test {
protected:
  void SetUp() override { TTrainingValueList::combineBecauseOfTimeRatio = 3000; }
  void fold(bool force) {
    TTrainingFold::combineValues(list, force, nullptr, TAppFormats::myFormatSettings(), 5);
  }
  TTrainingValueList list;
};

TEST_F(FoldTest, ProvisionalSampleIsReopenedWithItsSumsAndClosedByTime) {
  list.addWattValue(0, 100, -1, false);
  list.addWattValue(1000, 200, -1, false);
  list.addWattValue(2000, 301, -1, false);
  fold(false);
  ASSERT_EQ(list.size(), 1u);
  const TTrainingValue& prov = *list[0];
  EXPECT_EQ(prov.reason, "Prov");
  EXPECT_EQ(prov.milliseconds, 0);
  EXPECT_EQ(prov.millisecondsEnd, 2000);
  EXPECT_EQ(prov.watt, 200);
  EXPECT_EQ(prov.wattSum, 601);
  EXPECT_EQ(prov.wattCount, 3);
  EXPECT_FALSE(prov.rawValue);

  list.addWattValue(2500, 500, -1, false);  // still inside the group's window
  list.addWattValue(3500, 90, -1, false);   // 3500 - 0 > 3000: closes the group
  fold(false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->reason, "Time");
  EXPECT_EQ(list[0]->watt, roundEven((601 + 500) / 4.0));  // the stored sums count on
  EXPECT_EQ(list[0]->millisecondsEnd, 2500);
  EXPECT_EQ(list[0]->wattCount, 0);
  EXPECT_EQ(list[1]->reason, "Prov");
  EXPECT_EQ(list[1]->milliseconds, 3500);
  EXPECT_EQ(list.nextToCombineIndex, 1);
}

TEST_F(FoldTest, ForcedPassTakesLateEntriesAmongTheLastThreeAndClosesWithForce) {
  list.addWattValue(0, 100, -1, false);
  list.addWattValue(9000, 300, -1, false);  // far too late, but one of the last three
  fold(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->reason, "Force");
  EXPECT_EQ(list[0]->watt, 200);
  EXPECT_EQ(list[0]->millisecondsEnd, 9000);

  // Without force the same late entry opens its own group.
  TTrainingValueList other;
  other.addWattValue(0, 100, -1, false);
  other.addWattValue(9000, 300, -1, false);
  TTrainingFold::combineValues(other, false, nullptr, TAppFormats::myFormatSettings(), 5);
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0]->reason, "Time");
  EXPECT_EQ(other[1]->reason, "Prov");
}

TEST_F(FoldTest, PauseAndTargetMarksAreSkippedAndKept) {
  list.addTargets(0, 120, 200, -1, 90, -1, 60, -1);
  list.addWattValue(100, 150, -1, false);
  list.addWattValue(1100, 250, -1, false);
  list.addPauseStart(1500);
  fold(true);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0]->isTarget);
  EXPECT_EQ(list[1]->reason, "Force");
  EXPECT_EQ(list[1]->watt, 200);
  EXPECT_EQ(list[2]->reason, "PauseStart");
  EXPECT_EQ(list.nextToCombineIndex, 2);
}

// A target appended between two passes, with nothing behind it yet (a
// second pass on the other thread, or a short fold period): the next pass
// must still start at the open sample, or it stays open for good.
TEST_F(FoldTest, TargetBetweenTwoPassesLeavesNoSampleOpenForGood) {
  for (int ms = 0; ms < 17000; ms += 1000) list.addWattValue(ms, 200, -1, false);
  fold(false);  // four samples closed by time, the one from 16000 provisional
  ASSERT_EQ(list.size(), 5u);
  ASSERT_EQ(list.back()->reason, "Prov");
  list.addTargets(16200, 130, 250, -1, 90, -1, 300, -1);
  fold(false);  // nothing new behind the target
  for (int ms = 17000; ms < 30000; ms += 1000) list.addWattValue(ms, 250, -1, false);
  fold(false);
  int open = 0;
  for (const auto& v : list)
    if (v->reason == "Prov" || v->rawValue) ++open;
  EXPECT_EQ(open, 1);  // only the newest group is still open
  EXPECT_EQ(list.back()->reason, "Prov");
  EXPECT_GE(list.back()->milliseconds, 28000);
}

// A device's notification that reaches the list after the pass that
// closed its second: folded as stamped it would open a sample that starts
// before the last one ends (and stored files would step back in time).
struct TLateCase {
  const char* name;
  bool forceFirst;  // the first pass closes every group (a journal write)
  int lateMs;       // the late entry's time
  bool moreAfter;   // entries on time follow it before the last pass
};

class LateEntry : public FoldTest, public ::testing::WithParamInterface<TLateCase> {};

TEST_P(LateEntry, NeverOpensASampleBeforeTheLastOneEnds) {
  const TLateCase& c = GetParam();
  for (int ms = 0; ms <= 5000; ms += 1000) list.addWattValue(ms, 200, -1, false);
  fold(c.forceFirst);
  TTrainingValue* late = list.addWattValue(c.lateMs, 100, -1, false);
  late->bpm = 120;
  if (c.moreAfter)
    for (int ms = 6000; ms <= 8000; ms += 1000) list.addWattValue(ms, 300, -1, false);
  fold(true);
  qint32 lastEnd = 0;
  int watts = 0, samples = 0;
  for (const auto& v : list) {
    ASSERT_FALSE(v->rawValue) << c.name;
    EXPECT_GE(v->milliseconds, lastEnd) << c.name << ": sample at " << v->milliseconds;
    EXPECT_GE(v->millisecondsEnd, v->milliseconds) << c.name;
    lastEnd = v->millisecondsEnd;
    if (v->bpm == 120) ++samples;
    watts += v->watt;
  }
  EXPECT_EQ(samples, 1) << c.name << ": the late heart rate is kept";
  EXPECT_GT(watts, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, LateEntry,
    ::testing::Values(TLateCase{"after a forced pass, alone", true, 4500, false},
                      TLateCase{"after a forced pass, before others", true, 4500, true},
                      TLateCase{"before the closed sample starts", true, 1500, false},
                      TLateCase{"into a provisional sample", false, 2500, false},
                      TLateCase{"into a provisional sample, before others", false, 2500, true}),
    [](const auto& info) {
      QString name = info.param.name;
      return name.replace(' ', '_').remove(',').toStdString();
    });

struct TMergeCase {
  const char* name;
  int bpm;       // the first entry's heart rate
  int watt;      // the second entry's power
  double dist1;  // distances of the two entries
  double dist2;
  int expectBpm;
  int expectWatt;
  double expectDistance;  // of the provisional sample
};

class EqualTimeMerge : public FoldTest, public ::testing::WithParamInterface<TMergeCase> {};

TEST_P(EqualTimeMerge, MergesIntoThePredecessorWithinTheLimits) {
  const TMergeCase& c = GetParam();
  TTrainingValue* first = list.addBPMValue(1000, c.bpm, false);
  first->distance = c.dist1;
  TTrainingValue* second = list.addWattValue(1000, c.watt, -1, false);
  second->distance = c.dist2;
  fold(false);
  ASSERT_EQ(list.size(), 1u) << c.name;
  EXPECT_EQ(list[0]->bpm, c.expectBpm) << c.name;
  EXPECT_EQ(list[0]->watt, c.expectWatt) << c.name;
  EXPECT_DOUBLE_EQ(list[0]->distance, c.expectDistance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, EqualTimeMerge,
    ::testing::Values(TMergeCase{"power at the limit is refused", 150, 5000, -1, -1, 150, -1, 0},
                      TMergeCase{"power below the limit is taken", 150, 4999, -1, -1, 150, 4999,
                                 0},
                      TMergeCase{"a distance replaces none", 150, 200, -1, 12.5, 150, 200, 12.5},
                      TMergeCase{"distances add up", 150, 200, 3, 4, 150, 200, 7},
                      TMergeCase{"a distance of 1000 is refused", 150, 200, 3, 1000, 150, 200,
                                 3}),
    [](const auto& info) {
      QString name = info.param.name;
      return name.replace(' ', '_').toStdString();
    });

TEST_F(FoldTest, ClosedSampleGetsItsShareOfTheDistanceWindow) {
  list.millisecondsDistanceStart = 1000;
  list.millisecondsDistanceEnd = 4000;
  list.lastStoredMilliseconds = 1000;
  TTrainingValue* head = list.addWattValue(1000, 100, -1, false);
  head->distance = 30;
  list.addWattValue(2500, 100, -1, false);
  fold(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0]->distance, 15.0);
  EXPECT_EQ(list.lastStoredMilliseconds, 2500);
}

TEST_F(FoldTest, AListsFirstRawEntryKeepsItsDistance) {
  // A new lap's list: the window starts where the last lap's distance ended.
  list.millisecondsDistanceStart = list.millisecondsDistanceEnd = list.lastStoredMilliseconds = 500;
  TTrainingValue* head = list.addWattValue(1000, 100, -1, false);
  head->distance = 30;
  fold(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0]->distance, 30.0);
  EXPECT_EQ(list.lastStoredMilliseconds, 1000);
}

TEST_F(FoldTest, EmptyDistanceWindowGivesNoDistance) {
  // A provisional sample's distance was counted when it was folded: a
  // forced pass over it alone has no new window to share.
  list.millisecondsDistanceStart = list.millisecondsDistanceEnd = 1000;
  TTrainingValue* head = list.addWattValue(1000, 100, -1, false);
  head->distance = 30;
  fold(false);
  ASSERT_EQ(list[0]->reason, "Prov");
  fold(true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_DOUBLE_EQ(list[0]->distance, 0.0);
  EXPECT_EQ(list.lastStoredMilliseconds, 0);
}

// Distance readings every 250 ms (2 m each) beside power readings, folded
// once by force in the middle of the list (a jump, a lap of the other
// rider) and again at the end: the samples share out every metre.
TEST_F(FoldTest, AForcedPassInTheMiddleLosesNoDistance) {
  double ridden = 0;
  auto ride = [&](int from, int to) {
    for (int ms = from; ms <= to; ms += 250) {
      list.addWattValue(ms, 200, -1, false);
      list.addDistanceValue(ms + 1, 2.0, false);
      ridden += 2.0;
    }
  };
  ride(250, 4000);
  fold(false);
  ride(4250, 6000);
  fold(true);
  ride(6250, 12000);
  fold(false);
  fold(true);
  double shared = 0;
  for (const auto& v : list)
    if (!v->rawValue && v->distance > 0) shared += v->distance;
  EXPECT_NEAR(shared, ridden, 0.01);
}

}  // namespace
