#pragma once
// Jumps within the running workout: Step Backward to the start of the
// current leg (or of the previous one in the first 4 s of a leg), Step
// Forward to the end of the leg, Backward and Forward by 60 s. A jump is a
// step of the ride clock, written into each rider's crash journal and sent
// to the group session. While a route is recorded a jump (or a change of
// the resistance) would end the recording, so the rider is asked first
// (question 40, carrying the control). Also when the four buttons act.
// Main thread only.

#include "app/ride/ride_change_state.h"
#include "app/ride/ride_clock.h"
#include "app/ride/ride_ports.h"
#include "app/ride/ride_state.h"

#include <functional>

class TRideJumps {
public:
  struct TPorts {
    TRideState& state;
    TRideChangeState& controls;
    TRideClock& clock;
    TToolTimerState& timer;
    IRideGroup& group;
    IRideView& view;
    std::function<qint64()> nowMs;  // epoch ms
    std::function<int()> modalResultGiven;
    std::function<void(int value)> setModalResultGiven;
    // Posts a question with its object (the control) and text.
    std::function<void(const QString& text, int yesCode, int noCode, const TControlId& object,
                       const QString& string)>
        question;
    // Both playlists have reached their end.
    std::function<bool()> playlistsEnded;
    // The route's zoom view is to be built again.
    std::function<void()> recreateGpxZoom;
  };
  explicit TRideJumps(TPorts ports) : p(std::move(ports)) {}

  // The buttons' clicks (and the deferred actions 4, 9, 5, 8): a fresh
  // request, then the jump.
  void btStepBackwardClickX(const TControlId& sender);
  void btStepForwardClickX(const TControlId& sender);
  void btBackwardClickX(const TControlId& sender);
  void btForwardClickX(const TControlId& sender);
  // The jumps; the remote link and a confirmed question call them directly.
  void stepBackward(const TControlId& sender);
  void stepForward(const TControlId& sender);
  void jumpBackward(const TControlId& sender);
  void jumpForward(const TControlId& sender);

  // True when the action may run now; otherwise the question is posted
  // (remote: "value|flag" of a remote change).
  bool confirmGPXJump(const TControlId& sender, const QString& remote = {});
  // The four buttons off, or on as the position allows.
  void enabledWardButtons(bool enable);
  // The player stepped in its list and the media follow each other: the
  // ride moves to the media's position (seconds of the workout), its clock
  // counts from now, and the host's row takes the new position.
  void followMedia(double position);

  // The step each jump would make now (seconds, negative backwards).
  double stepForwardSeconds() const;
  double jumpBackwardSeconds() const;
  double jumpForwardSeconds() const;

private:
  enum class TJump { stepBackward, stepForward, backward, forward };
  void jump(TJump kind, const TControlId& sender);
  // Step Backward's step; it may first move to the previous leg's end.
  double stepBackwardSeconds();
  bool recordingRoute() const;
  bool resumedHere() const;

  TPorts p;
};
