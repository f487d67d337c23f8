#pragma once
// The program's wiring of the trainer set-up and the device removal: every
// connected trainer takes its known device's emulation and virtual-gear
// settings; the sensor selector lies over the background rectangle behind
// the slots' "Search New"; at the first activation the set-up page
// (pConnectionsSetup) opens from the riders' set-up icons, the slots'
// remove buttons, "Delete All Devices", "Battery State" and the Extra tab's
// known-devices grid (sgDevices) work on the slot table, with the answers
// 62, 65, 66 and 67 and the worker's row 55.
//
// Main thread, except the trainer's set-up, which runs on the connection
// thread and ticks "Allow Remote Control" through the main thread.

#include "app/connections/connections_setup_page.h"
#include "app/connections/device_release.h"
#include "app/connections/sensor_selector.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TAppContext;
class TConnectionsPageWiring;
class TMainLayout;
class TPageController;
class TShellServices;
class TShellToolTimer;
class TSpindoraF;

struct TDeviceSetupWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TShellToolTimer& toolTimer;
  TConnectionsPageWiring& connectionsPage;
  TShellServices* services = nullptr;  // the busy cursor; may be null
  // A web page in the desktop browser (web addresses only); empty: none opens.
  std::function<void(const QString& url)> openWebPage;
};

class TDeviceSetupWiring {
public:
  explicit TDeviceSetupWiring(TDeviceSetupWiringParts parts);
  ~TDeviceSetupWiring();

  // After the Rider tab's first activation built its page.
  void firstActivation();
  // The window closes: an open set-up page stores like Back.
  void leaveSetupPage();

  TConnectionsSetupPage* setupPage() { return setup_.get(); }
  TDeviceRelease* release() { return release_.get(); }
  TfSensorSelector* selector() { return selector_.get(); }

private:
  void allowRemoteControl();
  void applyTrainerSettings(int rider);
  void buildPageButtons(QWidget* page);
  void buildDeviceGrid();

  TDeviceSetupWiringParts parts_;
  QWidget* background_ = nullptr;
  std::unique_ptr<TfSensorSelector> selector_;
  std::unique_ptr<TConnectionsSetupPage> setup_;
  std::unique_ptr<TDeviceRelease> release_;
};
