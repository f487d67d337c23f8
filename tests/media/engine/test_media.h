#pragma once
// Media for the engine's tests, made at test time by the ffmpeg command line
// tool and kept in the build tree (one file per recipe, made once even when
// several test processes ask at the same time), and the waits the tests use.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace testmedia {

// A clip in the build tree, made from ffmpeg arguments (without the output
// file) when missing. Fails the test (and returns empty) when ffmpeg fails.
QString clip(const QString& name, const QStringList& ffmpegArguments);

// The named clips the tests share (see the recipes in test_media.cpp).
QString av();          // 320x240 test picture 25 fps and a 1 kHz tone, 3 s (H.264, AAC)
QString timecode();    // 64x64, 25 fps, 30 s, lossless: left half's grey = second, right = frame in second
QString odd1918();     // 1918x40, 0.4 s
QString tiny8();       // 8x8, 0.4 s
QString rot90();       // av() with a 90-degree display rotation
QString sar1615();     // 720x576 with sample aspect ratio 16:15, 0.4 s
QString songWithCover();  // 2 s MP3 with an attached cover picture
QString withSubtitles();  // av() with a SubRip stream
QString tone(int hertz, double seconds);      // stereo sine tone, WAV
QString silence(double seconds);              // stereo silence, WAV
QString twoAudioStreams();                    // 440 Hz then 1 kHz stream, 6 s, Matroska
QString truncatedMp4();  // the first third of a file whose index is at the end
QString htmlAsMp4();     // an HTML page named .mp4
QString bgraHalfAlpha();  // 32x32 red at half alpha, decoded as BGRA (raw video)
QString smallGarbage();  // 500 bytes of noise named .mp4
QString missing();       // a path where no file is

// Makes every clip above that is missing. The test programs do it before
// the first test (a fork once players ran threads is not safe under
// ThreadSanitizer).
void prepareAll();

// The MD5 of each decoded picture as BGRA, by ffmpeg's framemd5 muxer.
QStringList ffmpegFrameMd5(const QString& file);

// Serves the main thread's hand-overs and Qt's events until done() or the
// timeout; returns done().
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Serves them for the given time.
void serveFor(std::chrono::milliseconds time);

// The raw output of SDL's disk audio driver, which this test process writes
// (SDL_AUDIODRIVER=disk is set before SDL starts, see setUpAudioOutput).
QString diskAudioFile();
// Sets the disk driver up; call before the first player exists.
void setUpAudioOutput();
// Signed 16-bit stereo samples of the disk driver's file.
std::vector<int16_t> readDiskAudio();

}  // namespace testmedia
