#pragma once
// The save/open panel pSaveOpen (files are opened and saved inside the main
// window): right of the folded side menu, below the exercise panel when that
// shows, the Help, OK and Cancel buttons from the right edge, the folder and
// file grid below them. Runs in the general re-layout, at the end of the
// window's initialisation and when the panel shows while its top no longer
// matches the exercise panel. Works on the geometry store only; main thread.

#include <QString>

#include <functional>

class TGeometryStore;

// The panel's design values (the places the rules read and never set).
struct TSaveOpenDesign {
  static constexpr float infoX = 8, infoY = 4, infoHeight = 24;
  static constexpr float dirX = 8, dirY = 32, dirHeight = 24;
  static constexpr float drivesWidth = 150;
  static constexpr float editX = 165, editY = 62, editHeight = 28;
  static constexpr float buttonWidth = 110, buttonHeight = 30;
  // OK reads "Select Directory" in the folder modes.
  static constexpr float okButtonWidth = 140;
  static constexpr float gridX = 8;
  static void seed(TGeometryStore& store);
};

struct TSaveOpenLayoutPorts {
  std::function<float()> xwidth;
  std::function<float()> xheight;
  std::function<bool()> sideMenuExists;
  std::function<float()> foldedMenuWidth;
  // The top of a control in the root layout's coordinates (the exercise
  // panel's parent: on a tab's page it stands below the tab headers).
  std::function<float(const QString&)> topInLayout;
};

class TSaveOpenLayout {
public:
  TSaveOpenLayout(TGeometryStore& store, TSaveOpenLayoutPorts ports);
  void rearrangeSaveOpenPanel();
  // The panel's top no longer matches the exercise panel's bottom.
  bool topOutdated() const;

private:
  float saveOpenTop() const;

  TGeometryStore& store;
  TSaveOpenLayoutPorts ports;
};
