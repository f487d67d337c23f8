#pragma once
// The race scene: in a race the player area shows a water course instead of
// a video. Lanes are separated by lines with ten buoys each, start and
// finish lines span the lanes, lane numbers stand at the left, the riders'
// names at the start, and an animated kayak per lane waits at the start for
// the race code to move it. One QGraphicsScene holds it; every item carries
// its tag ("LANELINE2", "BUOY2-5", "KAYAK3" …) and role, which the resize
// reads to place it again. A redraw clears the scene and reuses it.
//
// Geometry from the scene's height h and width w with n lanes: lane height
// s = (h - 13) / (n + 0.6), course end e = w - 10, kayak height k = 0.8 s,
// boat width 2 k; the course runs from x = boat width to x = e.
//
// Main thread only. The kayak pictures are "Kayak_NN.png" files of eight
// frames in a row, searched in the image folders given; they animate on the
// injected clock once the race code starts them, each kayak at its rider's
// paddling pace. The program ships its own
// pictures in the installation folder, searched after the downloaded ones.

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QGraphicsScene;
class QWidget;
class TRiderDisplayWorker;

// One lane of the scene; the group-session painter's TRaceLane is a lane's
// standing in the race table, and both live in one program.
struct TRaceSceneLane {
  QString name;          // shown at the start; empty: none
  bool ownRider = false;  // a rider of this installation rides it
  bool hasKayak = true;   // an event race shows kayaks only where athletes are
};

struct TRaceRequest {
  bool eventRace = false;
  std::vector<TRaceSceneLane> lanes;  // lane n is lanes[n - 1]
  int targetMeter = 0;           // the current leg's distance
};

struct TRaceGeometry {
  float height = 0, width = 0;
  int lanes = 0;
  float s() const { return (height - 13) / (lanes + 0.6f); }
  float e() const { return width - 10; }
  float k() const { return 0.8f * s(); }
  float boatWidth() const { return 2 * k(); }
  float raceWidth() const { return e() - boatWidth(); }
  // x of a position p (0 start, 1 finish) along the course.
  float courseX(double p) const { return boatWidth() + float(p) * raceWidth(); }
};

class TRaceScene {
public:
  enum class TRole { startLine, finishLine, laneLine, buoy, buoyLabel, laneLabel, laneName, lanePos, kayak };
  static constexpr int kTagKey = 0, kRoleKey = 1;
  static constexpr int kFrames = 8;
  static constexpr qint64 kLoopMs = 5000;
  static inline const QString kView = QStringLiteral("raceBackgroundRect");

  struct THooks {
    // A race outside an event shows the ride pages with the player page.
    std::function<void()> showPlayerPage;
    std::function<void()> hideBackground;
  };

  // playerArea: the widget the scene fills; imageFolders: where the kayak
  // pictures are searched, in order (asked at each search); clock: epoch ms.
  TRaceScene(QWidget* playerArea, std::function<QStringList()> imageFolders, std::function<qint64()> clock,
             THooks hooks = {});
  ~TRaceScene();
  TRaceScene(const TRaceScene&) = delete;
  TRaceScene& operator=(const TRaceScene&) = delete;

  // The player area the scene fills once the page has laid it out below
  // the ride panel; a scene drawn already moves there.
  void setPlayerArea(QWidget* playerArea);

  static QString kayakFileName(int lane);
  // The kayak pictures' folder under each root that is set, in this order:
  // the data root, the two external download folders, the installation.
  static QStringList kayakFolders(const QString& dataRoot, const QString& external1, const QString& external2,
                                  const QString& installation);
  // The kayak picture's file of a lane; empty when none exists.
  QString findKayakImage(int lane) const;

  void displayRaceBackground(const TRaceRequest& request, bool firstDisplay);
  void resizeRaceBackground();

  // The race's progress (the group session's painter): a lane's kayak at
  // its share of the course, its name beside it with the distance, paddling
  // one cycle of its frames in cycleMs; beyond the finish line and at rest
  // once arrived; the place label at the course's end.
  void moveKayak(int lane, double share, const QString& distanceText, qint64 cycleMs = kLoopMs);
  void arriveKayak(int lane);
  void showPlace(int lane, const QString& text);
  QString placeText(int lane) const;
  // The name the drawn scene shows for a lane (empty: none).
  QString laneName(int lane) const {
    return lane >= 1 && lane <= int(drawn_.lanes.size()) ? drawn_.lanes[size_t(lane - 1)].name : QString();
  }
  // The drawn course's length in metres (0: none).
  int targetMeter() const { return drawn_.targetMeter; }

  // The kayaks' animation (the race code starts and stops it); animate
  // shows each running kayak's frame of the clock's time.
  void startKayaks();
  void stopKayaks();
  void animate();
  int kayakFrame(int lane = 1) const;
  // A lane's paddling cycle while its kayak paddles; 0 at rest.
  qint64 paddlingCycleMs(int lane) const;

  // Worker row 7: a posted request is drawn on the next run.
  void post(TRaceRequest request);
  void registerRows(TRiderDisplayWorker& worker);
  // The kayaks move or a request waits for row 7: the worker's clock must
  // keep running.
  bool needsClock() const { return kayaksRunning_ || doDisplayRaceBackground_; }
  bool isDisplayRaceBackground = false;
  // The race logo (the loaded workout's start image) shows and is placed
  // before the scene is drawn.
  std::function<void()> showRaceLogo;
  std::function<void()> hideRaceLogo;
  // Another workout is opened: the shown scene and its logo are hidden and
  // the flag cleared, so that later rides keep no race positions and the
  // player page is the player's again. True when the scene was shown.
  bool hideRaceBackground();

  int currentRaceLaneNumber = 0;
  float boatWidth = 0, raceWidth = 0;
  QGraphicsScene* scene() const { return scene_.get(); }
  QGraphicsView* view() const { return view_; }
  QGraphicsItem* item(const QString& tag) const;
  std::vector<QGraphicsItem*> items(TRole role) const;

private:
  TRaceGeometry geometry() const;
  void addLine(TRole role, const QString& tag, float x, float y, float length, bool vertical, float thickness,
               quint32 colour);
  void addBuoys(const TRaceGeometry& g, int line, bool highlighted);
  void addKayak(const TRaceGeometry& g, int lane);
  void placeBuoy(QGraphicsItem* buoy, const TRaceGeometry& g, int line, int index) const;
  void placeBuoyLabel(QGraphicsItem* label, const TRaceGeometry& g, int index) const;

  QPointer<QWidget> host_;
  std::function<QStringList()> folders_;
  std::function<qint64()> clock_;
  THooks hooks_;
  std::unique_ptr<QGraphicsScene> scene_;
  QPointer<QGraphicsView> view_;
  float sceneWidth_ = 0;
  // The request last drawn: drawn again once a page without a size gets one.
  TRaceRequest drawn_;
  std::atomic<bool> kayaksRunning_{false};
  std::mutex postMutex_;
  TRaceRequest posted_;
  std::atomic<bool> doDisplayRaceBackground_{false};
};
