#pragma once
// Saving the connections (btConnectionsSaveClick): the Rider tab is copied
// into the two shown riders and the known devices, the page's settings into
// the connection configuration list, and the file "Spindora.spcc" is written
// (a ".bak" of the old one first, then replaced whole, readable by the user
// only). The changed marker (enableConnectionsSave) and the Save button's
// state belong here too.
//
// Threads: saves come from the main thread (buttons, answers, tab change),
// the connection thread (a device was connected) and the Bluetooth service
// thread (a maker was learnt). One save runs at a time behind a mutex; a
// save that has to wait logs "Wait for other save connections". The save
// works on the caller's thread; it reads the slots through the pending lists
// (getCurrentText, getCurrentState) and the profile edits from
// TConnectionsPageValues, changes the riders under TRiderLock, and hands
// every control effect to the main thread.

#include "app/connections/connections_cloud.h"
#include "app/connections/connections_page_values.h"
#include "app/shell/update_label_list.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

class TConfigList;
class TDeviceList;
class TManufacturerList;
class TRider;
class TRiderList;

struct TConnectionsSaveParts {
  TConfigList& connections;  // the settings section of the file
  TRiderList& riders;
  TDeviceList& deviceList;
  const TManufacturerList& makers;
  TUpdateLabelList& labels;
  TEnableCheckBoxList& checkBoxes;
  TConnectionsPageValues& page;
  IConnectionsCloud& cloud;
};

// The save's neighbours. Every hook may stay empty. Hooks marked "main
// thread" are only ever run there (handed over with post).
struct TConnectionsSaveHooks {
  std::function<QString()> fileName;      // the data root + "Spindora.spcc"
  std::function<bool()> metricSystem;     // empty: metric
  std::function<bool()> storeTokens;      // "Store platform token" ticked
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showError;
  // Hands a control effect to the main thread (empty: TMainThread::queue).
  std::function<void(std::function<void()>)> post;
  std::function<void(bool enabled)> setSaveEnabled;  // main thread
  std::function<void(int panel)> redisplayRider;     // main thread
  std::function<void()> setBPMTabTitles;             // main thread
  // The riders on disk as the page shows them: the ride screen may have to
  // show or hide a rider whose devices changed (main thread).
  std::function<void()> ridersSaved;
  // A saved rider's name (empty: none given) for his ride display, which
  // named him before the name was typed (main thread).
  std::function<void(int panel, const QString& name)> showRiderName;
  // The Rider tab is in view, and which panels show (for the cloud marks).
  std::function<bool()> pageInView;
  std::function<bool(int panel)> panelVisible;
};

class TConnectionsSave {
public:
  TConnectionsSave(TConnectionsSaveParts parts, TConnectionsSaveHooks hooks);

  // Any thread. sender: the control that asked ("iTrainingsUpload" leaves
  // the start page's greeting alone); empty from code.
  void btConnectionsSaveClick(const TControlId& sender = {});
  // Any thread: marks the page changed (nothing before the first activation
  // has finished), marks the riders for the cloud, empties the status line
  // when it still says "Saved connections.", and lets the Save button follow.
  void enableConnectionsSave();
  // The page was changed since the last good save (the Save button follows).
  bool changed() const { return changed_; }
  // Set once the window's first activation is complete.
  std::atomic<bool> finishedFormActivated{false};
  // The start page's greeting is to be built again (the worker reads it).
  std::atomic<bool> doDisplayRiderHello{false};

  static constexpr const char* kStatusLabel = "lConnectionsStatus";
  static QString savedText();

private:
  void copyPanel(int panel, TRider& rider, const TRiderPanelValues& values);
  void copyDevices(int panel);
  void copyDetails(int panel, TRider& rider, const TRiderPanelValues& values);
  void askForWeightAndHeight(int panel, TRider& rider);
  // Puts the riders' ids and ticks into the configuration list.
  void storeRiderKeys();
  bool write();
  void post(std::function<void()> effect);
  void followSaveButton();

  TConnectionsSaveParts parts_;
  TConnectionsSaveHooks hooks_;
  std::mutex saveMutex_;
  std::atomic<bool> changed_{false};
  // The weight and height hint was posted for that panel in this run.
  std::array<std::atomic<bool>, 2> weightHeightShown_{};
};
