#pragma once
// The form layout of the main window: the logical geometry store and its
// adapter, the window scale and zoom, and the controllers that place the
// frame. main() makes one after the window and wires the window's events
// and the start-up's steps to it. Main thread only.

#include "app/layout/form_caption.h"
#include "app/layout/layout_flags.h"
#include "app/display/ride_panel_positions.h"
#include "app/layout/question_geometry.h"
#include "app/layout/ride_screen.h"
#include "app/layout/ride_screen_widgets.h"
#include "app/layout/resize_chain.h"
#include "app/layout/screen_service.h"
#include "app/layout/screen_views.h"
#include "app/layout/side_menu.h"
#include "app/layout/styles.h"
#include "app/layout/tab_frame.h"
#include "app/layout/widget_scale_window.h"
#include "app/layout/window_scale.h"
#include "ui/indicator_zoom.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "ui/text_widths.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TSpindoraF;
class TQuestionPanel;
struct TQuestionLayout;
struct TShellFlags;
class TPreferenceControls;
class TConfigList;
class TMenuWidget;
class TRiderGridView;

// What the ride screen needs of the window's other parts.
struct TRideScreenLinks {
  QWidget* panel = nullptr;  // pExercise
  std::array<TRiderGridView*, 2> riders{};
  std::function<TRideFacts()> facts;
  // Where the ride panel stands ("LAYOUT", "TRAININGS", ...).
  std::function<QString()> pExerciseParent;
  // The riders that take part (their panels show).
  std::function<std::array<bool, 2>()> ridersTakingPart;
  std::function<QStringList()> nextInfoLines;
  std::function<void()> clearNextInfoTTL;
  std::function<void()> rescaleDoneLines;
  // The route profile box follows the chart after a re-layout.
  std::function<void()> layoutGpxZoom;
  // The chart drawn again after a re-layout.
  std::function<void()> redrawExercise;
  // The riders' set-up overlays (rider 1 with the shared sizes, then 2).
  std::function<void(bool rider1)> rearrangeRiderSetupPanels;
  // The tool timer's field for the next-info box's second pass.
  int* resizeInfoMemo = nullptr;
};

class TMainLayout {
public:
  // clock: epoch ms, the tool timer's.
  TMainLayout(TSpindoraF& window, TShellFlags& shell, TQuestionPanel& questions,
              std::function<qint64()> clock);
  ~TMainLayout();
  TMainLayout(const TMainLayout&) = delete;
  TMainLayout& operator=(const TMainLayout&) = delete;

  TGeometryStore& store() { return geometry; }
  TGeometryAdapter& adapter() { return widgets; }
  TWindowScale& scale() { return windowScale; }
  TPreferenceControls& preferenceControls() { return *zoom; }
  TResizeChain& chain() { return resizeChain; }
  TFormCaption& caption() { return formCaption; }
  TLayoutFlags& flags() { return view; }
  TTabFrame& frame() { return tabFrame; }
  TQuestionGeometry& question() { return questionGeometry; }
  TStyles& styles() { return looks; }

  // Start-up steps.
  void initScale(int currentDisplay, int displayScale);
  void sizeWindow(int widthFixIndex);
  void initStyle(const QString& appPath, const QString& appPathRef, const TConfigList& config);
  void storeSettings(TConfigList& config) const;

  // Carries the store onto the widgets at the present zoom; during a
  // general re-layout its last step does, once for every part.
  void commit();
  // Runs step once the store is on the widgets (a part that reads the
  // widgets' places after its commit): at once outside a general
  // re-layout, after the re-layout's commit inside one.
  void afterCommit(std::function<void()> step);
  // A page beside the tab control (the start page, the workout library, the
  // downloads): as a tab's page, the controls on it keep their places while
  // it is hidden and take the store's when it shows, before it is painted.
  void bindFullPage(const QString& name, QWidget* page);

  // Panels over the pages that their owners attach: the save/open panel's
  // routine runs in the general re-layout, the workout info panel's width
  // pass with every frame layout.
  std::function<void()> saveOpenRoutine;
  std::function<void()> workoutInfoRoutine;
  // The grids' cell looks in the present style's colours. Each re-layout
  // binds the grids made since; a page that makes its grids when it is
  // first opened binds them at once, so they show the style from the start.
  void bindGridLooks();
  // The start page's and the workouts page's buttons in their colour pair's
  // look, with its hover look under the mouse; bound as the grids are.
  void bindButtonLooks();
  // Pages that keep a look of their own filled in (the workout grid's rows
  // and pictures) follow a style change here, after its colours are set.
  std::function<void(bool dark)> styleModeChanged;
  // The performance page's legend size a narrow window picks (0: none
  // picked yet), handed on to the page as the window's width changes.
  float performanceFontSize() const { return performanceFont; }
  std::function<void(float size)> performanceFontChanged;
  // The performance pages' tab captions, set again with every font pass of
  // the ride screen (the pages need not have been opened).
  std::function<void()> bpmTabTitles;

  // The ride screen: made by the program once the ride panel, the riders'
  // views and the play bar exist; until then the re-layout leaves it out.
  void attachRideScreen(TRideScreenLinks links);
  bool rideScreenAttached() const { return rideWidgets != nullptr; }
  TRideScreen& rideScreen() { return ride; }
  TRideScreenWidgets* rideScreenWidgets() const { return rideWidgets.get(); }
  TRidePanelPositions& panelPositions() { return positions; }
  // Full screen, split view, next monitor, compressed view, ride pages.
  TScreenViews& screenViews() { return views; }
  const IScreenService& screenService() const { return screens; }
  // The ride panel's routines of the re-layout alone (a workout loaded, the
  // panel shown or hidden), then the frame and the commit.
  void relayoutRideScreen();
  // moveExercisePanelToLayout: the ride panel onto the window's root,
  // right of the folded menu; pExerciseParent becomes "LAYOUT".
  void moveExercisePanelToLayout(QString& pExerciseParent);

  // The side menu, made at the first activation in place of the stand-in.
  void createSideMenu(IMenuHost& host, const TMyMenuItemList::TCreation& creation,
                      bool phoneMode, bool darkMode);
  TMyMenuItemList* menu() const { return sideMenuList.get(); }
  // The side menu's folded width (its stand-in's before the menu exists).
  float foldedMenuWidth() const { return sideMenu.foldedWidth(); }
  TMenuWidget* menuWidget() const { return sideMenuWidget; }

private:
  float performanceFont = 0;
  void commitPass();
  void followRootFont();
  void createMenuStandIn();
  void placeFullPages();
  void bindQuestionPanel();
  // The panel's limit over the native view of a tab page.
  TQuestionPageLimit pageLimit(const char* log, const char* tab, const char* view);
  // The shell shows a question: its layout's button height, then both
  // geometry routines with the page check.
  void placeQuestion(const TQuestionLayout& layout);
  void resizeQuestion();
  void fitAnswerCaptions();
  float questionTextHeight() const;
  void setColour(const QString& control, bool fill, const QColor& colour);
  // The style's fills of panels not made yet, given to them by the
  // re-layout that first finds them.
  std::map<QString, QColor> pendingFills;
  void applyPendingFills();
  QString displayInfo() const;
  void wireRideScreen(TResizeHooks& hooks);
  // The ride screen's parts of the re-layout, in the chain's order.
  void rideFrame(int step);
  void rideFonts();
  // The ride screen's frame from step 2 on, for the panel's present width.
  void frameRideScreenFromStep2();
  // A page that took the ride panel after F1 measured it (from the window,
  // where full screen or the split view left it) holds it at the page's
  // width: F1 again, and when the width changed the rest of the frame.
  void refitRideScreen();
  TSpindoraF& window;
  // Whether the start is through (its first activation done).
  const TShellFlags& shellFlags;
  TGeometryStore geometry;
  TGeometryAdapter widgets{geometry};
  TQtScreenService screens;
  TWidgetScaleWindow scaleWindow;
  TWindowScale windowScale;
  TLayoutFlags view;
  TResizeChain resizeChain;
  TFormCaption formCaption;
  TSideMenuLink sideMenu;
  std::unique_ptr<TMyMenuItemList> sideMenuList;
  TMenuWidget* sideMenuWidget = nullptr;
  TTextWidths menuTextWidths;  // the entries' captions, measured by the menu's font sizing
  QWidget* menuPanel = nullptr;
  TTabFrame tabFrame;
  TQuestionPanel& questions;
  TQuestionGeometry questionGeometry;
  TStyles looks;
  std::unique_ptr<TPreferenceControls> zoom;
  TRideScreen ride;
  TRidePanelPositions positions{geometry};
  TScreenViews views{geometry, view};
  TRideScreenLinks rideLinks;
  std::unique_ptr<TRideScreenWidgets> rideWidgets;
  int tabsAtLastResize = -1;  // visible tab items the header widths were made for
  bool committing = false;   // a commit's pass is under way
  bool commitAgain = false;  // and a part asked for another meanwhile
  // Steps waiting for the commit of the general re-layout under way.
  std::vector<std::function<void()>> afterCommitSteps;
  // The application's font the root's size replaced, given back when the
  // layout ends (a test's window after another's).
  struct TApplicationFont {
    std::optional<QFont> before;
    ~TApplicationFont();
  } applicationFont;
  // The marks' sizes of the application's style sheet, read again when the
  // sheet changes.
  QString markSheet;
  TIndicatorLook markSizes;
};
