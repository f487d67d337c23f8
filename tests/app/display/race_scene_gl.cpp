// The race scene on an X server: a race request with four simulated lanes
// posted to the worker's row 7, the kayaks drawn from the pictures the
// program ships and animated, the scene at two sizes; screenshots go to
// screens/.

#include "event_waits.h"
#include "app/display/race_scene.h"
#include "app/shell/rider_display_worker.h"
#include "test_shot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) sptest::serveEventsOrRest();
  return done();
}

// Keeps the screenshot and checks that every kayak shows its picture: the
// hull's middle is no longer water.
void screenshot(QWidget& widget, TRaceScene& scene, int lanes, const QString& name) {
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  const QImage shot = widget.grab().toImage();
  EXPECT_TRUE(sptest::TTestShot::save(shot, folder + "/race_scene_" + name + ".png"));
  const qreal ratio = shot.devicePixelRatio();
  for (int lane = 1; lane <= lanes; ++lane) {
    QGraphicsItem* kayak = scene.item("KAYAK" + QString::number(lane));
    ASSERT_NE(kayak, nullptr);
    const QRectF hull = kayak->sceneBoundingRect();
    const QPoint middle = scene.view()->mapFromScene(hull.center() + QPointF(hull.width() / 4, 0));
    EXPECT_NE(shot.pixelColor(middle * ratio), QColor(0, 255, 255)) << name.toStdString() << " lane " << lane;
  }
}

}  // namespace

TEST(RaceSceneOnTheScreen, FourLanesAtTwoSizes) {
  // A data root without downloads: the installation's pictures.
  QTemporaryDir dataRoot;
  ASSERT_TRUE(dataRoot.isValid());
  QWidget player;
  player.setObjectName("tiPlayer");
  player.resize(1200, 600);
  player.show();
  qint64 now = 0;
  TRaceScene scene(
      &player,
      [&dataRoot] { return TRaceScene::kayakFolders(dataRoot.path(), "", "", QStringLiteral(SPINDORA_SHARE_DIR)); },
      [&now] { return now; });
  TRiderDisplayWorker worker([&now] { return now; });
  scene.registerRows(worker);
  TRaceRequest request;
  request.targetMeter = 2000;
  for (const char* name : {"Anna", "Ben", "Carla", "Dirk"}) request.lanes.push_back({name, false, true});
  request.lanes[1].ownRider = true;
  scene.post(request);
  now += 1000;
  worker.riderDisplayTimer();
  ASSERT_NE(scene.view(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return scene.view()->isVisible(); }));
  EXPECT_EQ(scene.view()->size(), player.size());
  EXPECT_NEAR(scene.boatWidth, 2 * 0.8 * (600 - 13) / 4.6, 0.01);
  // The race moves the kayaks; their paddles turn on the clock.
  scene.startKayaks();
  for (int lane = 1; lane <= 4; ++lane) scene.item("KAYAK" + QString::number(lane))->setX(5 + lane * 120);
  now += 2500;
  worker.riderDisplayTimer();
  EXPECT_EQ(scene.kayakFrame(), 4);
  QApplication::processEvents();
  screenshot(player, scene, 4, "1200x600");
  const double share = scene.item("KAYAK4")->x() / 1200.0;

  player.resize(800, 450);
  ASSERT_TRUE(waitUntil([&] { return scene.view()->width() == 800; }));
  EXPECT_NEAR(scene.item("KAYAK4")->x() / 800.0, share, 1e-6);
  EXPECT_EQ(scene.scene()->sceneRect(), QRectF(0, 0, 800, 450));
  QApplication::processEvents();
  screenshot(player, scene, 4, "800x450");
}
