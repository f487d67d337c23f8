// Power histories: the current-power window and the best-average search
// with its resume caches.

#include "training_test_support.h"

#include "model/training/power_value_list.h"

#include <map>
#include <random>
#include <thread>

namespace {

// The search written out plainly from its rule, with its own caches, to
// compare the list's fast search against.
class ReferenceSearch {
public:
  void add(int watt, qint64 ms) { entries_.push_back({watt, ms}); }

  int search(int millis) {
    qint64 start = 0;
    int best = 0;
    if (auto it = resume_.find(millis); it != resume_.end()) {
      start = it->second;
      best = best_[millis];
    }
    const qint64 n = qint64(entries_.size());
    for (qint64 s = start; s <= n - 2; ++s) {
      if (std::llabs(entries_[n - 1].ms - entries_[s].ms) < millis) break;
      if (entries_[s].watt < 0) continue;
      qint64 sum = entries_[s].watt;
      qint64 k = 1;
      bool complete = false;
      for (qint64 j = s + 1; j < n; ++j) {
        if (entries_[j].watt < 0) {
          resume_[millis] = j + 1;
          if (!best_.count(millis)) best_[millis] = 0;
          break;
        }
        sum += entries_[j].watt;
        ++k;
        if (std::llabs(entries_[j].ms - entries_[s].ms) >= millis) {
          complete = true;
          break;
        }
      }
      if (!complete || k < 2) continue;
      resume_[millis] = s + 1;
      const int average = int(sum / k);
      if (average >= best) best = best_[millis] = average;
    }
    return best;
  }

private:
  struct Entry {
    int watt;
    qint64 ms;
  };
  std::vector<Entry> entries_;
  std::map<int, qint64> resume_;
  std::map<int, int> best_;
};

struct ForTimeCase {
  const char* name;
  std::vector<std::pair<int, qint64>> entries;  // watt (negative: marker), ms
  int millis;
  int expected;
};

void PrintTo(const ForTimeCase& c, std::ostream* os) { *os << c.name; }

class GetValueForTime : public ::testing::TestWithParam<ForTimeCase> {};

TEST_P(GetValueForTime, GivesTheBestMeanOfCompleteWindows) {
  const ForTimeCase& c = GetParam();
  TPowerValueList list;
  for (const auto& [watt, ms] : c.entries) list.addAllValues(watt, at(ms));
  EXPECT_EQ(list.getValueForTime(c.millis), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GetValueForTime,
    ::testing::Values(
        ForTimeCase{"empty", {}, 5000, 0},
        ForTimeCase{"one_entry", {{300, 0}}, 1000, 0},
        ForTimeCase{"one_entry_zero_window", {{300, 0}}, 0, 0},
        // Windows (100, 200) and (200, 300): the entry completing a window counts.
        ForTimeCase{"three_entries", {{100, 0}, {200, 1000}, {300, 2000}}, 1000, 250},
        // The mean is of entries, not weighted by time, and integer-divided.
        ForTimeCase{"integer_division", {{100, 0}, {101, 400}, {101, 1000}}, 1000, 100},
        // Too short a history for the window.
        ForTimeCase{"history_too_short", {{100, 0}, {200, 1000}, {300, 2000}}, 5000, 0},
        // A marker between the entries: no window may contain it.
        ForTimeCase{"marker_inside",
                    {{400, 0}, {400, 1000}, {-1, 1500}, {100, 2000}, {100, 3000}, {100, 4000}},
                    2000,
                    100},
        // A marker as the first entry is skipped as a start.
        ForTimeCase{"marker_first", {{-1, 0}, {150, 1000}, {250, 2000}}, 1000, 200},
        // The marker completes nothing even when it lies exactly at the window end.
        ForTimeCase{"marker_at_window_end", {{500, 0}, {-1, 1000}, {50, 1500}, {70, 2500}}, 1000,
                    60}),
    [](const ::testing::TestParamInfo<ForTimeCase>& info) { return std::string(info.param.name); });

TEST(PowerValueList, ResumeCachesKeepTheBestAndExamineOnlyLaterWindows) {
  TPowerValueList list;
  for (int i = 0; i < 5; ++i) list.addAllValues(300, at(i * 1000));
  EXPECT_EQ(list.getValueForTime(2000), 300);
  qint64 resume = 0;
  int best = 0;
  ASSERT_TRUE(list.cachedSearch(2000, resume, best));
  EXPECT_EQ(resume, 3);  // the last complete window started at index 2
  EXPECT_EQ(best, 300);
  EXPECT_EQ(list.getValueForTime(2000), 300);  // nothing new: the same value

  // Lower values later never lower the best found before.
  for (int i = 5; i < 10; ++i) list.addAllValues(100, at(i * 1000));
  EXPECT_EQ(list.getValueForTime(2000), 300);
  ASSERT_TRUE(list.cachedSearch(2000, resume, best));
  EXPECT_EQ(resume, 8);
  // Higher values later raise it.
  for (int i = 10; i < 13; ++i) list.addAllValues(500, at(i * 1000));
  EXPECT_EQ(list.getValueForTime(2000), 500);
  // Another window length has its own cache.
  EXPECT_FALSE(list.cachedSearch(60000, resume, best));
}

TEST(PowerValueList, AMarkerMovesTheResumePointBehindIt) {
  TPowerValueList list;
  list.addAllValues(200, at(0));
  list.addAllValues(-1, at(500));
  qint64 resume = 0;
  int best = -5;
  EXPECT_EQ(list.getValueForTime(100), 0);
  ASSERT_TRUE(list.cachedSearch(100, resume, best));
  EXPECT_EQ(resume, 2);
  EXPECT_EQ(best, 0);
}

// The fast search must give exactly the results of the plain rule, call for
// call, with markers, equal times and windows growing as values arrive.
TEST(PowerValueList, FastSearchMatchesThePlainRuleOnRandomRides) {
  std::mt19937 random(1234);
  for (int ride = 0; ride < 30; ++ride) {
    TPowerValueList list;
    ReferenceSearch reference;
    qint64 ms = 0;
    const std::vector<int> windows = {0, 250, 1000, 5000, 20000};
    for (int step = 0; step < 400; ++step) {
      ms += std::uniform_int_distribution<int>(0, 1500)(random);
      const bool marker = std::uniform_int_distribution<int>(0, 60)(random) == 0;
      const int watt = marker ? -1 : std::uniform_int_distribution<int>(0, 900)(random);
      list.addAllValues(watt, at(ms));
      reference.add(watt, TTrainingTime::toMs(at(ms)));
      if (step % 37 != 0 && step != 399) continue;
      for (int window : windows)
        ASSERT_EQ(list.getValueForTime(window), reference.search(window))
            << "ride " << ride << " step " << step << " window " << window;
    }
  }
}

// Times out of order (a marker stamped before the last value) take the
// plain path; the results are the same as the rule's.
TEST(PowerValueList, TimesOutOfOrderGiveTheRuleResults) {
  TPowerValueList list;
  ReferenceSearch reference;
  const std::vector<std::pair<int, qint64>> entries = {
      {200, 0}, {220, 1000}, {240, 2000}, {-1, 1800}, {300, 2500}, {320, 3500}, {330, 4500}};
  for (const auto& [watt, ms] : entries) {
    list.addAllValues(watt, at(ms));
    reference.add(watt, TTrainingTime::toMs(at(ms)));
  }
  for (int window : {500, 1000, 2000})
    EXPECT_EQ(list.getValueForTime(window), reference.search(window)) << window;
}

TEST(PowerValueList, CurrentPowerIsTheMeanOfTheLastThreeAndAHalfSeconds) {
  TPowerValueList list;
  EXPECT_EQ(list.addValue(100, at(0)), 100);
  EXPECT_EQ(list.addValue(200, at(1000)), 150);
  EXPECT_EQ(list.addValue(301, at(3500)), 200);  // (100 + 200 + 301) / 3 rounded
  // The value at 0 is now 4000 ms old and goes.
  EXPECT_EQ(list.addValue(400, at(4000)), 300);  // (200 + 301 + 400) / 3 = 300.33
  EXPECT_EQ(list.count(), 3);
  // Halves go to the even neighbour: (200 + 301 + 400 + 301) / 4 = 300.5 gives 300.
  EXPECT_EQ(list.addValue(301, at(4500)), 300);
  EXPECT_EQ(list.getValue(), (200 + 301 + 400 + 301) / 4);
}

TEST(PowerValueList, NegativeValuesOnlyAgeTheWindow) {
  TPowerValueList empty;
  EXPECT_EQ(empty.addValue(-7, at(0)), -7);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.getValue(), 0);

  TPowerValueList list;
  list.addValue(100, at(0));
  list.addValue(300, at(3000));
  EXPECT_EQ(list.addValue(-1, at(3400)), 200);
  EXPECT_EQ(list.addValue(-1, at(6000)), 300);  // the value at 0 went
  EXPECT_EQ(list.count(), 1);
}

TEST(PowerValueList, DetailedLoggingWritesSumAndCount) {
  LogCapture log;
  mlog::setLoggingConfig("1010");
  TPowerValueList::logDetails = true;
  TPowerValueList list;
  list.addValue(100, at(0));
  list.addValue(200, at(1000));
  TPowerValueList::logDetails = false;
  list.addValue(300, at(2000));
  EXPECT_TRUE(log.messages().contains("TPowerValueList.addValue: 300/2"));
  EXPECT_FALSE(log.text().contains("TPowerValueList.addValue: 600/3"));
}

TEST(PowerValueList, DeepCopyTakesTheValuesButNotTheCaches) {
  TPowerValueList list;
  for (int i = 0; i < 4; ++i) list.addAllValues(100 * (i + 1), at(i * 1000));
  list.addAllValues(-1, at(4000));
  ASSERT_EQ(list.getValueForTime(1000), 350);
  const auto copy = list.deepCopy();
  ASSERT_EQ(copy->count(), 5);
  EXPECT_EQ(copy->at(4).watt, -1);
  EXPECT_EQ(copy->at(2).time, list.at(2).time);
  qint64 resume = 0;
  int best = 0;
  EXPECT_FALSE(copy->cachedSearch(1000, resume, best));
  // Independent: values added to the copy leave the source alone.
  copy->addAllValues(900, at(5000));
  EXPECT_EQ(list.count(), 5);
}

// Recording on one thread while another searches: the lock keeps them
// apart (the sanitizers watch), and the end result is the plain rule's.
TEST(PowerValueList, RecordingAndSearchingFromTwoThreads) {
  TPowerValueList list;
  std::thread writer([&list] {
    for (int i = 0; i < 3000; ++i) list.addAllValues(100 + i % 200, at(i * 250));
  });
  int last = 0;
  for (int round = 0; round < 200; ++round) {
    const int value = list.getValueForTime(5000);
    EXPECT_GE(value, last);  // the best never falls while the ride goes on
    last = value;
  }
  writer.join();
  ReferenceSearch reference;
  for (int i = 0; i < 3000; ++i) reference.add(100 + i % 200, TTrainingTime::toMs(at(i * 250)));
  EXPECT_EQ(list.getValueForTime(5000), reference.search(5000));
}

}  // namespace
