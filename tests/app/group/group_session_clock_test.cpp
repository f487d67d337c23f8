// The session clock beside the display choice, written by the tool timer's
// ticks: the time of day, and after a click on the label the difference to
// the time server under it in the smaller font.

#include "app/group/group_session_clock.h"
#include "app/shell/tool_timer.h"
#include "qt_print.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Drives the session clock by hand: each call of toolTimerTimer() is one tick, and the tests read
// the label's text after it. The dispatcher and the session clock share one TToolTimerState, so a
// test sets a field in state.gs and the next tick shows it. A click changes displaySyncTime at
// once, but the text follows only with the next tick. Time stands still unless a test moves it.
class TStillClock : public IToolTimerClock {
public:
  // Built from local time, so the expected 19:05:07 does not depend on the time zone of the
  // machine running the test.
  qint64 now = QDateTime(QDate(2024, 3, 11), QTime(19, 5, 7)).toMSecsSinceEpoch();
  qint64 nowMs() override { return now; }
  void sleepMs(qint64 ms) override { now += ms; }
};

void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  // The press lists its button as held, the release lists none, as Qt reports a real click.
  // sendEvent delivers both before it returns, so callers can check the result at once.
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

class GroupSessionClockTest : public ::testing::Test {
protected:
  // Members are built in declaration order, so state and clock must stay above dispatcher, which
  // takes them here.
  GroupSessionClockTest() : dispatcher(state, clock, nullptr) {
    TGroupSessionClockPorts ports;
    ports.setFontSize = [this](float size) { fontSizes << size; };
    // Read through this on each call, so a test may set measured after the fixture is built.
    ports.syncTimeMeasured = [this] { return measured; };
    sessionClock = std::make_unique<TGroupSessionClock>(&parent, state.gs, ports);
    TToolTimerGroupSession hooks;
    sessionClock->fillToolTimer(hooks);
    dispatcher.setGroupSession(hooks);
  }

  QString shown() const { return sessionClock->label()->text(); }

  QWidget parent;
  TToolTimerState state;
  TStillClock clock;
  TToolTimerDispatcher dispatcher;
  std::unique_ptr<TGroupSessionClock> sessionClock;
  QList<float> fontSizes;
  bool measured = false;
};

TEST_F(GroupSessionClockTest, TheTickWritesTheTimeWhileASessionRuns) {
  EXPECT_EQ(sessionClock->frame()->objectName(), "rGroupSessionTime");
  EXPECT_EQ(sessionClock->label()->objectName(), "lGroupSessionTime");
  EXPECT_EQ(sessionClock->label()->parentWidget(), sessionClock->frame());
  EXPECT_TRUE(sessionClock->frame()->isHidden());

  dispatcher.toolTimerTimer();
  // Without a session the tick leaves the label empty.
  EXPECT_EQ(shown(), "");
  state.gs.isGroupSession = true;
  dispatcher.toolTimerTimer();
  EXPECT_EQ(shown(), "19:05:07");
  clock.now += 1000;
  dispatcher.toolTimerTimer();
  EXPECT_EQ(shown(), "19:05:08");
  EXPECT_TRUE(sessionClock->label()->toolTip().isEmpty());
}

TEST_F(GroupSessionClockTest, AClickAddsTheDifferenceUnderTheTime) {
  state.gs.isGroupSession = true;
  state.gs.syncTimeDiff = -1250;
  dispatcher.toolTimerTimer();
  // Other buttons do not count as a click.
  click(sessionClock->label(), Qt::RightButton);
  EXPECT_FALSE(state.gs.displaySyncTime);
  EXPECT_TRUE(fontSizes.isEmpty());

  click(sessionClock->label());
  EXPECT_TRUE(state.gs.displaySyncTime);
  // The list holds exactly one entry: the left click asked for the smaller font once.
  EXPECT_EQ(fontSizes, QList<float>{TGroupSessionClock::kSyncFontSize});
  dispatcher.toolTimerTimer();
  EXPECT_EQ(shown(), "19:05:07\r\n-1.250");
  state.gs.syncTimeDiff = 0;
  dispatcher.toolTimerTimer();
  // Zero gets its own sign, +/-, where -1250 ms gave -1.250.
  EXPECT_EQ(shown(), "19:05:07\r\n+/-0.000");
}

TEST_F(GroupSessionClockTest, TheHintShowsTheMeasuredDifference) {
  state.gs.isGroupSession = true;
  state.gs.syncTimeDiff = 2500;
  measured = true;
  dispatcher.toolTimerTimer();
  // No click is needed for the hint: 2500 ms reads 2.500s while displaySyncTime is still unset.
  EXPECT_EQ(sessionClock->label()->toolTip(), "Sync-Time: 2.500s");
}

TEST(GroupSessionClock, WithoutALayoutTheLabelTakesTheSmallerFontItself) {
  QWidget parent;
  TToolTimerState state;
  TGroupSessionClock sessionClock(&parent, state.gs);
  EXPECT_EQ(sessionClock.label()->font().pixelSize(), int(TGroupSessionClock::kFontSize));
  click(sessionClock.label());
  // No tick runs here, so the click itself changes the font.
  EXPECT_EQ(sessionClock.label()->font().pixelSize(), int(TGroupSessionClock::kSyncFontSize));
  EXPECT_TRUE(state.gs.displaySyncTime);
}

}  // namespace
