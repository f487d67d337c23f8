// The planned-workout downloads of the eleven platforms against the fake
// platforms: the list request of a range, the import of a clicked workout,
// the refusal rules with their bounded start-over, Today's Plan's zones and
// the background modes.

#include "fake_platforms.h"
#include "qt_print.h"

#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "online/platforms/planned_download.h"

#include <QUrlQuery>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using TFormat = TPlannedImportRequest::TFormat;

class PlannedDownloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(fake.port(), 0);
    endpoints = fake.endpoints();
    auto owned = std::make_unique<TRider>();
    owned->riderID = "r1";
    owned->name = "Anna";
    owned->typeStr = "Road";
    owned->email = "anna+bike@example.org";
    rider = riders.add(std::move(owned));
    ports.label = [this](const QString& text) { labels << text; };
    ports.showError = [this](const QString& text) { errors << text; };
    ports.showInformation = [this](const QString& text) { infos << text; };
    ports.signIn = [this](const QUrl& url, const QString&, const QString&, const TPlannedDownloadJob&) {
      signIns << url;
    };
    ports.queuePlatformLogin = [this](const QString& text, TRider*, qint64) { logins << text; };
    ports.saveConnections = [this] { ++saves; };
    ports.platformZones = [this](qint64 bit, const QString& body, const QString&, TRider*) {
      zones << QString::number(bit) + ":" + body.left(12);
    };
    ports.showPlatformList = [this](std::shared_ptr<const TTrainingPeaksExerciseList> list,
                                    const TPlannedDownloadJob&) { shown = std::move(list); };
    ports.importPlanned = [this](const TPlannedImportRequest& request, const TPlannedDownloadJob& job) {
      imports.push_back(request);
      importJobs.push_back(job);
      return importResult;
    };
  }

  const TDownloadDescriptor& platform(qint64 bit) {
    const TDownloadDescriptor* d = TPlannedPlatformDownload::descriptorOf(bit);
    EXPECT_NE(d, nullptr) << bit;
    return *d;
  }

  // A rider holding a valid bearer and refresh token (and the ids some
  // platforms keep) for the platform.
  void signedIn(const TDownloadDescriptor& d) {
    const QString bearer = "bearer-" + QString(d.config);
    riders.setPlatformBearer(d.platform, bearer, 3600, 0, rider);
    fake.acceptBearer(bearer);
    riders.setPlatformRefreshToken(d.platform, "refresh-known", rider);
    fake.acceptRefreshToken("refresh-known");
    if (d.platform == TPlatform::Intervals) riders.setIntervalsAthletToken(TFakePlatforms::kIntervalsAthlete, rider);
  }

  TPlannedDownloadJob job(qint64 bit, int mode, int rangeItem = 7, const QString& id = {}) {
    TPlannedDownloadJob j;
    j.platform = bit;
    j.rider = rider;
    j.riderName = rider->name;
    j.riderID = rider->riderID;
    j.riderType = rider->typeStr;
    j.email = rider->email;
    j.readZones = true;
    j.bike = true;
    j.workoutId = id;
    j.mode = mode;
    j.state = "st1";
    j.first = QDate(2025, 3, 3);
    j.rangeItem = rangeItem;
    j.now = TDateTimeUtils::encodeDateTime(2025, 3, 4, 12, 0, 0, 0);
    return j;
  }

  void run(qint64 bit, const TPlannedDownloadJob& j) {
    TPlannedPlatformDownload download(platform(bit), endpoints, riders, ports);
    download.run(j);
  }

  QList<TFakeRequest> dataRequests() {
    QList<TFakeRequest> found;
    for (const TFakeRequest& r : fake.requests())
      if (!r.path.contains("token")) found << r;
    return found;
  }

  TFakePlatforms fake;
  TPlatformEndpoints endpoints;
  TRiderList riders;
  TRider* rider = nullptr;
  TPlannedDownloadPorts ports;
  QStringList labels, errors, infos, logins, zones;
  QList<QUrl> signIns;
  int saves = 0;
  int importResult = 0;
  std::shared_ptr<const TTrainingPeaksExerciseList> shown;
  std::vector<TPlannedImportRequest> imports;
  std::vector<TPlannedDownloadJob> importJobs;
};

// ---- the list of a range -------------------------------------------------------------------------

TEST_F(PlannedDownloadTest, ListRequestOfEachPlatformForOneAndEightDays) {
  struct TCase {
    qint64 bit;
    int rangeItem;
    QString path;   // of the list request
    QString query;  // as sent (or the search body's range for Today's Plan)
    QString label;
    QDate first = QDate(2025, 3, 3);
  };
  const QString base = "/pf/";
  const QString fromMs = QString::number(QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
  const QString to7 = QString::number(QDateTime(QDate(2025, 3, 10), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch());
  const QString to0 = QString::number(QDateTime(QDate(2025, 3, 3), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch());
  const TCase cases[] = {
      {0x20, 7, "todaysplan/rest/users/activities/search/0/99", "\"fromTs\":" + fromMs + ",\"toTs\":" + to7,
       "Checked Today`s Plan for workouts: 2 entries found (03.03.2025-10.03.2025)"},
      {0x20, 0, "todaysplan/rest/users/activities/search/0/99", "\"fromTs\":" + fromMs + ",\"toTs\":" + to0,
       "Checked Today`s Plan for workouts: 2 entries found (03.03.2025)"},
      {0x40, 7, "tredict/api/oauth/v2/plannedTrainingList/upKEY456",
       "startDate=2025-03-03T00:00:00.000Z&endDate=2025-03-10T23:59:59.999Z&sportType=cycling",
       "Checked Tredict for workouts: 2 entries found (03.03.2025-10.03.2025)"},
      {0x40, 0, "tredict/api/oauth/v2/plannedTrainingList/upKEY456",
       "startDate=2025-03-03T00:00:00.000Z&endDate=2025-03-03T23:59:59.999Z&sportType=cycling",
       "Checked Tredict for workouts: 2 entries found (03.03.2025)"},
      {0x80, 7, "intervals/api/v1/athlete/i4711/events",
       "oldest=2025-03-03T00:00:00&newest=2025-03-10T23:59:59&resolve=true",
       "Checked Intervals for workouts: 2 entries found (03.03.2025-10.03.2025)"},
      {0x80, 0, "intervals/api/v1/athlete/i4711/events",
       "oldest=2025-03-03T00:00:00&newest=2025-03-03T23:59:59&resolve=true",
       "Checked Intervals for workouts: 2 entries found (03.03.2025)"},
      {0x200, 7, "speedville/api/ExternalClient/calendar", "from=2025-03-03&until=2025-03-10&withSteps=false",
       "Checked SpeedVille for workouts: 1 entries found (03.03.2025-10.03.2025)"},
      {0x800, 0, "pushinglimits/api/oauth/get_zwo_files", "start=2025-03-03&end=2025-03-03",
       "Checked Pushing-Limits for workouts: 2 entries found (03.03.2025)"},
      {0x1000, 7, "2peak/v3/activities/spindora", "startDate=2025-03-03T00:00:00Z&endDate=2025-03-10T23:59:59Z",
       "Checked 2Peak for workouts: 2 entries found (03.03.2025-10.03.2025)"},
      {0x1000, 0, "2peak/v3/activities/spindora", "startDate=2025-03-03T00:00:00Z&endDate=2025-03-03T23:59:59Z",
       "Checked 2Peak for workouts: 2 entries found (03.03.2025)"},
      {0x4000, 7, "finalsurge/API/v1/UpcomingWorkouts", "NumDays=7&NumWorkouts=21",
       "Checked Final Surge for workouts: 2 entries found", QDate::currentDate()},
      {0x8000, 7, "trainerday/api/v1/calendar", "startDate=2025-03-03&endDate=2025-03-10",
       "Checked TrainerDay for workouts: 2 entries found (03.03.2025-10.03.2025)"},
      {0x10000, 0, "athletica/api/v1/athletes/57/sessions/zwoExport", "start_date=2025-03-03&end_date=2025-03-03",
       "Checked Athletica for workouts: 2 entries found (03.03.2025)"},
      {0x80000, 7, "humango/workouts",
       "sport=CYCLING&start_date=2025-03-03T00:00:00&end_date=2025-03-10T23:59:59&format=humango",
       "Checked Humango for workouts: 2 entries found (03.03.2025-10.03.2025)"},
      {0x100000, 7, "xert/oauth/workouts", "", "Checked Xert for workouts: 2 entries found"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.path + " " + QString::number(c.rangeItem)).toStdString());
    fake.clearRequests();
    labels.clear();
    shown.reset();
    signedIn(platform(c.bit));
    TPlannedDownloadJob j = job(c.bit, 1, c.rangeItem);
    j.first = c.first;
    run(c.bit, j);
    const QList<TFakeRequest> sent = fake.requestsTo(base + c.path);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].contractError, "");
    if (c.bit == 0x20) {
      EXPECT_EQ(sent[0].method, "POST");
      EXPECT_TRUE(sent[0].body.contains(c.query.toUtf8())) << sent[0].body.toStdString();
      EXPECT_EQ(sent[0].headers.value("api-key"), TFakePlatforms::kClientId.toUtf8());
    } else {
      EXPECT_EQ(sent[0].query, c.query);
    }
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.last(), c.label);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
  }
}

// Every data request of a listing has the common 180 s time-out, except
// Humango's list, which waits as long as the download client does.
TEST_F(PlannedDownloadTest, DataRequestsWaitTheirPlatformsResponseTime) {
  struct TCase {
    qint64 bit;
    QString longPath;  // the request that waits the download client's time; empty: none
  };
  const TCase cases[] = {
      {0x20, {}},    {0x40, {}},     {0x80, {}},    {0x200, {}},
      {0x800, {}},   {0x1000, {}},   {0x4000, {}},  {0x8000, {}},
      {0x10000, {}}, {0x80000, "/workouts"},        {0x100000, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::number(c.bit, 16).toStdString());
    QList<TPlatformRequest> sent;
    ports.transport = [&sent](const TPlatformRequest& request) {
      sent << request;
      return TPlatformHttp().send(request);
    };
    shown.reset();
    signedIn(platform(c.bit));
    run(c.bit, job(c.bit, 1));
    ASSERT_TRUE(shown);
    ASSERT_FALSE(sent.isEmpty());
    for (const TPlatformRequest& r : sent) {
      const QString path = r.url.path();
      SCOPED_TRACE(path.toStdString());
      const bool isLong = !c.longPath.isEmpty() && path.endsWith(c.longPath);
      EXPECT_EQ(r.timeoutMs, isLong ? 18'000'000 : 180'000);
    }
    if (!c.longPath.isEmpty()) {
      EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                              [&c](const TPlatformRequest& r) { return r.url.path().endsWith(c.longPath); }));
    }
  }
}

TEST_F(PlannedDownloadTest, SportDecidesTheListOfRunnersAndRowers) {
  struct TCase {
    QString type;
    qint64 bit;
    QString path, query;
  };
  const TCase cases[] = {
      {"Run", 0x80000, "/pf/humango/workouts",
       "sport=RUNNING&start_date=2025-03-03T00:00:00&end_date=2025-03-10T23:59:59&format=humango"},
      {"Rower", 0x80000, "/pf/humango/workouts", "start_date=2025-03-03T00:00:00&end_date=2025-03-10T23:59:59&format=humango"},
      {"RUN", 0x800, "/pf/pushinglimits/api/oauth//get_running_zwo_files", "start=2025-03-03&end=2025-03-10"},
      {"run", 0x40, "/pf/tredict/api/oauth/v2/plannedTrainingList/upKEY456",
       "startDate=2025-03-03T00:00:00.000Z&endDate=2025-03-10T23:59:59.999Z&sportType=running"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.type + " " + c.path).toStdString());
    fake.clearRequests();
    rider->typeStr = c.type;
    signedIn(platform(c.bit));
    TPlannedDownloadJob j = job(c.bit, 1);
    j.bike = false;
    j.readZones = c.type.toLower() != "rower" ? true : true;
    run(c.bit, j);
    const QList<TFakeRequest> sent = fake.requestsTo(c.path);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].query, c.query);
  }
}

// ---- the import of a clicked workout -----------------------------------------------------------------

TEST_F(PlannedDownloadTest, ClickedWorkoutImportsItsOwnText) {
  struct TCase {
    qint64 bit;
    int record;  // of the listed records
    TFormat format;
    QString contains;  // in the imported text
    QString file;      // the file name the import gets
    QString prefix;
  };
  const TCase cases[] = {
      {0x40, 0, TFormat::garminJson, "TR Sweet Spot", "TredictImport_tr2.sptx", ""},
      {0x200, 0, TFormat::zwoLines, "<name>Fake Tempo</name>", "", "SV "},
      {0x800, 1, TFormat::zwoText, "PU Two", "", "PU "},
      // Two workouts of a day share their id: each imports its own.
      {0x1000, 0, TFormat::garminJson, "2P One", "2PeakImport_2025-03-03.sptx", ""},
      {0x1000, 1, TFormat::garminJson, "2P Two", "2PeakImport_2025-03-03.sptx", ""},
      {0x8000, 1, TFormat::trainerDayJson, "[10,90,null]", "TrainerDay_2025-03-03-TD-Ramps.sptx", ""},
      {0x10000, 1, TFormat::zwoText, "AT Two", "", "AT "},
      {0x80000, 1, TFormat::humangoJson, "\"low\":200", "Humango_10.sptx", ""},
      {0x4000, 0, TFormat::finalSurgeJson, "FS Over-Unders", "FinalSurge_k1.sptx", ""},
      {0x100000, 0, TFormat::xertJson, "Xert Climb", "Xert_climb-1.sptx", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((QString(platform(c.bit).config) + " " + QString::number(c.record)).toStdString());
    imports.clear();
    shown.reset();
    signedIn(platform(c.bit));
    TPlannedDownloadJob list = job(c.bit, 1);
    if (c.bit == 0x4000) list.first = QDate::currentDate();  // its list is the coming week's
    run(c.bit, list);
    ASSERT_TRUE(shown);
    ASSERT_GT(shown->count(), c.record);
    TPlannedDownloadJob click = job(c.bit, 0, 7, shown->at(c.record).id);
    click.workoutText = shown->at(c.record).zwo;
    run(c.bit, click);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].format, c.format);
    EXPECT_TRUE(imports[0].text.contains(c.contains)) << imports[0].text.toStdString();
    EXPECT_EQ(imports[0].fileName, c.file);
    EXPECT_EQ(imports[0].prefix, c.prefix);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
  }
}

TEST_F(PlannedDownloadTest, TodaysPlanWorkoutIsCleanedAndAnEmptyOneOnlyTold) {
  signedIn(platform(0x20));
  run(0x20, job(0x20, 0, 7, "501"));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(fake.requestsTo("/pf/todaysplan/rest/workouts/download/power/zwo/501").size(), 1);
  // The description's break became ", ", every other break is gone.
  EXPECT_TRUE(imports[0].text.contains("<description>line one, line two</description>"));
  EXPECT_FALSE(imports[0].text.contains('\n'));
  EXPECT_EQ(imports[0].prefix, "TD ");

  imports.clear();
  fake.setPlannedAnswer("todaysplanWorkout", 200, "<workout_file><workout/></workout_file>");
  for (int mode : {0, 1, 2}) run(0x20, job(0x20, mode, 7, "501"));
  EXPECT_TRUE(imports.empty());
  EXPECT_EQ(infos, QStringList{"Today`s Plan-Workout has no structure to import"});
}

TEST_F(PlannedDownloadTest, IntervalsZwoRejectedComesAgainAsJson) {
  signedIn(platform(0x80));
  importResult = -1;
  ports.importPlanned = [this](const TPlannedImportRequest& request, const TPlannedDownloadJob&) {
    imports.push_back(request);
    return request.format == TFormat::zwoLines ? -1 : 0;
  };
  run(0x80, job(0x80, 0, 7, "77/download.zwo"));
  ASSERT_EQ(imports.size(), 2u);
  EXPECT_EQ(imports[0].format, TFormat::zwoLines);
  EXPECT_FALSE(imports[0].showMessages);
  EXPECT_EQ(imports[1].format, TFormat::intervalsJson);
  EXPECT_EQ(fake.requestsTo("/pf/intervals/api/v1/athlete/i4711/events/77/download.json").size(), 1);
  EXPECT_TRUE(infos.isEmpty());

  // A JSON id is imported at once, without a retry.
  imports.clear();
  fake.clearRequests();
  run(0x80, job(0x80, 0, 7, "78/download.json"));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].format, TFormat::intervalsJson);
  EXPECT_EQ(imports[0].prefix, "IT");
  EXPECT_EQ(dataRequests().size(), 1);
}

TEST_F(PlannedDownloadTest, FinalSurgeFollowsOnlyItsOwnLinks) {
  signedIn(platform(0x4000));
  importResult = -1;  // nothing in the library
  const QString own = fake.base() + "/pf/finalsurge/API/v1/workout?format=json&id=k1";
  const QString foreign = "http://127.0.0.2:1/API/v1/workout?format=json&id=k1";
  struct TCase {
    QString id;
    int requests;
    TFormat format;
    QString file;
    QStringList infos;  // the importer reports its own failures
  };
  const QStringList none{"Final Surge-Workout has no structure to import"};
  const TCase cases[] = {
      {own, 1, TFormat::finalSurgeJson, "FinalSurge_k1.sptx", {}},
      {foreign, 0, TFormat::libraryFile, "FinalSurge_http---127-0-0-2-1-API-v1-workout-format-json-id-k1.sptx", none},
      {"k2", 0, TFormat::libraryFile, "FinalSurge_k2.sptx", none},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.id).toStdString());
    fake.clearRequests();
    imports.clear();
    infos.clear();
    run(0x4000, job(0x4000, 0, 7, c.id));
    EXPECT_EQ(dataRequests().size(), c.requests);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].format, c.format);
    EXPECT_EQ(imports[0].fileName, c.file);
    // Nothing in the library: only the information.
    EXPECT_EQ(infos, c.infos);
  }
  imports.clear();
  infos.clear();
  run(0x4000, job(0x4000, 0, 7, "null"));
  EXPECT_TRUE(imports.empty());
  EXPECT_EQ(infos, QStringList{"Final Surge-Workout has no structure to import"});
}

TEST_F(PlannedDownloadTest, XertWorkoutWithoutStepsHasNoStructure) {
  signedIn(platform(0x100000));
  fake.setPlannedAnswer("xertWorkout", 200, R"({"success":true,"workout":{"name":"Empty"}})");
  run(0x100000, job(0x100000, 0, 7, "climb-1"));
  EXPECT_TRUE(imports.empty());
  EXPECT_EQ(infos, QStringList{"Xert-Workout has no structure to import"});
}

TEST_F(PlannedDownloadTest, XertWorkoutOfTheDayIsTheRecommendedOne) {
  signedIn(platform(0x100000));
  // The zones answer names the workout of the day (the port reads it).
  ports.platformZones = [](qint64, const QString&, const QString&, TRider* r) {
    TRiderGuard guard(TRiderLock::mutex());
    r->workoutOfTheDayID = "flat-2";
  };
  run(0x100000, job(0x100000, 2));
  EXPECT_EQ(fake.requestsTo("/pf/xert/oauth/workouts").size(), 0);
  EXPECT_EQ(fake.requestsTo("/pf/xert/oauth/workout/flat-2").size(), 1);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(importJobs[0].mode, 2);
}

// ---- refusals ------------------------------------------------------------------------------------------

TEST_F(PlannedDownloadTest, RefusalClearsItsTokenAndStartsOverOnce) {
  struct TCase {
    qint64 bit;
    QString endpoint;
    TFakeScenario refusal;
    bool bearerCleared, refreshCleared;
    int listRequests;  // the same refusal forever: one start-over at most
  };
  const TCase cases[] = {
      {0x20, "todaysplanList", TFakeScenario::unauthorized401, true, true, 1},
      {0x40, "tredictList", TFakeScenario::forbidden403, true, false, 2},
      {0x40, "tredictList", TFakeScenario::unauthorized401, true, true, 1},
      {0x80, "intervalsList", TFakeScenario::unauthorized401, true, false, 1},
      {0x80, "intervalsList", TFakeScenario::forbidden403, true, false, 1},
      {0x200, "speedvilleList", TFakeScenario::forbidden403, true, true, 1},
      {0x1000, "2peakList", TFakeScenario::forbidden403, true, false, 2},
      {0x1000, "2peakList", TFakeScenario::unauthorized401, true, true, 1},
      {0x4000, "finalsurgeList", TFakeScenario::forbidden403, true, false, 1},
      {0x8000, "trainerdayList", TFakeScenario::unauthorized401, true, true, 1},
      {0x10000, "athleticaList", TFakeScenario::forbidden403, true, false, 2},
      {0x80000, "humangoList", TFakeScenario::forbidden403, true, false, 2},
      {0x100000, "xertList", TFakeScenario::forbidden403, true, false, 2},
  };
  for (const TCase& c : cases) {
    const TDownloadDescriptor& d = platform(c.bit);
    SCOPED_TRACE((c.endpoint + " " + QString::number(int(c.refusal))).toStdString());
    fake.clearRequests();
    labels.clear();
    signIns.clear();
    signedIn(d);
    fake.setScenario(c.endpoint, c.refusal, 50);
    run(c.bit, job(c.bit, 0));
    int lists = 0;
    for (const TFakeRequest& r : dataRequests()) lists += r.status == (c.refusal == TFakeScenario::forbidden403 ? 403 : 401);
    EXPECT_EQ(lists, c.listRequests);
    EXPECT_TRUE(labels.contains("New authorization necessary."));
    TRiderGuard guard(TRiderLock::mutex());
    if (c.refreshCleared) {
      EXPECT_TRUE(rider->refreshToken(d.platform).isEmpty());
      EXPECT_EQ(signIns.size(), 1);  // the start-over signs in
    } else if (d.platform != TPlatform::Intervals) {
      // A refused bearer only: the refresh token fetched a new one.
      EXPECT_FALSE(rider->refreshToken(d.platform).isEmpty());
      // Final Surge has no refresh: its bearer is its login.
      EXPECT_EQ(signIns.isEmpty(), d.platform != TPlatform::FinalSurge);
    }
    if (c.bearerCleared) {
      EXPECT_NE(rider->getPlatformBearer(d.platform), "bearer-" + QString(d.config));
    }
    fake.setScenario(c.endpoint, TFakeScenario::ok, 0);
  }
}

// A code that the platform refuses, or a token request that gets no answer:
// mode 0 always shows it, modes 1 and 4 where the platform's rule says so.
TEST_F(PlannedDownloadTest, FailedCodeExchangeIsShownInTheModesOfThePlatform) {
  struct TCase {
    qint64 bit;
    bool unanswered;  // the token host can't be reached (else: the code is refused)
    bool shownOutsideMode0;
  };
  const TCase cases[] = {
      {0x20, false, true},   {0x40, false, false},   {0x40, true, true},    {0x80, true, false},
      {0x200, true, false},  {0x800, true, true},    {0x1000, false, true}, {0x4000, false, true},
      {0x8000, false, true}, {0x100000, false, true}, {0x100000, true, true},
  };
  const TPlatformEndpoints reachable = endpoints;
  for (const TCase& c : cases) {
    const TDownloadDescriptor& d = platform(c.bit);
    endpoints = reachable;
    if (c.unanswered) {
      TPlatformHosts& hosts = endpoints.platforms[QString(d.config)];
      hosts.auth = hosts.api = hosts.web = "http://127.0.0.1:1";
    }
    for (int mode : {0, 1, 4}) {
      SCOPED_TRACE((QString(d.config) + (c.unanswered ? " unanswered" : " refused") + " mode " +
                    QString::number(mode)).toStdString());
      errors.clear();
      TPlannedDownloadJob j = job(c.bit, mode);
      j.code = "code-nobody-issued";
      run(c.bit, j);
      EXPECT_EQ(!errors.isEmpty(), mode == 0 || c.shownOutsideMode0) << errors.join(" | ").toStdString();
    }
  }
  endpoints = reachable;
}

TEST_F(PlannedDownloadTest, BackgroundRefusalDoesNotStartOver) {
  signedIn(platform(0x40));
  fake.setScenario("tredictList", TFakeScenario::forbidden403, 50);
  run(0x40, job(0x40, 2));
  EXPECT_EQ(fake.requestsTo("/pf/tredict/api/oauth/v2/plannedTrainingList/").size(), 1);
  EXPECT_TRUE(labels.isEmpty());
  EXPECT_TRUE(infos.isEmpty() && errors.isEmpty());
}

// ---- background modes ----------------------------------------------------------------------------------

TEST_F(PlannedDownloadTest, BackgroundWithoutLoginQueuesTheQuestionOnce) {
  for (int i = 0; i < 2; ++i) run(0x10000, job(0x10000, 2));
  EXPECT_EQ(logins, QStringList{"Anna: You need to login once for Athletica .|Should we do this now?"});
  EXPECT_TRUE(signIns.isEmpty());
  // After "Yes" (mode 4) the browser opens.
  run(0x10000, job(0x10000, 4));
  EXPECT_EQ(signIns.size(), 1);
}

TEST_F(PlannedDownloadTest, BackgroundPicksTheWorkoutOfTheDayWithItsOwnText) {
  signedIn(platform(0x800));
  run(0x800, job(0x800, 2, 7));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(importJobs[0].mode, 2);
  EXPECT_TRUE(imports[0].text.contains("PU One"));
  EXPECT_TRUE(labels.isEmpty());
}

TEST_F(PlannedDownloadTest, ServerIdsBecomeSafeFileNames) {
  EXPECT_EQ(TPlannedPlatformDownload::safeFileName("Xert_", "../../x", ".sptx"), "Xert_------x.sptx");
  EXPECT_EQ(TPlannedPlatformDownload::safeFileName("2PeakImport_", "2025-03-03T10:00", ".sptx"),
            "2PeakImport_2025-03-03T10-00.sptx");
  signedIn(platform(0x100000));
  run(0x100000, job(0x100000, 0, 7, "../../x"));
  // The hostile path goes encoded in the address, the file stays a plain name.
  const QList<TFakeRequest> sent = fake.requestsTo("/pf/xert/oauth/workout/");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].path, "/pf/xert/oauth/workout/..%2F..%2Fx");
}

// ---- zones -------------------------------------------------------------------------------------------------

TEST(TodaysPlanZones, AnchorsAndHeartRateFactor) {
  const QString answer =
      R"([{"type":"pwr","name":"old","zones":[]},{"threshold":250,"x":1,"type":"pwr","zones":[)"
      R"({"min":0,"max":55.4,"name":"Recovery"},{"min":56,"max":75,"name":"Endurance"}]},)"
      R"({"threshold":171,"type":"bpm","zones":[{"min":0,"max":80,"name":"HR1"},{"min":81,"max":100,"name":"HR2"}]}])";
  struct TCase {
    int maxBpm;
    int hr1Max;
  };
  for (const TCase& c : {TCase{190, 72}, TCase{0, 70}}) {
    TRiderZoneList pwr, bpm;
    ASSERT_TRUE(TPlannedPlatformDownload::readTodaysPlanZones(answer, c.maxBpm, pwr, bpm));
    ASSERT_EQ(pwr.count(), 2);
    EXPECT_EQ(pwr[0]->name, "Recovery");
    EXPECT_EQ(pwr[0]->max, 55);
    EXPECT_EQ(pwr[1]->min, 56);
    ASSERT_EQ(bpm.count(), 2);
    EXPECT_EQ(bpm[0]->max, c.hr1Max);  // 80 x 171/190 = 72; unknown maximum: x 0.88
  }
  TRiderZoneList pwr, bpm;
  EXPECT_THROW(TPlannedPlatformDownload::readTodaysPlanZones(
                   R"([{"type":"pwr","threshold":1,"zones":[{"min":x,"max":2}]}])", 190, pwr, bpm),
               std::runtime_error);
}

TEST_F(PlannedDownloadTest, ZonePlatformsHandOverOnceAndTheListStillRuns) {
  const qint64 bits[] = {0x20, 0x40, 0x80, 0x1000, 0x10000, 0x100000};
  for (qint64 bit : bits) {
    SCOPED_TRACE(bit);
    zones.clear();
    shown.reset();
    signedIn(platform(bit));
    run(bit, job(bit, 1));
    ASSERT_EQ(zones.size(), 1);
    EXPECT_TRUE(zones[0].startsWith(QString::number(bit) + ":"));
    EXPECT_TRUE(shown);
  }
  // An unreadable zones answer still reaches the list.
  zones.clear();
  shown.reset();
  fake.setPlannedAnswer("todaysplanZones", 200, "garbage");
  run(0x20, job(0x20, 1));
  EXPECT_EQ(zones.size(), 1);
  EXPECT_TRUE(shown);
}

}  // namespace
