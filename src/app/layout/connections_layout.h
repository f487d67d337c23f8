#pragma once
// The Rider tab's layout: the connections area pConnections on its tab (or
// centred on the background while the first profile is entered), one rider
// panel across with its profile, values and devices blocks side by side, or
// both panels side by side with profile and values stacked left of the
// devices; the log, the progress bar of device searches (on the page, or in
// the reconnect row while the page is away) and the device-setup overlay.
// Works on the geometry store's logical rectangles; controls lie in their
// blocks, blocks in their panels, panels in pConnections. Where the tab has
// a scroll area (sbConnections), pConnections lies on its panel and is never
// smaller than its rows need, so a small window scrolls to them. Main thread
// only.

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class TGeometryStore;

// The page's design values the rules read and never set.
struct TConnectionsDesign {
  static constexpr float panelY = 10;
  static constexpr float line = 24;          // a control's height in the blocks
  static constexpr float labelX = 5;
  static constexpr float nameX = 130;        // the name edit's design X
  // A slot: its row of controls, then the line of its device name and
  // status, low enough to fit before the next slot's row.
  static constexpr float slotCheckX = 5, slotCheckWidth = 22, slotLabelX = 30, slotComboX = 30,
                         slotTop = 5, slotPitch = 38, slotLabelY = line,
                         slotLabelHeight = slotPitch - line;
  // The least a slot's device combo keeps when its check box's caption
  // asks for room.
  static constexpr float slotComboMinWidth = 60;
  static constexpr float buttonWidth = 28, statusWidth = 110, moreWidth = 150;
  // A slot's Search New and Remove buttons, wide enough for their captions.
  static constexpr float slotSearchWidth = 100, slotRemoveWidth = 70;
  static constexpr float editWidth = 60;
  static constexpr float iconSize = 28;
  static constexpr float barHeight = 27;
  static constexpr float logX = 10, loggingWidth = 200;
  static constexpr float setupChoiceHeight = 24;
  // The room a set-up choice's caption needs (" ERG-Mode-Emulation" with
  // its box): narrower columns put the four-choice rows in two lines.
  static constexpr float setupChoiceLeast = 180;
  // The page's own rows under the rider panel: the buttons 13 below it, 28
  // high, and the device search 6 below them, 24 high.
  static constexpr float buttonsGap = 13, buttonsHeight = 28, searchGap = 6, searchHeight = 24;
  // The page's buttons in that row: five of one width (at least
  // buttonLeast, room for their captions) beside Save and the tip button;
  // a row too narrow for that puts the right group (delete all devices,
  // battery, reconnect all) in a second row buttonsRowGap under the first.
  static constexpr float buttonLeast = 130, buttonGap = 10, saveWidth = 200, tipWidth = 28, buttonsRowGap = 6;
  static int buttonRows(float rowWidth) {
    return (rowWidth - saveWidth - tipWidth - 6 * buttonGap) / 5 >= buttonLeast ? 1 : 2;
  }
  // The width of the row's five buttons (two of the first row where the
  // right group takes a second row), 60 to 250.
  static float rowButtonWidth(float rowWidth) {
    const float w = buttonRows(rowWidth) > 1 ? (rowWidth - saveWidth - tipWidth - 3 * buttonGap) / 2
                                             : (rowWidth - saveWidth - tipWidth - 6 * buttonGap) / 5;
    return w < 60 ? 60 : w > 250 ? 250 : w;
  }
  // The device search under the buttons: the "Search for" choice and
  // Search New as wide as the buttons, the found devices' choice (at most
  // foundsMost), the use button, then the search's status line, which
  // keeps statusLeast on the row, the room its usual texts need
  // ("Finished Bluetooth-LE-Connect"). A row too narrow for that puts the
  // status line on a line of its own under the row, across it, and the
  // found devices' choice takes the room it leaves.
  static constexpr float useWidth = 40, foundsMost = 300, foundsLeast = 150, statusLeast = 250;
  static float searchRest(float rowWidth) { return rowWidth - 2 * (rowButtonWidth(rowWidth) + buttonGap); }
  static bool statusUnderSearch(float rowWidth) {
    return searchRest(rowWidth) - foundsLeast - 5 - useWidth - buttonGap < statusLeast;
  }
  static constexpr float logLeast = 100;
  // The tab's scroll area and the panel it scrolls, which holds pConnections.
  static constexpr const char* scrollArea = "sbConnections";
  static constexpr const char* scrollPanel = "sbConnectionsPanel";
  // The controls of rider r's blocks and every block, for the owners and
  // the tests.
  static QStringList profileControls(int r);
  static QStringList valuesControls(int r);
  static QStringList deviceControls(int r);
  static void seed(TGeometryStore& store);
};

struct TConnectionsRiderFacts {
  bool present = false;
  bool isBike = true;
  QString typeStr;
  QString email;
  bool hasSetupDetails = false;
};

struct TConnectionsLayoutPorts {
  // The tab control shows and its active tab is tiConnections.
  std::function<bool()> pageActive;
  // The tab control and tiConnections are visible.
  std::function<bool()> tabShown;
  std::function<bool()> onBackground;  // connectionsOnBackground
  std::function<float()> tabHeight;    // getTabHeight
  // The tab page's own width (the tab control's frame lies around it);
  // empty: the tab control's width.
  std::function<float()> tabWidth;
  std::function<void()> hideExercise;
  std::function<void(const QString& parent)> setExerciseParent;  // pExerciseParent
  std::function<int()> riderCount;     // riderList's count
  std::function<TConnectionsRiderFacts(int rider)> rider;  // 1 or 2
  std::function<bool()> phoneMode;
  std::function<bool()> rider2Checked;                     // cbConnectionsRider2
  std::function<void(int rider)> displayConnectionsMore;
  std::function<void()> showConnectionsLog;
  std::function<void()> updateSearchNewVisibility;
  std::function<void()> layoutDeviceSlots;
  std::function<void()> layoutConnectionsButtons;
  std::function<void(bool show)> setShowReconnectInfo;
  // The room the widest caption of rider r's slot check boxes needs, its
  // tick included ("Trainer (Bike)", "Heartbeat (BPM)" ...); empty: the
  // design's width, a bare tick.
  std::function<float(int rider)> slotCaptionWidth;
  // The logical breadth of the scroll area's bars (empty: none).
  std::function<float()> scrollBarExtent;
  // The logical room a label's caption needs in the font it shows (empty
  // or 0: unknown, the rules' widths stand).
  std::function<float(const QString& label)> labelCaptionWidth;
  // Physical pixels per logical pixel: the rider panels' edges are put on
  // whole screen pixels, so the blocks that end on a panel's edge end on
  // the same pixel as the panel. Empty: left in logical units.
  std::function<double()> zoom;
};

class TConnectionsLayout {
public:
  TConnectionsLayout(TGeometryStore& store, TConnectionsLayoutPorts ports);

  // Senders are control names; "profileSync" stands for the profile
  // synchronisation window (it counts as rider 1).
  void myResizeConnections(const QString& sender);
  void rearrangeConnections(const QString& sender);
  void positionConnectionsProgress();
  void layoutConnectionsSetup();

  bool needResizeConnections = false;
  // The widths of the last single-panel pass and its spare (the log line).
  struct TWidths {
    float profile = 0, values = 0, devices = 0, gap = 0, spare = 0;
  };
  const TWidths& widths(int panel) const { return widths_[panel == 2 ? 1 : 0]; }

  // The least size of pConnections for that sender: down to the progress
  // bar (and the log's least height while it shows), and as wide as the
  // devices blocks need for their slots' captions (a single panel narrower
  // than its blocks side by side need stands its devices block under the
  // others). viewWidth: the scroll area's view, which the area fills at
  // the least.
  QSizeF leastArea(const QString& sender, float viewWidth = 0) const;

  // The Extra tab on a page of that logical size: its boxes keep their X
  // and end 10 before the page's right edge, the known devices (sgDevices)
  // keep their X and Y and reach across the page, the rider profiles
  // (sgProfiles) stand 10 under them as wide, and the two grids share the
  // page's height below the devices' top alike.
  static void placeExtraTab(TGeometryStore& store, QSizeF page);

private:
  QString chooseRider(const QString& sender) const;
  // 0: both panels; otherwise the rider whose panel shows alone.
  int panelsFor(const QString& sender) const;
  float profileHeight(int r) const;
  float slotRowWidth(int r, bool both) const;
  float caption(const QString& label) const;
  // The two-panel values block's row with the weight and height captions
  // whole (0: unknown).
  float valuesRowWidth(int r) const;
  // The values block's width beside a single panel's profile: 160, or
  // what its captions and BMI line need in the font they show.
  float singleValuesWidth(int r) const;
  // The X of the two-panel max-BPM, FTP and pace edits.
  float valuesEditX(int r, float weightEditX) const;
  void onWholePixels(const QString& panel);
  // The foot of the page's button row, or of the search row when it shows.
  float rowsFoot() const;
  void placeArea(const QString& sender);
  bool placePanels(const QString& sender);
  // A single panel's width with its three blocks side by side and the
  // devices block holding its slots' row (0: no caption asks for room), and
  // with the devices block under the other two.
  float sideBySideWidth(int r) const;
  // Both panels side by side holding their slots' rows and values
  // captions (0: nothing asks for room); narrower, rider 2's panel stands
  // under rider 1's.
  float sideBySidePanelsWidth() const;
  bool downward(float areaWidth) const;
  // The lowest foot of the panels.
  float panelsFoot() const;
  float stackedWidth(int r) const;
  // Rider r's single panel of that width stands its devices block under
  // the profile and values blocks.
  bool stacked(int r, float panel) const;
  float singlePanelHeight(int r, float panel) const;
  // One screen pixel in logical units (0: the zoom is not known).
  float screenPixel() const;
  void valuesOnWholePixels(const QString& values, float next);
  void placeBlocks(int r, bool both);
  void placeLog();
  float setupChoiceHeight() const;
  // The least height of a set-up overlay Ws wide (0: its rows need no
  // more than the rules give them).
  float setupLeastHeight(float Ws) const;
  void placeSlotLabels();
  void placeValues(int r, bool both);
  void placeProfile(int r);
  void placeSlots(int r, bool both);
  float slotBoxWidth(int r, bool both) const;
  void placeStatusLines(int r);
  void placeIcons(int r, bool both);
  TConnectionsRiderFacts facts(int r) const;

  TGeometryStore& store;
  TConnectionsLayoutPorts ports;
  TWidths widths_[2];
};
