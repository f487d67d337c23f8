/*
 * Reduces the signals of one device to link flags, a queue of open requests and a list of events
 * for the caller to pass on. A request enters the queue through beginRequest before its Qt call
 * and leaves it through finish, which apply reaches when an answer, an error or the link's end
 * arrives. Reads and writes with response end in an event, while subscriptions end in a stored
 * result that is collected by request id. Service keys tie signals to the current service table,
 * so newServiceTable and addService have to run before a service's signals count.
 */
#include "platform/ble/qt_ble_link.h"

#include <algorithm>

void TQtBleLink::startConnect() { failed_ = false; }

// Recorded only while the link is up, since the flag's one use is to tell a wanted end from a drop
// when UnconnectedState arrives.
void TQtBleLink::closeRequested() {
  if (up_) closeRequested_ = true;
}

void TQtBleLink::startDiscovery() {
  failed_ = false;
  discoveryDone_ = false;
}

void TQtBleLink::newServiceTable() {
  services_.clear();
  invalid_.clear();
  detailsPending_.clear();
  // Requests of the old objects can get no answer any more.
  std::vector<TQtBleEvent> unused;
  // The events are thrown away, but finish still marks open subscriptions as failed, so a caller
  // polling their result does not stay at pending.
  failAll(std::nullopt, unused);
}

int TQtBleLink::addService() {
  // The counter is not reset with the table, so keys are not reused: if the first table had 0 to
  // 2, the next starts at 3, and a late signal for key 1 is unknown.
  const int key = nextService_++;
  services_.insert(key);
  detailsPending_.insert(key);
  return key;
}

int TQtBleLink::beginRequest(int service, TRequest kind, TBleCharacteristic* charact) {
  const TEntry entry{nextRequest_++, service, kind, charact};
  // Queued before the Qt call runs, so that a signal raised inside the call already finds its
  // request.
  pending_.push_back(entry);
  inCall_ = entry;
  inCallFailed_ = false;
  if (kind == TRequest::subscription) subscriptionResults_[entry.id] = TResult::pending;
  return entry.id;
}

bool TQtBleLink::endRequest() {
  if (!inCall_) return true;
  const TEntry entry = *inCall_;
  inCall_.reset();
  // A write without response is never answered: done once handed over.
  if (entry.kind == TRequest::writeNoResponse)
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const TEntry& e) { return e.id == entry.id; }),
                   pending_.end());
  return !inCallFailed_;
}

TQtBleLink::TResult TQtBleLink::result(int request) const {
  auto it = subscriptionResults_.find(request);
  return it == subscriptionResults_.end() ? TResult::failed : it->second;
}

// A pending result stays stored and can be asked for again; a finished one is erased, so taking it
// a second time gives failed, as for an unknown id.
TQtBleLink::TResult TQtBleLink::takeResult(int request) {
  auto it = subscriptionResults_.find(request);
  if (it == subscriptionResults_.end()) return TResult::failed;
  const TResult r = it->second;
  if (r != TResult::pending) subscriptionResults_.erase(it);
  return r;
}

std::optional<TQtBleLink::TEntry> TQtBleLink::oldest(int service, TRequest kind, TBleCharacteristic* charact) const {
  for (const TEntry& e : pending_)
    if (e.service == service && e.kind == kind && (!charact || e.charact == charact)) return e;
  return std::nullopt;
}

std::optional<TQtBleLink::TEntry> TQtBleLink::culprit(int service, TRequest kind) const {
  if (inCall_ && inCall_->service == service) {
    // A write without response counts here as well, because Qt reports both sorts of write with
    // the same error. If the running call is of another kind, nobody is blamed rather than an
    // older request.
    if (inCall_->kind == kind || (kind == TRequest::write && inCall_->kind == TRequest::writeNoResponse))
      return inCall_;
    return std::nullopt;
  }
  return oldest(service, kind, nullptr);
}

// The entry must not refer into pending_, because it is erased there before its other fields are
// read; callers pass copies.
void TQtBleLink::finish(const TEntry& entry, bool ok, int status, const QByteArray& value,
                        std::vector<TQtBleEvent>& out) {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [&](const TEntry& e) { return e.id == entry.id; }),
                 pending_.end());
  if (inCall_ && inCall_->id == entry.id && !ok) inCallFailed_ = true;
  const int shown = ok ? int(bleStatusSuccess) : status;
  switch (entry.kind) {
    case TRequest::subscription:
      subscriptionResults_[entry.id] = ok ? TResult::done : TResult::failed;
      break;
    case TRequest::write: out.push_back({TQtBleEvent::write, entry.charact, nullptr, shown, {}}); break;
    // No event even on failure: the caller learns of it only through endRequest.
    case TRequest::writeNoResponse: break;
    case TRequest::read:
      out.push_back({TQtBleEvent::read, entry.charact, nullptr, shown, ok ? value : QByteArray()});
      break;
  }
}

void TQtBleLink::failAll(std::optional<int> service, std::vector<TQtBleEvent>& out) {
  // Collected first, because finish erases from pending_ and would break a loop running over it.
  std::vector<TEntry> failing;
  for (const TEntry& e : pending_)
    if (!service || e.service == *service) failing.push_back(e);
  for (const TEntry& e : failing) finish(e, false, bleStatusOperationFailed, {}, out);
}

void TQtBleLink::controllerStateChanged(QLowEnergyController::ControllerState state,
                                        std::vector<TQtBleEvent>& out) {
  switch (state) {
    case QLowEnergyController::ConnectedState:
      // A return to ConnectedState on a link that is already up must not count as a new link, or
      // linkId would no longer match the table discovered on it.
      if (!up_) {
        up_ = true;
        ++linkId_;
        closing_ = closeRequested_ = failed_ = false;
      }
      break;
    case QLowEnergyController::DiscoveredState: discoveryDone_ = true; break;
    case QLowEnergyController::ClosingState: closing_ = up_; break;
    case QLowEnergyController::UnconnectedState: {
      // Also the end of a connect that never came up, and of every wait.
      failed_ = true;
      if (!up_) break;
      // Has to be read before the next line clears the flag.
      const bool dropped = !closeRequested_;
      up_ = closing_ = closeRequested_ = false;
      detailsPending_.clear();
      for (int s : services_) invalid_.insert(s);
      // Failed requests are reported ahead of the disconnect: with a read and then a write open, a
      // drop gives the failed read, the failed write, then disconnected.
      failAll(std::nullopt, out);
      if (dropped) out.push_back({TQtBleEvent::disconnected, nullptr, nullptr, bleStatusSuccess, {}});
      break;
    }
    case QLowEnergyController::ConnectingState:
    case QLowEnergyController::DiscoveringState:
    case QLowEnergyController::AdvertisingState: break;
  }
}

void TQtBleLink::serviceErrorRaised(int service, QLowEnergyService::ServiceError error,
                                    std::vector<TQtBleEvent>& out) {
  std::optional<TEntry> e;
  switch (error) {
    case QLowEnergyService::NoError:
    case QLowEnergyService::DescriptorReadError: break;  // we never read descriptors
    case QLowEnergyService::CharacteristicWriteError:
      if ((e = culprit(service, TRequest::write))) finish(*e, false, bleStatusWriteNotPermitted, {}, out);
      break;
    case QLowEnergyService::DescriptorWriteError:
      if ((e = culprit(service, TRequest::subscription))) finish(*e, false, bleStatusWriteNotPermitted, {}, out);
      break;
    case QLowEnergyService::CharacteristicReadError:
      if ((e = culprit(service, TRequest::read))) finish(*e, false, bleStatusReadNotPermitted, {}, out);
      break;
    case QLowEnergyService::OperationError:
    case QLowEnergyService::UnknownError:
      // Raised inside a call it is that request's; later the service as a
      // whole cannot go on (also its details).
      if (inCall_ && inCall_->service == service) {
        finish(*inCall_, false, bleStatusOperationFailed, {}, out);
      } else {
        // Taken off the waiting set so that a wait for the details can end; the service is not
        // marked invalid here.
        detailsPending_.erase(service);
        failAll(service, out);
      }
      break;
  }
}

std::vector<TQtBleEvent> TQtBleLink::apply(const TQtBleSignal& signal) {
  std::vector<TQtBleEvent> out;
  // Signals from a replaced table fail this test and are ignored; controller signals carry key -1
  // and do not use it.
  const bool known = services_.count(signal.service) > 0;
  switch (signal.kind) {
    case TQtBleSignal::controllerState:
      controllerStateChanged(QLowEnergyController::ControllerState(signal.value), out);
      break;
    case TQtBleSignal::controllerError: {
      const auto e = QLowEnergyController::Error(signal.value);
      // An advertising error is the peripheral role's.
      if (e != QLowEnergyController::NoError && e != QLowEnergyController::AdvertisingError) failed_ = true;
      break;
    }
    case TQtBleSignal::serviceState: {
      if (!known) break;
      const auto s = QLowEnergyService::ServiceState(signal.value);
      if (s == QLowEnergyService::RemoteServiceDiscovered) detailsPending_.erase(signal.service);
      if (s == QLowEnergyService::InvalidService) {
        detailsPending_.erase(signal.service);
        invalid_.insert(signal.service);
        failAll(signal.service, out);
      }
      break;
    }
    case TQtBleSignal::serviceError:
      if (known) serviceErrorRaised(signal.service, QLowEnergyService::ServiceError(signal.value), out);
      break;
    case TQtBleSignal::characteristicWritten:
      if (!known || !signal.charact) break;
      // The oldest write to this characteristic is taken as the one answered; with none open, the
      // success is still reported.
      if (auto e = oldest(signal.service, TRequest::write, signal.charact)) finish(*e, true, 0, {}, out);
      else out.push_back({TQtBleEvent::write, signal.charact, nullptr, bleStatusSuccess, {}});
      break;
    case TQtBleSignal::characteristicRead:
      if (!known || !signal.charact) break;
      if (auto e = oldest(signal.service, TRequest::read, signal.charact)) finish(*e, true, 0, signal.bytes, out);
      else out.push_back({TQtBleEvent::read, signal.charact, nullptr, bleStatusSuccess, signal.bytes});
      break;
    case TQtBleSignal::characteristicChanged:
      // Reported as a read event, but an open read stays queued, since a notification is not its
      // answer.
      if (known && signal.charact)
        out.push_back({TQtBleEvent::read, signal.charact, nullptr, bleStatusSuccess, signal.bytes});
      break;
    case TQtBleSignal::descriptorWritten:
      if (!known) break;
      // The signal is not matched by characteristic, so the service's oldest subscription is
      // completed: with requests 4 and 5 open, the first signal finishes 4 and the second 5.
      if (auto e = oldest(signal.service, TRequest::subscription, nullptr)) finish(*e, true, 0, {}, out);
      break;
    case TQtBleSignal::descriptorRead:
      if (known && signal.descriptor)
        out.push_back({TQtBleEvent::descriptorRead, nullptr, signal.descriptor, bleStatusSuccess, signal.bytes});
      break;
  }
  return out;
}
