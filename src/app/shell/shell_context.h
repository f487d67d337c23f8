#pragma once
// TShellContext owns what the main window owns for the whole run and every
// page stands on: configuration lists, riders, devices, the question queue,
// the tool timer's fields, the pending control updates and the start
// settings. The program's TAppContext (app/program/app_context.h) adds the
// pieces of the folders above the shell and is the composition root: main()
// builds it and hands each controller the few members it uses (constructor
// parameters or a small services struct of that controller), so controllers
// work and test without the rest. The initialisation routine
// (TStartupController), which fills most of it at start, gets the members it
// fills and calls as TStartupServices. Members arrive with the subsystems
// that define them.
//
// Still to come with their owners (the initialisation routine leaves a port
// in TStartupPorts or nothing for them): the play lists and known-media lists (media), the group-session
// state (group riding), the download list, program version and the cloud
// keys "LastCloudKey"/"LastAdminKey" (cloud), the workout list
// (library), the upload
// list (platforms), the app rater (settings). Values set at start for
// others: the training record's sample-combining interval (3000 ms) and its
// copy of the UTC offset for FIT files (training record), the Bluetooth
// layer's switch connections.ignoreSubscribeResult (devices).

#include "app/shell/deferred_actions.h"
#include "app/shell/question_panel.h"
#include "app/shell/shell_state.h"
#include "app/shell/start_settings.h"
#include "app/shell/startup_ports.h"
#include "app/shell/tls_library.h"
#include "app/shell/tool_timer.h"
#include "app/shell/update_label_list.h"
#include "devices/device_list.h"
#include "foundation/config_list.h"
#include "foundation/performance_info.h"
#include "model/rider/rider_list.h"

#include <functional>
#include <memory>

class TAntHrReceiver;
class TBleBackend;
class TBleClock;
class TMyCloudHelper;
class TTetheringAppProfile;
class TTetheringManager;

class TShellContext {
public:
  TShellContext();
  ~TShellContext();
  TShellContext(const TShellContext&) = delete;
  TShellContext& operator=(const TShellContext&) = delete;

  TShellStart start;
  TShellFolders folders;
  TShellFlags shell;

  // The configuration store: the start configuration after the window's
  // creation, the main configuration after the initialisation routine.
  TConfigList configList;
  // The settings section of the connections file.
  std::unique_ptr<TConfigList> connectionList;
  std::unique_ptr<TRiderList> riderList;
  std::unique_ptr<TPerformanceInfo> performanceInfo;
  // The known devices (device section of the connections file).
  TDeviceList deviceList;
  // The Bluetooth LE backend for the whole run: the adapter's, or simulated
  // devices when the program was started with "simulate".
  std::unique_ptr<TBleBackend> bleBackend;
  // The clock the Bluetooth LE layer times its events by; null: the
  // system's.
  TBleClock* bleClock = nullptr;
  // The ANT+ heart-rate receiver (the stick's, or a simulated monitor with
  // "simulate"); null: none.
  std::unique_ptr<TAntHrReceiver> antReceiver;
  // Pending control updates: any thread posts, the deferred-action worker
  // applies them on the main thread.
  TUpdateLabelList updateLabelList;
  TEnableCheckBoxList enableCheckBoxList;

  TRideStartSettings ride;
  TConnectionStartSettings connections;
  TStorageStartSettings storage;
  TCloudStartSettings cloud;
  TViewStartSettings view;

  // initSSL and the flag every TLS user checks.
  TTlsLibrary tls;

  // The tool timer's fields (enabling flags, periods, pending grid clicks,
  // countdowns); the timer itself runs in TShellToolTimer.
  TToolTimerState toolTimer;
  // Posted questions and information, the question queue, the panel on
  // display and the answer rows of every follow-up code.
  TQuestionPanel questions;
  // Button presses posted from any thread (actions 1 to 3 answer the
  // question on display).
  TDeferredActions deferredActions;

  // The mail server and mailboxes of the start configuration, registered
  // with the mail sender at the first activation.
  TMailSettings mailSettings;

  // The remote link's tethering manager "FMXManager" (text
  // "Spindora_TetheringManager", network adapter only, disabled until the
  // start-up applies the stored "RemoteOn").
  std::unique_ptr<TTetheringManager> fmxManager;
  // Its application profile "FMXAppProfile", made by the start-up while
  // "Allow Remote Control" is ticked; goes before the manager.
  std::unique_ptr<TTetheringAppProfile> fmxAppProfile;
  // Sets the profile's events when it is made (the remote link's wiring).
  std::function<void(TTetheringAppProfile&)> prepareAppProfile;

  TStartupPorts ports;

  // The cloud helper (four data-store components on one client thread),
  // made at the window's creation; its answers come on the main thread.
  std::unique_ptr<TMyCloudHelper> myCloudHelper;
};
