#pragma once
// The ride screen's geometry: the shared ride panel pExercise with the
// workout chart, the riders' gauge and grid panels, the progress area with
// the leg circle and the play bar, and the reconnect and quick rows below.
// The general re-layout runs its frame steps F1 to F15 (frameStep) and the
// routines of the rider panels, the exercise panel, the automatic font
// sizes, the quick panel and the icon buttons in its fixed order.
//
// Everything works on the logical geometry store: positions, sizes,
// visibility and font sizes. What only widgets have (ring options, grid
// rows and columns, text widths, captions) goes through TRideScreenHooks;
// an empty hook leaves its step out, so the routines run without the
// controls that are not built yet. Main thread only.

#include "app/layout/layout_flags.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class ISideMenu;
class TGeometryStore;
class TTabFrame;
class TWindowScale;

// The ring options of a circular gauge.
struct TRingOptions {
  int thickness = 0;
  int unfinishedThickness = 0;
  int margin = 0;
  bool operator==(const TRingOptions&) const = default;
};

struct TRiderFacts {
  bool assigned = false;     // the rider exists (or a training is recorded for him)
  bool bike = true;          // his sport is a bike sport
  int ftp = 0;
  int maxBPM = 0;
};

// What the ride screen reads of the ride, the workout and the preferences.
struct TRideFacts {
  bool phoneMode = false;
  bool freeTraining = false;       // the free training is loaded (simpleExercise)
  bool ftpTest = false;            // the workout's name begins with "FTP-Test"
  bool quickEnabled = true;        // the quick panel is enabled
  bool workoutLoaded = false;
  bool heartRateControlled = false;  // the workout follows heart rate (bpmErg)
  bool targetDistance = false;     // the workout has a leg with a distance target
  bool routeParts = false;         // the workout follows a route (containsGPXParts)
  bool run = false;                // the workout's sport is "run"; without one, runDisplay
  bool runDisplay = false;         // values shown as running values
  bool showAllControls = true;     // cbConfigShowAllControls
  bool trainingPicture = false;    // displayTrainingInCompressedView
  bool raceBackground = false;     // isDisplayRaceBackground
  bool lessStartButtons = false;   // cbConfigLessButtonOnStartPage
  bool showEditor = false;         // cbConfigShowEditor
  int chartRiders = 0;             // riders the chart leaves room for
  std::array<TRiderFacts, 2> riders;
};

struct TRideScreenHooks {
  std::function<TRideFacts()> facts;
  // The window's client height in physical pixels (h of the frame is a
  // fifth of it, not divided by the zoom).
  std::function<int()> clientHeight;
  // In the split view the window is as low as the ride panel the strip
  // makes: the client height the window had before the split, the strip's
  // share of it kept (0: none known).
  std::function<int()> heightBeforeSplit;
  // Ring gauges by name; nullopt: no such gauge.
  std::function<std::optional<TRingOptions>(const QString& ring)> ring;
  std::function<void(const QString& ring, const TRingOptions& options)> setRing;
  // A rider grid (1 or 2): its rows, and its columns as the display's
  // set-up makes them for the grid's width (logical pixels).
  std::function<void(int rider, const std::array<float, 5>& heights)> setGridRows;
  std::function<std::array<float, 5>(int rider)> setupRiderGrid;
  std::function<void(int rider, const std::array<float, 5>& widths)> setGridColumns;
  // The list grids' default row height becomes at least height.
  std::function<void(float height)> raiseListGridRows;
  // Width and height of a text in logical pixels at a logical font size.
  std::function<float(const QString& text, float size, bool bold)> textWidth;
  std::function<float(float size, bool bold)> textHeight;
  // Captions of buttons and labels; nullopt: no such control.
  std::function<std::optional<QString>(const QString& control)> caption;
  std::function<void(const QString& control, const QString& text)> setCaption;
  std::function<void(const QString& control, bool bold)> setBold;
  // Text alignment: -1 leading, 0 centred, 1 trailing.
  std::function<void(const QString& control, int alignment)> alignText;
  // The next-info box's lines (mNextInfoT); its time to go becomes 0 when
  // the box empties.
  std::function<QStringList()> nextInfoLines;
  std::function<void()> clearNextInfoTTL;
  std::function<int()> monitorCount;
  // The side menu: its display-switch item, its font size, its height in
  // the reduced ride view, its clock.
  std::function<void(bool shown)> showSwitch;
  std::function<void(float size)> setMenuFontSize;
  std::function<void(float height)> setMenuHeightSmall;
  std::function<void()> resetCurrentDisplay;
  // The ride display's own steps (Part of the ride display).
  std::function<void(int rider)> rearrangeRiderGridLabels;
  std::function<void(int rider, bool heartRate)> configurePie;
  std::function<void()> rescaleDoneLines;
  std::function<void()> positionExerciseChart;
  std::function<void()> positionRider2Panel;
  std::function<void(bool rider1)> rearrangeRiderSetupPanels;
  std::function<void(bool oneCharacter)> rearrangeNextLegLabels;
  std::function<void()> layoutGpxZoom;
  // The pages again after the quick panel came or went.
  std::function<void()> myResizeTabControl;
  std::function<bool()> compressedTabActive;
  std::function<bool()> configTabActive;
  // The performance window's font size (when the window exists).
  std::function<void(float size)> setPerformanceFontSize;
  std::function<void()> setBPMTabTitles;
  std::function<void()> showTrainingView;  // lastFromPlayValue >= 0
};

class TRideScreen {
public:
  TRideScreen(TGeometryStore& store, const TWindowScale& scale, TLayoutFlags& view,
              const ISideMenu& menu, const TTabFrame& frame);
  void setHooks(TRideScreenHooks hooks) {
    this->hooks = std::move(hooks);
    lastNextInfoFit.reset();  // measured with the old hooks
  }
  // The design rectangles, fonts and visibility of the ride screen's
  // controls: the values the rules read but never set.
  static void loadDesign(TGeometryStore& store);
  // The design's parents again (the ride panel's owners placed their
  // controls on the panel before the ride screen arrived).
  static void loadDesignParents(TGeometryStore& store);

  // ---- ride screen frame ----------------------------------------------------
  void frameStep(int step);
  float rExerciseHeight = 0;
  // The strip's height kept while the window switches to the system's full
  // screen, 0 otherwise. Nothing sets it: the window reports the switch's
  // new size after displayFullScreen has returned, so no re-layout runs
  // inside the switch, and the re-layout after it would find it 0 again.
  float rExerciseHeightOld = 0;

  // ---- rider panels ---------------------------------------------------------
  void setRiderGridRowHeight(int rider, bool withBeginUpdate);
  void bringRiderControlsToFront(int rider);
  void rearrangeWattButtons(bool rider1);
  void rearrangeRiderValues();
  // The watt images' side, kept for both riders (the side menu's
  // bitmapWidthRound).
  float bitmapWidthRound = 0;
  // The watt images' side in the normal view, as a share of the rider
  // area's height.
  static constexpr float kImageShare = 0.23f;
  // The side of rider r's watt images and the top of their row in the
  // gauge area, as setRiderGridRowHeight lays them (the rings end above
  // the row while it shows).
  float wattImageSide(int rider) const;
  float wattRowTop(int rider) const;

  // ---- exercise panel -------------------------------------------------------
  void rearrangeExercisePanel(const QString& pExerciseParent);
  // The progress area's width (normal view) for play-bar buttons of this
  // side.
  float progressWidth(float button) const;
  void rearrangeRideButtons(bool allControls);
  void rearrangeRideLabels();
  void fitNextLegHeading();
  void rearrangeExerciseTimeLabels();
  void resizeNextInfo();
  // 0 no second pass due, 1 due at the next tool-timer tick, 2 done (the
  // tool timer's field, when it is given).
  int resizeInfoMemo() const { return *infoMemo; }
  void setResizeInfoMemoField(int* field) { infoMemo = field ? field : &ownInfoMemo; }
  // The tool timer's tick: the due second pass of the next-info box.
  void toolTimerTick();

  // ---- automatic font sizes -------------------------------------------------
  void setAutoFontSizes();
  // Base size B of the start page's and library's buttons for a width.
  static float baseFontSize(float xwidth);
  // A workout counts as a run when it names the sport "run" in any case;
  // one that names no sport (sportType empty, or none loaded) follows the
  // running display.
  static bool countsAsRun(const QString& sportType, bool runDisplay);
  float lastBaseFontSize() const { return baseSize; }

  // ---- quick panel and background -------------------------------------------
  void rearrangeQuickPanel();
  void rearrangeQuickButtons();
  void positionRaceLogo();
  // The logo beside the session clock, in the reconnect row's room over the
  // strip; the group grid's race layout places it the same way.
  static void placeRaceLogo(TGeometryStore& store);
  void displayBackground();

  // ---- icon buttons ---------------------------------------------------------
  void resizeIconButtons();

private:
  TRideFacts facts() const { return hooks.facts ? hooks.facts() : TRideFacts{}; }
  std::optional<TRingOptions> ring(const QString& name) const;
  void setRing(const QString& name, const TRingOptions& options);
  float foldWidth() const;
  void frameWidth();
  bool onTabPage() const;
  void frameCompressed();
  void frameNormal();
  float riderRoom() const;
  void frameCompanions();
  // The countdown box in the middle of the strip as it stands.
  void centreCountdown();
  void frameRingThickness();
  void frameRingPropagation();
  void frameRingSizes();
  void frameRingPositions();
  void frameRiderPanels();
  void fitGridColumns(int rider);
  void framePlayBar();
  void framePanelHeight();
  void frameReconnect();
  void frameQuick();
  void frameRootPanels();
  void rearrangeRiderValues(int rider, const TRideFacts& ride);
  void placeLegCircle(bool freeTraining);
  void fontStartPage(float xwidth, const TRideFacts& ride);
  void fontWattButtons(float xwidth);
  void fontCompact(float xwidth);
  float measureLegInfo();
  struct TWrappedText {
    float height = 0;
    bool wordTooWide = false;
  };
  TWrappedText wrapText(const QStringList& lines, float font, float width) const;
  // The next-info box's text in its room: the lines, the font and the
  // memo's size the estimate gave, and the memo's height at 80 % of the
  // chart; the fit is the height and font the lines need.
  struct TNextInfoRoom {
    QStringList lines;
    float font = 0;
    float memoWidth = 0;
    float memoHeight = 0;
    float tallest = 0;
    double zoom = 0;
    float sample = 0;  // the first line's width in the font
    bool operator==(const TNextInfoRoom& other) const = default;
  };
  struct TNextInfoFit {
    float font = 0;
    float memoHeight = 0;
  };
  TNextInfoFit fitNextInfo(const TNextInfoRoom& room) const;
  // The last room asked and its fit.
  std::optional<std::pair<TNextInfoRoom, TNextInfoFit>> lastNextInfoFit;
  void fontRideLabels(float size, const TRideFacts& ride);

  TGeometryStore& store;
  const TWindowScale& scale;
  TLayoutFlags& view;
  const ISideMenu& menu;
  const TTabFrame& frame;
  TRideScreenHooks hooks;
  float baseSize = 0;
  // The six quick captions lost their " W" below 1400 logical pixels.
  bool quickCaptionsShort = false;
  // The leg label is bold from the first font pass on.
  bool legInfoBold = false;
  int ownInfoMemo = 0;
  int* infoMemo = &ownInfoMemo;
};
