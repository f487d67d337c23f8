#pragma once
// Keeping the computer awake during a ride: neither system sleep nor the
// screen saver may start although nobody touches keyboard or mouse.
//
// TKeepAwakeBackend is the port the system side implements (the D-Bus one
// lives in platform/keepawake, main() installs it); TCountingKeepAwake stands
// in for it in tests. TSystemCritical decides when to call.

#include <QString>

class TKeepAwakeBackend {
public:
  virtual ~TKeepAwakeBackend() = default;
  // true: hold the request; false: release it. Returns an empty text when
  // everything went through, else what failed (the caller logs it and goes
  // on: a ride works without keep-awake).
  virtual QString setCritical(bool critical) = 0;
};

// Test double: counts the calls and remembers the last request.
class TCountingKeepAwake : public TKeepAwakeBackend {
public:
  QString setCritical(bool critical) override {
    ++calls;
    (critical ? onCalls : offCalls)++;
    this->critical = critical;
    return failure;
  }
  int calls = 0;
  int onCalls = 0;
  int offCalls = 0;
  bool critical = false;
  QString failure;  // returned by every call, to act out a failing system
};
