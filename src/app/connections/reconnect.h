#pragma once
// Turning the slots' remembered devices back into live connections.
// "Reconnect All" searches at once for every ticked slot that names a
// device and holds no device object: it fills the reconnect list with their
// identifiers, the service list with the services to discover (each once,
// in the order added) and the search counters, and starts the first
// discovery; the discovery periods (TDiscoveryPeriods) go through the
// others and the connection thread hooks each found device into its slot.
// The same run starts unattended as the pre-search at the first
// activation; each slot's own button reconnects or searches one slot. This
// class also keeps the states and texts of the slots' reconnect and remove
// buttons and ends a connect run (finishConnectionsReconnect).
//
// Main thread, except handOverDone (the connection thread), which hands the
// end of a run to the main thread and waits for it.

#include "app/connections/reconnect_core.h"

#include <QStringList>

#include <atomic>
#include <optional>

class TRiderDisplayWorker;

class TReconnect {
public:
  // The sender of the pre-search: the window itself.
  static inline const QString kWindow = QStringLiteral("SpindoraF");
  static inline const QString kStop = QStringLiteral("btStop");

  explicit TReconnect(TReconnectCore& core);

  // Reconnect All, its stop, and the pre-search (sender kWindow).
  void btConnectionsReconnectAllClick(const TControlId& sender);
  // A slot's reconnect button (sender) by its tag: "Reconnect" reconnects
  // the remembered device, "Search New" searches a new one, a stop tag stops.
  void btConnectionsBPM1ReconnectClick(const TControlId& sender);

  // Worker row 6: starts the pre-search when ticked slots wait for a device.
  void checkStartPreBLESearch();
  void stopPreBLESearch();
  void restartPreBLESearch(const QString& reason);
  void stopReconnectAll();
  // A power meter with both power services, checked, without balance or
  // cadence in its Cycling Power data is read over the fitness machine.
  void checkOverwriteWithFTMS(const QString& comboText, const QString& labelText);

  // The buttons after any change of the slots.
  void enableReconnectRemoveButtons();
  void setSlotButtons(int rider, TSlotKind kind, bool enable);
  // Disables Search New, its choice, the slot reconnect buttons, battery and
  // clear buttons, hides "Reconnect Some"; withReconnectAll: that one too.
  void disableSearchButtons(bool withReconnectAll);

  // A heart-rate label whose known belt reads over the fitness machine.
  bool heartRateOverFtms(const QString& label) const;

  // The end of a connect run (main thread).
  void finishConnectionsReconnect(const QString& caption);
  // The slots whose device did not finish its set-up, "name (KIND)" joined
  // by ", "; reported as an error information (number 1) with the devices'
  // hints unless cancelled, closing or racing (then the reconnect panel);
  // a treadmill that can only be read asks to tick its reading line.
  QString reportUnfinishedDevices();

  // Disconnects and frees the devices of the slot whose name label is label
  // (lConnectionsPower1 covers both power slots; empty: every slot).
  void disconnectDevices(const QString& label);
  // Frees the devices of slots whose boxes are not ticked.
  void disconnectUncheckedDevices();

  // The connection thread offered a reconnected device to the slots: wait
  // for more or end the run.
  void handOverDone();

  // The busy dots of a button text (" .", " ..", " ...", then none).
  void animateButtonDots(const TControlId& button, const QString& text);

  // Rows 6 (start request), 38 (a pre-search that found everything stops,
  // else the dots), 42 (a pre-search stops after 60 s) and 43 (a Wahoo
  // trainer search that took a wrong device starts again).
  void registerRows(TRiderDisplayWorker& worker);

  // Row 6's request: set at the first activation.
  std::atomic<bool> doCheckStartPreBLESearch{false};
  std::atomic<bool> doResizeConnectionsProgressBar{false};
  // The connection hint (question 113) was shown in this run.
  bool hideConnectionInfoThisRun = false;
  // The sensor selector's choice before a heart-rate search (10 Bluetooth,
  // 11 ANT+).
  std::atomic<int> modalResultGiven{0};
  // The rider's sport index (0 MTB … 7 run); empty: 1.
  std::function<int(int rider)> sportIndex;
  // A rider is shown in the panel; empty: both.
  std::function<bool(int rider)> riderExists;

  static constexpr qint64 kPreSearchMs = 60000;

  // The slot whose reconnect button this is.
  std::optional<TSlotRef> slotOfButton(const TControlId& button) const;

private:
  struct TUnfinished;
  TUnfinished unfinishedDevices();
  struct TCollect;
  void collect(TCollect& c, int rider, TSlotKind kind);
  void collectBpm(TCollect& c, int rider);
  void addService(TCollect& c, const QUuid& service, std::atomic<int>& counter, const QString& log);
  void trainerService(int rider, const QString& identifier, bool reconnectAll,
                      QUuid& service, std::atomic<int>*& counter, QString& log) const;
  void cadenceService(const QString& identifier, QUuid& service, std::atomic<int>*& counter,
                      QString& log) const;
  void startDiscovery(const QUuid& first);
  void reconnectButtonsTexts(const QString& count);
  void oneSlotHint(const TControlId& sender);
  void searchNewForSlot(int rider, TSlotKind kind, const TControlId& sender);
  void startOneSlot(int rider, TSlotKind kind, const TControlId& sender);
  void startAnt(int rider, const QString& label, const QString& logNumber);
  void postHint113();
  void setProgressZero();
  bool enableBluetooth();

  TReconnectCore& c_;
};
