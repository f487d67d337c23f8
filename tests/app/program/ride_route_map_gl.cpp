// The route map through the real program's window: the tile address of the
// main configuration ("MapTileURL") is the one the GPX tab's map fetches
// its tiles from. The configuration is read after the program's pieces are
// made, so a piece that took the address when it was made never saw it.
// The ride stopped on the tab offers its training in the save panel, under
// which the map hides.

#include "ride_window_rig.h"
#include "ride_layout_checks.h"
#include "route_setup.h"
#include "../../support/tile_server.h"

#include <QImage>
#include <QLineEdit>
#include <QSlider>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_route_map_window {

RIDE_WINDOW_SCREENS("route_map");

namespace {

TTileServer* tiles = nullptr;

// The GPX tab while riding, at three window sizes and two zooms: the ride
// panel at the page's top, the map page below it to the tab's foot and the
// map filling the page under its error line; a layout that is asked again
// moves nothing.
void checkMapPageSizes(TSpindoraF& window) {
  const TWindowView view{window};
  auto* tab = view.find<QWidget>("tiGPX");
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_TRUE(tab && zoom);
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1920, 1080)})
    for (int percent : {100, 150}) {
      const QString name = QString("route_map_%1x%2_%3").arg(size.width()).arg(size.height()).arg(percent);
      SCOPED_TRACE(name.toStdString());
      window.resize(size);
      zoom->setValue(percent / 5);
      ride_layout::settled(tab);
      auto* page = view.find<QWidget>("rGPX");
      auto* exercise = view.find<QWidget>("pExercise");
      ASSERT_TRUE(page && exercise);
      EXPECT_EQ(exercise->parentWidget(), tab) << "the ride panel follows the shown page";
      EXPECT_TRUE(page->isVisible());
      EXPECT_EQ(page->parentWidget(), tab);
      EXPECT_NEAR(page->y(), exercise->isVisible() ? exercise->geometry().bottom() + 1 : 0, 1);
      EXPECT_NEAR(page->width(), tab->width(), 1);
      EXPECT_NEAR(page->geometry().bottom(), tab->rect().bottom(), 2);
      QWidget* map = nullptr;
      for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->objectName() != "lMapError" &&
            (!map || child->width() * child->height() > map->width() * map->height()))
          map = child;
      ASSERT_NE(map, nullptr) << "the map on its page";
      EXPECT_NEAR(map->width(), page->width(), 1);
      EXPECT_NEAR(map->geometry().bottom(), page->rect().bottom(), 2);
      EXPECT_GT(map->height(), page->height() / 2);
      screenshot(window, name);
    }
  zoom->setValue(100 / 5);
  window.resize(1366, 768);
}

// The ride stopped on the GPX tab: the question and then the save panel
// take the page's place, and the map, which would paint over them, is
// hidden itself, not only with its page. Cancel shows the ride's training
// on the trainings tab.
void theMapHidesUnderTheSavePanel(TSpindoraF& window) {
  const TWindowView view{window};
  auto* map = view.find<QWidget>("osMapX");
  ASSERT_TRUE(map && map->isVisible());
  // Long enough to be offered for storing.
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  const TQuestionView question{window};
  // The question whether to stop or pause: the map, which would paint over
  // it, hides while it shows and comes back with the answer Pause.
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  EXPECT_TRUE(map->isHidden());
  ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionNo"));
  EXPECT_TRUE(waitUntil([&] { return map->isVisible(); }, 10000));
  // Stopped in the split view, which leaves the window the ride panel's
  // height: the save panel grows the window back first.
  const int fullHeight = window.height();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Split-Mode"));
  ASSERT_TRUE(waitUntil([&] { return window.height() < fullHeight * 2 / 3; }, 20000));
  auto* panel = view.find<QWidget>("pSaveOpen");
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return question.shown() || panel->isVisible(); }));
  if (question.shown()) ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
  EXPECT_TRUE(waitUntil([&] { return window.height() >= fullHeight * 2 / 3; }, 20000))
      << window.height() << " of " << fullHeight;
  EXPECT_TRUE(map->isHidden());
  // The ride panel leaves the hidden tab's page for the window and stands
  // above the save panel, which starts at its foot.
  expectSavePanelUnderTheRidePanel(view, true);
  screenshot(window, "route_map_save_panel");
  ASSERT_NO_FATAL_FAILURE(view.click("btSaveOpenCancel"));
  ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
  EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>("tiTrainings")->isVisible(); }));
  EXPECT_FALSE(map->isVisible());
}

void theMapFetchesTheConfiguredTiles(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  // A picture beside the route file is the route workout's start image:
  // the editor's field names it.
  const QString picture = homeFolder + "/MapClimb.jpg";
  QImage shot(16, 9, QImage::Format_RGB32);
  shot.fill(Qt::darkGreen);
  ASSERT_TRUE(shot.save(picture, "JPG"));
  ASSERT_NO_FATAL_FAILURE(route_setup::readFromStartPage(window, view, "MapClimb"));
  auto* startImage = view.find<QLineEdit>("eEditorStartImage");
  ASSERT_NE(startImage, nullptr);
  EXPECT_EQ(startImage->text(), picture);
  // Riding: the ride's tabs show.
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_TRUE(pedalUntil([&] {
    route_setup::answerImportQuestion(window);
    return view.find<QWidget>("btPause")->isEnabled();
  }));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiGPX"));
  ASSERT_TRUE(waitUntil([&] { return !tiles->paths.isEmpty(); }, 60000))
      << QString::fromUtf8(fileBytes(mlog::filename())).right(4000).toStdString();
  EXPECT_TRUE(tiles->paths.first().endsWith(".png")) << tiles->paths.first().toStdString();
  screenshot(window, "route_map_tiles");
  ASSERT_NO_FATAL_FAILURE(checkMapPageSizes(window));
  ASSERT_NO_FATAL_FAILURE(theMapHidesUnderTheSavePanel(window));
}

TEST(RideRouteMap, TheGpxTabsMapFetchesTheConfiguredTiles) {
  TTileServer server;
  ASSERT_TRUE(server.server.isListening());
  tiles = &server;
  // The tile address in the main configuration the program finds at its
  // start.
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList config;
  config.storeStringValue("MapTileURL", server.tileUrl());
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
  EXPECT_EQ(runRideProgram(theMapFetchesTheConfiguredTiles), 0);
  tiles = nullptr;
}

}  // namespace

}  // namespace ride_route_map_window
