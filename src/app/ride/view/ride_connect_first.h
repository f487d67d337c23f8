#pragma once
// The device connections' start that waits for the connect run, on the
// running ride: the start check asks the connections for missing devices,
// a waiting start holds Play back, and the end of the run starts the ride
// through btPlayClickInner; the ride's startAfterReconnectAll is the field
// both sides move. Main thread only.

class TConnectionsController;
class TRideProgram;

// Hooks the connections' connect-first steps to ride; forgets them again
// when the returned object goes.
class TRideConnectFirst {
public:
  TRideConnectFirst(TConnectionsController& connections, TRideProgram& ride);
  ~TRideConnectFirst();
  TRideConnectFirst(const TRideConnectFirst&) = delete;
  TRideConnectFirst& operator=(const TRideConnectFirst&) = delete;

private:
  TConnectionsController& connections_;
};
