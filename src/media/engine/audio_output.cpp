/*
 * Runs the process's single sound device as a counted resource: acquireDevice opens it for the
 * first user, releaseDevice closes it after the last, and closeDevice cuts everybody off at once.
 * LoadSDL comes first, fixes the audio driver and then lets the subsystem go, so an open device or
 * a listing takes its own hold on it and gives it back. The shared state sits in one TOutputState.
 * acquireDevice and releaseDevice expect the caller to hold deviceMutex, while closeDevice and
 * getters such as userCount lock it themselves and must not be called with it held.
 */
#include "media/engine/audio_output.h"

#include "foundation/mlog.h"
#include "media/engine/av_error.h"
#include "media/engine/av_log_router.h"

#include <QCoreApplication>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>

namespace {

struct TOutputState {
  std::once_flag loaded;
  std::atomic<bool> audio{false};
  std::atomic<bool> quit{false};
  QString driver;  // written once, under the once flag
  std::mutex mixer;
  std::mutex device;
  // Under device:
  int users = 0;
  bool open = false;
  int rate = 0;
  // Survives the closing of the device, so a reopening asks for the same rate without a new
  // search.
  int rateIndex = -1;
  // Raised by an opening, not by a closing, so it keeps its value until the device is opened
  // again.
  int generation = 0;
  TAudioOutput::TOpener opener;
};

TOutputState& state() {
  static TOutputState instance;
  return instance;
}

// The device may settle on another frequency than the one asked for, so the real one is queried
// after opening: a request for 44100 on hardware that runs at 48000 yields 48000 in *actualRate.
bool openWithMixer(int rate, const char* name, int* actualRate) {
  if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, TAudioOutput::kChannels, TAudioOutput::kChunkFrames,
                          name, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0)
    return false;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  *actualRate = frequency > 0 ? frequency : rate;
  return true;
}

// Tries the audio drivers a Linux desktop may offer, the silent one last.
int initAudioWithFallbacks() {
  static const char* const drivers[] = {"pipewire", "pulseaudio", "alsa", "dummy"};
  for (const char* driver : drivers) {
    // SDL reads the variable while it initialises, so it has to be set before each attempt. It is
    // left at the driver that worked, and success leaves one hold on the subsystem for LoadSDL to
    // drop.
    SDL_setenv("SDL_AUDIODRIVER", driver, 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return 0;
    mlog::error(QStringLiteral("SDL audio driver %1 failed: %2")
                    .arg(QLatin1String(driver), QString::fromUtf8(SDL_GetError())));
  }
  return -1;
}

// SDL's audio subsystem is up only while a device is open or the devices
// are listed: with the ALSA driver it keeps a thread that looks for new
// devices ten times a second, which would cost an idle program CPU all day.
// SDL counts these holds itself.
bool holdAudio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

void letGoOfAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

// Ties one hold to a scope. A hold that could not be taken is not given back, which keeps SDL's
// count balanced.
class TAudioHold {
public:
  TAudioHold() : held_(holdAudio()) {}
  ~TAudioHold() {
    if (held_) letGoOfAudio();
  }
  TAudioHold(const TAudioHold&) = delete;
  TAudioHold& operator=(const TAudioHold&) = delete;

private:
  bool held_;
};

}  // namespace

void TAudioOutput::LoadSDL() {
  std::call_once(state().loaded, [] {
    TAVLogRouter::install();
    // The program handles its own termination signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int result = SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO);
    if (result != 0) {
      mlog::error("SDL-Initialization failed: " + QString::fromUtf8(SDL_GetError()));
      result = initAudioWithFallbacks();
    }
    // Read while the subsystem is still up; after letGoOfAudio SDL has no current driver to name.
    const char* driver = result == 0 ? SDL_GetCurrentAudioDriver() : nullptr;
    state().driver = driver ? QString::fromUtf8(driver) : QString();
    state().audio = result == 0;
    mlog::info("SDL-Initialization: " + QString::number(result) + " " + state().driver);
    if (result != 0) {
      mlog::error("SDL audio is not available: media play without sound");
    } else {
      // Later holds bring the same driver up again.
      SDL_setenv("SDL_AUDIODRIVER", driver, 0);
      letGoOfAudio();
    }
    // Qt runs the routine when the application object is destroyed. Without such an object nothing
    // is registered, and UnloadSDL has to be called directly.
    if (QCoreApplication::instance()) qAddPostRoutine(TAudioOutput::UnloadSDL);
  });
}

void TAudioOutput::UnloadSDL() {
  // The exchange lets just the first call through, so an explicit call and Qt's routine can both
  // happen.
  if (state().quit.exchange(true)) return;
  closeDevice();
  SDL_Quit();
}

bool TAudioOutput::audioAvailable() {
  // A thread that arrives during the first load waits in call_once, so the flag read next has its
  // final value.
  LoadSDL();
  return state().audio;
}

QString TAudioOutput::driverName() {
  LoadSDL();
  return state().driver;
}

std::mutex& TAudioOutput::mixerMutex() { return state().mixer; }

std::mutex& TAudioOutput::deviceMutex() { return state().device; }

// A failure throws before the user is counted and after any hold is given back, so a caller that
// got an exception must not call releaseDevice.
int TAudioOutput::acquireDevice(int deviceIndex) {
  LoadSDL();
  TOutputState& s = state();
  // An open device is shared as it is: deviceIndex matters just to the user who opens it.
  if (!s.open) {
    if (!s.audio) throw EAVError("SDL_OpenAudio:SDL audio is not available");
    if (!holdAudio()) throw EAVError("SDL_OpenAudio:" + QString::fromUtf8(SDL_GetError()));
    // Keeps the name's bytes alive until the opener has run, because deviceName points into them.
    QByteArray name;
    if (deviceIndex >= 0) name = GetAudioDeviceName(deviceIndex).toUtf8();
    const char* deviceName = deviceIndex >= 0 ? name.constData() : nullptr;
    const TOpener& open = s.opener ? s.opener : TOpener(openWithMixer);
    int actual = 0;
    bool opened = false;
    // Searches kRates in order: if 44100 is refused and 48000 opens, rateIndex becomes 1 and later
    // openings try 48000 alone.
    if (s.rateIndex < 0) {
      for (int i = 0; i < int(std::size(kRates)) && !opened; ++i) {
        if (open(kRates[i], deviceName, &actual)) {
          opened = true;
          s.rateIndex = i;
        }
      }
    } else {
      opened = open(kRates[s.rateIndex], deviceName, &actual);
    }
    if (!opened) {
      // Fetched before the subsystem is let go, since that call could replace SDL's error text.
      const QString error = QString::fromUtf8(SDL_GetError());
      letGoOfAudio();
      throw EAVError("SDL_OpenAudio:" + error);
    }
    s.open = true;
    s.rate = actual;
    ++s.generation;
  }
  ++s.users;
  return s.rate;
}

void TAudioOutput::releaseDevice() {
  TOutputState& s = state();
  // The count may already be 0 after closeDevice; the check keeps it from going negative.
  if (s.users > 0) --s.users;
  if (s.users == 0 && s.open) {
    // The mixer closes its device while the subsystem is still held.
    Mix_CloseAudio();
    letGoOfAudio();
    s.open = false;
    s.rate = 0;
  }
}

void TAudioOutput::closeDevice() {
  std::lock_guard guard(deviceMutex());
  TOutputState& s = state();
  if (s.open) {
    Mix_CloseAudio();
    letGoOfAudio();
  }
  s.open = false;
  s.rate = 0;
  s.users = 0;
}

int TAudioOutput::generation() { return state().generation; }

int TAudioOutput::userCount() {
  std::lock_guard guard(deviceMutex());
  return state().users;
}

bool TAudioOutput::deviceOpen() {
  std::lock_guard guard(deviceMutex());
  return state().open;
}

int TAudioOutput::deviceRate() {
  std::lock_guard guard(deviceMutex());
  return state().rate;
}

int TAudioOutput::userCountLocked() { return state().users; }

bool TAudioOutput::deviceOpenLocked() { return state().open; }

int TAudioOutput::deviceRateLocked() { return state().rate; }

int TAudioOutput::rateIndex() {
  std::lock_guard guard(deviceMutex());
  return state().rateIndex;
}

int TAudioOutput::GetAudioDeviceCount() {
  if (!audioAvailable()) return 0;
  TAudioHold hold;
  // SDL may answer -1 when it cannot give a number; callers get 0 then.
  return std::max(0, SDL_GetNumAudioDevices(0));
}

QString TAudioOutput::GetAudioDeviceName(int index) {
  if (!audioAvailable()) return {};
  TAudioHold hold;
  const char* name = SDL_GetAudioDeviceName(index, 0);
  return name ? QString::fromUtf8(name) : QString();
}

QStringList TAudioOutput::GetAudioDeviceNames() {
  QStringList names;
  if (!audioAvailable()) return names;
  TAudioHold hold;  // one listing for all the names
  // The count and each name lookup take nested holds of their own; the outer one keeps the
  // subsystem from going down between them.
  const int count = GetAudioDeviceCount();
  for (int i = 0; i < count; ++i) names << GetAudioDeviceName(i);
  return names;
}

void TAudioOutput::setDeviceOpener(TOpener opener) {
  std::lock_guard guard(deviceMutex());
  state().opener = std::move(opener);
}

// The next opening searches from 44100 again; a device that is open now keeps its rate.
void TAudioOutput::resetRateIndex() {
  std::lock_guard guard(deviceMutex());
  state().rateIndex = -1;
}
