/*
 * Drives TQuestionPanel through its whole cycle with fakes for the view, the window and the
 * overlays. Posting or queueing only stores a question or information; processPending, called by
 * hand here, puts it on display. A button or a remote answer then runs the common window steps and
 * the router row registered for the question's code, while a question that goes away unanswered
 * hands its object to a release row. Time comes from a variable in the fixture, so time-outs are
 * tested without waiting.
 */
#include "app/shell/question_panel.h"

#include "foundation/main_thread.h"
#include "shell_test_support.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// Keeps the last text and layout it was given. The shows counter tells a repeated showing from an
// unchanged display, which the visible flag alone could not.
class FakeView : public IQuestionView {
public:
  bool visible = false;
  QString text;
  TQuestionLayout layout;
  bool buttonsEnabled = true;
  QString input;
  int shows = 0;
  void showPanel(const QString& t, const TQuestionLayout& l) override {
    text = t;
    layout = l;
    visible = true;
    // Answering leaves the buttons disabled, so each showing has to make them usable again.
    buttonsEnabled = true;
    ++shows;
  }
  void hidePanel() override { visible = false; }
  bool panelVisible() const override { return visible; }
  // A fixed number is enough, as FakeOverlay ignores the value it is asked about and replies with
  // its covers flag.
  int panelBottom() const override { return 500; }
  QString inputText() const override { return input; }
  void setButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
  void hideInput() override {}
};

// covers sets the reply to the overlap question, and visible records what the panel did with the
// overlay, so no real geometry is needed.
class FakeOverlay : public IPanelOverlay {
public:
  FakeOverlay(bool visible, bool covers) : visible(visible), covers(covers) {}
  bool visible;
  bool covers;
  bool tab = false;
  bool isVisible() const override { return visible; }
  bool tabActive() const override { return tab; }
  bool coversPanel(int) const override { return covers; }
  void hideOverlay() override { visible = false; }
  void showOverlay() override { visible = true; }
};

// Records the window steps of showing and answering.
class FakeWindow : public IQuestionWindow {
public:
  QStringList steps;
  // The reply of firstReadExercisesDone. While it is false, processPending keeps queued questions
  // back.
  bool exercisesRead = true;
  bool panelsEnabled = true;
  TQuestionFacts windowFacts;
  void enablePanels(bool enabled) override {
    panelsEnabled = enabled;
    // The bool is formatted as a number, so the recorded step reads "enablePanels 1" or
    // "enablePanels 0".
    steps << QString("enablePanels %1").arg(enabled);
  }
  void showBackground() override { steps << "showBackground"; }
  void hideBackground() override { steps << "hideBackground"; }
  void restoreActivePage() override { steps << "restoreActivePage"; }
  void rehideExercise() override { steps << "rehideExercise"; }
  void bringMenuToFront() override { steps << "bringMenuToFront"; }
  void markRemoteInfo() override { steps << "markRemoteInfo"; }
  void playerTabRule(const TControlId& sender) override { steps << "playerTab " + sender; }
  bool firstReadExercisesDone() override { return exercisesRead; }
  QString bluetoothSearchTips() override { return "Tips"; }
  TQuestionFacts facts() override { return windowFacts; }
};

// Both lists hold the same five steps, but Yes restores the active page before rehideExercise,
// while No and OK do it afterwards. Comparing string lists also compares their order, so swapping
// two steps in a dispatcher makes the tests fail.
const QStringList kYesCommonSteps{"enablePanels 1", "restoreActivePage", "rehideExercise",
                                  "bringMenuToFront", "markRemoteInfo"};
const QStringList kNoCommonSteps{"enablePanels 1", "rehideExercise", "restoreActivePage",
                                 "bringMenuToFront", "markRemoteInfo"};

class QuestionPanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    panel.setView(&view);
    panel.setWindow(&window);
  }
  // Answers with a button after the window steps of showing are forgotten.
  void answer(void (TQuestionPanel::*button)(const TControlId&), const TControlId& sender) {
    window.steps.clear();
    (panel.*button)(sender);
  }

  qint64 now = 1'000'000;
  FakeView view;
  FakeWindow window;
  // Declared last, so the panel is destroyed before the view, the window and the clock value it
  // refers to. The lambda reads now at each call, so a test moves the panel's time by changing
  // that member.
  TQuestionPanel panel{[this] { return now; }};
};

}  // namespace

TEST_F(QuestionPanelTest, QuestionPostedOnAWorkerThreadShowsOnTheMainThread) {
  auto upload = std::make_shared<QString>("upload");
  TWorkerThread worker([&] { panel.showQuestion("Upload?", 57, 57, upload, "Strava"); });
  // The post is complete once the worker has ended, so the hidden view below proves that posting
  // shows nothing, not merely that the thread was late.
  worker.waitFor();
  EXPECT_FALSE(view.visible);  // posting never shows
  panel.processPending();
  ASSERT_TRUE(view.visible);
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::question);
  // A short text arrives with two line breaks in front, as in the table for getImprovedText.
  EXPECT_EQ(view.text, "\r\n\r\nUpload?");
  EXPECT_EQ(view.layout.okCaption, "Never");
  EXPECT_EQ(panel.modalFollowUpYes(), 57);
  // -1 stands for no answer yet. Yes turns it into 1 and No into 0, while OK leaves it at -1.
  EXPECT_EQ(panel.modalResultGiven(), -1);
  EXPECT_EQ(panel.modalResultString(), "Strava");
  EXPECT_FALSE(window.panelsEnabled);
}

// The question is posted first but shown second: a waiting information has priority, and each run
// puts one item on display. The question then takes the information's place without waiting for
// its OK.
TEST_F(QuestionPanelTest, InformationGoesFirstAndTheQuestionFollowsOneRunLater) {
  panel.showQuestion("Question", 31, 31);
  panel.showInfo2("Information", TInfoType::warning, 4);
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::information);
  EXPECT_EQ(panel.showInfoType(), TInfoType::warning);
  EXPECT_EQ(panel.showInfoNo(), 4);
  EXPECT_FALSE(view.layout.yesVisible);
  EXPECT_TRUE(view.layout.okVisible);
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::question);
  EXPECT_EQ(view.text, "\r\n\r\nQuestion");
  panel.processPending();
  EXPECT_EQ(view.shows, 2);  // nothing new waits
}

TEST_F(QuestionPanelTest, ReplacedQuestionsGiveBackTheirObjects) {
  QList<int> released;
  // Receives the object of a question that went away unanswered. The cast has to name exactly the
  // type that was posted, std::shared_ptr<int>, or std::any_cast throws.
  panel.router().setRelease(42, [&](TAnswer& a) {
    released << std::any_cast<std::shared_ptr<int>>(a.object).operator*();
  });
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  // Weak pointers watch the two objects without keeping them alive. As both shared pointers are
  // moved into the panel, an expired one proves that the panel has let go of its last reference.
  std::weak_ptr<int> firstAlive = first, secondAlive = second;
  // A later post replaces one not yet shown.
  panel.showQuestion("first", 42, 42, std::move(first));
  panel.showQuestion("second", 42, 42, std::move(second));
  panel.processPending();
  EXPECT_EQ(released, QList<int>{1});
  EXPECT_TRUE(firstAlive.expired());
  EXPECT_EQ(view.text, "\r\n\r\nsecond");
  // A new question replaces the one on display, which was never answered.
  panel.showQuestion("third", 31, 31);
  panel.processPending();
  // 1 was given back while still waiting and 2 while on display, so both ways of being replaced
  // lead to the release row, once for each object.
  EXPECT_EQ(released, (QList<int>{1, 2}));
  EXPECT_TRUE(secondAlive.expired());
  EXPECT_EQ(panel.modalFollowUpYes(), 31);
}

TEST_F(QuestionPanelTest, QueuedQuestionsOneAtATimeAfterTheWorkoutList) {
  // inQuestionQueue is true while a queued question is open. Clearing it in the Yes row lets the
  // next run show the second download.
  panel.router().setYes(128, [&](TAnswer&) { panel.setInQuestionQueue(false); });
  // The braces give text, Yes code, No code, an empty object and the string that later comes back
  // as modalResultString. The space before the full stop is removed on showing, which the text
  // check below relies on.
  panel.appendToQueue({"first download .", 128, 128, {}, "a", false});
  panel.appendToQueue({"second download", 128, 128, {}, "b", false});
  window.exercisesRead = false;
  panel.processPending();
  EXPECT_FALSE(view.visible);

  window.exercisesRead = true;
  panel.processPending();
  EXPECT_EQ(view.text, "\r\n\r\nfirst download.");
  EXPECT_EQ(panel.modalResultString(), "a");
  EXPECT_TRUE(panel.inQuestionQueue());
  panel.processPending();
  EXPECT_EQ(panel.modalResultString(), "a");  // the second waits for the answer
  // A question leaves the queue when it is shown, not when it is answered: two were added, one is
  // on display, one remains.
  EXPECT_EQ(panel.queueLength(), 1);

  panel.btQuestionYesClick();
  panel.processPending();
  EXPECT_EQ(panel.modalResultString(), "b");
  EXPECT_EQ(panel.queueLength(), 0);
}

TEST_F(QuestionPanelTest, QueuedQuestionReplacedOnDisplayIsAskedAgain) {
  panel.appendToQueue({"queued", 128, 128, {}, "q", false});
  panel.processPending();
  ASSERT_TRUE(panel.inQuestionQueue());
  panel.showQuestion("urgent", 31, 31);
  panel.processPending();
  EXPECT_EQ(panel.modalFollowUpYes(), 31);
  EXPECT_FALSE(panel.inQuestionQueue());  // the queue is not blocked
  // The replaced question went back into the queue instead of being dropped. With the flag
  // cleared, the next run shows it again with its string "q", although the urgent question has not
  // been answered.
  EXPECT_EQ(panel.queueLength(), 1);
  panel.processPending();
  EXPECT_EQ(panel.modalFollowUpYes(), 128);
  EXPECT_EQ(panel.modalResultString(), "q");
}

TEST_F(QuestionPanelTest, AnswerRunsTheRowWithTheQuestionsOwnObject) {
  struct Seen {
    int yes = 0, no = 0;
    QString string, input, sender;
    std::shared_ptr<QStringList> files;
  } seen;
  panel.router().setNo(63, [&](TAnswer& a) {
    // The values follow the member order of Seen. Copying the shared pointer keeps the files alive
    // after the row resets the answer's own object.
    seen = {a.yesCode, a.noCode, a.string, a.input, a.sender,
            std::any_cast<std::shared_ptr<QStringList>>(a.object)};
    a.object.reset();
  });
  auto files = std::make_shared<QStringList>(QStringList{"a.mp4"});
  panel.showQuestion("Delete?", 63, 63, files, "folder");
  files.reset();  // the question holds the only reference
  panel.processPending();
  // Typed after the question was shown, so the answer has to read the field at the click and not
  // when showing.
  view.input = "typed";
  answer(&TQuestionPanel::btQuestionNoClick, "btQuestionNo");
  EXPECT_EQ(window.steps, kNoCommonSteps);
  ASSERT_TRUE(seen.files);
  EXPECT_EQ(*seen.files, QStringList{"a.mp4"});
  EXPECT_EQ(seen.yes, 63);
  EXPECT_EQ(seen.no, 63);
  EXPECT_EQ(seen.string, "folder");
  EXPECT_EQ(seen.input, "typed");
  EXPECT_EQ(seen.sender, "btQuestionNo");
  EXPECT_EQ(panel.modalResultGiven(), 0);
  EXPECT_FALSE(view.visible);
  EXPECT_FALSE(view.buttonsEnabled);
  EXPECT_TRUE(window.panelsEnabled);
}

TEST_F(QuestionPanelTest, CommonStepsAndFallbacksOfTheThreeDispatchers) {
  struct Row {
    const char* name;
    int yes, no;
    void (TQuestionPanel::*button)(const TControlId&);
    QStringList after;  // beyond the common steps
    int resultGiven;
  };
  // Codes 999 and 998 have no row here. Yes and No then end after the common steps, whereas a No
  // code of 0 and an unknown OK add the player tab step with the sender's name. OK is looked up by
  // the Yes code, which is why 117 stands in that column; it adds no step.
  const Row rows[] = {
      {"unknown yes", 999, 998, &TQuestionPanel::btQuestionYesClick, {}, 1},
      {"unknown no", 999, 998, &TQuestionPanel::btQuestionNoClick, {}, 0},
      {"no code 0", 100, 0, &TQuestionPanel::btQuestionNoClick, {"playerTab bt"}, 0},
      {"unknown ok", 999, 998, &TQuestionPanel::btQuestionOKClick, {"playerTab bt"}, -1},
      {"ok 117", 117, 0, &TQuestionPanel::btQuestionOKClick, {}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    panel.showQuestion("q", row.yes, row.no);
    panel.processPending();
    answer(row.button, "bt");
    // Only Yes has its own order of steps; No and OK share the other list.
    const bool yes = row.button == &TQuestionPanel::btQuestionYesClick;
    EXPECT_EQ(window.steps, (yes ? kYesCommonSteps : kNoCommonSteps) + row.after);
    EXPECT_EQ(panel.modalResultGiven(), row.resultGiven);
  }
  // An information answered with OK hides the full-window background.
  panel.showInfo("info", TInfoType::information);
  panel.processPending();
  answer(&TQuestionPanel::btQuestionOKClick, "");
  EXPECT_EQ(window.steps, kNoCommonSteps + QStringList{"hideBackground"});
}

TEST_F(QuestionPanelTest, NoRowsKeyedByTheYesCodeComeBetweenTheNoCodes) {
  QStringList ran;
  panel.router().setNo(40, [&](TAnswer&) { ran << "no 40"; });
  panel.router().setNo(92, [&](TAnswer&) { ran << "no 92"; });
  // This row is keyed by the Yes code but runs on a No answer, so it can compete with the rows
  // keyed by the No code.
  panel.router().setNoByYesCode(80, [&](TAnswer&) { ran << "yes-keyed 80"; });
  // The order of lookup, traced: {80, 40} finds No row 40 before the yes-keyed row; {80, 92} finds
  // yes-keyed 80 before No row 92; {1, 92} has no yes-keyed row and falls through to No row 92.
  const std::pair<int, int> questions[] = {{80, 40}, {80, 92}, {1, 92}};
  for (const auto& [yes, no] : questions) {
    panel.showQuestion("q", yes, no);
    panel.processPending();
    panel.btQuestionNoClick();
  }
  EXPECT_EQ(ran, (QStringList{"no 40", "yes-keyed 80", "no 92"}));
}

TEST_F(QuestionPanelTest, DeferredAnswersAndOkCallingNo) {
  // The OK answer of a code may run the No dispatcher (continue a search).
  QStringList ran;
  panel.router().setOK(94, [&](TAnswer& a) {
    ran << "ok " + a.sender;
    // Runs while the OK row is still active, so the panel must still accept an answer for this
    // question and know its No code. The inner call brings its own sender, hence "no btQuestionNo"
    // after "ok remote".
    panel.processAnswerNo("btQuestionNo");
  });
  panel.router().setNo(2, [&](TAnswer& a) { ran << "no " + a.sender; });
  // The Yes code 94 selects the OK row and the No code 2 selects the No row.
  panel.showQuestion("not found", 94, 2);
  panel.processPending();
  panel.processAnswerOK("remote");
  EXPECT_EQ(ran, (QStringList{"ok remote", "no btQuestionNo"}));
}

TEST_F(QuestionPanelTest, OverlaysCoveringThePanelAreHiddenAndRestored) {
  // Both overlays are visible, but only the browser covers the panel, so only the browser may be
  // hidden.
  FakeOverlay browser(true, true), videoChat(true, false);
  panel.setOverlays(&browser, &videoChat);
  panel.showQuestion("q1", 31, 31);
  panel.processPending();
  EXPECT_FALSE(browser.visible);
  EXPECT_TRUE(videoChat.visible);
  // A second question replaces the first before an answer: the browser it
  // hid must still come back.
  panel.showQuestion("q2", 31, 31);
  panel.processPending();
  videoChat.visible = false;  // hidden by its own page meanwhile
  panel.btQuestionYesClick();
  EXPECT_TRUE(browser.visible);
  EXPECT_FALSE(videoChat.visible);  // not hidden by the panel, not shown by it
}

TEST_F(QuestionPanelTest, PlatformLoginNoticeKeepsTheWindowUsable) {
  FakeOverlay browser(true, true);
  panel.setOverlays(&browser, nullptr);
  // The layout of code 116 keeps the window enabled. The browser therefore stays visible although
  // it covers the panel, in contrast to the ordinary questions in the test before.
  panel.showQuestion("Log in first", 116, 0);
  panel.processPending();
  EXPECT_TRUE(window.panelsEnabled);
  EXPECT_TRUE(browser.visible);
  EXPECT_FALSE(view.layout.yesVisible || view.layout.noVisible || view.layout.okVisible);
}

TEST_F(QuestionPanelTest, InformationTimeOutPressesOkOnlyWithoutYesAndNo) {
  QStringList oks;
  panel.router().setOK(31, [&](TAnswer&) { oks << "31"; });
  panel.showQuestion("question", 31, 31);
  panel.processPending();
  // This deadline is 5,000 behind the clock when the next run comes, yet the question stays open,
  // because a time-out may not choose between Yes and No.
  panel.setHideInfoAt(now + 15'000);
  now += 20'000;
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::question);  // Yes and No show

  panel.showInfo2("Wrong gear", TInfoType::information, 7);
  panel.processPending();
  panel.setHideInfoAt(now + 15'000);
  // One unit short of the deadline the information stays; one more reaches 15,000 exactly and
  // closes it. The deadline itself therefore already counts as expired.
  now += 14'999;
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::information);
  now += 1;
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::hidden);
  // Closing resets the number to 0, so 0 means that no numbered information is open.
  EXPECT_EQ(panel.showInfoNo(), 0);
  // The time-out presses OK for the information, which must not reach the OK row of code 31 left
  // over from the question it replaced.
  EXPECT_TRUE(oks.isEmpty());
}

TEST_F(QuestionPanelTest, InformationWithdrawnWhileItWaits) {
  panel.showInfo2("Can´t connect all devices:", TInfoType::warning, 1);
  // Only a matching number withdraws the information. The result tells whether something was
  // removed, so the repeated call at the end returns false.
  EXPECT_FALSE(panel.withdrawInfo(2));
  EXPECT_TRUE(panel.withdrawInfo(1));
  panel.processPending();
  EXPECT_FALSE(view.visible);
  EXPECT_FALSE(panel.withdrawInfo(1));
}

TEST_F(QuestionPanelTest, QuestionWithdrawnWhileItWaitsOrShowsIsNeverAnswered) {
  QStringList rows;
  panel.router().setYes(48, [&](TAnswer&) { rows << "yes"; });
  panel.router().setNo(48, [&](TAnswer&) { rows << "no"; });
  panel.router().setRelease(48, [&](TAnswer&) { rows << "release"; });
  // Waiting: dropped, and the worker's next runs show nothing.
  panel.showQuestion("All ready?", 48, 48);
  EXPECT_FALSE(panel.withdrawQuestion(31));
  EXPECT_TRUE(panel.withdrawQuestion(48));
  panel.processPending();
  panel.processPending();
  EXPECT_FALSE(view.visible);
  // A withdrawn question counts as unanswered: its release row runs so that the object can be
  // given back, while the Yes and No rows stay silent.
  EXPECT_EQ(rows, QStringList{"release"});
  EXPECT_FALSE(panel.withdrawQuestion(48));
  // On display: closed as No closes it, but no answer row runs, and a late
  // click answers nothing.
  rows.clear();
  panel.showQuestion("All ready?", 48, 48);
  panel.processPending();
  ASSERT_TRUE(view.visible);
  // Showing has recorded steps of its own; they are cleared so that only those of closing are
  // compared.
  window.steps.clear();
  EXPECT_TRUE(panel.withdrawQuestion(48));
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::hidden);
  EXPECT_EQ(window.steps, kNoCommonSteps);
  panel.btQuestionYesClick();
  EXPECT_EQ(rows, QStringList{"release"});
  // Another code's question stays as it is.
  panel.showQuestion("Upload?", 57, 57);
  panel.processPending();
  EXPECT_FALSE(panel.withdrawQuestion(48));
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::question);
  EXPECT_EQ(panel.modalFollowUpYes(), 57);
}

TEST_F(QuestionPanelTest, TipShowsTheSameQuestionWithTheTipsOnTop) {
  int released = 0;
  panel.router().setRelease(2, [&](TAnswer&) { ++released; });
  auto devices = std::make_shared<int>(5);
  std::weak_ptr<int> alive = devices;
  panel.showQuestion("Skip?", 2, 2, std::move(devices));
  panel.processPending();
  EXPECT_TRUE(view.layout.tipVisible);
  // The click only arranges a repeat. The next run shows it with the text from bluetoothSearchTips
  // first, then three line breaks, then the original question.
  panel.btQuestionTipClick();
  panel.processPending();
  EXPECT_EQ(view.text, "\r\n\r\nTips\r\n\r\n\r\nSkip?");
  // The repeat carries the same question and object, so it must not be treated as a replacement: a
  // release here would give the devices back while the user can still answer.
  EXPECT_EQ(released, 0);
  EXPECT_FALSE(alive.expired());
  EXPECT_EQ(panel.modalFollowUpYes(), 2);
}

TEST_F(QuestionPanelTest, MailSenderPostsThroughThePanel) {
  // The poster takes the type of an information as a plain number: 3 arrives as confirmation, and
  // 42, which matches no type, falls back to information.
  TQuestionInfoPoster poster(panel);
  TWorkerThread mail([&] { poster.showInfo("Mail sent", 3); });
  mail.waitFor();
  panel.processPending();
  EXPECT_EQ(panel.showInfoType(), TInfoType::confirmation);
  poster.showInfo("odd type", 42);
  panel.processPending();
  EXPECT_EQ(panel.showInfoType(), TInfoType::information);
  poster.showQuestion("Logs not sent", 119, 119);
  panel.processPending();
  EXPECT_EQ(panel.modalFollowUpYes(), 119);
  EXPECT_FALSE(view.layout.yesVisible);
}

TEST_F(QuestionPanelTest, AnswersReachOnlyTheQuestionOnDisplay) {
  QStringList ran;
  panel.router().setYes(60, [&](TAnswer&) { ran << "yes 60"; });
  panel.router().setNo(60, [&](TAnswer&) { ran << "no 60"; });
  panel.router().setOK(60, [&](TAnswer&) { ran << "ok 60"; });
  // Nothing shown yet: a stray remote answer does nothing.
  panel.processAnswerYes("remote");
  EXPECT_TRUE(ran.isEmpty());

  panel.showQuestion("Delete the training?", 60, 60);
  panel.processPending();
  panel.btQuestionYesClick();
  EXPECT_EQ(ran, QStringList{"yes 60"});
  // Answered: neither a second click nor the remote link's YES, NO or OK
  // repeats the action.
  window.steps.clear();
  // With nothing on display these five calls have no effect: no row runs and not even the common
  // window steps are recorded. Without that rule a double click or a late remote answer would
  // delete a second time.
  panel.btQuestionYesClick();
  panel.processAnswerYes("remote");
  panel.processAnswerNo("remote");
  panel.processAnswerOK("remote");
  panel.btQuestionOKClick();
  EXPECT_EQ(ran, QStringList{"yes 60"});
  EXPECT_TRUE(window.steps.isEmpty());

  // Yes and No answer a question, never an information; OK closes it.
  panel.showInfo("Saved", TInfoType::information);
  panel.processPending();
  panel.processAnswerYes("remote");
  panel.processAnswerNo("remote");
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::information);
  panel.processAnswerOK("remote");
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::hidden);
  EXPECT_EQ(ran, QStringList{"yes 60"});
}

TEST_F(QuestionPanelTest, ClosingOneNumberedInformationLeavesOthersAlone) {
  QStringList ran;
  // Registered only to catch a mistake: closeInfo must not press OK on the question with code 31
  // that is open at the end.
  panel.router().setOK(31, [&](TAnswer&) { ran << "ok 31"; });
  // Still waiting: withdrawn.
  panel.showInfo2("Can´t connect all devices:", TInfoType::warning, 1);
  panel.closeInfo(1);
  panel.processPending();
  EXPECT_FALSE(view.visible);
  // On display: closed.
  panel.showInfo2("Can´t connect all devices:", TInfoType::warning, 1);
  panel.processPending();
  panel.closeInfo(1);
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::hidden);
  // Another information or a question on display stays.
  panel.showInfo2("Firmware hint", TInfoType::information, 4);
  panel.processPending();
  panel.closeInfo(1);
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::information);
  EXPECT_EQ(panel.showInfoNo(), 4);
  panel.showQuestion("question", 31, 31);
  panel.processPending();
  panel.closeInfo(1);
  // 0 is also what showInfoNo gives when no numbered information is open, so this call must not
  // mistake the question for a match.
  panel.closeInfo(0);
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::question);
  EXPECT_TRUE(ran.isEmpty());
}

TEST_F(QuestionPanelTest, YesRightAfterTipAnswersTheQuestionOnce) {
  QStringList ran;
  int released = 0;
  panel.router().setYes(2, [&](TAnswer& a) {
    ran << "yes " + QString::number(*std::any_cast<std::shared_ptr<int>>(a.object));
  });
  panel.router().setRelease(2, [&](TAnswer&) { ++released; });
  panel.showQuestion("Skip?", 2, 2, std::make_shared<int>(5));
  panel.processPending();
  panel.btQuestionTipClick();
  // Before the worker shows the tips the question is still on display.
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::question);
  // The repeat with the tips is still pending at this point. Answering has to cancel it as well,
  // or the next run would bring back a question whose object the Yes row has already used.
  panel.btQuestionYesClick();
  EXPECT_EQ(ran, QStringList{"yes 5"});
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::hidden) << "the question came back";
  // The object went to the Yes row, so the release row must not get it too.
  EXPECT_EQ(released, 0);

  // Tip shown, then replaced by another question: given back once.
  panel.showQuestion("Skip?", 2, 2, std::make_shared<int>(6));
  panel.processPending();
  panel.btQuestionTipClick();
  panel.processPending();
  panel.showQuestion("other", 31, 31);
  panel.processPending();
  // Shown twice but owning one object, the question is given back once.
  EXPECT_EQ(released, 1);
}

TEST_F(QuestionPanelTest, AnOldTimeOutDoesNotCloseALaterInformation) {
  panel.showInfo2("Wrong gear", TInfoType::information, 7);
  panel.processPending();
  panel.setHideInfoAt(now + 15'000);
  now += 5'000;
  panel.btQuestionOKClick();  // closed by hand
  panel.showInfo("Training saved", TInfoType::information);
  panel.processPending();
  // The old deadline was 15,000 after the start, and the clock now reaches 25,000. Closing by hand
  // must have dropped that deadline, or it would close "Training saved" here.
  now += 20'000;
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::information);

  // A time-out set while its information still waits belongs to it.
  panel.showInfo2("Wrong gear", TInfoType::information, 7);
  // "Training saved" is still on display at this moment, so the deadline has to be kept with the
  // waiting information until that one is shown.
  panel.setHideInfoAt(now + 15'000);
  panel.processPending();
  now += 15'000;
  panel.processPending();
  EXPECT_EQ(panel.display(), TQuestionPanel::TDisplay::hidden);
}
