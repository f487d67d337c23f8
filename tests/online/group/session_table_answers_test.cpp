// The session table's answers: the worker's failures and their rate-limited
// message, and the join going on after a failed update.

#include "foundation/main_thread.h"
#include "online/cloud/fake_table_backend.h"
#include "online/group/session_table_answers.h"
#include "log_capture.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace {

// Feeds hand-built cloud results into TSessionTableAnswers and checks what is shown, what is
// logged, which state the helper is left in and which join hooks run. The helper is built over a
// fake table backend. The answers object gets two ports: a clock that reads now, so time passes
// for it only when a test adds to it, and a sink that collects the messages in shown. Helper and
// answers are built anew for each test, so no error count carries over.
class SessionAnswersTest : public ::testing::Test {
protected:
  SessionAnswersTest() {
    helper = std::make_unique<TMyCloudHelper>([c = control] { return std::make_unique<TFakeTableBackend>(c); },
                                              TCloudSettings{}, TCloudHelperPorts{});
    answers = std::make_unique<TSessionTableAnswers>(
        *helper, TSessionTableAnswerPorts{[this] { return now; }, [this](const QString& t) { shown << t; }});
  }
  // Every failure carries the same text, "service unavailable", which comes back at the end of the
  // messages the join tests expect.
  static TCloudResult answer(TCSSessionTable state, bool success) {
    TCloudResult r;
    r.state = int(state);
    r.success = success;
    r.resultText = success ? "OK" : "service unavailable";
    return r;
  }
  void failQuery() { answers->csSessionTableQuery(answer(TCSSessionTable::GROUP_SESSION_QUERY_STATE, false)); }

  // Declared first, so it is built before the helper and the answers and destroyed after them.
  LogCapture log;
  std::shared_ptr<TFakeTableControl> control = std::make_shared<TFakeTableControl>();
  std::unique_ptr<TMyCloudHelper> helper;
  std::unique_ptr<TSessionTableAnswers> answers;
  // Milliseconds; the tests step it by hand, as in 4 * 60 * 1000 for four minutes.
  qint64 now = 1710072000000;
  QStringList shown;
};

TEST_F(SessionAnswersTest, FailedStateQueriesAreShownOnceAtTheNinthAndThenEveryFiveMinutes) {
  for (int i = 1; i <= 9; ++i) failQuery();
  EXPECT_EQ(shown, QStringList{"Can´t connect to Spindora-Cloud"});
  EXPECT_TRUE(log.messages().contains("Can´t connect to Spindora-Cloud (9)"));
  EXPECT_EQ(helper->curSessionTable(), TCSSessionTable::GROUP_SESSION_QUERY_STATE_ERROR);
  // Four minutes after the message the tenth failure is still inside the five-minute pause, so the
  // count alone does not bring a second one.
  now += 4 * 60 * 1000;
  failQuery();
  EXPECT_EQ(shown.size(), 1);

  // A good rider update starts the count again.
  answers->csSessionTableDelete(answer(TCSSessionTable::GROUP_SESSION_UPDATE_RIDER, true));
  EXPECT_EQ(answers->groupSessionQueryStateErrors(), 0);
  // Now six minutes have passed since the message, so the pause is over. Eight failures after the
  // reset still show nothing: both the ninth failure and the end of the pause are needed.
  now += 2 * 60 * 1000;
  for (int i = 1; i <= 8; ++i) failQuery();
  EXPECT_EQ(shown.size(), 1);
  failQuery();
  EXPECT_EQ(shown.size(), 2);
}

TEST_F(SessionAnswersTest, AGoodStateQueryHandsItsRowsToTheWorker) {
  // One failure first, so that the zero checked below proves a reset and not just the starting
  // value.
  failQuery();
  TCloudResult r = answer(TCSSessionTable::GROUP_SESSION_QUERY_STATE, true);
  r.rows.emplace_back(QJsonObject{{"ID", "7"}});
  answers->csSessionTableQuery(r);
  EXPECT_EQ(answers->groupSessionQueryStateErrors(), 0);
  EXPECT_EQ(helper->curSessionTable(), TCSSessionTable::GROUP_SESSION_QUERY_STATE_DONE);
  const auto rows = answers->takeQueryRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id(), 7);
  // Taking the rows empties the store, so the same rows are not handed out twice.
  EXPECT_TRUE(answers->takeQueryRows().empty());
}

TEST_F(SessionAnswersTest, AWorkoutWriteHearsWhatTheServiceAnswered) {
  std::vector<std::pair<bool, QString>> heard;
  // No table is selected on this helper: the write fails before the service.
  TCloudValues values;
  values.add("sessionStatus", "2");
  helper->dbUpdateX(values, 7, [&](const TCloudResult& r) { heard.emplace_back(r.success, r.resultText); });
  // The write's answer arrives through the main thread's hand-overs, so they have to be served
  // here until the callback has run.
  ASSERT_TRUE(TMainThread::waitFor([&] { return !heard.empty(); }, std::chrono::seconds(30)));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].first);
  EXPECT_FALSE(heard[0].second.isEmpty());
  // The expected message is built from the text the callback heard, so the test does not depend on
  // the exact wording of the failure.
  EXPECT_EQ(shown, QStringList{TSessionTableAnswers::connectionMessage(heard[0].second)});
  EXPECT_EQ(log.messages().filter("Can´t update group session Workout-Infos: ").size(), 1) << log.messages().join("\n").toStdString();
  // The answer was this write's only: a later state-12 answer finds none waiting.
  EXPECT_FALSE(helper->takeWorkoutWriteDone());
  answers->csSessionTableDelete(answer(TCSSessionTable::GROUP_SESSION_UPDATE_WORKOUT, true));
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SessionAnswersTest, AFailedJoinUpdateIsShownAndTheJoinGoesOn) {
  int steps = 0;
  answers->hooks.joinStep2 = [&] { ++steps; };
  answers->csSessionTableDelete(answer(TCSSessionTable::PREPARE_GROUP_SESSION_STEP1, false));
  EXPECT_EQ(shown, QStringList{"Can´t connect to session database: service unavailable"});
  EXPECT_TRUE(log.messages().contains("Can´t update one entry for prepareGroupSession (Step 1): service unavailable"));
  // The step runs once although the update failed: a failure here is reported but does not stop
  // the join.
  EXPECT_EQ(steps, 1);
}

TEST_F(SessionAnswersTest, AJoinQueryWithoutRowsOrAnswerEndsTheJoin) {
  int ended = 0;
  bool found = false;
  QStringList reasons;
  answers->hooks.joinEnded = [&](const QString& text) {
    ++ended;
    reasons << text;
  };
  answers->hooks.joinRowsFound = [&](const std::vector<TCloudRow>&) { found = true; };
  // A successful query without rows ends the join with an empty reason and only a log line, while
  // the failed one below passes its message both to the hook and to the display.
  answers->csSessionTableQuery(answer(TCSSessionTable::PREPARE_GROUP_SESSION_QUERY, true));
  EXPECT_TRUE(log.messages().contains("Group Session-Database not found"));
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(ended, 1);
  // A failed query says why.
  answers->csSessionTableQuery(answer(TCSSessionTable::PREPARE_GROUP_SESSION_QUERY, false));
  EXPECT_EQ(shown, QStringList{"Can´t connect to session database: service unavailable"});
  EXPECT_EQ(ended, 2);
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(reasons, (QStringList{"", "Can´t connect to session database: service unavailable"}));
  EXPECT_FALSE(found);
}

}  // namespace
