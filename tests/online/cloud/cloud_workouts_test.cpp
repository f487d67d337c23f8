// Workouts in the cloud against the service's own handler on SQLite: the
// upload's chunks and request sizes, the update of an earlier upload, the
// listing of a key's newest uploads with their reassembled texts, the
// deletion in batches, and every failing step showing its message and
// giving the buttons back.

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "online/cloud/cloud_workouts.h"
#include "online/cloud/fake_table_backend.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// What the store received: "METHOD path" with the number of rows or IDs
// the request carried; a path can be made to fail once.
struct TWorkoutCalls {
  // Guards both the list and failPath. The backend may be called on a thread other than the
  // test's, so the test takes this lock as well when it sets or reads failPath.
  std::mutex lock;
  QStringList calls;
  QString failPath;  // "METHOD path" of the next call to fail
  QStringList all() {
    std::lock_guard guard(lock);
    return calls;
  }
  // The sizes of the calls to "METHOD path", in order.
  std::vector<int> sizes(const QString& call) {
    std::lock_guard guard(lock);
    // An entry reads like "POST /v1/tables/cloudExercises/rows 1": the first two words are
    // compared, the third is the size. This needs paths without blanks.
    std::vector<int> out;
    for (const QString& c : calls)
      if (c.section(' ', 0, 1) == call) out.push_back(c.section(' ', 2).toInt());
    return out;
  }
  void clear() {
    std::lock_guard guard(lock);
    calls.clear();
  }
};

// Stands between the helper and the fake store: it records each request, then fails it or passes
// it on. The helper makes its backends through a factory, so record and store are held by shared
// pointers that the test keeps too.
class TWorkoutBackend : public TTableBackend {
public:
  TWorkoutBackend(std::shared_ptr<TWorkoutCalls> calls, std::shared_ptr<TFakeTableControl> control)
      : calls_(std::move(calls)), inner_(std::move(control)) {}
  TTableAnswer send(const TTableCall& call) override {
    const QString name = QString::fromLatin1(call.method) + " " + call.path;
    // A request has its rows or its ids counted. One with neither counts 0, as a missing value
    // becomes an empty array.
    const int size = int(call.body.value(call.body.contains("rows") ? "rows" : "ids").toArray().size());
    {
      std::lock_guard guard(calls_->lock);
      calls_->calls << name + " " + QString::number(size);
      if (calls_->failPath == name) {
        // Clearing makes the failure happen once and tells the test that the call was reached. The
        // call is already recorded, but the store does not see it and stays unchanged.
        calls_->failPath.clear();
        return {500, {}, "boom"};
      }
    }
    return inner_.send(call);
  }

private:
  std::shared_ptr<TWorkoutCalls> calls_;
  TFakeTableBackend inner_;
};

const QString kContentRows = "POST /v1/tables/cloudExercisesContent/rows";
const QString kContentDelete = "POST /v1/tables/cloudExercisesContent/delete";
const QString kRowDelete = "POST /v1/tables/cloudExercises/delete";

class CloudWorkoutsTest : public ::testing::Test {
protected:
  CloudWorkoutsTest() {
    // The initialisers of calls and control have run before this body, and the factory takes
    // copies of the pointers. The helper's own errors go into the same list as those of the
    // workouts, so a test comparing errors sees both.
    helper = std::make_unique<TMyCloudHelper>(
        [c = calls, f = control] { return std::make_unique<TWorkoutBackend>(c, f); }, TCloudSettings{},
        TCloudHelperPorts{[this](const QString& text) { errors << text; }});
    handlers = std::make_unique<TStellarDSHandlers>(*helper);
    workouts = makeWorkouts();
  }

  std::unique_ptr<TCloudWorkouts> makeWorkouts() {
    // The ports write into members that the tests read. The clock returns the member now at each
    // call, so a test moves time by assigning to it. Calling this again imitates a new program run
    // on the same store.
    TCloudWorkoutPorts p;
    p.showError = [this](const QString& text) { errors << text; };
    p.stepBar = [this](int value, const QString& text) { steps << QString::number(value) + " " + text; };
    p.enableButtons = [this](bool on) { enabled = on; };
    p.setDownloadAllLabel = [this](const QString& text) { allLabel = text; };
    p.showCloudExercises = [this] { ++shown; };
    p.showNoCloudExercises = [this] { ++shownNone; };
    p.removeGridRow = [this](int row) { removedRow = row; };
    p.now = [this] { return now; };
    return std::make_unique<TCloudWorkouts>(*helper, *handlers, std::move(p));
  }

  bool idle() {
    // The end of the flow says nothing about success, as a failed one ends too; callers look at
    // the errors, the steps or the buttons.
    return TMainThread::waitFor([this] { return !helper->csStellarDS().flowRunning(); }, 120s);
  }

  TCloudUpload uploadOf(const QString& key, const QString& file, int workoutLength = 10) {
    TCloudUpload u;
    u.cloudKey = key;
    // The same Admin-Key for every upload made here lets a listing by that key find them together,
    // whatever their Cloud-Key.
    u.adminKey = "Admin1key";
    u.sptxFilename = file;
    u.originalFilename = "/data/" + file;
    u.author = "Ann";
    // The length decides the number of chunks: at 4000 characters each, 120 * 4000 gives 120.
    u.sptxStr = QString(workoutLength, 'w');
    return u;
  }

  void uploadAndWait(const TCloudUpload& u) {
    // Starting from false makes the later true a sign that the upload gave the buttons back. A
    // failed assertion leaves just this helper, and the calling test goes on.
    enabled = false;
    workouts->upload(u);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(enabled) << steps.join("\n").toStdString();
  }

  // The rows of a table for a filter, read outside the flows.
  std::vector<TCloudRow> rowsOf(const QString& table, const TCloudFilterList& filter) {
    std::vector<TCloudRow> rows;
    TCloudDataStore& ds = helper->csRiderDS();
    // The handler of the rider store is borrowed for one query. The temporary one refers to local
    // variables, so the saved one must be back before the function returns. After a timeout the
    // rows come back empty.
    const auto saved = ds.events.onQuery;
    bool done = false;
    ds.events.onQuery = [&](const TCloudResult& r) {
      rows = r.rows;
      done = true;
    };
    helper->callTable(ds, 0, table, [&ds, filter] { ds.query(filter); });
    EXPECT_TRUE(TMainThread::waitFor([&] { return done; }, 120s));
    ds.events.onQuery = saved;
    return rows;
  }

  std::shared_ptr<TWorkoutCalls> calls = std::make_shared<TWorkoutCalls>();
  std::shared_ptr<TFakeTableControl> control = std::make_shared<TFakeTableControl>();
  std::unique_ptr<TMyCloudHelper> helper;
  std::unique_ptr<TStellarDSHandlers> handlers;
  std::unique_ptr<TCloudWorkouts> workouts;
  QStringList errors, steps;
  QString allLabel;
  bool enabled = true;
  int shown = 0, shownNone = 0, removedRow = -1;
  QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
};

TEST(CloudWorkoutTexts, TheTextsAreCutInOrderWithOneRunningNumber) {
  TCloudExercise e;
  e.sptxStr = QString(8000, 'x');
  e.sptpStr = QString(10, 'p');
  e.dlstStr = QString(500, 'd');
  const auto chunks = TCloudWorkoutTexts::cutIntoChunks(e);
  ASSERT_EQ(chunks.size(), 4u);
  const QStringList types = {"0", "0", "1", "2"};
  // 8000 characters fill two chunks exactly, without an empty third, and the unset GPX text gives
  // none. contentType tells the texts apart, while contentOrder runs on from 0 to 3 across them.
  const int lengths[] = {4000, 4000, 10, 500};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chunks[size_t(i)].contentType, types[i]);
    EXPECT_EQ(chunks[size_t(i)].contentOrder, QString::number(i));
    EXPECT_EQ(chunks[size_t(i)].contentString.size(), lengths[i]);
  }
}

TEST(CloudWorkoutTexts, RoutesAreNormalisedButAnUnclosedExtensionStays) {
  const QString m = kCloudLineMarker;
  // Three changes are expected at once: double quotes in the XML declaration, the blank line gone
  // together with its marker, and the closed extensions element cut out. The second text lacks the
  // closing tag and must come back as it was.
  const QString gpx = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>" + m + "<gpx>" + m + "   " + m +
                      "<trk><extensions><x/></extensions><name>a</name></trk>" + m + "</gpx>";
  EXPECT_EQ(TCloudWorkoutTexts::normaliseGpx(gpx),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + m + "<gpx>" + m +
                "<trk><name>a</name></trk>" + m + "</gpx>");
  const QString open = "<gpx>" + m + "<extensions><x/>" + m + "</gpx>";
  EXPECT_EQ(TCloudWorkoutTexts::normaliseGpx(open), open);
}

TEST(CloudWorkoutTexts, KeysAndNamesFollowTheirRules) {
  // Abcdefgh1 has 9 characters and fails on length; abcdefghij has 10 but neither a capital nor a
  // digit. From the third case on the Cloud-Key is valid, so an error there must come from the
  // Admin-Key.
  struct TCase {
    QString cloud, admin;
    QString starts;  // the error's start; empty: accepted
  } cases[] = {
      {"Abcdefgh1", "Admin1Admin", "You have to input a Cloud-Key with minimum 10"},
      {"abcdefghij", "Admin1Admin", "Cloud-key isn´t matching the requirements: Minimum one lower case"},
      {"Club-Key 1", "adm1", "You have to input a Admin-Key with minimum 10"},
      {"Club-Key 1", "admin1admin", "Admin-key isn´t matching the requirements:"},
      {"Club-Key 1", "Admin;1Admin", "Admin-key isn´t matching the requirements:"},
      {"Club-Key (1)+:_", "Admin1Admin", ""},
  };
  for (const TCase& c : cases) {
    const QString error = TCloudWorkouts::checkUploadKeys(c.cloud, c.admin);
    if (c.starts.isEmpty()) EXPECT_TRUE(error.isEmpty()) << c.cloud.toStdString() << ": " << error.toStdString();
    else EXPECT_TRUE(error.startsWith(c.starts)) << c.cloud.toStdString() << ": " << error.toStdString();
  }
  for (const char* bad : {"../x.sptx", "a/b.sptx", "a\\b.sptx", "..", "", "C:x.sptx"})
    EXPECT_FALSE(TCloudWorkoutTexts::isBareFileName(bad)) << bad;
  EXPECT_TRUE(TCloudWorkoutTexts::isBareFileName("Hills 1.sptx"));
}

TEST_F(CloudWorkoutsTest, AnUploadWritesOneRowAndItsChunksInRequestsOfAHundred) {
  // 249 chunks of the workout and one of the playlist.
  TCloudUpload u = uploadOf("Club-Key 1", "big.sptx", 249 * 4000);
  u.sptpStr = "p";
  uploadAndWait(u);
  // 250 chunks go out as 100, 100 and 50: the playlist's one chunk shares the last request with
  // the workout's.
  EXPECT_EQ(calls->sizes(kContentRows), (std::vector<int>{100, 100, 50}));
  EXPECT_EQ(steps.last(), "100 Workout stored in Spindora-Cloud");
  EXPECT_TRUE(steps.contains("70 Upload in Spindora-Cloud (update, 70%)"));
  const auto rows = rowsOf("cloudExercises", {{"uploadDownloadKey", "Club-Key 1"}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("adminKey"), "Admin1key");
  EXPECT_EQ(rows[0].text("uploaded"), "2026-03-01 10:00");
  const auto chunks = rowsOf("cloudExercisesContent", {{"cloudExercisesID", QString::number(rows[0].id())}});
  ASSERT_EQ(chunks.size(), 250u);
  EXPECT_EQ(workouts->exerciseToInsert()->contentIds.split(',').size(), 250);
}

TEST_F(CloudWorkoutsTest, TheSameUploadTwiceUpdatesItsRowAndDeletesTheOldChunksInFifties) {
  const TCloudUpload u = uploadOf("Club-Key 1", "w.sptx", 120 * 4000);
  uploadAndWait(u);
  // Forgets the first upload's requests, so the sizes below belong to the second. The hour added
  // to the clock lets the time 11:00 show that the row was rewritten.
  calls->clear();
  now = now.addSecs(3600);
  uploadAndWait(u);
  EXPECT_EQ(calls->sizes(kContentDelete), (std::vector<int>{50, 50, 20}));
  EXPECT_EQ(calls->sizes(kContentRows), (std::vector<int>{100, 20}));
  // A row insert here would leave two rows for the same key and file. The 120 chunks counted
  // further down show that the old ones were replaced; new ones merely added would make 240.
  EXPECT_TRUE(calls->sizes("POST /v1/tables/cloudExercises/rows").empty());
  const auto rows = rowsOf("cloudExercises", {{"uploadDownloadKey", "Club-Key 1"}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text("uploaded"), "2026-03-01 11:00");
  EXPECT_EQ(rowsOf("cloudExercisesContent", {{"cloudExercisesID", QString::number(rows[0].id())}}).size(), 120u);
  EXPECT_FALSE(workouts->exerciseToInsertProcess());
}

TEST_F(CloudWorkoutsTest, AKeyWithBlanksAndSignsIsFoundAgainByANewRun) {
  // The blank, colon, plus and brackets have to pass unchanged through the look-up's filter. 5000
  // characters make two chunks, so the second run has something to replace.
  const TCloudUpload u = uploadOf("ab cd:(1)+", "w.sptx", 5000);
  uploadAndWait(u);
  // A new program run knows no row IDs: the look-up finds the upload.
  workouts = makeWorkouts();
  uploadAndWait(u);
  EXPECT_FALSE(workouts->exerciseToInsertProcess());
  EXPECT_EQ(rowsOf("cloudExercises", {{"uploadDownloadKey", "ab cd:(1)+"}}).size(), 1u);
  // Found by its row ID, the old chunks were looked up and replaced.
  EXPECT_TRUE(steps.contains("50 Upload in Spindora-Cloud (update, 50%)"));
}

TEST_F(CloudWorkoutsTest, ALookUpWithTwoRowsUpdatesTheLowest) {
  uploadAndWait(uploadOf("Club-Key 1", "w.sptx"));
  const QString first = workouts->exerciseToInsert()->id;
  // A second row of the same key and file, as an older program wrote it;
  // a new run knows neither.
  workouts = makeWorkouts();
  TCloudDataStore& ds = helper->csRiderDS();
  bool inserted = false;
  ds.events.onInsert = [&](const TCloudResult&) { inserted = true; };
  helper->callTable(ds, 0, "cloudExercises", [&ds] {
    ds.insert(TCloudValues().add("uploadDownloadKey", "Club-Key 1").add("sptxFilename", "w.sptx"));
  });
  ASSERT_TRUE(TMainThread::waitFor([&] { return inserted; }, 120s));
  // This upload has to settle on the first row. The duplicate is left in place, as the count of 2
  // shows.
  uploadAndWait(uploadOf("Club-Key 1", "w.sptx"));
  EXPECT_EQ(workouts->exerciseToInsert()->id, first);
  EXPECT_EQ(rowsOf("cloudExercises", {{"uploadDownloadKey", "Club-Key 1"}}).size(), 2u);
}

TEST_F(CloudWorkoutsTest, AListingOffersTheFiftyNewestWithTheirTexts) {
  for (int i = 0; i < 60; ++i) {
    // Upload times are stored to the minute, so a step of 60 seconds is the least that gives each
    // upload a time of its own to be sorted by.
    now = now.addSecs(60);
    TCloudUpload u = uploadOf("Club-Key 1", QString("w%1.sptx").arg(i, 2, 10, QChar('0')), i == 59 ? 8100 : 10);
    if (i == 59) {
      u.sptpStr = "playlist";
      u.dlstStr = "<x/>";
      u.gpxStr = "<gpx/>";
    }
    uploadAndWait(u);
  }
  workouts->list("Club-Key 1", "", false);
  ASSERT_TRUE(idle());
  ASSERT_EQ(shown, 1);
  const TCloudExerciseList& listed = workouts->exerciseList();
  ASSERT_EQ(listed.size(), 50u);
  EXPECT_EQ(listed.front()->sptxFilename, "w59.sptx");
  EXPECT_EQ(listed.back()->sptxFilename, "w10.sptx");
  const TCloudExercise& newest = *listed.front();
  EXPECT_EQ(newest.sptxStr, QString(8100, 'w'));
  EXPECT_EQ(newest.sptpStr, "playlist");
  EXPECT_EQ(newest.dlstStr, "<x/>");
  EXPECT_EQ(newest.gpxStr, "<gpx/>");
  // 8100 characters give chunks of 4000, 4000 and 100; with one each for sptpStr, dlstStr and
  // gpxStr that makes 6.
  EXPECT_EQ(newest.contentCount, 6);
  EXPECT_EQ(newest.author, "Ann");

  // The uploader's own list goes by the Admin-Key alone.
  workouts->list("", "Admin1key", true);
  ASSERT_TRUE(idle());
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(workouts->exerciseIsDownloadInfo());
  EXPECT_EQ(workouts->exerciseList().size(), 50u);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(CloudWorkoutsTest, AKeyWithoutUploadsShowsNone) {
  workouts->list("qab12", "", false);
  ASSERT_TRUE(idle());
  EXPECT_EQ(shownNone, 1);
  EXPECT_EQ(shown, 0);
}

TEST_F(CloudWorkoutsTest, ADeletionSendsTheChunksInFiftiesThenTheRow) {
  uploadAndWait(uploadOf("Club-Key 1", "w.sptx", 120 * 4000));
  workouts->list("", "Admin1key", true);
  ASSERT_TRUE(idle());
  ASSERT_EQ(workouts->exerciseList().size(), 1u);
  // Copied as a string, since the listed exercise is gone after the deletion and the ID is needed
  // once more.
  const QString id = workouts->exerciseList().front()->id;
  calls->clear();
  workouts->deleteCloudData(id, 0);
  ASSERT_TRUE(idle());
  EXPECT_EQ(calls->sizes(kContentDelete), (std::vector<int>{50, 50, 20}));
  EXPECT_EQ(calls->sizes(kRowDelete), std::vector<int>{1});
  EXPECT_EQ(removedRow, 0);
  EXPECT_TRUE(workouts->exerciseList().empty());
  EXPECT_TRUE(rowsOf("cloudExercises", {{"uploadDownloadKey", "Club-Key 1"}}).empty());
  // Nothing listed under that ID any more: nothing is sent.
  calls->clear();
  workouts->deleteCloudData(id, 0);
  EXPECT_TRUE(calls->all().isEmpty());
}

TEST_F(CloudWorkoutsTest, EveryFailingStepShowsItsMessageAndGivesTheButtonsBack) {
  // Listing and deletion report a failure through showError, an upload through the step bar
  // without an error. The upload cases use a file name not stored before, since a known one would
  // be updated and the row insert not sent.
  struct TCase {
    const char* name;
    QString failing;
    int action;  // 0 list, 1 upload of a new workout, 2 delete the listed one
    QString error;  // the error shown; empty: none
    QString step;   // the step bar's last text; empty: not checked
  } cases[] = {
      {"workout query", "POST /v1/tables/cloudExercises/query", 0,
       "Can´t connect to Spindora-Cloud (cloudExercises): boom", ""},
      {"content metadata", "GET /v1/tables/cloudExercisesContent", 0,
       "Can´t connect to Spindora-Cloud (cloudExercises): boom", ""},
      {"row insert", "POST /v1/tables/cloudExercises/rows", 1, "", "0 Can´t store new workout in Spindora-Cloud."},
      {"chunk insert", kContentRows, 1, "", "0 Can´t store new workout in Spindora-Cloud."},
      {"chunk delete", kContentDelete, 2,
       "Can´t delete old entries from Spindora-Cloud. (cloudExercisesContent): boom", ""},
      {"row delete", kRowDelete, 2, "Can´t delete old entries from Spindora-Cloud. (cloudExercises): boom", ""},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store each time; a connected helper with a listed upload.
    const QString key = QString("Club-Key %1").arg(++n);
    // The newest upload is listed first.
    now = now.addSecs(60);
    // The rounds share the store and the Admin-Key but not the Cloud-Key. The first listed upload
    // is this round's because the clock has moved on, and the delete cases rely on that.
    uploadAndWait(uploadOf(key, "w.sptx", 100));
    workouts->list("", "Admin1key", true);
    ASSERT_TRUE(idle());
    errors.clear();
    steps.clear();
    {
      std::lock_guard guard(calls->lock);
      // Armed after the preparation, which sends some of the same requests and would otherwise use
      // up the failure.
      calls->failPath = c.failing;
    }
    enabled = true;
    if (c.action == 0) workouts->list(key, "", false);
    if (c.action == 1) workouts->upload(uploadOf(key, QString("new%1.sptx").arg(n), 100));
    if (c.action == 2) workouts->deleteCloudData(workouts->exerciseList().front()->id, 0);
    ASSERT_TRUE(idle());
    {
      std::lock_guard guard(calls->lock);
      EXPECT_TRUE(calls->failPath.isEmpty()) << "the failing call was not sent";
    }
    EXPECT_TRUE(enabled);
    EXPECT_EQ(errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
    if (!c.step.isEmpty()) {
      // For an empty list value gives an empty string, so a missing step fails the comparison and
      // does not read out of range.
      EXPECT_EQ(steps.value(steps.size() - 1), c.step);
    }
  }
}

TEST_F(CloudWorkoutsTest, AStateWithoutStepsLogsAndEnds) {
  LogCapture log;
  TCloudDataStore& ds = helper->csStellarDS();
  // No step follows this state for this table, so the flow must log that and stop; if it kept
  // running, idle would time out. The cast state is the 10 in the logged line.
  helper->callTable(ds, int(TCSStellarDSTable::CHECK_UNIQUE_QCODE), "cloudExercises",
                    [&ds] { ds.query({{"uploadDownloadKey", "qab12"}}); });
  ASSERT_TRUE(idle());
  EXPECT_TRUE(log.messages().contains("csStellarDS: no step for state 10 (cloudExercises)"))
      << log.messages().join("\n").toStdString();
}

}  // namespace
