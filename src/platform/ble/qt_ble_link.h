#pragma once
// The Qt backend's reading of what QtBluetooth reports about one device,
// kept apart from the Qt objects: the backend's signal handlers turn every
// signal of the device's controller and service objects into a plain
// TQtBleSignal, and TQtBleLink keeps the link's state and the requests in
// flight and says what the listener hears. So the whole mapping (each state
// and error to an event and its status) runs without an adapter.
//
// QtBluetooth's rules it follows: a service object that lost its link turns
// InvalidService and never becomes valid again; a request on it (or on a
// service not discovered yet) fails with OperationError, raised inside the
// very call; a refused write raises CharacteristicWriteError, a refused
// subscription DescriptorWriteError; the errors carry no characteristic, so
// they belong to the request whose call raised them, else to the service's
// oldest request of that kind. When the link ends, every request in flight
// has failed.
//
// Not thread-safe: the device guards it and changes it only on the
// Bluetooth thread.

#include "platform/ble/ble_backend.h"

#include <QLowEnergyController>
#include <QLowEnergyService>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

// One signal of a device's controller or of one of its service objects.
struct TQtBleSignal {
  enum TKind {
    controllerState,        // value: QLowEnergyController::ControllerState
    controllerError,        // value: QLowEnergyController::Error
    serviceState,           // value: QLowEnergyService::ServiceState
    serviceError,           // value: QLowEnergyService::ServiceError
    characteristicWritten,  // a write with response done
    characteristicRead,     // the answer to a read
    characteristicChanged,  // a notification or indication
    descriptorWritten,      // a subscription switched
    descriptorRead,
  };
  TKind kind = controllerState;
  int value = 0;
  int service = -1;  // the service object's key (service signals)
  // Ours for the Qt object the signal names; null when our table has none.
  TBleCharacteristic* charact = nullptr;
  TBleDescriptor* descriptor = nullptr;
  QByteArray bytes;

  static TQtBleSignal state(QLowEnergyController::ControllerState s) { return make(controllerState, int(s), -1); }
  static TQtBleSignal error(QLowEnergyController::Error e) { return make(controllerError, int(e), -1); }
  static TQtBleSignal state(int service, QLowEnergyService::ServiceState s) {
    return make(serviceState, int(s), service);
  }
  static TQtBleSignal error(int service, QLowEnergyService::ServiceError e) {
    return make(serviceError, int(e), service);
  }
  static TQtBleSignal of(TKind kind, int service, TBleCharacteristic* charact, const QByteArray& bytes = {}) {
    TQtBleSignal s = make(kind, 0, service);
    s.charact = charact;
    s.bytes = bytes;
    return s;
  }

private:
  static TQtBleSignal make(TKind kind, int value, int service) {
    TQtBleSignal s;
    s.kind = kind;
    s.value = value;
    s.service = service;
    return s;
  }
};

// What the listener hears, in the order it happened.
struct TQtBleEvent {
  enum TKind { read, write, descriptorRead, disconnected };
  TKind kind = read;
  TBleCharacteristic* charact = nullptr;
  TBleDescriptor* descriptor = nullptr;
  int status = bleStatusSuccess;
  QByteArray value;
  bool operator==(const TQtBleEvent&) const = default;
};

class TQtBleLink {
public:
  enum class TRequest { subscription, write, writeNoResponse, read };
  enum class TResult { pending, done, failed };

  // ---- what the backend does (on the Bluetooth thread, before the Qt call)
  // A connect starts: a controller error from now on means it failed.
  void startConnect();
  // The program closes the link: its end is no drop.
  void closeRequested();
  // A service discovery starts on the link.
  void startDiscovery();
  // A discovery's new service objects: the old keys are dead from now on
  // (their signals are ignored); each new one waits for its details.
  void newServiceTable();
  int addService();
  // A request of a service object; until endRequest an error that service
  // raises is the request's own. Returns the request's id.
  int beginRequest(int service, TRequest kind, TBleCharacteristic* charact);
  // The Qt call has returned; false when the request failed inside it.
  bool endRequest();
  // A subscription's result; a finished one is forgotten once taken.
  TResult result(int request) const;
  TResult takeResult(int request);

  // ---- what QtBluetooth reports
  std::vector<TQtBleEvent> apply(const TQtBleSignal& signal);

  // ---- the link's state
  bool linkUp() const { return up_; }  // also while it closes
  bool closing() const { return closing_; }
  // Counts the links made; a table is of the link it was discovered on.
  int linkId() const { return linkId_; }
  // A controller error or the link's end since the last start.
  bool failed() const { return failed_; }
  bool discoveryDone() const { return discoveryDone_; }
  int detailsPending() const { return int(detailsPending_.size()); }
  bool serviceValid(int service) const { return services_.count(service) && !invalid_.count(service); }

private:
  struct TEntry {
    int id;
    int service;
    TRequest kind;
    TBleCharacteristic* charact;
  };
  void controllerStateChanged(QLowEnergyController::ControllerState state, std::vector<TQtBleEvent>& out);
  void serviceErrorRaised(int service, QLowEnergyService::ServiceError error, std::vector<TQtBleEvent>& out);
  // The request the error of service belongs to: the one in its call, else
  // the service's oldest of kind.
  std::optional<TEntry> culprit(int service, TRequest kind) const;
  // The service's oldest request of kind for charact (any charact when null).
  std::optional<TEntry> oldest(int service, TRequest kind, TBleCharacteristic* charact) const;
  void finish(const TEntry& entry, bool ok, int status, const QByteArray& value, std::vector<TQtBleEvent>& out);
  void failAll(std::optional<int> service, std::vector<TQtBleEvent>& out);

  bool up_ = false;
  bool closing_ = false;
  bool closeRequested_ = false;
  bool failed_ = false;
  bool discoveryDone_ = false;
  int linkId_ = 0;
  int nextService_ = 0;
  int nextRequest_ = 0;
  std::set<int> services_;
  std::set<int> invalid_;
  std::set<int> detailsPending_;
  std::deque<TEntry> pending_;       // in the order they were made
  std::optional<TEntry> inCall_;     // the request whose Qt call runs
  bool inCallFailed_ = false;
  std::map<int, TResult> subscriptionResults_;
};
