// The ride screen through the real program's window while a workout is
// ridden on the simulated trainer (the ride's clock is the test's): at
// three sizes and two zooms, and in full screen, the ride panel keeps the
// layout's invariants on its live widgets, stands still while the ride
// goes on (no control moves or flickers between two seconds of riding),
// and each is saved as a screenshot.

#include "ride_window_rig.h"
#include "../layout/ride_screen_invariants.h"

#include <QSlider>

#include <map>

namespace {

using TSnapshot = std::map<QString, QRect>;

// Where every shown control of the ride panel is, and its picture's size.
TSnapshot snapshot(QWidget* panel) {
  TSnapshot shown{{panel->objectName(), panel->geometry()}};
  for (QWidget* widget : panel->findChildren<QWidget*>())
    if (widget->isVisible() && !widget->objectName().isEmpty())
      shown[widget->objectName()] = widget->geometry();
  return shown;
}

// The re-layouts after a change come at most once a second (the chain's
// spacing, on the program's own clock): the panel has settled when it
// stays the same for more than that.
TSnapshot settled(QWidget* panel) {
  TSnapshot last = snapshot(panel);
  for (int round = 0; round < 20; ++round) {
    waitUntil([] { return false; }, 1500);
    TSnapshot now = snapshot(panel);
    if (now == last) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "the ride panel does not settle";
  return last;
}

void expectChecked(const TWindowView& view, const QString& name) {
  QWidget* panel = view.find<QWidget>("pExercise");
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible());
  const TSnapshot before = settled(panel);
  expectRideScreenInvariants(panel);
  expectRidePartsApart(panel);
  EXPECT_GT(expectTaggedRingsOnTheirGauges(panel), 0) << "the rider's zone rings";
  // Riding on: the values change, the layout does not.
  const int gone = goneSeconds(view);
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 5));
  EXPECT_GE(goneSeconds(view), gone + 5);
  waitUntil([] { return false; }, 300);
  const TSnapshot after = snapshot(panel);
  for (const auto& [control, rect] : before) {
    const auto found = after.find(control);
    if (found == after.end()) {
      ADD_FAILURE() << control.toStdString() << " went while riding";
      continue;
    }
    EXPECT_EQ(found->second, rect) << control.toStdString() << " moved while riding";
  }
  screenshot(view.window, name);
}

void rideAtEverySize(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(rideAMinute(view));
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080)})
    for (int percent : {100, 150}) {
      const QString name = QString("%1x%2_%3").arg(size.width()).arg(size.height()).arg(percent);
      SCOPED_TRACE(name.toStdString());
      window.resize(size);
      // The zoom as the rider drags it on the preferences page (5 % a step).
      zoom->setValue(percent / 5);
      ASSERT_NO_FATAL_FAILURE(expectChecked(view, name));
      if (::testing::Test::HasFatalFailure()) return;
    }
  // Full screen from the side menu, and back.
  window.resize(1366, 768);
  zoom->setValue(100 / 5);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Video-Fullscreen on"));
  ASSERT_NO_FATAL_FAILURE(expectChecked(view, "fullscreen"));
}

TEST(RideLayout, TheRideScreenHoldsItsLayoutAtEverySizeWhileRiding) {
  EXPECT_EQ(runRideProgram(rideAtEverySize), 0);
}

}  // namespace

int main(int argc, char** argv) { return rideWindowMain(argc, argv, "ride_layout"); }
