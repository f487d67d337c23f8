#pragma once
// Manual and remote changes of a running ride's target: the riders' watt
// buttons ("+10 W", "-10 W"), the four images beside their values, the
// quick buttons, the keyboard, the hidden heart-rate buttons and the remote
// link's WATT command all come here. The pressed control (an id) decides
// the rider and the step: images have fixed steps, every other control's
// step is the number in its caption as the ride state holds it. The step is
// applied by the rider's mode: a virtual gear shift, a slope change in SIM
// mode, the route's difficulty, a running pace, or a watt or percent change
// of the current target or of the whole workout. Main thread only.

#include "app/ride/ride_change_state.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_state.h"

#include <functional>
#include <optional>

// What a control of the watt family is.
struct TWattControl {
  enum class TKind { text, image, heartRate, quick };
  TKind kind = TKind::text;
  int rider = -1;  // 0 or 1; -1 for the quick buttons (the quick rider acts)
  int index = 0;   // text: 0 minus, 1 plus; image: TWattImage; quick: 0 to 7
};
// The control behind an id; nullopt for any other control.
std::optional<TWattControl> wattControlOf(const TControlId& id);
// The id of rider's (0 or 1) image.
TControlId wattImageId(int rider, TWattImage image);
// The controls that change the resistance of a route part (text 3046 asks
// for them; the quick and heart-rate buttons are not among them).
bool changesResistance(const TControlId& id);

class TManualChanges {
public:
  struct TPorts {
    TRideState& state;
    TRideChangeState& controls;
    IRideDevices& devices;
    std::function<qint64()> nowMs;  // epoch ms
    std::function<int()> modalResultGiven;
    std::function<void(int value)> setModalResultGiven;
    // The route question before a change that would end a route recording:
    // false when it was posted (the change then waits for the answer);
    // remote: "value|flag" of a remote change, else empty.
    std::function<bool(const TControlId& sender, const QString& remote)> confirmGPXJump;
    // The rider's grid head and target changed.
    std::function<void(int rider)> displayRiderGrid;
    // The rider's virtual gear (lRider1Gear, lRider2Gear).
    std::function<void(int rider, int gear)> showGear;
    // The current speed text of the rider's grid (km/h, "." decimals).
    std::function<QString(int rider)> currentSpeedText;
    // A free training's chart scale and redisplay (may stay empty).
    std::function<void(int rider)> adjustFreeTrainingScale;
    std::function<void()> redisplaySimpleExercise;
    // The timing counters "Manual-Change-Watt" and "Manual-Change-Watt-Remote".
    std::function<void(const QString& counter, qint64 ms)> timing;
  };
  explicit TManualChanges(TPorts ports) : p(std::move(ports)) {}

  // The click of every watt control: a fresh request.
  void btWattMinus1Click(const TControlId& sender);
  // The change a control stands for; also the keys' and the confirmed
  // route question's way in.
  void changeWattManually(const TControlId& sender);
  // The remote link's WATT command (forRider1: the rider field is "1").
  void processRemoteWatt(const QString& value, bool forRider1);
  // A remote change (also the confirmed route question's).
  void changeWattRemote(const QString& value, bool forRider1);
  // The rider's offset and target as the grid shows them.
  void displayWattChange(int rider);
  // rbQuick1Click (rider 0), rbQuick2Click (rider 1): the quick buttons act
  // on that rider.
  void rbQuickClick(int rider);

  // The number of a remote value: a whole number in -500 to +500.
  static std::optional<int> remoteStep(const QString& value);
  // The step of an image by the rider's mode.
  int imageStep(int rider, TWattImage image) const;

private:
  // The step a control's caption stands for; nullopt when it holds none.
  std::optional<int> captionStep(const TWattControl& control, int rider) const;
  bool shiftGears(int rider, int change);
  void applyStep(int rider, int step, bool remote);
  // A run's step: with route parts the pace is set (false: done), with
  // watt steps the step becomes a pace difference.
  bool runPace(int rider, int& step);
  void simStep(int rider, int step);
  void ergStep(int rider, int step, bool remote);
  void pressedLook(const TControlId& control);
  int percentOfCurrent(int rider, int step) const;

  TPorts p;
};
