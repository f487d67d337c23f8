#pragma once
// The Rider tab (tiConnections): the two rider panels (pConnections1 and
// pConnections2) with their general area (active box, name, e-mail,
// birthday, gender, sport type, level, focus, platforms, Auto Lap), the
// device area (the slot controls of TSlotPanel and "More Sensors") and the
// values area (FTP or threshold pace, maximum heart rate, weight, height,
// BMI); below them the page buttons, the info label and the connection-log
// memo. Puts a rider onto a panel (displayRider), collapses the device area
// of a rider without devices, lays the page buttons out and runs the
// choices the rider makes on the page and on the Extra tab.
//
// Main thread only. Slot texts and ticks go through the pending lists (so
// that the save and the device threads read what is about to show); the
// profile edits are mirrored into TConnectionsPageValues for the save.
// Visibility lives in the geometry store. Controls stand at design places
// on the page until nestInBlocks hands them to the window's layout: from
// then they live in the area pConnections, the rider panels and their
// profile, values and devices blocks, and the layout places them.

#include "app/connections/connections_page_values.h"
#include "app/connections/connections_save.h"
#include "app/shell/update_label_list.h"
#include "ui/logical_geometry.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TDeviceList;
class TGeometryAdapter;
class TGeometryStore;
class TMyBluetoothManager;
class TRider;
class TRiderList;

struct TConnectionsPageParts {
  QWidget* page;       // tiConnections
  QWidget* extraPage;  // tiConnections2
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TRiderList& riders;
  TDeviceList& deviceList;
  TMyBluetoothManager* manager;  // getDeviceIDText; may be null
  TUpdateLabelList& labels;
  TEnableCheckBoxList& checkBoxes;
  TConnectionsPageValues& values;
  TConnectionsSave& save;
};

// What the page asks of its neighbours; every hook may stay empty.
struct TConnectionsPageHooks {
  std::function<int()> connectionAction;   // -1 start, 0 start page, 1 first profile
  std::function<bool()> backgroundVisible;  // rBackground
  std::function<bool()> activeAllFunctionalities;
  std::function<bool()> metricSystem;
  std::function<bool()> phoneMode;
  std::function<bool()> inCompressedView;
  // The rider's name on the ride screen and the rider grid's header.
  std::function<void(int panel, const QString& name)> showRiderName;
  // FTP (or pace), maximum heart rate and the best 5 s and 1 min powers of
  // a panel's rider for the running ride (-1: none).
  std::function<void(int panel, int ftp, int maxBPM, int best5s, int best1m)> riderNumbers;
  std::function<void()> initSpeedCalculators;
  std::function<void()> configureRiderDisplay;
  // The reconnect parts: the slots' reconnect and remove buttons, the
  // start's pre-search and Reconnect All.
  std::function<void()> enableReconnectRemoveButtons;
  std::function<void(const QString& reason)> restartPreBLESearch;
  std::function<void()> stopReconnectAll;
  std::function<void(const QString& sender)> disconnectUncheckedDevices;
  std::function<void(const QString& reason)> waitForProcessNewDevice;
  std::function<void(int rider, bool warn)> checkDeviceUsage;
  std::function<void()> rearrangeConnections;
  std::function<void()> positionConnectionsProgress;
  std::function<void()> clearBPMGrid;
  // The ride screen's Play and Lap buttons of a rider: Lap shown, x of both.
  std::function<void(int rider, bool lapVisible, float playX, float lapX)> placeLapButton;
  // The connected cadence device of a slot counts gear switches.
  std::function<void(int rider, bool second, bool switchGear)> setSwitchGear;
  std::function<void(bool)> setOverwriteDeviceType;
  std::function<void(bool)> setLogMoreInfos;
  std::function<void()> updateSearchNewVisibility;
  // The slot combos list the known devices of their kind.
  std::function<void()> fillConnectionsCombos;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showConfirmation;
  std::function<void()> showStartPage;
  std::function<void()> startTutorial;
  std::function<QString()> bluetoothSearchTips;
  // The cloud button of a rider panel (0 or 1): the profile synchronisation.
  std::function<void(int panel)> showProfileSync;
};

class TConnectionsPage {
public:
  TConnectionsPage(TConnectionsPageParts parts, TConnectionsPageHooks hooks);
  ~TConnectionsPage();
  TConnectionsPage(const TConnectionsPage&) = delete;
  TConnectionsPage& operator=(const TConnectionsPage&) = delete;

  // ---- the page ---------------------------------------------------------------------
  // Panel 0 (left) or 1 (right) shows rider (null: no rider).
  void displayRider(TRider* rider, int panel);
  // A trainer or power meter of the panel's rider connected: a hidden
  // set-up icon shows once the rider's set-up details say so. True when it
  // showed (the page is laid out again then).
  bool showSetupDetails(int panel);
  // The panel's FTP and maximum heart rate, as its edits show them, to the
  // ride (riderNumbers); -1 for an empty edit.
  void noteRiderNumbers(int panel);
  // rider 1 or 2; overwriteMore shows every slot; sender: who asked.
  void displayConnectionsMore(int rider, bool overwriteMore, const QString& sender = {});
  void layoutConnectionsButtons();
  // A slot's status runs from its name label (or where that is, hidden)
  // to the end of the slot's buttons, so that a long status is not cut.
  void fitStatusLabels(int r);
  void showConnectionsInfo(bool visible, bool force);
  void setRunModeFields(bool isRun, bool firstRider);
  void disableTrainerSlot(bool firstRider);
  void showConnectionsLog();
  void btConnectionsMore1Click(int rider);
  void btConnectionsStartPageClick();
  void btConnectionsTutorialClick();
  void btConnectionsTip2Click();
  // The first activation: the riders of the file in their panels, the
  // Extra tab's boxes, the Save button off.
  void firstActivation(bool riderOne, const QString& rider1, bool riderTwo, const QString& rider2,
                       const TExtraBoxes& extra);
  // Places the page's controls (design values).
  void place();
  // Makes the area pConnections and each panel's General, Values and
  // Devices blocks, and files the page's own rows (buttons, search row,
  // status) under the area; the window's layout files the rest and places
  // everything from then on.
  void nestInBlocks();
  bool nested() const { return nested_; }
  // Where the slot controls of a panel go, and the search row below the
  // page buttons (design values).
  static TLogicalRect devicesArea(int panel);
  static float searchRowTop();

  // ---- the choices --------------------------------------------------------------------
  void cbConnectionsBPM1Change(const QString& sender);
  void cbConnectionsRider1Change(const QString& sender);
  void cbConnectionsAutoLapChange(int rider, const QString& sender);
  void cbConnectionsRiderType1Change(const QString& sender);
  void eConnectionsRPMExit(int rider, bool second);
  void cbConnectionsRenewWattChange(const QString& sender);
  void cbConnectionsSecondPowerDeviceChange();
  void cbConnectionsOverwriteDTChange(const QString& sender);
  void cbConnectionsMoreLogsChange();
  void registerAnswers(class TAnswerRouter& router);
  // The combos' items and the height labels in the current language.
  void translateItems();

  // ---- state ---------------------------------------------------------------------------
  bool inDisplayRider() const { return inDisplayRider_; }
  bool showConnectionLabels = false;
  TRider* rider(int panel) const { return parts_.values.rider(panel); }
  // A visible panel in the store (pConnections1, pConnections2).
  bool panelVisible(int panel) const;
  // The page changed: marks it (enableConnectionsSave) unless a rider is
  // being displayed.
  void markChanged();
  QWidget* page() const { return parts_.page; }
  QWidget* control(const QString& name) const;
  TGeometryStore& store() const { return parts_.store; }
  TConnectionsPageParts& parts() { return parts_; }
  TConnectionsPageHooks& hooks() { return hooks_; }
  bool metric() const { return !hooks_.metricSystem || hooks_.metricSystem(); }
  // The BMI label of a panel from its weight and height edits.
  void refreshBmi(int panel);
  // The edits and choices of a panel into the values the save reads.
  void noteValues(int panel);
  // The time no rider was ticked any more in "Reconnect Some" (0: one is).
  double startPreBLESearchEmpty = 0;

  static QString n(int panel) { return QString::number(panel + 1); }

private:
  struct TPanel {
    QCheckBox* active = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* email = nullptr;
    QLineEdit* birthday = nullptr;
    QComboBox* gender = nullptr;
    QComboBox* type = nullptr;
    QComboBox* level = nullptr;
    QComboBox* focus = nullptr;
    QComboBox* platforms = nullptr;
    QCheckBox* autoLap = nullptr;
    QLineEdit* ftp = nullptr;
    QLineEdit* pace = nullptr;
    QLineEdit* maxBPM = nullptr;
    QLineEdit* weight = nullptr;
    QLineEdit* height = nullptr;
  };
  void build();
  void buildPanel(int panel);
  void buildExtra();
  void connectPanel(int panel);
  void showRiderValues(TRider& rider, int panel);
  void showSlots(const TRider& rider, int panel);
  void clearPanel(int panel);
  // The panel's BMI line; a changed one asks for the page's layout.
  void showBmi(int panel, const QString& text);
  void askForLayout();
  void enablePanel(int panel);
  void captionCadenceSlots(const TRider& rider, int panel);
  void setVisible(const QString& name, bool visible);
  void setEnabled(const QString& name, bool enabled);
  void setCaption(const QString& name, const QString& text);
  bool labelShowsDevice(const QString& label) const;
  void mirrorReconnectSome(int rider, const QString& sender);
  // Every control placed inside a rider panel (they move with the panels).
  std::vector<QString> panelControls(int panel) const;
  void arrangePanels();
  void placeSearchRow(float left, float row, float w);

  TConnectionsPageParts parts_;
  TConnectionsPageHooks hooks_;
  bool inDisplayRider_ = false;
  bool nested_ = false;
  // A BMI line changed while a rider was being displayed.
  bool bmiChanged_ = false;
  std::array<TPanel, 2> panels_;
  std::vector<QWidget*> controls_;
  std::array<std::vector<QString>, 2> panelNames_;
  QPlainTextEdit* memo_ = nullptr;
  // The context of the controls' connections: the page widget outlives
  // these handlers, and an edit left by the window's closing must not reach
  // them.
  QObject receiver_;
};
