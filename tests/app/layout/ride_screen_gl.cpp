// The ride screen in the real window on an X server: five sizes from
// 1024x600 to 3440x1440, two zooms, the normal, compressed, full-screen
// and phone views, one and two riders, a free, a structured and a
// distance workout; the layout's invariants on the live widgets and a
// screenshot of each.
#include "ride_screen_invariants.h"
#include "ride_screen_window.h"

#include "app/display/exercise_chart_view.h"
#include "app/layout/race_logo.h"
#include "foundation/config_list.h"
#include "test_paths.h"
#include "test_shot.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

enum class TView { normal, compressed, fullScreen, phone };

const char* viewName(TView view) {
  switch (view) {
    case TView::normal: return "normal";
    case TView::compressed: return "compressed";
    case TView::fullScreen: return "fullscreen";
    case TView::phone: return "phone";
  }
  return "";
}

const char* workoutName(TRideWorkout workout) {
  switch (workout) {
    case TRideWorkout::free: return "free";
    case TRideWorkout::structured: return "structured";
    case TRideWorkout::distance: return "distance";
  }
  return "";
}

struct TRideCase {
  QSize size;
  int zoom;
  TView view;
  bool twoRiders;
  TRideWorkout workout;
};

std::string caseName(const TRideCase& c) {
  return std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + "_" +
         std::to_string(c.zoom) + "_" + viewName(c.view) + (c.twoRiders ? "_two_" : "_one_") +
         workoutName(c.workout);
}

class TRideScreenGlTest : public ::testing::TestWithParam<TRideCase> {
protected:
  std::map<QString, TLogicalRect> rects() {
    std::map<QString, TLogicalRect> all;
    for (const QString& name : w.layout.store().names()) all[name] = w.layout.store().rect(name);
    return all;
  }
  bool shown(const char* name) { return w.layout.adapter().widget(name)->isVisible(); }
  TRideScreenWindow w;
};

TEST_P(TRideScreenGlTest, LaidOutOnTheScreen) {
  const TRideCase c = GetParam();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ASSERT_EQ(w.workouts.count(), 3);
  w.takingPart = {true, c.twoRiders};
  w.riders.view(1).ftp = 250;
  w.riders.view(2).ftp = 200;
  w.facts.riders[0] = {true, true, 250, 0};
  w.facts.riders[1] = {c.twoRiders, true, 200, 0};
  w.facts.phoneMode = c.view == TView::phone;
  w.layout.flags().inCompressedView = c.view == TView::compressed;
  w.open(c.size, c.zoom, c.workout);
  if (c.view == TView::fullScreen) w.layout.screenViews().displayFullScreen(true);
  w.relayout();
  const auto second = rects();
  w.relayout();
  EXPECT_EQ(rects(), second);  // settled on the second pass
  w.layout.adapter().resetCounts();
  w.relayout();
  EXPECT_EQ(w.layout.adapter().counts().total(), 0) << "an unchanged re-layout sets nothing";

  QWidget* panel = w.display->panel();
  ASSERT_TRUE(panel->isVisible());
  const TGeometryStore& store = w.layout.store();
  std::set<QString> beyond;
  // Two riders at 683 logical pixels (1024 at zoom 150) leave the chart
  // less room than its two time labels take; they are placed from its
  // edges all the same.
  const bool chartRoom = store.width("rExercise") >=
                         store.width("lGoneTimeExercise") + store.width("lResTimeExercise") + 8;
  if (!chartRoom) beyond.insert({"lGoneTimeExercise", "lResTimeExercise"});
  expectRideScreenInvariants(panel, beyond);
  // The riders leave the chart room of at least nothing: they never lie on
  // each other or on the progress area.
  EXPECT_GE(store.width("rExercise"), 0);
  expectRidePartsApart(panel);
  // The zone rings of the riders' gauges were made, so the check above saw them.
  EXPECT_GT(expectTaggedRingsOnTheirGauges(panel), 0);
  // Pause lies on play (the one declared overlay of the play bar).
  EXPECT_EQ(store.x("rPause"), store.x("rPlay"));
  EXPECT_EQ(store.width("rPause"), store.width("rPlay"));
  // Both riders' gauges show exactly for the riders taking part.
  EXPECT_TRUE(shown("rRider1"));
  EXPECT_EQ(shown("rRider2"), c.twoRiders);
  // The line between two riders beside the chart (the compressed view
  // stacks them over it).
  EXPECT_EQ(shown("lRider2Diff"), c.twoRiders && c.view != TView::compressed);
  // The play bar's buttons for the workout: play and stop for the free
  // training, four for a distance, six otherwise.
  EXPECT_TRUE(shown("btPlay"));
  EXPECT_TRUE(shown("btStop"));
  // The ride's buttons show their pictures at their whole size.
  for (const char* name : {"btPlay", "btStop"}) {
    auto* button = qobject_cast<QPushButton*>(w.layout.adapter().widget(name));
    ASSERT_NE(button, nullptr);
    const int side = std::min(button->width(), button->height());
    EXPECT_EQ(button->icon().actualSize(button->size()), QSize(side, side)) << name;
  }
  EXPECT_EQ(shown("btBackward"), c.workout == TRideWorkout::structured);
  EXPECT_EQ(shown("btStepForward"), c.workout != TRideWorkout::free);
  // The quick row only for the free training, never on the phone.
  EXPECT_EQ(shown("pQuick"), c.workout == TRideWorkout::free && c.view != TView::phone);
  // The chart has room wherever the rules leave it some.
  if (chartRoom) {
    EXPECT_GT(w.display->chart()->width(), 50);
  }

  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  const QString file = folder + "/ride_" + QString::fromStdString(caseName(c)) + ".png";
  QApplication::processEvents();
  // The window's own rendering: fetching the whole screen image from the
  // X server took a sixth of this program's time over its 240 cases.
  EXPECT_TRUE(sptest::TTestShot::save(w.window.grab(), file));
}

// The gauges' rings switch with the view, not on a second pass, and the
// zone rings beside them follow at once.
TEST(TRideScreenViewSwitchGl, PhoneRingsFollowTheViewAndTheZoneRingsFollowThem) {
  TRideScreenWindow w;
  w.riders.view(1).ftp = 250;
  w.facts.riders[0] = {true, true, 250, 0};
  w.facts.phoneMode = true;
  w.layout.flags().inCompressedView = true;
  w.open(QSize(1366, 768), 100);
  w.layout.store().setHeight("pExercise", w.layout.frame().getTabHeight());
  TRideScreenWidgets& widgets = *w.layout.rideScreenWidgets();
  struct TRings {
    int out, in, margin;
  };
  const auto expectRings = [&](const TRings& r) {
    EXPECT_EQ(widgets.ringWidget("pRider1Out")->thickness(), r.out);
    EXPECT_EQ(widgets.ringWidget("pRider1In")->thickness(), r.in);
    EXPECT_EQ(widgets.ringWidget("pRider1In")->circleMargin(), r.margin);
    EXPECT_GT(expectTaggedRingsOnTheirGauges(w.display->panel()), 0);
  };
  for (const auto& [compressed, rings] : {std::pair{true, TRings{5, 8, 13}}, std::pair{false, TRings{3, 5, 10}},
                                          std::pair{true, TRings{5, 8, 13}}}) {
    SCOPED_TRACE(compressed);
    w.layout.flags().inCompressedView = compressed;
    w.relayout();
    expectRings(rings);
    // A hand-set ring stays on the next pass in the same view.
    widgets.ringWidget("pRider1In")->setCircleMargin(rings.margin + 1);
    w.relayout();
    EXPECT_EQ(widgets.ringWidget("pRider1In")->circleMargin(), rings.margin + 1);
    widgets.ringWidget("pRider1In")->setCircleMargin(rings.margin);
  }
}

// The compressed view carries the ride panel's controls onto its tab page
// (the widgets, not only their names' parents) and the normal view brings
// them back above the pages.
TEST(TRideScreenViewSwitchGl, TheCompressedViewPutsTheRidePanelOnItsPage) {
  TRideScreenWindow w;
  w.riders.view(1).ftp = 250;
  w.facts.riders[0] = {true, true, 250, 0};
  w.open(QSize(1366, 768), 100);
  QWidget* page = w.window.page("tiCompressedView");
  ASSERT_NE(page, nullptr);
  const auto onPage = [&w](const char* name) { return w.layout.adapter().widget(name)->parentWidget(); };
  // The rider's click chooses the tab, whose opening is the click handler.
  TTabControl* tabs = w.window.tabControl();
  tabs->setTabVisible(tabs->indexOf(page), true);
  tabs->setCurrentWidget(page);
  ASSERT_TRUE(page->isVisible());
  w.layout.screenViews().tiCompressedViewClick();
  for (const char* name : {"pExercise", "rRider1", "rProgress", "rExercise", "lGoneTimeExercise"})
    EXPECT_EQ(onPage(name), page) << name;
  EXPECT_EQ(w.display->panel()->pos(), QPoint(0, 0));
  w.layout.screenViews().tiCompressedViewUnclick();
  EXPECT_EQ(onPage("pExercise"), w.window.rootLayout());
  for (const char* name : {"rRider1", "rProgress", "rExercise", "lGoneTimeExercise"})
    EXPECT_EQ(onPage(name), w.display->panel()) << name;
}

// Full screen and back on the player page: the page takes the ride panel
// back in the re-layout that leaves full screen, and the panel has the
// page's width and arrangement again, as before full screen (the window's
// width right of the folded menu would reach past the page's right edge).
TEST(TRideScreenViewSwitchGl, BackFromFullScreenThePagesRidePanelHasThePagesWidth) {
  TRideScreenWindow w;
  w.riders.view(1).ftp = 250;
  w.facts.riders[0] = {true, true, 250, 0};
  w.open(QSize(1024, 600), 150);
  QWidget* page = w.window.page("tiPlayer");
  ASSERT_NE(page, nullptr);
  TTabControl* tabs = w.window.tabControl();
  w.layout.store().setVisible("pWorkouts", false);
  tabs->setTabVisible(tabs->indexOf(page), true);
  tabs->setCurrentWidget(page);
  w.layout.store().setVisible("TabControl", true);
  // The player page's routine as the program's: the page takes the panel
  // at its top unless the window is in full screen.
  TScreenViews& views = w.layout.screenViews();
  w.layout.chain().setPageRoutine(TLayoutPage::player, {[page] { return page->isVisible(); }, [&w, &views] {
    if (views.viewFlags().inFullscreenMode) return;
    w.layout.store().setParent("pExercise", "tiPlayer");
    w.layout.store().setX("pExercise", 0);
    w.layout.store().setY("pExercise", 0);
    w.pExerciseParent = "PLAYER";
  }});
  w.relayout();
  w.relayout();
  ASSERT_TRUE(page->isVisible());
  ASSERT_EQ(w.layout.adapter().widget("pExercise")->parentWidget(), page);
  const TLogicalRect panel = w.layout.store().rect("pExercise");
  const TLogicalRect progress = w.layout.store().rect("rProgress");
  EXPECT_LE(panel.x + panel.width, w.layout.frame().getPageWidth() + 0.01f);

  views.displayFullScreen(true);
  ASSERT_EQ(w.layout.adapter().widget("pExercise")->parentWidget(), w.window.rootLayout());
  views.displayFullScreen(false);
  ASSERT_EQ(w.layout.adapter().widget("pExercise")->parentWidget(), page);
  EXPECT_EQ(w.layout.store().rect("pExercise"), panel) << "the ride panel back on the page";
  EXPECT_EQ(w.layout.store().rect("rProgress"), progress) << "the progress area back on the page";
}

// A race shows the workout's start image as its logo on the ride panel:
// made on the first race with a picture, in the reconnect row's room over
// the strip up to the session clock, kept through re-layouts and zooms, and
// keeping its picture when a later workout has none.
TEST(RideScreenRaceLogo, TheLogoStandsBesideTheSessionClock) {
  TRideScreenWindow w;
  TRaceLogo logo(w.layout);
  logo.show({});
  EXPECT_EQ(logo.widget(), nullptr);

  w.facts.raceBackground = true;
  w.layout.store().setRect("sgGroupSession", {0, 0, 380, 300});
  w.layout.store().setRect("rGroupSessionTime", {0, 0, 120, 30});
  // Wide enough that the strip keeps room beside the grid and the clock at 150 %.
  w.open(QSize(2560, 1440), 100);
  QTemporaryDir folder;
  const QString picture = folder.path() + "/start.png";
  QImage image(320, 180, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  ASSERT_TRUE(image.save(picture));
  logo.show(picture);
  QWidget* view = logo.widget();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), w.display->panel());

  const QString folderName = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folderName);
  for (const int zoom : {100, 150}) {
    SCOPED_TRACE(zoom);
    w.layout.scale().loadTrackBarValue(zoom);
    w.layout.scale().SetScaleValue();
    w.relayout();
    // The race puts the session grid on the ride panel at the strip's left.
    TGeometryStore& store = w.layout.store();
    store.setX("sgGroupSession", store.x("rExercise"));
    w.relayout();
    const TLogicalRect row = store.rect("pReconnectSome");
    EXPECT_FLOAT_EQ(row.x, store.x("rExercise") + 380);
    EXPECT_EQ(store.rect("raceLogo"), (TLogicalRect{row.x, 0, row.width - 120, store.height("rExercise")}));
    EXPECT_TRUE(view->isVisible());
    EXPECT_GT(view->width(), 0);
    EXPECT_GT(view->height(), 0);
    // On the panel, not past its edges.
    EXPECT_TRUE(view->parentWidget()->rect().contains(view->geometry())) << view->geometry().x();
    const QString file = folderName + "/race_logo_" + QString::number(zoom) + ".png";
    QApplication::processEvents();
    EXPECT_TRUE(sptest::TTestShot::save(w.window.screen()->grabWindow(w.window.winId()), file));
  }
  // A workout without a picture: the logo shows what it had.
  logo.show({});
  EXPECT_EQ(logo.widget(), view);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2), QColor(200, 40, 40));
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

// One rider on a small window at zoom 150 leaves the chart about 118
// logical pixels: the workout's gone and remaining times stand on one line
// over it, from its two edges, each text whole and the two apart, as on a
// wide chart.
TEST(RideScreenWorkoutTimes, ASmallWindowsNarrowChartShowsBothTimesOnOneLine) {
  TRideScreenWindow w;
  w.riders.view(1).ftp = 250;
  w.facts.riders[0] = {true, true, 250, 0};
  w.open(QSize(1024, 600), 150);
  auto* gone = qobject_cast<QLabel*>(w.layout.adapter().widget("lGoneTimeExercise"));
  auto* rest = qobject_cast<QLabel*>(w.layout.adapter().widget("lResTimeExercise"));
  ASSERT_NE(gone, nullptr);
  ASSERT_NE(rest, nullptr);
  gone->setText("00:00");
  rest->setText("-23:00");
  w.relayout();
  QApplication::processEvents();
  const QRect chart = static_cast<QWidget*>(w.display->chart())->geometry();
  ASSERT_LT(chart.width(), 200) << "the case needs the narrow chart";
  ASSERT_EQ(gone->parentWidget(), w.display->chart()->parentWidget());
  EXPECT_EQ(gone->y(), rest->y()) << "the remaining time stands under the gone one";
  EXPECT_LT(gone->geometry().right(), rest->x()) << "the times lie on one another";
  EXPECT_GE(gone->x(), chart.x());
  EXPECT_LE(rest->geometry().right(), chart.right());
  for (QLabel* time : {gone, rest})
    EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text()))
        << time->objectName().toStdString() << " cuts its text";
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(sptest::TTestShot::save(w.window.grab(), folder + "/ride_workout_times_1024x600_150.png"));
}

// The contrast of what is drawn in place (in the panel's coordinates): the
// most frequent colour there is the background, the one farthest from it
// the text (1 to 21, as the contrast rule counts it).
double contrastIn(QWidget& panel, const QRect& place) {
  const QImage shot = panel.grab(place).toImage();
  const auto luminance = [](QRgb rgb) {
    const auto channel = [](int value) {
      const double c = value / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
  };
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
          ->first;
  double best = 1;
  for (const auto& entry : counts) {
    const double a = luminance(background), b = luminance(entry.first);
    best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
  }
  return best;
}

// The leg's labels in and under the leg circle and the next leg's column
// stand on the page's fill of the style: dark text in "Light", light text
// in "Dark". The workout's times stand on the chart, which takes that fill too.
TEST(RideScreenLooks, TheProgressAreasTextsAreReadableInBothStyles) {
  for (const char* style : {"Light", "Dark"}) {
    SCOPED_TRACE(style);
    TRideScreenWindow w;
    w.riders.view(1).ftp = 250;
    w.facts.riders[0] = {true, true, 250, 0};
    w.open(QSize(1600, 900), 100);
    TConfigList config;
    config.storeStringValue("UIStyle", style);
    w.layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
    ASSERT_EQ(w.layout.styles().getUsedStyle(), style);
    w.relayout();
    QWidget* panel = w.display->panel();
    int checked = 0;
    for (const char* name : {"lNextInfo", "lNextWattType", "lNextWattLeg", "lNextTimeType", "lNextTimeLeg",
                             "lWattLeg", "lTimeLeg", "lGoneTimeLeg", "lResTimeLeg", "lGoneTimeExercise",
                             "lResTimeExercise"}) {
      auto* label = qobject_cast<QLabel*>(w.layout.adapter().widget(name));
      ASSERT_NE(label, nullptr) << name;
      if (!label->isVisible() || label->text().isEmpty()) continue;
      ++checked;
      EXPECT_GE(contrastIn(*panel, QRect(label->mapTo(panel, QPoint(0, 0)), label->size())), 4.5)
          << name << " (\"" << label->text().toStdString() << "\") is hard to read";
    }
    EXPECT_GE(checked, 6) << "the workout's texts did not show";
    const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(sptest::TTestShot::save(w.window.grab(), folder + "/ride_looks_" + style + ".png"));
    qApp->setStyleSheet({});
  }
}

// The workout chart stands on the page's fill of the style: the band above
// its bars is light in "Light" and dark in "Dark", the panel's own colour.
TEST(RideScreenLooks, TheWorkoutChartTakesThePagesFillInBothStyles) {
  for (const char* style : {"Light", "Dark"}) {
    SCOPED_TRACE(style);
    TRideScreenWindow w;
    w.open(QSize(1600, 900), 100);
    TConfigList config;
    config.storeStringValue("UIStyle", style);
    w.layout.initStyle(sourceDir() + "/", sourceDir() + "/", config);
    w.relayout();
    QWidget* chart = w.layout.adapter().widget("rExercise");
    ASSERT_NE(chart, nullptr);
    ASSERT_GT(chart->height(), 20);
    // The top rows: above every bar but the highest one's edge.
    const QImage band = chart->grab(QRect(0, 0, chart->width(), 4)).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < band.height(); ++y)
      for (int x = 0; x < band.width(); ++x) ++counts[band.pixel(x, y) | 0xFF000000u];
    const QRgb fill =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const QRgb page = w.display->panel()->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(fill, page) << std::hex << fill << " on the page's " << page;
    if (std::string(style) == "Light") EXPECT_GT(qGray(fill), 200) << std::hex << fill;
    else EXPECT_LT(qGray(fill), 60) << std::hex << fill;
    qApp->setStyleSheet({});
  }
}

// The rider's display hides the speed's lap value while it equals the
// speed (the gauge's painting does it on the widget); the layout places
// the label but a re-layout must not show it again.
TEST(RideScreenSpeedLap, ARelayoutLeavesTheSpeedLapValueAsTheDisplaySetIt) {
  TRideScreenWindow w;
  w.open(QSize(1600, 900), 100);
  for (const char* name : {"lRider1Value3Lap", "lRider2Value3Lap"}) {
    SCOPED_TRACE(name);
    QWidget* lap = w.layout.adapter().widget(name);
    ASSERT_NE(lap, nullptr);
    lap->setVisible(false);
    w.relayout();
    EXPECT_TRUE(lap->isHidden());
    lap->setVisible(true);
    w.relayout();
    EXPECT_FALSE(lap->isHidden());
  }
}

// The list pages' grids take rows at least as high as the rider's pictures
// at every re-layout: a grid made after the first one, and a grid made
// again after its first was destroyed, as well as one that was there.
TEST(RideScreenListGrids, EveryRelayoutRaisesTheRowsOfTheGridsThereNow) {
  TRideScreenWindow w;
  w.open(QSize(1600, 900), 100);
  const auto lowGrid = [&w] {
    auto* grid = new QTableView(&w.window);
    grid->setObjectName("sgExercises");
    grid->verticalHeader()->setDefaultSectionSize(4);
    return grid;
  };
  QTableView* first = lowGrid();
  w.relayout();
  const int raised = first->verticalHeader()->defaultSectionSize();
  EXPECT_GT(raised, 4);
  first->verticalHeader()->setDefaultSectionSize(4);
  w.relayout();
  EXPECT_EQ(first->verticalHeader()->defaultSectionSize(), raised);
  delete first;
  QTableView* second = lowGrid();
  w.relayout();
  EXPECT_EQ(second->verticalHeader()->defaultSectionSize(), raised);
  delete second;
}

// The route profile box stands on the chart: every re-layout tells it of
// the chart's final place and width, at every size and zoom.
TEST(RideScreenRouteProfile, EveryRelayoutEndsByTellingTheProfileBoxWhereTheChartIs) {
  for (const auto& [size, zoom] : {std::pair{QSize(1600, 900), 100}, std::pair{QSize(1024, 600), 100},
                                   std::pair{QSize(1024, 600), 150}, std::pair{QSize(1920, 1080), 150}}) {
    SCOPED_TRACE(QString("%1x%2 at %3").arg(size.width()).arg(size.height()).arg(zoom).toStdString());
    TRideScreenWindow w;
    std::vector<TLogicalRect> told;
    w.layoutGpxZoom = [&] { told.push_back(w.layout.store().rect("rExercise")); };
    w.open(size, zoom);
    told.clear();
    w.relayout();
    ASSERT_FALSE(told.empty());
    const TLogicalRect chart = w.layout.store().rect("rExercise");
    EXPECT_EQ(told.back().x, chart.x);
    EXPECT_EQ(told.back().width, chart.width);
  }
}

std::vector<TRideCase> rideCases() {
  std::vector<TRideCase> cases;
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1600, 900), QSize(1920, 1080),
                           QSize(3440, 1440)})
    for (int zoom : {100, 150})
      for (TView view : {TView::normal, TView::compressed, TView::fullScreen, TView::phone})
        for (bool two : {false, true})
          for (TRideWorkout workout :
               {TRideWorkout::free, TRideWorkout::structured, TRideWorkout::distance})
            cases.push_back({size, zoom, view, two, workout});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, TRideScreenGlTest, ::testing::ValuesIn(rideCases()),
                         [](const ::testing::TestParamInfo<TRideCase>& info) {
                           return caseName(info.param);
                         });

}  // namespace
