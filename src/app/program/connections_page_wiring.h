#pragma once
// The Rider tab as the program wires it: the save of the connections (which
// every subsystem that changes riders or devices calls), the page with its
// rider panels and choices, the profile edits and the profiles grid of the
// Extra tab, their answers and the worker's row 54. They are made at the
// first activation, once the riders and the connections file are read.
// Main thread, except the save, which any thread may run.

#include "app/connections/cloud_connections.h"
#include "app/connections/connections_page.h"
#include "app/connections/connections_page_values.h"
#include "app/connections/connections_save.h"
#include "app/connections/rider_profiles.h"
#include "app/program/connections_layout_wiring.h"
#include "app/shell/form_texts.h"
#include "app/shell/page_ports.h"

#include <QString>

#include <QObject>

#include <atomic>
#include <memory>

class TAppContext;
class TMainLayout;
class TPageController;
class TRideValuesWiring;
class TShellPagePorts;
class TShellToolTimer;
class TTabSwitch;
class QWidget;

struct TConnectionsPageWiringParts {
  TAppContext& context;
  QWidget& window;
  TMainLayout& layout;
  TShellToolTimer& toolTimer;
  TPageController& pages;
  TTabSwitch& tabSwitch;
  TRideValuesWiring& rideValues;
  TShellPagePorts& pagePorts;
  TFormTexts& formTexts;
};

// The texts of the Rider and Extra tabs' controls in the current language.
std::vector<TFormTexts::TRow> connectionsPageRows();

class TConnectionsPageWiring : public IPagePorts {
public:
  explicit TConnectionsPageWiring(TConnectionsPageWiringParts parts);
  ~TConnectionsPageWiring() override;

  // Builds the page and shows the riders of the connections file.
  void firstActivation();
  // Any thread: btConnectionsSaveClick; before the first activation nothing
  // is saved (the page is not read yet).
  void saveConnections(const QString& sender);

  TConnectionsSave* save() { return save_.get(); }
  TConnectionsPage* page() { return page_.get(); }
  TRiderProfiles* profiles() { return profiles_.get(); }
  TCloudConnections& cloud() { return cloud_; }
  // "Store platform token" ticked or unticked: the next save follows it.
  void setStoreTokens(bool on) { storeTokens_ = on; }
  // The cloud button of a rider panel (0 or 1); filled by the cloud rows' wiring.
  std::function<void(int panel)> showProfileSync;

  // ---- IPagePorts: the rider page -------------------------------------------------------
  bool connectionsInfoVisible() const override;
  int riderCount() const override;
  void displayConnectionsMore(int rider) override;
  void inputFirstUserProfile() override;
  void commitRiderEdit(const QString& handler) override;
  bool connectionsSaveEnabled() const override;
  void saveConnections() override { saveConnections(QString()); }
  void createFirstRider() override;
  bool layoutPageIfNeeded(const QString& panel) override;
  // The Rider tab's layout (made with the page).
  TConnectionsLayoutWiring* layout() { return layout_.get(); }
  void closeRiderPanels() override {
    // The chooser's ticks first: the tab's save that follows stores them.
    if (closePlatformChooserHook) closePlatformChooserHook();
    if (closeRiderPanelsHook) closeRiderPanelsHook();
  }
  // The device set-up panel stores and closes (leaving the tab).
  std::function<void()> closeRiderPanelsHook;
  // An open platform chooser applies its ticks and closes (leaving the tab).
  std::function<void()> closePlatformChooserHook;
  // After a save: the Watt/BPM tabs' titles (the performance window's).
  std::function<void()> setBPMTabTitlesHook;

private:
  void build();
  TConnectionsSaveHooks saveHooks();
  TConnectionsPageHooks pageHooks();
  // The rider's name over his values ("User N" without one).
  void showRiderName(int panel, const QString& name);
  TRiderProfilesHooks profileHooks();
  void placeSlots();
  void makeLayout();
  void wireDeviceChoice();

  TConnectionsPageWiringParts parts_;
  TCloudConnections cloud_;
  TConnectionsPageValues values_;
  std::unique_ptr<TConnectionsSave> save_;
  std::unique_ptr<TConnectionsPage> page_;
  std::unique_ptr<TRiderProfiles> profiles_;
  // Places the page's controls; destroyed before the page.
  std::unique_ptr<TConnectionsLayoutWiring> layout_;
  // The Extra tab's opening refills the profiles; let go with the wiring.
  QMetaObject::Connection extraOpened_;
  // Copies of settings that the save reads on other threads.
  std::atomic<bool> metric_{true};
  std::atomic<bool> storeTokens_{false};
  QString fileName_;
};
