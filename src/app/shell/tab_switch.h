#pragma once
// Moving between the tabs of the main window: the tab control's change
// handler (the page left commits its pending edits and saves, the page
// opened is prepared again), the shell's tab handlers (start page, settings,
// rider, extra, debug, editor, GPX, workouts) and the touch gesture that
// cycles the ride tabs. The pages' own contents are reached through
// IPagePorts. Main thread only.

#include "app/shell/page_controller.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QObject;
class QWidget;

struct TShellFlags;

class TTabSwitch {
public:
  using TClock = std::function<qint64()>;  // epoch ms

  // shell: lastTab and finishedFormActivated; zoom: the layout's scale for
  // the gesture's log line.
  TTabSwitch(TPageController& pages, TShellFlags& shell, TClock clock, bool phoneMode);
  ~TTabSwitch();
  TTabSwitch(const TTabSwitch&) = delete;
  TTabSwitch& operator=(const TTabSwitch&) = delete;

  // Registers the handlers with the page model and the tab control.
  void install();
  void setZoom(std::function<double()> scale) { zoom = std::move(scale); }
  // The ride pages' pan gestures (Player, Training, GPX) reach
  // tabControlGesture.
  void watchGestures(const std::vector<QWidget*>& pages);

  void tabControlChange();
  // A gesture on the training charts, the video panel or the workout grid;
  // senderClass empty: no sender.
  void tabControlGesture(int gestureId, const QString& gestureName, const QString& senderClass,
                         QPointF at);

  void tiWizardClick();
  void tiAudioClick();
  // The audio tab opened: its output list is read again.
  std::function<void()> audioOpened;
  // The Beat page was opened: its taps start over.
  std::function<void()> beatOpened;
  void tiConfigClick();
  void tiPreferencesClick();
  void tiConnectionsClick();
  void tiConnections2Click();
  void tiDebugClick();
  void tiEditorClick();
  void tiGPXClick();
  void tiBeatClick();
  // Who opens the workouts page: its tab or entry; the zoom buttons or a
  // menu item, which keep the ride panel; the window's re-layout, which
  // leaves the ride panel as it is.
  enum class TOpening { click, zoom, relayout };
  void tiExercisesClick(TOpening by = TOpening::click);
  // The re-layout's sender is one of the zoom buttons (the side menu's zoom
  // items click them too).
  static bool isZoomSender(const QObject* sender);

  // The identifier of the pan gesture, which cycles the ride tabs.
  static constexpr int kPanGesture = 260;

  // Set by the save/open panel while it stores: tab changes are ignored.
  bool inStoreProcess = false;
  // Uncommitted FTP and maximum heart-rate edits of the Rider tab.
  bool ftp1Changed = false;
  bool ftp2Changed = false;
  bool bpm1Changed = false;
  bool bpm2Changed = false;
  // The page to return to after an invitation opened from the library.
  QString lastActiveTab;
  // The Training tab must not redraw its training (read by the training page).
  bool skipDisplayTraining = false;
  bool lastTabWasBrowser = false;
  // The Rider tab must not be laid out (while the first profile is built).
  bool ignoreConnectionResizing = false;
  // Who holds the playlist grids: 1 the Editor tab, 0 the player tab, -1
  // after a frame layout until a tab opener takes them again. The one place
  // that says it: the frame releases it and the editor's lists read it
  // through the program's ports.
  int playListOwner = 0;
  // The Editor tab was opened: the workout editor shows the loaded workout.
  std::function<void()> editorOpened;
  // The GPX tab was opened: its map shows (showGPXMap).
  std::function<void()> gpxOpened;

private:
  QString tabKey(int index) const;
  void leaveTab(const QString& key);
  void reopenActivePage(int previousTab);
  QString gestureRect() const;
  void cycleRideTabs();
  float tabHeight() const;
  void settingsPageClick(const char* handler);
  void moveRidePanelTo(const QString& tab, const char* parent);

  TPageController& pages;
  TShellFlags& shell;
  TClock clock;
  bool phoneMode;
  std::function<double()> zoom;
  qint64 lastGesture = std::numeric_limits<qint64>::min() / 2;
  std::unique_ptr<QObject> gestureFilter;
};
