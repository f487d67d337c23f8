#pragma once
// The device set-up page pConnectionsSetup: opened by a rider's set-up icon
// (btConnections1DevicesSetup, btConnections2DevicesSetup) in place of the
// Connections panel, it shows the rider's TSetupChoices and writes the
// user's changes into them; "Back" (also the window's closing and leaving
// the tab while it is open) stores them, saves the connections when
// something changed and applies the trainer settings to the connected
// trainer at once.
//
// Main thread only. The page is a child of the Rider tab over its panels;
// its controls are placed through the geometry store with design values.

#include "app/connections/setup_choices.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TDeviceList;
class TGeometryAdapter;
class TGeometryStore;
class TRider;

struct TSetupPageHooks {
  // The rider shown in panel 0 or 1 (null: none).
  std::function<TRider*(int panel)> rider;
  // The trainer settings of the rider (1 or 2) go to its connected trainer
  // and the gear table is logged.
  std::function<void(int rider)> applyTrainerSettings;
  // The shifter's use goes to the rider's connected cadence object.
  std::function<void(int rider, bool second, bool shiftGear)> shifterUsage;
  // enableConnectionsSave and btConnectionsSaveClick.
  std::function<void()> saveConnections;
  // The store's changes reach the widgets.
  std::function<void()> relayout;
};

class TConnectionsSetupPage {
public:
  static inline const QString kPage = QStringLiteral("pConnectionsSetup");

  TConnectionsSetupPage(QWidget* connectionsPage, TGeometryStore& store, TGeometryAdapter& adapter,
                        TDeviceList& devices, TSetupPageHooks hooks);
  ~TConnectionsSetupPage();
  TConnectionsSetupPage(const TConnectionsSetupPage&) = delete;
  TConnectionsSetupPage& operator=(const TConnectionsSetupPage&) = delete;

  // The set-up icon of rider 1 or 2.
  void btConnections1DevicesSetupClick(int rider);
  // Presets.
  void choosePreset(TVirtShiftPreset preset);
  // Stores, saves and applies what changed, and closes the page.
  void btConnectionsSetupBackClick();
  // Runs Back when the page is open (closing the window, leaving the tab).
  void leave();

  bool isOpen() const { return open_; }
  const TSetupChoices& choices() const { return choices_; }
  QWidget* widget() const { return panel_; }

private:
  void build(QWidget* parent);
  void place();
  void render();
  void show(const QString& name, bool visible);

  TGeometryStore& store_;
  TGeometryAdapter& adapter_;
  TDeviceList& devices_;
  TSetupPageHooks hooks_;
  TSetupChoices choices_;
  bool open_ = false;
  QPointer<QWidget> panel_;
  std::vector<QWidget*> controls_;
  QRadioButton* trainerFtms_ = nullptr;
  QRadioButton* trainerProvider_ = nullptr;
  QRadioButton* shiftOff_ = nullptr;
  QRadioButton* shiftEasy_ = nullptr;
  QRadioButton* shiftMedium_ = nullptr;
  QRadioButton* shiftHard_ = nullptr;
  QLineEdit* numbers_ = nullptr;
  QCheckBox* erg_ = nullptr;
  QComboBox* ergMax_ = nullptr;
  QCheckBox* sim_ = nullptr;
  QComboBox* simMax_ = nullptr;
  QLabel* powerText_ = nullptr;
  QRadioButton* powerCP_ = nullptr;
  QRadioButton* powerFtms_ = nullptr;
  QLabel* shifterText_ = nullptr;
  QRadioButton* shiftGear_ = nullptr;
  QRadioButton* paging_ = nullptr;
};
