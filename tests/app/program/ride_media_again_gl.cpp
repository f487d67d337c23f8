// A ride with a route clip stopped, and the same workout ridden again in
// the same start of the program: the stop closes the clip in the image
// player, and the second ride opens it again from its start; it shows in
// the video panel on the player tab and runs on, picture after picture.
// And a clip the rider picks from the play files during a ride of a
// workout without media: it stays in view when the window is resized and
// when the player tab opens again. And a workout's own start picture, in
// the panel from the workout's choice on, filling it at every size of the
// window, and none of it in the panel of the next workout chosen.

#include "ride_layout_checks.h"

#include "media/views/av_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStyle>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_media_again_window {

RIDE_WINDOW_SCREENS("ride_media_again");

namespace {

QString folder() { return dataRoot() + "myExercises/"; }

QString logText() { return QString::fromUtf8(fileBytes(mlog::filename())); }

void writeWorkout() {
  ASSERT_TRUE(QDir().mkpath(folder()));
  ASSERT_TRUE(makeMediaFile(folder() + "song.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=30",
                                              "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(folder() + "route.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=60",
                                               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"}));
  auto entry = [](const QString& file, int duration) {
    return QString("    <entry>\r\n      <filename>%1</filename>\r\n      <startPos>0</startPos>\r\n"
                   "      <duration>%2</duration>\r\n      <maxDuration>%2</maxDuration>\r\n"
                   "    </entry>\r\n")
        .arg(folder() + file)
        .arg(duration);
  };
  QFile playlist(folder() + "Clip-Ride.sptp");
  ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
  playlist.write(("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraPlaylist>\r\n" +
                  entry("song.mp3", 30) + "  </SpindoraPlaylist>\r\n  <SpindoraPlaylist>\r\n" +
                  entry("route.mp4", 60) + "  </SpindoraPlaylist>\r\n</Spindora>\r\n")
                     .toUtf8());
  playlist.close();
  QFile workout(folder() + "Clip-Ride.sptx");
  ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
  workout.write(QString("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraExercise>\r\n"
                        "    <name>Clip ride</name>\r\n    <code>clipride</code>\r\n"
                        "    <version>6</version>\r\n    <sportType>Road</sportType>\r\n"
                        "    <ratioExercise>true</ratioExercise>\r\n"
                        "    <playlist>%1</playlist>\r\n"
                        "    <sequence>\r\n      <name>Ride</name>\r\n      <loops>1</loops>\r\n"
                        "      <leg>\r\n        <level>S</level>\r\n        <levelRatio>50</levelRatio>\r\n"
                        "        <duration>05:00</duration>\r\n        <targetMeter>-1</targetMeter>\r\n"
                        "        <rpm>0</rpm>\r\n        <bpm>0</bpm>\r\n      </leg>\r\n"
                        "    </sequence>\r\n  </SpindoraExercise>\r\n</Spindora>\r\n")
                    .arg(folder() + "Clip-Ride.sptp")
                    .toUtf8());
}

// One of the rider's own workouts chosen on the Workouts page.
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

// The clip's view in the video panel, shown, drawing one picture after
// another: the centre row of the test picture changes as the clip runs.
void expectTheClipRuns(const TWindowView& view, const char* ride) {
  SCOPED_TRACE(ride);
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_NE(pVideo, nullptr);
  TAVView* control = nullptr;
  EXPECT_TRUE(waitUntil([&] {
    control = pVideo->findChild<TAVView*>("MediaPlayerControl");
    return pVideo->isVisible() && control && control->isVisible() && !control->bitmap().isNull();
  })) << "the route clip's view in the video panel: panel " << pVideo->isVisible() << ", view "
      << (control && control->isVisible());
  if (!control) return;
  // Nothing shown in the panel lies over the view (the panel's children
  // stand in their drawing order).
  const auto expectNothingOver = [&](const char* when) {
    const QObjectList children = pVideo->children();
    for (qsizetype i = children.indexOf(control) + 1; i < children.size(); ++i)
      if (auto* over = qobject_cast<QWidget*>(children[i]); over && over->isVisible())
        EXPECT_FALSE(over->geometry().intersects(control->geometry()))
            << over->objectName().toStdString() << " lies over the clip " << when;
  };
  expectNothingOver("as it starts");
  const QImage first = control->bitmap().copy();
  EXPECT_TRUE(waitUntil([&] { return !control->bitmap().isNull() && control->bitmap() != first; }, 15000))
      << "the clip's pictures change";
  // The page laid out again as the ride goes on.
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  expectNothingOver("as it runs");
  screenshot(view.window, QString("clip_") + ride);
}

// After the stop the player tab shows the program's start picture and
// nothing of the clip that played: around the picture the panel keeps its
// own colour, where the clip's last frame would still show through.
void expectOnlyTheStartPicture(const TWindowView& view) {
  ASSERT_TRUE(waitUntil([] { return logText().contains("Display image[1\u00B2]"); }))
      << "the program's start picture after the stop";
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_TRUE(pVideo && pVideo->isVisible());
  ASSERT_TRUE(view.find<QWidget>("ImageControl")->isVisible());
  const QImage seen = pVideo->grab().toImage();
  // The program's picture is 16:9; the panel is higher than that here, so
  // bands of the panel lie above and below it.
  const QRect picture = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            QSize(1280, 720).scaled(seen.size(), Qt::KeepAspectRatio),
                                            seen.rect());
  ASSERT_GT(picture.top(), 4) << seen.width() << "x" << seen.height();
  int foreign = 0;
  for (const int y : {1, picture.top() / 2, picture.top() - 2, picture.bottom() + 2, seen.height() - 2})
    for (int x = 1; x < seen.width() - 1; x += 7)
      if ((seen.pixel(x, y) & 0xFFFFFF) != 0x272727u) ++foreign;
  EXPECT_EQ(foreign, 0) << "pixels beside the start picture that are not the panel's colour";
  screenshot(view.window, "after_stop");
}

void rideStopAndRideAgain(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseOwnWorkout(view, "Clip ride"));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(expectTheClipRuns(view, "first"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 20));
  // Stop, the question's Yes, the save panel cancelled.
  const TQuestionView question{view.window};
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
  auto* cancel = view.find<QWidget>("btSaveOpenCancel");
  ASSERT_NE(cancel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cancel->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btSaveOpenCancel"));
  ASSERT_NO_FATAL_FAILURE(expectOnlyTheStartPicture(view));
  EXPECT_EQ(logText().count("ClearImageFile"), 1) << "the stop closes the clip";
  // The same workout again, Play pressed as it stands after the stop: the
  // clip opens anew from its first entry.
  const QString opened = "PlayMedia2: entry 0 " + folder() + "route.mp4 from 0 s";
  EXPECT_EQ(logText().count(opened), 1);
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(expectTheClipRuns(view, "second"));
  EXPECT_EQ(logText().count(opened), 2) << "the second ride opens the clip from its start";
}

// A workout without media ridden a little and stopped (the panel shows the
// start picture), then ridden again; on the player tab the rider puts a
// clip of the play files into the second list and starts it there. The
// panel's hint for an empty panel, which every layout of the page draws
// until a real picture was shown, must not come over the clip: not after a
// resize of the window, not after the tab is opened again.
void pickAClipWhileRiding(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 3));
  const TQuestionView question{view.window};
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  // A ride this short is dropped without a question.
  ASSERT_TRUE(waitUntil([&] { return logText().contains("Display image[1"); }))
      << "the start picture after the stop";
  EXPECT_FALSE(question.shown());
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  auto* files = view.find<QTableView>("sgPlayFiles");
  auto* list2 = view.find<QTableView>("sgPlayList2");
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_TRUE(files && list2 && pVideo);
  ASSERT_TRUE(waitUntil([files] {
    return files->isVisible() && gridRow(*files, "Hill") >= 0 && gridRow(*files, "Song") >= 0;
  }));
  const auto doubleClick = [](QTableView& grid, int row) {
    const QPoint at = grid.visualRect(grid.model()->index(row, 0)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
  };
  // A song into the first list ("Video/Audio", the choice at the start),
  // which unfolds the lists; with "Video(m)/Images" the clip into the
  // second.
  doubleClick(*files, gridRow(*files, "Song"));
  ASSERT_TRUE(waitUntil([&] { return view.find<QWidget>("sgPlayList")->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("rbPlayImage"));
  doubleClick(*files, gridRow(*files, "Hill"));
  ASSERT_TRUE(waitUntil([list2] { return list2->isVisible() && list2->model()->rowCount() == 1; }));
  doubleClick(*list2, 0);
  TAVView* control = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    control = pVideo->findChild<TAVView*>("MediaPlayerControl");
    if (!control || !control->isVisible() || control->bitmap().isNull()) return false;
    const QImage& bitmap = control->bitmap();
    return (bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) & 0xFFFFFF) != 0;
  })) << "the picked clip in the video panel";
  // What the rider sees in the middle of the view: the clip, not the
  // panel's colour of a hint lying over it.
  const auto expectTheClipSeen = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(pVideo->isVisible() && control->isVisible());
    const QObjectList children = pVideo->children();
    for (qsizetype i = children.indexOf(control) + 1; i < children.size(); ++i)
      if (auto* over = qobject_cast<QWidget*>(children[i]); over && over->isVisible())
        EXPECT_FALSE(over->geometry().intersects(control->geometry()))
            << over->objectName().toStdString() << " lies over the clip";
    const QImage seen = pVideo->grab().toImage();
    const QPoint middle = control->geometry().center();
    EXPECT_NE(seen.pixel(middle) & 0xFFFFFF, 0x272727u) << "the hint's colour in the middle of the view";
  };
  expectTheClipSeen("as it starts");
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
    window.resize(size);
    ride_layout::settled(view.find<QWidget>("rPlayer"));
    ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
    expectTheClipSeen(size.width() == 1024 ? "after the window shrank" : "after the window grew");
  }
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  expectTheClipSeen("after the player tab opened again");
  screenshot(view.window, "picked_clip");
}

// A workout that names a start picture of its own, plain in one colour.
const QRgb kPictureColour = 0xC03020;

void writePictureWorkout() {
  ASSERT_TRUE(QDir().mkpath(folder()));
  ASSERT_TRUE(makeMediaFile(folder() + "picture.jpg",
                            {"-f", "lavfi", "-i", "color=c=0xC03020:s=640x360", "-frames:v", "1"}));
  QFile workout(folder() + "Picture-Ride.sptx");
  ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
  workout.write(QString("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraExercise>\r\n"
                        "    <name>Picture ride</name>\r\n    <code>pictureride</code>\r\n"
                        "    <version>6</version>\r\n    <sportType>Road</sportType>\r\n"
                        "    <ratioExercise>true</ratioExercise>\r\n"
                        "    <startImage>%1</startImage>\r\n"
                        "    <sequence>\r\n      <name>Ride</name>\r\n      <loops>1</loops>\r\n"
                        "      <leg>\r\n        <level>S</level>\r\n        <levelRatio>50</levelRatio>\r\n"
                        "        <duration>05:00</duration>\r\n        <targetMeter>-1</targetMeter>\r\n"
                        "        <rpm>0</rpm>\r\n        <bpm>0</bpm>\r\n      </leg>\r\n"
                        "    </sequence>\r\n  </SpindoraExercise>\r\n</Spindora>\r\n")
                    .arg(folder() + "picture.jpg")
                    .toUtf8());
}

bool nearPictureColour(QRgb seen) {
  return std::abs(qRed(seen) - qRed(kPictureColour)) < 24 &&
         std::abs(qGreen(seen) - qGreen(kPictureColour)) < 24 &&
         std::abs(qBlue(seen) - qBlue(kPictureColour)) < 24;
}

// The picture in the video panel as the rider sees it: in the middle of
// the panel and out to the two sides its proportions reach at the panel's
// size (a few pixels in from each).
void expectThePictureFillsThePanel(const TWindowView& view, const char* when) {
  SCOPED_TRACE(when);
  auto* pVideo = view.find<QWidget>("pVideo");
  auto* picture = view.find<QWidget>("ImageControl");
  ASSERT_TRUE(pVideo && picture);
  ASSERT_TRUE(pVideo->isVisible() && picture->isVisible());
  const QImage seen = pVideo->grab().toImage();
  const QRect fitted = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                           QSize(640, 360).scaled(seen.size(), Qt::KeepAspectRatio),
                                           seen.rect());
  for (const QPoint at : {fitted.center(), QPoint(fitted.left() + 4, fitted.center().y()),
                          QPoint(fitted.right() - 4, fitted.center().y()),
                          QPoint(fitted.center().x(), fitted.top() + 4),
                          QPoint(fitted.center().x(), fitted.bottom() - 4)})
    EXPECT_TRUE(nearPictureColour(seen.pixel(at)))
        << "at " << at.x() << "," << at.y() << " of " << seen.width() << "x" << seen.height() << ": "
        << std::hex << (seen.pixel(at) & 0xFFFFFF);
}

// The workout's start picture is the video panel's content from the
// moment the workout is chosen: the player tab shows it during the ride,
// and it keeps filling the panel when the window shrinks and grows.
void rideWithAStartPicture(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseOwnWorkout(view, "Picture ride"));
  EXPECT_TRUE(logText().contains("Display image[1]: " + folder() + "picture.jpg"));
  EXPECT_TRUE(logText().contains("Displayed image[1]: " + folder() + "picture.jpg"));
  // The ride's tabs show once it runs.
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  expectThePictureFillsThePanel(view, "on the player tab");
  for (const QSize size : {QSize(1024, 600), QSize(1600, 1000)}) {
    window.resize(size);
    ride_layout::settled(view.find<QWidget>("rPlayer"));
    ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
    expectThePictureFillsThePanel(view, size.width() == 1024 ? "after the window shrank"
                                                              : "after the window grew");
  }
  screenshot(view.window, "start_picture");
}

// The play files' context menu opened on a row as a right click opens it.
QMenu* openPlayFilesMenu(const TWindowView& view, QTableView& files, int row) {
  const QPoint at = files.visualRect(files.model()->index(row, 0)).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, files.viewport()->mapToGlobal(at));
  QApplication::sendEvent(files.viewport(), &event);
  auto* menu = view.find<QMenu>("playfilesPopup");
  if (!menu || !waitUntil([menu] { return menu->isVisible(); })) return nullptr;
  return menu;
}

void chooseMenuEntry(QMenu& menu, const QString& text) {
  QAction* chosen = nullptr;
  for (QAction* action : menu.actions())
    if (action->text() == text) chosen = action;
  ASSERT_NE(chosen, nullptr) << text.toStdString();
  ASSERT_TRUE(chosen->isEnabled()) << text.toStdString();
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(chosen).center());
  ASSERT_TRUE(waitUntil([&menu] { return !menu.isVisible(); }));
}

bool stopPlayOffered(const TWindowView& view) {
  auto* menu = view.find<QMenu>("playfilesPopup");
  return menu && menu->actions().size() == 4 && menu->actions().last()->isEnabled();
}

bool playOffered(const TWindowView& view) {
  auto* menu = view.find<QMenu>("playfilesPopup");
  return menu && menu->actions().size() == 4 && menu->actions().first()->isEnabled();
}

// Before the ride (the chosen workout's tabs through "to training") the
// rider plays a clip of the play files from their context menu on the
// player tab: it runs in the video panel, "Stop Play" stops it. Played
// again and then the ride started: the start ends the preview, the panel
// shows the workout's start picture again, "Stop Play" is no longer
// offered, nor "Play" while the ride runs. A song offered to the video
// list is refused with a message; to the music list it is added.
void previewThenRide(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseOwnWorkout(view, "Picture ride"));
  // Right after the choice the menu offers no way back to the ride's
  // pages; a page entry of the menu brings "to training".
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to training"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  auto* files = view.find<QTableView>("sgPlayFiles");
  auto* pVideo = view.find<QWidget>("pVideo");
  ASSERT_TRUE(files && pVideo);
  ASSERT_TRUE(waitUntil([files] {
    return files->isVisible() && gridRow(*files, "Hill") >= 0 && gridRow(*files, "Song") >= 0;
  }));
  EXPECT_FALSE(stopPlayOffered(view)) << "before a preview";
  const auto previewClip = [&](const char* when) {
    SCOPED_TRACE(when);
    QMenu* menu = openPlayFilesMenu(view, *files, gridRow(*files, "Hill"));
    ASSERT_NE(menu, nullptr) << "the play files' context menu";
    ASSERT_NO_FATAL_FAILURE(chooseMenuEntry(*menu, "Play"));
    TAVView* control = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      control = pVideo->findChild<TAVView*>("MediaPlayerControl");
      if (!pVideo->isVisible() || !control || !control->isVisible() || control->bitmap().isNull()) return false;
      const QImage& bitmap = control->bitmap();
      return (bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) & 0xFFFFFF) != 0;
    })) << "the previewed clip in the video panel";
    const QImage first = control->bitmap().copy();
    EXPECT_TRUE(waitUntil([&] { return control->bitmap() != first; }, 15000)) << "the clip runs";
    EXPECT_TRUE(stopPlayOffered(view));
  };
  ASSERT_NO_FATAL_FAILURE(previewClip("the first preview"));
  screenshot(view.window, "preview");
  QMenu* menu = openPlayFilesMenu(view, *files, gridRow(*files, "Hill"));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(chooseMenuEntry(*menu, "Stop Play"));
  EXPECT_TRUE(logText().contains("Stop Preview"));
  EXPECT_FALSE(stopPlayOffered(view)) << "after Stop Play";
  ASSERT_NO_FATAL_FAILURE(previewClip("played again"));
  EXPECT_TRUE(playOffered(view)) << "before the ride";
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  EXPECT_FALSE(stopPlayOffered(view)) << "once the ride started";
  // No preview while riding; the files still go to the lists.
  EXPECT_FALSE(playOffered(view)) << "once the ride started";
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  auto* control = pVideo->findChild<TAVView*>("MediaPlayerControl");
  EXPECT_FALSE(control && control->isVisible()) << "the preview's clip still in view";
  expectThePictureFillsThePanel(view, "after the start");
  screenshot(view.window, "after_preview");
  // The other entries: a song has no place in the video list.
  const TQuestionView question{view.window};
  menu = openPlayFilesMenu(view, *files, gridRow(*files, "Song"));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(chooseMenuEntry(*menu, "Add to Video/Image-Playlist"));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  EXPECT_TRUE(question.text().contains("Audio/Music-files can´t be added to Video/Image-Playlist"))
      << question.text().toStdString();
  ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionOK"));
  auto* list1 = view.find<QTableView>("sgPlayList");
  ASSERT_NE(list1, nullptr);
  const int before = list1->model()->rowCount();
  menu = openPlayFilesMenu(view, *files, gridRow(*files, "Song"));
  ASSERT_NE(menu, nullptr);
  ASSERT_NO_FATAL_FAILURE(chooseMenuEntry(*menu, "Add to Audio/Video-Playlist"));
  EXPECT_TRUE(waitUntil([&] { return list1->model()->rowCount() == before + 1; })) << "the song in the music list";
}

// The next workout names no picture and no playlist: the panel holds
// nothing of the last workout's picture but the hint for an empty panel
// (its white text on the panel's colour).
void expectTheEmptyPanelHint(const TWindowView& view) {
  auto* pVideo = view.find<QWidget>("pVideo");
  auto* picture = view.find<QWidget>("ImageControl");
  ASSERT_TRUE(pVideo && picture);
  ASSERT_TRUE(pVideo->isVisible());
  EXPECT_TRUE(picture->isVisible()) << "the hint for an empty panel";
  const QImage seen = pVideo->grab().toImage();
  int pictureColour = 0, text = 0;
  for (int y = 1; y < seen.height() - 1; y += 3)
    for (int x = 1; x < seen.width() - 1; x += 3) {
      const QRgb pixel = seen.pixel(x, y);
      if (nearPictureColour(pixel)) ++pictureColour;
      if (qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200) ++text;
    }
  EXPECT_EQ(pictureColour, 0) << "pixels of the last workout's picture";
  EXPECT_GT(text, 0) << "the hint's text";
}

// A workout with a start picture ridden and stopped, then one without any
// picture or playlist chosen and ridden.
void pictureThenNone(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseOwnWorkout(view, "Picture ride"));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  expectThePictureFillsThePanel(view, "the first workout");
  // A ride this short is dropped without a question.
  ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
  ASSERT_TRUE(waitUntil([] { return logText().contains("Stopped Exercise"); }));
  ASSERT_NO_FATAL_FAILURE(chooseOwnWorkout(view, "Ramp and climb"));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 1));
  ASSERT_NO_FATAL_FAILURE(expectTheEmptyPanelHint(view));
  screenshot(view.window, "no_picture_after_picture");
}

}  // namespace

TEST(RideMediaPreview, APreviewedPlayFileEndsWhenTheRideStarts) {
  ASSERT_NO_FATAL_FAILURE(writePictureWorkout());
  const QString media = dataRoot() + "downloads/media/";
  ASSERT_TRUE(QDir().mkpath(media));
  ASSERT_TRUE(makeMediaFile(media + "Hill.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=60",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"}));
  ASSERT_TRUE(makeMediaFile(media + "Song.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=20",
                                           "-c:a", "libmp3lame"}));
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(previewThenRide), 0);
}

TEST(RideMediaPicked, AClipPickedWhileRidingStaysInViewThroughResizesAndTabs) {
  const QString media = dataRoot() + "downloads/media/";
  ASSERT_TRUE(QDir().mkpath(media));
  ASSERT_TRUE(makeMediaFile(media + "Hill.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=60",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"}));
  ASSERT_TRUE(makeMediaFile(media + "Song.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=60",
                                           "-c:a", "libmp3lame"}));
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(pickAClipWhileRiding), 0);
}

TEST(RideMediaPicture, TheWorkoutsStartPictureFillsThePanelFromItsChoiceOn) {
  ASSERT_NO_FATAL_FAILURE(writePictureWorkout());
  EXPECT_EQ(runRideProgram(rideWithAStartPicture), 0);
}

TEST(RideMediaNextWorkout, AWorkoutWithoutPictureShowsNoneOfTheLastWorkouts) {
  ASSERT_NO_FATAL_FAILURE(writePictureWorkout());
  EXPECT_EQ(runRideProgram(pictureThenNone), 0);
}

TEST(RideMediaAgain, TheClipShowsAgainInTheNextRide) {
  ASSERT_NO_FATAL_FAILURE(writeWorkout());
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(rideStopAndRideAgain), 0);
}

}  // namespace ride_media_again_window
