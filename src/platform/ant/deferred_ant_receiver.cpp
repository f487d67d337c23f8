/*
 * Creates the inner receiver on the first start and reuses it afterwards; the lock covers only its
 * creation, not its start.
 */
#include "platform/ant/deferred_ant_receiver.h"

bool TDeferredAntReceiver::initANTplus() {
  TAntHrReceiver* inner = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!inner_ && factory_) inner_ = factory_();
    inner = inner_.get();
  }
  return inner && inner->initANTplus();
}
