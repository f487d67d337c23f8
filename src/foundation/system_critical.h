#pragma once
// The request that keeps the computer awake during a ride. The ride engine
// switches it on and off around a ride; the system is asked only when the
// request changes, and the request is released when the program ends, so the
// normal power behaviour always returns. Main thread only.

#include <memory>

class TKeepAwakeBackend;

class TSystemCritical {
public:
  explicit TSystemCritical(std::unique_ptr<TKeepAwakeBackend> backend);
  // Releases a request that is still on.
  virtual ~TSystemCritical();
  TSystemCritical(const TSystemCritical&) = delete;
  TSystemCritical& operator=(const TSystemCritical&) = delete;

  // Stores the request and passes it on when it differs from the current one.
  void SetIsCritical(bool value);
  bool isCritical() const { return FIsCritical; }

protected:
  // Passes the request to the system; a failure is logged, not raised.
  virtual void applyExecutionState(bool value);

private:
  bool FIsCritical = false;
  std::unique_ptr<TKeepAwakeBackend> backend_;
};

// The program's instance over the system's backend, which main() installs
// before first use (without one the request is only kept, nobody is asked).
// Its request is released when the application object ends.
TSystemCritical& installSystemCritical(std::unique_ptr<TKeepAwakeBackend> backend);
TSystemCritical& systemCritical();
