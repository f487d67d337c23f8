// The exercise panel as the program shows it: placed through the geometry
// store, the caption and header of a loaded workout, the bar clicks, the gear
// overlay's life and the clock step.

#include "app/display/chart_header.h"
#include "app/display/editor_port.h"
#include "app/display/exercise_chart_view.h"
#include "app/display/exercise_display.h"
#include "app/display/gpx_zoom_panel.h"
#include "app/shell/update_label_list.h"
#include "app/display/widget_progress.h"
#include "ui/geometry_adapter.h"
#include "workout_builder.h"
#include "qt_print.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

class ExerciseDisplay : public ::testing::Test {
protected:
  QWidget root;
  TGeometryStore store;
  TGeometryAdapter widgets{store};
  TRecordingRideState ride;
  qint64 clock = 1'000'000;
  QString caption = " Spindora v2.1: Old";
  std::atomic<bool> doHideGearRect{false};
  std::unique_ptr<TExerciseDisplay> display;
  TWorkoutBuilder b;
  // The form layout's placing of the workout's times, when a test gives one.
  std::function<void()> placeTimes;

  void SetUp() override {
    root.resize(1366, 768);
    store.setRect("pWorkouts", {100, 0, 1266, 768});
    TExerciseDisplayHooks hooks;
    hooks.getCaption = [this] { return caption; };
    hooks.setCaption = [this](const QString& text) { caption = text; };
    hooks.version = [] { return QString("2.1"); };
    hooks.relayout = [this] { widgets.apply(1.0); };
    hooks.rearrangeTimeLabels = [this] {
      if (placeTimes) placeTimes();
    };
    display = std::make_unique<TExerciseDisplay>(store, widgets, &root, ride,
                                                 [this] { return clock; }, hooks);
    display->doHideGearRect = &doHideGearRect;
    b.exercise->name = "Intervals";
    b.exercise->ratioExercise = true;
    b.leg(600, 50, TLegLevel::S).rpm = 85;
    b.leg(300, 110, TLegLevel::XL).rpm = 95;
    b.leg(300, 50, TLegLevel::S);
  }
};

// A new size for the chart as the window's layout gives it.
void resizeChart(TExerciseChartView& chart, QSize size) {
  const QSize old = chart.size();
  chart.resize(size);
  QResizeEvent event(size, old);
  QCoreApplication::sendEvent(&chart, &event);
}

}  // namespace

TEST_F(ExerciseDisplay, TheLoadedWorkoutShowsItsChartCaptionAndHeaderAboveTheLibrary) {
  ride.state.exerciseDurationPlanned = 1200;
  ride.state.exerciseDurationRest = 1200;
  // The ride stands at the first leg; the second is next.
  ride.state.nextSeqNr = ride.state.nextLoopNr = 0;
  ride.state.nextLegNr = 1;
  display->displayInitExercise(b.exercise.get());
  EXPECT_TRUE(store.visible("pExercise"));
  EXPECT_EQ(store.rect("pExercise"), (TLogicalRect{100, 0, 1266, TExerciseDisplay::kPanelHeight}));
  EXPECT_EQ(store.parent("rExercise"), "pExercise");
  EXPECT_EQ(display->panel()->geometry(), QRect(100, 0, 1266, 200));
  // The chart leaves the column of the leg gauge on its right.
  EXPECT_EQ(display->chart()->size(), QSize(1046, 162));
  EXPECT_EQ(display->legGauge()->geometry(), QRect(10 + 1046 + 25, 28, 150, 150));
  // Bars of the chart at the chart's own size.
  ASSERT_EQ(display->chart()->geometry().shapes.size(), 3u);
  EXPECT_DOUBLE_EQ(display->chart()->geometry().shapes[1].x, 1046 / 2.0);
  EXPECT_EQ(caption.left(13), " Spindora v2.");
  EXPECT_TRUE(caption.startsWith(" Spindora v2.1: Intervals ")) << caption.toStdString();
  EXPECT_TRUE(caption.endsWith(": 20:00")) << caption.toStdString();
  EXPECT_EQ(display->headerText("lNextInfo"), "upcoming segment");
  EXPECT_EQ(display->headerText("lNextWattLeg"), "110%");
  EXPECT_EQ(display->headerText("lNextLegInfo"), "95");
  EXPECT_EQ(display->headerText("lNextTimeLeg"), "05:00");
  EXPECT_EQ(display->headerText("lResTimeExercise"), "-20:00");
  // No workout: the caption only.
  display->displayExercise(nullptr);
  EXPECT_EQ(caption, " Spindora v2.1");
  EXPECT_TRUE(display->chart()->geometry().shapes.empty());
}

TEST_F(ExerciseDisplay, TheDescriptionBadgeShowsAndBlinksOnlyBeforeAnythingIsRidden) {
  qint64 blinkUntil = 0;
  display->blinkDescription = [&blinkUntil](qint64 until) { blinkUntil = until; };
  display->displayInitExercise(b.exercise.get());
  EXPECT_FALSE(display->descriptionShown());  // no description
  struct Case {
    QString description;
    double ridden;
    bool full;
    bool shown;
  };
  for (const Case& c : {Case{"Hold the cadence", 0, true, true}, Case{"Hold the cadence", 1, true, false},
                        Case{"Hold the cadence", 0, false, false}, Case{"", 0, true, false}}) {
    SCOPED_TRACE(c.description.toStdString() + " " + std::to_string(c.ridden) + " " +
                 std::to_string(c.full));
    blinkUntil = 0;
    b.exercise->description = c.description;
    ride.state.exerciseDurationGoneReal = c.ridden;
    display->displayExercise(b.exercise.get(), c.full);
    EXPECT_EQ(display->descriptionShown(), c.shown);
    EXPECT_EQ(blinkUntil, c.shown ? clock + 6000 : 0);
    if (!c.full) continue;
    // The zoom button stands right of a shown badge, in its place otherwise.
    const float badgeX = store.x("rExerciseDescription");
    EXPECT_FLOAT_EQ(store.x("rGPXZoomBT"),
                    c.shown ? badgeX + store.width("rExerciseDescription") + 1 : badgeX);
  }
  // The worker's blink colours the badge's frame and takes it off again.
  auto* badge = root.findChild<QLabel*>("rExerciseDescription");
  ASSERT_NE(badge, nullptr);
  display->setDescriptionStroke(0xFFA95DE4);
  EXPECT_TRUE(badge->styleSheet().contains("#a95de4"));
  display->setDescriptionStroke(0);
  EXPECT_FALSE(badge->styleSheet().contains("#a95de4"));
  display->displayExercise(nullptr);
  EXPECT_FALSE(display->descriptionShown());
}

// Two riders on a small window leave the chart little wider than the
// badge: the slope profile's button then stands under the badge, on the
// chart, not past its right edge on the second rider's gauge.
TEST_F(ExerciseDisplay, TheZoomButtonStaysOnAChartTooNarrowForItBesideTheBadge) {
  b.exercise->description = "Hold the cadence";
  display->displayInitExercise(b.exercise.get());
  // The button as the ride screen's design makes it.
  store.setRect("rGPXZoomBT", {0, 2, 30, 30});
  const float chartX = store.x("rExercise");
  struct Case {
    float chartWidth;
    bool beside;
  };
  // 61: the badge, a gap of 1 and the button just fit.
  for (const Case& c : {Case{1046, true}, Case{61, true}, Case{60, false}, Case{36, false}}) {
    SCOPED_TRACE(c.chartWidth);
    // The badge at the chart's top left, as the ride screen puts it.
    store.setRect("rExercise", {chartX, 2, c.chartWidth, 143});
    store.setX("rExerciseDescription", chartX);
    store.setY("rExerciseDescription", 2);
    ride.state.exerciseDurationGoneReal = 0;
    display->displayExercise(b.exercise.get(), true);
    ASSERT_TRUE(display->descriptionShown());
    const TLogicalRect badge = store.rect("rExerciseDescription");
    const TLogicalRect button = store.rect("rGPXZoomBT");
    EXPECT_FLOAT_EQ(button.x, c.beside ? badge.x + badge.width + 1 : badge.x);
    EXPECT_FLOAT_EQ(button.y, c.beside ? badge.y : badge.y + badge.height + 1);
    EXPECT_LE(button.x + button.width, chartX + c.chartWidth);
    EXPECT_LE(button.y + button.height, 2 + 143.0f);
    const auto overlaps = [](const TLogicalRect& a, const TLogicalRect& b) {
      return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    EXPECT_FALSE(overlaps(button, badge));
    // Riding begins: the badge goes and the button takes its place.
    ride.state.exerciseDurationGoneReal = 1;
    display->displayExerciseProgress();
    ASSERT_FALSE(display->descriptionShown());
    EXPECT_FLOAT_EQ(store.x("rGPXZoomBT"), badge.x);
    EXPECT_FLOAT_EQ(store.y("rGPXZoomBT"), badge.y);
  }
}

TEST_F(ExerciseDisplay, EnablingThePanelsGivesTheWholeWindowBack) {
  // The map screenshot's duty ends with it; a question disabled the window.
  root.setEnabled(false);
  display->enablePanels(true);
  EXPECT_TRUE(root.isEnabled());
  EXPECT_TRUE(display->panel()->isEnabled());
}

TEST_F(ExerciseDisplay, AnFtpTestWorkoutLeavesTheLapButtonsOff) {
  std::optional<bool> laps;
  TExerciseDisplayHooks hooks;
  hooks.enableLaps = [&laps](bool enabled) { laps = enabled; };
  TExerciseDisplay shown(store, widgets, &root, ride, [this] { return clock; }, hooks);
  struct Case {
    QString name;
    bool laps;
  };
  for (const Case& c : {Case{"FTP-Test 20", false}, Case{"My FTP-Test", true},
                        Case{"FTP-Test", false}}) {
    SCOPED_TRACE(c.name.toStdString());
    b.exercise->name = c.name;
    laps.reset();
    shown.displayInitExercise(b.exercise.get());
    EXPECT_EQ(laps, c.laps);
  }
  shown.displayInitExercise(nullptr);
  EXPECT_EQ(laps, true);
}

// The last workout is loaded at start while the start page fills the
// window: the ride panel waits for a page with room for it.
TEST_F(ExerciseDisplay, AWorkoutLoadedBehindAFullPageLeavesTheRidePanelHidden) {
  for (const char* page : {"pWizard", "tiDownload", "pDebug", "pHelp"}) {
    store.setVisible(page, true);
    display->displayInitExercise(b.exercise.get());
    EXPECT_FALSE(store.visible("pExercise")) << page;
    EXPECT_TRUE(display->panel()->isHidden()) << page;
    store.setVisible(page, false);
  }
  store.setVisible("pWorkouts", true);
  display->displayInitExercise(b.exercise.get());
  EXPECT_TRUE(store.visible("pExercise"));
  EXPECT_FALSE(display->panel()->isHidden());
}

TEST_F(ExerciseDisplay, ABarClickDescribesItsLegAndSelectsItsRow) {
  TRecordingEditorPort editor;
  display->setEditor(&editor);
  display->displayInitExercise(b.exercise.get());
  // A new workout: the editor shows the leg the ride stands at, not the next.
  EXPECT_EQ(editor.calls.filter("displayLegEditor"), QStringList{"displayLegEditor 0 0 0"});
  editor.calls.clear();
  editor.commentPending = true;  // the rider typed a comment in the editor
  const TChartShape* found = display->chart()->geometry().find("RECT_0_0_1");
  ASSERT_NE(found, nullptr);
  const TChartShape bar = *found;  // a grab lays the chart out anew
  display->btRectClick(bar.key);
  // The clicked bar is framed in blue, over its neighbours' edges.
  EXPECT_EQ(display->chart()->markedShape(), "RECT_0_0_1");
  const QPoint edge(int(bar.x), int(bar.y + bar.height / 2));
  EXPECT_EQ(display->chart()->grab().toImage().pixel(edge), 0xFF0000FFu);
  // The editor's row frames its bar; the one framed before loses the frame.
  display->markLegRectangle(0, 0, 2);
  EXPECT_EQ(display->chart()->markedShape(), "RECT_0_0_2");
  EXPECT_NE(display->chart()->grab().toImage().pixel(edge), 0xFF0000FFu);
  // The comment is committed before the row changes; a visible row keeps
  // the grid where it is.
  EXPECT_EQ(editor.calls, (QStringList{"commitLegComment", "selectRow 1", "cellClick 1 1"}));
  EXPECT_TRUE(display->nextInfoVisible());
  EXPECT_EQ(display->showNextInfoTTL, clock + 10'000);
  ASSERT_FALSE(display->nextInfoLines().isEmpty());
  EXPECT_TRUE(display->nextInfoLines().front().startsWith("1.2 Seq:"));
  // A row below the visible ones scrolls to the top, one above them too.
  editor.calls.clear();
  editor.top = 0;
  editor.visibleRows = 2;
  display->btRectClick("RECT_0_0_2");
  EXPECT_EQ(editor.calls, (QStringList{"selectRow 2", "cellClick 1 2", "setTopRow 2"}));
  editor.calls.clear();
  display->btRectClick("RECT_0_0_0");
  EXPECT_EQ(editor.calls, (QStringList{"selectRow 0", "cellClick 1 0", "setTopRow 0"}));
  EXPECT_EQ(TExerciseChart::topRowFor(30, 0, 10), 30);
  EXPECT_EQ(TExerciseChart::topRowFor(3, 10, 10), 3);
  EXPECT_EQ(TExerciseChart::topRowFor(12, 10, 10), 10);
  // A key of no leg, or no key of a bar, selects nothing.
  editor.calls.clear();
  display->btRectClick("RECT_9_0_0");
  display->btRectClick("gpxRect");
  EXPECT_TRUE(editor.calls.isEmpty());
}

TEST_F(ExerciseDisplay, FillToPlaylistNeedsAPlaylistAMinuteLongerThanTheWorkout) {
  // The workout lasts 1200 s.
  TRecordingEditorPort editor;
  double playList = 0;
  TExerciseDisplayHooks hooks;
  hooks.playListDuration = [&playList] { return playList; };
  TExerciseDisplay panel(store, widgets, &root, ride, [this] { return clock; }, hooks);
  panel.setEditor(&editor);
  const struct {
    double playList;
    bool enabled;
  } cases[] = {{0, false}, {1260, false}, {1260.5, true}, {900, false}, {4000, true}};
  for (const auto& c : cases) {
    playList = c.playList;
    panel.displayExercise(b.exercise.get());
    EXPECT_EQ(editor.legFillToPlaylistEnabled, c.enabled) << c.playList;
  }
  // No workout leaves the button as it was.
  panel.displayExercise(nullptr);
  EXPECT_EQ(editor.legFillToPlaylistEnabled, true);
}

TEST_F(ExerciseDisplay, TheGearOverlayGoesFiveSecondsLaterOrAtOnceWhenForced) {
  display->displayInitExercise(b.exercise.get());
  display->displayGearRect({2, 2, 5, 11});
  EXPECT_TRUE(display->gearRectShown());
  EXPECT_TRUE(doHideGearRect);
  display->removeGearRect(false);
  EXPECT_TRUE(display->gearRectShown());
  clock += 5001;
  display->removeGearRect(false);
  EXPECT_FALSE(display->gearRectShown());
  EXPECT_FALSE(doHideGearRect);
  // A short list shows nothing; a new workout takes the overlay away.
  display->displayGearRect({1, 2});
  EXPECT_FALSE(display->gearRectShown());
  display->displayGearRect({1, 2, 3, 11});
  display->displayExercise(b.exercise.get());
  EXPECT_FALSE(display->gearRectShown());
}

TEST_F(ExerciseDisplay, TheClockStepMovesTheLineAndTheTimes) {
  display->displayInitExercise(b.exercise.get());
  ride.state.exerciseDurationPlanned = 1200;
  ride.state.exerciseDurationGonePlanned = 600;
  ride.state.exerciseDurationGoneReal = 610;
  ride.state.exerciseDurationRest = 600;
  display->displayExerciseProgress();
  EXPECT_DOUBLE_EQ(display->progress().durationLineX(), 1046 / 2.0);
  EXPECT_EQ(display->headerText("lGoneTimeExercise"), "10:10");
  EXPECT_EQ(display->headerText("lResTimeExercise"), "-10:00");
}

// The workout's times are as wide as their texts: a text of another length
// places them at once, so the next re-layout finds them where it puts them.
TEST_F(ExerciseDisplay, TheWorkoutTimesFollowANewTextAtOnce) {
  auto* rest = [this] {
    display->displayInitExercise(b.exercise.get());
    return root.findChild<QLabel*>("lResTimeExercise");
  }();
  ASSERT_NE(rest, nullptr);
  int placed = 0;
  placeTimes = [&] {
    ++placed;
    for (const char* name : {"lGoneTimeExercise", "lResTimeExercise"}) {
      const QString text = root.findChild<QLabel*>(name)->text();
      store.setRect(name, {20, 2, 10.0f * float(text.size()), 24});
    }
  };
  ride.state.exerciseDurationPlanned = 1980;
  ride.state.exerciseDurationRest = 1980;
  display->displayExerciseProgress();
  widgets.apply(1.0);
  ASSERT_EQ(rest->text(), "-33:00");
  EXPECT_EQ(rest->width(), 60);
  // The workout ends: the minus goes, with no re-layout between.
  ride.state.exerciseDurationRest = 0;
  placed = 0;
  display->displayExerciseProgress();
  ASSERT_EQ(rest->text(), "00:00");
  EXPECT_EQ(rest->width(), 50);
  // The same texts again place nothing.
  const int after = placed;
  display->displayExerciseProgress();
  EXPECT_EQ(placed, after);
}

// The slope profile follows the position line on every clock step, with no
// re-layout between: the chart's middle in the first third, its left edge
// after. The description badge stands at the chart's x too: it is gone by
// then, so the two never lie over each other.
TEST_F(ExerciseDisplay, TheSlopeProfileFollowsTheRideAndTheBadgeMakesWay) {
  TGpxZoomPanel::TSource source;
  source.boxX = [this](double x, double width) { return display->progress().zoomBoxX(x, width); };
  TGpxZoomPanel zoom(store, widgets, display->panel(), std::move(source));
  display->attachZoomBox(&zoom);
  b.exercise->description = "Hold the cadence";
  ride.state.exerciseDurationPlanned = 1200;
  display->displayInitExercise(b.exercise.get());
  zoom.routeSequenceStarted(0, true);
  widgets.apply(1.0);
  ASSERT_TRUE(display->descriptionShown());
  const float chartX = store.x("rExercise");
  const float chartWidth = store.width("rExercise");
  auto* box = root.findChild<QWidget*>("rGPXZoom");
  auto* badge = root.findChild<QWidget*>("rExerciseDescription");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(badge, nullptr);
  struct Step {
    double gonePlanned, goneReal;
    float boxX;
    bool badgeShown;
  };
  // Resumed at 500 s: the position line is past a third before anything of
  // this ride is ridden, and the profile takes the badge's place.
  for (const Step& s : {Step{0, 0, chartX + chartWidth / 2, true},
                        Step{100, 100, chartX + chartWidth / 2, false},
                        Step{399, 399, chartX + chartWidth / 2, false},
                        Step{500, 500, chartX, false}, Step{300, 300, chartX + chartWidth / 2, false},
                        Step{500, 0, chartX, false}}) {
    SCOPED_TRACE(std::to_string(s.gonePlanned) + " " + std::to_string(s.goneReal));
    if (s.goneReal == 0 && s.gonePlanned > 0) {
      ride.state.exerciseDurationGonePlanned = 0;
      ride.state.exerciseDurationGoneReal = 0;
      display->displayExercise(b.exercise.get(), true);
      display->displayExerciseProgress();
      widgets.apply(1.0);
      ASSERT_TRUE(display->descriptionShown());
    }
    ride.state.exerciseDurationGonePlanned = s.gonePlanned;
    ride.state.exerciseDurationGoneReal = s.goneReal;
    display->displayExerciseProgress();
    EXPECT_FLOAT_EQ(store.x("rGPXZoom"), s.boxX);
    // The widget itself moved: no layout pass ran since.
    EXPECT_EQ(box->x(), widgets.extent(s.boxX));
    EXPECT_EQ(display->descriptionShown(), s.badgeShown);
    EXPECT_EQ(badge->isVisibleTo(&root), s.badgeShown);
    if (!s.badgeShown)
      EXPECT_FLOAT_EQ(store.x("rGPXZoomBT"), store.x("rExerciseDescription"));
    if (badge->isVisibleTo(&root) && box->isVisibleTo(&root))
      EXPECT_FALSE(badge->geometry().intersects(box->geometry()));
  }
  display->attachZoomBox(nullptr);
}

TEST_F(ExerciseDisplay, ALegChangeFillsTheGaugeRecoloursTheLineAndMovesTheHeaderOn) {
  ride.riderTexts.ftp1 = 200;
  display->displayInitExercise(b.exercise.get());
  // The ride enters the XL leg; the last leg is next.
  ride.state.curLegNr = 1;
  ride.state.nextSeqNr = ride.state.nextLoopNr = 0;
  ride.state.nextLegNr = 2;
  display->displayLegInfo(*b.exercise, {0, 0, 1, false, true});
  display->displayLegInfo(*b.exercise, {0, 0, 2, true, false});
  EXPECT_EQ(display->headerText("lWattLeg"), "110%-220W");
  EXPECT_EQ(display->headerText("lLegInfo"), "rpm 95");
  EXPECT_EQ(display->headerText("lTimeLeg"), "05:00");
  EXPECT_EQ(display->headerText("lNextWattLeg"), "50%-100W");
  EXPECT_EQ(display->headerText("lNextTimeLeg"), "05:00");
  EXPECT_EQ(display->legGauge()->circleFillColor().rgba(), TLeg::getLegLevelColorX(int(TLegLevel::XL)));
  EXPECT_EQ(display->progress().curDurationLineColor(), TExerciseProgress::kLineColourLow);
  display->displayLegInfo(*b.exercise, {0, 0, 2, false, true});
  EXPECT_EQ(display->stepForwardEnabled, false);
  // At the last leg nothing is next: the header empties.
  display->displayLegInfo(*b.exercise, {-1, -1, -1, true, false});
  EXPECT_EQ(display->headerText("lNextWattLeg"), "");
  EXPECT_EQ(display->headerText("lNextInfo"), "");
  b.exercise->sequenceList[0]->legList[2]->legLevel = TLegLevel::XXL;
  display->displayLegInfo(*b.exercise, {0, 0, 2, false, true});
  EXPECT_EQ(display->progress().curDurationLineColor(), TExerciseProgress::kLineColourHigh);
}

// The window's re-layout after a zoom or full screen draws the workout
// again: the upcoming segment keeps its values; another workout starts
// from an empty header.
TEST_F(ExerciseDisplay, ARedrawOfTheSameWorkoutKeepsTheUpcomingSegment) {
  ride.riderTexts.ftp1 = 200;
  ride.state.nextSeqNr = ride.state.nextLoopNr = 0;
  ride.state.nextLegNr = 1;
  display->displayInitExercise(b.exercise.get());
  const QStringList names = {"lNextInfo", "lNextWattLeg", "lNextTimeLeg", "lNextTimeType", "lNextLegInfo"};
  QStringList before;
  for (const QString& name : names) before << display->headerText(name);
  ASSERT_EQ(before, (QStringList{"upcoming segment", "110%-220W", "05:00", "time", "95"}));
  display->displayExercise(b.exercise.get(), true);
  QStringList after;
  for (const QString& name : names) after << display->headerText(name);
  EXPECT_EQ(after, before);
  TWorkoutBuilder other;
  other.exercise->name = "Other";
  other.leg(600, 60, TLegLevel::S);
  display->displayExercise(other.exercise.get(), true);
  EXPECT_EQ(display->headerText("lNextWattLeg"), "");
  EXPECT_EQ(display->headerText("lNextTimeLeg"), "");
}

// At the last leg (and all through a free training's one leg) nothing is
// next: the leg display empties the header, and a redraw of the same
// workout (the compressed view, a zoom) brings none of its captions back
// (they would stand beside the leg gauge's values with nothing to name).
TEST_F(ExerciseDisplay, ARedrawAtTheLastLegLeavesTheEmptiedHeaderEmpty) {
  ride.riderTexts.ftp1 = 200;
  ride.state.nextSeqNr = ride.state.nextLoopNr = 0;
  ride.state.nextLegNr = 1;
  display->displayInitExercise(b.exercise.get());
  ASSERT_EQ(display->headerText("lNextWattType"), "watt");
  display->displayLegInfo(*b.exercise, {-1, -1, -1, true, false});
  const QStringList names = {"lNextInfo", "lNextLegType", "lNextWattType", "lNextTimeType",
                             "lNextLegInfo", "lNextWattLeg", "lNextTimeLeg"};
  for (const QString& name : names) ASSERT_EQ(display->headerText(name), "") << name.toStdString();
  display->displayExercise(b.exercise.get(), true);
  for (const QString& name : names) EXPECT_EQ(display->headerText(name), "") << name.toStdString();
}

// A bar's description is sized and placed by the layout as it shows.
TEST_F(ExerciseDisplay, TheDescriptionIsSizedAsItShows) {
  int sized = 0;
  bool shownWhenSized = false;
  display->setNextInfoResize([&] {
    ++sized;
    shownWhenSized = display->nextInfoVisible() && !display->nextInfoLines().isEmpty();
  });
  display->displayInitExercise(b.exercise.get());
  display->btRectClick("RECT_0_0_1");
  EXPECT_EQ(sized, 1);
  EXPECT_TRUE(shownWhenSized);
  EXPECT_TRUE(display->nextInfoVisible());
}

TEST_F(ExerciseDisplay, TheClockStepMovesTheLegGaugeAndTheLegTimes) {
  display->displayInitExercise(b.exercise.get());
  ride.state.exerciseDurationPlanned = 1200;
  ride.state.legDuration = 600;
  ride.state.legDurationGone = 150;
  ride.state.legDurationRest = 450;
  display->displayExerciseProgress();
  EXPECT_DOUBLE_EQ(display->legGauge()->value(), 25);
  EXPECT_EQ(display->headerText("lGoneTimeLeg"), "02:30");
  EXPECT_EQ(display->headerText("lResTimeLeg"), "-07:30");
  // A fresh start begins the done lines anew; a resume adds one.
  display->startDoneLine();
  display->startDoneLine();
  EXPECT_EQ(display->progress().doneLines().lines.size(), 1u);
  ride.state.exerciseDurationGonePlanned = 300;
  ride.state.exerciseDoneStart = 300;
  display->startDoneLine();
  ASSERT_EQ(display->progress().doneLines().lines.size(), 2u);
  EXPECT_DOUBLE_EQ(display->progress().doneLines().lines[1]->x, 1046 / 4.0);
  // A wider chart keeps the lines' share of it (a shown chart hears of
  // its new size).
  root.show();
  store.setRect("pWorkouts", {100, 0, 1466, 768});
  display->place();
  widgets.apply(1.0);
  EXPECT_DOUBLE_EQ(display->progress().doneLines().lines[1]->x, 1246 / 4.0);
}

TEST(ChartHeader, RouteTotalsInsteadOfTheNextLeg) {
  TWorkoutBuilder b;
  TSequence& seq = b.route({1, 2, 3}, 100, 2);
  seq.gpxList->dist = 2500;
  seq.gpxList->hmAsc = 30;
  seq.gpxList->hmDesc = 0;
  const auto header = TChartExerciseHeader::of(*b.exercise, true);
  EXPECT_TRUE(header.routeMode);
  EXPECT_EQ(header.text("lNextInfo"), "Distance: 5.0km");
  EXPECT_EQ(header.text("lNextLegInfo"), "60m");
  EXPECT_EQ(header.text("lNextWattLeg"), "");
  EXPECT_EQ(header.labelTimeAscDscPart2, "60m");
  // With plain legs beside the route: distance plus their time; a distance
  // under 3 km counts in metres, not kilometres.
  b.sequence();
  b.leg(150, 60);
  EXPECT_EQ(TChartExerciseHeader::of(*b.exercise, true).text("lNextInfo"), "5.0km+2:30min ");
  seq.gpxList->dist = 1200;
  EXPECT_EQ(TChartExerciseHeader::of(*b.exercise, true).text("lNextInfo"), "2.400m+2:30min ");
  EXPECT_EQ(TChartExerciseHeader::of(*b.exercise, false).text("lNextInfo"), "1.4mi+2:30min ");
}

TEST(ChartHeader, RiddenOfTotalAscentGoesThroughThePendingLabels) {
  TUpdateLabelList labels;
  TChartExerciseHeader::updateAscDscDisplay(labels, 120.4, 30.6, "400m", "", true);
  EXPECT_EQ(labels.getCurrentText("lNextLegInfo"), "120 of 400m");
  EXPECT_EQ(labels.getCurrentText("lNextWattLeg"), "");
  TChartExerciseHeader::updateAscDscDisplay(labels, 100, 30.6, "1.312ft", "328ft", false);
  EXPECT_EQ(labels.getCurrentText("lNextLegInfo"), "328 of 1.312ft");
  EXPECT_EQ(labels.getCurrentText("lNextWattLeg"), "100 of 328ft");
}

// The chart widgets belong to the window, which outlives the panel and the
// workout at the program's end: a resize or paint afterwards must not read
// the freed panel or workout (the sanitizers report it).
TEST_F(ExerciseDisplay, ChartsOutlivingThePanelAndTheWorkoutDrawAnEmptyChart) {
  display->displayExercise(b.exercise.get());
  TExerciseChartView* chart = display->chart();
  TExerciseChartView* route = display->routeView();
  ASSERT_FALSE(chart->geometry().shapes.empty());
  display.reset();
  b.exercise.reset();
  for (TExerciseChartView* view : {chart, route}) {
    resizeChart(*view, QSize(900, 240));
    EXPECT_TRUE(view->geometry().shapes.empty());
    EXPECT_FALSE(view->grab().isNull());
  }
}

// A press of the left mouse button on the control, as the rider clicks it.
void press(QWidget& widget) {
  const QPointF at = QRectF(widget.rect()).center();
  QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

// The next-information box: a click hides it while the panel lives; the box
// is the window's and outlives the panel, and a click on it afterwards
// reaches nothing of the freed panel (the sanitizers report it).
TEST_F(ExerciseDisplay, TheNextInfoBoxHidesOnAClickAndOutlivesItsPanel) {
  root.show();
  display->showNextInfo({"1.2 Seq: 110%", "5:00"}, 0xFF00FF);
  auto* box = root.findChild<QLabel*>("mNextInfo");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isVisible());
  press(*box);
  EXPECT_FALSE(display->nextInfoVisible());
  EXPECT_FALSE(box->isVisible());
  display->showNextInfo({"1.3 Seq: 50%"}, 0xFF00FF);
  ASSERT_TRUE(box->isVisible());
  display.reset();
  press(*box);
  // The box stays as the panel left it: nobody is there to hide it.
  EXPECT_TRUE(box->isVisible());
}

// The owner frees the shown workout while the panel stays: after the panel
// let go of it a resize redraws nothing of it.
TEST_F(ExerciseDisplay, AForgottenWorkoutIsNotRedrawnAfterItIsFreed) {
  display->displayExercise(b.exercise.get());
  ASSERT_EQ(display->shownExercise(), b.exercise.get());
  display->forgetExercise();
  b.exercise.reset();
  EXPECT_EQ(display->shownExercise(), nullptr);
  resizeChart(*display->chart(), QSize(800, 200));
  EXPECT_TRUE(display->chart()->geometry().shapes.empty());
}

// The panel's texts take the style's label colour: dark on the Light
// style's light panel, light on the Dark style's dark one, and white on
// the panel's own dark grey without a style. What the rider reads is what
// is drawn, so the label is drawn and its text's pixel farthest from the
// panel's colour is measured.
TEST_F(ExerciseDisplay, ThePanelsTextsFollowTheStylesLabelColour) {
  struct TCase {
    const char* name;
    QString sheet;
    QRgb panel;
  };
  const TCase cases[] = {{"Light", "QLabel { color: #000000; }", 0xFFE0E0E0},
                         {"Dark", "QLabel { color: #FFFFFF; }", 0xFF272727},
                         {"no style", {}, 0xFF313131}};
  ride.state.nextSeqNr = ride.state.nextLoopNr = 0;
  ride.state.nextLegNr = 1;
  display->displayInitExercise(b.exercise.get());
  widgets.apply(1.0);
  auto* panel = root.findChild<QWidget*>("pExercise");
  ASSERT_NE(panel, nullptr);
  const QString before = qApp->styleSheet();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    qApp->setStyleSheet(c.sheet);
    QPalette fill = panel->palette();
    fill.setColor(QPalette::Window, QColor::fromRgba(c.panel));
    panel->setPalette(fill);
    for (const char* name : {"lNextInfo", "lGoneTimeLeg", "lResTimeLeg"}) {
      auto* label = root.findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      ASSERT_FALSE(label->text().isEmpty()) << name;
      const QImage shot = panel->grab(QRect(label->mapTo(panel, QPoint(0, 0)), label->size())).toImage();
      const int panelGrey = qGray(c.panel);
      int farthest = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          farthest = std::max(farthest, std::abs(qGray(shot.pixel(x, y)) - panelGrey));
      EXPECT_GE(farthest, 128) << name << " \"" << label->text().toStdString() << "\" barely differs from its panel";
    }
  }
  qApp->setStyleSheet(before);
}
