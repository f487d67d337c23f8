// Rider profiles in the cloud: the rider-info text read back into a rider,
// the write queue against the service's handler (a rider found by its id is
// updated, not duplicated), and the synchronisation of linked profiles.

#include "foundation/main_thread.h"
#include "foundation/scramble.h"
#include "model/rider/rider_list.h"
#include "model/workout/rider_plan.h"
#include "online/cloud/rider_cloud.h"
#include "cloud_account_backend.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Checks how a rider's profile travels between the rider object and the rows of the cloud table.
// The first group works on text alone: getRiderInfo() turns a rider into text and
// updateFromRiderInfo() applies such a text to another rider. The second group puts one or two
// installations over one store file, asks the cloud object for an upload, a sync or a deletion,
// waits with idle() and then reads the table back with rowsOf(). Time is pinned in both groups, so
// expected stamps can be written out as text.
const TDateTime kSyncNow = TDateTimeUtils::encodeDateTime(2024, 6, 1, 12, 0, 0);

// The list takes ownership, so the returned pointer is good only while the rider stays in it. The
// riders share one e-mail address, the one the tests later pass to syncRiderInfo().
TRider* addSyncRider(TRiderList& riders, const QString& id, const QString& typeStr = "Road") {
  auto rider = std::make_unique<TRider>();
  rider->riderID = id;
  rider->name = "Rider " + id;
  rider->email = "r@example.org";
  rider->typeStr = typeStr;
  return riders.add(std::move(rider));
}

// Fills either the percent pair (min, max) or the absolute pair (minAbs, maxAbs) and leaves the
// other at its default, so a test can see which pair a text carried.
std::unique_ptr<TRiderZoneList> oneZone(const QString& name, int low, int high, bool percent) {
  auto zones = std::make_unique<TRiderZoneList>();
  auto zone = std::make_unique<TRiderZone>();
  zone->name = name;
  (percent ? zone->min : zone->minAbs) = low;
  (percent ? zone->max : zone->maxAbs) = high;
  zones->add(std::move(zone));
  return zones;
}

// The clock is set through a static call and would outlive the test object. The destructor puts an
// empty function back so that the pinned time does not reach later tests.
class RiderInfoTextsTest : public ::testing::Test {
protected:
  RiderInfoTextsTest() { TRiderClock::set([] { return kSyncNow; }); }
  ~RiderInfoTextsTest() override { TRiderClock::set({}); }
};

TEST_F(RiderInfoTextsTest, AProfileTextReadsBackIntoAnotherRider) {
  struct TCase {
    bool mode, scope;
    bool percent;
    // 64 bits wide on purpose: two of the cases set bit 40 or bit 33, which would be lost if the
    // value went through a 32-bit integer on its way.
    qint64 bits;
  } cases[] = {{true, false, true, 1}, {false, true, false, qint64(1) << 40}, {true, true, true, (qint64(1) << 33) | 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bits);
    TRider from;
    from.riderID = "1";
    // The name contains the character that separates the fields, so it comes back whole only if
    // the writer escapes it and parse() undoes that.
    from.name = "Ann|Lee";
    from.email = "ann@example.org";
    from.typeStr = "MTB";
    from.wattAdjustMode = c.mode;
    from.wattAdjustScope = c.scope;
    from.useTrainingDataPlatform = c.bits;
    from.best20min = 280;
    from.pwrZones = oneZone("Z1", 60, 75, c.percent);
    auto details = std::make_unique<TRiderDetails>();
    details->date = kSyncNow - 10;
    details->ftp = 250;
    details->weight = 700;
    from.riderDetailsList.push_back(std::move(details));
    const QString text = from.getRiderInfo(TRiderInfoTexts::formatSettings());
    EXPECT_TRUE(text.contains("|ftp>250|")) << text.toStdString();
    EXPECT_EQ(TRiderInfoTexts::parse(text).value("name"), "Ann|Lee");

    TRider to;
    // The target starts with both flags opposite to the source, so a reader that leaves them alone
    // fails in each case.
    to.wattAdjustMode = !c.mode;
    to.wattAdjustScope = !c.scope;
    TRiderInfoTexts::updateFromRiderInfo(to, text, "2024-06-01 10:00", "");
    EXPECT_EQ(to.wattAdjustMode, c.mode);
    EXPECT_EQ(to.wattAdjustScope, c.scope);
    EXPECT_EQ(to.useTrainingDataPlatform, c.bits);
    EXPECT_EQ(to.email, "ann@example.org");
    EXPECT_EQ(to.typeStr, "MTB");
    EXPECT_EQ(to.best20min, 280);
    EXPECT_EQ(to.lastSync, "2024-06-01 10:00");
    EXPECT_TRUE(to.updateDisplay);
    EXPECT_EQ(to.getFTP(0), 250);
    EXPECT_EQ(to.getWeight(0), 700);
    EXPECT_EQ(to.getMaxBPM(0), 0);
    ASSERT_TRUE(to.pwrZones);
    ASSERT_EQ(to.pwrZones->count(), 1);
    const TRiderZone& z = *(*to.pwrZones)[0];
    EXPECT_EQ(z.name, "Z1");
    EXPECT_EQ(c.percent ? z.min : z.minAbs, 60);
    EXPECT_EQ(c.percent ? z.max : z.maxAbs, 75);
    // The pair that the text did not use reads as -1, which keeps a percent range from being taken
    // for an absolute one, or the reverse.
    EXPECT_EQ(c.percent ? z.minAbs : z.min, -1);
  }
}

// Each field is judged by itself. The unreadable ftp does not stop the weight behind it from being
// taken, and the e-mail address, which the text does not mention, keeps its stored value.
TEST_F(RiderInfoTextsTest, BrokenValuesAreSkippedAndKeepWhatIsStored) {
  TRider to;
  to.wattAdjustMode = true;
  to.email = "keep@example.org";
  // One zone before and one after: the count alone could not tell an untouched list from a
  // replaced one, so the zone's name is checked too.
  to.bpmZones = oneZone("old", 1, 2, false);
  TRiderInfoTexts::updateFromRiderInfo(
      to, "controlConfig=false|bpm0=A\\x\\10%|bpm1=B\\100\\140|bpm2=|bpm3=C\\1\\2|ftp>abc|weight>700|", "", "");
  EXPECT_TRUE(to.wattAdjustMode);  // one part only: both flags stay
  EXPECT_EQ(to.email, "keep@example.org");
  ASSERT_EQ(to.bpmZones->count(), 1);  // A not integer; reading stops at the empty bpm2
  EXPECT_EQ((*to.bpmZones)[0]->name, "B");
  EXPECT_EQ((*to.bpmZones)[0]->maxAbs, 140);
  // An unreadable ftp gives -1 here, not the 0 that a rider without any details gives in the sync
  // test further down.
  EXPECT_EQ(to.getFTP(0), -1);
  EXPECT_EQ(to.getWeight(0), 700);
}

// The plan's own lastUpdate decides. After the text of 09:30 is stored, another one of 09:30 is
// ignored, and one of 09:31 replaces it.
TEST_F(RiderInfoTextsTest, APlanIsReplacedOnlyByALaterOne) {
  TRider to;
  to.riderID = "7";
  const QString plan = "workoutplan=Base|activatedAt=2024-05-01 08:00|lastUpdate=2024-05-20 09:30|"
                       "entry0=c1;f1.sptx;2024-05-02 10:00;3600;3500|entry1=bad;entry|entry2=c3;f3;x;one;2|entry4=c5;f5;2024-05-03 10:00;1;2|";
  TRiderInfoTexts::updateFromRiderInfo(to, "", "", plan);
  ASSERT_TRUE(to.riderPlan);
  EXPECT_EQ(to.currentPlan, "Base");
  EXPECT_EQ(to.riderPlan->riderID, "7");
  // entry1 and entry2 are malformed; reading stops at the missing entry3.
  ASSERT_EQ(to.riderPlan->doneList.size(), 1u);
  // This is the last of the five parts of entry0, not the 3600 in front of it.
  EXPECT_EQ(to.riderPlan->doneList[0]->doneDuration, 3500);

  QString same = plan;
  // Only the name differs from the stored plan, so currentPlan shows which of the two texts was
  // taken.
  same.replace("workoutplan=Base", "workoutplan=Same");
  TRiderInfoTexts::updateFromRiderInfo(to, "", "", same);
  EXPECT_EQ(to.currentPlan, "Base");
  QString later = same;
  later.replace("lastUpdate=2024-05-20 09:30", "lastUpdate=2024-05-20 09:31");
  TRiderInfoTexts::updateFromRiderInfo(to, "", "", later);
  EXPECT_EQ(to.currentPlan, "Same");
}

// Two installations of one account over one store file.
class RiderCloudTest : public ::testing::Test {
protected:
  // The counters and dialog fields record what the cloud object reports through its ports;
  // monthSaved stays -1 until a month is reported. The helper is declared before the cloud object,
  // which is built on a reference to it and therefore has to be destroyed first.
  struct TInstall {
    std::unique_ptr<TMyCloudHelper> helper;
    std::unique_ptr<TRiderCloud> cloud;
    TRiderList riders;
    int changed = 0, redrawn = 0, monthSaved = -1;
    TRider* dialogRider = nullptr;
    size_t dialogRows = 0;
    // An upload is first built as text and then sent through the table's flow, so both have to be
    // at rest. A test may have reset the cloud object already; then only the flow counts. Gives
    // false after 120 s.
    bool idle() {
      return TMainThread::waitFor([this] { return !(cloud && cloud->building()) && !helper->csRiderDS().flowRunning(); },
                                  120s);
    }
  };

  RiderCloudTest() { TRiderClock::set([] { return kSyncNow; }); }
  ~RiderCloudTest() override { TRiderClock::set({}); }

  using TRunBuild = std::function<void(std::function<void()> work, std::function<void()> handBack)>;
  // Every installation made by one test opens the same file and account and shares the same call
  // record, so each sees the rows of the others. An empty runBuild leaves the running of builds to
  // the cloud object; a test that passes its own decides when they run.
  std::unique_ptr<TInstall> install(const QString& computer, TRunBuild runBuild = {}) {
    auto in = std::make_unique<TInstall>();
    const QString file = dir.path() + "/store.sqlite";
    in->helper = std::make_unique<TMyCloudHelper>(
        [file, c = calls] { return std::make_unique<TAccountTableBackend>(file, "acct", c); }, TCloudSettings{},
        TCloudHelperPorts{});
    TRiderCloudPorts p;
    // The ports keep this plain pointer. It stays right when the unique_ptr is returned, because
    // the object itself does not move.
    TInstall* raw = in.get();
    p.riders = [raw]() -> TRiderList& { return raw->riders; };
    p.connectionsChanged = [raw] { ++raw->changed; };
    p.redrawRiders = [raw] { ++raw->redrawn; };
    p.showProfileSync = [raw](TRider* rider, const std::vector<TCloudRow>& rows) {
      raw->dialogRider = rider;
      raw->dialogRows = rows.size();
    };
    // The last write counts as May while the clock stands in June, which is why the first upload
    // test expects month 6 to be reported.
    p.lastRiderWriteMonth = [] { return 5; };
    p.monthWritten = [raw](int month) { raw->monthSaved = month; };
    // The riders' address with spaces around it and other capitals, which must still count as the
    // same address.
    p.knownEmail = [] { return QString(" R@Example.org "); };
    p.computerName = computer;
    p.hwInfo = "Linux [" + computer + "]";
    p.versionNr = "1.0";
    // Reads the fixture's clock at each call, so moving it also changes the stamps of
    // installations that exist already.
    p.now = [this] { return clock; };
    p.runBuild = std::move(runBuild);
    in->cloud = std::make_unique<TRiderCloud>(*in->helper, std::move(p));
    return in;
  }

  // Inserts a row as another computer wrote it.
  void addRow(TInstall& at, const QString& riderId, const QString& lastUpdate, const QString& riderInfo,
              const QString& linked = "", const QString& allowSync = "true", const QString& plan = "") {
    bool done = false;
    TCloudDataStore& ds = at.helper->csStellarDS();
    ds.events.onInsert = [&](const TCloudResult& r) {
      EXPECT_TRUE(r.success) << r.resultText.toStdString();
      done = true;
    };
    TCloudValues v;
    // A rider id of 12 gives PC-12, which is never the name of the installation under test, PC-A.
    v.add("email", TRiderCloud::cloudEmail("r@example.org")).add("computerId", "PC-" + riderId);
    v.add("riderId", riderId).add("riderInfo", riderInfo).add("workoutplanInfo", plan);
    v.add("lastUpdate", lastUpdate).add("allowSync", allowSync).add("linkedRiderId", linked);
    // The request may run after this statement, so it takes its own copy of the values.
    at.helper->callTable(ds, 0, TRiderCloud::kTable, [&ds, v] { ds.insert(v); });
    ASSERT_TRUE(TMainThread::waitFor([&] { return done; }, 120s));
    // The handler refers to locals of this call, so it is taken off before they go.
    ds.events.onInsert = {};
  }
  // Reads the table directly, beside the cloud object, so an insert that should have been an
  // update shows up as an extra row. A timeout reports a failure and gives an empty list; check
  // the size before using an index.
  std::vector<TCloudRow> rowsOf(TInstall& at) {
    std::vector<TCloudRow> rows;
    bool done = false;
    TCloudDataStore& ds = at.helper->csStellarDS();
    ds.events.onQuery = [&](const TCloudResult& r) {
      rows = r.rows;
      done = true;
    };
    at.helper->callTable(ds, 0, TRiderCloud::kTable, [&ds] { ds.query({}); });
    EXPECT_TRUE(TMainThread::waitFor([&] { return done; }, 120s));
    ds.events.onQuery = {};
    return rows;
  }
  // syncRiderInfo() only starts the work. The assertion leaves this helper alone, not the calling
  // test, which goes on to its own checks after a timeout.
  void sync(TInstall& at) {
    at.cloud->syncRiderInfo("r@example.org");
    ASSERT_TRUE(at.idle());
  }

  LogCapture log;
  QTemporaryDir dir;
  // Shared by the backends of all installations in a test, so a failure ordered here hits
  // whichever of them makes the call next.
  std::shared_ptr<TAccountStoreCalls> calls = std::make_shared<TAccountStoreCalls>();
  // Gives the time for the cloud object's stamps. It is separate from the rider clock, which stays
  // at kSyncNow when a test moves this one.
  QDateTime clock{QDate(2024, 6, 1), QTime(12, 0)};
};

TEST_F(RiderCloudTest, ARiderIsWrittenOnceAndFoundByItsIdLater) {
  auto a = install("PC-A");
  TRider* r = addSyncRider(a->riders, "11");
  r->sendRiderXML = true;
  addSyncRider(a->riders, "");  // no id: never queued
  a->riders.back()->sendRiderXML = true;
  a->cloud->checkSendRiderXML();
  ASSERT_TRUE(a->idle());
  EXPECT_FALSE(r->sendRiderXML);
  // The id of the new row has come back to the rider, so its next write can name the row directly.
  EXPECT_FALSE(r->dbID.isEmpty());
  EXPECT_EQ(a->monthSaved, 6);
  auto rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("email"), TRiderCloud::cloudEmail("r@example.org"));
  EXPECT_EQ(rows[0].text("computerId"), "PC-A");
  EXPECT_EQ(rows[0].text("lastUpdate"), "2024-06-01 12:00");

  // A reinstalled computer without the row id finds the row by riderId:
  // updated without the link columns, not duplicated.
  auto b = install("PC-A");
  TRider* again = addSyncRider(b->riders, "11");
  again->allowSync = false;
  again->syncRider = "11,12";
  // Two minutes later, so that 12:02 in the row proves that it was written again.
  clock = clock.addSecs(120);
  b->cloud->sendRiderXML(again, false);
  ASSERT_TRUE(b->idle());
  EXPECT_EQ(again->dbID, r->dbID) << log.messages().join("\n").toStdString();
  EXPECT_GE(b->changed, 1);
  rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("lastUpdate"), "2024-06-01 12:02");
  EXPECT_EQ(rows[0].text("allowSync"), "");  // not written by a look-up write
  // Known now: the next write carries the links.
  b->cloud->sendRiderXML(again, false);
  ASSERT_TRUE(b->idle());
  rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("allowSync"), "false");
  EXPECT_EQ(rows[0].text("linkedRiderId"), "11,12");
}

// The texts are built on a worker under the rider lock: a change the main
// thread makes under the lock after the upload was asked for is in the row,
// and a row never mixes two states of the rider.
TEST_F(RiderCloudTest, TheUploadBuildsTheRowFromOneStateOfTheRiderOffTheMainThread) {
  auto a = install("PC-A");
  TRider* r = addSyncRider(a->riders, "11");
  // change() writes into the last details entry, so there has to be one.
  r->riderDetailsList.push_back(std::make_unique<TRiderDetails>());
  r->riderDetailsList.back()->ftp = 100;
  r->sendRiderXML = true;
  // Name and ftp are set from the same number under one lock: 1 gives "Rider 1" and 101. A row in
  // which they do not fit together was read between two states.
  const auto change = [r](int n) {
    TRiderGuard guard(TRiderLock::mutex());
    r->name = "Rider " + QString::number(n);
    r->riderDetailsList.back()->ftp = 100 + n;
  };
  {
    // Held while the upload is asked for: the worker waits for it.
    TRiderGuard guard(TRiderLock::mutex());
    a->cloud->checkSendRiderXML();
    // The mark goes when the upload is asked for, before any text has been built.
    EXPECT_FALSE(r->sendRiderXML);
    // change() takes the lock again on the thread that already holds it, so the rider lock has to
    // allow nesting.
    change(1);
  }
  ASSERT_TRUE(a->idle());
  auto rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  // The rider was called "Rider 11" when the upload was asked for; "Rider 1" shows that the text
  // was read afterwards.
  EXPECT_EQ(TRiderInfoTexts::parse(rows[0].text("riderInfo")).value("name"), "Rider 1");
  EXPECT_EQ(TRiderInfoTexts::numberAfter(rows[0].text("riderInfo"), "ftp>"), 101);

  // The main thread keeps changing the rider while the worker builds.
  for (int round = 0; round < 5; ++round) {
    r->sendRiderXML = true;
    a->cloud->checkSendRiderXML();
    for (int n = 2; n < 200; ++n) change(n);
    ASSERT_TRUE(a->idle());
    rows = rowsOf(*a);
    ASSERT_EQ(rows.size(), 1u);
    const QString info = rows[0].text("riderInfo");
    const int ftp = TRiderInfoTexts::numberAfter(info, "ftp>");
    // The worker may read at any moment, so no particular number is expected, only a matching
    // pair: an ftp of 150 belongs to "Rider 50".
    EXPECT_EQ(TRiderInfoTexts::parse(info).value("name"), "Rider " + QString::number(ftp - 100)) << info.toStdString();
  }
}

// Two uploads asked for in quick succession: the build that read the older
// state of the rider may finish after the newer one. The row must still end
// with the newest texts.
TEST_F(RiderCloudTest, UploadsAskedForWhileOneIsBuiltEndWithTheNewestTexts) {
  // The two halves of a build: work reads the rider and makes the text, handBack delivers the
  // result. Keeping them apart lets the test choose the order in which builds finish.
  struct TBuild {
    std::function<void()> work, handBack;
  };
  std::vector<TBuild> started;
  auto a = install("PC-A", [&started](std::function<void()> work, std::function<void()> handBack) {
    started.push_back({std::move(work), std::move(handBack)});
  });
  TRider* r = addSyncRider(a->riders, "11");
  r->riderDetailsList.push_back(std::make_unique<TRiderDetails>());
  const auto setFtp = [r](int ftp) {
    TRiderGuard guard(TRiderLock::mutex());
    r->riderDetailsList.back()->ftp = ftp;
  };
  const auto upload = [&] {
    r->sendRiderXML = true;
    a->cloud->checkSendRiderXML();
  };
  const auto writtenFtp = [&] {
    const auto rows = rowsOf(*a);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? -1 : TRiderInfoTexts::numberAfter(rows[0].text("riderInfo"), "ftp>");
  };
  // Runs every build started so far and hands them back newest first; the
  // ones a hand-back starts follow.
  const auto finishNewestFirst = [&] {
    while (!started.empty()) {
      // Taken out first, because a hand-back may add new builds to the list while this round is
      // being walked.
      std::vector<TBuild> now = std::move(started);
      started.clear();
      // All texts are made before the first is handed back, so an older text can arrive after a
      // newer one.
      for (auto& b : now) b.work();
      for (auto it = now.rbegin(); it != now.rend(); ++it) it->handBack();
    }
  };

  setFtp(200);
  upload();
  ASSERT_EQ(started.size(), 1u);
  started[0].work();  // reads ftp 200, its hand-back still on its way
  // Set aside so that finishNewestFirst() does not reach it: the text with ftp 200 is to arrive
  // last.
  std::vector<TBuild> first = std::move(started);
  started.clear();
  setFtp(250);
  upload();
  // The test does not fix whether the second request builds at once or waits for the first. This
  // call runs what has started, and the one after the late hand-back runs what that sets off.
  finishNewestFirst();
  first[0].handBack();
  finishNewestFirst();
  ASSERT_TRUE(a->idle());
  EXPECT_EQ(writtenFtp(), 250);

  // Three more requests while one build runs: the row ends with the last state.
  setFtp(300);
  upload();
  for (int ftp : {310, 320, 330}) {
    setFtp(ftp);
    upload();
  }
  finishNewestFirst();
  ASSERT_TRUE(a->idle());
  EXPECT_EQ(writtenFtp(), 330);
  EXPECT_FALSE(a->cloud->building());
}

// A failed insert leaves nothing in the queue, puts back the mark and gives the rider no row id.
// The mark alone carries the retry: the next checkSendRiderXML() finds it and, as the failure was
// ordered for one call only, writes the row.
TEST_F(RiderCloudTest, AFailedInsertKeepsTheRiderMarked) {
  auto a = install("PC-A");
  TRider* r = addSyncRider(a->riders, "11");
  r->sendRiderXML = true;
  calls->failOnce("POST /v1/tables/SpindoraRider/rows");
  a->cloud->checkSendRiderXML();
  ASSERT_TRUE(a->idle());
  EXPECT_TRUE(r->sendRiderXML);
  EXPECT_TRUE(r->dbID.isEmpty());
  EXPECT_EQ(a->cloud->queued(), 0);
  a->cloud->checkSendRiderXML();
  ASSERT_TRUE(a->idle());
  EXPECT_FALSE(r->sendRiderXML);
  EXPECT_EQ(rowsOf(*a).size(), 1u);
}

// Two rules meet here. The rider's values come from the newest linked row alone, ftp 210 from row
// 14, while the yearly totals are summed over all linked rows: 1000 + 500 metres, 60 + 30 duration
// and 1 + 2 workouts.
TEST_F(RiderCloudTest, TheNewestLinkedRowWinsOnceAndTotalsAreRebuilt) {
  auto a = install("PC-A");
  TRider* r = addSyncRider(a->riders, "12");
  r->syncRider = "12,13,14";
  // Must be replaced, not added to; otherwise the total would be 101499 instead of 1500.
  r->achievementList.getRiderAchievement(2023)->meterAdd = 99999;  // from an earlier run
  addRow(*a, "13", "2024-05-01 10:00", "ftp>200|meter2023=1000|duration2023=60|workouts2023=1|");
  addRow(*a, "14", "2024-05-02 10:00", "ftp>210|meter2023=500|duration2023=30|workouts2023=2|meter2024=5|duration2024=0|workouts2024=1|");
  // The newest row of all. If the links were compared as plain pieces of text, it would give ftp
  // 999 and a total of 1507.
  addRow(*a, "123", "2024-05-09 10:00", "ftp>999|meter2023=7|duration2023=7|workouts2023=7|");  // "12" is no link to it
  sync(*a);
  EXPECT_EQ(r->getFTP(0), 210);
  // The stamp of the applied row, not the time of the sync, so the second run below finds no row
  // later than it.
  EXPECT_EQ(r->lastSync, "2024-05-02 10:00");
  const TRiderAchievement* y23 = r->achievementList.getRiderAchievement(2023);
  EXPECT_EQ(y23->meterAdd, 1500);
  EXPECT_EQ(y23->durationAdd, 90);
  EXPECT_EQ(y23->workoutsAdd, 3);
  // The row does carry 5 metres for 2024, but they are left out because the duration of that year
  // is 0.
  EXPECT_EQ(r->achievementList.getRiderAchievement(2024)->meterAdd, 0);  // a zero duration
  EXPECT_EQ(a->redrawn, 1);

  // Nothing newer: a second run applies nothing and rebuilds the same totals.
  r->riderDetailsList.clear();
  sync(*a);
  EXPECT_EQ(r->getFTP(0), 0);
  EXPECT_EQ(r->achievementList.getRiderAchievement(2023)->meterAdd, 1500);
  EXPECT_EQ(a->redrawn, 1);
}

TEST_F(RiderCloudTest, ForbiddenProfilesLeaveTheLinksBeforeAnythingIsApplied) {
  auto a = install("PC-A");
  TRider* r = addSyncRider(a->riders, "12");
  r->syncRider = "12,13,14";
  // The forbidden row is also the newer one. If the newest row were chosen before the links are
  // cleaned, its ftp of 300 would win over the 220 of row 14.
  addRow(*a, "13", "2024-05-09 10:00", "ftp>300|", "", "false");
  addRow(*a, "14", "2024-05-01 10:00", "ftp>220|");
  sync(*a);
  EXPECT_EQ(r->syncRider, "12,14");
  EXPECT_EQ(r->getFTP(0), 220);
  EXPECT_GE(a->changed, 1);
}

TEST_F(RiderCloudTest, TheOwnRowGivesTheLinksAndAWaitingDialogGetsTheRows) {
  auto a = install("PC-A");
  TRider* r = addSyncRider(a->riders, "12");
  // The rider starts without links, so this row, found by his own id, is the only source from
  // which he can learn of 13.
  addRow(*a, "12", "2024-05-01 10:00", "ftp>1|", "12,13");
  addRow(*a, "13", "2024-05-02 10:00", "ftp>230|", "12,13");
  // The dialog waits: the rows go to it and nothing is applied.
  a->cloud->doShowProfileSync = true;
  a->cloud->modalResultObject = r;
  sync(*a);
  EXPECT_TRUE(r->syncRider.isEmpty());
  EXPECT_EQ(a->dialogRider, r);
  EXPECT_EQ(a->dialogRows, 2u);
  // The request for the dialog is used up by one sync; the next one works on the rider as usual.
  EXPECT_FALSE(a->cloud->doShowProfileSync);
  sync(*a);
  // Links and values arrive in the same run: "12,13" is taken from his own row, and then the newer
  // row 13 gives ftp 230.
  EXPECT_EQ(r->syncRider, "12,13");
  EXPECT_EQ(r->getFTP(0), 230);
}

TEST_F(RiderCloudTest, DeletingARowLeavesTheOthers) {
  auto a = install("PC-A");
  addRow(*a, "12", "2024-05-01 10:00", "");
  addRow(*a, "13", "2024-05-01 10:00", "");
  const auto rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 2u);
  // Deletion goes by the id of the row, not by the riderId inside it.
  a->cloud->processDeleteRider(QString::number(rows[0].id()));
  ASSERT_TRUE(a->idle());
  const auto left = rowsOf(*a);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].text("riderId"), "13");
}

// The program lets go of the rider rows before its last main-thread work
// runs: a request still waiting behind another flow then does nothing.
TEST_F(RiderCloudTest, ARequestWaitingBehindAnotherFlowDoesNothingOnceTheRowsAreGone) {
  auto a = install("PC-A");
  addRow(*a, "12", "2024-05-01 10:00", "");
  const auto rows = rowsOf(*a);
  ASSERT_EQ(rows.size(), 1u);
  a->cloud->syncRiderInfo("r@example.org");
  a->cloud->processDeleteRider(QString::number(rows[0].id()));  // waits for the sync
  // Destroys the cloud object while the sync is under way and the deletion waits. The helper lives
  // on and finishes its flow, so work still queued there must not touch the object any more.
  a->cloud.reset();
  ASSERT_TRUE(a->idle());
  // The row is still there, so the waiting deletion was dropped and not carried out late.
  EXPECT_EQ(rowsOf(*a).size(), 1u);
}

}  // namespace
