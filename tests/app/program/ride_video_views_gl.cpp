// The route clip of a ride shown through the OpenGL view ("VideoPlayer"
// "OpenGL" in the configuration the program starts with; the SDL view when
// SPINDORA_TEST_VIDEO_PLAYER is "SDL", as CTest runs it a second time); full
// screen and back leave the view where and as large as it was; and the side
// menu's Alarm and Microphone switches with the simulated microphone:
// they relabel, the alarm is stored, the window's close switches the
// microphone off. The video moved to the second monitor by a double click:
// the player page still follows the window, and the video comes back into
// it when that window closes.

#include "ride_window_rig.h"
#include "window_relayout.h"

#include "media/views/av_gl_view.h"
#include "media/views/av_sdl_view.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <cmath>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_video_views_window {

RIDE_WINDOW_SCREENS("ride_video_views");

namespace {

QString viewsFolder() { return dataRoot() + "myExercises/"; }

QString viewKind() { return qEnvironmentVariable("SPINDORA_TEST_VIDEO_PLAYER", "OpenGL"); }

void writeRouteRide() {
  ASSERT_TRUE(QDir().mkpath(viewsFolder()));
  ASSERT_TRUE(makeMediaFile(viewsFolder() + "song.mp3", {"-f", "lavfi", "-i",
                                                         "sine=f=440:sample_rate=44100:d=20",
                                                         "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(viewsFolder() + "route.mp4", {"-f", "lavfi", "-i",
                                                          "testsrc2=s=320x240:r=25:d=20", "-c:v",
                                                          "libx264", "-pix_fmt", "yuv420p", "-g", "25"}));
  auto entry = [](const QString& file) {
    return QString("    <entry>\r\n      <filename>%1</filename>\r\n      <startPos>0</startPos>\r\n"
                   "      <duration>20</duration>\r\n      <maxDuration>20</maxDuration>\r\n"
                   "    </entry>\r\n")
        .arg(viewsFolder() + file);
  };
  QFile playlist(viewsFolder() + "Route-Ride.sptp");
  ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
  playlist.write(("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraPlaylist>\r\n" +
                  entry("song.mp3") + "  </SpindoraPlaylist>\r\n  <SpindoraPlaylist>\r\n" +
                  entry("route.mp4") + "  </SpindoraPlaylist>\r\n</Spindora>\r\n")
                     .toUtf8());
  playlist.close();
  QFile workout(viewsFolder() + "Route-Ride.sptx");
  ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
  workout.write(QString("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraExercise>\r\n"
                        "    <name>Route ride</name>\r\n    <code>routeride</code>\r\n"
                        "    <version>6</version>\r\n    <sportType>Road</sportType>\r\n"
                        "    <ratioExercise>true</ratioExercise>\r\n"
                        "    <playlist>%1</playlist>\r\n"
                        "    <sequence>\r\n      <name>Ride</name>\r\n      <loops>1</loops>\r\n"
                        "      <leg>\r\n        <level>S</level>\r\n        <levelRatio>50</levelRatio>\r\n"
                        "        <duration>05:00</duration>\r\n        <targetMeter>-1</targetMeter>\r\n"
                        "        <rpm>0</rpm>\r\n        <bpm>0</bpm>\r\n      </leg>\r\n"
                        "    </sequence>\r\n  </SpindoraExercise>\r\n</Spindora>\r\n")
                    .arg(viewsFolder() + "Route-Ride.sptp")
                    .toUtf8());
  // A data root the program knows from an earlier start (its start file),
  // whose main configuration is read at the start: the rider chose the
  // OpenGL view and allowed the microphone.
  TConfigList start;
  start.storeStringValue("ProgramDataDirectory", dataRoot());
  start.saveAs(dataRoot() + "Spindora.cfg", nullptr, nullptr, TAppFormats::myFormatSettings());
  TConfigList config;
  config.storeStringValue("VideoPlayer", viewKind());
  config.storeBooleanValue("MicroEnabled", true);
  config.saveAs(dataRoot() + "Spindora.sptc", nullptr, nullptr, TAppFormats::myFormatSettings());
}

QString viewsLog() {
  const QFileInfoList logs =
      QDir(dataRoot() + "logs").entryInfoList({"*_Spindora.log"}, QDir::Files, QDir::Time);
  if (logs.isEmpty()) return {};
  QFile file(logs.first().absoluteFilePath());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool menuShows(const TWindowView& view, const QString& text) {
  return waitUntil([&] {
    for (QLabel* label : view.window.findChildren<QLabel*>())
      if (label->objectName().startsWith("menuLabel") && label->text() == text) return true;
    return false;
  });
}

QWidget* videoView(const TWindowView& view) {
  auto* pVideo = view.find<QWidget>("pVideo");
  return pVideo ? pVideo->findChild<QWidget*>("MediaPlayerControl") : nullptr;
}

// Full screen and back: the view, made anew each way, returns to the
// panel's place and size it had before.
void fullScreenAndBack(const TWindowView& view) {
  QWidget& window = view.window;
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_TRUE(pVideo && videoView(view));
  const QRect panel = pVideo->geometry();
  const QRect shown = videoView(view)->geometry();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return window.isFullScreen(); }));
  ASSERT_TRUE(waitUntil([&] { return videoView(view) && videoView(view)->isVisible(); }));
  screenshot(window, viewKind() + "_fullscreen");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Video-Fullscreen on"));
  ASSERT_TRUE(waitUntil([&] { return !window.isFullScreen(); }));
  // The last of the relayouts has come once nothing moves for a while.
  QRect last;
  int still = 0;
  waitUntil([&] {
    QWidget* now = videoView(view);
    const QRect place = now ? now->geometry() : QRect();
    still = place == last ? still + 1 : 0;
    last = place;
    QTest::qWait(50);
    return still >= 10;
  }, 20000);
  EXPECT_EQ(pVideo->geometry(), panel) << "the video panel after full screen";
  ASSERT_NE(videoView(view), nullptr);
  EXPECT_TRUE(videoView(view)->isVisible());
  const QRect back = videoView(view)->geometry();
  EXPECT_EQ(back, shown) << "the view after full screen: " << back.width() << "x" << back.height() << " instead of "
                         << shown.width() << "x" << shown.height();
  screenshot(window, viewKind() + "_after_fullscreen");
}

// The workout with the clip chosen from the workouts' grid, until it can
// be played.
void chooseRouteRide(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Route ride") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Route ride"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

void rideThroughTheGLView(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true));
  EXPECT_FALSE(viewsLog().contains("spindora-media.so")) << "the module is not wanted at the start";
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseRouteRide(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  EXPECT_TRUE(waitUntil([] { return viewsLog().contains("Use " + viewKind() + "-Video-Player"); }));
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_NE(pVideo, nullptr);
  // A picture of the clip, not the clearing, is drawn.
  const auto centreLit = [](const QImage& shown) {
    return !shown.isNull() && (shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF) != 0;
  };
  if (viewKind() == "SDL") {
    TAVSDLView* sdl = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      sdl = pVideo->findChild<TAVSDLView*>("MediaPlayerControl");
      return pVideo->isVisible() && sdl && sdl->isVisible();
    })) << "the SDL view in the video panel";
    EXPECT_TRUE(waitUntil([&] { return centreLit(sdl->rendered()); })) << "a picture of the route clip";
  } else {
    TAVGLView* gl = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      gl = pVideo->findChild<TAVGLView*>("MediaPlayerControl");
      return pVideo->isVisible() && gl && gl->isVisible();
    })) << "the OpenGL view in the video panel";
    EXPECT_TRUE(waitUntil([&] { return centreLit(gl->grabFramebuffer()); }))
        << "a picture of the route clip";
  }
  screenshot(window, viewKind() + "_view");
  ASSERT_NO_FATAL_FAILURE(fullScreenAndBack(view));

  // The alarm switch relabels and is stored at once.
  ASSERT_TRUE(menuShows(view, "Alarm off"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Alarm off"));
  EXPECT_TRUE(menuShows(view, "Alarm on"));
  EXPECT_TRUE(waitUntil([] {
    TConfigList stored;
    try {
      stored.read(dataRoot() + "Spindora.sptc");
    } catch (const std::exception&) {
      return false;
    }
    return stored.getBooleanValue("AlarmOn", false);
  })) << "AlarmOn stored";
  // The microphone over the simulated backend.
  ASSERT_TRUE(menuShows(view, "Microphon off"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Microphon off"));
  EXPECT_TRUE(menuShows(view, "Microphon on"));
  EXPECT_EQ(view.text("lConfigMicroStatus"), "Micro on");
  // The audio page, opened as a rider opens it, lists the simulated
  // outputs with the default marked.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiAudio"));
  auto* outputs = view.find<QComboBox>("cbConfigAudioDevice");
  ASSERT_NE(outputs, nullptr);
  EXPECT_TRUE(waitUntil([outputs] { return outputs->count() > 0; }));
}

// The same route ride with no media module to load: the video panel says
// why where the clip would show, and the ride goes on.
// The player page without the engine: the workout's playlists are listed
// as stored, the notice stands where the video would be, and the player's
// own Pause and Play (it follows the ride) leave it there without a second
// attempt to load the module.
void playerPageWithoutTheMediaModule(TSpindoraF& window, const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  auto* songs = view.find<QTableView>("sgPlayList");
  auto* videos = view.find<QTableView>("sgPlayList2");
  ASSERT_TRUE(songs && videos);
  EXPECT_TRUE(waitUntil([&] {
    return songs->isVisible() && songs->model()->rowCount() == 1 && videos->model()->rowCount() == 1;
  })) << songs->model()->rowCount() << " / " << videos->model()->rowCount();
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_NE(pVideo, nullptr);
  QLabel* notice = pVideo->findChild<QLabel*>("mediaModuleMissing");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(waitUntil([&] { return pVideo->isVisible() && notice->isVisible(); })) << "the notice on the player page";
  EXPECT_GT(notice->width(), 100);
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayerPause"));
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayerPlay"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->text().contains("spindora-media.so not found")) << notice->text().toStdString();
  screenshot(window, "no_media_module_player");
}

void rideWithoutTheMediaModule(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseRouteRide(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  QLabel* notice = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    auto* pVideo = view.find<QWidget>("pVideo");
    notice = pVideo ? pVideo->findChild<QLabel*>("mediaModuleMissing") : nullptr;
    return pVideo && pVideo->isVisible() && notice && notice->isVisible();
  })) << "the notice in the video panel";
  EXPECT_TRUE(notice->text().contains("spindora-media.so not found")) << notice->text().toStdString();
  EXPECT_TRUE(waitUntil([] { return viewsLog().contains("Module spindora-media.so not loaded"); }));
  screenshot(window, "no_media_module");
  // The ride runs on.
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  ASSERT_NO_FATAL_FAILURE(playerPageWithoutTheMediaModule(window, view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  // One attempt to load the module, one line with its reason.
  EXPECT_EQ(viewsLog().count("Module spindora-media.so not loaded"), 1) << viewsLog().right(4000).toStdString();
}

// The second window that holds the video panel, or none while the panel
// stands in the main window (the main window's search no longer finds it
// there: the panel is known from before).
QWidget* secondWindow(const TWindowView& view, const QPointer<QWidget>& pVideo) {
  QWidget* holder = pVideo ? pVideo->window() : nullptr;
  return holder && holder != &view.window ? holder : nullptr;
}

// Where the player page stands and what it holds, for a failure's message.
std::string playerPageText(const TWindowView& view) {
  const TGeometryStore& store = rigLayout->store();
  QString text;
  for (const char* name : {"pExercise", "rPlayer", "pVideo", "btPlayerStepForward"}) {
    const TLogicalRect r = store.rect(name);
    const QWidget* widget = view.find<QWidget>(name);
    text += QString(" %1 on %2 %3,%4 %5x%6 %7;")
                .arg(QString::fromLatin1(name), store.parent(name))
                .arg(r.x).arg(r.y).arg(r.width).arg(r.height)
                .arg(widget && widget->isVisible() ? "shown" : "hidden");
  }
  return text.toStdString();
}

// The player page laid out for the window: the ride panel at its top, the
// player's area right below it across the page's width, its transport
// shown inside it.
bool playerPageLaidOut(const TWindowView& view) {
  const TGeometryStore& store = rigLayout->store();
  auto* page = view.find<QWidget>("tiPlayer");
  auto* panel = view.find<QWidget>("pExercise");
  auto* area = view.find<QWidget>("rPlayer");
  auto* play = view.find<QWidget>("btPlayerStepForward");
  if (!page || !panel || !area || !play) return false;
  if (store.parent("pExercise") != "tiPlayer" || !standsOn(view, "pExercise", "tiPlayer")) return false;
  if (!panel->isVisible() || !area->isVisible() || !play->isVisible()) return false;
  if (std::abs(store.y("rPlayer") - (store.y("pExercise") + store.height("pExercise"))) > 0.5f) return false;
  // In pixels too, a pixel of rounding aside.
  const int areaTop = area->mapTo(page, QPoint(0, 0)).y();
  const int panelBottom = panel->mapTo(page, QPoint(0, panel->height())).y();
  if (std::abs(areaTop - panelBottom) > 1) return false;
  // Across the page: no wider than it, not left at an earlier, smaller size.
  const QRect across(area->mapTo(page, QPoint(0, 0)), area->size());
  if (!page->rect().adjusted(-1, -1, 1, 1).contains(across) || across.width() < page->width() * 9 / 10)
    return false;
  return area->rect().contains(QRect(play->mapTo(area, QPoint(0, 0)), play->size()));
}

// The rider double-clicks the video: it moves into a window of its own on
// the other monitor and the trainings page shows. The main window is made
// smaller, then the player tab opened: its page follows the window with the
// ride panel and the player's controls; only the video stays away. The
// second window closed, the video comes back into the page.
void videoOnTheSecondScreen(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the X server offers two monitors";
  ASSERT_NO_FATAL_FAILURE(firstStart(view, false, true));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseRouteRide(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_TRUE(waitUntil([&] { return videoView(view) && videoView(view)->isVisible(); }))
      << "the video in its panel";
  ASSERT_NE(rigLayout, nullptr);

  const QPointer<QWidget> pVideo = view.find<QWidget>("pVideo");
  QWidget* shown = videoView(view);
  QTest::mouseDClick(shown, Qt::LeftButton, {}, shown->rect().center());
  ASSERT_TRUE(waitUntil([&] {
    return secondWindow(view, pVideo) && secondWindow(view, pVideo)->isVisible();
  }, 20000)) << "the video in a window of its own";
  QWidget* second = secondWindow(view, pVideo);
  EXPECT_TRUE(waitUntil([&] { return second->screen() == QGuiApplication::screens().at(1); }, 20000))
      << "the second window on the other monitor";
  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_TRUE(waitUntil([&] { return tabs->currentWidget() == view.find<QWidget>("tiTrainings"); }));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));

  window.resize(1280, 800);
  window_relayout::settle(*rigLayout, rigLayoutClockJumps);
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  window_relayout::settle(*rigLayout, rigLayoutClockJumps);
  EXPECT_TRUE(waitUntil([&] { return playerPageLaidOut(view); }, 20000)) << playerPageText(view);
  EXPECT_EQ(secondWindow(view, pVideo), second) << "the video stays in the second window";
  screenshot(window, "player_page_video_on_second_screen");

  // The rider closes the second window.
  second->close();
  ASSERT_TRUE(waitUntil([&] { return secondWindow(view, pVideo) == nullptr; }, 20000))
      << "the video back in the main window";
  ASSERT_EQ(view.find<QWidget>("pVideo"), pVideo.data());
  EXPECT_TRUE(waitUntil([&] {
    return standsOn(view, "pVideo", "tiPlayer") && pVideo->isVisible() && videoView(view) &&
           videoView(view)->isVisible() && playerPageLaidOut(view);
  }, 20000)) << playerPageText(view);
  // Back where the page's layout puts it, below the ride panel.
  const TLogicalRect placed = rigLayout->store().rect("pVideo");
  EXPECT_GT(placed.width, 100) << playerPageText(view);
  EXPECT_GT(placed.height, 100) << playerPageText(view);
  const double zoom = rigLayout->scale().zoom() > 0 ? rigLayout->scale().zoom() : 1;
  EXPECT_EQ(pVideo->geometry(), physicalRect(placed, zoom)) << playerPageText(view);
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));
  screenshot(window, "player_page_video_back");
}

}  // namespace

TEST(RideVideoViews, RouteClipThroughTheOpenGLViewAndTheMenuSwitches) {
  ASSERT_NO_FATAL_FAILURE(writeRouteRide());
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(rideThroughTheGLView), 0);
  // The window's close switched the microphone off.
  EXPECT_TRUE(viewsLog().contains("Micro: Micro off")) << "microphone off at close";
}

}  // namespace ride_video_views_window

namespace ride_video_views_window {

TEST(RideVideoViews, RouteRideWithoutTheMediaModuleShowsWhyAndRidesOn) {
  ASSERT_NO_FATAL_FAILURE(writeRouteRide());
  const QString noModules = homeFolder + "/no-modules";
  ASSERT_TRUE(QDir().mkpath(noModules));
  qputenv("SPINDORA_MODULE_DIR", noModules.toUtf8());
  EXPECT_EQ(runRideProgram(rideWithoutTheMediaModule), 0);
  qunsetenv("SPINDORA_MODULE_DIR");
}

}  // namespace ride_video_views_window

namespace ride_video_views_window {

TEST(RideVideoViews, PlayerPageFollowsTheWindowWhileTheVideoIsOnTheSecondScreen) {
  ASSERT_NO_FATAL_FAILURE(writeRouteRide());
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(videoOnTheSecondScreen), 0);
}

}  // namespace ride_video_views_window
