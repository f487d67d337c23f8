/*
 * Adapts a TAVPlayer to the platform player interface with video and subtitles switched off. The
 * other calls act on the player only while hasMedia holds, that is after setFileName opened a file
 * and until clear; otherwise times read 0 and the state is Unavailable.
 */
#include "media/av_media_player.h"

#include "media/engine/av_player.h"

#include <cmath>

namespace {
// Factor between the player's floating-point times and the interface's integers: 1.5 becomes
// 15000000.
constexpr double kUnits = 10'000'000.0;
}

TAVMediaPlayer::TAVMediaPlayer(std::unique_ptr<TAVPlayer> player) : player_(std::move(player)) {
  player_->setDisableVideo(true);
  player_->setDisableSubtitle(true);
}

TAVMediaPlayer::TAVMediaPlayer(std::function<std::unique_ptr<TAVPlayer>()> makePlayer)
    : makePlayer_(std::move(makePlayer)) {}

TAVPlayer& TAVMediaPlayer::player() {
  if (!player_) {
    player_ = makePlayer_();
    player_->setDisableVideo(true);
    player_->setDisableSubtitle(true);
    // A negative volume_ means none was set before the player existed.
    if (volume_ >= 0) player_->setVolume(volume_);
  }
  return *player_;
}

// Defined here because unique_ptr needs the complete TAVPlayer, which the header only declares.
TAVMediaPlayer::~TAVMediaPlayer() = default;

void TAVMediaPlayer::setFileName(const QString& file) {
  TAVPlayer& made = player();
  if (made.Playing()) made.CloseMovie(true);
  // Cleared until OpenMovie returns, so an exception leaves no media behind.
  file_.clear();
  made.setStartTime(TAVPlayer::kNoTime);
  made.OpenMovie(file, true, true);
  file_ = file;
}

// Playing also holds for a paused movie; state relies on this to report Stopped.
bool TAVMediaPlayer::hasMedia() const { return !file_.isEmpty() && player_ && player_->Playing(); }

void TAVMediaPlayer::play() {
  if (hasMedia()) player_->Play();
}

void TAVMediaPlayer::stop() {
  if (hasMedia()) player_->Pause();
}

void TAVMediaPlayer::clear() {
  if (player_ && player_->Playing()) player_->CloseMovie(true);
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

void TAVMediaPlayer::setVolume(double volume) {
  if (player_)
    player_->setVolume(volume);
  else
    volume_ = volume;
}

IPlatformMediaPlayer::TState TAVMediaPlayer::state() const {
  if (!hasMedia()) return TState::Unavailable;
  return player_->Paused() ? TState::Stopped : TState::Playing;
}
