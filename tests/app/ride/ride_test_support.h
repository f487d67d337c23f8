#pragma once
// The ride engine on fakes: posts, view, devices and group that record what
// they were asked, a clock the test moves, and workouts built leg by leg.

#include "../../model/ride/ride_session_support.h"
#include "app/ride/ride_pause.h"
#include "app/ride/ride_start.h"
#include "app/ride/ride_stop.h"
#include "app/ride/route_follower.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/training/training_time.h"
#include "qt_print.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <stdexcept>
#include <memory>
#include <vector>

struct TPosted {
  QString text;
  int yes = 0;
  int no = 0;
  TInfoType type = TInfoType::information;
  bool question = false;
  std::any object;
};

class FakeRideView : public IRideView {
public:
  QStringList calls;
  TRideButtons buttons;
  QString nextInfo;
  quint32 nextInfoBorder = 0;
  bool nextInfoShown = false;
  QString countdown;
  int countdownWidth = 0;

  void renderButtons(const TRideButtons& b) override { buttons = b; }
  void showCountdown(int width, const QString& text) override {
    countdownWidth = width;
    countdown = text;
    calls << "showCountdown " + text;
  }
  void showNextInfo(const QString& text, quint32 border) override {
    nextInfo = text;
    nextInfoBorder = border;
    nextInfoShown = true;
  }
  void hideNextInfo() override { nextInfoShown = false; }
  bool nextInfoVisible() const override { return nextInfoShown; }
  void clearNextLegInfo() override { calls << "clearNextLegInfo"; }
  void displayLegInfo() override { calls << "displayLegInfo"; }
};

class FakeRideDevices : public IRideDevices {
public:
  std::array<TRiderBoxes, 2> box{};
  std::array<TRideDeviceFacts, 2> trainers{}, powers{};
  std::array<ITrainingTrainer*, 2> ports{nullptr, nullptr};
  bool connectFirst = false;
  std::array<TTraining*, 2> recorded{nullptr, nullptr};
  std::array<std::shared_ptr<TTraining>, 2> held;
  std::array<IRideKeepAlive*, 2> keepAlives{nullptr, nullptr};
  int reconnectAllPresses = 0;

  TRiderBoxes boxes(int r) const override { return box[size_t(r)]; }
  TRideDeviceFacts trainer(int r) const override { return trainers[size_t(r)]; }
  TRideDeviceFacts power(int r) const override { return powers[size_t(r)]; }
  ITrainingTrainer* trainerPort(int r) override { return ports[size_t(r)]; }
  bool checkDevicesToConnectFirst() override { return connectFirst; }
  void setRecording(int r, std::shared_ptr<TTraining> t) override {
    recorded[size_t(r)] = t.get();
    held[size_t(r)] = std::move(t);
  }
  std::shared_ptr<TTraining> recording(int r) const override { return held[size_t(r)]; }
  void reconnectAll() override { ++reconnectAllPresses; }
  IRideKeepAlive* keepAlivePort(int r) override { return keepAlives[size_t(r)]; }
  // Virtual gears: the shifts asked for, the gear kept in 1 to 21 as a trainer keeps it.
  std::array<bool, 2> virtShift{false, false};
  std::array<int, 2> gear{11, 11};
  std::vector<int> shifts;
  bool virtualShifting(int r) const override { return virtShift[size_t(r)]; }
  std::optional<int> shift(int r, int change, bool) override {
    shifts.push_back(change);
    gear[size_t(r)] = std::clamp(gear[size_t(r)] + change, 1, 21);
    return gear[size_t(r)];
  }

  // Rider r rides with a trainer and a separate power meter, both set up.
  void rideWith(int r, ITrainingTrainer* port) {
    box[size_t(r)].rider = box[size_t(r)].trainer = box[size_t(r)].power = true;
    trainers[size_t(r)] = {true, true, "T" + QString::number(r), false, false, false};
    powers[size_t(r)] = {true, true, "P" + QString::number(r), false, false, false};
    ports[size_t(r)] = port;
  }
};

class FakeRideGroup : public IRideGroup {
public:
  struct TRow {
    int rider, sessionStatus, userStatus;
    bool inUpdate;
    bool operator==(const TRow&) const = default;
  };
  std::vector<TRow> rows;
  bool inUpdate = false;
  bool failWrites = false;  // the session table refuses rows
  bool race = false, raceScene = false;
  int nextRaceResets = 0;  // the organizer's published run reset
  int syncMedias = 0;      // the host's position after the ride followed the media
  void syncMedia() override { ++syncMedias; }
  void postState(int rider, int sessionStatus, int userStatus, double) override {
    rows.push_back({rider, sessionStatus, userStatus, inUpdate});
    if (failWrites) throw std::runtime_error("session table unreachable");
  }
  void setInUpdate(bool value) override { inUpdate = value; }
  bool eventRace() const override { return race; }
  bool raceSceneShown() const override { return raceScene; }
  void resetNextRace() override { ++nextRaceResets; }
};

class FakeRideHistory : public IRideHistory {
public:
  int stores = 0;
  std::vector<int> refreshed;
  std::shared_ptr<TTraining> shown;
  void storeTrainings() override { ++stores; }
  void refreshTraining(int rider) override { refreshed.push_back(rider); }
  void showStoredTraining(const std::shared_ptr<TTraining>& t) override { shown = t; }
};

class FakeRideMedia : public IRideMedia {
public:
  QStringList files;
  bool downloading = false;
  bool sync = false;
  QStringList pauses;        // senders of the player's pauses
  bool failPause = false;    // the player fails when paused
  int playListSyncs = 0;     // playlists put to the workout's time
  void syncPlayListsToExerciseTime() override { ++playListSyncs; }
  bool syncWithRide() const override { return sync; }
  void pausePlayer(const TControlId& sender) override {
    pauses << sender;
    steps << "pausePlayer";
    if (failPause) throw std::runtime_error("player gone");
  }
  bool routeVideo = false;   // the second list shows a route video
  QStringList steps;         // the stop's media steps in their order
  bool routeVideoShown() const override { return routeVideo; }
  void clearImageFile() override { steps << "clearImageFile"; }
  void forgetPlayPositions() override { steps << "forgetPlayPositions"; }
  QStringList playListFiles() const override { return files; }
  bool inDownloadFiles() const override { return downloading; }
  QStringList shownImages;  // pictures shown in the image view
  int realImageMarks = 0;   // the playlists made the video panel's content
  void showImage(const QString& filename) override {
    shownImages << filename;
    steps << "showImage";
  }
  void markRealImageLoaded() override { ++realImageMarks; }
  int previewsEnded = 0;     // a play file's preview ended by the start
  void previewEnded() override { ++previewsEnded; }
};

// A workout of sequences given as lists of legs (duration, level).
struct TLegSpec {
  int duration = 60;
  int levelRatio = 50;
};
inline std::unique_ptr<TExercise> workoutOf(const std::vector<std::vector<TLegSpec>>& sequences,
                                             bool ratio = true) {
  auto e = std::make_unique<TExercise>();
  e->name = "Test workout";
  e->sportType = "Road";
  e->ratioExercise = ratio;
  for (const auto& legs : sequences) {
    TSequence* seq = e->addSequence();
    for (const TLegSpec& l : legs) {
      TLeg* leg = seq->addLeg();
      leg->duration = l.duration;
      leg->levelRatio = l.levelRatio;
    }
  }
  return e;
}

struct TPointSpec {
  double dist = 100;
  double sec = 20;
  double gradient = 0;
  double lon = 13.0;
};

// A route sequence: each step of the route starts at a recorded point, one
// second of recording per second of the step.
inline std::unique_ptr<TSequence> routeSequence(const std::vector<TPointSpec>& points,
                                         const std::vector<int>& legs) {
  auto seq = std::make_unique<TSequence>();
  seq->gpxFilename = "route.gpx";
  seq->gpxList = std::make_unique<TGPXList>();
  seq->gpxRawList = std::make_unique<TGPXRawList>();
  seq->gpxList->minHeight = 1000;
  const TDateTime t0 = TDateTimeUtils::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
  double seconds = 0, previous = 0;
  for (const TPointSpec& p : points) {
    auto step = std::make_unique<TGPXData>();
    step->dist = p.dist;
    step->sec = p.sec;
    step->gradient = p.gradient;
    step->lat = 46.0;
    step->lon = p.lon;
    step->height = 10;
    seq->gpxList->dist += p.dist;
    seq->gpxList->push_back(std::move(step));
    auto raw = std::make_unique<TGPXRawData>();
    raw->lat = 46.0;
    raw->lon = p.lon;
    raw->latStr = "46.0";
    raw->lonStr = QString::number(p.lon);
    raw->dist = previous;
    raw->time = TTrainingTime::addMs(t0, qint64(seconds * 1000));
    seq->gpxRawList->push_back(std::move(raw));
    seconds += p.sec;
    previous = p.dist;
  }
  seq->minLat = seq->maxLat = 46.0;
  seq->minLon = 13.0;
  seq->maxLon = 13.2;
  for (int duration : legs) {
    TLeg* leg = seq->addLeg();
    leg->duration = duration;
    leg->levelRatio = 50;
  }
  return seq;
}

// Five steps of 100 m and 20 s: eastwards, then back west.
inline std::vector<TPointSpec> fivePoints() {
  return {{100, 20, 2.0, 13.0}, {100, 20, 2.05, 13.1}, {100, 20, 6.0, 13.2},
          {100, 20, -7.0, 13.1}, {100, 20, 0.0, 13.0}};
}

inline std::unique_ptr<TExercise> routeWorkout(const std::vector<TPointSpec>& points,
                                        const std::vector<int>& legs, bool coolDown = false) {
  auto e = workoutOf({});
  e->sequenceList.push_back(routeSequence(points, legs));
  if (coolDown) e->addSequence()->addLeg()->duration = 60;
  return e;
}

// The ride engine's controllers over fakes, with the log in a file.
class RideRig : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20261212_1100_Spindora.log", "1010",
               false);
    settings.appPath = dir.path() + "/app/";
    settings.appPathRef = dir.path() + "/data/";
    settings.trainingsDirectory = settings.appPathRef + "myTrainings/";
    QDir().mkpath(settings.appPathRef + "downloads");
    QDir().mkpath(settings.appPath);
    posts.question = [this](const QString& text, int yes, int no, std::any object) {
      posted.push_back({text, yes, no, TInfoType::information, true, std::move(object)});
    };
    posts.info = [this](const QString& text, TInfoType type) {
      posted.push_back({text, 0, 0, type, false, {}});
    };
    posts.withdrawQuestion = [this](int yesCode) { withdrawn.push_back(yesCode); };
    rider.riderID = "{RIDER-1}";
    rider.name = "Anna";
    rider.typeStr = "Road";
    state.riders[0].rider = &rider;
    setFtp(0, 250);
  }
  void TearDown() override { mlog::prepareFree(); }

  void setFtp(int r, int ftp) {
    state.riders[size_t(r)].ftp = ftp;
    state.riders[size_t(r)].ftpS = -1;
    state.riders[size_t(r)].ftpM = -1;
  }
  QStringList log() const { return logMessages(mlog::filename()); }
  const TPosted* lastPost() const { return posted.empty() ? nullptr : &posted.back(); }
  // Loads a workout and prepares it as the library would.
  void load(std::unique_ptr<TExercise> e) {
    state.ownExercise(std::move(e));
    start.initExercise();
  }
  // Lets the clocks run on by ms.
  void advance(qint64 ms) {
    nowMs += ms;
    monoMs += ms;
  }

  QTemporaryDir dir;
  qint64 nowMs = 1765537200000;  // 2025-12-12 11:00 UTC
  int modalResultGiven = -1;
  TRider rider;
  TRideState state;
  TRideSettings settings;
  TToolTimerState timer;
  TRidePosts posts;
  std::vector<TPosted> posted;
  std::vector<int> withdrawn;  // Yes codes of questions taken back
  FakeRideView view;
  FakeRideDevices devices;
  FakeRideGroup group;
  FakeRideMedia media;
  FakeRideHistory history;
  FakeTrainer trainer;
  int intervalChoices = 0;
  TStartChecks checks{{state, timer, settings, posts, view, devices, group, media,
                       [this] { ++intervalChoices; }, [this] { return nowMs; }}};
  qint64 monoMs = 5000;
  int finished = 0;
  int alarms = 0;
  // The route follower as the program has it; its route steps run when a
  // test calls setCurrentGPXStep. Texts it posts: "control=text".
  QStringList labels;
  int queuedRouteSteps = 0;
  // A free training's parts of the clock and the stop, when a test has one.
  std::function<void()> onExtendFreeTraining, onStopFreeTraining;
  // The follower's clock and queue (a test with a service thread hands in its own).
  std::function<qint64()> routeClock = [this] { return nowMs; };
  std::function<void()> onQueueRouteStep;
  TRouteFollower route{{state, devices, [this] { return routeClock(); },
                        [this] {
                          ++queuedRouteSteps;
                          if (onQueueRouteStep) onQueueRouteStep();
                        },
                        [this](const QString& control, const QString& text) {
                          labels << control + "=" + text;
                        },
                        {}, [this](bool manual, bool jump, bool lapGPX, double step) {
                          clock.timerStep(manual, jump, lapGPX, step);
                        }}};
  TRideClock clock{{state, {}, {}, {}, {}, {}, {}, [this] { return nowMs; },
                    [this] { return monoMs; }, {}, [this] {
                      route.routeLegStarted();
                      start.setLegTargets();
                    },
                    [this] { ++finished; }, {}, {}, {}, [this] { ++alarms; }, &timer, &devices,
                    &settings, [this](const QString& text) { posts.info(text, TInfoType::information); },
                    &route, [this] {
                      if (onExtendFreeTraining) onExtendFreeTraining();
                    }}};
  TRideTargets targets{{state, [this] { return nowMs; }, {}, [this] { route.addGpxCheck(); }}};
  TRideStart start{{state, settings, timer, posts, view, devices, group, media, history, checks,
                    clock, targets, [this] { return nowMs; }, [this] { return modalResultGiven; },
                    [this](int v) { modalResultGiven = v; }, [] { return 1; }, [] { return false; },
                    [this] { ++intervalChoices; }, {}, {},
                    [this](int rider) { return route.initRouteRecording(rider); }}};
  TRidePause pause{{state, settings, timer, view, devices, group, media, history,
                    [this] { return nowMs; },
                    [this](const TControlId& sender) { start.btPlayClickInner(sender); }, {},
                    [this](int r) { targets.rampBeforeResume(r); }}};
  // The configuration steps of the end, recorded.
  QStringList configSteps;
  bool gpxWorkoutRemembered = false;
  QString startPicture;  // "StartPicture" resolved; empty: none
  std::function<void()> onForgetGpx;
  TRideStop stop{{state, settings, timer, posts, view, devices, group, media, history, start, pause,
                  [this] { return nowMs; }, {}, [this] { configSteps << "never ask"; },
                  [this] { return gpxWorkoutRemembered; },
                  [this] {
                    configSteps << "forget GPXWorkout";
                    if (onForgetGpx) onForgetGpx();
                  },
                  [this] { return startPicture; }, [this] {
                    if (onStopFreeTraining) onStopFreeTraining();
                  }}};
};

// Rider 1 rides with a trainer and pedals already.
class RidingRig : public RideRig {
protected:
  void SetUp() override {
    RideRig::SetUp();
    devices.rideWith(0, &trainer);
    state.lastWatt[0] = 150;
  }
  // Loads the workout and presses Play.
  void ride(std::unique_ptr<TExercise> e) {
    load(std::move(e));
    start.btPlayClick("btPlay");
    ASSERT_TRUE(timer.exerciseTimerEnabled);
  }
};

