// The crash journal and the recovery from it: a ride recorded, dropped,
// rebuilt and continued; older layouts and a cut last line; write errors;
// a ride killed with SIGKILL.

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "journal_kill_trial.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>

namespace {

class CrashJournalTest : public ::testing::Test {
protected:
  void SetUp() override {
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    ASSERT_TRUE(dir.isValid());
  }
  QString journal() const { return dir.path() + "/rider_1.sptt.tmp"; }
  QStringList journalLines() const { return TFileUtils::readFileUTF8(journal()); }
  QTemporaryDir dir;
};

double averageWatt(const TTraining& t) { return double(t.watt) / double(t.wattCount); }

// A fresh training and the outputs of a rebuild from journal lines.
struct TRebuild {
  TRideFixture ride;
  TWorkoutInfo info;
  QList<qint64> firstTimes;
  QStringList startTimes;
  TTrainingGPXValueListList parts{"Old"};
  QString lastGpxInfo;

  int from(const QStringList& lines) {
    TTraining& t = *ride.training;
    t.exerciseDoneList = std::make_unique<TDoubleList>();
    return t.initTrainingFromCrashFile(lines, t.myFormatSettings, info, firstTimes, startTimes,
                                       parts, lastGpxInfo, 1);
  }
};

TEST_F(CrashJournalTest, RideIsRebuiltContinuedAndJournaledWithoutDuplicates) {
  TSimulatedRide live(dir.path());
  while (live.second < 240) live.step();  // the last append is at 240 s
  TTraining& t = *live.ride.training;
  ASSERT_EQ(t.crashFilename, journal());
  const QString summary = rideSummary(t);
  ASSERT_TRUE(summary.contains("PauseStart") && summary.contains(" T"));

  // The program ends here without saving; the next start rebuilds the ride.
  TRecovered recovered(journal(), live.route.get(), 300000);
  TTraining& r = *recovered.ride.training;
  EXPECT_EQ(recovered.useOfGPXData, 1);
  EXPECT_EQ(rideSummary(r), summary);
  EXPECT_EQ(r.lapList.size(), 2u);
  EXPECT_EQ(r.started, t.started);
  EXPECT_TRUE(r.isPause);
  EXPECT_TRUE(r.isCrashed);
  EXPECT_NEAR(r.durationNetto, t.durationNetto, 5000);  // up to the open sample
  EXPECT_NEAR(averageWatt(r), averageWatt(t), 1.0);
  EXPECT_EQ(recovered.info.curLegNr, 1);
  EXPECT_DOUBLE_EQ(recovered.info.exerciseDurationGonePlanned, 240);
  EXPECT_DOUBLE_EQ(recovered.info.legDurationRest, 0);  // -0.2 reads as 0
  ASSERT_EQ(r.gpxValueListList->size(), 1u);
  const TTrainingGPXValueList& livePart = *t.gpxValueListList->front();
  const TTrainingGPXValueList& part = *r.gpxValueListList->front();
  EXPECT_GT(part.size(), 10u);
  EXPECT_EQ(part.size(), livePart.size());
  EXPECT_NEAR(part.back()->time, livePart.back()->time, 1.5 / TDateTimeUtils::kMsecsPerDay);
  EXPECT_EQ(part.curPos, livePart.curPos);
  EXPECT_NEAR(part.doneMeters, livePart.doneMeters, 1e-9);
  EXPECT_TRUE(r.gpxValueListList->running);
  // Done intervals: none recorded, so 0 up to the restored position.
  ASSERT_EQ(r.exerciseDoneList->count(), 2);
  EXPECT_DOUBLE_EQ(r.exerciseDoneList->getValue(1), 240);

  // The ride goes on in the rebuilt training and writes on into the journal.
  recovered.ride.ms = 300000;
  recovered.ride.session->resume(nullptr, true);
  for (int s = 301; s <= 340; ++s) {
    recovered.ride.ms = s * 1000;
    r.addWatt(210, -1, at(s * 1000));
    if (s % 5 == 0) r.combineValues(false, 5);
  }
  r.combineValues(true, 10);
  ASSERT_TRUE(r.appendToCrashFile(positionAt(280).get()));
  const QString continued = rideSummary(r);
  EXPECT_TRUE(continued.startsWith(summary.chopped(1))) << continued.toStdString();

  TRecovered again(journal(), live.route.get(), 400000);
  EXPECT_EQ(rideSummary(*again.ride.training), continued);
  EXPECT_EQ(journalLines().filter(QRegularExpression("^L\\|")).size(), 2);
  EXPECT_EQ(again.ride.training->gpxValueListList->front()->size(), part.size());
}

// A ride rebuilt too late to go on is only stopped. While it waits, its
// devices still add pause entries, over time no duration counted: the stop
// takes back none of the journaled time, and the net time stays within the
// gross time.
TEST_F(CrashJournalTest, RebuiltRideStoppedWhileItWaitsKeepsItsJournaledTimes) {
  TSimulatedRide live(dir.path());
  while (live.second < 240) live.step();
  TRecovered recovered(journal(), live.route.get(), 240000 + 2 * 3600000);
  TTraining& r = *recovered.ride.training;
  const qint64 net = r.durationNetto, gross = r.durationBrutto;
  ASSERT_GT(net, 0);
  ASSERT_LE(net, gross);
  for (int s = 0; s < 5; ++s) {
    recovered.ride.ms += 1000;
    r.addWatt(150, 50, at(recovered.ride.ms));
  }
  recovered.ride.session->stop(nullptr);
  EXPECT_EQ(r.durationNetto, net);
  EXPECT_EQ(r.durationBrutto, gross);
  EXPECT_LE(r.currentLap->durationNetto, r.currentLap->durationBrutto);
}

TEST_F(CrashJournalTest, RecordsCarryTheirEndsAndTheJumpIsJournaledInOrder) {
  TSimulatedRide live(dir.path());
  while (live.second < 205) live.step();
  const QStringList lines = journalLines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith("rider_1.sptt.tmp"));
  EXPECT_EQ(lines[1], "\\tmp\\workouts\\hill.spwk");
  EXPECT_TRUE(lines[2].startsWith("S|2024-05-01 18:04:07"));
  const QString pauseStart = lines.filter("|PauseStart").value(0);
  EXPECT_TRUE(pauseStart.startsWith("P|") && pauseStart.contains("|E0|")) << pauseStart.toStdString();
  const QString pauseEnd = lines.filter("|PauseEnd").value(0);
  const QStringList f = pauseEnd.split('|');
  ASSERT_EQ(f.size(), 13);
  EXPECT_EQ(f[10].mid(1), f[11].mid(1));  // "E" equals "M" for a mark without end
  const int jump = lines.indexOf(QRegularExpression("^W\\|30\\|230$"));
  ASSERT_GT(jump, 0);
  // The regular append before the jump shows the workout time before it.
  EXPECT_TRUE(lines[jump - 1].startsWith("I|3|") && lines[jump - 1].contains("|200|"));
  EXPECT_TRUE(lines[jump + 1].startsWith("I|3|"));
  EXPECT_TRUE(lines[jump + 2].startsWith("Q|"));
}

TEST_F(CrashJournalTest, FailedAppendIsWrittenByTheNextOne) {
  TSimulatedRide live(dir.path());
  while (live.second < 60) live.step();
  TTraining& t = *live.ride.training;
  const QString aside = journal() + ".aside";
  ASSERT_TRUE(QFile::rename(journal(), aside));  // the journal cannot be reached
  while (live.second < 120) live.step();
  t.addGPXDistanceToCrashFile(12.5);
  EXPECT_FALSE(t.appendToCrashFile(positionAt(120).get()));
  ASSERT_TRUE(QFile::rename(aside, journal()));
  while (live.second < 180) live.step();  // the next append brings everything
  TRecovered recovered(journal(), live.route.get(), 200000);
  EXPECT_EQ(rideSummary(*recovered.ride.training), rideSummary(t));
  EXPECT_EQ(journalLines().filter("Q|12.5").size(), 1);
}

// A power cut right after an append must not lose it: every append waits
// until the journal is on the disk.
TEST_F(CrashJournalTest, AppendsAreSyncedToTheDisk) {
  TRideFixture ride;
  TTraining& t = *ride.training;
  ride.session->start(0, false);
  ASSERT_TRUE(t.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", ""));
  t.addWatt(200, -1, at(1000));
  ride.ms = 2000;
  t.combineValues(true, 9);
  const int before = TCrashJournal::syncedAppends;
  ASSERT_TRUE(t.appendToCrashFile(positionAt(2).get()));
  EXPECT_EQ(TCrashJournal::syncedAppends - before, 1);
}

TEST_F(CrashJournalTest, TargetPutInFrontOfAJournaledSampleDuplicatesNothing) {
  TRideFixture ride;
  TTraining& t = *ride.training;
  ride.session->start(0, false);
  ASSERT_TRUE(t.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", ""));
  t.addWatt(200, -1, at(1000));
  t.addWatt(210, -1, at(2000));
  ride.ms = 2500;
  t.combineValues(true, 9);  // one closed sample in a short list
  ASSERT_TRUE(t.appendToCrashFile(nullptr));
  ASSERT_EQ(ride.entries().size(), 1u);
  ride.session->setTargets(130, 220, -1, -99, 90, 300, -1, true, false, nullptr);  // goes in front
  ASSERT_TRUE(ride.entries().front()->isTarget);
  t.addWatt(220, -1, at(6000));
  ride.ms = 6500;
  t.combineValues(true, 9);
  ASSERT_TRUE(t.appendToCrashFile(nullptr));
  const QStringList samples = TFileUtils::readFileUTF8(t.crashFilename).filter(QRegularExpression("^V\\|"));
  ASSERT_EQ(samples.size(), 2);
  EXPECT_TRUE(samples[0].contains("|M1000|"));
  EXPECT_TRUE(samples[1].contains("|M6000|"));
}

TEST_F(CrashJournalTest, OldLayoutsAndACutLastLineAreRead) {
  const QStringList lines{
      "{programData}\\Trainings\\r.sptt.tmp",
      "",
      "S|2024-05-01 18:04:07.000|-1",
      "L|M0",
      "T|W200|W-1|R90|B130|M0|E0|D300|Target",                        // no climb, no distance
      "T|W210|W-1|R90|B130|C2|M500|E0|D300|Target",                   // no distance target
      "V|W180|R85|B120|L50|C-1|S-1|C-1|D10.5|M0|E3000|Time",          // no heat strain index
      "P|W-1|R-1|B-1|L-1|C-1|S-1|D-1|M3001|E0|PauseStart",            // no heat strain index
      "V|W-1|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D-1|M9000|E9000|PauseEnd",
      "",
      "X|",
      "I|2|1|0|3|1|0|12.5|3|60|700|705|690|15",                        // one leg time for both
      "D|0|120|200",
      "V|W190|R86|B121|L50|C-1|H-1|S",                                // cut by the crash
  };
  TRebuild rebuild;
  EXPECT_EQ(rebuild.from(lines), -1);
  const TTraining& t = *rebuild.ride.training;
  const TWorkoutInfo& info = rebuild.info;
  ASSERT_EQ(t.lapList.size(), 1u);
  const TTrainingValueList& list = *t.lapList[0]->trainingValueList;
  ASSERT_EQ(list.size(), 5u);  // both targets, in the order journaled
  EXPECT_EQ(list[0]->watt, 200);
  EXPECT_EQ(list[0]->climb, -1);
  EXPECT_EQ(list[0]->durationPlanned, 300);
  EXPECT_EQ(list[1]->watt, 210);
  EXPECT_EQ(list[1]->climb, 2);
  EXPECT_EQ(list[1]->milliseconds, 500);
  EXPECT_EQ(list[2]->coreHsi, -1);
  EXPECT_EQ(list[2]->watt, 180);
  EXPECT_EQ(t.durationNetto, 3000);
  EXPECT_EQ(t.durationBrutto, 3001 + (9000 - 3001));  // the pause only counts gross
  EXPECT_EQ(t.wattCount, 4);  // the readings of 0, 1, 2 and 3 s
  EXPECT_TRUE(t.isPause);
  EXPECT_EQ(info.curLegNr, 2);
  EXPECT_DOUBLE_EQ(info.legDurationGone, 12.5);
  EXPECT_DOUBLE_EQ(info.legDurationGoneReal, 12.5);
  EXPECT_DOUBLE_EQ(info.exerciseDurationRest, 15);
  // An odd done list is closed at the restored position.
  ASSERT_EQ(t.exerciseDoneList->count(), 4);
  EXPECT_DOUBLE_EQ(t.exerciseDoneList->getValue(3), 700);
}

// A skipped line is named in the log, when the log takes it: the line's
// number, the reason and the line itself.
TEST_F(CrashJournalTest, SkippedLinesAreLoggedWhenTheLogTakesThem) {
  const QStringList lines{"x", "", "S|2024-05-01 18:04:07.000|-1", "L|M0", "V|W1",
                          "V|W180|R85|B120|L50|C-1|S-1|C-1|Dx|M0|E3000|Time"};
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken);
    mlog::memoActive = taken;
    mlog::takeMemoLines();
    TRebuild rebuild;
    rebuild.from(lines);
    const QStringList logged = mlog::takeMemoLines();
    mlog::memoActive = false;
    EXPECT_EQ(logged.filter("Skip short crash-file line 5: V|W1").size(), taken ? 1 : 0);
    EXPECT_EQ(logged.filter("Skip unreadable crash-file line 6 ('x' is not a valid number): V|W180|")
                  .size(),
              taken ? 1 : 0);
    EXPECT_EQ(rebuild.ride.training->lapList.size(), 1u);
  }
}

// A journaled sample stands for the readings of its seconds: the resumed
// ride's averages weigh the ride before the crash as the live sums did, not
// one reading per sample.
TEST_F(CrashJournalTest, RebuiltSumsCountASamplesSecondsAsReadings) {
  const QStringList lines{
      "{programData}\\Trainings\\r.sptt.tmp",
      "",
      "S|2024-05-01 18:04:07.000|-1",
      "L|M0",
      "V|W200|R90|B120|L-1|C-1|H-1|S-1|C-1|D10|M0|E3000|Time",   // 4 readings
      "V|W100|R60|B140|L-1|C-1|H-1|S-1|C-1|D3|M4000|E4000|Force",  // 1 reading
      "L|M5000",
      "V|W150|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D10|M5000|E6000|Time",  // 2 readings
  };
  TRebuild rebuild;
  EXPECT_EQ(rebuild.from(lines), -1);
  const TTraining& t = *rebuild.ride.training;
  ASSERT_EQ(t.lapList.size(), 2u);
  EXPECT_EQ(t.wattCount, 7);
  EXPECT_EQ(t.watt, 4 * 200 + 100 + 2 * 150);
  EXPECT_EQ(t.rpmCount, 5);
  EXPECT_EQ(t.rpm, 4 * 90 + 60);
  EXPECT_EQ(t.bpmCount, 5);
  EXPECT_EQ(t.bpm, 4 * 120 + 140);
  // A span of weeks (the ride started a year before the rebuild's clock)
  // counts as an hour of readings: the sums stay in range.
  const QStringList crafted{
      "{programData}\\Trainings\\r.sptt.tmp", "", "S|2023-05-01 18:04:07.000|-1", "L|M0",
      "V|W500|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D1|M0|E2000000000|Time",
  };
  TRebuild huge;
  EXPECT_EQ(huge.from(crafted), -1);
  EXPECT_EQ(huge.ride.training->wattCount, 3600);
  // The closed first lap keeps its average with count 1.
  EXPECT_EQ(t.lapList[0]->wattCount, 1);
  EXPECT_EQ(t.lapList[0]->watt, 180);
  EXPECT_EQ(t.lapList[1]->wattCount, 2);
  EXPECT_EQ(t.lapList[1]->watt, 300);
}

// A lap taken while a sample was open starts before that sample ends: the
// journaled ride still lasts until its last entry ends, so that the resumed
// ride's pause does not start inside that sample.
TEST_F(CrashJournalTest, ALapInsideASampleDoesNotShortenTheJournaledRide) {
  const QStringList lines{
      "{programData}\\Trainings\\r.sptt.tmp",
      "",
      "S|2024-05-01 18:04:07.000|-1",
      "L|M0",
      "V|W180|R85|B120|L-1|C-1|H-1|S-1|C-1|D10|M0|E3000|Time",
      "V|W181|R85|B120|L-1|C-1|H-1|S-1|C-1|D10|M3000|E6400|Time",
      "L|M6000",
      "V|W182|R85|B120|L-1|C-1|H-1|S-1|C-1|D10|M6400|E9000|Time",
  };
  TRebuild rebuild;
  rebuild.from(lines);
  const TTraining& t = *rebuild.ride.training;
  ASSERT_EQ(t.lapList.size(), 2u);
  EXPECT_EQ(t.durationBrutto, 9000);
}

struct TBrokenJournal {
  const char* name;
  QStringList records;
};

class BrokenJournal : public CrashJournalTest, public ::testing::WithParamInterface<TBrokenJournal> {};

TEST_P(BrokenJournal, FailsTheRebuild) {
  QStringList lines{"x", "", "S|2024-05-01 18:04:07.000|-1"};
  lines << GetParam().records;
  TRebuild rebuild;
  EXPECT_ANY_THROW(rebuild.from(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Journals, BrokenJournal,
    ::testing::Values(TBrokenJournal{"no_lap", {"I|1|0|0|2|0|0|1|1|1|1|1|1|1|1"}},
                      TBrokenJournal{"sample_before_lap",
                                     {"V|W1|R1|B1|L1|C1|H1|S1|C1|D1|M0|E1|Time", "L|M0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged line costs that line only: the rest of the ride, the last
// position that reads and the done intervals are kept.
struct TDamagedJournal {
  const char* name;
  int insertAt;  // index among the records; -1 appends
  QStringList records;
  int samples;
  qint64 netMs;
  double gonePlanned;
  int doneValues;
};

void PrintTo(const TDamagedJournal& c, std::ostream* os) { *os << c.name; }

class DamagedJournal : public CrashJournalTest,
                       public ::testing::WithParamInterface<TDamagedJournal> {};

TEST_P(DamagedJournal, CostsOnlyTheDamagedLine) {
  const TDamagedJournal& c = GetParam();
  QStringList records{"L|M0", "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E3000|Time",
                      "V|W200|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M3500|E6000|Time",
                      "I|2|1|0|3|1|0|12.5|12.5|3|60|700|705|690|15", "D|0|120|200"};
  if (c.insertAt < 0)
    records << c.records;
  else
    for (int i = 0; i < c.records.size(); ++i) records.insert(c.insertAt + i, c.records[i]);
  TRebuild rebuild;
  ASSERT_NO_THROW(rebuild.from(QStringList{"x", "", "S|2024-05-01 18:04:07.000|-1"} + records));
  const TTraining& t = *rebuild.ride.training;
  ASSERT_EQ(t.lapList.size(), 1u);
  EXPECT_EQ(int(t.lapList[0]->trainingValueList->size()), c.samples);
  EXPECT_EQ(t.durationNetto, c.netMs);
  EXPECT_DOUBLE_EQ(rebuild.info.exerciseDurationGonePlanned, c.gonePlanned);
  EXPECT_EQ(t.exerciseDoneList->count(), c.doneValues);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedJournal,
    ::testing::Values(
        TDamagedJournal{"nothing_damaged", -1, {}, 2, 6000, 700, 4},
        // Cut right after a separator: twelve fields, the count of the layout
        // without heat strain index, but with the tags in the wrong places.
        TDamagedJournal{"sample_cut_after_a_separator", -1,
                        {"V|W190|R86|B121|L50|C-1|H-1|S-1|C-1|D7|M6500|"}, 2, 6000, 700, 4},
        TDamagedJournal{"position_cut_after_a_separator", -1,
                        {"I|3|1|0|4|1|0|12.5|12.5|3|60|800|805|790|"}, 2, 6000, 700, 4},
        TDamagedJournal{"unreadable_middle_line", 2,
                        {"V|Wxx|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M3000|E3200|Time"}, 2, 6000,
                        700, 4},
        TDamagedJournal{"absurd_lap_start", -1,
                        {"L|M-99999023999",
                         "V|W210|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M6500|E9000|Time"},
                        3, 9000, 700, 4},
        TDamagedJournal{"absurd_sample_end", -1,
                        {"V|W210|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M6500|E99999999999|Time"}, 2,
                        6000, 700, 4},
        // A "D" without values means no done list: 0 up to the position.
        TDamagedJournal{"done_record_without_values", -1, {"D"}, 2, 6000, 700, 2},
        TDamagedJournal{"done_record_with_an_empty_value", -1, {"D|"}, 2, 6000, 700, 2},
        // Each layout by its tags: a target whose tags stand where its layout
        // has them is read, one with two tags swapped is not; a pause of a
        // field count no layout has, a lap start without its tag and a
        // letter in lower case are passed over.
        TDamagedJournal{"target_of_the_current_layout", -1,
                        {"T|W200|W200|R90|B130|C-1|M6500|E0|D-1|D-1|Target"}, 3, 6000, 700, 4},
        TDamagedJournal{"target_with_two_tags_swapped", -1,
                        {"T|W200|R90|W200|B130|C-1|M6500|E0|D-1|D-1|Target"}, 2, 6000, 700, 4},
        TDamagedJournal{"pause_of_no_layout", -1,
                        {"P|W0|R0|B0|L0|C0|H0|S0|D0|M6500|E7000|PauseStart|x"}, 2, 6000, 700, 4},
        TDamagedJournal{"lap_start_without_its_tag", -1,
                        {"L|6500", "V|W210|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M6500|E9000|Time"},
                        3, 9000, 700, 4},
        TDamagedJournal{"letter_in_lower_case", -1,
                        {"v|W210|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M6500|E9000|Time"}, 2, 6000,
                        700, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashJournalTest, JournalCutRightAfterADoneRecordIsRebuilt) {
  const QString fixture = sourceDir() + "/tests/model/training/data/03-journal-empty-D-record.sptt.tmp";
  ASSERT_TRUE(QFile::exists(fixture)) << fixture.toStdString();
  // Read as the recovery reads it, and as a plain list of lines.
  for (const QStringList& lines : {TCrashJournal::readLines(fixture), TFileUtils::readFileUTF8(fixture)}) {
    TRebuild rebuild;
    ASSERT_NO_THROW(rebuild.from(lines));
    const TTraining& t = *rebuild.ride.training;
    EXPECT_EQ(t.durationNetto, 6000);
    ASSERT_EQ(t.exerciseDoneList->count(), 2);
    EXPECT_DOUBLE_EQ(t.exerciseDoneList->getValue(1), 6);  // the restored position
  }
}

// Each lap of a journal may run up to the longest time a record holds, so
// the ride's sums can pass what a training file holds: the save must still
// write a file that opens.
TEST_F(CrashJournalTest, RebuiltRideLongerThanAFileHoldsIsSavedReadably) {
  const QString sample = "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E2147483000|Time";
  TRebuild rebuild;
  // Started a year before the rebuild's clock: the ride may have lasted that long.
  ASSERT_NO_THROW(rebuild.from({"x", "", "S|2023-05-01 18:04:07.000|-1", "L|M0", sample, "L|M0",
                                sample}));
  TTraining& r = *rebuild.ride.training;
  ASSERT_EQ(r.lapList.size(), 2u);
  // The ride lasts until its last entry ends, however its laps overlap;
  // its sums may still pass what a file holds.
  EXPECT_EQ(r.durationBrutto, 2147483000);
  r.durationBrutto = r.durationNetto = 2LL * 2147483000;
  const QString name = dir.filePath("ride.sptt");
  r.save(name, r.myFormatSettings, false, false, 1, 5, -1, "", "", "", "");
  TTraining back(name);
  EXPECT_EQ(back.read(r.myFormatSettings, false, "", "", "", ""), QString());
  ASSERT_EQ(back.lapList.size(), 2u);
  EXPECT_EQ(back.lapList[1]->durationBrutto, 2147483000);
  EXPECT_EQ(back.durationBrutto, std::numeric_limits<qint32>::max());
  EXPECT_EQ(back.durationNetto, std::numeric_limits<qint32>::max());
}

// The rebuild's clock reads the ride's start (2024-05-01 18:04:07). A
// journal starting days after it comes from a damaged line: resumed, every
// reading of the clock would lie before the start and the ride's new
// samples would span weeks. A clock set back by hours keeps the ride.
TEST_F(CrashJournalTest, JournalStartedDaysAheadOfTheClockIsRefused) {
  const QString sample = "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E1000|Time";
  struct TCase {
    QString start;
    bool rebuilds;
  };
  for (const TCase& c : {TCase{"2024-05-01 20:04:07.000", true}, TCase{"2024-05-03 18:04:07.000", false},
                         TCase{"6103-05-01 18:04:07.000", false}}) {
    SCOPED_TRACE(c.start.toStdString());
    TRebuild rebuild;
    const QStringList lines{"x", "", "S|" + c.start + "|-1", "L|M0", sample};
    if (c.rebuilds) {
      EXPECT_NO_THROW(rebuild.from(lines));
      EXPECT_EQ(rebuild.ride.training->durationBrutto, 1000);
    } else {
      EXPECT_THROW(rebuild.from(lines), std::runtime_error);
    }
  }
}

// A ride cannot have lasted longer than from its start until the rebuild
// (and a day for a clock set back): a time beyond comes from a damaged line,
// which is skipped while the rest of the ride is kept.
TEST_F(CrashJournalTest, TimeBeyondWhatTheRideCanHaveLastedSkipsItsLine) {
  TRebuild rebuild;
  rebuild.ride.ms = 600000;  // the rebuild runs ten minutes after the start
  ASSERT_NO_THROW(rebuild.from({"x", "", "S|2024-05-01 18:04:07.000|-1", "L|M0",
                                "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E5000|Time",
                                "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M5000|E2147483000|Time",
                                "L|M2147480000",
                                "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M5000|E90000000|Time",
                                "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M5000|E10000|Time"}));
  const TTraining& t = *rebuild.ride.training;
  EXPECT_EQ(t.lapList.size(), 1u);
  EXPECT_EQ(t.durationBrutto, 10000);
  EXPECT_EQ(t.lapList.front()->trainingValueList->size(), 2u);
}

// A damaged line whose letter runs into a digit ("T1" of one field) is not
// read as a record of another field count ("T" of 11): it is passed over.
TEST_F(CrashJournalTest, ALetterRunningIntoADigitIsNoOtherLayout) {
  TRebuild rebuild;
  ASSERT_NO_THROW(rebuild.from({"x", "", "S|2024-05-01 18:04:07.000|-1", "L|M0", "T1", "V1", "G1", "P1", "L2",
                                "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E1000|Time"}));
  EXPECT_EQ(rebuild.ride.training->durationBrutto, 1000);
}

TEST_F(CrashJournalTest, LastLineWithoutItsLineEndIsLeftOut) {
  QFile file(journal());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x\r\n\r\nS|2024-05-01 18:04:07.000|-1\r\nL|M0\r\nV|W1|R2");
  file.close();
  EXPECT_EQ(TCrashJournal::readLines(journal()),
            QStringList({"x", "", "S|2024-05-01 18:04:07.000|-1", "L|M0"}));
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("\r\n");
  file.close();
  EXPECT_EQ(TCrashJournal::readLines(journal()).size(), 5);
}

// The recovery's lines by the file's bytes: its last line only with its
// line end (the end's last byte, whatever the encoding), a byte-order mark
// left out, nothing for an empty or a missing file.
TEST_F(CrashJournalTest, JournalLinesByTheirBytes) {
  const std::vector<std::pair<QByteArray, QStringList>> rows{
      {"S|1\r\nL|M0", {"S|1"}},
      {"S|1\r\nL|M0\r", {"S|1", "L|M0"}},
      {"S|1\nL|M0\n", {"S|1", "L|M0"}},
      {"S|1\r\n\r\n", {"S|1", ""}},
      {"cut", {}},
      {"", {}},
      {"\xEF\xBB\xBFS|1\r\nL|\xC3\xA9", {"S|1"}},
      {"\xEF\xBB\xBFS|1\r\nL|\xC3\xA9\r\n", {"S|1", QString::fromUtf8("L|\xC3\xA9")}},
      {"S|\xE9\r\n", {QString::fromLatin1("S|\xE9")}},
      {QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\n\0", 12), {"a"}},
  };
  for (const auto& [bytes, lines] : rows) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    QFile file(journal());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_EQ(TCrashJournal::readLines(journal()), lines);
  }
  EXPECT_EQ(TCrashJournal::readLines(journal() + ".missing"), QStringList());
}

// A ride rebuilt from a journal the crash cut inside a record goes on
// appending: what it appends must survive the next crash, whatever the cut
// record holds.
TEST_F(CrashJournalTest, RecordCutByTheCrashCostsNothingAppendedAfterIt) {
  const QByteArray head = "x\r\n\r\nS|2024-05-01 18:04:07.000|-1\r\nL|M0\r\n"
                          "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E3000|Time\r\n";
  for (const QByteArray& cut : {QByteArray("T|W200|W-1|R9x"), QByteArray("L|M"),
                               QByteArray("V|W190|R86|B121|L50|C-1|H-1|S-1|C-1|D7|M3000|E45")}) {
    SCOPED_TRACE(cut.toStdString());
    QFile file(journal());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(head + cut);
    file.close();
    TRebuild first;
    ASSERT_NO_THROW(first.from(TCrashJournal::readLines(journal())));
    EXPECT_EQ(first.ride.training->durationNetto, 3000);

    QString error;
    ASSERT_TRUE(TCrashJournal::append(
        journal(), "V|W200|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M3000|E6000|Time\r\n", error));
    TRebuild second;
    ASSERT_NO_THROW(second.from(TCrashJournal::readLines(journal())));
    const TTraining& t = *second.ride.training;
    ASSERT_EQ(t.lapList.size(), 1u);
    EXPECT_EQ(t.lapList[0]->trainingValueList->size(), 2u);
    EXPECT_EQ(t.durationNetto, 6000);
  }
}

// What an append leaves in the file, byte for byte: the text after a whole
// last line, a torn record cut off first (or closed when no line end lies in
// the last 64 KB), nothing at all (no file made) for a journal that is gone.
// The lines the recovery reads afterwards are those it read before and the
// appended one: a last line that ends in a carriage return alone is whole
// to the recovery and stays.
TEST_F(CrashJournalTest, AppendLeavesTheJournalsBytes) {
  const QByteArray added = "V|W200|M3000|E6000\r\n";
  const QByteArray longRecord(70000, 'x');
  struct Case {
    const char* name;
    QByteArray before;
    QByteArray after;
    bool linesKept = true;  // the recovery's lines before, then the appended one
  } cases[] = {
      {"whole last line", "head\r\nL|M0\r\n", "head\r\nL|M0\r\n" + added},
      {"line feed alone", "head\n", "head\n" + added},
      {"empty", "", added},
      {"torn record", "head\r\nL|M0\r\nV|W19", "head\r\nL|M0\r\n" + added},
      {"carriage return alone", "head\r\nL|M0\r", "head\r\nL|M0\r" + added},
      {"no line end in the last 64 KB", "head\r\n" + longRecord,
       "head\r\n" + longRecord + "\r\n" + added, false},
      {"a line end just inside the last 64 KB", "head\n" + QByteArray(65535, 'x'),
       "head\n" + added},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(journal());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.before);
    file.close();
    const QStringList lines = TCrashJournal::readLines(journal());
    QString error;
    ASSERT_TRUE(TCrashJournal::append(journal(), QString::fromUtf8(added), error)) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.after);
    file.close();
    if (c.linesKept) EXPECT_EQ(TCrashJournal::readLines(journal()), lines + QStringList{"V|W200|M3000|E6000"});
    // A second append goes after the first.
    ASSERT_TRUE(TCrashJournal::append(journal(), QString::fromUtf8(added), error, false));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.after + added);
    file.close();
  }
  ASSERT_TRUE(QFile::remove(journal()));
  QString error;
  EXPECT_FALSE(TCrashJournal::append(journal(), QString::fromUtf8(added), error));
  EXPECT_EQ(error, "journal missing");
  EXPECT_FALSE(QFile::exists(journal()));
  // A folder in the journal's place is no journal either.
  ASSERT_TRUE(QDir().mkpath(journal()));
  error.clear();
  EXPECT_FALSE(TCrashJournal::append(journal(), QString::fromUtf8(added), error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(CrashJournalTest, FileNameKeepsOnlySafeCharactersAndDeleteRemovesIt) {
  EXPECT_EQ(TCrashJournal::journalFilename("/data/Trainings", "{ab/../c d}"),
            "/data/Trainings/ab____c_d.sptt.tmp");
  TRideFixture ride;
  TTraining& t = *ride.training;
  t.riderID = "{7e1b-44}";
  ASSERT_TRUE(t.initCrashFile(true, true, dir.path() + "/sub/dir", -1, positionAt(0), "", "", "",
                              ""));
  EXPECT_TRUE(QFile::exists(dir.path() + "/sub/dir/7e1b-44.sptt.tmp"));
  t.deleteCrashFile();
  EXPECT_FALSE(QFile::exists(dir.path() + "/sub/dir/7e1b-44.sptt.tmp"));
  EXPECT_TRUE(t.crashFilename.isEmpty());
  EXPECT_FALSE(t.initCrashFile(false, true, dir.path(), -1, nullptr, "", "", "", ""));
}

TEST_F(CrashJournalTest, RecordingThreadAndMainThreadShareTheTrainingSafely) {
  TRideFixture ride;
  TTraining& t = *ride.training;
  t.riderID = "{rider/1}";
  ride.session->start(0, false);
  ride.ms = 50 * 1000 * 1000;  // laps opened by the main thread start late, after every entry
  ASSERT_TRUE(t.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", ""));
  // The Bluetooth service thread: values, periodic folding, the journal.
  std::thread service([&t] {
    for (int i = 1; i <= 3000; ++i) {
      t.addWatt(150 + i % 50, -1, at(qint64(i) * 40));
      if (i % 25 == 0) t.combineValues(false, 5);
      if (i % 500 == 0) t.appendToCrashFile(nullptr);
    }
  });
  for (int i = 0; i < 40; ++i) {  // the main thread: laps and journal appends meanwhile
    ride.session->lap(true, nullptr);
    t.appendToCrashFile(positionAt(i).get());
  }
  service.join();
  t.combineValues(true, 10);
  ASSERT_TRUE(t.appendToCrashFile(nullptr));
  TRecovered recovered(journal(), nullptr, ride.ms);
  // Every sample once, in its lap; laps that never got a sample leave no record.
  QStringList laps = rideSummary(t).split(' ');
  laps.removeIf([](const QString& lap) { return lap.endsWith("[]"); });
  EXPECT_EQ(rideSummary(*recovered.ride.training), laps.join(' '));
}

TEST_F(CrashJournalTest, KilledRideIsRebuiltUpToItsLastAppend) {
  QProcess ride;
  ride.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ride.start(QStringLiteral(JOURNAL_KILL_RIDE), {dir.path()});
  ASSERT_TRUE(ride.waitForStarted(30000));
  QString lastAppend;
  bool ready = false;
  while (!ready && ride.waitForReadyRead(120000)) {
    while (ride.canReadLine()) {
      const QString line = QString::fromUtf8(ride.readLine()).trimmed();
      if (line.startsWith("APPEND ")) lastAppend = line.mid(7);
      if (line == "READY") ready = true;
    }
  }
  ASSERT_TRUE(ready);
  ride.kill();  // SIGKILL: nothing of the ride is saved or flushed any more
  ASSERT_TRUE(ride.waitForFinished(30000));
  EXPECT_EQ(ride.exitStatus(), QProcess::CrashExit);

  auto route = straightRoute(400);
  TRecovered recovered(journal(), route.get(), 300000);
  const TTraining& r = *recovered.ride.training;
  const QStringList parts = lastAppend.split(' ');
  ASSERT_GE(parts.size(), 3);
  EXPECT_EQ(rideSummary(r), parts.mid(2).join(' '));
  EXPECT_EQ(r.lapList.size(), 2u);
  EXPECT_NEAR(r.distance, parts[1].toDouble(), 1e-6);
  EXPECT_NEAR(r.durationNetto, parts[0].toLongLong(), 5000);  // up to the open sample
}

// An open sample that no pass will close again (closed samples follow it)
// must not hold back the rest of the lap.
TEST_F(CrashJournalTest, OnlyTheNewestOpenSampleHoldsTheJournalBack) {
  TRideFixture ride;
  TTraining& t = *ride.training;
  ride.session->start(0, false);
  ASSERT_TRUE(t.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", ""));
  TTrainingValueList& list = ride.entries();
  auto sample = [&list](qint32 ms, const char* reason) {
    list.addValues(ms, ms + 3000, 200, -1, -1, -1, -1, -1, -1, -1, 20, false, reason);
  };
  sample(0, "Time");
  sample(4000, "Time");
  sample(8000, "Prov");  // stale: closed samples follow it
  sample(12000, "Time");
  sample(16000, "Prov");  // the newest
  list.addTargets(19500, 130, 250, -1, 90, -1, 300, -1);
  ASSERT_TRUE(list.back()->isTarget);
  auto records = [&t] {
    return TFileUtils::readFileUTF8(t.crashFilename).filter(QRegularExpression("^[VT]\\|"));
  };
  ASSERT_TRUE(t.appendToCrashFile(nullptr));
  ASSERT_EQ(records().size(), 3);
  EXPECT_TRUE(records()[2].contains("|M12000|"));
  // Once the newest sample is closed it goes in, with the target behind it.
  list[4]->reason = "Time";
  ASSERT_TRUE(t.appendToCrashFile(nullptr));
  ASSERT_EQ(records().size(), 5);
  EXPECT_TRUE(records()[3].contains("|M16000|"));
  EXPECT_TRUE(records()[4].startsWith("T|"));
}

// Kills at several moments of a ride with target changes between two
// folding passes, with both folding periods: every ride is rebuilt as it was
// journaled and loses at most a minute.
TEST_F(CrashJournalTest, RideKilledAtSeveralMomentsLosesAtMostAMinute) {
  const int moments[] = {400, 900, 1400, 1900, 2300};
  for (int i = 0; i < 5; ++i) {
    QTemporaryDir trialDir;
    const qint64 foldEvery = i % 2 == 0 ? 1500 : 5000;
    const TKillTrialResult r =
        runKillTrial(QStringLiteral(JOURNAL_KILL_RIDE), trialDir.path(), foldEvery, moments[i], 2);
    SCOPED_TRACE("trial " + std::to_string(i) + " killed at " + std::to_string(r.liveNetMs) + " ms");
    ASSERT_TRUE(r.recovered) << r.error.toStdString();
    EXPECT_TRUE(r.matchesAnAppend);
    EXPECT_GT(r.liveNetMs, 0);
    EXPECT_LE(r.lostSeconds(), 60.0);
  }
}

}  // namespace

namespace {

// The journal finds its place again when entries before the last one it
// wrote came or went (a tidied list, a target put in front): each sample is
// written once, in whichever direction the entry moved and however far.
TEST_F(CrashJournalTest, JournalFindsItsPlaceWhenEntriesBeforeItMove) {
  struct Case {
    const char* name;
    int removed;   // entries taken from the front
    int inserted;  // entries put in front
  };
  for (const Case& c : {Case{"unchanged", 0, 0}, Case{"one removed", 1, 0},
                        Case{"many removed", 40, 0}, Case{"one inserted", 0, 1},
                        Case{"many inserted", 0, 40}, Case{"both", 5, 9}}) {
    TTraining t("r1", "Rider", "", "", "", "", "Ride", 190, 250, 750, 1800, nullptr, true,
                nullptr);
    TTrainingValueList& list = *t.currentLap->trainingValueList;
    for (int s = 0; s < 100; ++s)
      list.addValues(s * 1000, s * 1000 + 1000, 200, 130, 90, -1, -1, -1, -1, -1, 8, false,
                     "Time");
    ASSERT_TRUE(t.initCrashFile(true, true, dir.path(), -1, nullptr, "", "", "", ""));
    ASSERT_TRUE(t.appendToCrashFile(nullptr));
    list.erase(list.begin(), list.begin() + c.removed);
    for (int i = 0; i < c.inserted; ++i) {
      list.addValues(0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0, false, "Time");
      std::rotate(list.begin(), list.end() - 1, list.end());
    }
    list.addValues(100000, 101000, 250, 140, 95, -1, -1, -1, -1, -1, 8, false, "Time");
    ASSERT_TRUE(t.appendToCrashFile(nullptr));
    const QStringList samples =
        TFileUtils::readFileUTF8(t.crashFilename).filter(QRegularExpression("^V\\|"));
    ASSERT_EQ(samples.size(), 101) << c.name;
    EXPECT_TRUE(samples.back().contains("|M100000|")) << c.name;
    t.deleteCrashFile();
  }
}

}  // namespace

// A route start whose stretch got no position leaves its part without
// points; the points of the next part name a part beyond those journaled
// before them. They are read into their own part (the one between kept
// empty), so the journal the program writes for such a ride rebuilds, and
// resuming puts each point back with its route start.
TEST_F(CrashJournalTest, PointsOfAPartAfterOneWithoutPointsKeepTheirPart) {
  const QString point = "G|%1|47.000000|8.500000|400|W0|R0|B-1|L-1|C-1|H-1|S-1|2024-05-01 18:0%2:00.000|D0";
  const QStringList lines{"x", "", "S|2024-05-01 18:04:07.000|1", "R|2024-05-01 18:04:07.000|0",
                          "L|M0", "V|W180|R85|B120|L50|C-1|H-1|S-1|C-1|D10.5|M0|E3000|Time",
                          "R|2024-05-01 18:05:07.000|60000", point.arg(1).arg(5), point.arg(1).arg(6),
                          "R|2024-05-01 18:07:07.000|180000", point.arg(2).arg(7)};
  TRebuild rebuild;
  ASSERT_NO_THROW(rebuild.from(lines));
  ASSERT_EQ(rebuild.startTimes.size(), 3);
  ASSERT_EQ(rebuild.parts.size(), 3u);
  EXPECT_TRUE(rebuild.parts[0]->empty());
  EXPECT_EQ(rebuild.parts[1]->size(), 2u);
  EXPECT_EQ(rebuild.parts[2]->size(), 1u);
}
