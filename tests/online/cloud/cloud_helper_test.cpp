// The cloud helper's call pattern over the fake table store: connect,
// select, metadata and request; flows one after the other per component;
// answers on the main thread, also for requests from worker threads.

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "online/cloud/embedded_table_backend.h"
#include "online/cloud/fake_table_backend.h"
#include "online/cloud/my_cloud_helper.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QDateTime>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What one event saw.
struct TSeen {
  QString event;
  // The number given to callTable; the event hands it back, which lets a test match an answer to
  // its flow.
  int state = 0;
  bool success = false;
  // The HTTP status of the answer, or 0 when the service could not be reached.
  int status = 0;
  int rows = 0;
  bool onMainThread = false;
};

// Drives a real helper over a fake store. The test steers and inspects the store through control,
// while the events of two components collect in seen and the helper's error texts in errors.
class CloudHelperTest : public ::testing::Test {
protected:
  CloudHelperTest() {
    // The factory holds its own share of control, so a backend made later, even on another thread,
    // still obeys the same switches and records into the same call list.
    helper = std::make_unique<TMyCloudHelper>(
        [c = control] { return std::make_unique<TFakeTableBackend>(c); }, TCloudSettings{},
        TCloudHelperPorts{[this](const QString& text) { errors << text; }});
    for (TCloudDataStore* ds : {&helper->csStellarDS(), &helper->csSessionTable()}) watch(*ds);
  }

  // Every event of ds is recorded in seen.
  void watch(TCloudDataStore& ds) {
    // Binds the event's name to a handler that appends to seen. A test that replaces one of these
    // handlers must append to seen itself, or waitForEvents will not count that event.
    const auto record = [this](const QString& event) {
      return [this, event](const TCloudResult& r) {
        seen.push_back({event, r.state, r.success, r.status, int(r.rows.size()), TMainThread::isMainThread()});
      };
    };
    ds.events.onConnected = record("connected");
    ds.events.onRequestTestTokensResult = record("tokens");
    ds.events.onGetMetaData = record("metadata");
    ds.events.onQuery = record("query");
    ds.events.onInsert = record("insert");
    ds.events.onInsertAll = record("insertAll");
    ds.events.onUpdateAll = record("updateAll");
    ds.events.onDelete = record("delete");
    ds.events.onDeleteAll = record("deleteAll");
    ds.events.onAccessDenied = record("accessDenied");
  }

  // Serves the main thread's hand-overs until n events were seen.
  bool waitForEvents(size_t n) {
    // Tests for at least n, so a surplus event does not stall the wait; a test that needs an exact
    // number checks seen.size() afterwards. The 120 seconds are an upper limit, not a delay.
    return TMainThread::waitFor([&] { return seen.size() >= n; }, 120s);
  }
  // Serves hand-overs until the component's flows have ended.
  bool waitIdle(TCloudDataStore& ds) {
    // An event can arrive while its flow is still running, so tests wait here before they clear
    // the call list or start a flow that must not queue. It is also the way to wait for flows that
    // raise no recorded event.
    return TMainThread::waitFor([&] { return !ds.flowRunning(); }, 120s);
  }

  // Names no table: the query goes to the table selected by the flow in whose request step it
  // runs.
  void queryKey(const QString& key) {
    helper->csStellarDS().query({{"uploadDownloadKey", key}});
  }

  // Declared before the helper, as are errors and seen, because members are destroyed in reverse
  // order: the helper goes first, while the objects its callbacks write to still exist.
  std::shared_ptr<TFakeTableControl> control = std::make_shared<TFakeTableControl>();
  QStringList errors;
  std::vector<TSeen> seen;
  std::unique_ptr<TMyCloudHelper> helper;
};

// callTable and the events carry the state as a plain int, so the enum values are converted once
// here.
constexpr int kReadExercises = int(TCSStellarDSTable::READ_EXERCISES);
constexpr int kQCode = int(TCSStellarDSTable::CHECK_UNIQUE_QCODE);
constexpr int kReadContent = int(TCSStellarDSTable::READ_EXERCISES_CONTENT);

TEST_F(CloudHelperTest, AFirstFlowConnectsSelectsAndReadsTheMetadataBeforeItsRequest) {
  TCloudDataStore& ds = helper->csStellarDS();
  EXPECT_FALSE(helper->connectedStellarDS());
  helper->callTable(ds, kReadExercises, "cloudExercises", [this] { queryKey("K1"); });
  ASSERT_TRUE(waitForEvents(1));
  // The order matters: the connect comes first, then the metadata of the chosen table, and the
  // query last.
  EXPECT_EQ(control->calls(), (QStringList{"POST /v1/connect", "GET /v1/tables/cloudExercises",
                                           "POST /v1/tables/cloudExercises/query"}));
  // The pattern's own steps raise no events; the flow's answer does.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, "query");
  EXPECT_TRUE(seen[0].success);
  EXPECT_EQ(seen[0].state, kReadExercises);
  EXPECT_TRUE(seen[0].onMainThread);
  EXPECT_TRUE(helper->connectedStellarDS());
  EXPECT_EQ(ds.tableName(), "cloudExercises");
  EXPECT_EQ(ds.tableId(), 3);

  // The same table again: the request alone.
  ASSERT_TRUE(waitIdle(ds));
  // Clearing after the flow has ended leaves the list with the calls of the next flow alone.
  control->clearCalls();
  helper->callTable(ds, kQCode, "cloudExercises", [this] { queryKey("qab12"); });
  ASSERT_TRUE(waitForEvents(2));
  // Connection and metadata are kept from the first flow, so neither is asked for again while the
  // table stays the same.
  EXPECT_EQ(control->calls(), QStringList{"POST /v1/tables/cloudExercises/query"});
  EXPECT_EQ(seen[1].state, kQCode);

  // Another table: its metadata first.
  ASSERT_TRUE(waitIdle(ds));
  control->clearCalls();
  helper->callTable(ds, kReadContent, "cloudExercisesContent",
                    [&ds] { ds.query({{"cloudExercisesID", "1"}}); });
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(control->calls(), (QStringList{"GET /v1/tables/cloudExercisesContent",
                                           "POST /v1/tables/cloudExercisesContent/query"}));
}

TEST_F(CloudHelperTest, ATableTheProjectLacksEndsTheFlowWithItsMessage) {
  LogCapture log;
  control->setMissingTables({"cloudExercises"});
  TCloudDataStore& ds = helper->csStellarDS();
  bool requested = false;
  helper->callTable(ds, kReadExercises, "cloudExercises", [&requested] { requested = true; });
  // This failure raises none of the recorded events, so the test waits for the flow to end instead
  // of for an event.
  ASSERT_TRUE(waitIdle(ds));
  EXPECT_FALSE(requested);
  EXPECT_EQ(errors, QStringList{"Can´t connect to Spindora-Cloud (cloudExercises)"});
  EXPECT_TRUE(log.messages().contains("Can´t connect to cloudExercises database"));
  // -1 means that no table is selected.
  EXPECT_EQ(ds.tableId(), -1);
  // No metadata request went out: the connect alone was enough to tell that the table is lacking.
  EXPECT_EQ(control->calls(), QStringList{"POST /v1/connect"});
  // The component is free for the next flow.
  helper->callTable(ds, kReadContent, "cloudExercisesContent",
                    [&ds] { ds.query({{"cloudExercisesID", "1"}}); });
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(seen[0].state, kReadContent);
  EXPECT_TRUE(seen[0].success);
}

TEST_F(CloudHelperTest, ARefusedKeyRaisesTheConnectFailureAndTheNextFlowConnectsAgain) {
  LogCapture log;
  control->setRefuseKey(true);
  TCloudDataStore& ds = helper->csStellarDS();
  helper->callTable(ds, kReadExercises, "cloudExercises", [this] { queryKey("K1"); });
  ASSERT_TRUE(waitForEvents(1));
  // A refused key shows up as the failed token step under the flow's own state, and the query is
  // never sent.
  EXPECT_EQ(seen[0].event, "tokens");
  EXPECT_FALSE(seen[0].success);
  EXPECT_EQ(seen[0].status, 401);
  EXPECT_EQ(seen[0].state, kReadExercises);
  EXPECT_FALSE(helper->connectedStellarDS());
  ASSERT_TRUE(waitIdle(ds));
  // Each component tells its own failed connect.
  helper->callTable(helper->csRiderDS(), 0, "SpindoraRider", [] {});
  // The fixture does not watch this component, so its failure can be seen in the log but not in
  // seen.
  ASSERT_TRUE(waitIdle(helper->csRiderDS()));
  EXPECT_EQ(log.messages(), (QStringList{"csStellarDSRequestTestTokensResult not successful: missing or unknown key",
                                         "csRiderTableRequestTestTokensResult not successful: missing or unknown key"}));

  control->setRefuseKey(false);
  control->clearCalls();
  helper->callTable(ds, kReadExercises, "cloudExercises", [this] { queryKey("K1"); });
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(seen[1].event, "query");
  // The refusal left the component unconnected, so the next flow starts with a connect. value(0)
  // yields an empty string on an empty list, which fails the comparison instead of stopping the
  // program.
  EXPECT_EQ(control->calls().value(0), "POST /v1/connect");
}

TEST_F(CloudHelperTest, AServiceOutOfReachClearsTheConnectionAndIsLogged) {
  LogCapture log;
  TCloudDataStore& ds = helper->csStellarDS();
  helper->callTable(ds, kReadExercises, "cloudExercises", [this] { queryKey("K1"); });
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_TRUE(waitIdle(ds));
  ASSERT_TRUE(helper->connectedStellarDS());

  // Goes down after a successful connect, so it is the query that fails and not the connect.
  control->setTransportDown(true);
  helper->callTable(ds, kQCode, "cloudExercises", [this] { queryKey("q1234"); });
  ASSERT_TRUE(waitForEvents(2));
  // With no answer from the service, the request's own event is raised with success false and
  // status 0, unlike a refusal, which is told as accessDenied.
  EXPECT_EQ(seen[1].event, "query");
  EXPECT_FALSE(seen[1].success);
  EXPECT_EQ(seen[1].status, 0);
  // A lost transport drops the connection, which is why the flow after the recovery has to begin
  // with a connect.
  EXPECT_FALSE(helper->connectedStellarDS());
  EXPECT_TRUE(log.messages().contains("csStellarDS: cloud request failed: Connection refused"));
  ASSERT_TRUE(waitIdle(ds));

  control->setTransportDown(false);
  control->clearCalls();
  helper->callTable(ds, kQCode, "cloudExercises", [this] { queryKey("q1234"); });
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_TRUE(seen[2].success);
  EXPECT_EQ(control->calls().value(0), "POST /v1/connect");
}

TEST_F(CloudHelperTest, ARefusedRequestRaisesAccessDeniedOnly) {
  LogCapture log;
  TCloudDataStore& ds = helper->csStellarDS();
  // Listing every workout is not allowed.
  helper->callTable(ds, kReadExercises, "cloudExercises", [&ds] { ds.query({}); });
  ASSERT_TRUE(waitForEvents(1));
  // Waiting for the end of the flow gives a wrongly raised second event time to arrive before the
  // events are counted.
  ASSERT_TRUE(waitIdle(ds));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].event, "accessDenied");
  EXPECT_EQ(seen[0].status, 403);
  // A refusal is still an answer from the service, so the connection stays up, unlike after a
  // transport failure.
  EXPECT_TRUE(helper->connectedStellarDS());
  EXPECT_EQ(log.messages(),
            QStringList{"csStellarDS accessDenied: a query of cloudExercises must name uploadDownloadKey or adminKey"});
}

TEST_F(CloudHelperTest, ASecondFlowWaitsUntilTheFirstHasEnded) {
  TCloudDataStore& ds = helper->csStellarDS();
  // Flow A: the workouts of a key, then their contents (a second request
  // from its own event); flow B asks for a code meanwhile.
  ds.events.onQuery = [&](const TCloudResult& r) {
    seen.push_back({"query", r.state, r.success, r.status, int(r.rows.size()), true});
    // The follow-up is started from inside the running flow's own event, so it belongs to flow A
    // and runs before the waiting flow B. The state test keeps the other two answers, which come
    // through this same handler, from starting it again.
    if (r.state == kReadExercises)
      helper->callTable(ds, kReadContent, "cloudExercisesContent",
                        [&ds] { ds.query({{"cloudExercisesID", "7"}}); });
  };
  helper->callTable(ds, kReadExercises, "cloudExercises", [this] { queryKey("K1"); });
  helper->callTable(ds, kQCode, "cloudExercises", [this] { queryKey("qzz99"); });
  EXPECT_EQ(helper->curStellarDSTable(), TCSStellarDSTable::READ_EXERCISES);  // B has not started
  ASSERT_TRUE(waitForEvents(3));
  ASSERT_TRUE(waitIdle(ds));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].state, kReadExercises);
  EXPECT_EQ(seen[1].state, kReadContent);
  EXPECT_EQ(seen[2].state, kQCode);
  // The component keeps the metadata of its current table. Flow A moved it to
  // cloudExercisesContent, so B must read cloudExercises a second time: one connect, three
  // metadata reads and three queries.
  EXPECT_EQ(control->calls(),
            (QStringList{"POST /v1/connect", "GET /v1/tables/cloudExercises",
                         "POST /v1/tables/cloudExercises/query", "GET /v1/tables/cloudExercisesContent",
                         "POST /v1/tables/cloudExercisesContent/query", "GET /v1/tables/cloudExercises",
                         "POST /v1/tables/cloudExercises/query"}));
}

TEST_F(CloudHelperTest, ARequestOutsideTheRunningFlowGoesAfterItUnderItsOwnState) {
  TCloudDataStore& ds = helper->csStellarDS();
  helper->callTable(ds, kReadExercises, "cloudExercises", [this] { queryKey("K1"); });
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_TRUE(waitIdle(ds));
  helper->callTable(ds, kQCode, "cloudExercises", [this] { queryKey("qab12"); });
  // A generic delete meanwhile (no flow of its own): it waits.
  helper->setCurStellarDSTable(TCSStellarDSTable::DELETE_EXERCISE_STEP2);
  // The state set just before belongs to this delete, not to the flow still running: each answer
  // must carry the state its request was made under. The second id does not fit in 32 bits, so ids
  // have to travel as 64-bit numbers.
  helper->dbDeleteAllCS(ds, {42, 5000000000LL});
  ASSERT_TRUE(waitForEvents(3));
  ASSERT_TRUE(waitIdle(ds));
  EXPECT_EQ(seen[1].event, "query");
  EXPECT_EQ(seen[1].state, kQCode);
  EXPECT_EQ(seen[2].event, "deleteAll");
  EXPECT_EQ(seen[2].state, int(TCSStellarDSTable::DELETE_EXERCISE_STEP2));
  EXPECT_TRUE(seen[2].success);
  EXPECT_EQ(control->calls().last(), "POST /v1/tables/cloudExercises/delete");
}

// The event follows the method that was called, not the number of rows. The second flow is queued
// without waiting, so the order of the events also shows that the first one ran first.
TEST_F(CloudHelperTest, InsertAllIsAnsweredAsInsertAllAlsoForOneRow) {
  TCloudDataStore& ds = helper->csSessionTable();
  helper->callTable(ds, 1, "cloudGroupSession", [&ds] { ds.insertAll({TCloudValues().add("sessionCode", "q1")}); });
  helper->callTable(ds, 2, "cloudGroupSession", [&ds] { ds.insert(TCloudValues().add("sessionCode", "q1")); });
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(seen[0].event, "insertAll");
  EXPECT_EQ(seen[0].rows, 1);
  EXPECT_EQ(seen[1].event, "insert");
}

TEST_F(CloudHelperTest, RequestsFromWorkerThreadsAreAnsweredOnTheMainThreadUnderTheirOwnState) {
  TCloudDataStore& ds = helper->csSessionTable();
  constexpr int kThreads = 4;
  constexpr int kFlows = 10;
  std::atomic<int> started{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kFlows; ++i) {
        // Gives every flow its own number: four threads of ten flows cover 100 to 139 (thread 3,
        // flow 9 is 100 + 30 + 9), and the main thread's flows take 200 to 209.
        const int state = 100 + t * kFlows + i;
        const QString code = "q" + QString::number(state);
        // code is captured by value because the request may run after this loop round has ended.
        helper->callTable(ds, state, "cloudGroupSession", [&ds, code] { ds.query({{"sessionCode", code}}); });
        ++started;
      }
    });
  // The main thread starts flows too, and serves the answers meanwhile.
  for (int i = 0; i < kFlows; ++i)
    helper->callTable(ds, 200 + i, "cloudGroupSession", [&ds] { ds.query({{"sessionCode", "main"}}); });
  // Expects 4 * 10 + 10 = 50 events. This wait comes before the joins because it serves the
  // hand-overs to the main thread, which a join does not.
  ASSERT_TRUE(waitForEvents(size_t(kThreads * kFlows + kFlows)));
  for (std::thread& w : workers) w.join();
  ASSERT_TRUE(waitIdle(ds));
  std::vector<int> states;
  for (const TSeen& s : seen) {
    EXPECT_TRUE(s.onMainThread);
    EXPECT_TRUE(s.success);
    states.push_back(s.state);
  }
  // The threads interleave freely, so the answers come in no fixed order. Once sorted, equality
  // with the expected list proves that each state was answered exactly once.
  std::sort(states.begin(), states.end());
  std::vector<int> expected;
  for (int i = 0; i < kThreads * kFlows; ++i) expected.push_back(100 + i);
  for (int i = 0; i < kFlows; ++i) expected.push_back(200 + i);
  EXPECT_EQ(states, expected);
  // One connect and one metadata for them all.
  EXPECT_EQ(control->calls().count("POST /v1/connect"), 1);
  EXPECT_EQ(control->calls().count("GET /v1/tables/cloudGroupSession"), 1);
}

TEST_F(CloudHelperTest, SessionUpdatesGoOneByOneAndAnIndexPastTheEndSendsNothing) {
  TCloudDataStore& ds = helper->csSessionTable();
  qint64 rowId = 0;
  ds.events.onInsert = [&](const TCloudResult& r) {
    // Keeps the id the store gave the new row, which the update below needs to address it.
    rowId = r.rows.at(0).id();
    seen.push_back({"insert", r.state, r.success, r.status, 1, true});
  };
  helper->callTable(ds, int(TCSSessionTable::CREATE_GROUP_SESSION_INSERT), "cloudGroupSession",
                    [&ds] { ds.insert(TCloudValues().add("sessionCode", "qab12").add("userStatus", "0")); });
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_TRUE(waitIdle(ds));
  ASSERT_GT(rowId, 0);

  // The second value contains both '|' and '=', so a line has to be split at its first '=' and the
  // rest kept unchanged.
  helper->sessionUpdateList.add({TCSSessionTable::GROUP_SESSION_UPDATE_RIDER, rowId,
                                 TCloudValues::fromLines({"userStatus=3", "userInfo=a|b=c"})});
  control->clearCalls();
  // A bad index must throw before anything changes: the entry stays in the list and no call
  // reaches the store.
  EXPECT_THROW(helper->dbSessionUpdateEntry(1), std::out_of_range);
  EXPECT_THROW(helper->dbSessionUpdateEntry(-1), std::out_of_range);
  EXPECT_EQ(helper->sessionUpdateList.count(), 1);
  EXPECT_TRUE(control->calls().isEmpty());

  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  helper->dbSessionUpdateEntry(0);
  // The entry leaves the list as soon as it is sent, without waiting for the answer, so the same
  // update cannot go out twice.
  EXPECT_EQ(helper->sessionUpdateList.count(), 0);
  EXPECT_GE(helper->csBeginTime(), before);
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(seen[1].event, "updateAll");
  // The state comes from the list entry itself, as no callTable names one here.
  EXPECT_EQ(seen[1].state, int(TCSSessionTable::GROUP_SESSION_UPDATE_RIDER));
  EXPECT_EQ(control->calls(), QStringList{"PATCH /v1/tables/cloudGroupSession/rows"});

  ds.events.onQuery = [&](const TCloudResult& r) {
    // A failed ASSERT leaves just this handler. The event is then not recorded, and the wait for
    // the third event below fails as well.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].int32("userStatus"), 3);
    EXPECT_EQ(r.rows[0].text("userInfo"), "a|b=c");
    // The same id shows that the row was changed in place and not inserted anew.
    EXPECT_EQ(r.rows[0].id(), rowId);
    seen.push_back({"query", r.state, r.success, r.status, 1, true});
  };
  helper->callTable(ds, int(TCSSessionTable::GROUP_SESSION_QUERY_STATE), "cloudGroupSession",
                    [&ds] { ds.query({{"sessionCode", "qab12"}}); });
  ASSERT_TRUE(waitForEvents(3));
}

TEST_F(CloudHelperTest, LargeResultsArriveWholeInTheirOrder) {
  TCloudDataStore& ds = helper->csSessionTable();
  std::vector<TCloudValues> rows;
  for (int i = 0; i < 2500; ++i)
    rows.push_back(TCloudValues().add("sessionCode", "big").add("userStatus", QString::number(i % 7)));
  std::vector<TCloudRow> inserted, queried;
  ds.events.onInsertAll = [&](const TCloudResult& r) {
    inserted = r.rows;
    seen.push_back({"insertAll", r.state, r.success, r.status, int(r.rows.size()), true});
  };
  ds.events.onQuery = [&](const TCloudResult& r) {
    queried = r.rows;
    seen.push_back({"query", r.state, r.success, r.status, int(r.rows.size()), true});
  };
  // rows is copied into the request, which may run after this call has returned.
  helper->callTable(ds, 1, "cloudGroupSession", [&ds, rows] { ds.insertAll(rows); });
  helper->callTable(ds, 2, "cloudGroupSession", [&ds] {
    ds.query({{"sessionCode", "big"}}, {{"userStatus", TSortOrder::soDescending}});
  });
  ASSERT_TRUE(waitForEvents(2));
  ASSERT_EQ(inserted.size(), 2500u);
  for (size_t i = 1; i < inserted.size(); ++i) ASSERT_LT(inserted[i - 1].id(), inserted[i].id());
  ASSERT_EQ(queried.size(), 2500u);
  for (size_t i = 1; i < queried.size(); ++i) {
    const int a = queried[i - 1].int32("userStatus"), b = queried[i].int32("userStatus");
    // The status must fall, and rows of equal status must follow their ids; otherwise rows could
    // be repeated or lost where one page ends and the next begins.
    ASSERT_TRUE(a > b || (a == b && queried[i - 1].id() < queried[i].id())) << i;
  }
  // The 2500 rows come back in three requests, as pages of 1000, 1000 and 500 would, yet the
  // component raises a single query event with all of them.
  EXPECT_EQ(control->calls().count("POST /v1/tables/cloudGroupSession/query"), 3);
  // 2500 rows in 25 requests is 100 rows a request, again joined into one insertAll event.
  EXPECT_EQ(control->calls().count("POST /v1/tables/cloudGroupSession/rows"), 25);
}

// The program's embedded store opens when the program asks (once its window
// has painted), not when the helper is made.
class CloudStoreOpeningTest : public ::testing::Test {
protected:
  CloudStoreOpeningTest() {
    TCloudSettings settings;
    settings.embeddedFile = file;
    // Names the store's file but does not create it yet; that waits for openStore.
    helper = TMyCloudHelper::createForProgram(settings, {});
    helper->csStellarDS().events.onQuery = [this](const TCloudResult& r) {
      seen.push_back({"query", r.state, r.success, r.status, int(r.rows.size()), TMainThread::isMainThread()});
    };
  }

  // Starts a whole flow, where the other fixture's function of this name sends just the query. The
  // key is captured by value, since the request may wait until the store opens, long after the
  // caller's string is gone.
  void queryKey(int state, const QString& key) {
    TCloudDataStore& ds = helper->csStellarDS();
    helper->callTable(ds, state, "cloudExercises", [&ds, key] { ds.query({{"uploadDownloadKey", key}}); });
  }
  bool waitForEvents(size_t n) {
    return TMainThread::waitFor([&] { return seen.size() >= n; }, 120s);
  }

  // The order counts: file is built from dir, and the helper, declared last, is destroyed first,
  // while the folder and seen still exist.
  QTemporaryDir dir;
  const QString file = dir.filePath("SpindoraCloud.sqlite");
  std::vector<TSeen> seen;
  std::unique_ptr<TMyCloudHelper> helper;
};

TEST_F(CloudStoreOpeningTest, ARequestMadeBeforeTheStoreOpensIsAnsweredOnceItHasOpened) {
  queryKey(kReadExercises, "K1");
  // The request is held back and does not open the store by itself.
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(seen.empty());

  helper->openStore();
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(seen[0].event, "query");
  EXPECT_TRUE(seen[0].success) << seen[0].status;
  EXPECT_EQ(seen[0].state, kReadExercises);
  EXPECT_TRUE(seen[0].onMainThread);
  EXPECT_TRUE(QFile::exists(file));

  // Asked again (another window's paint): the same store answers on.
  helper->openStore();
  // The first flow must have ended, so that the next query starts on an idle component.
  ASSERT_TRUE(TMainThread::waitFor([&] { return !helper->csStellarDS().flowRunning(); }, 120s));
  queryKey(kQCode, "qab12");
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_TRUE(seen[1].success);
  EXPECT_EQ(seen[1].state, kQCode);
}

TEST_F(CloudStoreOpeningTest, AProgramClosedBeforeItsStoreOpenedLeavesNoStoreAndDropsItsRequests) {
  queryKey(kReadExercises, "K1");
  // Destroys the helper with a request still waiting. It must neither open the store for it nor
  // raise an event on the way out.
  helper.reset();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(seen.empty());
}

TEST(CloudLanguageTest, TheLocalesLanguageOrEnglish) {
  // The country is dropped: Austrian German gives "de", not "de_AT".
  EXPECT_EQ(getSystemLanguage(QLocale(QLocale::German, QLocale::Austria)), "de");
  EXPECT_EQ(getSystemLanguage(QLocale(QLocale::French)), "fr");
  // The C locale stands for no real language, so English takes its place.
  EXPECT_EQ(getSystemLanguage(QLocale::c()), "en");
}

TEST(CloudReachabilityTest, AListeningHostIsReachedAndAClosedPortIsNot) {
  LogCapture log;
  QTcpServer server;
  // Port 0 lets the system pick a free port, so the test does not collide with other programs.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  EXPECT_TRUE(TMyCloudHelper::checkInternetConnection("127.0.0.1", server.serverPort()));
  // Read before close(), because a server that no longer listens reports port 0.
  const quint16 closed = server.serverPort();
  server.close();
  EXPECT_FALSE(TMyCloudHelper::checkInternetConnection("127.0.0.1", closed));
  EXPECT_EQ(log.messages(), (QStringList{"Start Internet-Check", "Internet-Check: true",
                                         "Start Internet-Check", "Internet-Check: false"}));
}

}  // namespace
