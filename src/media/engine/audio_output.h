#pragma once
// The one sound output all players share: SDL2 with SDL2_mixer.
//
// The first player that opens sound opens the device; each player then holds
// one mixer channel on which a silent chunk loops, and its audio is written
// into that channel by a mixer effect (or, on channel 0, by the music hook).
// The device is opened at 44,100, 48,000, 96,000 or 192,000 Hz, the first
// that works; once a rate was found every later opening uses it. The last
// player to release its channel closes the device.
//
// When SDL's audio cannot be initialised with any driver, the error is
// logged and the players run without sound.

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class TAudioOutput {
public:
  static constexpr int kRates[] = {44100, 48000, 96000, 192000};
  static constexpr int kChannels = 2;
  static constexpr int kChunkFrames = 1024;  // sample frames per mixer buffer

  // Once per process: SDL's timer and audio, the driver chosen logged
  // ("SDL-Initialization: <result> <driver>"). Safe from any thread.
  static void LoadSDL();
  // At program end: closes the device when it is still open, quits SDL.
  static void UnloadSDL();
  // True when SDL's audio is up (some driver, maybe the silent one).
  static bool audioAvailable();
  static QString driverName();

  // Held around every audio feed (SDL_mixer's audio thread) and wherever a
  // player changes what its feed reads.
  static std::mutex& mixerMutex();
  // Serialises the openings and closings of the device and its channels.
  static std::mutex& deviceMutex();

  // With deviceMutex held: opens the device when nobody uses it yet and
  // counts one more user. deviceIndex -1 = the system's default. Returns the
  // device's real rate; raises EAVError "SDL_OpenAudio:%s" when it cannot be
  // opened.
  static int acquireDevice(int deviceIndex);
  // With deviceMutex held: one user less; the last one closes the device.
  static void releaseDevice();
  // Closes the device at once and forgets its users (the output device
  // changes).
  static void closeDevice();
  // Counts the openings of the device: a channel taken under one opening is
  // gone once the device was closed (closeDevice) and must not be released.
  static int generation();  // with deviceMutex held
  static int userCount();
  static bool deviceOpen();
  // The rate the device runs at, 0 while it is closed.
  static int deviceRate();
  // The same with deviceMutex held.
  static int userCountLocked();
  static bool deviceOpenLocked();
  static int deviceRateLocked();
  // Index into kRates of the rate found at the first opening, -1 before.
  static int rateIndex();

  // The output devices for the audio page; names as SDL gives them (UTF-8).
  static int GetAudioDeviceCount();
  static QString GetAudioDeviceName(int index);
  static QStringList GetAudioDeviceNames();

  // Opens the mixer device at rate on the named device (nullptr: default);
  // true when it is open, with the real rate in *actualRate. Tests replace
  // it to act out devices that refuse some rates; empty restores SDL_mixer.
  using TOpener = std::function<bool(int rate, const char* name, int* actualRate)>;
  static void setDeviceOpener(TOpener opener);
  // Forgets the rate found (tests).
  static void resetRateIndex();
};
