// The playlists of a workout built on the player tab of the real program's
// window: the metronome list accepted at loading, play files
// double-clicked into both lists, a pause added, an entry deleted, then
// Save writes the playlist file and the workout beside it through the
// save/open panel, and both pass xmllint.

#include "ride_window_rig.h"

#include "run_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcess>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_playlist_edit_window {

RIDE_WINDOW_SCREENS("ride_playlist_edit");

namespace {

QString ownFolder() { return dataRoot() + "myExercises/"; }

void writeCadenceWorkout() {
  ASSERT_TRUE(QDir().mkpath(ownFolder()));
  const QString media = dataRoot() + "downloads/media/";
  ASSERT_TRUE(QDir().mkpath(media + "Rock"));
  ASSERT_TRUE(makeMediaFile(media + "Rock/Riff.mp3", {"-f", "lavfi", "-i", "sine=f=330:sample_rate=44100:d=7",
                                                 "-c:a", "libmp3lame"}));
  ASSERT_TRUE(QDir().mkpath(media + "freeMedia/metronome"));
  ASSERT_TRUE(makeMediaFile(media + "freeMedia/metronome/090-bpm-Spindora.mp3",
                        {"-f", "lavfi", "-i", "sine=f=880:sample_rate=44100:d=2", "-c:a", "libmp3lame"}));
  ASSERT_TRUE(makeMediaFile(media + "Hill.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=9",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p"}));
  QFile workout(ownFolder() + "CadenceRide.sptx");
  ASSERT_TRUE(workout.open(QIODevice::WriteOnly));
  const QString leg = "      <leg>\r\n        <level>S</level>\r\n        <levelRatio>50</levelRatio>\r\n"
                      "        <duration>%1</duration>\r\n        <targetMeter>-1</targetMeter>\r\n"
                      "        <rpm>%2</rpm>\r\n        <bpm>0</bpm>\r\n      </leg>\r\n";
  workout.write(("\xEF\xBB\xBF<?xml version=\"1.0\" ?>\r\n<Spindora>\r\n  <SpindoraExercise>\r\n"
                 "    <name>Cadence ride</name>\r\n    <code>cadenceride</code>\r\n"
                 "    <version>6</version>\r\n    <sportType>Road</sportType>\r\n"
                 "    <ratioExercise>true</ratioExercise>\r\n"
                 "    <sequence>\r\n      <name>Ride</name>\r\n      <loops>1</loops>\r\n" +
                 leg.arg("05:00").arg(88) + leg.arg("02:00").arg(0) +
                 "    </sequence>\r\n  </SpindoraExercise>\r\n</Spindora>\r\n")
                    .toUtf8());
}

void chooseCadenceRide(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && gridRow(*grid, "Cadence ride") >= 0; }));
  const QModelIndex choose = grid->model()->index(gridRow(*grid, "Cadence ride"), kColChoose);
  grid->scrollTo(choose);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(choose).center());
  // The workout has cadences and the metronome files are there.
  ASSERT_NO_FATAL_FAILURE(answer(TQuestionView{view.window},
                                 "Should we add the cadence help with the metronome files?",
                                 "btQuestionYes"));
  ASSERT_TRUE(waitUntil([&] {
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled();
  }));
}

void doubleClickRow(QTableView& grid, int row) {
  const QModelIndex cell = grid.model()->index(row, 0);
  grid.scrollTo(cell);
  const QPoint at = grid.visualRect(cell).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

QString fileOfRow(const QTableView& grid, int row) {
  return grid.model()->index(row, grid.model()->columnCount() - 1).data().toString();
}

void clickSaveOpenOK(const TWindowView& view, const QString& proposed) {
  auto* name = view.find<QLineEdit>("eSaveOpenFilename");
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(waitUntil([&] { return name->isVisible() && name->text() == proposed; }))
      << name->text().toStdString();
  ASSERT_NO_FATAL_FAILURE(view.click("btSaveOpenOK"));
}

void buildAndSave(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseCadenceRide(view));
  // The ride's tabs show once it runs; paused, its player tab is edited.
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(view.click("btPause"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPlayer"));
  // A workout read for riding plays its lists in sync with the ride: the
  // box shows it.
  auto* sync = view.find<QCheckBox>("cbSync");
  ASSERT_NE(sync, nullptr);
  EXPECT_TRUE(sync->isChecked());
  // The play files folded: the list tools and the list choice go with them
  // and come back when they unfold.
  const char* const withFiles[] = {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause",
                                   "btPlayListOpen", "btPlayListSave", "cbSync", "cbPlayEdit",
                                   "btPlayOpenList"};
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayerOpenListFold"));
  for (const char* name : withFiles)
    EXPECT_TRUE(waitUntil([&] { return !view.find<QWidget>(name)->isVisible(); })) << name;
  EXPECT_TRUE(view.find<QWidget>("btPlayerPlay")->isVisible() ||
              view.find<QWidget>("btPlayerPause")->isVisible());
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayerOpenListFold"));
  for (const char* name : withFiles)
    EXPECT_TRUE(waitUntil([&] { return view.find<QWidget>(name)->isVisible(); })) << name;
  auto* files = view.find<QTableView>("sgPlayFiles");
  auto* list1 = view.find<QTableView>("sgPlayList");
  auto* list2 = view.find<QTableView>("sgPlayList2");
  ASSERT_TRUE(files && list1 && list2);
  ASSERT_TRUE(waitUntil([files] { return files->isVisible() && files->model()->rowCount() == 2; }));
  int song = -1, video = -1;
  for (int row = 0; row < 2; ++row)
    (fileOfRow(*files, row).endsWith(".mp3") ? song : video) = row;
  ASSERT_TRUE(song >= 0 && video >= 0);

  // The metronome list: the 88 rpm leg at the 90 beat, the leg without
  // cadence a pause.
  ASSERT_EQ(list1->model()->rowCount(), 2);
  EXPECT_EQ(fileOfRow(*list1, 0), dataRoot() + "downloads/media/freeMedia/metronome/090-bpm-Spindora.mp3");
  EXPECT_EQ(fileOfRow(*list1, 1), "Pause.p");
  // A song into list 1, a pause after it (no leg starts at 427 s: 180 s).
  doubleClickRow(*files, song);
  ASSERT_TRUE(waitUntil([list1] { return list1->model()->rowCount() == 3; }));
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayListAddPause"));
  ASSERT_TRUE(waitUntil([list1] { return list1->model()->rowCount() == 4; }));
  EXPECT_EQ(fileOfRow(*list1, 3), "Pause.p");
  EXPECT_EQ(list1->model()->index(3, 4).data().toString(), "03:00");
  EXPECT_TRUE(view.find<QWidget>("btPlayListSave")->isEnabled());

  // Edit: the song (7 s) cannot play 3 s from 0:05; from 0:02 it can.
  const TQuestionView question{view.window};
  QTest::mouseClick(list1->viewport(), Qt::LeftButton, {},
                    list1->visualRect(list1->model()->index(2, 0)).center());
  ASSERT_NO_FATAL_FAILURE(view.click("cbPlayEdit"));
  auto* start = view.find<QLineEdit>("teStartPos");
  ASSERT_TRUE(start && waitUntil([start] { return start->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(view.type("teDuration", "0:00:03,0"));
  ASSERT_NO_FATAL_FAILURE(view.type("teStartPos", "0:00:05,0"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "StartPos+Duration 00:08 longer as max duration (00:07)",
                                 "btQuestionOK"));
  EXPECT_EQ(start->text(), "0:00:04");
  ASSERT_NO_FATAL_FAILURE(view.type("teStartPos", "0:00:02,0"));
  ASSERT_TRUE(waitUntil([list1] { return list1->model()->index(2, 3).data().toString() == "00:02"; }))
      << list1->model()->index(2, 3).data().toString().toStdString();
  EXPECT_EQ(list1->model()->index(2, 4).data().toString(), "00:03");
  // Edit off asks whether to save; not now.
  ASSERT_NO_FATAL_FAILURE(view.click("cbPlayEdit"));
  ASSERT_NO_FATAL_FAILURE(answer(question, "Should I save the playlist?", "btQuestionNo"));

  // With "Video(m)/Images" chosen the video goes to list 2; deleted and added again.
  ASSERT_NO_FATAL_FAILURE(view.click("rbPlayImage"));
  doubleClickRow(*files, video);
  ASSERT_TRUE(waitUntil([list2] { return list2->isVisible() && list2->model()->rowCount() == 1; }));
  QTest::mouseClick(list2->viewport(), Qt::LeftButton, {},
                    list2->visualRect(list2->model()->index(0, 0)).center());
  ASSERT_NO_FATAL_FAILURE(view.click("btPlaylistDelete"));
  ASSERT_TRUE(waitUntil([list2] { return list2->model()->rowCount() == 0; }));
  doubleClickRow(*files, video);
  ASSERT_TRUE(waitUntil([list2] { return list2->model()->rowCount() == 1; }));
  screenshot(window, "playlists_built");

  // Save: the playlist beside the workout, then the workout itself.
  ASSERT_NO_FATAL_FAILURE(view.click("btPlayListSave"));
  ASSERT_NO_FATAL_FAILURE(clickSaveOpenOK(view, "CadenceRide.sptp"));
  ASSERT_NO_FATAL_FAILURE(clickSaveOpenOK(view, "CadenceRide.sptx"));
  ASSERT_TRUE(waitUntil([] {
    return fileBytes(ownFolder() + "CadenceRide.sptx").contains("<playlist>CadenceRide.sptp</playlist>");
  })) << fileBytes(ownFolder() + "CadenceRide.sptx").toStdString();
}

}  // namespace

TEST(RidePlaylistEdit, ListsBuiltOnThePlayerTabAreSavedWithTheWorkout) {
  ASSERT_NO_FATAL_FAILURE(writeCadenceWorkout());
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", (homeFolder + "/sound.raw").toUtf8());
  EXPECT_EQ(runRideProgram(buildAndSave), 0);
  const QString playlist = ownFolder() + "CadenceRide.sptp";
  const QString workout = ownFolder() + "CadenceRide.sptx";
  for (const QString& file : {playlist, workout}) {
    const TRun lint = run("xmllint", {"--noout", file});
    EXPECT_EQ(lint.exitCode, 0) << file.toStdString() << ": " << lint.out.toStdString();
  }
  const QString text = QString::fromUtf8(fileBytes(playlist));
  EXPECT_EQ(text.count("<SpindoraPlaylist>"), 2) << text.toStdString();
  EXPECT_TRUE(text.contains("Riff.mp3")) << text.toStdString();
  EXPECT_TRUE(text.contains("Pause.p")) << text.toStdString();
  EXPECT_TRUE(text.contains("Hill.mp4")) << text.toStdString();
  EXPECT_TRUE(text.contains("090-bpm-Spindora.mp3")) << text.toStdString();
  EXPECT_TRUE(text.contains("<startPos>2</startPos>")) << text.toStdString();
  const QString saved = QString::fromUtf8(fileBytes(workout));
  EXPECT_TRUE(saved.contains("<name>Cadence ride</name>")) << saved.toStdString();
  // The metronome list keeps the rounded cadence in the workout.
  EXPECT_TRUE(saved.contains("<rpm>90</rpm>")) << saved.toStdString();
  // The video catalogue was asked for once, from the content host.
  const QFileInfoList logs =
      QDir(dataRoot() + "logs").entryInfoList({"*_Spindora.log"}, QDir::Files, QDir::Time);
  ASSERT_FALSE(logs.isEmpty());
  QFile log(logs.first().absoluteFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(log.readAll())
                .count("Download Video-Info-File: https://content.spindora.example.org/"
                       "downloads/exercises/freeVideo/AllVideos.sptp"),
            1);
}

}  // namespace ride_playlist_edit_window
