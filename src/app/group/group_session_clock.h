#pragma once
// The session clock beside the display choice: the label lGroupSessionTime
// in its frame rGroupSessionTime. The tool timer writes the time of day
// into it while a session runs; a click on the label asks for the clock
// difference to the time server under the time from then on.

#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QWidget;
struct TGroupStartState;
struct TToolTimerGroupSession;

struct TGroupSessionClockPorts {
  // The label's font size in logical pixels (the layout scales it); without
  // one the label's own font is set.
  std::function<void(float size)> setFontSize;
  // Whether the difference to the time server was measured in this run.
  std::function<bool()> syncTimeMeasured;
};

class TGroupSessionClock {
public:
  static constexpr float kFontSize = 16;
  // With the difference under the time both lines fit the frame.
  static constexpr float kSyncFontSize = 12;
  // Beside the display choice, down to the table's top (the choice's
  // height and the gap under it).
  static constexpr float kWidth = 80;
  static constexpr float kHeight = 31;

  // The frame and its label are made on parent, hidden.
  TGroupSessionClock(QWidget* parent, TGroupStartState& timerGs, TGroupSessionClockPorts ports = {});
  TGroupSessionClock(const TGroupSessionClock&) = delete;
  TGroupSessionClock& operator=(const TGroupSessionClock&) = delete;

  QFrame* frame() const { return frame_; }  // rGroupSessionTime
  QLabel* label() const { return label_; }  // lGroupSessionTime

  QString text() const;
  // The tool timer's write; the hint shows the measured difference.
  void setText(const QString& text);
  void lGroupSessionTimeClick();
  // The tool timer's hooks that read and write the label.
  void fillToolTimer(TToolTimerGroupSession& hooks);

private:
  QFrame* frame_;
  QLabel* label_;
  TGroupStartState& timerGs;
  TGroupSessionClockPorts ports;
};
