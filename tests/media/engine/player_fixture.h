#pragma once
// What the player tests share: a view that records what reaches it, and a
// fixture that makes players and waits for them while serving the main
// thread's hand-overs.

#include "media/engine/audio_output.h"
#include "media/engine/av_error.h"
#include "media/engine/ff_compat.h"
#include "media/engine/ff_player.h"
#include "test_media.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Records sizes, clears and the pictures (as their MD5 over the packed
// lines, and the grey values of the timecode clip's two halves).
class TRecordingView : public IAVView {
public:
  struct TShown {
    QByteArray md5;
    int width = 0;
    int height = 0;
    int second = -1;      // timecode clip: the second the picture is from
    int frameIndex = -1;  // timecode clip: second x 25 + frame within it
  };
  std::vector<TShown> shown;
  std::vector<QSize> sizes;
  int clears = 0;
  uint32_t lastClear = 0;
  std::function<void(const TAVPicture&)> onShow;

  void showFrame(const TAVPicture& frame) override {
    TShown entry;
    entry.width = frame.width;
    entry.height = frame.height;
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (int y = 0; y < frame.height; ++y)
      md5.addData(QByteArrayView(reinterpret_cast<const char*>(frame.data[0] + y * frame.linesize[0]),
                                 frame.width * 4));
    entry.md5 = md5.result().toHex();
    if (frame.width == 64 && frame.height == 64) {
      // BGRA of a grey Y (limited range): back to Y - 16.
      auto luma = [&frame](int x) {
        const double grey = frame.data[0][32 * frame.linesize[0] + x * 4 + 1];
        return grey * 219.0 / 255.0;
      };
      entry.second = int(std::lround(luma(8) / 10.0));
      entry.frameIndex = entry.second * 25 + int(std::lround(luma(56) / 8.0));
    }
    shown.push_back(entry);
    if (onShow) onShow(frame);
  }
  void setFrameSize(int width, int height) override { sizes.emplace_back(width, height); }
  void clearView(uint32_t argb) override {
    ++clears;
    lastClear = argb;
  }
  int lastSecond() const { return shown.empty() ? -1 : shown.back().second; }
};

class PlayerTest : public ::testing::Test {
protected:
  std::unique_ptr<TFFPlayer> player;
  TRecordingView view;
  int finished = 0;
  int started = 0;
  QStringList errors;
  QStringList logLines;

  void SetUp() override { player = makePlayer("test"); }
  void TearDown() override {
    if (player) player->CloseMovie(false);
    player.reset();
  }

  std::unique_ptr<TFFPlayer> makePlayer(const QString& name) {
    auto made = std::make_unique<TFFPlayer>(name);
    made->OnPlaybackFinished = [this](TAVPlayer&) { ++finished; };
    made->OnStart = [this](TAVPlayer&) { ++started; };
    made->OnConnectionError = [this](TAVPlayer&, const QString& error) { errors << error; };
    made->OnLog = [this](TAVPlayer&, TAVLogLevel, const QString& line) {
      // Any thread: the tests read them after the player's threads ended.
      std::lock_guard guard(logLock);
      logLines << line;
    };
    return made;
  }
  QStringList logged() {
    std::lock_guard guard(logLock);
    return logLines;
  }

  // Opens on the open thread and waits until the medium plays.
  void openAndWait(const QString& file, bool paused = false) {
    player->OpenMovie(file, paused, false);
    ASSERT_TRUE(testmedia::waitUntil([&] { return started > 0 || !errors.isEmpty(); }))
        << "no start for " << file.toStdString();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_TRUE(player->Playing());
  }
  bool waitForPictures(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return testmedia::waitUntil([&] { return view.shown.size() >= count; }, timeout);
  }

  std::mutex logLock;
};
