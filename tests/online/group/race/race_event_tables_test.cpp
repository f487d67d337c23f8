/*
 * Drives TRaceEventTables against an embedded store and checks what reaches the dialog, the error
 * port, the log and the stored rows. A call on the tables is answered later, so the tests wait
 * with answered() for the dialog or with idle() for the running flow to end before they look at
 * results. Failure tests hand a made-up TCloudResult straight to the helper's callbacks and can
 * check at once. The RaceEventModel tests need neither store nor tables.
 */
#include "race_event_fixture.h"

#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

class RaceEventTablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    eventID = rig.import(raceFixtureJson());
    ASSERT_GT(eventID, 0) << qPrintable(rig.lastError);
    helper = rig.helper();
    TRaceEventTablesPorts ports;
    ports.showError = [this](const QString& t) { errors << t; };
    // A fixed clock makes the refresh stamp predictable: 2024-12-01 09:15:42.
    ports.now = [] { return QDateTime(QDate(2024, 12, 1), QTime(9, 15, 42)); };
    // Reads the member at the time of the call, so a test can fill pending after SetUp.
    ports.pendingResults = [this] { return pending; };
    ports.clearPendingResults = [this] { ++cleared; };
    tables = std::make_unique<TRaceEventTables>(*helper, ports);
    tables->setDialog(&dialog);
  }

  // Waits for the dialog's next answer.
  bool answered() {
    // Starts from the count at the end of the last wait, not from the present one, so an answer
    // that came in before this call still counts. With 3 seen and 4 recorded it returns without a
    // further answer. Afterwards everything recorded so far counts as seen, so two answers
    // arriving together are used up by one call.
    const int before = dialogAnswersSeen;
    const bool ok = TRaceStoreRig::serve([this, before] { return dialog.answers > before; });
    dialogAnswersSeen = dialog.answers;
    return ok;
  }
  bool open(qint64 id, bool fromRefresh = false) {
    // The id and the event go into the dialog before the wait, so eventID() and raceEvent() can
    // hand them out while the answers come in.
    dialog.id = id;
    dialog.event = tables->openCloudRaceEvent(QString::number(id), -1, fromRefresh);
    return answered();
  }
  // For calls that give the dialog no answer to wait for, such as resetNextRaceID and
  // writeAthleteResults.
  bool idle() {
    return TRaceStoreRig::serve([this] { return !helper->csEventTables().flowRunning(); });
  }
  // Reads the store through an engine of its own, so it shows what was written and not what the
  // loaded event holds.
  QJsonArray exportedAthletes() { return rig.exported(eventID)["events"][0]["athletes"].toArray(); }

  LogCapture log;
  // Members are destroyed in reverse order: the tables go before the helper they were built on,
  // and the helper before the rig that holds the store file. Keep this order when adding members.
  TRaceStoreRig rig;
  qint64 eventID = 0;
  std::unique_ptr<TMyCloudHelper> helper;
  std::unique_ptr<TRaceEventTables> tables;
  TRecordingRaceDialog dialog;
  int dialogAnswersSeen = 0;
  QStringList errors;
  std::vector<TPendingAthleteResult> pending;
  int cleared = 0;
};

TEST_F(RaceEventTablesTest, PassCodeSearchListsEveryMatchingEvent) {
  // A search without a match still answers, with a list that is present but empty.
  tables->getCloudRaceEvents("nothing like it");
  ASSERT_TRUE(answered());
  ASSERT_TRUE(dialog.lines.has_value());
  EXPECT_TRUE(dialog.lines->isEmpty());

  tables->getCloudRaceEvents("Tour 24!");
  ASSERT_TRUE(answered());
  ASSERT_TRUE(dialog.lines.has_value());
  // The fields are joined by bars: for id 1 the line reads 1|Winter Cup|2024-12-01|2.
  EXPECT_EQ(*dialog.lines, QStringList{QString::number(eventID) + "|Winter Cup|2024-12-01|2"});

  // A pass code need not be unique: the second import succeeds with the same one, and the search
  // then lists both events.
  const qint64 second = rig.import(raceFixtureJson("Tour 24!"));
  ASSERT_GT(second, 0);
  tables->getCloudRaceEvents("Tour 24!");
  ASSERT_TRUE(answered());
  ASSERT_TRUE(dialog.lines.has_value());
  EXPECT_EQ(dialog.lines->size(), 2);
}

TEST_F(RaceEventTablesTest, LoadsEventWithCategoriesRunsAndAthletes) {
  ASSERT_TRUE(open(eventID));
  ASSERT_TRUE(dialog.opened) << qPrintable(dialog.errorDetail);
  const TRaceEvent& e = *dialog.event;
  EXPECT_EQ(e.id, eventID);
  EXPECT_EQ(e.eventName, "Winter Cup");
  EXPECT_EQ(e.maxLanes, 2);
  ASSERT_EQ(e.raceCategoryList.size(), 2u);
  ASSERT_EQ(e.raceRunList.size(), 3u);
  ASSERT_EQ(e.raceAthleteList.size(), 6u);
  // The six athletes are spread evenly, two to each of the three runs.
  for (const auto& run : e.raceRunList) EXPECT_EQ(run->athleteCount, 2) << qPrintable(run->raceID);
  EXPECT_EQ(e.raceRunList[1]->raceCode, "k2345");
  EXPECT_EQ(e.raceRunList[2]->categoryID, 0);
  // Athletes of the mixed final show their category; the others do not.
  for (const auto& a : e.raceAthleteList) {
    if (a->runID == e.raceRunList[2]->id) {
      // For Eva the expected text is "Eva Rider", a line break and "(Women)".
      EXPECT_EQ(a->getGridDisplayName(), a->firstName + " Rider\n(" + (a->firstName == "Eva" ? "Women" : "Men") + ")");
    } else {
      EXPECT_TRUE(a->displayCategoryStr.isEmpty());
      EXPECT_EQ(a->getGridDisplayName(), a->firstName + " Rider");
    }
  }
  // Run r1 has athletes in lanes 1 and 2, so lane 3 is not found.
  EXPECT_TRUE(e.runHasLane(e.raceRunList[0]->id, 2));
  EXPECT_FALSE(e.runHasLane(e.raceRunList[0]->id, 3));
  EXPECT_TRUE(log.messages().contains("Read 6 athletes"));
  // Once loading is done, the helper rests on the prepared next-run query, ready for polling.
  EXPECT_EQ(helper->curEventTable(), TCSEventTable::QUERY_NEXT_RACE_PREPARED);
}

TEST_F(RaceEventTablesTest, EventWithoutAthletesStillLoads) {
  // The pass code differs from the fixture's default, and the file has no athletes key at all.
  // Zero athlete rows must count as a finished load, unlike zero event rows, which are an error.
  const qint64 bare = rig.import(raceFixtureJson("bare", false));
  ASSERT_GT(bare, 0);
  ASSERT_TRUE(open(bare));
  ASSERT_TRUE(dialog.opened);
  EXPECT_TRUE(dialog.event->raceAthleteList.empty());
  for (const auto& run : dialog.event->raceRunList) EXPECT_EQ(run->athleteCount, 0);
}

TEST_F(RaceEventTablesTest, EventQueryMustGiveExactlyOneRow) {
  // No event has this id, so the query succeeds with no row and is reported like a failure.
  ASSERT_TRUE(open(eventID + 1000));
  EXPECT_EQ(dialog.errorDetail, "event");
  EXPECT_FALSE(dialog.opened);

  // Two rows for one id.
  TCloudResult two;
  two.success = true;
  // The state tells onQuery which step of the load the result belongs to.
  two.state = int(TCSEventTable::QUERY_EVENT);
  two.rows = {TCloudRow(QJsonObject{{"id", 5}}), TCloudRow(QJsonObject{{"id", 5}})};
  dialog.errorDetail.clear();
  // Called directly, so the dialog has its answer as soon as the call returns and no wait is
  // needed.
  helper->csEventTables().events.onQuery(two);
  EXPECT_EQ(dialog.errorDetail, "event");
  EXPECT_FALSE(dialog.opened);
}

TEST_F(RaceEventTablesTest, FailedStepsNameTheirTable) {
  // No event was opened here, so the dialog gets an empty one by hand.
  dialog.event = std::make_unique<TRaceEvent>();
  const std::pair<TCSEventTable, QString> cases[] = {{TCSEventTable::QUERY_EVENT, "event"},
                                                     {TCSEventTable::QUERY_CATEGORY, "categories"},
                                                     {TCSEventTable::QUERY_RACE, "races"},
                                                     {TCSEventTable::QUERY_ATHLETE, "athletes"}};
  for (const auto& [state, detail] : cases) {
    TCloudResult failed;
    // success keeps its default, which makes the result count as failed.
    failed.state = int(state);
    failed.resultText = "boom";
    helper->csEventTables().events.onQuery(failed);
    EXPECT_EQ(dialog.errorDetail, detail);
  }
  // The log line joins the name of the table with the result's own text, here races and boom.
  EXPECT_TRUE(log.messages().contains("Can´t read races: boom"));
}

TEST_F(RaceEventTablesTest, OrganizerPublishesAndResetsTheNextRun) {
  ASSERT_TRUE(open(eventID));
  tables->getNextRunID();
  ASSERT_TRUE(answered());
  // The answer is the next run's id, a bar and the last refresh stamp. 0 with nothing behind the
  // bar means that no run is published and the event was never refreshed.
  EXPECT_EQ(dialog.nextRun, "0|");

  const qint64 run = dialog.event->raceRunList[0]->id;
  tables->publishRun(run);
  ASSERT_TRUE(answered());
  EXPECT_EQ(dialog.prepared, std::optional<bool>(true));
  tables->getNextRunID();
  ASSERT_TRUE(answered());
  EXPECT_EQ(dialog.nextRun, QString::number(run) + "|");

  // A reset gives the dialog no answer, so the test waits for the flow to end; the poll below then
  // reads the row after the change.
  tables->resetNextRaceID(eventID);
  ASSERT_TRUE(idle());
  EXPECT_TRUE(log.messages().contains("resetNextRace"));
  tables->getNextRunID();
  ASSERT_TRUE(answered());
  EXPECT_EQ(dialog.nextRun, "0|");
}

TEST_F(RaceEventTablesTest, OrganizerRefreshStampsTheEventForTheLanes) {
  // The true argument marks the opening as a refresh, which stamps the event with the time from
  // the now port.
  ASSERT_TRUE(open(eventID, true));
  ASSERT_TRUE(dialog.opened);
  EXPECT_EQ(dialog.event->lastRefresh, "2024-12-01 09:15:42");
  tables->getNextRunID();
  ASSERT_TRUE(answered());
  // The run id is still 0; the stamp alone tells the lanes that something changed.
  EXPECT_EQ(dialog.nextRun, "0|2024-12-01 09:15:42");
  EXPECT_EQ(rig.exported(eventID)["events"][0]["lastRefresh"].toString(), "2024-12-01 09:15:42");
}

TEST_F(RaceEventTablesTest, PollFromAWorkerThreadAnswersOnTheMainThread) {
  ASSERT_TRUE(open(eventID));
  // The dialog has no lock, and the main thread reads its counter while it waits, so the answer
  // has to be delivered on the main thread even though the poll was started elsewhere.
  TWorkerThread poll([this] { tables->getNextRunID(); });
  ASSERT_TRUE(answered());
  EXPECT_EQ(dialog.nextRun, "0|");
}

TEST_F(RaceEventTablesTest, FailedPollIsLoggedAndTheNextOneWorks) {
  ASSERT_TRUE(open(eventID));
  TCloudResult failed;
  failed.state = int(TCSEventTable::QUERY_NEXT_RACE);
  failed.resultText = "gone";
  // The failure goes to the log. The poll after it must reach the dialog as usual, so a failed
  // answer may not leave the tables stuck.
  helper->csEventTables().events.onQuery(failed);
  EXPECT_TRUE(log.messages().contains("getNextRunID-Error: query-error: gone"));
  tables->getNextRunID();
  ASSERT_TRUE(answered());
  EXPECT_EQ(dialog.nextRun, "0|");
}

TEST_F(RaceEventTablesTest, ResultTimeIsWrittenForTheRidersAthlete) {
  ASSERT_TRUE(open(eventID));
  const qint64 athlete = dialog.event->raceAthleteList[0]->id;
  // The result is an athlete id with a time; the tables fetch it through the pendingResults port
  // when writing starts.
  pending = {{athlete, 61234}};
  tables->writeAthleteResults();
  ASSERT_TRUE(idle());
  EXPECT_EQ(cleared, 1);
  // The five other athletes must keep a null time, which shows that the update is limited to the
  // one row.
  for (const QJsonValue& a : exportedAthletes()) {
    if (a["id"].toInteger() == athlete) EXPECT_EQ(a["resultTime"].toInteger(), 61234);
    else EXPECT_TRUE(a["resultTime"].isNull());
  }
  // The next poll reads the event row again.
  EXPECT_EQ(helper->curEventTable(), TCSEventTable::QUERY_NEXT_RACE_PREPARED);
}

TEST_F(RaceEventTablesTest, FailedMetadataForTheResultClearsThePendingFields) {
  TCloudResult failed;
  failed.state = int(TCSEventTable::ATHLETE_RESULT);
  failed.resultText = "down";
  // Metadata comes before the write. When that step fails, the pending results are cleared all the
  // same and the user gets one message.
  helper->csEventTables().events.onGetMetaData(failed);
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(log.messages().contains("Can´t get MetaData for ATHETE_RESULT: down"));
  EXPECT_EQ(errors, QStringList{"Can´t connect to event database."});
}

TEST_F(RaceEventTablesTest, ConnectShowsTheDialogAgain) {
  tables->connectEvents();
  // showEventForm does not raise answers, so answered() would not notice it.
  ASSERT_TRUE(TRaceStoreRig::serve([this] { return dialog.shown > 0; }));
  EXPECT_TRUE(tables->connectedStellarEvents());
  EXPECT_TRUE(log.messages().contains("Connected to event database."));
}

// The cloud component outlives the tables at the program's end: an answer
// on its way, or a flow waiting behind it, then reaches nobody.
TEST_F(RaceEventTablesTest, AnswersArrivingAfterTheTablesAreGoneReachNobody) {
  tables->getCloudRaceEvents("Tour 24!");
  // Follows without a wait, so this flow is queued while the search is still on its way.
  tables->openCloudRaceEvent(QString::number(eventID));
  tables.reset();
  // Lets the flows run out on the helper, which is still alive; a count of 0 means something only
  // after that.
  EXPECT_TRUE(idle());
  EXPECT_EQ(dialog.answers, 0);

  // Tables made again on the same component take its answers.
  TRaceEventTablesPorts ports;
  // The search below gets by without the clock and the ports for results.
  ports.showError = [this](const QString& t) { errors << t; };
  tables = std::make_unique<TRaceEventTables>(*helper, ports);
  tables->setDialog(&dialog);
  tables->getCloudRaceEvents("Tour 24!");
  ASSERT_TRUE(answered());
  ASSERT_TRUE(dialog.lines.has_value());
  EXPECT_EQ(dialog.lines->size(), 1);
}

TEST(RaceEventModel, CategoryNames) {
  TRaceCategoryList list;
  list.push_back(std::make_unique<TRaceCategory>(TRaceCategory{3, "Juniors"}));
  // 0 and -1 give an empty name, while a positive id that is not in the list gives "not found".
  const std::pair<qint64, QString> cases[] = {{0, ""}, {-1, ""}, {3, "Juniors"}, {99, "not found"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(list.getCategoryName(id), name) << id;
}

TEST(RaceEventModel, DisplayNames) {
  TRaceAthlete a;
  a.lastName = "Rider";
  // A missing first name leaves no blank in front of the last name.
  EXPECT_EQ(a.getDisplayName(), "Rider");
  a.firstName = "Anna";
  EXPECT_EQ(a.getGridDisplayName(), "Anna Rider");
  a.displayCategoryStr = "Women";
  EXPECT_EQ(a.getGridDisplayName(), "Anna Rider\n(Women)");
}

}  // namespace
