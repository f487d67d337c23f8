#pragma once
// The sensor selector (TfSensorSelector): before a slot's "Search New"
// searches, the rider says what is to be found. Seven contexts (0 cadence
// slot, 1 trainer slot of a bike, 2 power slot, 3 second cadence slot,
// 4 heart rate with ANT+, 5 heart rate over Bluetooth LE only, 6 trainer
// slot of a runner) offer up to six choices with a line each; a choice sets
// the search-kind flags and starts the slot's search. The panel
// pSensorSelector lies over the background rectangle rBackground.
//
// translate() and layout() are pure: what each context shows and where.
// Main thread only.

#include "app/connections/reconnect_core.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class TGeometryAdapter;
class TGeometryStore;

// What one opening shows.
struct TSensorSelectorTexts {
  struct TChoice {
    QString text, label;
    bool visible = false, enabled = false;
  };
  QString question;
  std::array<TChoice, 6> choices;
  int visibleCount() const;
};

// Where the panel's parts go (logical pixels, inside the panel).
struct TSensorSelectorLayout {
  float panelX = 0, panelY = 0, panelWidth = 0, panelHeight = 0;
  float buttonHeight = 60, gap = 30;
  float buttonX = 20, buttonWidth = 0, labelX = 0, labelWidth = 0;
  std::array<float, 6> y{};  // of each visible button in order; hidden ones keep the last
  float memoWidth = 0;
  float cancelX = 0, cancelY = 0;
};

struct TSensorSelectorHooks {
  // The rider's "More Sensors" rows are opened when the button shows.
  std::function<void(int rider)> openMoreSensors;
  // rBackground: shown, hidden, and whether it is shown.
  std::function<void()> showBackground;
  std::function<void()> hideBackground;
  std::function<bool()> backgroundVisible;
  // The Connections panel pConnections is shown or hidden.
  std::function<void(bool visible)> showConnectionsPanel;
  // The logical size of the window (the tab's height and width).
  std::function<QSizeF()> logicalSize;
  // The rider's sport index (7: run).
  std::function<int(int rider)> sportIndex;
  std::function<void()> relayout;
};

class TfSensorSelector {
public:
  static inline const QString kPanel = QStringLiteral("pSensorSelector");
  static constexpr float kMemoX = 20, kMemoY = 10, kMemoHeight = 90, kFirstButtonY = 110;
  static constexpr float kCancelWidth = 160, kCancelHeight = 40;

  // rBackground: the widget the panel lies on.
  TfSensorSelector(QWidget* background, TGeometryStore& store, TGeometryAdapter& adapter,
                   TReconnectCore& core, TSensorSelectorHooks hooks);
  ~TfSensorSelector();
  TfSensorSelector(const TfSensorSelector&) = delete;
  TfSensorSelector& operator=(const TfSensorSelector&) = delete;

  static TSensorSelectorTexts translate(int context, bool flag, int storedKind);
  static TSensorSelectorLayout layout(float tabHeight, float tabWidth, int visibleButtons);

  // The reconnect's hook for a slot's "Search New" (kind as the reconnect
  // names it: 0, 1, 2, 3, 5, 6); false: the slot searches on its own.
  bool showForSlot(int kind, int rider);
  // Opens the selector in context for rider (1 or 2).
  void showSensorSelector(int context, bool flag, bool riderOne);
  // Choice n (1 to 6) and the cancel button.
  void btSensorTypClick(int n);
  void btSensorSelectorCancelClick();

  bool isOpen() const { return open_; }
  int sensorType = -1;
  bool isRider1 = true;
  bool hideBackground = false;
  const TSensorSelectorTexts& texts() const { return texts_; }

private:
  void build(QWidget* background);
  void render();
  void close();
  int rider() const { return isRider1 ? 1 : 2; }
  // Search New for the slot (the "Search for" choice and its button).
  void searchSlot(int rider, TSlotKind kind);
  // The cadence group's flags: only the chosen kind's (1 cadence or speed,
  // 3 core, 4 Shimano, 5 muscle oxygen, 6 click remote).
  void cadenceFlags(int choice);
  void trainerFlags(bool ftms, bool wahoo, bool other);
  void heartRateViaFtms();
  int storedCadenceKind(int context) const;
  bool trainerOffersFtms() const;

  TGeometryStore& store_;
  TGeometryAdapter& adapter_;
  TReconnectCore& core_;
  TSensorSelectorHooks hooks_;
  TSensorSelectorTexts texts_;
  bool open_ = false;
  QPointer<QWidget> panel_;
  QLabel* question_ = nullptr;
  std::array<QPushButton*, 6> buttons_{};
  std::array<QLabel*, 6> labels_{};
  QPushButton* cancel_ = nullptr;
};
