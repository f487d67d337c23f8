// The race scene on an X server: a race request with four simulated lanes
// posted to the worker's row 7, the kayaks drawn from their sprite files
// and animated, the scene at two sizes; screenshots go to screens/.

#include "app/display/race_scene.h"
#include "app/display/rider_display_worker.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A kayak seen from above in eight frames: the paddle turns through a stroke.
QImage kayakSprite(int lane) {
  constexpr int w = 160, h = 80;
  QImage sprite(w * TRaceScene::kFrames, h, QImage::Format_ARGB32);
  sprite.fill(Qt::transparent);
  QPainter p(&sprite);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor hull = QColor::fromHsv((lane * 53) % 360, 200, 230);
  for (int f = 0; f < TRaceScene::kFrames; ++f) {
    p.save();
    p.translate(f * w, 0);
    QPainterPath boat;
    boat.moveTo(8, h / 2.0);
    boat.quadTo(w / 2.0, 8, w - 8, h / 2.0);
    boat.quadTo(w / 2.0, h - 8, 8, h / 2.0);
    p.fillPath(boat, hull);
    p.setPen(QPen(Qt::black, 2));
    p.drawPath(boat);
    p.setBrush(Qt::darkGray);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), 10, 10);
    p.translate(w / 2.0, h / 2.0);
    p.rotate(-30 + f * 60.0 / (TRaceScene::kFrames - 1));
    p.setPen(QPen(QColor(60, 40, 20), 4));
    p.drawLine(0, -34, 0, 34);
    p.restore();
  }
  return sprite;
}

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

void screenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
  QDir().mkpath(folder);
  EXPECT_TRUE(widget.grab().save(folder + "/race_scene_" + name + ".png"));
}

}  // namespace

TEST(RaceSceneOnTheScreen, FourLanesAtTwoSizes) {
  QTemporaryDir images;
  ASSERT_TRUE(images.isValid());
  for (int lane = 1; lane <= 4; ++lane)
    ASSERT_TRUE(kayakSprite(lane).save(QDir(images.path()).filePath(TRaceScene::kayakFileName(lane))));
  QWidget player;
  player.setObjectName("tiPlayer");
  player.resize(1200, 600);
  player.show();
  qint64 now = 0;
  TRaceScene scene(&player, [&images] { return QStringList{images.path()}; }, [&now] { return now; });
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
  screenshot(player, "1200x600");
  const double share = scene.item("KAYAK4")->x() / 1200.0;

  player.resize(800, 450);
  ASSERT_TRUE(waitUntil([&] { return scene.view()->width() == 800; }));
  EXPECT_NEAR(scene.item("KAYAK4")->x() / 800.0, share, 1e-6);
  EXPECT_EQ(scene.scene()->sceneRect(), QRectF(0, 0, 800, 450));
  QApplication::processEvents();
  screenshot(player, "800x450");
}
