#include "app/layout/resize_chain.h"
#include "app/shell/shell_state.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "layout_fakes.h"
#include "qt_print.h"

#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TResizeChainTest : public ::testing::Test {
protected:
  void SetUp() override {
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20240115_0930_Spindora.log",
               "1010", false);
    shell.finishedFormActivated = true;
    TResizeHooks hooks;
    hooks.displayInfo = [] { return QString("1920*1040"); };
    hooks.resizeQuestion = [this] { ++layouts; };
    hooks.setWindowHeight = [this](int height) { window.geometry.setHeight(height); };
    chain.setHooks(hooks);
    scale.InitDisplayValues();
  }
  void TearDown() override { mlog::prepareFree(); }
  QStringList log() const { return logMessages(dir.path() + "/20240115_0930_Spindora.log"); }
  int count(const QString& line) const {
    int n = 0;
    for (const QString& message : log()) n += message.trimmed() == line ? 1 : 0;
    return n;
  }
  void resizeTo(int width, int height) {
    window.geometry.setSize(QSize(width, height));
    chain.FormResize(nullptr);
  }

  QTemporaryDir dir;
  TFakeWindow window;
  TFakeScreens screens;
  TWindowScale scale{window, screens};
  TShellFlags shell;
  TLayoutFlags view;
  qint64 nowMs = 1'700'000'000'000;
  TResizeChain chain{scale, shell, view, [this] { return nowMs; }};
  int layouts = 0;
};

TEST_F(TResizeChainTest, OnePixelIsSkippedThreePixelsApplied) {
  resizeTo(1501, 900);
  EXPECT_EQ(count("Skip FormResize because of same size"), 1);
  EXPECT_EQ(layouts, 0);
  resizeTo(1503, 900);
  EXPECT_EQ(layouts, 1);
  EXPECT_FLOAT_EQ(scale.getXWidth(), 1503);
  EXPECT_EQ(count("FormResize 1500 1503 900 900 false"), 1);
}

TEST_F(TResizeChainTest, SameSizeTestComparesReducedWidthsUnderTheWidthFix) {
  scale.cbConfigWidthFixChange(5, false);
  scale.InitDisplayValues();
  resizeTo(1501, 900);  // an unchanged size must not run the chain again
  EXPECT_EQ(layouts, 0);
  resizeTo(1504, 900);
  EXPECT_EQ(layouts, 1);
  EXPECT_FLOAT_EQ(scale.getXWidth(), 1504 * 0.95f);
}

TEST_F(TResizeChainTest, ASecondResizeWithin100MsIsDeferredToTheTimer) {
  resizeTo(1600, 900);
  nowMs += 2000;
  resizeTo(1700, 900);  // the previous deferred resize is older than 100 ms
  EXPECT_EQ(layouts, 2);
  nowMs += 50;
  resizeTo(1800, 900);
  EXPECT_TRUE(chain.processFormResize());
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(count("Wait for processFormResize"), 1);
  nowMs += 1100;
  chain.riderDisplayStep();
  EXPECT_FALSE(chain.processFormResize());
  EXPECT_EQ(layouts, 3);
}

TEST_F(TResizeChainTest, RefusedReLayoutRunsLaterWithItsSender) {
  QObject* seen = reinterpret_cast<QObject*>(1);
  TResizeHooks hooks;
  hooks.reclickActivePanel = [&](QObject* sender) { seen = sender; };
  chain.setHooks(hooks);
  QObject button;
  chain.MyResize(nullptr);
  nowMs += 400;
  chain.MyResize(&button);
  EXPECT_TRUE(chain.doMyResize());
  EXPECT_EQ(chain.myResizeCount(), 1);
  chain.riderDisplayStep();  // still within 1,000 ms
  EXPECT_EQ(chain.myResizeCount(), 1);
  nowMs += 700;
  chain.riderDisplayStep();
  EXPECT_EQ(chain.myResizeCount(), 2);
  EXPECT_EQ(seen, &button);
  EXPECT_FALSE(chain.doMyResize());
}

// Full screen switched off right after it was switched on: the window is
// laid out at once, and the refused re-layout waiting for the timer is
// taken along rather than run a second time.
TEST_F(TResizeChainTest, AReLayoutAtOnceRunsWithinTheSpacingAndTakesTheRefusedOneAlong) {
  chain.MyResize(nullptr);
  nowMs += 200;
  chain.MyResize(nullptr);
  EXPECT_TRUE(chain.doMyResize());
  nowMs += 200;
  chain.relayoutAtOnce(nullptr);
  EXPECT_EQ(chain.myResizeCount(), 2);
  EXPECT_FALSE(chain.doMyResize());
  nowMs += 1100;
  chain.riderDisplayStep();
  EXPECT_EQ(chain.myResizeCount(), 2);
  // The spacing counts from the re-layout at once.
  nowMs += 300;
  chain.MyResize(nullptr);
  EXPECT_EQ(chain.myResizeCount(), 3);
}

TEST_F(TResizeChainTest, TheSplitViewOpensNoPageAgain) {
  int reopened = 0;
  TResizeHooks hooks;
  hooks.reclickActivePanel = [&](QObject*) { ++reopened; };
  chain.setHooks(hooks);
  chain.MyResize(nullptr);
  EXPECT_EQ(reopened, 1);
  // The pages are hidden: the window shows the ride panel alone.
  view.maximized = false;
  nowMs += 1100;
  chain.MyResize(nullptr);
  EXPECT_EQ(chain.myResizeCount(), 2);
  EXPECT_EQ(reopened, 1);
  view.maximized = true;
  nowMs += 1100;
  chain.MyResize(nullptr);
  EXPECT_EQ(reopened, 2);
}

TEST_F(TResizeChainTest, ADestroyedSenderOfARefusedReLayoutArrivesAsNull) {
  QObject* seen = reinterpret_cast<QObject*>(1);
  TResizeHooks hooks;
  hooks.reclickActivePanel = [&](QObject* sender) { seen = sender; };
  chain.setHooks(hooks);
  chain.MyResize(nullptr);
  nowMs += 400;
  {
    QObject button;
    chain.MyResize(&button);
  }
  nowMs += 700;
  chain.riderDisplayStep();
  EXPECT_EQ(chain.myResizeCount(), 2);
  EXPECT_EQ(seen, nullptr);
}

TEST_F(TResizeChainTest, AResizeBeforeTheFirstActivationIsAppliedAfterIt) {
  shell.finishedFormActivated = false;
  resizeTo(1600, 1000);
  EXPECT_TRUE(chain.firstFormResizeProcessedYet());
  EXPECT_EQ(layouts, 0);
  shell.finishedFormActivated = true;
  chain.activationFinished();
  EXPECT_EQ(layouts, 1);
  EXPECT_FLOAT_EQ(scale.getXHeight(), 1000);
}

TEST_F(TResizeChainTest, HiddenPageIsFlaggedAndLaidOutOnceWhenOpened) {
  bool playerShown = false;
  int playerLayouts = 0;
  int wizardLayouts = 0;
  chain.setPageRoutine(TLayoutPage::player,
                       {[&] { return playerShown; }, [&] { ++playerLayouts; }});
  chain.setPageRoutine(TLayoutPage::wizard, {[] { return true; }, [&] { ++wizardLayouts; }});
  chain.MyResize(nullptr);
  EXPECT_EQ(playerLayouts, 0);
  EXPECT_TRUE(chain.needResize(TLayoutPage::player));
  EXPECT_EQ(wizardLayouts, 1);
  playerShown = true;
  chain.openPage(TLayoutPage::player);
  chain.openPage(TLayoutPage::player);
  EXPECT_EQ(playerLayouts, 1);
  EXPECT_FALSE(chain.needResize(TLayoutPage::player));
}

// The editor has no flag: the re-layout lays it out only while it shows,
// and a hidden editor is not remembered for later.
TEST_F(TResizeChainTest, EditorIsLaidOutByTheReLayoutOnlyWhileShown) {
  bool editorShown = false;
  int editorLayouts = 0;
  chain.setEditorRoutine({[&] { return editorShown; }, [&] { ++editorLayouts; }});
  chain.MyResize(nullptr);
  EXPECT_EQ(editorLayouts, 0);
  editorShown = true;
  nowMs += 2000;
  chain.MyResize(nullptr);
  EXPECT_EQ(editorLayouts, 1);
  view.inCompressedView = true;
  nowMs += 2000;
  chain.MyResize(nullptr);
  EXPECT_EQ(editorLayouts, 1);
}

// One deferred resize with the editor open: the chain's own steps, the
// re-opened tab and the editor's mode all ask for the editor's layout; it
// runs once, at the end, before the one commit. Outside a re-layout it is
// not held.
TEST_F(TResizeChainTest, OneDeferredResizeLaysTheEditorOutOnceBeforeItsCommit) {
  QStringList steps;
  int editorLayouts = 0;
  chain.setEditorRoutine({[] { return true; }, [&] {
                            ++editorLayouts;
                            steps << "editor";
                          }});
  TResizeHooks hooks;
  hooks.displayInfo = [] { return QString("1920*1040"); };
  hooks.commit = [&] { steps << "commit"; };
  chain.setHooks(hooks);
  // The tab's opening and the editor's mode switch, each asking for it.
  chain.setReclickActivePanel([&](QObject*) {
    for (int ask = 0; ask < 2; ++ask)
      if (!chain.holdEditorLayout()) ADD_FAILURE() << "not held inside the re-layout";
  });
  resizeTo(1400, 800);
  EXPECT_EQ(editorLayouts, 1);
  EXPECT_EQ(steps, QStringList({"editor", "commit"}));
  EXPECT_FALSE(chain.holdEditorLayout());
}

TEST_F(TResizeChainTest, ReducedRideViewKeepsItsHeight) {
  view.maximized = false;
  shell.splitHeight = 240;
  resizeTo(1400, 700);
  EXPECT_EQ(window.geometry.height(), 240);
  EXPECT_EQ(layouts, 0);
}

TEST_F(TResizeChainTest, AnotherDisplayInFullScreenLeavesAndReentersFullScreen) {
  resizeTo(1600, 900);
  view.inFullscreenMode = true;
  TResizeHooks hooks;
  int left = 0;
  hooks.displayInfo = [] { return QString("2560*1400"); };
  hooks.leaveFullScreen = [&] { ++left; };
  chain.setHooks(hooks);
  resizeTo(2560, 1400);
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(view.doShowFullScreen);
  EXPECT_TRUE(view.doShowFullScreenInit);
}

TEST_F(TResizeChainTest, ReLayoutBeforeTheLogicalSizeExistsEndsWithItsLogLine) {
  TFakeWindow fresh;
  TWindowScale unset(fresh, screens);
  TResizeChain early(unset, shell, view, [this] { return nowMs; });
  early.MyResize(nullptr);
  EXPECT_EQ(early.myResizeCount(), 0);
  EXPECT_EQ(count("MyResize xwidth not set -> exit"), 1);
}

}  // namespace

// A rider drags the window's border: 60 resize events over 3 s, one every
// 50 ms, while the ride display timer runs its step every few 100 ms ticks
// (twice, three and five times the tick, as the chosen interval sets it;
// with a phase, since the drag starts at any point of the timer's cycle).
// The whole re-layout runs at most five times, and the drag's last size is
// laid out within 1.5 s of its last event.
TEST_F(TResizeChainTest, DragOf60EventsOver3SecondsRunsAtMostFiveReLayoutsAndEndsAtItsLastSize) {
  struct TCadence {
    qint64 stepEveryMs;
    qint64 phaseMs;
  };
  for (const TCadence cadence : {TCadence{200, 0}, TCadence{300, 100}, TCadence{500, 0}, TCadence{500, 400}}) {
    SCOPED_TRACE(testing::Message() << "step every " << cadence.stepEveryMs << " ms, phase " << cadence.phaseMs);
    TFakeWindow dragged;
    TWindowScale dragScale{dragged, screens};
    dragged.geometry.setSize(QSize(1200, 800));
    dragScale.InitDisplayValues();
    const qint64 start = 1'700'000'000'000;
    qint64 clock = start;
    TResizeChain drag{dragScale, shell, view, [&clock] { return clock; }};
    // Each general re-layout: when it ran and the logical width it laid out.
    std::vector<std::pair<qint64, float>> relayouts;
    TResizeHooks hooks;
    hooks.displayInfo = [] { return QString("1920*1040"); };
    hooks.resizeQuestion = [&] { relayouts.emplace_back(clock, dragScale.getXWidth()); };
    drag.setHooks(hooks);
    const qint64 lastEvent = start + 59 * 50;
    int width = 1200;
    for (qint64 t = start; t <= lastEvent + 2000; t += 50) {
      clock = t;
      if (t <= lastEvent) {
        width += 7;
        dragged.geometry.setSize(QSize(width, 800 + (width - 1200) / 4));
        drag.FormResize(nullptr);
      }
      if ((t - start + cadence.phaseMs) % cadence.stepEveryMs == 0) drag.riderDisplayStep();
    }
    ASSERT_FALSE(relayouts.empty());
    EXPECT_LE(relayouts.size(), 5u);
    EXPECT_FALSE(drag.stepPending());
    EXPECT_FLOAT_EQ(relayouts.back().second, float(width));
    EXPECT_FLOAT_EQ(dragScale.getXWidth(), float(width));
    // The last size's layout: the first re-layout that saw it.
    const auto laidOut = std::find_if(relayouts.begin(), relayouts.end(),
                                      [width](const auto& run) { return run.second == float(width); });
    ASSERT_NE(laidOut, relayouts.end());
    EXPECT_LE(laidOut->first - lastEvent, 1500) << "the drag's last size waited too long";
  }
}
