#pragma once
// The widgets of choosing a device on the Rider tab: the found-devices
// combo, "Search for" and the use button of the search row, and the ten
// slot combos, which list what TDeviceChoice holds (each item carries its
// device ID) and hand the rider's picks back to it. A slot combo keeps its
// text (the stored description) when its items change.
//
// Main thread only.

#include "app/connections/device_choice.h"

class QComboBox;
class QWidget;
class TSearchNew;
class TSearchRowPanel;

class TDeviceChoicePanel {
public:
  // page: the Rider tab holding the search row and the slot controls.
  TDeviceChoicePanel(QWidget* page, TDeviceChoice& choice, TSearchNew& search, TSearchRowPanel& row);
  ~TDeviceChoicePanel();
  TDeviceChoicePanel(const TDeviceChoicePanel&) = delete;
  TDeviceChoicePanel& operator=(const TDeviceChoicePanel&) = delete;

private:
  void showFounds();
  void showCombo(const TControlId& combo);
  QComboBox* combo(const QString& name) const;

  QWidget* page_;
  TDeviceChoice& choice_;
  TSearchNew& search_;
  TSearchRowPanel& row_;
};
