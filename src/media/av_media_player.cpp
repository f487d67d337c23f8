#include "media/av_media_player.h"

#include "media/engine/av_player.h"

#include <cmath>

namespace {
constexpr double kUnits = 10'000'000.0;
}

TAVMediaPlayer::TAVMediaPlayer(std::unique_ptr<TAVPlayer> player) : player_(std::move(player)) {
  player_->setDisableVideo(true);
  player_->setDisableSubtitle(true);
}

TAVMediaPlayer::~TAVMediaPlayer() = default;

void TAVMediaPlayer::setFileName(const QString& file) {
  if (player_->Playing()) player_->CloseMovie(true);
  file_.clear();
  player_->setStartTime(TAVPlayer::kNoTime);
  player_->OpenMovie(file, true, true);
  file_ = file;
}

bool TAVMediaPlayer::hasMedia() const { return !file_.isEmpty() && player_->Playing(); }

void TAVMediaPlayer::play() {
  if (hasMedia()) player_->Play();
}

void TAVMediaPlayer::stop() {
  if (hasMedia()) player_->Pause();
}

void TAVMediaPlayer::clear() {
  if (player_->Playing()) player_->CloseMovie(true);
  file_.clear();
}

int64_t TAVMediaPlayer::currentTime() const {
  return hasMedia() ? int64_t(std::llround(player_->Position() * kUnits)) : 0;
}

void TAVMediaPlayer::setCurrentTime(int64_t time) {
  if (hasMedia()) player_->setPosition(double(time) / kUnits);
}

int64_t TAVMediaPlayer::duration() const {
  return hasMedia() ? int64_t(std::llround(player_->Duration() * kUnits)) : 0;
}

void TAVMediaPlayer::setVolume(double volume) { player_->setVolume(volume); }

IPlatformMediaPlayer::TState TAVMediaPlayer::state() const {
  if (!hasMedia()) return TState::Unavailable;
  return player_->Paused() ? TState::Stopped : TState::Playing;
}
