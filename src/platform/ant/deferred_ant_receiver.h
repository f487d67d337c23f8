#pragma once
// A receiver made when it is first started: the stick's network key lives in
// the main configuration, which the program reads after it has made the
// device connections. Until then every reading gives nothing.
//
// Threads: the main thread starts and closes; the connector's poll thread
// reads only while the receiver is started, so the inner receiver is made
// before any reading can reach it.

#include "platform/ant/ant_hr_receiver.h"

#include <functional>
#include <memory>
#include <mutex>

class TDeferredAntReceiver : public TAntHrReceiver {
public:
  using TFactory = std::function<std::unique_ptr<TAntHrReceiver>()>;
  explicit TDeferredAntReceiver(TFactory factory) : factory_(std::move(factory)) {}

  bool initANTplus() override;
  bool resetANTplus() override { return with([](TAntHrReceiver& r) { return r.resetANTplus(); }, false); }
  bool closeANTplus() override { return with([](TAntHrReceiver& r) { return r.closeANTplus(); }, false); }
  quint8 getHRMCount() override { return with([](TAntHrReceiver& r) { return r.getHRMCount(); }, quint8(0)); }
  quint16 getHRMID(int slot) override {
    return with([slot](TAntHrReceiver& r) { return r.getHRMID(slot); }, quint16(0));
  }
  quint8 getHRMBeatCount(int slot) override {
    return with([slot](TAntHrReceiver& r) { return r.getHRMBeatCount(slot); }, quint8(0));
  }
  quint8 getHRMValue(int slot) override {
    return with([slot](TAntHrReceiver& r) { return r.getHRMValue(slot); }, quint8(0));
  }

private:
  template <class F, class T>
  T with(F f, T none) {
    TAntHrReceiver* inner = nullptr;
    {
      std::lock_guard lock(mutex_);
      inner = inner_.get();
    }
    return inner ? f(*inner) : none;
  }

  TFactory factory_;
  std::mutex mutex_;
  std::unique_ptr<TAntHrReceiver> inner_;
};
