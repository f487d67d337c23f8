// Opening media: what is found, what fails and how failures are reported.
#include "player_fixture.h"

#include "foundation/format_settings.h"
#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"
#include "qt_print.h"

#include <QTemporaryDir>

namespace {

using PlayerOpenTest = PlayerTest;

// Opens good, broken and missing media with a TFFPlayer and checks what the player then reports. A
// blocking open raises EAVError in the caller, while a non-blocking one reports through
// OnConnectionError, which the fixture collects in errors. Tests that need a playing medium use
// openAndWait, which opens without blocking and serves the main thread until OnStart or an error
// arrives. Further tests cover options, filters, property limits, log lines, the keep-awake
// request and the fall-back to software decoding.
TEST_F(PlayerOpenTest, ListsTheStreamsAndTheirCodecs) {
  player->RegisterView(&view);
  openAndWait(testmedia::withSubtitles());
  EXPECT_EQ(player->VideoStreamCount(), 1);
  EXPECT_EQ(player->AudioStreamCount(), 1);
  EXPECT_EQ(player->SubtitleStreamCount(), 1);
  // The indexes count within each kind of stream, so all three are 0 although the file has three
  // streams.
  EXPECT_EQ(player->VideoStreamIndex(), 0);
  EXPECT_EQ(player->AudioStreamIndex(), 0);
  EXPECT_EQ(player->SubtitleStreamIndex(), 0);
  const auto video = player->VideoStreamProperties();
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].CodecName, "h264");
  EXPECT_EQ(player->AudioStreamProperties().at(0).CodecName, "aac");
  EXPECT_EQ(player->SubtitleStreamProperties().at(0).CodecName, "srt");
  EXPECT_NEAR(player->Duration(), 3.0, 0.1);
  EXPECT_FALSE(player->Infinite());
  // The container's lines, then those of the open streams.
  const QStringList metadata = player->Metadatas();
  // Gives the position of the first matching line, or -1. As the first line checked must be at 0
  // or later, each "greater than" below also proves that its line exists.
  const auto at = [&metadata](const char* pattern) {
    return int(metadata.indexOf(QRegularExpression(pattern)));
  };
  EXPECT_GE(at("^MAJOR_BRAND=isom$"), 0) << metadata.join('|').toStdString();
  EXPECT_GT(at("^ENCODER=Lavc.* libx264$"), at("^MAJOR_BRAND="));
  EXPECT_GT(at("^ENCODER=Lavc.* srt$"), at("^ENCODER=Lavc.* libx264$"));
  EXPECT_EQ(started, 1);
}

// Disabling video takes the subtitles with it, although the file has a subtitle stream; only the
// audio stream stays chosen.
TEST_F(PlayerOpenTest, WithVideoDisabledNoSubtitleStreamIsChosen) {
  player->setDisableVideo(true);
  openAndWait(testmedia::withSubtitles());
  EXPECT_EQ(player->VideoStreamCount(), 0);
  EXPECT_EQ(player->VideoStreamIndex(), -1);
  EXPECT_EQ(player->AudioStreamIndex(), 0);
  EXPECT_EQ(player->SubtitleStreamIndex(), -1);
}

TEST_F(PlayerOpenTest, AMissingFileRaisesInABlockingOpen) {
  const QString path = testmedia::missing();
  try {
    player->OpenMovie(path, false, true);
    FAIL() << "no error";
  } catch (const EAVError& error) {
    // The blocking error wraps the plain message in a prefix and appends FFmpeg's last error line,
    // so only the start is compared as a whole.
    const QString expected = "Failed to open the file:Can not open file " + path + " with error! ";
    EXPECT_TRUE(error.message().startsWith(expected)) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains("No such file or directory"))
        << "the last FFmpeg error line follows: " << error.message().toStdString();
  }
  EXPECT_FALSE(player->Playing());
  EXPECT_EQ(started, 0);
}

TEST_F(PlayerOpenTest, AMissingFileReachesOnConnectionErrorInANonBlockingOpen) {
  const QString path = testmedia::missing();
  player->OpenMovie(path, false, false);
  ASSERT_TRUE(testmedia::waitUntil([&] { return !errors.isEmpty(); }));
  // The callback gets the bare message, without the prefix and the FFmpeg line that the exception
  // carries. LastErrorMessage keeps the same text.
  EXPECT_EQ(errors, QStringList{"Can not open file " + path + " with error!"});
  EXPECT_FALSE(player->Playing());
  EXPECT_EQ(player->LastErrorMessage(), errors.first());
}

// Holds the clip as a function, so it is asked for when the test runs and not when the cases are
// registered. The name becomes part of the test's name.
struct TBrokenInput {
  const char* name;
  QString (*file)();
};

class BrokenInputTest : public PlayerTest, public ::testing::WithParamInterface<TBrokenInput> {};

TEST_P(BrokenInputTest, FailsCleanlyAndThePlayerStaysUsable) {
  const QString file = GetParam().file();
  try {
    player->OpenMovie(file, false, true);
    FAIL() << "opened " << file.toStdString();
  } catch (const EAVError& error) {
    EXPECT_TRUE(error.message().startsWith("Failed to open the file:")) << error.message().toStdString();
  }
  EXPECT_FALSE(player->Playing());
  player->OpenMovie(file, false, false);
  ASSERT_TRUE(testmedia::waitUntil([&] { return !errors.isEmpty(); }));
  // Just one entry after two failed opens: the blocking one raised its error and did not report it
  // here as well.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_FALSE(player->Playing());
  // The same player then plays a good file.
  errors.clear();
  // openAndWait takes any entry in errors as a failure, which is why the list is emptied first.
  openAndWait(testmedia::av());
}

INSTANTIATE_TEST_SUITE_P(Inputs, BrokenInputTest,
                         ::testing::Values(TBrokenInput{"truncated", testmedia::truncatedMp4},
                                           TBrokenInput{"html", testmedia::htmlAsMp4},
                                           TBrokenInput{"garbage", testmedia::smallGarbage}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerOpenTest, AnUnknownOptionFailsTheOpenAndAKnownOneIsTaken) {
  player->setOptions({"no_such_option_at_all=1"});
  try {
    player->OpenMovie(testmedia::av(), false, true);
    FAIL() << "opened";
  } catch (const EAVError& error) {
    EXPECT_TRUE(error.message().startsWith("Failed to open the file:Option not found"))
        << error.message().toStdString();
  }
  // Replaces the earlier list; if the unknown option were still in it, this open would fail too.
  player->setOptions({"probesize=5000000"});
  openAndWait(testmedia::av());
}

// An audio filter is parsed as part of opening, so a bad one fails the open itself, unlike a bad
// video filter.
TEST_F(PlayerOpenTest, AnAudioFilterFFmpegCannotParseFailsTheOpen) {
  player->setAudioFilters("nosuchaudiofilter");
  try {
    player->OpenMovie(testmedia::av(), false, true);
    FAIL() << "opened";
  } catch (const EAVError& error) {
    EXPECT_TRUE(error.message().startsWith("Failed to open the file:Parse Graph Failed with Filter nosuchaudiofilter"))
        << error.message().toStdString();
  }
  EXPECT_FALSE(player->Playing());
}

// The video filter is parsed on the video thread once the medium is open. The error therefore
// shows up only as a log line, and playback goes on without pictures.
TEST_F(PlayerOpenTest, AVideoFilterFFmpegCannotParseEndsOnlyTheVideoThread) {
  player->setVideoFilters("nosuchfilter");
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  ASSERT_TRUE(testmedia::waitUntil([&] {
    return logged().filter("Parse Graph Failed with Filter nosuchfilter").size() == 1;
  })) << logged().join('\n').toStdString();
  // Serves the main thread a little longer, so that a picture wrongly handed over would reach the
  // view before the check.
  testmedia::serveFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(view.shown.empty());
  EXPECT_TRUE(player->Playing()) << "the other threads go on";
}

TEST_F(PlayerOpenTest, PropertiesKeepTheirLimitsAndNeedNoMedia) {
  EXPECT_EQ(player->Position(), 0.0);
  player->setPosition(12);  // nothing to seek in
  EXPECT_EQ(player->Position(), 0.0);
  // Pairs of the value set and the value kept: volumes are limited to 0 to 1, so 1.7 becomes 1.0
  // and -0.2 becomes 0.0.
  const std::pair<double, double> volumes[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.5, 0.5}};
  for (const auto& [set, stored] : volumes) {
    player->setVolume(set);
    EXPECT_EQ(player->Volume(), stored) << set;
  }
  // A new player's filter text is already empty, so this changes nothing. Only a different text
  // raises the flag that tells the decoder to rebuild its filters.
  player->setVideoFilters("");
  EXPECT_FALSE(player->FilterChanged()) << "the same text sets no flag";
  player->setVideoFilters("setpts=2*PTS");
  EXPECT_TRUE(player->FilterChanged());
  EXPECT_THROW(player->setAudioStreamIndex(1), EAVError);
  try {
    player->setVideoStreamIndex(1);
  } catch (const EAVError& error) {
    EXPECT_EQ(error.message(), "Invalid Video Stream Index");
  }
  EXPECT_EQ(player->StartTime(), TAVPlayer::kNoTime);
  EXPECT_EQ(player->LogLevel(), TAVLogLevel::llWarning);
  EXPECT_EQ(player->ThreadCount(), 1);
  EXPECT_EQ(player->Timeout(), 30);
  EXPECT_TRUE(player->RGBMode());
  EXPECT_TRUE(player->FrameDrop());
}

TEST_F(PlayerOpenTest, AnAudioOnlyFileWithACoverListsThePictureAsVideo) {
  player->RegisterView(&view);
  openAndWait(testmedia::songWithCover());
  EXPECT_EQ(player->VideoStreamCount(), 1);
  EXPECT_EQ(player->AudioStreamIndex(), 0);
  ASSERT_TRUE(waitForPictures(1));
  EXPECT_EQ(view.shown.front().width, 64);
  // Time for a second copy of the cover to arrive, if one were queued.
  testmedia::serveFor(std::chrono::milliseconds(300));
  EXPECT_EQ(view.shown.size(), 1u) << "the cover is queued once after opening";
  player->setPosition(1.0);
  ASSERT_TRUE(waitForPictures(2)) << "and again after a seek";
}

TEST_F(PlayerOpenTest, WithoutAHandlerFFmpegsLinesGoToTheLogWithThePlayersName) {
  QTemporaryDir dir;
  const QString logFile = dir.path() + "/20240501_0942_Spindora.log";
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  // Built directly and not with makePlayer, which would set OnLog and so keep the lines from the
  // log file.
  TFFPlayer routeVideo("route video");
  int failures = 0;
  routeVideo.OnConnectionError = [&](TAVPlayer&, const QString&) { ++failures; };
  const QString path = testmedia::missing();
  routeVideo.OpenMovie(path, false, false);
  ASSERT_TRUE(testmedia::waitUntil([&] { return failures == 1; }));
  mlog::prepareFree();
  EXPECT_TRUE(logMessages(logFile).contains("AVPlayer route video: " + path + ": No such file or directory"))
      << logMessages(logFile).join('\n').toStdString();
}

TEST_F(PlayerOpenTest, TheKeepAwakeRequestIsHeldWhileMediaIsOpen) {
  // The player owns the backend and this only points to it, so it is valid while keeping lives.
  // The factory runs in the constructor, which is why the pointer can be checked right after it.
  TCountingKeepAwake* system = nullptr;
  TFFPlayer keeping("keeping", [&system] {
    auto backend = std::make_unique<TCountingKeepAwake>();
    system = backend.get();
    return backend;
  });
  ASSERT_NE(system, nullptr);
  keeping.keepAwakeTick();
  EXPECT_EQ(system->calls, 0) << "nothing open, nothing asked";
  // Opened paused and blocking: the request is held for an open medium even when it does not play.
  keeping.OpenMovie(testmedia::timecode(), true, true);
  keeping.keepAwakeTick();
  // A second tick in the same state must not ask again, so onCalls stays at 1.
  keeping.keepAwakeTick();
  EXPECT_EQ(system->onCalls, 1);
  EXPECT_TRUE(system->critical);
  keeping.CloseMovie(false);
  keeping.keepAwakeTick();
  EXPECT_EQ(system->offCalls, 1);
  EXPECT_FALSE(system->critical);
}

TEST_F(PlayerOpenTest, WithoutAHardwareDecoderTheVideoIsDecodedInSoftware) {
  player->setHardwareAccelerated(true);
  player->RegisterView(&view);
  openAndWait(testmedia::av());
  ASSERT_TRUE(waitForPictures(3));
  // Where a render node exists, creating the hardware device may succeed, so the log line is
  // expected only without one.
  if (!QFile::exists("/dev/dri/renderD128")) {
    EXPECT_EQ(logged().filter("Failed to create hw device").size(), 1) << logged().join('\n').toStdString();
  }
  // The software decoder's format, expected on both kinds of machine.
  EXPECT_EQ(player->DecoderPixelFormat(), int(AV_PIX_FMT_YUV420P));
}

}  // namespace
