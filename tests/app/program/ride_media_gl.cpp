// A workout with music and a route clip ridden through the real program's
// window: its playlist names two songs and a route video, all made by the
// ffmpeg tool. Play of the ride starts both playlists, the route clip shows
// in the video panel on the player tab, the first song (cut short) fades
// into the second on the ride's clock, and Pause of the ride pauses the
// players. The log tells each step.

#include "ride_layout_checks.h"
#include "../layout/window_invariants.h"

#include "app/layout/main_layout.h"
#include "media/views/av_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <map>
#include <string>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_media_window {

RIDE_WINDOW_SCREENS("ride_media");

namespace {

// The volume's percentage and the slider's line and knob (as the style
// draws them) share no pixel in the window.
void expectVolumeLabelClearOfSlider(const TWindowView& view, const char* where) {
  auto* label = view.find<QLabel>("lPlayVolume");
  auto* slider = view.find<QSlider>("tbPlayVolume");
  ASSERT_TRUE(label && slider) << where;
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  const QRect text = ride_layout::inWindow(view.window, label);
  for (QStyle::SubControl part : {QStyle::SC_SliderGroove, QStyle::SC_SliderHandle}) {
    const QRect drawn = slider->style()->subControlRect(QStyle::CC_Slider, &option, part, slider);
    const QRect inWindow(slider->mapTo(&view.window, drawn.topLeft()), drawn.size());
    EXPECT_FALSE(text.intersects(inWindow)) << where << " part " << int(part);
  }
}

QString folder() { return dataRoot() + "myExercises/"; }

TMainLayout* mainLayout = nullptr;

// Two songs of 6 s and a route clip of 20 s; the first song plays 4 s of
// its 6 (a cut entry fades out), the second 5 s.
void writeWorkout() {
  ASSERT_TRUE(QDir().mkpath(folder()));
  ASSERT_TRUE(makeMediaFile(folder() + "song1.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=6",
                                               "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(folder() + "song2.mp3", {"-f", "lavfi", "-i", "sine=f=660:sample_rate=44100:d=6",
                                               "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(folder() + "route.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=20",
                                               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"}));
  // The play files: generated songs and a clip among the downloaded media.
  const QString media = dataRoot() + "downloads/media/";
  ASSERT_TRUE(QDir().mkpath(media + "Rock"));
  ASSERT_TRUE(makeMediaFile(media + "Rock/Riff.mp3", {"-f", "lavfi", "-i", "sine=f=330:sample_rate=44100:d=7",
                                                "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(media + "Intro.mp3", {"-f", "lavfi", "-i", "sine=f=550:sample_rate=44100:d=3",
                                            "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(media + "Hill.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=9",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  auto entry = [](const QString& file, int duration, int maxDuration) {
    return QString("    <entry>\r\n      <filename>%1</filename>\r\n      <startPos>0</startPos>\r\n"
                   "      <duration>%2</duration>\r\n      <maxDuration>%3</maxDuration>\r\n"
                   "    </entry>\r\n")
        .arg(folder() + file)
        .arg(duration)
        .arg(maxDuration);
  };
  QFile playlist(folder() + "Music-Ride.sptp");
  ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
  playlist.write(("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraPlaylist>\r\n" +
                  entry("song1.mp3", 4, 6) + entry("song2.mp3", 5, 6) +
                  "  </SpindoraPlaylist>\r\n  <SpindoraPlaylist>\r\n" + entry("route.mp4", 20, 20) +
                  "  </SpindoraPlaylist>\r\n</Spindora>\r\n")
                     .toUtf8());
  playlist.close();
  QFile workout(folder() + "Music-Ride.sptx");
  ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
  workout.write(QString("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraExercise>\r\n"
                        "    <name>Music ride</name>\r\n    <code>musicride</code>\r\n"
                        "    <version>6</version>\r\n    <sportType>Road</sportType>\r\n"
                        "    <ratioExercise>true</ratioExercise>\r\n"
                        "    <playlist>%1</playlist>\r\n"
                        "    <sequence>\r\n      <name>Ride</name>\r\n      <loops>1</loops>\r\n"
                        "      <leg>\r\n        <level>S</level>\r\n        <levelRatio>50</levelRatio>\r\n"
                        "        <duration>05:00</duration>\r\n        <targetMeter>-1</targetMeter>\r\n"
                        "        <rpm>0</rpm>\r\n        <bpm>0</bpm>\r\n      </leg>\r\n"
                        "    </sequence>\r\n  </SpindoraExercise>\r\n</Spindora>\r\n")
                    .arg(folder() + "Music-Ride.sptp")
                    .toUtf8());
}

QString logText() {
  const QFileInfoList logs =
      QDir(dataRoot() + "logs").entryInfoList({"*_Spindora.log"}, QDir::Files, QDir::Time);
  if (logs.isEmpty()) return {};
  QFile file(logs.first().absoluteFilePath());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool logShows(const QString& text) {
  return waitUntil([&] { return logText().contains(text); }, 30000);
}

void chooseMusicRide(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Music ride") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Music ride"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

// The player tab's grids and controls: both playlists, the play files with
// their measured durations, the volume, and a dragged row enabling Save.
void checkPlayerPage(const TWindowView& view) {
  auto* list1 = view.find<QTableView>("sgPlayList");
  auto* list2 = view.find<QTableView>("sgPlayList2");
  auto* files = view.find<QTableView>("sgPlayFiles");
  ASSERT_TRUE(list1 && list2 && files);
  EXPECT_EQ(list1->model()->rowCount(), 2);
  EXPECT_EQ(list2->model()->rowCount(), 1);
  EXPECT_EQ(list1->model()->index(1, 5).data().toString(), "00:09");
  EXPECT_TRUE(list1->isVisible() && list2->isVisible() && files->isVisible());
  // The durations of the play files come from the background.
  EXPECT_TRUE(waitUntil([files] {
    if (files->model()->rowCount() != 3) return false;
    for (int row = 0; row < 3; ++row)
      if (files->model()->index(row, 4).data().toString().isEmpty()) return false;
    return true;
  })) << "the play files with their durations";
  QStringList groups;
  for (int row = 0; row < files->model()->rowCount(); ++row)
    groups.append(files->model()->index(row, 1).data().toString());
  EXPECT_TRUE(groups.contains("Rock"));
  // Ctrl + Play measures every play file again (its row in the caption
  // meanwhile), and plays nothing.
  const QString caption = view.window.windowTitle();
  auto* play = view.find<QWidget>("btPlayerPlay");
  ASSERT_TRUE(play && waitUntil([play] { return play->isVisible() && play->isEnabled(); }));
  QTest::mouseClick(play, Qt::LeftButton, Qt::ControlModifier, play->rect().center());
  EXPECT_TRUE(logShows("readAllPlayFileDurations for 3"));
  EXPECT_TRUE(waitUntil([] { return logText().count("Measured durations: 3 (written)") == 2; }));
  EXPECT_TRUE(waitUntil([&] { return view.window.windowTitle() == caption; }))
      << view.window.windowTitle().toStdString();
  EXPECT_TRUE(view.find<QWidget>("btPlayerPlay")->isVisible()) << "the player still stopped";
  // The button over the play files reads a chosen folder (no media folder
  // of the rider's own: the panel starts in the downloaded media). A new
  // folder's song has no duration yet.
  ASSERT_TRUE(QDir().mkpath(dataRoot() + "downloads/media/Fresh"));
  ASSERT_TRUE(makeMediaFile(dataRoot() + "downloads/media/Fresh/Hum.mp3",
                            {"-f", "lavfi", "-i", "sine=f=500:sample_rate=44100:d=5", "-c:a", "libmp3lame"}));
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayOpenList"));
  auto* title = view.find<QLabel>("lSaveOpenInfo");
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(waitUntil([title] {
    return title->isVisible() && title->text().contains("Choose a folder to read all media files");
  }));
  // The rider picks the folder "Fresh" (a click on its row), then OK.
  auto* folders = view.find<QTableView>("sgSaveOpen");
  ASSERT_NE(folders, nullptr);
  int fresh = -1;
  ASSERT_TRUE(waitUntil([&] {
    for (int row = 0; row < folders->model()->rowCount(); ++row)
      if (folders->model()->index(row, 0).data().toString().endsWith("/Fresh")) fresh = row;
    return fresh >= 0;
  }));
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                    folders->visualRect(folders->model()->index(fresh, 0)).center());
  ASSERT_NO_FATAL_FAILURE(view.click("btSaveOpenOK"));
  EXPECT_TRUE(waitUntil([] { return logText().contains("Read PlayFiles from " + dataRoot() + "downloads/media/Fresh/"); }));
  // Its song, measured on the worker after the list showed, is read whole.
  EXPECT_TRUE(waitUntil([files] {
    return files->model()->rowCount() == 1 && files->model()->index(0, 4).data().toString() == "00:05";
  })) << "the chosen folder's song with its duration";
  // A cell's text stands between the style's margins (its frame margin and 1 each side).
  const int margins = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1);
  EXPECT_GE(files->horizontalHeader()->sectionSize(4), files->fontMetrics().horizontalAdvance("00:05") + margins)
      << "the duration column cut";
  // Mute and back.
  auto* volume = view.find<QLabel>("lPlayVolume");
  ASSERT_NE(volume, nullptr);
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayLMute"));
  EXPECT_EQ(volume->text(), "0%");
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayLUnmute"));
  EXPECT_EQ(volume->text(), "100%");
  expectVolumeLabelClearOfSlider(view, "lying");
  // The second song dragged onto the first row: Save is enabled.
  auto* save = view.find<QWidget>("btPlayListSave");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled());
  const QPoint from = list1->visualRect(list1->model()->index(1, 0)).center();
  const QPoint to = list1->visualRect(list1->model()->index(0, 0)).center();
  QTest::mousePress(list1->viewport(), Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, to, list1->viewport()->mapToGlobal(to), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list1->viewport(), &move);
  QTest::mouseRelease(list1->viewport(), Qt::LeftButton, {}, to);
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(list1->model()->index(0, 6).data().toString(), folder() + "song2.mp3");
  screenshot(view.window, "player_page");
}

// A playlist grid's columns follow its width as the page last sized it,
// at the zoom: the duration column 50 units, the name the rest of the
// width but the other columns (B 27, T 35, S, D and G 50 each) and 30
// units, at least 100.
void checkPlayListColumns(const QTableView& list, double zoom) {
  const QHeaderView& header = *list.horizontalHeader();
  EXPECT_NEAR(header.sectionSize(4), 50 * zoom, 1) << "the duration column at the zoom";
  const double name = std::max(100.0, list.width() / zoom - 212 - 30) * zoom;
  EXPECT_NEAR(header.sectionSize(0), name, 2 * zoom) << "the name column of a " << list.width() << " px grid";
}

// The player page at three window sizes: its controls stay in the page
// below the ride panel, the lists and the video beside each other, the
// transport row above them; nothing lies over another.
void checkPlayerPageSizes(TSpindoraF& window) {
  const TWindowView view{window};
  auto* page = view.find<QWidget>("rPlayer");
  auto* video = view.find<QWidget>("pVideo");
  ASSERT_TRUE(page && video);
  for (const QSize size : {QSize(1366, 768), QSize(1600, 900), QSize(1920, 1080)}) {
    const QString name = QString("player_%1x%2").arg(size.width()).arg(size.height());
    SCOPED_TRACE(name.toStdString());
    window.resize(size);
    ride_layout::settled(page);
    // The player's ticks (here the mute button's click and back) run the
    // page's rules again at the same size: the lists keep their places.
    std::map<std::string, QRect> places;
    for (const char* list : {"sgPlayFiles", "sgPlayList", "sgPlayList2"})
      places[list] = view.find<QWidget>(list)->geometry();
    ASSERT_NO_FATAL_FAILURE(view.click("btPlayLMute"));
    ASSERT_NO_FATAL_FAILURE(view.click("btPlayLUnmute"));
    ride_layout::settled(page);
    for (const auto& [list, place] : places) {
      const QRect now = view.find<QWidget>(list.c_str())->geometry();
      EXPECT_EQ(now, place) << list << " after a tick of the player at " << now.y() << " " << now.width() << "x"
                            << now.height();
    }
    const QRect area = ride_layout::inWindow(window, page);
    EXPECT_TRUE(page->isVisible());
    for (const char* list : {"sgPlayFiles", "sgPlayList", "sgPlayList2"}) {
      auto* grid = view.find<QWidget>(list);
      ASSERT_NE(grid, nullptr);
      ASSERT_EQ(grid->parentWidget(), page) << list;
      EXPECT_TRUE(grid->isVisible()) << list;
      const QRect rect = ride_layout::inWindow(window, grid);
      EXPECT_TRUE(area.contains(rect)) << list;
      EXPECT_FALSE(rect.intersects(ride_layout::inWindow(window, video))) << list << " under the video";
    }
    EXPECT_TRUE(area.contains(ride_layout::inWindow(window, video)));
    EXPECT_GT(video->width(), 100);
    checkPlayListColumns(*view.find<QTableView>("sgPlayList"), 1.0);
    // The page's blocks never overlap: the lists, the video, the filters,
    // the transport buttons, the fold buttons and the track bar.
    std::vector<QWidget*> blocks{video};
    for (const char* name :
         {"sgPlayFiles", "sgPlayList", "sgPlayList2", "cbPlayFilesName", "cbPlayFilesGroup",
          "cbPlayFilesBPM", "btPlayOpenList", "btPlayerOpenListFold", "btPlayerStepBackward", "btPlayerPlay",
          "btPlayerStepForward", "btPlayPlayListFold", "playTrackBar", "btPlayer_DisplayAudioInfo",
          "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"})
      if (auto* block = view.find<QWidget>(name); block && block->isVisible()) blocks.push_back(block);
    for (size_t i = 0; i < blocks.size(); ++i)
      for (size_t j = i + 1; j < blocks.size(); ++j)
        EXPECT_FALSE(ride_layout::inWindow(window, blocks[i])
                         .intersects(ride_layout::inWindow(window, blocks[j])))
            << blocks[i]->objectName().toStdString() << " overlaps "
            << blocks[j]->objectName().toStdString();
    screenshot(window, name);
  }
  // Zoomed as the rider drags it on the preferences page (5 % a step): the
  // columns grow with the zoom.
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  zoom->setValue(150 / 5);
  ride_layout::settled(page);
  checkPlayListColumns(*view.find<QTableView>("sgPlayList"), 1.5);
  zoom->setValue(100 / 5);
  ride_layout::settled(page);
  // The playlists folded: the sound control stands under the fold button,
  // its volume bar upright, and the video takes the playlists' room.
  const int videoWidth = video->width();
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayPlayListFold"));
  ride_layout::settled(page);
  auto* volume = view.find<QSlider>("tbPlayVolume");
  auto* sound = view.find<QWidget>("rSound");
  auto* fold = view.find<QWidget>("btPlayPlayListFold");
  ASSERT_TRUE(volume && sound && fold);
  EXPECT_EQ(volume->orientation(), Qt::Vertical);
  EXPECT_EQ(sound->x(), fold->x());
  EXPECT_GT(sound->y(), fold->y() + fold->height());
  EXPECT_TRUE(sound->rect().contains(volume->geometry()));
  expectVolumeLabelClearOfSlider(view, "upright");
  // It stands among the page's controls, and the video, above them, ends
  // before it: the rider sees the whole sound control.
  EXPECT_EQ(sound->parentWidget()->objectName(), "rPlayer");
  EXPECT_FALSE(ride_layout::inWindow(window, sound).intersects(ride_layout::inWindow(window, video)));
  EXPECT_GT(video->width(), videoWidth);
  EXPECT_FALSE(view.find<QWidget>("sgPlayList")->isVisible());
  screenshot(window, "player_folded");
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayPlayListFold"));
  ride_layout::settled(page);
  EXPECT_EQ(volume->orientation(), Qt::Horizontal);
  // A small window at both zooms: the first list is as wide as its columns,
  // so the last of them shows without scrolling across.
  window.resize(1024, 600);
  for (const int percent : {100, 150}) {
    SCOPED_TRACE(percent);
    zoom->setValue(percent / 5);
    ride_layout::settled(page);
    auto* list1 = view.find<QTableView>("sgPlayList");
    EXPECT_FALSE(list1->horizontalScrollBar()->isVisible());
    EXPECT_LE(list1->horizontalHeader()->length(), list1->viewport()->width());
    // The lists share their column by their rows (two entries against
    // one), under the sound control where that stands over them too.
    auto* list2 = view.find<QTableView>("sgPlayList2");
    EXPECT_GT(list1->height(), list2->height()) << "the first list " << list1->height() << " high";
    // The play files' columns fit the list: it never scrolls sideways.
    auto* files = view.find<QTableView>("sgPlayFiles");
    EXPECT_FALSE(files->horizontalScrollBar()->isVisible());
    EXPECT_LE(files->horizontalHeader()->length(), files->viewport()->width());
    EXPECT_FALSE(ride_layout::inWindow(window, list1).intersects(ride_layout::inWindow(window, video)));
    screenshot(window, QString("player_1024x600_%1").arg(percent));
  }
  zoom->setValue(100 / 5);
  window.resize(1366, 768);
}

// The invariants of the whole window on the player page's own controls
// (the ride panel above it has its own tests): each shown one inside its
// parent with sizes of at least 0, siblings apart unless declared laid
// over each other, fonts of at least 5 px and captions that fit.
void expectPlayerPageInvariants(TMainLayout& layout, QWidget* page) {
  std::vector<QWidget*> shown;
  for (const QString& name : layout.store().names()) {
    QWidget* widget = layout.adapter().widget(name);
    if (!widget || !widget->isVisible() || (widget != page && !page->isAncestorOf(widget))) continue;
    const QRect rect = widget->geometry();
    EXPECT_GE(rect.width(), 0) << name.toStdString();
    EXPECT_GE(rect.height(), 0) << name.toStdString();
    EXPECT_TRUE(widget->parentWidget()->rect().adjusted(0, 0, 1, 1).contains(rect))
        << name.toStdString() << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height()
        << " in " << widget->parentWidget()->objectName().toStdString();
    EXPECT_GE(QFontInfo(widget->font()).pixelSize(), 5) << name.toStdString() << "'s font";
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && rect.width() > 0)
      EXPECT_FALSE(buttonCaptionCut(button)) << name.toStdString() << " cuts \"" << button->text().toStdString() << "\"";
    shown.push_back(widget);
  }
  for (QWidget* a : shown)
    for (QWidget* b : shown) {
      if (a >= b || a->parentWidget() != b->parentWidget() || declaredOverlay(a, b)) continue;
      if (a->geometry().isEmpty() || b->geometry().isEmpty()) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " " << a->x() << "," << a->y() << " " << a->width() << "x"
          << a->height() << " overlaps " << b->objectName().toStdString() << " " << b->x() << "," << b->y() << " "
          << b->width() << "x" << b->height();
    }
}

// The player page 640 to 1000 units wide with both lists' entries and the
// lists unfolded: every control of the page whole, inside its parent,
// apart from the others; the video panel among them.
void checkNarrowPlayerPages(TSpindoraF& window) {
  const TWindowView view{window};
  auto* page = view.find<QWidget>("rPlayer");
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_TRUE(page && zoom && mainLayout);
  ASSERT_EQ(mainLayout->adapter().widget("pVideo"), view.find<QWidget>("pVideo"))
      << "the video panel is placed with the page's controls";
  struct TCase { QSize size; int zoom; };
  for (const TCase c : {TCase{QSize(1024, 600), 150}, TCase{QSize(1280, 720), 150}, TCase{QSize(1366, 768), 150},
                        TCase{QSize(1024, 600), 100}}) {
    const QString name = QString("player_%1x%2_%3").arg(c.size.width()).arg(c.size.height()).arg(c.zoom);
    SCOPED_TRACE(name.toStdString());
    window.resize(c.size);
    zoom->setValue(c.zoom / 5);
    ride_layout::settled(page);
    const double logical = page->width() * 100.0 / c.zoom;
    EXPECT_GE(logical, 600);
    EXPECT_LE(logical, 1000);
    for (const char* list : {"sgPlayList", "sgPlayList2", "sgPlayFiles"})
      EXPECT_TRUE(view.find<QWidget>(list)->isVisible()) << list;
    expectPlayerPageInvariants(*mainLayout, page);
    screenshot(window, name);
  }
  zoom->setValue(100 / 5);
  window.resize(1366, 768);
  ride_layout::settled(page);
}

void rideWithMusic(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseMusicRide(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  const QString folderText = folder();
  EXPECT_TRUE(logShows("PlayMedia: entry 0 " + folderText + "song1.mp3"));
  EXPECT_TRUE(logShows("PlayMedia2: entry 0 " + folderText + "route.mp4"));
  EXPECT_TRUE(logShows("setVideoFile (musicMode): " + folderText + "song1.mp3"));
  // The route clip shows in the video panel of the player tab.
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_NE(pVideo, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    auto* control = pVideo->findChild<TAVView*>("MediaPlayerControl");
    return pVideo->isVisible() && control && control->isVisible() && !control->bitmap().isNull();
  })) << "the route clip in the video panel";
  // A picture of the clip (not the black of the view's start) is shown.
  auto* control = pVideo->findChild<TAVView*>("MediaPlayerControl");
  EXPECT_TRUE(waitUntil([control] {
    const QImage& bitmap = control->bitmap();
    return !bitmap.isNull() && (bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) & 0xFFFFFF) != 0;
  })) << "a picture of the route clip";
  QTest::qWait(200);
  screenshot(window, "player_tab");
  // The first song fades over its last second into the second.
  const int gone = goneSeconds(view);
  ASSERT_NO_FATAL_FAILURE(rideFor(view, std::max(1, 6 - gone)));
  EXPECT_TRUE(logShows("PlayMedia: fade out entry 0"));
  EXPECT_TRUE(logShows("PlayMedia: entry 1 " + folderText + "song2.mp3"));
  // The grid shows the entry that plays.
  auto* list1 = view.find<QTableView>("sgPlayList");
  ASSERT_NE(list1, nullptr);
  EXPECT_TRUE(waitUntil([list1] {
    const QModelIndexList rows = list1->selectionModel()->selectedRows();
    return rows.size() == 1 && rows.first().row() == 1;
  })) << "the second song's row selected";
  // Pause of the ride pauses the players.
  ASSERT_NO_FATAL_FAILURE(view.click("btPause"));
  EXPECT_TRUE(logShows("Player paused (btPause)"));
  ASSERT_NO_FATAL_FAILURE(checkPlayerPage(view));
  ASSERT_NO_FATAL_FAILURE(checkPlayerPageSizes(window));
  ASSERT_NO_FATAL_FAILURE(checkNarrowPlayerPages(window));
}

}  // namespace

TEST(RideMedia, PlaylistsPlayWithTheRide) {
  ASSERT_NO_FATAL_FAILURE(writeWorkout());
  // Sound goes into a file: the disk driver of SDL.
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(rideWithMusic, {},
                           [](TProgramHooks& hooks) {
                             hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
                           }),
            0);
  EXPECT_GT(QFileInfo(homeFolder + "/sound.raw").size(), 0) << "music written by the sound driver";
  // The measured durations were kept at close.
  QFile known(dataRoot() + "Spindora.sptf");
  ASSERT_TRUE(known.open(QIODevice::ReadOnly));
  const QString lines = QString::fromUtf8(known.readAll());
  EXPECT_TRUE(lines.contains("Rock/Riff.mp3|7\r\n")) << lines.toStdString();
  EXPECT_TRUE(lines.contains("Hill.mp4|9\r\n")) << lines.toStdString();
}

}  // namespace ride_media_window
