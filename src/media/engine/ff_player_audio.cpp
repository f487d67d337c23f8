// The player's part of the shared sound output: its mixer channel, and the
// feed that SDL_mixer's audio thread calls for it. The feed never waits: when
// no decoded sound is ready it plays silence.
#include "media/engine/ff_player.h"

#include "media/engine/audio_output.h"
#include "media/engine/av_error.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>

namespace {

// Opening the output reserves a mixer channel, registers a callback on it and records the device
// format in audio_tgt. Each callback runs FillAudioBuffer, which takes frames from sampq through
// DecodeAudioFrame, converts them to that format and then sets audclk from what is still unheard.
// SynchronizeAudio stretches or shrinks a frame when another clock is master. mixerMutex guards
// the format, resampler and buffer position shared with the feed, deviceMutex the device and
// channel. A frame_size of 0 keeps the feed silent, so opening sets it last and closing clears it.
constexpr int kAudioDiffAvgNb = 20;

}  // namespace

void TFFPlayer::MixerEffectCallback(int, void* stream, int len, void* player) {
  std::lock_guard guard(TAudioOutput::mixerMutex());
  static_cast<TFFPlayer*>(player)->FillAudioBuffer(static_cast<uint8_t*>(stream), len);
}

void TFFPlayer::MusicHookCallback(void* player, uint8_t* stream, int len) {
  std::lock_guard guard(TAudioOutput::mixerMutex());
  static_cast<TFFPlayer*>(player)->FillAudioBuffer(stream, len);
}

namespace {
void noEffectDone(int, void*) {}
}  // namespace

int TFFPlayer::OpenAudioOutput(AVChannelLayout* layout) {
  std::memset(chunk_buffer, 0, sizeof chunk_buffer);
  {
    std::lock_guard guard(TAudioOutput::mixerMutex());
    // The weight that lets a measurement fade to 1% after 20 further ones: exp(ln(0.01) / 20) is
    // about 0.794.
    audio_diff_avg_coef = std::exp(std::log(0.01) / kAudioDiffAvgNb);
    audio_diff_avg_count = 0;
    audio_diff_cum = 0;
    av_channel_layout_uninit(&audio_tgt.ch_layout);
    audio_tgt = TAudioParams{};
  }
  av_channel_layout_uninit(layout);
  av_channel_layout_default(layout, TAudioOutput::kChannels);
  int rate = 0;
  // SDL's device calls run on the main thread: SDL keeps per-thread state
  // (its error text) that it frees only for threads it made itself.
  TMainThread::synchronize([this, &rate] {
    std::lock_guard guard(TAudioOutput::deviceMutex());
    OpenAudioDevice();
    rate = TAudioOutput::deviceRateLocked();
  });
  try {
    // Smallest power of two covering about 46 ms: 44100 Hz needs 44 * 46 = 2024 samples and gets
    // 2048, 48000 Hz needs 2208 and gets 4096.
    int samples = 1;
    while (samples < (rate / 1000) * 46) samples *= 2;
    std::lock_guard guard(TAudioOutput::mixerMutex());
    FAudioHWBufSize = samples * TAudioOutput::kChannels * 2;
    audio_tgt.fmt = AV_SAMPLE_FMT_S16;
    audio_tgt.freq = rate;
    if (av_channel_layout_copy(&audio_tgt.ch_layout, layout) < 0)
      throw EAVError("can not set channel layout");
    const int frameSize = av_samples_get_buffer_size(nullptr, TAudioOutput::kChannels, 1, audio_tgt.fmt, 1);
    const int bytesPerSec =
        av_samples_get_buffer_size(nullptr, TAudioOutput::kChannels, audio_tgt.freq, audio_tgt.fmt, 1);
    if (bytesPerSec <= 0 || frameSize <= 0) throw EAVError("av_samples_get_buffer_size failed");
    // In seconds: with two channels at 44100 Hz, 8192 / 176400 is about 0.046. SynchronizeAudio
    // leaves a smaller average drift alone.
    audio_diff_threshold = double(FAudioHWBufSize) / bytesPerSec;
    audio_tgt.bytes_per_sec = bytesPerSec;
    // Set last: the feed plays silence until the format is complete.
    audio_tgt.frame_size = frameSize;
    return bytesPerSec;
  } catch (...) {
    // No mixer callback may stay registered for a player without sound.
    CloseAudioDevice();
    throw;
  }
}

// The caller holds deviceMutex. Each failure after acquireDevice gives the device back before it
// throws.
void TFFPlayer::OpenAudioDevice() {
  const int device = FAudioDevice;
  TAudioOutput::acquireDevice(device);
  deviceGeneration_ = TAudioOutput::generation();
  // The chunk points into chunk_buffer without copying it, so the buffer must live as long as the
  // chunk plays.
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(chunk_buffer, sizeof chunk_buffer);
  if (!chunk) {
    TAudioOutput::releaseDevice();
    throw EAVError(QStringLiteral("no chunk movie avaiable:%1").arg(QString::fromUtf8(SDL_GetError())));
  }
  // Any free channel, looping without end or time limit. The chunk is silent; it only keeps the
  // channel active so that its effect is called.
  const int channel = Mix_PlayChannelTimed(-1, chunk, -1, -1);
  if (channel < 0) {
    Mix_FreeChunk(chunk);
    TAudioOutput::releaseDevice();
    throw EAVError("no free channel available");
  }
  chunk_movie = chunk;
  mix_movie_channel = channel;
  // SDL_mixer has a single music hook, and only one player can hold channel 0, so the hook is not
  // contested.
  if (channel == 0)
    Mix_HookMusic(MusicHookCallback, this);
  else
    Mix_RegisterEffect(channel, MixerEffectCallback, noEffectDone, this);
  applyPanningLocked();
}

// Can be called again or after a half-finished open: each step checks its own field and resets it.
void TFFPlayer::CloseAudioDevice() {
  TMainThread::synchronize([this] {
    std::lock_guard guard(TAudioOutput::deviceMutex());
    // A device closed meanwhile (FreeAVPlayer) took the channel with it.
    const bool sameDevice =
        TAudioOutput::deviceOpenLocked() && TAudioOutput::generation() == deviceGeneration_;
    const int channel = mix_movie_channel;
    if (channel >= 0) {
      if (sameDevice) {
        // Both wait for a feed that is running: none runs for this player
        // afterwards.
        if (channel == 0) {
          Mix_HookMusic(nullptr, nullptr);
        } else if (!Mix_UnregisterEffect(channel, MixerEffectCallback)) {
          logError(QStringLiteral("Can not unregister audio mixer:%1").arg(QString::fromUtf8(SDL_GetError())));
        }
        Mix_HaltChannel(channel);
      }
      mix_movie_channel = -1;
    }
    if (chunk_movie) {
      Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_movie));
      chunk_movie = nullptr;
    }
    // Only the device this player acquired is released; a later generation was not acquired here.
    if (channel >= 0 && sameDevice) TAudioOutput::releaseDevice();
  });
  // Taken only after the callback is detached. Detaching waits for a running callback, which
  // itself needs mixerMutex, so holding it up there could deadlock.
  std::lock_guard mixer(TAudioOutput::mixerMutex());
  swr_free(&FSwrCtx);
  audio_tgt.frame_size = 0;
  resetAudioBuffer();
}

void TFFPlayer::ApplyAudioChannel() {
  std::lock_guard guard(TAudioOutput::deviceMutex());
  applyPanningLocked();
}

void TFFPlayer::applyPanningLocked() {
  const int channel = mix_movie_channel;
  if (channel < 0 || TAudioOutput::userCountLocked() == 0) return;
  switch (FAudioChannel.load()) {
    case TAVAudioChannel::Left:
      Mix_SetPanning(channel, 255, 0);
      break;
    case TAVAudioChannel::Right:
      Mix_SetPanning(channel, 0, 255);
      break;
    default:
      // Both sides at full volume: SDL_mixer's unpanned state. (Half on
      // each side would play this player 6 dB below the one on channel 0.)
      Mix_SetPanning(channel, 255, 255);
      break;
  }
}

// The caller holds mixerMutex. With index and size both 0, the next feed asks for a new frame at
// once.
void TFFPlayer::resetAudioBuffer() {
  FAudioBuf = nullptr;
  FAudioBufSize = 0;
  audio_buf_index = 0;
  audio_write_buf_size = 0;
}

void TFFPlayer::FillAudioBuffer(uint8_t* stream, int len) {
  if (FAudioStreamChanged || audio_tgt.frame_size <= 0) {
    std::memset(stream, 0, size_t(len));
    return;
  }
  FAudioCallbackTime = av_gettime_relative();
  const double volume = volume_;
  while (len > 0) {
    if (audio_buf_index >= FAudioBufSize) {
      const int size = DecodeAudioFrame();
      if (size < 0) {
        FAudioBuf = FSilenceBuf;
        // Rounded down to whole frames, so silence cannot shift the channels: with 4-byte frames,
        // 1022 bytes would count as 1020.
        FAudioBufSize = int(sizeof FSilenceBuf) / audio_tgt.frame_size * audio_tgt.frame_size;
      } else {
        // A size of 0 is allowed: nothing is copied and the loop takes the next frame.
        FAudioBufSize = size;
      }
      audio_buf_index = 0;
    }
    const int n = std::min(len, FAudioBufSize - audio_buf_index);
    const uint8_t* data = FAudioBuf + audio_buf_index;
    // Handlers get the sound before the volume is applied. They run on the audio thread under
    // mixerMutex, so a slow one delays the mix.
    if (FAudioBuf != FSilenceBuf && OnAudioBuffer) OnAudioBuffer(*this, data, n);
    if (volume == 1.0) {
      std::memcpy(stream, data, size_t(n));
    } else {
      // SDL_MixAudioFormat adds to what is already there, so the target is cleared first. A volume
      // of 0.5 becomes 64 of 128.
      std::memset(stream, 0, size_t(n));
      SDL_MixAudioFormat(stream, data, AUDIO_S16SYS, Uint32(n), int(std::lround(volume * SDL_MIX_MAXVOLUME)));
    }
    len -= n;
    stream += n;
    audio_buf_index += n;
  }
  audio_write_buf_size = FAudioBufSize - audio_buf_index;
  if (!std::isnan(audio_clock)) {
    // audio_clock is the end of the last decoded frame; two device buffers and the unplayed rest
    // are still unheard. With 8192-byte buffers at 176400 bytes per second and no rest, 10.0 s
    // becomes about 9.907 s.
    audclk.setAt(audio_clock - double(2 * FAudioHWBufSize + audio_write_buf_size) / audio_tgt.bytes_per_sec,
                 audio_clock_serial, double(FAudioCallbackTime) / 1000000.0);
    extclk.syncToSlave(audclk);
  }
}

int TFFPlayer::DecodeAudioFrame() {
  if (FPaused) return -1;
  TVideoFrame* af;
  do {
    af = sampq->peek_readable(false);
    if (!af) return -1;
    sampq->next();
    {
      std::lock_guard guard(syncMutex_);
      // Taking a frame completes the audio part of a single step; when no other part is pending,
      // the player pauses again.
      if (FStep && !FPaused) {
        FStep &= ~kStepAudio;
        if (FStep == 0) togglePauseLocked();
      }
    }
    if (FAbortRequest) return -1;
  } while (af->serial != FAudioQ->Serial());

  AVFrame* frame = af->frame;
  const int dataSize =
      av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                 AVSampleFormat(frame->format), 1);
  const int wanted = SynchronizeAudio(frame->nb_samples);
  // audio_src starts equal to the output format, so a matching stream needs no resampler until a
  // frame differs or its length must be corrected.
  if (frame->format != audio_src.fmt || av_channel_layout_compare(&frame->ch_layout, &audio_src.ch_layout) ||
      frame->sample_rate != audio_src.freq || (wanted != frame->nb_samples && !FSwrCtx)) {
    swr_free(&FSwrCtx);
    if (swr_alloc_set_opts2(&FSwrCtx, &audio_tgt.ch_layout, audio_tgt.fmt, audio_tgt.freq, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(FSwrCtx) < 0) {
      swr_free(&FSwrCtx);
      return -1;
    }
    av_channel_layout_uninit(&audio_src.ch_layout);
    if (av_channel_layout_copy(&audio_src.ch_layout, &frame->ch_layout) < 0) return -1;
    audio_src.freq = frame->sample_rate;
    audio_src.fmt = AVSampleFormat(frame->format);
  }
  int size;
  if (FSwrCtx) {
    const auto** in = const_cast<const uint8_t**>(frame->extended_data);
    // 256 samples of headroom: 1024 samples from 48000 to 44100 Hz give 940 + 256 = 1196.
    const int outCount = int(int64_t(wanted) * audio_tgt.freq / frame->sample_rate + 256);
    const int outSize = av_samples_get_buffer_size(nullptr, audio_tgt.ch_layout.nb_channels, outCount,
                                                   audio_tgt.fmt, 0);
    if (outSize < 0) return -1;
    if (wanted != frame->nb_samples &&
        swr_set_compensation(FSwrCtx, (wanted - frame->nb_samples) * audio_tgt.freq / frame->sample_rate,
                             wanted * audio_tgt.freq / frame->sample_rate) < 0)
      return -1;
    av_fast_malloc(&FAudioBuf1, &audio_buf1_size, size_t(outSize));
    if (!FAudioBuf1) return -1;
    uint8_t* out[] = {FAudioBuf1};
    const int converted = swr_convert(FSwrCtx, out, outCount, in, frame->nb_samples);
    if (converted < 0) return -1;
    // A completely filled output may mean that samples are left inside the resampler; restarting
    // it drops them, so they do not add delay.
    if (converted == outCount && swr_init(FSwrCtx) < 0) swr_free(&FSwrCtx);
    FAudioBuf = FAudioBuf1;
    size = converted * audio_tgt.ch_layout.nb_channels * av_get_bytes_per_sample(audio_tgt.fmt);
  } else {
    // No copy: the feed reads straight from the queued frame, which must stay intact until it is
    // played out.
    FAudioBuf = frame->data[0];
    size = dataSize;
  }
  audio_clock = std::isnan(af->pts) ? NAN : af->pts + double(frame->nb_samples) / frame->sample_rate;
  audio_clock_serial = af->serial;
  return size;
}

int TFFPlayer::SynchronizeAudio(int nbSamples) {
  int wanted = nbSamples;
  if (masterSyncType() == TAVClock::clAudio) return wanted;
  const double diff = audclk.get() - GetMasterClock();
  if (!std::isnan(diff) && std::fabs(diff) < TClock::kNoSyncThreshold) {
    // A steady difference d builds up to d / (1 - coef), so multiplying by (1 - coef) below gives
    // the weighted average back.
    audio_diff_cum = diff + audio_diff_avg_coef * audio_diff_cum;
    if (audio_diff_avg_count < kAudioDiffAvgNb) {
      ++audio_diff_avg_count;
    } else if (std::fabs(audio_diff_cum * (1.0 - audio_diff_avg_coef)) >= audio_diff_threshold) {
      // Sound that is ahead gets more samples and so plays longer. At 48000 Hz, 0.05 s ahead asks
      // for 1024 + 2400, which the 10% limit cuts to 1126.
      wanted = nbSamples + int(diff * audio_src.freq);
      wanted = std::clamp(wanted, nbSamples * 90 / 100, nbSamples * 110 / 100);
    }
  } else {
    // After a jump or without a valid clock, old measurements would mislead, so averaging starts
    // over.
    audio_diff_avg_count = 0;
    audio_diff_cum = 0;
  }
  return wanted;
}
