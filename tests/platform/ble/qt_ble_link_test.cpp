// The Qt backend's reading of QtBluetooth's signals, without an adapter:
// each controller and service state and error, raised with requests in
// flight, against what the listener hears (event and status), whether a
// subscription counts as failed, and the link's state afterwards.

#include "platform/ble/qt_ble_link.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

using C = QLowEnergyController;
using S = QLowEnergyService;
using TRequest = TQtBleLink::TRequest;
using TResult = TQtBleLink::TResult;

// The listener's events as short texts: "write 2AD9 3", "read 2A19 0 5C",
// "descriptor 2902 0", "disconnected".
QStringList texts(const std::vector<TQtBleEvent>& events) {
  auto shortName = [](const QUuid& u) { return bleBracedUuid(u).mid(5, 4); };
  QStringList r;
  for (const TQtBleEvent& e : events) {
    switch (e.kind) {
      case TQtBleEvent::read:
        r << "read " + shortName(e.charact->uuid()) + " " + QString::number(e.status) +
                 (e.value.isEmpty() ? QString() : " " + QString::fromLatin1(e.value.toHex().toUpper()));
        break;
      case TQtBleEvent::write: r << "write " + shortName(e.charact->uuid()) + " " + QString::number(e.status); break;
      case TQtBleEvent::descriptorRead:
        r << "descriptor " + shortName(e.descriptor->uuid()) + " " + QString::number(e.status);
        break;
      case TQtBleEvent::disconnected: r << "disconnected"; break;
    }
  }
  return r;
}

// A link that is up and discovered, with one service whose details are
// known, and its characteristics.
struct TLinkRig {
  TQtBleLink link;
  TBleCharacteristic controlPoint{bleShortUuid(0x2AD9), {}, bpWrite | bpIndicate};
  TBleCharacteristic target{bleShortUuid(0x2AD8), {}, bpWrite | bpWriteNoResponse};
  TBleCharacteristic battery{bleShortUuid(0x2A19), {}, bpRead | bpNotify};
  TBleCharacteristic bikeData{bleShortUuid(0x2AD2), {}, bpNotify};
  TBleDescriptor config{bleShortUuid(0x2902), {}};
  int service = -1;

  TLinkRig() {
    link.startConnect();
    link.apply(TQtBleSignal::state(C::ConnectingState));
    link.apply(TQtBleSignal::state(C::ConnectedState));
    link.startDiscovery();
    link.apply(TQtBleSignal::state(C::DiscoveringState));
    link.apply(TQtBleSignal::state(C::DiscoveredState));
    link.newServiceTable();
    service = link.addService();
    link.apply(TQtBleSignal::state(service, S::RemoteServiceDiscovered));
  }
  // A request whose Qt call returned without an error.
  int made(TRequest kind, TBleCharacteristic* charact) {
    const int id = link.beginRequest(service, kind, charact);
    EXPECT_TRUE(link.endRequest());
    return id;
  }
  // In flight: a write of the control point, a write of the target, a read
  // of the battery level and a subscription, in this order.
  int inFlight() {
    made(TRequest::write, &controlPoint);
    made(TRequest::write, &target);
    made(TRequest::read, &battery);
    return made(TRequest::subscription, &bikeData);
  }
};

TEST(QtBleLink, AConnectAndADiscoveryBringTheLinkUp) {
  TLinkRig rig;
  EXPECT_TRUE(rig.link.linkUp());
  EXPECT_EQ(rig.link.linkId(), 1);
  EXPECT_FALSE(rig.link.failed());
  EXPECT_TRUE(rig.link.discoveryDone());
  EXPECT_EQ(rig.link.detailsPending(), 0);
  EXPECT_TRUE(rig.link.serviceValid(rig.service));
}

TEST(QtBleLink, ControllerStatesWithRequestsInFlight) {
  const QStringList allFailed = {"write 2AD9 14", "write 2AD8 14", "read 2A19 14"};
  struct Row {
    C::ControllerState state;
    bool closeAsked;
    QStringList events;
    bool up, closing, subscriptionFailed;
  };
  const std::vector<Row> rows = {
      {C::UnconnectedState, false, allFailed + QStringList{"disconnected"}, false, false, true},
      // A close the program asked for is no drop.
      {C::UnconnectedState, true, allFailed, false, false, true},
      {C::ConnectingState, false, {}, true, false, false},
      {C::ConnectedState, false, {}, true, false, false},
      {C::DiscoveringState, false, {}, true, false, false},
      {C::DiscoveredState, false, {}, true, false, false},
      {C::ClosingState, true, {}, true, true, false},
      {C::AdvertisingState, false, {}, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QVariant::fromValue(row.state).toString().toStdString() + (row.closeAsked ? " asked" : ""));
    TLinkRig rig;
    const int subscription = rig.inFlight();
    if (row.closeAsked) rig.link.closeRequested();
    EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::state(row.state))), row.events);
    EXPECT_EQ(rig.link.linkUp(), row.up);
    EXPECT_EQ(rig.link.closing(), row.closing);
    EXPECT_EQ(rig.link.result(subscription), row.subscriptionFailed ? TResult::failed : TResult::pending);
    // A service object of a lost link is invalid for good.
    EXPECT_EQ(rig.link.serviceValid(rig.service), row.up);
    EXPECT_EQ(rig.link.linkId(), 1) << "no new link";
  }
}

TEST(QtBleLink, ControllerErrorsEndAConnectInProgress) {
  struct Row {
    C::Error error;
    bool fails;
  };
  const std::vector<Row> rows = {
      {C::NoError, false},
      {C::UnknownError, true},
      {C::UnknownRemoteDeviceError, true},
      {C::NetworkError, true},
      {C::InvalidBluetoothAdapterError, true},
      {C::ConnectionError, true},
      {C::AdvertisingError, false},  // the peripheral role's
      {C::RemoteHostClosedError, true},
      {C::AuthorizationError, true},
      {C::MissingPermissionsError, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QVariant::fromValue(row.error).toString().toStdString());
    TQtBleLink link;
    link.startConnect();
    link.apply(TQtBleSignal::state(C::ConnectingState));
    EXPECT_TRUE(link.apply(TQtBleSignal::error(row.error)).empty());
    EXPECT_EQ(link.failed(), row.fails);
    EXPECT_FALSE(link.linkUp());
  }
  // A connect that never came up ends with the unconnected state too.
  TQtBleLink link;
  link.startConnect();
  link.apply(TQtBleSignal::state(C::ConnectingState));
  EXPECT_TRUE(link.apply(TQtBleSignal::state(C::UnconnectedState)).empty()) << "no link was lost";
  EXPECT_TRUE(link.failed());
}

TEST(QtBleLink, ServiceStatesWithRequestsInFlight) {
  struct Row {
    S::ServiceState state;
    QStringList events;
    bool valid, subscriptionFailed;
  };
  const std::vector<Row> rows = {
      {S::InvalidService, {"write 2AD9 14", "write 2AD8 14", "read 2A19 14"}, false, true},
      {S::RemoteService, {}, true, false},
      {S::RemoteServiceDiscovering, {}, true, false},
      {S::RemoteServiceDiscovered, {}, true, false},
      {S::LocalService, {}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QVariant::fromValue(row.state).toString().toStdString());
    TLinkRig rig;
    const int subscription = rig.inFlight();
    EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::state(rig.service, row.state))), row.events);
    EXPECT_EQ(rig.link.serviceValid(rig.service), row.valid);
    EXPECT_EQ(rig.link.result(subscription), row.subscriptionFailed ? TResult::failed : TResult::pending);
    EXPECT_TRUE(rig.link.linkUp()) << "a service alone does not end the link";
  }
}

// An error raised after the calls returned: QtBluetooth names no
// characteristic, so it falls on the service's oldest request of its kind,
// or on all of them when the service cannot go on.
TEST(QtBleLink, ServiceErrorsRaisedLater) {
  struct Row {
    S::ServiceError error;
    QStringList events;
    bool subscriptionFailed;
  };
  const QStringList all = {"write 2AD9 14", "write 2AD8 14", "read 2A19 14"};
  const std::vector<Row> rows = {
      {S::NoError, {}, false},
      {S::OperationError, all, true},
      {S::CharacteristicWriteError, {"write 2AD9 3"}, false},
      {S::DescriptorWriteError, {}, true},
      {S::UnknownError, all, true},
      {S::CharacteristicReadError, {"read 2A19 2"}, false},
      {S::DescriptorReadError, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QVariant::fromValue(row.error).toString().toStdString());
    TLinkRig rig;
    const int subscription = rig.inFlight();
    EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::error(rig.service, row.error))), row.events);
    EXPECT_EQ(rig.link.result(subscription), row.subscriptionFailed ? TResult::failed : TResult::pending);
  }
}

// An error raised inside a request's own call (QtBluetooth does so for a
// service that is invalid or not discovered) is that request's at once,
// whatever else is in flight: a subscription on the service object of a
// dropped link fails without waiting for a time-out.
TEST(QtBleLink, ServiceErrorsRaisedInsideTheCall) {
  struct Row {
    const char* name;
    TRequest kind;
    S::ServiceError error;
    QStringList events;
    bool handed;
  };
  const std::vector<Row> rows = {
      {"write on an invalid service", TRequest::write, S::OperationError, {"write 2AD8 14"}, false},
      {"write refused", TRequest::write, S::CharacteristicWriteError, {"write 2AD8 3"}, false},
      {"write without response", TRequest::writeNoResponse, S::OperationError, {}, false},
      {"read on an invalid service", TRequest::read, S::OperationError, {"read 2AD8 14"}, false},
      {"subscription on an invalid service", TRequest::subscription, S::OperationError, {}, false},
      {"subscription refused", TRequest::subscription, S::DescriptorWriteError, {}, false},
      {"a read error during a write", TRequest::write, S::CharacteristicReadError, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLinkRig rig;
    rig.made(TRequest::write, &rig.controlPoint);  // in flight before, untouched
    const int id = rig.link.beginRequest(rig.service, row.kind, &rig.target);
    EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::error(rig.service, row.error))), row.events);
    EXPECT_EQ(rig.link.endRequest(), row.handed);
    if (row.kind == TRequest::subscription) {
      EXPECT_EQ(rig.link.takeResult(id), TResult::failed);
    }
    // The earlier write still waits for its answer.
    EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::of(TQtBleSignal::characteristicWritten, rig.service,
                                                    &rig.controlPoint))),
              QStringList{"write 2AD9 0"});
  }
}

TEST(QtBleLink, AnswersAndNotifications) {
  TLinkRig rig;
  const int subscription = rig.inFlight();
  struct Row {
    TQtBleSignal signal;
    QStringList events;
  };
  TQtBleSignal descriptor = TQtBleSignal::of(TQtBleSignal::descriptorRead, rig.service, nullptr, QByteArray("\x01"));
  descriptor.descriptor = &rig.config;
  const std::vector<Row> rows = {
      // The second write is answered first: each answer finds its request.
      {TQtBleSignal::of(TQtBleSignal::characteristicWritten, rig.service, &rig.target), {"write 2AD8 0"}},
      {TQtBleSignal::of(TQtBleSignal::characteristicWritten, rig.service, &rig.controlPoint), {"write 2AD9 0"}},
      {TQtBleSignal::of(TQtBleSignal::characteristicRead, rig.service, &rig.battery, QByteArray("\x5C")), {"read 2A19 0 5C"}},
      {TQtBleSignal::of(TQtBleSignal::characteristicChanged, rig.service, &rig.bikeData, QByteArray("\x44\x02")),
       {"read 2AD2 0 4402"}},
      {TQtBleSignal::of(TQtBleSignal::descriptorWritten, rig.service, nullptr), {}},
      {descriptor, {"descriptor 2902 0"}},
      // A characteristic our table does not hold is nobody's news.
      {TQtBleSignal::of(TQtBleSignal::characteristicChanged, rig.service, nullptr, QByteArray("\x01")), {}},
      // Nor a signal of a service object of an earlier table.
      {TQtBleSignal::of(TQtBleSignal::characteristicChanged, rig.service + 1, &rig.bikeData, QByteArray("\x01")), {}},
  };
  for (const Row& row : rows) EXPECT_EQ(texts(rig.link.apply(row.signal)), row.events);
  EXPECT_EQ(rig.link.takeResult(subscription), TResult::done);
  EXPECT_EQ(rig.link.takeResult(subscription), TResult::failed) << "forgotten once taken";
  // Nothing is left in flight for the link's end to fail.
  EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::state(C::UnconnectedState))), QStringList{"disconnected"});
}

// A dropped link comes back: a new link, whose discovery makes new service
// objects; the old objects' late signals are ignored, their requests failed.
TEST(QtBleLink, ANewLinkAfterADropStartsANewTable) {
  TLinkRig rig;
  rig.made(TRequest::write, &rig.controlPoint);
  const int old = rig.service;
  EXPECT_EQ(texts(rig.link.apply(TQtBleSignal::state(C::UnconnectedState))),
            (QStringList{"write 2AD9 14", "disconnected"}));
  EXPECT_TRUE(rig.link.failed());
  rig.link.startConnect();
  rig.link.apply(TQtBleSignal::state(C::ConnectedState));
  EXPECT_EQ(rig.link.linkId(), 2);
  EXPECT_FALSE(rig.link.serviceValid(old)) << "still the old link's";
  rig.link.startDiscovery();
  EXPECT_FALSE(rig.link.discoveryDone());
  rig.link.apply(TQtBleSignal::state(C::DiscoveredState));
  rig.link.newServiceTable();
  const int fresh = rig.link.addService();
  EXPECT_EQ(rig.link.detailsPending(), 1);
  EXPECT_TRUE(rig.link.apply(TQtBleSignal::state(old, S::InvalidService)).empty());
  EXPECT_EQ(rig.link.detailsPending(), 1) << "the old object's state is not the new one's";
  rig.link.apply(TQtBleSignal::state(fresh, S::RemoteServiceDiscovered));
  EXPECT_EQ(rig.link.detailsPending(), 0);
  EXPECT_TRUE(rig.link.serviceValid(fresh));
  // A service whose details cannot be discovered ends its wait too.
  rig.link.newServiceTable();
  const int broken = rig.link.addService();
  rig.link.apply(TQtBleSignal::error(broken, S::OperationError));
  EXPECT_EQ(rig.link.detailsPending(), 0);
}

}  // namespace
