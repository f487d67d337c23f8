// The download-list entry of a workout: its lines, the order of its files,
// no file twice, a document xmllint accepts, and a round trip through the
// reader.

#include "../../../foundation/test_files.h"
#include "foundation/date_time.h"
#include "log_capture.h"
#include "model/workout/exercise.h"
#include "online/cloud/content/download_list.h"
#include "online/cloud/content/download_list_entry.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test a workout with one leg of 600 seconds and turns it into entry lines. The app and
// data folders lie side by side under dir, so the writer can tell shipped files from the rider's
// own by their path, and an absolute path that slipped into an entry would contain dir.path().
class EntryWriter : public ::testing::Test {
protected:
  void SetUp() override {
    app = dir.path() + "/app/";
    data = dir.path() + "/data/";
    exercise.name = "Hill & <Valley> \"Climb\"";
    exercise.code = "hv1";
    exercise.filename = data + "exercises/My/Hill Valley.sptx";
    exercise.author = "Ann & Bob";
    exercise.exerciseLevel = TExerciseLevel::ADVANCED;
    exercise.exerciseType = TExerciseType::HIIT;
    TSequence* sequence = exercise.addSequence();
    sequence->addLeg()->duration = 600;
    writeBytes(exercise.filename, "workout");
  }
  // With withOwnFiles false the workout and its playlist file are not listed, while its picture,
  // route and media still are. The date passed here, 2026-12-13 09:05, is expected on the line of
  // a media folder's .sptf file.
  QStringList write(bool withOwnFiles, const QStringList& music = {}, const QStringList& video = {}) {
    TDownloadListEntrySource source{exercise, music, video, app, data, {}, {},
                                    TDateTimeUtils::encodeDateTime(2026, 12, 13, 9, 5, 0), {}, {}};
    source.mediaDuration = [](const QString&) { return 3725; };
    QStringList lines;
    writeDownloadListEntry(&lines, withOwnFiles, source);
    return lines;
  }
  // The names of the file lines, in order.
  static QStringList fileNames(const QStringList& lines) {
    QStringList names;
    for (const QString& line : lines) {
      const int pos = line.indexOf(" name=\"");
      if (line.contains("<file ") && pos >= 0)
        names << line.mid(pos + 7, line.indexOf('"', pos + 7) - pos - 7);
    }
    return names;
  }

  QTemporaryDir dir;
  QString app, data;
  TExercise exercise;
};

// In element text &, < and > are escaped but quotes stay as they are. The group is the workout's
// folder below the data folder, written with backslashes and ending in one. Size 7 is the length
// of "workout", the content SetUp wrote.
TEST_F(EntryWriter, ElementLines) {
  const QStringList lines = write(true);
  EXPECT_EQ(lines.first(), "    <entry>");
  EXPECT_EQ(lines.last(), "    </entry>");
  EXPECT_TRUE(lines.contains("      <sportType>Road</sportType>"));
  EXPECT_TRUE(lines.contains("      <name>Hill &amp; &lt;Valley&gt; \"Climb\"</name>"));
  EXPECT_TRUE(lines.contains("      <group>exercises\\My\\</group>"));
  EXPECT_TRUE(lines.contains("      <filename>{programData}\\exercises\\My\\Hill Valley.sptx</filename>"));
  EXPECT_TRUE(lines.contains("      <exerciseLevel>ADVANCED</exerciseLevel>"));
  EXPECT_TRUE(lines.contains("      <duration>600</duration>"));
  EXPECT_TRUE(lines.contains("      <hasPlaylist1Content>false</hasPlaylist1Content>"));
  EXPECT_FALSE(lines.join("").contains("bpmErg"));
  EXPECT_TRUE(lines.contains(
      "        <file lastUpdate=\"2018-01-01 00:00\" name=\"{programData}\\exercises\\My\\Hill Valley.sptx\" "
      "size=\"7\"/>"));
  // Without a list the entry goes to the clipboard.
  QString clipboard;
  TDownloadListEntrySource source{exercise, {}, {}, app, data, {}, {}, 0, {}, {}};
  source.setClipboardText = [&clipboard](const QString& text) { clipboard = text; };
  writeDownloadListEntry(nullptr, false, source);
  EXPECT_TRUE(clipboard.startsWith("    <entry>\r\n      <name>"));
}

// A workout shipped with the program names its folder below the program
// folder, never the uploading machine's installation path.
TEST_F(EntryWriter, ShippedWorkoutIsStoredRelativeToTheProgramFolder) {
  exercise.filename = app + "exercises/noMedia/Ramp.sptx";
  writeBytes(exercise.filename, "workout");
  const QStringList lines = write(false);
  EXPECT_TRUE(lines.contains("      <group>exercises\\noMedia\\</group>")) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines.contains("      <filename>{appPath}\\exercises\\noMedia\\Ramp.sptx</filename>"));
  EXPECT_FALSE(lines.join("").contains(dir.path()));
}

// Without a playlist the order is workout, route, picture; with one it is workout, playlist,
// picture, route. The playlist decides the order even when the own files are left out: the picture
// then still precedes the route, though no .sptp is listed.
TEST_F(EntryWriter, ThePictureFollowsTheRoutesOrThePlaylistFile) {
  exercise.startImage = data + "exercises/My/Hill.jpg";
  writeBytes(exercise.startImage, "jpg");
  exercise.sequenceList[0]->gpxFilename = data + "exercises/My/Hill.gpx";
  writeBytes(data + "exercises/My/Hill.gpx", "gpx");
  const QString sptx = "{programData}\\exercises\\My\\Hill Valley.sptx";
  const QString gpx = "{programData}\\exercises\\My\\Hill.gpx";
  const QString jpg = "{programData}\\exercises\\My\\Hill.jpg";
  EXPECT_EQ(fileNames(write(true)), QStringList({sptx, gpx, jpg}));
  exercise.playlist = "Hill Valley.sptp";
  writeBytes(data + "exercises/My/Hill Valley.sptp", "list");
  EXPECT_EQ(fileNames(write(true)),
            QStringList({sptx, "{programData}\\exercises\\My\\Hill Valley.sptp", jpg, gpx}));
  EXPECT_EQ(fileNames(write(false)), QStringList({jpg, gpx}));
  // A picture shipped with the program is not listed.
  exercise.startImage = app + "pictures/Start.png";
  writeBytes(exercise.startImage, "png");
  EXPECT_EQ(fileNames(write(false)), QStringList({gpx}));
}

// Song.mp3 is passed twice as music and once as video but listed once, and Pause.p is not listed
// at all. The freeMedia.sptf line comes first although no such file was written, so it has size -1
// and the source's date. Ride.mp4 brings its route archive, picture and texts with it, the texts
// sorted by name: de before en, though en was written first.
TEST_F(EntryWriter, MediaAreListedOnceWithTheirCompanions) {
  exercise.playlist = "Hill Valley.sptp";
  const QString media = data + "downloads/media/freeMedia/";
  for (const QString& file : {media + "Song.mp3", media + "Ride.mp4", media + "Ride.gpx.zip",
                              media + "Ride.jpg", media + "Ride.en.txt", media + "Ride.de.txt"})
    writeBytes(file, "m");
  const QString m = "{programData}\\downloads\\media\\freeMedia\\";
  const QStringList names =
      fileNames(write(false, {media + "Song.mp3", "Pause.p", media + "Song.mp3"},
                      {media + "Ride.mp4", media + "Song.mp3"}));
  EXPECT_EQ(names, QStringList({m + "freeMedia.sptf", m + "Song.mp3", m + "Ride.mp4",
                                m + "Ride.gpx.zip",
                                m + "Ride.jpg", m + "Ride.de.txt", m + "Ride.en.txt"}));
  const QStringList lines = write(false, {media + "Song.mp3"});
  EXPECT_TRUE(lines.contains("        <file lastUpdate=\"2026-12-13 09:05\" name=\"" + m +
                             "freeMedia.sptf\" size=\"-1\"/>"));
  // A media workout carries the durations.
  exercise.code = "music";
  // The code "music" makes this a media workout. The 3725 from mediaDuration appears as 3.725, so
  // the port counts in thousandths of the attribute's unit.
  EXPECT_TRUE(write(false, {media + "Song.mp3"}).join("\n").contains("duration=\"3.725\""));
}

TEST_F(EntryWriter, TheDocumentPassesXmllintAndReadsBack) {
  exercise.playlist = "Hill Valley.sptp";
  exercise.sportType = "MTB";
  const QString media = data + "downloads/media/";
  writeBytes(media + "Rider´s Song.mp3", "m");
  writeBytes(media + "Trail.mp4", "v");
  const QString document =
      wrapDownloadListEntry(write(false, {media + "Rider´s Song.mp3"}, {media + "Trail.mp4"}));
  const QString file = dir.path() + "/entry.dlst";
  writeBytes(file, document.toUtf8());
  // execute returns the tool's exit code, or -2 if it cannot be started, so the test also fails on
  // a machine without xmllint.
  EXPECT_EQ(QProcess::execute("xmllint", {"--noout", file}), 0);
  LogCapture log;
  TDownloadList list;
  TDownloadListRead args;
  args.xmlStream = document;
  // These must be the folders the entry was written with, as the stored names hold placeholders
  // for them.
  args.appPath = app;
  args.programData = data;
  args.sportType = "MTB";
  ASSERT_EQ(list.read(args), 0);
  ASSERT_EQ(list.downloadExerciseList.count(), 1);
  const TDownloadExercise& e = *list.downloadExerciseList[0];
  EXPECT_EQ(e.name, exercise.name);
  EXPECT_EQ(e.code, "hv1");
  EXPECT_EQ(e.sportType, "MTB");
  EXPECT_EQ(e.exerciseLevel, TExerciseLevel::ADVANCED);
  EXPECT_EQ(e.exerciseType, TExerciseType::HIIT);
  EXPECT_EQ(e.author, "Ann & Bob");
  ASSERT_TRUE(e.playlist.has_value());
  // The playlist is rebuilt from the listed media as bare file names, the music before the video.
  EXPECT_EQ(*e.playlist, QStringList({"Rider´s Song.mp3", "Trail.mp4"}));
  EXPECT_TRUE(e.containsAudio && e.containsVideo && e.hasPlaylist1Content && e.hasPlaylist2Content);
  // A single wrapped entry carries no version of a list, which reads back as -1.
  EXPECT_EQ(list.versionNr, -1);
}

// A cloud upload sends the workout's own text with its row: its entry may
// list no file at all, and must still read back, with or without the
// downloaded-files record the cloud listing passes.
TEST_F(EntryWriter, AnEntryWithoutFilesReadsBackFromTheCloudsStream) {
  // Without own files, media, picture or route there is nothing to list, but the opening and
  // closing filelist lines are still written.
  const QStringList lines = write(false);
  EXPECT_TRUE(fileNames(lines).isEmpty());
  EXPECT_TRUE(lines.contains("      <filelist>") && lines.contains("      </filelist>"));
  // The rows carry the lines joined; the listing splits them again.
  const QString document = wrapDownloadListEntry(lines);
  TDownloadedFiles record;
  // The cast is needed because a braced list in a range-based for must hold one type, and a bare
  // nullptr has a type of its own. The record is empty, so both rounds must read the same entry.
  for (TDownloadedFiles* downloaded : {static_cast<TDownloadedFiles*>(nullptr), &record}) {
    SCOPED_TRACE(downloaded ? "with the record" : "without the record");
    TDownloadList list;
    TDownloadListRead args;
    args.xmlStream = document;
    args.appPath = app;
    args.programData = data;
    args.downloadedFiles = downloaded;
    ASSERT_EQ(list.read(args), 0);
    ASSERT_EQ(list.downloadExerciseList.count(), 1);
    const TDownloadExercise& e = *list.downloadExerciseList[0];
    EXPECT_EQ(e.name, exercise.name);
    EXPECT_EQ(e.code, "hv1");
    EXPECT_EQ(e.duration, 600);
    EXPECT_TRUE(e.necessaryFileList.empty());
  }
}

}  // namespace
