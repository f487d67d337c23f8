#pragma once
// The whole program: the window and every part wired to it, run until the
// window closes. main() calls it with the command line's arguments; a test
// that rides through the real window calls it with its own clock and takes
// the window once it shows.

#include <QtGlobal>

#include <functional>
#include <memory>

class TBleBackend;
class TBleClock;
class TMainLayout;
class TMyMediaCenter;
class TRideState;
class TSpindoraApplication;
class TSpindoraF;
struct TStartArguments;

struct TProgramHooks {
  // The ride's clocks (epoch ms for its date-times, a monotonic one for its
  // steps); empty: the system's.
  std::function<qint64()> rideNowMs;
  std::function<qint64()> rideMonotonicMs;
  // The tool timer's clock, by which its periodic jobs come due (a slope
  // led up in steps, the next-info box's time-out); empty: the system's.
  std::function<qint64()> toolTimerNowMs;
  // The Bluetooth LE backend; empty: the one the command line chose.
  std::function<std::unique_ptr<TBleBackend>()> makeBleBackend;
  // The clock of the Bluetooth LE layer: the times of the devices' values
  // and the simulated devices' own time; null: the system's.
  TBleClock* bleClock = nullptr;
  // Called once the ride is wired, with its state: a test that kills the
  // ride reads what the ride had recorded when its journal was written.
  std::function<void(TRideState& ride)> rideWired;
  // The remote link's WebSocket port (tests: 0 for any free one); -1: the
  // companion's 5050.
  int remoteWebSocketPort = -1;
  // Called once when the window shows, before the event loop runs.
  std::function<void(TSpindoraF& window)> shown;
  // The layout's clock, by which the resize chain spaces its re-layouts;
  // empty: the system's.
  std::function<qint64()> layoutNowMs;
  // Called once the window's layout is made: a test that checks the whole
  // window at every size asks it to lay out again and reads its geometry.
  std::function<void(TMainLayout& layout)> layoutMade;
  // Called once the media center is made: a benchmark reads what its
  // players did (frames shown and dropped).
  std::function<void(TMyMediaCenter& center)> mediaMade;
};

// The program's exit code.
int runProgram(TSpindoraApplication& app, const TStartArguments& arguments,
               const TProgramHooks& hooks = {});
