/*
 * Makes test clips with the ffmpeg command line tool, keeps them by name, and lets tests wait for
 * the player and read back its sound. A recipe goes through clip() or writeOnce(), which lock the
 * target, return an existing file unchanged, and otherwise write under another name and rename.
 * Initializers that run before main() install the engine source, choose SDL's disk driver and
 * register the environment that makes the clips. A kept file is matched by name alone, so a
 * changed recipe takes effect only under a new name or after the old file is deleted.
 */
#include "test_media.h"

#include "foundation/main_thread.h"
#include "media/engine/ff_media_engine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <random>


// The programs of the media tests play through the engine itself, which
// the program would load as its module.
[[maybe_unused]] const bool kEngineInstalled = [] {
  // A constant at namespace scope is initialized before main(), so the source is in place before a
  // test asks for the engine.
  installMediaEngineSource([] { return &ffmpegMediaEngine(); }, {});
  return true;
}();

namespace testmedia {

namespace {

QString mediaDir() {
  const QString dir = QStringLiteral(SPINDORA_TEST_MEDIA_DIR);
  QDir().mkpath(dir);
  return dir;
}

bool runFfmpeg(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.setProgram("ffmpeg");
  ffmpeg.setArguments(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + arguments);
  ffmpeg.start();
  // Blocks the caller for at most 120 s, which has to cover the slowest recipe.
  if (!ffmpeg.waitForFinished(120000)) return false;
  // The exit code means something only after a normal exit, so a crash is tested for first.
  if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg " << arguments.join(' ').toStdString() << ":\n"
                  << ffmpeg.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

// A file of the given bytes, written once (under the same lock as clips).
QString writeOnce(const QString& name, const std::function<QByteArray()>& bytes) {
  const QString path = mediaDir() + "/" + name;
  QLockFile lock(path + ".lock");
  lock.setStaleLockTime(0);
  if (!lock.lock()) return {};
  // Checked under the lock: a process that waited for another one finds the finished file here and
  // doesn't run bytes().
  if (QFile::exists(path)) return path;
  QFile file(path + ".partial");
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes());
  file.close();
  QFile::rename(path + ".partial", path);
  return path;
}

}  // namespace

QString clip(const QString& name, const QStringList& ffmpegArguments) {
  const QString path = mediaDir() + "/" + name;
  QLockFile lock(path + ".lock");
  // 0 means a lock never counts as stale because of its age. QLockFile's default of 30 s is
  // shorter than the 120 s an ffmpeg run may take, so a waiting process could otherwise break a
  // lock still in use.
  lock.setStaleLockTime(0);
  if (!lock.lock()) {
    ADD_FAILURE() << "cannot lock " << path.toStdString();
    return {};
  }
  if (QFile::exists(path)) return path;
  // Made under another name and renamed, so a half-made file is never used.
  const QString partial = mediaDir() + "/partial-" + name;
  // Clears what an interrupted run left behind. The partial name has a prefix, not a suffix,
  // because ffmpeg picks the container from the extension: partial-av.mp4 is still written as MP4.
  QFile::remove(partial);
  if (!runFfmpeg(QStringList{"-y"} + ffmpegArguments + QStringList{partial})) return {};
  if (!QFile::rename(partial, path)) {
    ADD_FAILURE() << "cannot rename " << partial.toStdString();
    return {};
  }
  return path;
}

QString av() {
  return clip("av.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=3", "-f", "lavfi", "-i",
                         "sine=f=1000:sample_rate=48000:d=3", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                         "-g", "25", "-c:a", "aac", "-shortest"});
}

// Frame 60 is at T = 2.4: the left half is 16 + 10 x 2 = 36, the right half 16 + 8 x (60 mod 25) =
// 96. The 0.001 keeps a time that rounds to just under a whole second from counting as the second
// before.
QString timecode() {
  // Y = 16 + 10 x second on the left, 16 + 8 x frame within the second on
  // the right; lossless, so one pixel tells where the picture is from.
  return clip("timecode.mp4",
              {"-f", "lavfi", "-i",
               "color=black:s=64x64:r=25:d=30,format=yuv420p,"
               "geq=lum='if(lt(X,32),16+10*floor(T+0.001),16+8*mod(N,25))':cb=128:cr=128",
               "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", "-g", "25"});
}

// Raw video keeps the odd geometry: lines of 1918 luma and 959 chroma samples, neither a multiple
// of 4, so code that confuses width with stride shows it.
QString odd1918() {
  return clip("odd1918.mkv", {"-f", "lavfi", "-i", "testsrc2=s=1918x40:r=25:d=0.4", "-c:v",
                              "rawvideo", "-pix_fmt", "yuv420p"});
}

QString tiny8() {
  return clip("tiny8.mkv", {"-f", "lavfi", "-i", "testsrc2=s=8x8:r=25:d=0.4", "-c:v", "rawvideo",
                            "-pix_fmt", "yuv420p"});
}

// The streams are copied, so the coded pictures stay 320x240 and the rotation is only metadata.
// av() is evaluated as an argument, so its lock is released before clip() takes the one for this
// file.
QString rot90() {
  return clip("rot90.mp4", {"-i", av(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

// 720 x 16/15 = 768, so the picture is meant to be shown at 768x576, which is 4:3.
QString sar1615() {
  return clip("sar1615.mp4", {"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25:d=0.4", "-vf",
                              "setsar=16/15", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

// The attached_pic disposition is what marks the PNG as a cover; without it the file would carry
// an ordinary video stream.
QString songWithCover() {
  const QString cover = clip("cover.png", {"-f", "lavfi", "-i", "color=red:s=64x48:d=0.04",
                                           "-frames:v", "1"});
  return clip("song.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=2", "-i", cover,
                           "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png",
                           "-disposition:v", "attached_pic", "-id3v2_version", "3"});
}

QString withSubtitles() {
  const QString srt =
      writeOnce("subs.srt", [] { return QByteArray("1\n00:00:00,200 --> 00:00:02,500\nHello rider\n\n"); });
  return clip("subs.mkv", {"-i", av(), "-i", srt, "-map", "0", "-map", "1", "-c:v", "copy", "-c:a",
                           "copy", "-c:s", "srt"});
}

// Both arguments are part of the file name, so each pair has its own file: tone(1000, 1.0) makes
// tone1000-1.wav. The sine source is mono, and -ac 2 makes it stereo.
QString tone(int hertz, double seconds) {
  return clip(QStringLiteral("tone%1-%2.wav").arg(hertz).arg(seconds),
              {"-f", "lavfi", "-i",
               QStringLiteral("sine=f=%1:sample_rate=44100:d=%2").arg(hertz).arg(seconds), "-ac", "2",
               "-c:a", "pcm_s16le"});
}

QString silence(double seconds) {
  return clip(QStringLiteral("silence-%1.wav").arg(seconds),
              {"-f", "lavfi", "-i", QStringLiteral("anullsrc=r=44100:cl=stereo:d=%1").arg(seconds),
               "-c:a", "pcm_s16le"});
}

QString twoAudioStreams() {
  return clip("twoaudio.mkv", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=6", "-f", "lavfi",
                               "-i", "sine=f=1000:sample_rate=44100:d=6", "-map", "0", "-map", "1",
                               "-ac", "2", "-c:a", "pcm_s16le"});
}

QString truncatedMp4() {
  const QString source = av();
  return writeOnce("truncated.mp4", [source] {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    const QByteArray all = file.readAll();
    return all.left(all.size() / 3);
  });
}

QString htmlAsMp4() {
  return writeOnce("page.mp4", [] {
    return QByteArray("<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                      "<body><h1>Not Found</h1><p>The requested URL was not found.</p></body></html>\n");
  });
}

QString smallGarbage() {
  return writeOnce("garbage.mp4", [] {
    // The seed is fixed and the standard defines mt19937's sequence, so the bytes are the same in
    // every build.
    std::mt19937 random(500);
    QByteArray bytes(500, '\0');
    for (char& byte : bytes) byte = char(random() & 0xFF);
    return bytes;
  });
}

QString bgraHalfAlpha() {
  return clip("bgra-half-alpha.nut", {"-f", "lavfi", "-i", "color=c=red@0.5:s=32x32:r=25:d=0.4,format=bgra",
                                      "-c:v", "rawvideo", "-pix_fmt", "bgra"});
}

// Recipes make their own sources, so the order here is free. A tone or silence of another length
// is another file and needs its own line, or ffmpeg would start in the middle of a test.
void prepareAll() {
  av();
  timecode();
  odd1918();
  tiny8();
  rot90();
  sar1615();
  songWithCover();
  withSubtitles();
  tone(440, 1.5);
  tone(1000, 1.5);
  tone(1000, 1.0);
  tone(440, 0.5);
  silence(3);
  silence(8);
  twoAudioStreams();
  truncatedMp4();
  htmlAsMp4();
  smallGarbage();
  bgraHalfAlpha();
  ffmpegFrameMd5(av());
}

QString missing() { return mediaDir() + "/no-such-file.mp4"; }

// Uses clip() to keep the list, named after the base name alone: av.mp4 gives av.framemd5. Files
// passed here must therefore differ in more than directory or extension.
QStringList ffmpegFrameMd5(const QString& file) {
  const QString name = QFileInfo(file).completeBaseName() + ".framemd5";
  QFile sums(clip(name, {"-i", file, "-map", "0:v:0", "-pix_fmt", "bgra", "-f", "framemd5"}));
  if (!sums.open(QIODevice::ReadOnly)) return {};
  QStringList result;
  for (const QByteArray& line : sums.readAll().split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    // A line reads like "0, 0, 0, 1, 307200, hash", where 307200 = 320 x 240 x 4 is the picture's
    // size in bytes; the hash is the last field, after a space.
    result << QString::fromLatin1(line.split(',').last().trimmed());
  }
  return result;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    TMainThread::checkSynchronize();
    QCoreApplication::processEvents();
    // Asked before the deadline is looked at, so even a zero timeout serves the queues once and
    // tests done() once.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QThread::msleep(2);
  }
}

void serveFor(std::chrono::milliseconds time) {
  waitUntil([] { return false; }, time);
}

// applicationPid() is static and needs no application object, which matters because
// setUpAudioOutput() calls this before main().
QString diskAudioFile() {
  return QDir::tempPath() + QStringLiteral("/spindora-disk-audio-%1.raw").arg(QCoreApplication::applicationPid());
}

void setUpAudioOutput() {
  qputenv("SDL_AUDIODRIVER", "disk");
  qputenv("SDL_DISKAUDIOFILE", diskAudioFile().toLocal8Bit());
}

std::vector<int16_t> readDiskAudio() {
  QFile file(diskAudioFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  // Halving drops an odd last byte: 7 bytes give 3 samples. Left and right alternate, so a stereo
  // frame takes two entries.
  std::vector<int16_t> samples(size_t(bytes.size()) / 2);
  std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  return samples;
}

}  // namespace testmedia

namespace {

class TMediaEnvironment : public ::testing::Environment {
public:
  void SetUp() override { testmedia::prepareAll(); }
  // Every test process has its own sound file.
  void TearDown() override { QFile::remove(testmedia::diskAudioFile()); }
};

// Before main(): SDL reads the driver when the first player starts it; the
// clips are made before the first test.
const bool diskDriverChosen = [] {
  // The variables must be set before SDL opens its audio. GoogleTest takes ownership of the
  // environment below and deletes it itself.
  testmedia::setUpAudioOutput();
  ::testing::AddGlobalTestEnvironment(new TMediaEnvironment);
  return true;
}();

}  // namespace
