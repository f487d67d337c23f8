#pragma once
// The platform media player of music mode and the alarm: a sound-only
// TAVPlayer behind IPlatformMediaPlayer. A file is opened paused and on the
// calling thread when it is set, so its duration is known at once. Made
// with a factory, the player comes at the first file: the media engine (a
// module loaded on first use) is not wanted before.

#include "media/media_ports.h"

#include <functional>
#include <memory>

class TAVPlayer;

class TAVMediaPlayer : public IPlatformMediaPlayer {
public:
  explicit TAVMediaPlayer(std::unique_ptr<TAVPlayer> player);
  explicit TAVMediaPlayer(std::function<std::unique_ptr<TAVPlayer>()> makePlayer);
  ~TAVMediaPlayer() override;

  void setFileName(const QString& file) override;
  QString fileName() const override { return file_; }
  bool hasMedia() const override;
  void play() override;
  void stop() override;
  void clear() override;
  int64_t currentTime() const override;
  void setCurrentTime(int64_t time) override;
  int64_t duration() const override;
  void setVolume(double volume) override;
  TState state() const override;

private:
  TAVPlayer& player();

  std::function<std::unique_ptr<TAVPlayer>()> makePlayer_;
  std::unique_ptr<TAVPlayer> player_;
  double volume_ = -1;  // set before the player was made
  QString file_;
};
