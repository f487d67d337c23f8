// Plays one media file through the player engine into the standard video
// view and prints what it found and showed: the streams, the duration and
// the pictures. Exit code 0 when pictures were shown and the end was
// reached, 1 when the file could not be opened, 2 on a time-out.
//
//   av_check <file> [seconds to wait, 30 by default]
#include "foundation/mlog.h"
#include "media/engine/av_player.h"
#include "media/engine/ff_media_engine.h"
#include "media/views/av_view.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

void print(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

void printStreams(const char* kind, const std::vector<TAVStreamProperties>& streams) {
  for (size_t i = 0; i < streams.size(); ++i)
    print(QStringLiteral("stream %1 %2: %3").arg(QLatin1String(kind)).arg(i).arg(streams[i].CodecName));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    print("usage: av_check <file> [seconds]");
    return 64;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  installMediaEngineSource([] { return &ffmpegMediaEngine(); }, {});
  IMediaEngine& engine = mediaEngine();
  engine.prepareAudioOutput();
  std::unique_ptr<TAVPlayer> player = engine.createPlayer("av-check");
  TAVView view;
  view.resize(640, 480);
  view.show();
  view.setPlayer(player.get());

  int frames = 0;
  int result = 2;
  player->OnLog = [](TAVPlayer& sender, TAVLogLevel, const QString& line) {
    print("log " + sender.name() + ": " + line);
  };
  player->OnStart = [](TAVPlayer& sender) {
    print(QStringLiteral("streams: video %1 audio %2 subtitle %3")
              .arg(sender.VideoStreamCount())
              .arg(sender.AudioStreamCount())
              .arg(sender.SubtitleStreamCount()));
    printStreams("video", sender.VideoStreamProperties());
    printStreams("audio", sender.AudioStreamProperties());
    printStreams("subtitle", sender.SubtitleStreamProperties());
    print(QStringLiteral("duration: %1 s").arg(sender.Duration(), 0, 'f', 3));
  };
  player->OnVideoDisplay = [&frames](TAVPlayer&, const TAVPicture&) { ++frames; };
  player->OnConnectionError = [&](TAVPlayer&, const QString& error) {
    print("error: " + error);
    result = 1;
    app.quit();
  };
  player->OnPlaybackFinished = [&](TAVPlayer& sender) {
    // The last pictures are still on their way when the end is reported.
    QTimer::singleShot(500, &app, [&] {
      print(QStringLiteral("size: %1x%2 view %3x%4")
                .arg(sender.VideoWidth())
                .arg(sender.VideoHeight())
                .arg(view.bitmap().width())
                .arg(view.bitmap().height()));
      print(QStringLiteral("frames: %1").arg(frames));
      result = frames > 0 ? 0 : 3;
      app.quit();
    });
  };
  QTimer::singleShot(seconds * 1000, &app, [&] {
    print(QStringLiteral("timeout after %1 s, frames: %2").arg(seconds).arg(frames));
    app.quit();
  });
  player->OpenMovie(file, false, false);
  app.exec();
  player->CloseMovie(false);
  view.setPlayer(nullptr);
  player.reset();
  return result;
}
