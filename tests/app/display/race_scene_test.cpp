// The race scene: its geometry from the player area's size, the tags and
// colours of lines and buoys, the kayak pictures' names, a redraw that
// leaves nothing of the first, a resize that keeps the kayaks' share of the
// course, and the worker's row 7.

#include "app/display/race_scene.h"
#include "app/shell/rider_display_worker.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <QGraphicsView>

#include <gtest/gtest.h>

namespace {

TRaceRequest lanes(int count, int ownLane = 0, bool eventRace = false) {
  TRaceRequest r;
  r.eventRace = eventRace;
  r.targetMeter = 1001;
  for (int lane = 1; lane <= count; ++lane)
    r.lanes.push_back({"Rider " + QString::number(lane), lane == ownLane, true});
  return r;
}

QColor penOf(QGraphicsItem* item) { return static_cast<QGraphicsLineItem*>(item)->pen().color(); }
QColor fillOf(QGraphicsItem* item) { return static_cast<QGraphicsEllipseItem*>(item)->brush().color(); }

struct TSceneRig {
  QWidget host;
  qint64 now = 0;
  QTemporaryDir images;
  TRaceScene scene{&host, [this] { return QStringList{images.path()}; }, [this] { return now; }};
  TSceneRig(int width = 800, int height = 600) { host.resize(width, height); }
};

}  // namespace

TEST(RaceScene, FourLanesIn600HighGiveTheLaneAndKayakSizes) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(4), true);
  EXPECT_NEAR((TRaceGeometry{600, 800, 4}.s()), 127.6, 0.05);
  EXPECT_NEAR(rig.scene.boatWidth, 204.2, 0.05);
  EXPECT_NEAR(rig.scene.boatWidth / 2, 102.1, 0.05);
  EXPECT_NEAR(rig.scene.raceWidth, 790 - 204.17, 0.05);
  EXPECT_EQ(rig.scene.currentRaceLaneNumber, 4);
  // Five lines with ten buoys each, four lane numbers, names and kayaks.
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::laneLine).size(), 5u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::buoy).size(), 50u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::laneLabel).size(), 4u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::laneName).size(), 4u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::kayak).size(), 4u);
  const float s = (600 - 13) / 4.6f;
  QGraphicsItem* kayak = rig.scene.item("KAYAK3");
  ASSERT_NE(kayak, nullptr);
  EXPECT_NEAR(kayak->boundingRect().height(), 0.8 * s, 0.01);
  EXPECT_NEAR(kayak->y(), 2 * s + 4 + 0.12 * s + 0.5 * s, 0.01);
  // Buoy 10 is bigger and sits on the finish; buoy 5 half-way.
  QGraphicsItem* buoy = rig.scene.item("BUOY2-10");
  EXPECT_NEAR(static_cast<QGraphicsEllipseItem*>(buoy)->rect().width(), 0.15 * s, 0.01);
  EXPECT_NEAR(buoy->x() + 0.075 * s, 790, 0.01);
  EXPECT_NEAR(rig.scene.item("BUOY0-5")->x() + 0.05 * s, rig.scene.boatWidth + 0.5 * rig.scene.raceWidth, 0.01);
  EXPECT_NEAR(rig.scene.item("STARTLINE")->x(), rig.scene.boatWidth, 0.01);
  EXPECT_NEAR(static_cast<QGraphicsLineItem*>(rig.scene.item("FINISHLINE"))->line().length(), 4 * s, 0.01);
}

TEST(RaceScene, TheOwnLanesLinesStandOut) {
  struct Row {
    bool eventRace;
    QColor line2, line3, line1;
  };
  const QColor red(0xFF, 0, 0), white(Qt::white);
  for (const Row& row : {Row{true, red, red, white}, Row{false, white, white, white}}) {
    SCOPED_TRACE(row.eventRace);
    TSceneRig rig;
    rig.scene.displayRaceBackground(lanes(5, 3, row.eventRace), true);
    EXPECT_EQ(penOf(rig.scene.item("LANELINE2")), row.line2);
    EXPECT_EQ(penOf(rig.scene.item("LANELINE3")), row.line3);
    EXPECT_EQ(penOf(rig.scene.item("LANELINE1")), row.line1);
    // The buoys around the own lane are blue in both, buoy 5 darker.
    EXPECT_EQ(fillOf(rig.scene.item("BUOY2-1")), QColor::fromRgba(0xFF0094FF));
    EXPECT_EQ(fillOf(rig.scene.item("BUOY3-5")), QColor::fromRgba(0xFF0026FF));
    // Others: odd lines white with grey buoy 5, even lines red with dark red buoy 5.
    EXPECT_EQ(fillOf(rig.scene.item("BUOY1-1")), white);
    EXPECT_EQ(fillOf(rig.scene.item("BUOY1-5")), QColor::fromRgba(0xFF808080));
    EXPECT_EQ(fillOf(rig.scene.item("BUOY4-1")), red);
    EXPECT_EQ(fillOf(rig.scene.item("BUOY4-5")), QColor::fromRgba(0xFF9B0000));
  }
}

TEST(RaceScene, ABuoyLabelWiderThanItsBoxIsDrawnWhole) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(4), true);
  QGraphicsItem* finish = rig.scene.item("BUOYLABEL10");
  ASSERT_NE(finish, nullptr);
  const float box = 0.45f * TRaceGeometry{600, 800, 4}.s();
  QFont font;
  font.setPixelSize(20);
  font.setBold(true);
  const qreal text = QFontMetricsF(font).horizontalAdvance("Finish");
  ASSERT_GT(text, box) << "the case this guards";
  // Right-aligned: the text runs over the box's left side, which the item covers.
  EXPECT_NEAR(finish->boundingRect().right(), box, 1e-3);
  EXPECT_NEAR(finish->boundingRect().width(), text, 1e-3);
  // Painted beyond the box's left edge, not cut off there.
  QImage image(int(text) + 40, 40, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.translate(text - box + 20, 5);
    finish->paint(&painter, nullptr, nullptr);
  }
  bool inked = false;
  for (int x = 0; x < 20 + int(text - box) - 2; ++x)
    for (int y = 0; y < image.height(); ++y) inked = inked || qAlpha(image.pixel(x, y)) > 0;
  EXPECT_TRUE(inked);
}

TEST(RaceScene, KayakPicturesAreNamedByTheirLaneWithTwoDigits) {
  EXPECT_EQ(TRaceScene::kayakFileName(7), "Kayak_07.png");
  EXPECT_EQ(TRaceScene::kayakFileName(12), "Kayak_12.png");
  TSceneRig rig;
  EXPECT_EQ(rig.scene.findKayakImage(7), "");
  QImage sprite(8 * 40, 20, QImage::Format_ARGB32);
  sprite.fill(Qt::yellow);
  ASSERT_TRUE(sprite.save(QDir(rig.images.path()).filePath("Kayak_07.png")));
  EXPECT_EQ(rig.scene.findKayakImage(7), QDir(rig.images.path()).filePath("Kayak_07.png"));
}

// The shipped pictures: installed from the repository's share folder.
const QString kShippedKayaks = QStringLiteral(SPINDORA_SHARE_DIR "/downloads/media/freeMedia/Images/kayakRace");

TEST(RaceScene, DownloadedKayakPicturesGoBeforeTheShippedOnes) {
  EXPECT_EQ(TRaceScene::kayakFolders("/data/", "", "/ext2", "/opt/spindora/"),
            (QStringList{"/data/downloads/media/freeMedia/Images/kayakRace",
                         "/ext2/downloads/media/freeMedia/Images/kayakRace",
                         "/opt/spindora/downloads/media/freeMedia/Images/kayakRace"}));
  QTemporaryDir dataRoot;
  const QString installation = QStringLiteral(SPINDORA_SHARE_DIR);
  QWidget host;
  TRaceScene scene(&host, [&] { return TRaceScene::kayakFolders(dataRoot.path(), "", "", installation); }, {});
  // Nothing downloaded: the shipped picture.
  EXPECT_EQ(scene.findKayakImage(12), kShippedKayaks + "/Kayak_12.png");
  const QString downloads = dataRoot.filePath("downloads/media/freeMedia/Images/kayakRace");
  ASSERT_TRUE(QDir().mkpath(downloads));
  ASSERT_TRUE(QFile::copy(kShippedKayaks + "/Kayak_12.png", downloads + "/Kayak_12.png"));
  EXPECT_EQ(scene.findKayakImage(12), downloads + "/Kayak_12.png");
}

TEST(RaceScene, TheShippedKayaksHoldEightDistinctFramesInARow) {
  // Read by Qt's PNG reader; the paddle moves from frame to frame.
  for (int lane : {1, 7, 12, 15}) {
    SCOPED_TRACE(lane);
    QImage sprite;
    ASSERT_TRUE(sprite.load(kShippedKayaks + "/" + TRaceScene::kayakFileName(lane)));
    ASSERT_EQ(sprite.width() % TRaceScene::kFrames, 0);
    const int w = sprite.width() / TRaceScene::kFrames;
    // As wide as the kayak's place in the scene: twice its height.
    EXPECT_EQ(w, 2 * sprite.height());
    EXPECT_TRUE(sprite.hasAlphaChannel());
    for (int f = 0; f < TRaceScene::kFrames; ++f) {
      const QImage frame = sprite.copy(f * w, 0, w, sprite.height());
      const QImage next = sprite.copy((f + 1) % TRaceScene::kFrames * w, 0, w, sprite.height());
      EXPECT_NE(frame, next) << "frame " << f;
      // The hull fills the frame's middle; its corners are water.
      EXPECT_EQ(qAlpha(frame.pixel(w / 2 + 30, sprite.height() / 2)), 255);
      EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0);
    }
  }
  // Each lane has its own colour.
  QImage seven(kShippedKayaks + "/Kayak_07.png"), twelve(kShippedKayaks + "/Kayak_12.png");
  EXPECT_NE(seven.pixel(110, 40), twelve.pixel(110, 40));
}

TEST(RaceScene, TheKayaksPaddleOnTheInjectedClock) {
  TSceneRig rig;
  ASSERT_TRUE(QFile::copy(kShippedKayaks + "/Kayak_01.png", rig.images.filePath("Kayak_01.png")));
  rig.scene.displayRaceBackground(lanes(1), true);
  QGraphicsItem* kayak = rig.scene.item("KAYAK1");
  ASSERT_NE(kayak, nullptr);
  const auto picture = [&] {
    QImage image(kayak->boundingRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    kayak->paint(&painter, nullptr, nullptr);
    return image;
  };
  const QImage still = picture();
  // Drawn from the picture, not left empty.
  EXPECT_EQ(qAlpha(still.pixel(still.width() / 2 + 20, still.height() / 2)), 255);
  rig.now += 2000;
  rig.scene.animate();
  EXPECT_EQ(picture(), still) << "stopped until the race starts them";
  rig.scene.startKayaks();
  rig.now += 5000 * 2 / 8;
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(), 2);
  const QImage moved = picture();
  EXPECT_NE(moved, still);
  // A full loop later the same frame shows again.
  rig.now += 5000;
  rig.scene.animate();
  EXPECT_EQ(picture(), moved);
}

// A kayak paddles at the pace its move asks; a new pace goes on from the
// stroke it is in; other lanes keep their own pace.
TEST(RaceScene, EachKayakPaddlesAtItsOwnPace) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(2), true);
  rig.scene.moveKayak(1, 0.1, "100m", 1000);
  rig.scene.moveKayak(2, 0.1, "100m", 4000);
  rig.now += 500;
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(1), 4);
  EXPECT_EQ(rig.scene.kayakFrame(2), 1);
  // Half-way through its stroke, lane 1 slows to 2 s a cycle: the same
  // frame shows, and a quarter of the new cycle later two frames more.
  rig.scene.moveKayak(1, 0.2, "200m", 2000);
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(1), 4);
  rig.now += 500;
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(1), 6);
  EXPECT_EQ(rig.scene.kayakFrame(2), 2);
  EXPECT_EQ(rig.scene.paddlingCycleMs(1), 2000);
  // A move without a pace keeps the kayak paddling as it does.
  rig.scene.moveKayak(2, 0.3, "300m", 0);
  EXPECT_EQ(rig.scene.paddlingCycleMs(2), 4000);
}

TEST(RaceScene, ARedrawLeavesNothingOfTheFirstDrawing) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(6), true);
  QGraphicsScene* first = rig.scene.scene();
  rig.scene.displayRaceBackground(lanes(2), false);
  EXPECT_EQ(rig.scene.scene(), first);
  EXPECT_EQ(rig.scene.item("KAYAK6"), nullptr);
  EXPECT_EQ(rig.scene.item("LANELINE3"), nullptr);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::buoy).size(), 30u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::kayak).size(), 2u);
}

TEST(RaceScene, WideningKeepsEachKayaksShareOfTheCourse) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(4), true);
  // The race code moved kayak 2 forward.
  QGraphicsItem* kayak = rig.scene.item("KAYAK2");
  kayak->setX(300);
  const double share = kayak->x() / 800.0;
  rig.host.resize(1200, 600);
  rig.scene.resizeRaceBackground();
  EXPECT_NEAR(kayak->x() / 1200.0, share, 1e-6);
  EXPECT_NEAR(rig.scene.item("FINISHLINE")->x(), 1190, 0.01);
  EXPECT_NEAR(static_cast<QGraphicsLineItem*>(rig.scene.item("LANELINE4"))->line().length(), 1190, 0.01);
  // Buoys follow the longer course.
  const TRaceGeometry g{600, 1200, 4};
  EXPECT_NEAR(rig.scene.item("BUOY1-5")->x() + 0.05 * g.s(), g.courseX(0.5), 0.01);
  // A lower area shrinks the lanes.
  rig.host.resize(1200, 300);
  rig.scene.resizeRaceBackground();
  const TRaceGeometry low{300, 1200, 4};
  EXPECT_NEAR(kayak->boundingRect().height(), low.k(), 0.01);
  EXPECT_NEAR(kayak->y(), low.s() / 2 + low.s() + 4 + 0.12 * low.s(), 0.01);
}

// The player page carries the scene; a run prepared before that page was
// ever shown is drawn on a page without a size.
TEST(RaceScene, ASceneDrawnOnAPageWithoutASizeFillsItOnceItHasOne) {
  TSceneRig rig(0, 0);
  rig.scene.displayRaceBackground(lanes(2, 1, true), true);
  rig.host.resize(800, 600);
  rig.scene.resizeRaceBackground();
  auto* view = rig.host.findChild<QGraphicsView*>(TRaceScene::kView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 800, 600));
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::kayak).size(), 2u);
  EXPECT_NEAR(rig.scene.item("FINISHLINE")->x(), 790, 0.01);
  EXPECT_NEAR(rig.scene.boatWidth, (TRaceGeometry{600, 800, 2}.boatWidth()), 0.01);
}

TEST(RaceScene, NoLanesDrawTheTopLineOnly) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(0, 0, true), true);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::laneLine).size(), 1u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::buoy).size(), 10u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::buoyLabel).size(), 2u);
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::kayak).size(), 0u);
  EXPECT_NEAR(static_cast<QGraphicsLineItem*>(rig.scene.item("STARTLINE"))->line().length(), 0, 1e-6);
}

TEST(RaceScene, TheWorkersRow7DrawsAPostedRequestAndTheKayaksAnimateOnTheClock) {
  TSceneRig rig;
  TRiderDisplayWorker worker([&rig] { return rig.now; });
  rig.scene.registerRows(worker);
  worker.riderDisplayTimer();
  EXPECT_EQ(rig.scene.scene(), nullptr);
  rig.scene.post(lanes(4));
  rig.now += 1000;
  worker.riderDisplayTimer();
  ASSERT_NE(rig.scene.scene(), nullptr);
  EXPECT_TRUE(rig.scene.isDisplayRaceBackground);
  // Stopped until the race starts them; then eight frames in 5 s.
  rig.now += 1000;
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(), 0);
  rig.scene.startKayaks();
  rig.now += 1300;
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(), 2);
  rig.now += 5000;
  rig.scene.animate();
  EXPECT_EQ(rig.scene.kayakFrame(), 2);
  // The half-way label reads half the leg's distance.
  ASSERT_NE(rig.scene.item("BUOYLABEL5"), nullptr);
}

// Another workout ends the race's view: the scene and its logo go, the flag
// is cleared (later rides keep no race positions), a resize of the page
// does not bring it back, and the next race draws it again.
TEST(RaceScene, HidingTakesTheSceneAndTheLogoDownUntilTheNextRace) {
  TSceneRig rig;
  int logoHidden = 0;
  rig.scene.hideRaceLogo = [&logoHidden] { ++logoHidden; };
  EXPECT_FALSE(rig.scene.hideRaceBackground()) << "nothing shown yet";
  TRiderDisplayWorker worker([&rig] { return rig.now; });
  rig.scene.registerRows(worker);
  rig.scene.post(lanes(2));
  rig.now += 1000;
  worker.riderDisplayTimer();
  ASSERT_TRUE(rig.scene.isDisplayRaceBackground);
  rig.scene.startKayaks();
  EXPECT_TRUE(rig.scene.hideRaceBackground());
  EXPECT_FALSE(rig.scene.isDisplayRaceBackground);
  EXPECT_TRUE(rig.scene.view()->isHidden());
  EXPECT_EQ(logoHidden, 1);
  EXPECT_FALSE(rig.scene.needsClock()) << "the kayaks stopped";
  EXPECT_FALSE(rig.scene.hideRaceBackground());
  EXPECT_EQ(logoHidden, 1);
  rig.host.resize(1000, 600);
  rig.scene.resizeRaceBackground();
  EXPECT_TRUE(rig.scene.view()->isHidden());
  rig.scene.post(lanes(3));
  rig.now += 1000;
  worker.riderDisplayTimer();
  EXPECT_TRUE(rig.scene.isDisplayRaceBackground);
  EXPECT_FALSE(rig.scene.view()->isHidden());
  EXPECT_EQ(rig.scene.currentRaceLaneNumber, 3);
}

// The race's progress: the name goes to the side of the boat with room and
// carries the distance; arrived, the boat is beyond the finish line and the
// name stands before it without the distance; the place label is made once.
TEST(RaceScene, TheNameFollowsItsBoatWithTheDistanceAndThePlaceShowsAtTheEnd) {
  TSceneRig rig;
  rig.scene.displayRaceBackground(lanes(2), true);
  QGraphicsItem* kayak = rig.scene.item("KAYAK1");
  QGraphicsItem* name = rig.scene.item("LANENAME1");
  ASSERT_NE(kayak, nullptr);
  ASSERT_NE(name, nullptr);
  const float course = rig.scene.raceWidth, boat = rig.scene.boatWidth;

  rig.scene.moveKayak(1, 0.2, "-40m");
  EXPECT_NEAR(kayak->x(), 0.2 * course, 0.01);
  EXPECT_NEAR(name->x(), 0.2 * course + boat + 5, 0.01);
  rig.scene.moveKayak(1, 0.8, "800m");
  EXPECT_NEAR(kayak->x(), 0.8 * course, 0.01);
  EXPECT_LT(name->x(), kayak->x());
  EXPECT_NEAR(name->x() + 250 + 5, kayak->x(), 0.01);

  rig.scene.arriveKayak(1);
  EXPECT_NEAR(kayak->x(), course + 0.1 * boat, 0.01);
  EXPECT_NEAR(name->x(), course - 5 - 250, 0.01);

  EXPECT_EQ(rig.scene.item("LANEPOS1"), nullptr);
  rig.scene.showPlace(1, "1. in 1:05,432");
  rig.scene.showPlace(1, "2. in 1:05,432");
  EXPECT_EQ(rig.scene.items(TRaceScene::TRole::lanePos).size(), 1u);
  EXPECT_EQ(rig.scene.placeText(1), "2. in 1:05,432");
  // A move of another lane leaves this one where it is.
  rig.scene.moveKayak(2, 0.5, "500m");
  EXPECT_NEAR(kayak->x(), course + 0.1 * boat, 0.01);
}
