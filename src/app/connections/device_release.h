#pragma once
// Releasing and deleting devices. A slot's remove button releases its
// device: the slot forgets it and the link ends, but the device stays known
// and can be chosen again; a user's click then asks (question 67) whether
// the device should also be deleted from the known devices. "Delete All
// Devices" (question 62) releases every slot and forgets every device and
// every rider's stored identifiers. The known-devices grid of the Extra tab
// (sgDevices) deletes one device; answers 65 and 66 search a Cycling Power
// meter for rider 1's or rider 2's power slot. Also the battery request
// and the help link of the FTP and maximum-heart-rate labels.
//
// Main thread only. A question 67 carries the device's kind and ID, and a
// grid row the device's kind and ID in its hidden column: both look the
// device up again when they run, never by a position that may have moved.

#include "app/connections/reconnect_core.h"
#include "ui/grid_model.h"

#include <QPointer>

#include <any>

#include <atomic>
#include <functional>
#include <memory>

class TAnswerRouter;
class TGridView;
class TRiderDisplayWorker;
class TRiderList;
class QWidget;

struct TDeviceReleaseHooks {
  // Question 67's object is a TKnownDevice.
  std::function<void(const QString& text, int yes, int no, std::any object)> showQuestion;
  std::function<void()> saveConnections;  // btConnectionsSaveClick
  // The rider's set-up and cloud icons after a power or trainer release.
  std::function<void(int rider)> riderDevicesChanged;
  // The found-devices combo lets go of every device.
  std::function<void()> emptySearchFounds;
  std::function<void(bool busy)> hourglass;
  std::function<void(const QString& url)> openUrl;
};

// A known device by its kind and ID.
struct TKnownDevice {
  TDeviceType type = TDeviceType::UNKNOWN;
  QString id;
};

class TDeviceRelease {
public:
  TDeviceRelease(TReconnectCore& core, TRiderList& riders, TDeviceReleaseHooks hooks);
  ~TDeviceRelease();
  TDeviceRelease(const TDeviceRelease&) = delete;
  TDeviceRelease& operator=(const TDeviceRelease&) = delete;

  // btConnectionsBPM1RemoveClick … btConnectionsTrainer2RemoveClick; byUser
  // false ("Delete All Devices") asks nothing. Power II goes with Power.
  void removeClick(int rider, TSlotKind kind, bool byUser);
  // Question 67's answers.
  void releaseOnly();
  void removeKnown(const TKnownDevice& device);

  // "Delete All Devices" asks first (62); its yes answer is clearAll.
  void btConnectionsClearAllClick();
  void clearAll();
  // Answers 65 (rider 1) and 66 (rider 2): Cycling Power meters only.
  void searchCyclingPowerOnly(int rider);

  // Forgets a known device: the slots that name it are emptied, every
  // rider's identifier of that kind that names it is cleared.
  void deleteDevice(const TKnownDevice& device);

  // ---- the known-devices grid ------------------------------------------------
  void displayDeviceGrid();
  void sgDevicesCellClick(int row, int column);
  void deleteDeviceOfGridRow(int row);
  std::atomic<bool> doDeleteDevice{false};
  int doDeleteDeviceRow = -1;
  TGridModel& grid() { return grid_; }
  // The grid's view on the Extra tab (null in tests without one).
  void setView(TGridView* view);

  void btConnectionsBatteryStatusXClick();
  // The FTP and maximum-heart-rate labels: the help page on measuring them.
  void lConnectionsFTP1Click();

  void registerAnswers(TAnswerRouter& router);
  // Row 55: a grid deletion.
  void registerRows(TRiderDisplayWorker& worker);

  static constexpr int kColumnDelete = 3, kColumnKey = 4;

private:
  // The columns as wide as their texts in the grid's font.
  void fitColumns();
  void emptyControls(int rider, TSlotKind kind);
  void askRemove(int rider, TSlotKind kind, const QString& remembered);

  TReconnectCore& core_;
  TRiderList& riders_;
  TDeviceReleaseHooks hooks_;
  TGridModel grid_;
  QPointer<TGridView> view_;
  QPointer<QObject> fonts_;
};
