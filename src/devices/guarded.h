#pragma once
// A value shared between threads: every read and write takes its lock, so a
// text set on the Bluetooth service thread can be read anywhere.

#include <mutex>

template <class T>
class TGuarded {
public:
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(const T& value) {
    std::lock_guard lock(mutex_);
    value_ = value;
  }

private:
  mutable std::mutex mutex_;
  T value_{};
};
