/*
 * Connects two SDL audio devices through loop_: SDL calls sdlMicCapture to push recorded samples
 * and sdlMicPlayback to pull them out again, each on an audio thread of SDL's. Recording needs
 * recordInit and then recordStart, playback needs init and then play. The two directions can be
 * started in either order, since the loop gives silence when it is empty. free undoes everything,
 * including SDL's audio subsystem.
 */
#include "platform/audio/sdl_mic_backend.h"

#include "foundation/mlog.h"

#include <SDL.h>

namespace {

// SDL gives the length in bytes: one 10 ms period is 441 frames, or 882 samples, or 1764 bytes.
void sdlMicCapture(void* user, Uint8* stream, int length) {
  static_cast<TMicLoop*>(user)->push(reinterpret_cast<const int16_t*>(stream),
                                     size_t(length) / sizeof(int16_t));
}

void sdlMicPlayback(void* user, Uint8* stream, int length) {
  static_cast<TMicLoop*>(user)->pull(reinterpret_cast<int16_t*>(stream),
                                     size_t(length) / sizeof(int16_t));
}

SDL_AudioSpec sdlMicSpec(TMicLoop* loop, bool capture) {
  SDL_AudioSpec spec{};
  spec.freq = IMicBackend::kRate;
  spec.format = AUDIO_S16SYS;
  spec.channels = IMicBackend::kChannels;
  spec.samples = Uint16(IMicBackend::kPeriodFrames);
  spec.callback = capture ? sdlMicCapture : sdlMicPlayback;
  spec.userdata = loop;
  return spec;
}

}  // namespace

TSdlMicBackend::~TSdlMicBackend() { free(); }

bool TSdlMicBackend::available() {
  SDL_version version;
  SDL_GetVersion(&version);
  return version.major == 2;
}

// SDL counts the starts of a subsystem, so audioUp_ makes sure that this object's one start is
// matched by one quit.
bool TSdlMicBackend::ensureAudio() {
  if (audioUp_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    mlog::error(QString("Micro: SDL audio: ") + SDL_GetError());
    return false;
  }
  audioUp_ = true;
  return true;
}

std::vector<TMicDevice> TSdlMicBackend::devices(bool capture) {
  std::vector<TMicDevice> list;
  // A listing alone leaves SDL's audio as it found it: with ALSA it watches
  // for new devices on a thread of its own as long as it is up.
  const bool wasUp = audioUp_;
  if (!ensureAudio()) return list;
  list = listDevices(capture);
  if (!wasUp) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioUp_ = false;
  }
  return list;
}

std::vector<TMicDevice> TSdlMicBackend::listDevices(bool capture) {
  std::vector<TMicDevice> list;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  QString defaultName;
  char* name = nullptr;
  SDL_AudioSpec spec;
  if (SDL_GetDefaultAudioInfo(&name, &spec, capture ? 1 : 0) == 0 && name) {
    defaultName = QString::fromUtf8(name);
    SDL_free(name);
  }
  for (int i = 0; i < count; ++i) {
    const char* device = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
    TMicDevice entry{QString::fromUtf8(device ? device : ""), false};
    // SDL reports the default by name only, so two devices of the same name would both be marked.
    entry.isDefault = !defaultName.isEmpty() && entry.name == defaultName;
    list.push_back(entry);
  }
  return list;
}

std::vector<TMicDevice> TSdlMicBackend::outputDevices() { return devices(false); }

std::vector<TMicDevice> TSdlMicBackend::recordingDevices() { return devices(true); }

bool TSdlMicBackend::init(int outputDevice) {
  if (playback_ != 0) return true;
  if (!ensureAudio()) return false;
  // A null name asks SDL for the system default.
  const char* name = outputDevice >= 0 ? SDL_GetAudioDeviceName(outputDevice, 0) : nullptr;
  SDL_AudioSpec want = sdlMicSpec(&loop_, false);
  SDL_AudioSpec have;
  // With no changes allowed (the last 0), SDL converts to the wanted format itself, so have needs
  // no check. The device opens paused and stays silent until play().
  playback_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  if (playback_ == 0) {
    mlog::error(QString("Micro: playback: ") + SDL_GetError());
    return false;
  }
  return true;
}

void TSdlMicBackend::free() {
  recordFree();
  // Closing a device ends its callbacks, so both devices are closed before the loop is cleared
  // and, in the destructor, before it goes away.
  if (playback_ != 0) SDL_CloseAudioDevice(playback_);
  playback_ = 0;
  loop_.clear();
  if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioUp_ = false;
}

bool TSdlMicBackend::recordInit(int source) {
  const std::vector<TMicDevice> list = recordingDevices();
  if (source < 0 || source >= int(list.size())) return false;
  // The name is kept rather than the number, because numbers can shift when devices come and go.
  captureName_ = list[size_t(source)].name;
  captureChosen_ = true;
  return true;
}

// Fails without a chosen device. recordFree drops the choice, so recordInit is needed again before
// the next recording.
bool TSdlMicBackend::recordStart() {
  if (!captureChosen_ || !ensureAudio()) return false;
  if (capture_ != 0) return true;
  SDL_AudioSpec want = sdlMicSpec(&loop_, true);
  SDL_AudioSpec have;
  const QByteArray name = captureName_.toUtf8();
  capture_ = SDL_OpenAudioDevice(name.constData(), 1, &want, &have, 0);
  if (capture_ == 0) {
    mlog::error(QString("Micro: recording: ") + SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(capture_, 0);
  return true;
}

void TSdlMicBackend::recordFree() {
  if (capture_ != 0) SDL_CloseAudioDevice(capture_);
  capture_ = 0;
  captureChosen_ = false;
}

bool TSdlMicBackend::setInputVolume(double volume) {
  // The gain is applied as samples leave the loop, so a change also reaches sound that is already
  // held.
  loop_.setGain(std::clamp(volume, 0.0, 1.0));
  return true;
}

bool TSdlMicBackend::play() {
  if (playback_ == 0) return false;
  // Recording may have filled the loop while playback was paused. Clearing it lets the speakers
  // start with current sound instead of up to a fifth of a second of old sound.
  loop_.clear();
  SDL_PauseAudioDevice(playback_, 0);
  return true;
}

void TSdlMicBackend::stop() {
  // Only pauses: the device stays open for another play(), and recording goes on.
  if (playback_ != 0) SDL_PauseAudioDevice(playback_, 1);
}
