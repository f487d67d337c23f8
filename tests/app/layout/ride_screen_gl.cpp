// The ride screen in the real window on an X server: three sizes, two
// zooms, normal and compressed view, one and two riders; the layout's
// invariants on the live widgets and a screenshot of each.
#include "ride_screen_window.h"

#include "app/display/exercise_chart_view.h"

#include <QDir>
#include <QScreen>

#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

struct TRideCase {
  QSize size;
  int zoom;
  bool compressed;
  bool twoRiders;
};

// Every shown control of the ride panel inside its parent with sizes of at
// least 0; the buttons of the play bar, the quick row and the watt-button
// rows do not overlap (the pause image takes turns with the play image in
// the play rectangle, so no declared overlay is left).
void expectRideScreenInvariants(QWidget* panel) {
  std::vector<QWidget*> shown{panel};
  for (QWidget* widget : panel->findChildren<QWidget*>())
    if (widget->isVisible() && !widget->objectName().isEmpty()) shown.push_back(widget);
  for (QWidget* widget : shown) {
    const QRect rect = widget->geometry();
    EXPECT_GE(rect.width(), 0) << widget->objectName().toStdString();
    EXPECT_GE(rect.height(), 0) << widget->objectName().toStdString();
    // The set-up image's rectangle reaches half a gap past its row (the
    // row's rule); its image stays inside.
    if (widget->objectName().endsWith("SetupBt") && widget->objectName().startsWith("rRider"))
      continue;
    // One pixel of rounding: a child's edges are rounded from its parent's
    // logical origin, the parent's own width from the grandparent's.
    EXPECT_TRUE(widget->parentWidget()->rect().adjusted(0, 0, 1, 1).contains(rect))
        << widget->objectName().toStdString() << " " << rect.x() << "," << rect.y() << " "
        << rect.width() << "x" << rect.height() << " in "
        << widget->parentWidget()->objectName().toStdString() << " "
        << widget->parentWidget()->width() << "x" << widget->parentWidget()->height();
  }
  const std::set<QString> rows{"pPlay", "pQuick", "rRider1Watt", "rRider2Watt"};
  for (QWidget* a : shown)
    for (QWidget* b : shown) {
      if (a >= b || a->parentWidget() != b->parentWidget()) continue;
      if (!rows.count(a->parentWidget()->objectName())) continue;
      if (a->width() == 0 || b->width() == 0) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
    }
}

class TRideScreenGlTest : public ::testing::TestWithParam<TRideCase> {
protected:
  std::map<QString, TLogicalRect> rects() {
    std::map<QString, TLogicalRect> all;
    for (const QString& name : w.layout.store().names()) all[name] = w.layout.store().rect(name);
    return all;
  }
  TRideScreenWindow w;
};

TEST_P(TRideScreenGlTest, LaidOutOnTheScreen) {
  const TRideCase c = GetParam();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ASSERT_GE(w.workouts.count(), 1);
  w.takingPart = {true, c.twoRiders};
  w.riders.view(1).ftp = 250;
  w.riders.view(2).ftp = 200;
  w.facts.riders[0] = {true, true, 250, 0};
  w.facts.riders[1] = {c.twoRiders, true, 200, 0};
  w.layout.flags().inCompressedView = c.compressed;
  w.open(c.size, c.zoom);
  if (c.compressed) {
    // The compressed view gives the panel the tab's height.
    w.layout.store().setHeight("pExercise", w.layout.frame().getTabHeight());
  }
  w.relayout();
  const auto second = rects();
  w.relayout();
  EXPECT_EQ(rects(), second);  // settled on the second pass
  w.layout.adapter().resetCounts();
  w.relayout();
  EXPECT_EQ(w.layout.adapter().counts().total(), 0) << "an unchanged re-layout sets nothing";

  QWidget* panel = w.display->panel();
  ASSERT_TRUE(panel->isVisible());
  expectRideScreenInvariants(panel);
  // Both riders' gauges show exactly for the riders taking part.
  EXPECT_TRUE(w.layout.adapter().widget("rRider1")->isVisible());
  EXPECT_EQ(w.layout.adapter().widget("rRider2")->isVisible(), c.twoRiders);
  // The line between two riders beside the chart (the compressed view
  // stacks them over it).
  EXPECT_EQ(w.layout.adapter().widget("lRider2Diff")->isVisible(), c.twoRiders && !c.compressed);
  // The play bar and the chart are on the screen and the chart has room.
  EXPECT_TRUE(w.layout.adapter().widget("btPlay")->isVisible());
  EXPECT_GT(w.display->chart()->width(), 50);

  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  const QString file = folder + QString("/ride_%1x%2_%3_%4_%5.png")
                                    .arg(c.size.width())
                                    .arg(c.size.height())
                                    .arg(c.zoom)
                                    .arg(c.compressed ? "compressed" : "normal")
                                    .arg(c.twoRiders ? "two" : "one");
  QApplication::processEvents();
  EXPECT_TRUE(w.window.screen()->grabWindow(w.window.winId()).save(file)) << file.toStdString();
}

// A continued ride too old to ride on offers only Stop: its Play is grey.
TEST(RideScreenPlay, APlayThatCannotBePressedIsGrey) {
  TRideScreenWindow w;
  auto* play = qobject_cast<QPushButton*>(w.layout.adapter().widget("btPlay"));
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->property("picture").toString(), "PlayRound");
  play->setEnabled(false);
  EXPECT_EQ(play->property("picture").toString(), "PlayRoundG");
  EXPECT_FALSE(play->icon().isNull());
  play->setEnabled(true);
  EXPECT_EQ(play->property("picture").toString(), "PlayRound");
}

std::vector<TRideCase> rideCases() {
  std::vector<TRideCase> cases;
  for (const QSize size : {QSize(1366, 768), QSize(1600, 900), QSize(1920, 1080)})
    for (int zoom : {100, 150})
      for (bool compressed : {false, true})
        for (bool two : {false, true}) cases.push_back({size, zoom, compressed, two});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, TRideScreenGlTest, ::testing::ValuesIn(rideCases()),
                         [](const ::testing::TestParamInfo<TRideCase>& info) {
                           const TRideCase& c = info.param;
                           return std::to_string(c.size.width()) + "x" +
                                  std::to_string(c.size.height()) + "_" +
                                  std::to_string(c.zoom) + (c.compressed ? "_compressed" : "_normal") +
                                  (c.twoRiders ? "_two" : "_one");
                         });

}  // namespace
