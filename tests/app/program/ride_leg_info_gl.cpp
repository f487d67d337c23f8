// The leg's texts around the exercise chart through the real program's
// window while one rider rides "Ramp and climb" on the simulated trainer:
// a click on a bar describes its leg in the next-information box at once,
// sized to its text and placed in the middle of the chart, until its time
// is up; the upcoming segment's texts stay through Zoom-In, Zoom-Out and
// full screen. On a small window at zoom 150 the description shows whole.

#include "app/display/exercise_chart_view.h"
#include "label_room_checks.h"
#include "ride_window_rig.h"

#include <QSlider>

#include <algorithm>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_leg_info_window {

RIDE_WINDOW_SCREENS("ride_leg_info");

namespace {

// The label of that name the rider sees (the shown one of its name).
QLabel* shownLabel(const TWindowView& view, const QString& name) {
  for (QLabel* label : view.window.findChildren<QLabel*>(name))
    if (label->isVisible()) return label;
  return nullptr;
}

// The upcoming segment as the rider reads it: each value shown whole.
QStringList upcoming(const TWindowView& view) {
  QStringList texts;
  for (const char* name : {"lNextInfo", "lNextWattLeg", "lNextTimeLeg"}) {
    QLabel* label = shownLabel(view, name);
    if (!label) {
      texts << QString("(%1 hidden)").arg(name);
      continue;
    }
    const int room = label->contentsRect().width();
    const int needs = label->fontMetrics().horizontalAdvance(label->text());
    texts << (needs <= room ? label->text() : QString("(%1 cut: %2)").arg(name, label->text()));
  }
  return texts;
}

void expectUpcomingAfter(const TWindowView& view, const QStringList& before, const char* step) {
  SCOPED_TRACE(step);
  waitUntil([] { return false; }, 300);  // the re-layout settles
  EXPECT_TRUE(waitUntil([&] { return upcoming(view) == before; }, 5000))
      << upcoming(view).join(" | ").toStdString() << " instead of " << before.join(" | ").toStdString();
}

// A click low in the climb's bar (the workout's second leg).
void clickClimbBar(TExerciseChartView& chart) {
  std::vector<const TChartShape*> bars;
  for (const TChartShape& shape : chart.geometry().shapes)
    if (shape.key.startsWith("RECT_")) bars.push_back(&shape);
  std::sort(bars.begin(), bars.end(), [](auto* a, auto* b) { return a->x < b->x; });
  ASSERT_GE(bars.size(), 2u);
  const TChartShape& bar = *bars[1];
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(int(bar.x + bar.width / 2), int(bar.y + bar.height - 3)));
}

void legTexts(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  // Riding the ramp: the climb comes next.
  const QStringList before = upcoming(view);
  ASSERT_EQ(before, QStringList({"upcoming segment", "Ʌ4%", "08:00"}));

  // A click on the climb's bar describes it at once, without a re-layout.
  auto* chart = view.find<TExerciseChartView>("rExercise");
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(waitUntil([&] { return chart->isVisible() && !chart->geometry().shapes.empty(); }));
  auto* box = view.find<QLabel>("mNextInfo");
  ASSERT_NE(box, nullptr);
  // The description the start showed hides after its 10 s on the tool
  // timer's clock, the system's: a fast machine rides 20 s in less.
  ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }, 20000)) << box->text().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickClimbBar(*chart));
  QApplication::processEvents();
  ASSERT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().contains("Intensity")) << box->text().toStdString();
  // Sized to its text within 80 % of the chart, in the chart's middle.
  const QRect strip(chart->mapTo(&window, QPoint(0, 0)), chart->size());
  const QRect placed(box->mapTo(&window, QPoint(0, 0)), box->size());
  EXPECT_GT(placed.width(), 40);
  EXPECT_GT(placed.height(), 10);
  EXPECT_LE(placed.width(), int(0.8 * strip.width()) + 2);
  EXPECT_LE(placed.height(), int(0.8 * strip.height()) + 2);
  EXPECT_LE(std::abs(placed.center().x() - strip.center().x()), 2) << placed.x() << " in " << strip.x();
  EXPECT_LE(std::abs(placed.center().y() - strip.center().y()), 2) << placed.y() << " in " << strip.y();
  screenshot(window, "leg_description");
  // Its 10 s are up: the tool timer hides it.
  EXPECT_TRUE(waitUntil([&] { return !box->isVisible(); }, 20000)) << "the description stays";

  // Zoom-In, Zoom-Out and full screen keep the upcoming segment's texts.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Zoom-In"));
  expectUpcomingAfter(view, before, "Zoom-In");
  screenshot(window, "zoom_in");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Zoom-Out"));
  expectUpcomingAfter(view, before, "Zoom-Out");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Zoom-Out"));
  expectUpcomingAfter(view, before, "Zoom-Out again");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Video-Fullscreen on"));
  expectUpcomingAfter(view, before, "full screen");
  screenshot(window, "fullscreen");

  // Back from full screen on a small window at zoom 150: the chart is
  // narrow, and the climb's description shows whole in its box.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Video-Fullscreen on"));
  const int wideChart = chart->width();
  window.resize(1024, 600);
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  zoom->setValue(150 / 5);
  ASSERT_TRUE(waitUntil([&] { return chart->isVisible() && chart->width() < wideChart; }, 10000));
  waitUntil([] { return false; }, 300);  // the re-layout settles
  ASSERT_TRUE(waitUntil([&] { return !box->isVisible(); }, 20000)) << box->text().toStdString();
  ASSERT_NO_FATAL_FAILURE(clickClimbBar(*chart));
  QApplication::processEvents();
  ASSERT_TRUE(box->isVisible());
  for (const label_room_checks::TCutLabel& cut : label_room_checks::cutLabels(window, 1.5))
    if (cut.name == "mNextInfo") ADD_FAILURE() << label_room_checks::cutLine(cut).toStdString();
  const QRect narrow(chart->mapTo(&window, QPoint(0, 0)), chart->size());
  const QRect small(box->mapTo(&window, QPoint(0, 0)), box->size());
  EXPECT_LE(small.width(), int(0.8 * narrow.width()) + 2);
  EXPECT_LE(small.height(), int(0.8 * narrow.height()) + 2);
  screenshot(window, "leg_description_1024x600_150");
}

TEST(RideLegInfo, ABarClickDescribesItsLegAndTheUpcomingSegmentStaysThroughZoomAndFullScreen) {
  EXPECT_EQ(runRideProgram(legTexts), 0);
}

}  // namespace

}  // namespace ride_leg_info_window
