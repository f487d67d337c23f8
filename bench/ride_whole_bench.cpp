// What a ride costs: the real program (its window offscreen on an X server,
// the ride screen, the display duties, the simulated devices) with two
// riders on the free training, measured three ways:
//  - idle: the start page with nothing happening, per second of the real
//    clock;
//  - at the real pace: the ride's clock follows the real one for a slice of
//    wall-clock time, CPU time per real second (the share of a core a rider
//    sees);
//  - fast-forwarded: an hour of ride time as fast as the ride screen shows
//    each second, CPU time per ride-minute.
// It prints peak RSS and, while riding, the longest main-thread stall (gaps
// of a 20 ms heartbeat timer beyond its period); an empty Qt window served
// the same way is the reference.
//
// A fourth measure, the window's general re-layout: the chain run once at a
// new window size with one page shown (the start page, the workouts, the
// ride screen, the player), its wall and CPU time, and how many controls of
// a page that does not show it moved (it should move none: a hidden page is
// laid out when it is opened).
//
// Two more rides, each from a first start of its own: the two riders on a
// GPX route (the route map's page, then the training tab), and on a workout
// whose route video is a 1080p H.264 clip played at 1.5x (the frames the
// player showed and dropped).
//
// Run it under an X server: xvfb-run -a build/bench/bench/ride_whole_bench
// (RIDE_BENCH_REAL_S and RIDE_BENCH_MINUTES change the slice and the hour;
// RIDE_BENCH_CENSUS=1 lists what woke the main thread in each phase and
// when its long stalls came).

#include "../tests/app/program/ride_window_rig.h"

#include "../tests/app/program/route_setup.h"
#include "../tests/support/tile_server.h"

#include "app/layout/main_layout.h"
#include "media/engine/ff_player.h"
#include "media/media_center.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaEnum>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <map>
#include <string>
#include <vector>

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The main thread's longest stall: a timer that should fire every 20 ms.
class TStallMeter {
public:
  TStallMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      const qint64 cpu = threadCpuNs();
      if (last_ >= 0) {
        const qint64 stall = now - last_ - kPeriodMs * 1000000;
        longest_ = std::max(longest_, stall);
        // The main thread's own CPU time in the gap: a stall it spent
        // working is the program's, one it spent waiting for a core is the
        // machine's.
        if (stall > kLongStallNs) stalls_.push_back({last_ / 1000000, stall / 1000000, (cpu - lastCpu_) / 1000000});
      }
      last_ = now;
      lastCpu_ = cpu;
    });
  }
  void start() {
    longest_ = 0;
    last_ = -1;
    clock_.start();
    timer_.start(kPeriodMs);
  }
  double stop() {
    timer_.stop();
    return double(longest_) / 1e6;
  }
  // The stalls beyond 50 ms: when (ms after the start), how long and how
  // much of it the main thread ran (ms).
  struct TStall {
    qint64 atMs, ms, cpuMs;
  };
  const std::vector<TStall>& longStalls() const { return stalls_; }

private:
  static constexpr int kPeriodMs = 20;
  static constexpr qint64 kLongStallNs = 50 * 1000000;
  std::vector<TStall> stalls_;
  qint64 lastCpu_ = 0;
  static qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1;
  qint64 longest_ = 0;
};

int envInt(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

struct TPhase {
  double cpu = 0, wall = 0, stallMs = 0;
  // How often the main thread woke up (any event, timer or hand-over).
  long wakes = 0;
  // With RIDE_BENCH_CENSUS: what woke it and its long stalls.
  std::string census;
};

// Counts the main thread's wake-ups while it lives.
class TWakeCounter {
public:
  TWakeCounter() {
    connection_ = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                   [this] { ++wakes_; });
  }
  ~TWakeCounter() { QObject::disconnect(connection_); }
  long wakes() const { return wakes_; }

private:
  QMetaObject::Connection connection_;
  long wakes_ = 0;
};

// With RIDE_BENCH_CENSUS: what the main thread's events were (type and
// receiver), the most frequent first.
class TEventCensus : public QObject {
public:
  TEventCensus() {
    if (enabled()) QCoreApplication::instance()->installEventFilter(this);
  }
  ~TEventCensus() override { QCoreApplication::instance()->removeEventFilter(this); }
  static bool enabled() { return qEnvironmentVariableIntValue("RIDE_BENCH_CENSUS") > 0; }
  std::string text(double seconds) const {
    std::string out;
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [what, count] : counts_) sorted.emplace_back(count, what);
    std::sort(sorted.rbegin(), sorted.rend());
    char line[64];
    for (size_t i = 0; i < std::min<size_t>(sorted.size(), 25); ++i) {
      std::snprintf(line, sizeof line, "    %8.2f/s  ", double(sorted[i].first) / seconds);
      out += line + sorted[i].second + "\n";
    }
    return out;
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->thread() != thread()) return false;
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    std::string what = (type ? type : std::to_string(int(event->type()))) + " -> " +
                       watched->metaObject()->className();
    if (!watched->objectName().isEmpty()) what += " " + watched->objectName().toStdString();
    if (const QObject* parent = watched->parent(); parent && watched->objectName().isEmpty())
      what += " (in " + std::string(parent->metaObject()->className()) + " " + parent->objectName().toStdString() + ")";
    ++counts_[what];
    return false;
  }

private:
  std::map<std::string, long> counts_;
};

// Serves the event loop for seconds of the real clock; with ride, the
// ride's clock follows the real one. Idle, nothing else ticks: the stall
// meter and the pace would cost more than what is measured.
TPhase serveRealTime(int seconds, bool ride) {
  // A profiler attached for one phase starts at this line (stderr).
  std::fprintf(stderr, "phase starts: %s, %d s\n", ride ? "ride" : "idle", seconds);
  std::fflush(stderr);
  TStallMeter stall;
  if (ride) stall.start();
  QElapsedTimer wall;
  wall.start();
  const double cpu = cpuSeconds();
  const qint64 rideStart = rideClock.elapsedMs;
  TWakeCounter wakes;
  TEventCensus census;
  QEventLoop loop;
  QTimer pace;
  QObject::connect(&pace, &QTimer::timeout, [&] {
    TMainThread::checkSynchronize();
    if (ride) rideClock.elapsedMs = rideStart + wall.elapsed();
    // A coarse timer may fire a little early: the idle one ends the slice.
    if (!ride || wall.elapsed() >= seconds * 1000) loop.quit();
  });
  if (ride) {
    pace.start(50);
  } else {
    pace.setSingleShot(true);
    pace.start(seconds * 1000);
  }
  loop.exec();
  TPhase phase{cpuSeconds() - cpu, double(wall.elapsed()) / 1000, stall.stop(), wakes.wakes(), {}};
  if (TEventCensus::enabled()) {
    phase.census = census.text(phase.wall);
    for (const auto& [at, ms, cpuMs] : stall.longStalls())
      phase.census += "    stall " + std::to_string(ms) + " ms at " + std::to_string(at) + " ms, main thread ran " +
                      std::to_string(cpuMs) + " ms of it\n";
  }
  return phase;
}

void printPhase(const char* name, const TPhase& phase, double perUnit, const char* unit) {
  std::printf("%-26s cpu %8.3f s  wall %8.1f s  %7.3f %% of a core  %8.2f ms cpu/%s  stall %7.1f ms  rss %6ld MB"
              "  wakes %6.1f/s\n",
              name, phase.cpu, phase.wall, 100 * phase.cpu / std::max(phase.wall, 1e-9), 1000 * phase.cpu / perUnit,
              unit, phase.stallMs, peakRssKb() / 1024, double(phase.wakes) / std::max(phase.wall, 1e-9));
  std::fputs(phase.census.c_str(), stdout);
}

void chooseFreeTraining(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Free Training") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Free Training"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

void wholeRide(TSpindoraF& window) {
  const TWindowView view{window};
  const int realSeconds = envInt("RIDE_BENCH_REAL_S", 60);
  const int minutes = envInt("RIDE_BENCH_MINUTES", 60);
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  // What the start leaves running (the library scan, the first look-ups)
  // settles first.
  serveRealTime(10, false);
  const TPhase idle = serveRealTime(realSeconds, false);
  printPhase("idle start page", idle, idle.wall, "s");

  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(secondRider(view));
  ASSERT_NO_FATAL_FAILURE(chooseFreeTraining(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));

  const TPhase real = serveRealTime(realSeconds, true);
  printPhase("two riders, real pace", real, real.wall, "s");

  TStallMeter stall;
  stall.start();
  QElapsedTimer wall;
  wall.start();
  const double cpu = cpuSeconds();
  ASSERT_NO_FATAL_FAILURE(rideFor(view, minutes * 60));
  const TPhase fast{cpuSeconds() - cpu, double(wall.elapsed()) / 1000, stall.stop(), 0, {}};
  printPhase("two riders, fast-forward", fast, minutes, "ride-min");
  std::fflush(stdout);
}

// The reference: an empty window of the same size, served for the slice.
void emptyWindow() {
  QWidget empty;
  empty.resize(1600, 1000);
  empty.show();
  const int seconds = std::min(envInt("RIDE_BENCH_REAL_S", 60), 20);
  const TPhase phase = serveRealTime(seconds, false);
  printPhase("empty Qt window", phase, phase.wall, "s");
  // What the riding phase's own timers cost (the 20 ms heartbeat of the
  // stall meter and the 50 ms pace of the ride's clock): part of the share
  // printed for the ride at the real pace, none of the program's.
  const qint64 rideMs = rideClock.elapsedMs;
  const TPhase timers = serveRealTime(seconds, true);
  rideClock.elapsedMs = rideMs;
  printPhase("empty window, ride timers", timers, timers.wall, "s");
}

// Each ride of its own starts from a first start: a home folder of its own
// under the process's one.
void freshHome(const char* name) {
  static const QString base = homeFolder;
  homeFolder = base + "/" + name;
  QDir(homeFolder).removeRecursively();
  QDir().mkpath(homeFolder);
  qputenv("HOME", homeFolder.toUtf8());
  qputenv("XDG_CONFIG_HOME", (homeFolder + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (homeFolder + "/data").toUtf8());
}

void twoRidersReady(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(secondRider(view));
}

// The two riders on a GPX route read from the start page (a climb of 2 km,
// the route's questions answered as the route tests answer them), at the
// real pace: half the slice on the route map's page, half on the ride
// screen's training tab with the route's slope profile.
void routeRide(TSpindoraF& window) {
  const TWindowView view{window};
  const int realSeconds = envInt("RIDE_BENCH_REAL_S", 60);
  ASSERT_NO_FATAL_FAILURE(twoRidersReady(view));
  ASSERT_NO_FATAL_FAILURE(route_setup::readFromStartPage(window, view, "BenchClimb"));
  ASSERT_NO_FATAL_FAILURE(view.click("btPlay"));
  ASSERT_TRUE(pedalUntil([&] {
    route_setup::answerImportQuestion(window);
    return view.find<QWidget>("btPause")->isEnabled();
  }));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiGPX"));
  const TPhase map = serveRealTime((realSeconds + 1) / 2, true);
  printPhase("route, map page", map, map.wall, "s");
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  const TPhase profile = serveRealTime(realSeconds / 2, true);
  printPhase("route, training tab", profile, profile.wall, "s");
  TPhase both = map;
  both.cpu += profile.cpu;
  both.wall += profile.wall;
  both.stallMs = std::max(map.stallMs, profile.stallMs);
  both.wakes += profile.wakes;
  both.census.clear();
  printPhase("route workout, real pace", both, both.wall, "s");
  std::fflush(stdout);
}

TMyMediaCenter* benchMedia = nullptr;
// RIDE_BENCH_VIDEO_SPEED: the clip's speed (default 1.5; 1 for the same
// clip at its own pace, to compare).
double videoSpeed() {
  bool ok = false;
  const double speed = qEnvironmentVariable("RIDE_BENCH_VIDEO_SPEED").toDouble(&ok);
  return ok && speed >= 0.1 && speed <= 5 ? speed : 1.5;
}

// A workout whose second playlist (the route or picture video, silent, its
// speed set by the ride) is a 1080p H.264 clip made here by the ffmpeg tool,
// long enough for the slice at 1.5x.
void writeVideoWorkout(int realSeconds) {
  const QString folder = dataRoot() + "myExercises/";
  ASSERT_TRUE(QDir().mkpath(folder));
  const int clipSeconds = int(realSeconds * videoSpeed()) + 30;
  QElapsedTimer made;
  made.start();
  ASSERT_TRUE(makeMediaFile(folder + "bench1080.mp4",
                            {"-f", "lavfi", "-i", QString("testsrc2=s=1920x1080:r=30:d=%1").arg(clipSeconds),
                             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "30"}))
      << "the ffmpeg tool made no clip";
  std::fprintf(stderr, "1080p clip of %d s made in %.1f s\n", clipSeconds, double(made.elapsed()) / 1000);
  QFile playlist(folder + "Bench-Video.sptp");
  ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
  playlist.write(QString("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraPlaylist>\r\n"
                         "  </SpindoraPlaylist>\r\n  <SpindoraPlaylist>\r\n"
                         "    <entry>\r\n      <filename>%1</filename>\r\n      <startPos>0</startPos>\r\n"
                         "      <duration>%2</duration>\r\n      <maxDuration>%2</maxDuration>\r\n"
                         "    </entry>\r\n  </SpindoraPlaylist>\r\n</Spindora>\r\n")
                     .arg(folder + "bench1080.mp4")
                     .arg(clipSeconds)
                     .toUtf8());
  playlist.close();
  QFile workout(folder + "Bench-Video.sptx");
  ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
  workout.write(QString("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraExercise>\r\n"
                        "    <name>Bench video</name>\r\n    <code>benchvideo</code>\r\n"
                        "    <version>6</version>\r\n    <sportType>Road</sportType>\r\n"
                        "    <ratioExercise>true</ratioExercise>\r\n"
                        "    <playlist>%1</playlist>\r\n"
                        "    <sequence>\r\n      <name>Ride</name>\r\n      <loops>1</loops>\r\n"
                        "      <leg>\r\n        <level>S</level>\r\n        <levelRatio>50</levelRatio>\r\n"
                        "        <duration>30:00</duration>\r\n        <targetMeter>-1</targetMeter>\r\n"
                        "        <rpm>0</rpm>\r\n        <bpm>0</bpm>\r\n      </leg>\r\n"
                        "    </sequence>\r\n  </SpindoraExercise>\r\n</Spindora>\r\n")
                    .arg(folder + "Bench-Video.sptp")
                    .toUtf8());
}

// A workout of this bench's own, chosen on the workouts page.
void chooseOwnWorkout(const TWindowView& view, const QString& name) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && gridRow(*grid, name) >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, name), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

// The two riders on that workout, the player tab showing the clip at 1.5x
// for the slice of the real clock: CPU share, and the frames the video
// player showed and dropped in it.
void videoRide(TSpindoraF& window) {
  const TWindowView view{window};
  const int realSeconds = envInt("RIDE_BENCH_REAL_S", 60);
  ASSERT_NE(benchMedia, nullptr);
  ASSERT_NO_FATAL_FAILURE(twoRidersReady(view));
  ASSERT_NO_FATAL_FAILURE(chooseOwnWorkout(view, "Bench video"));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  TFFPlayer* player = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // The program's players are the FFmpeg engine's (its only kind).
    player = static_cast<TFFPlayer*>(benchMedia->imagePlayer());
    return player && player->displayedFrames() > 0;
  }, 30000)) << "the clip did not show";
  // The center's ratio stretches the clip's time stamps (setpts=ratio*PTS):
  // a clip played 1.5 times as fast takes 1/1.5.
  benchMedia->changeSpeedForImage(1 / videoSpeed());
  // The new speed from the next frames on.
  serveRealTime(2, true);
  const int shown = player->displayedFrames(), dropped = player->droppedFrames();
  const TPhase phase = serveRealTime(realSeconds, true);
  const std::string name = "video 1080p H.264 at " + QString::number(videoSpeed()).toStdString() + "x";
  printPhase(name.c_str(), phase, phase.wall, "s");
  const int shownNow = player->displayedFrames() - shown, droppedNow = player->droppedFrames() - dropped;
  std::printf("%-26s speed %.2f  frames shown %d (%.1f/s of the clip's %.0f at this speed), dropped %d\n", "",
              1 / benchMedia->getImageSpeed(), shownNow, shownNow / std::max(phase.wall, 1e-9), 30 * videoSpeed(),
              droppedNow);
  std::fflush(stdout);
}

// The general re-layout.
std::atomic<qint64> layoutJumps{0};
TMainLayout* benchLayout = nullptr;

// Page faults of the main thread so far (the kernel mapping fresh memory on
// its first touch; costly on a virtual machine).
long threadMinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

bool openTabByClick(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  if (!tabs || !widget) return false;
  const int index = tabs->indexOf(widget);
  if (index < 0 || !waitUntil([&] { return tabs->isVisible() && tabs->isTabVisible(index); }, 5000)) return false;
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
  return waitUntil([&] { return tabs->currentIndex() == index && widget->isVisible(); }, 5000);
}

// A page beside the ride screen: the side menu's "to training" shows the
// ride's tabs when the rider is elsewhere.
bool menuEntryShows(const TWindowView& view, const QString& entry);

bool rideTab(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  if (!tabs || !widget) return false;
  // A tab the ride's tabs do not show (the route map without a route) is
  // not reached: the entry is not offered while those tabs show.
  if ((!tabs->isVisible() || !tabs->isTabVisible(tabs->indexOf(widget))) && menuEntryShows(view, "to training"))
    clickMenu(view, "to training");
  return openTabByClick(view, page);
}

bool shownWithin(const TWindowView& view, const char* panel) {
  auto* widget = view.find<QWidget>(panel);
  return widget && waitUntil([widget] { return widget->isVisible(); }, 5000);
}

bool clickShownButton(const TWindowView& view, const char* name) {
  auto* button = view.find<QAbstractButton>(name);
  if (!button || !waitUntil([button] { return button->isVisible() && button->isEnabled(); }, 5000)) return false;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  return true;
}

bool menuEntryShows(const TWindowView& view, const QString& entry) {
  for (QLabel* label : view.window.findChildren<QLabel*>()) {
    if (!label->objectName().startsWith("menuLabel") || label->text() != entry) continue;
    auto* row = view.find<QWidget>("menuRow" + label->objectName().mid(QStringLiteral("menuLabel").size()));
    return row && row->isVisible();
  }
  return false;
}

// The editor in its simple or professional mode, as the rider reaches it:
// its tab beside the ride's, or "Create new workout" on the workouts page.
bool editorInMode(const TWindowView& view, bool pro) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* editor = view.find<QWidget>("tiEditor");
  if (!tabs || !editor) return false;
  const bool tabShows = tabs->isVisible() && tabs->isTabVisible(tabs->indexOf(editor));
  if (tabShows || menuEntryShows(view, "to editor")) {
    if (!tabShows) clickMenu(view, "to editor");
    if (!openTabByClick(view, "tiEditor")) return false;
  } else {
    clickMenu(view, "Workouts");
    if (!clickShownButton(view, "btExerciseNew") || !shownWithin(view, "pEditorSelector") ||
        !clickShownButton(view, "btEditorERG") || !shownWithin(view, "tiEditor"))
      return false;
  }
  auto proShown = [&] {
    auto* author = view.find<QWidget>("eEditorAuthor");
    return author && author->isVisible();
  };
  if (proShown() != pro) {
    auto* sequence = view.find<QWidget>("pEditorSequence");
    if (!clickShownButton(view, sequence && sequence->isVisible() ? "btEditorProMode2" : "btEditorProMode"))
      return false;
  }
  return waitUntil([&] { return proShown() == pro; }, 5000);
}

// The chain's own spacing is stepped over: each run comes a second after
// the previous one, as after a pause in the rider's drag.
void serveLayout() {
  for (int round = 0; round < 6; ++round) {
    layoutJumps += 1100;
    waitUntil([] { return false; }, 100);
    if (!benchLayout->chain().stepPending()) break;
  }
}

// Every control of the page, by object, at its place.
std::map<QWidget*, QRect> placesIn(QWidget* page) {
  std::map<QWidget*, QRect> places;
  for (QWidget* widget : page->findChildren<QWidget*>()) places[widget] = widget->geometry();
  return places;
}

int movedSince(const std::map<QWidget*, QRect>& before) {
  int moved = 0;
  for (const auto& [widget, place] : before) moved += widget->geometry() != place ? 1 : 0;
  return moved;
}

// The controls of a place map that are elsewhere now.
void collectMoved(const std::map<QWidget*, QRect>& before, std::set<QWidget*>& moved) {
  for (const auto& [widget, place] : before)
    if (widget->geometry() != place) moved.insert(widget);
}

// The named controls among those that moved, whose parent did not move (where
// a move starts), a few of them: what touched a hidden page.
QString movedNames(const std::set<QWidget*>& moved) {
  QStringList names;
  for (QWidget* widget : moved) {
    if (widget->objectName().isEmpty() || moved.count(widget->parentWidget()) > 0) continue;
    names << widget->objectName();
  }
  names.sort();
  if (names.size() > 8) names = names.mid(0, 8) << "...";
  return names.join(' ');
}

struct TRelayoutRun {
  double wallMs = 0, cpuMs = 0;
  // What the adapter set on the widgets in the run (every commit of the
  // chain), against how many controls of the window ended elsewhere: a
  // control placed twice shows as more sets than moves.
  int geometrySets = 0, moved = 0;
  int commits = 0;  // passes of the adapter over every control
  long faults = 0;  // page faults of the main thread in the run
};

// The window takes the size without the chain seeing it; then one general
// re-layout through the resize check, timed.
TRelayoutRun relayoutAt(TSpindoraF& window, QSize size) {
  benchLayout->flags().skipFormResize = true;
  window.resize(size);
  waitUntil([&] { return window.size() == size; }, 5000);
  QApplication::processEvents();
  benchLayout->flags().skipFormResize = false;
  layoutJumps += 1100;
  const std::map<QWidget*, QRect> before = placesIn(&window);
  benchLayout->adapter().resetCounts();
  QElapsedTimer wall;
  const double cpu = threadCpuMs();
  const long faults = threadMinorFaults();
  wall.start();
  benchLayout->chain().checkFormResize(nullptr, true);
  TRelayoutRun run{double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu, 0, 0};
  run.faults = threadMinorFaults() - faults;
  run.geometrySets = benchLayout->adapter().counts().geometry;
  run.commits = benchLayout->adapter().counts().passes;
  run.moved = movedSince(before);
  return run;
}

void generalRelayout(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NE(benchLayout, nullptr);
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  window.resize(1600, 900);
  ASSERT_NO_FATAL_FAILURE(chooseFreeTraining(view));
  const int runs = envInt("RELAYOUT_BENCH_RUNS", 20);
  struct TPageRun {
    const char* name;
    std::function<bool()> open;
    const char* hidden;  // a page that does not show meanwhile
  };
  const std::vector<TPageRun> pages{
      {"start page", [&] { clickMenu(view, "Startpage"); return waitUntil([&] { return view.find<QWidget>("pWizard")->isVisible(); }, 5000); }, "tiPlayer"},
      {"workouts", [&] { clickMenu(view, "Workouts"); return waitUntil([&] { return view.find<QWidget>("sgExercises")->isVisible(); }, 5000); }, "tiPlayer"},
      {"ride screen", [&] { return rideTab(view, "tiTrainings"); }, "tiPlayer"},
      {"player", [&] { return rideTab(view, "tiPlayer"); }, "pWorkouts"},
      {"rider tab", [&] { clickMenu(view, "Profile"); return shownWithin(view, "tiConnections"); }, "tiPlayer"},
      {"downloads", [&] { clickMenu(view, "Startpage"); return clickShownButton(view, "btWizardDownloadCloud") && shownWithin(view, "tiDownload"); }, "tiPlayer"},
      {"browser", [&] { return rideTab(view, "tiBrowser"); }, "tiPlayer"},
      {"gpx map", [&] { return rideTab(view, "tiGPX"); }, "tiPlayer"},
      {"editor", [&] { return editorInMode(view, false); }, "tiPlayer"},
      {"editor pro", [&] { return editorInMode(view, true); }, "tiPlayer"},
  };
  // RELAYOUT_BENCH_SIZES: the window sizes to measure at (comma-separated,
  // "1024x600,1920x1080"); each run alternates the size with one 100x50
  // smaller, so each lays out a size that differs. Default 1600x900.
  // RELAYOUT_BENCH_DRAG=1: each run a size no run before laid out, on any
  // page (the window 4x2 smaller each time, as in a rider's slow drag), so
  // nothing drawn for an earlier size can be shown again.
  const bool drag = envInt("RELAYOUT_BENCH_DRAG", 0) != 0;
  int dragSteps = 0;
  std::vector<QSize> sizes;
  for (const QString& word : qEnvironmentVariable("RELAYOUT_BENCH_SIZES").split(',', Qt::SkipEmptyParts)) {
    const QStringList wh = word.trimmed().split('x');
    if (wh.size() == 2 && wh[0].toInt() > 200 && wh[1].toInt() > 200) sizes.emplace_back(wh[0].toInt(), wh[1].toInt());
  }
  if (sizes.empty()) sizes.emplace_back(1600, 900);
  for (const QSize& size : sizes) {
    const QSize other = size - QSize(100, 50);
    if (drag)
      std::printf("\nwindow %dx%d (each run 4x2 smaller than the one before)\n", size.width(), size.height());
    else
      std::printf("\nwindow %dx%d (in turn with %dx%d)\n", size.width(), size.height(), other.width(), other.height());
    std::printf("%-12s %-34s %-34s %s\n", "page", "wall ms (median / max)", "cpu ms (median / max)", "hidden page's controls moved in any run");
    // RELAYOUT_BENCH_PAGES: only the pages named (comma-separated), e.g. for
    // a profile of one page's re-layouts.
    const QStringList only = qEnvironmentVariable("RELAYOUT_BENCH_PAGES").split(',', Qt::SkipEmptyParts);
    for (const TPageRun& page : pages) {
      if (!only.isEmpty() && !only.contains(QString::fromLatin1(page.name))) continue;
      if (!page.open()) {
        // A page this run's workout does not offer (the map needs a route).
        std::printf("%-12s not reached in this run, not measured\n", page.name);
        continue;
      }
      serveLayout();
      QWidget* hidden = view.find<QWidget>(page.hidden);
      ASSERT_NE(hidden, nullptr);
      ASSERT_FALSE(hidden->isVisible()) << page.hidden;
      const std::size_t hiddenControls = placesIn(hidden).size();
      // Any run's moves count, those a later run undid included (two sizes
      // in turn end where they started).
      std::set<QWidget*> touched;
      std::vector<double> walls, cpus;
      TRelayoutRun last;
      // Which run took longest, at which size: the first at a size, or any.
      int slowest = 0;
      double slowestMs = -1;
      QSize slowestSize;
      long slowestFaults = 0;
      std::vector<long> faults;
      for (int run = 0; run < runs; ++run) {
        // Two sizes in turn: each run lays out a size that differs.
        const QSize next = drag ? size - QSize(4, 2) * ++dragSteps : run % 2 == 0 ? other : size;
        const std::map<QWidget*, QRect> before = placesIn(hidden);
        last = relayoutAt(window, next);
        walls.push_back(last.wallMs);
        cpus.push_back(last.cpuMs);
        faults.push_back(last.faults);
        if (cpus.back() > slowestMs) {
          slowestMs = cpus.back();
          slowest = run;
          slowestSize = next;
          slowestFaults = last.faults;
        }
        serveLayout();
        collectMoved(before, touched);
      }
      const int moved = int(touched.size());
      const QString movedControls = movedNames(touched);
      std::sort(walls.begin(), walls.end());
      std::sort(cpus.begin(), cpus.end());
      char wall[64], cpu[64];
      std::snprintf(wall, sizeof wall, "%7.2f / %7.2f", walls[walls.size() / 2], walls.back());
      std::snprintf(cpu, sizeof cpu, "%7.2f / %7.2f", cpus[cpus.size() / 2], cpus.back());
      std::printf("%-12s %-34s %-34s %s: %d of %zu (last run: %d commits, %d geometry sets, %d controls moved)\n",
                  page.name, wall, cpu, page.hidden, moved, hiddenControls, last.commits, last.geometrySets, last.moved);
      if (moved > 0) std::printf("%-12s moved on the hidden page: %s\n", "", qPrintable(movedControls));
      std::sort(faults.begin(), faults.end());
      std::printf("%-12s slowest: run %d of %d, at %dx%d, %.1f ms, %ld page faults (median run %ld)\n", "",
                  slowest + 1, runs, slowestSize.width(), slowestSize.height(), slowestMs, slowestFaults,
                  faults[faults.size() / 2]);
      std::fflush(stdout);
    }
  }
  // RELAYOUT_BENCH_KEEP_LOG: where to copy the program's log, whose lines'
  // times show where a slow re-layout's time went, step by step.
  const QString keepLog = qEnvironmentVariable("RELAYOUT_BENCH_KEEP_LOG");
  if (!keepLog.isEmpty()) {
    QFile::remove(keepLog);
    QFile::copy(mlog::filename(), keepLog);
  }
}

TEST(RideWholeBench, EmptyWindow) { emptyWindow(); }

TEST(RideWholeBench, TwoRidersFreeTraining) { EXPECT_EQ(runRideProgram(wholeRide), 0); }

TEST(RideWholeBench, TwoRidersRoute) {
  freshHome("route");
  TTileServer tiles;
  ASSERT_TRUE(tiles.server.isListening());
  ASSERT_TRUE(QDir().mkpath(dataRoot()));
  TConfigList config;
  config.storeStringValue("MapTileURL", tiles.tileUrl());
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
  EXPECT_EQ(runRideProgram(routeRide), 0);
}

TEST(RideWholeBench, TwoRidersVideo1080) {
  freshHome("video");
  // Made before the program starts: a fork from it once its threads run is not safe.
  ASSERT_NO_FATAL_FAILURE(writeVideoWorkout(envInt("RIDE_BENCH_REAL_S", 60)));
  EXPECT_EQ(runRideProgram(videoRide, {},
                           [](TProgramHooks& hooks) {
                             hooks.mediaMade = [](TMyMediaCenter& center) { benchMedia = &center; };
                           }),
            0);
  benchMedia = nullptr;
}

TEST(RideWholeBench, GeneralReLayout) {
  // After the rides above in the same process: a first start of its own.
  freshHome("relayout");
  EXPECT_EQ(runRideProgram(generalRelayout, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutNowMs = [] { return QDateTime::currentMSecsSinceEpoch() + layoutJumps.load(); };
                             hooks.layoutMade = [](TMainLayout& layout) { benchLayout = &layout; };
                           }),
            0);
}

}  // namespace

int main(int argc, char** argv) { return rideWindowMain(argc, argv); }
