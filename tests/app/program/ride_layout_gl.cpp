// The ride screen through the real program's window while one rider rides
// a workout on the simulated trainer: compressed, normal and full screen,
// at three sizes and two zooms (see ride_layout_checks.h).

#include "ride_layout_checks.h"

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_layout_window {

RIDE_WINDOW_SCREENS("ride_layout_one");

namespace {

// At each size of a desk's screen: the window resized, the part settled,
// checked and saved as screenshot prefix_size.
void atDeskSizes(TSpindoraF& window, const QString& prefix, QWidget* part,
                 const std::function<void(const TWindowView&, QWidget*)>& check) {
  for (const QSize size : {QSize(1600, 900), QSize(1920, 1080)}) {
    const QString name = QString("%1_%2x%3").arg(prefix).arg(size.width()).arg(size.height());
    SCOPED_TRACE(name.toStdString());
    window.resize(size);
    ride_layout::settled(part);
    check(TWindowView{window}, part);
    screenshot(window, name);
  }
}

// A chosen workout brings the ride band above the workout list, beside the
// side menu: chosen in a window of the first size (no resize lays it out
// again), then the window resized; each resize keeps the band and its Play
// button for the rider to start.
void checkChosenWorkout(TSpindoraF& window) {
  const TWindowView view{window};
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  QWidget* band = view.find<QWidget>("pExercise");
  ASSERT_NE(band, nullptr);
  const auto playOffered = [&view](const TWindowView&, QWidget* shown) {
    ride_layout::expectBesideTheSideMenu(view, shown);
    auto* play = view.find<QWidget>("btPlay");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(shown->isVisible()) << "the ride band went with the resize";
    EXPECT_TRUE(play->isVisible() && play->isEnabled()) << "btPlay went with the resize";
  };
  atDeskSizes(window, "chosen", band, playOffered);
  window.resize(1366, 768);
  ride_layout::settled(band);
  EXPECT_TRUE(band->isVisible() && view.find<QWidget>("btPlay")->isEnabled());
}

// The Rider tab after the devices were found.
void checkProfilePage(TSpindoraF& window) {
  QWidget* page = TWindowView{window}.find<QWidget>("tiConnections");
  ASSERT_NE(page, nullptr);
  atDeskSizes(window, "profile", page, ride_layout::expectNothingCoveredOrCut);
}

void rideInEveryView(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(checkProfilePage(window));
  ASSERT_NO_FATAL_FAILURE(checkChosenWorkout(window));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 60));
  ASSERT_NO_FATAL_FAILURE(ride_layout::checkEveryView(window));
}

TEST(RideLayout, TheRideScreenHoldsItsLayoutInEveryViewWhileRiding) {
  ASSERT_NO_FATAL_FAILURE(offerCompressedView());
  EXPECT_EQ(runRideProgram(rideInEveryView), 0);
}

}  // namespace

}  // namespace ride_layout_window
