#pragma once
// The resize chain: window resize event -> resize check (same size? display
// changed in full screen? too soon?) -> deferred resize -> general
// re-layout -> page re-layout -> re-opening of the visible page. A resize
// within 100 ms of the previous deferred resize, and a general re-layout
// within 1,000 ms of the previous one, are noted and carried out by the
// ride display timer's step (riderDisplayStep), so a drag never runs the
// whole re-layout for every event. Main thread only; time from an injected
// clock.

#include "app/layout/layout_flags.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class TWindowScale;
struct TShellFlags;

// The pages with a layout routine, in the order the page re-layout runs them
// (the zones editor last: it follows the window's size while it shows too).
enum class TLayoutPage {
  wizard, exercises, player, connections, config, download, browser, videoChat, gpx, debug,
  trainings, storage, zones
};
inline constexpr int kLayoutPageCount = 13;

// A page's layout routine: whether its panel shows, and the layout itself.
struct TPageRoutine {
  std::function<bool()> visible;
  std::function<void()> layout;
};

// What the chain runs of the other layout parts; each empty hook is skipped.
struct TResizeHooks {
  // Width "*" height of the physical work area of the window's display.
  std::function<QString()> displayInfo;
  std::function<void()> leaveFullScreen;
  // The reduced ride view keeps its window height.
  std::function<void(int height)> setWindowHeight;
  std::function<QString()> getFormCaption;
  std::function<void(const QString& text)> setFormCaption;
  std::function<QSize()> clientSize;
  std::function<QPoint()> windowPosition;
  // Frame steps F1 to F15 of the ride screen, by number.
  std::function<void(int step)> frameStep;
  // The ride screen's routines at their places in the re-layout.
  std::function<void()> bringRiderControlsToFront;  // after F8
  std::function<bool()> sideMenuExists;
  std::function<void()> layoutSideMenu;             // F10's menu layout
  std::function<void()> rearrangeExercisePanel;     // "Resize Timer"
  // "Font Resize": the font sizes, the rider grids' rows, the icon
  // buttons, then the exercise panel again.
  std::function<void()> fontResize;
  std::function<void()> rearrangeRideLabels;        // after F11
  std::function<void()> rearrangeQuickButtons;
  std::function<void()> rearrangeQuickPanel;
  std::function<void()> redrawExercise;             // the chart drawn again
  std::function<void()> resizeQuestion;
  std::function<void()> setQuestionMemoHeight;  // with the present full-size flag
  std::function<void(bool setPositionY)> setTabControlHeight;
  std::function<void()> rearrangeSaveOpenPanel;
  std::function<void()> myResizeTabs;
  std::function<bool()> editorVisible;  // the visible page is tiEditor
  std::function<void(QObject* sender)> openEditor;
  std::function<void(QObject* sender)> reclickActivePanel;
  std::function<void()> bringQuestionToFront;  // background and question both shown
  // At the end of a re-layout that framed the ride screen: the pages may
  // have taken the ride panel since F1 measured it, and it is framed again
  // when its width changes with that.
  std::function<void()> refitRidePanel;
  // Carries the logical geometry onto the widgets.
  std::function<void()> commit;
};

class TResizeChain {
public:
  using TClock = std::function<qint64()>;  // epoch ms

  TResizeChain(TWindowScale& scale, TShellFlags& shell, TLayoutFlags& view, TClock clock);
  void setHooks(TResizeHooks hooks) { this->hooks = std::move(hooks); }
  // The program fills this one once the pages' openings exist (empty: none).
  void setReclickActivePanel(std::function<void(QObject* sender)> reclick) {
    hooks.reclickActivePanel = std::move(reclick);
  }
  void setPageRoutine(TLayoutPage page, TPageRoutine routine);
  // The editor page has no request flag: it is laid out whenever the
  // re-layout re-opens it (the visible page) and after a deferred resize.
  void setEditorRoutine(TPageRoutine routine) { editorRoutine = std::move(routine); }
  // A layout of the editor page asked for inside a re-layout (by the chain,
  // the re-opened tab, the editor's mode) is noted and true is returned:
  // the re-layout's end lays the page out once, before its commit. Outside
  // one false: the caller lays it out at once.
  bool holdEditorLayout();

  void FormResize(QObject* sender);
  void checkFormResize(QObject* sender, bool force);
  void doProcessFormResize(QObject* sender);
  void MyResize(QObject* sender);
  // The general re-layout now, however soon after the last: a switch of the
  // window's arrangement (full screen on or off) would otherwise show the
  // old one until the ride display timer's step. A refused one is taken
  // along.
  void relayoutAtOnce(QObject* sender);
  void myResizeTabControl();
  // The end of the first activation: a resize that came before it is
  // applied now.
  void activationFinished();
  // The ride display timer's part: the refused re-layout once 1,000 ms have
  // passed, then the deferred resize.
  void riderDisplayStep();
  // A page's opening routine: lays the page out when that was asked for
  // while it was hidden.
  void openPage(TLayoutPage page);

  bool processFormResize() const { return processFormResize_; }
  // A re-layout or resize waits for its step (the clock keeps running).
  bool stepPending() const { return doMyResize_ || processFormResize_; }
  bool doMyResize() const { return doMyResize_; }
  bool firstFormResizeProcessedYet() const { return firstFormResizeProcessed; }
  bool firstResizeDone() const { return firstResizeDone_; }
  bool needResize(TLayoutPage page) const { return needResize_[index(page)]; }
  QString displayInfoStr() const { return displayInfo; }
  int myResizeCount() const { return myResizes; }
  // A general re-layout (or the deferred resize around it) is running: it
  // ends with one commit onto the widgets, so a part that changes the store
  // meanwhile leaves its own to that commit.
  bool relayingOut() const { return relayouts > 0; }

private:
  static size_t index(TLayoutPage page) { return static_cast<size_t>(page); }
  void runPageRoutine(TLayoutPage page);
  // The outermost re-layout's end carries the store onto the widgets.
  void endRelayout();
  bool editorShown() const { return editorRoutine.visible && editorRoutine.visible(); }
  QString clientText() const;
  qint64 now() const { return clock(); }

  TWindowScale& scale;
  TShellFlags& shell;
  TLayoutFlags& view;
  TClock clock;
  TResizeHooks hooks;
  std::array<TPageRoutine, kLayoutPageCount> pages;
  TPageRoutine editorRoutine;
  // The editor page waits for the end of the running re-layout.
  bool editorLayoutHeld = false;
  // The running re-layout framed the ride screen (a general re-layout ran).
  bool rideFramed = false;
  std::array<bool, kLayoutPageCount> needResize_{};
  qint64 lastFormResize = 0;
  bool processFormResize_ = false;
  QString displayInfo;
  qint64 lastMyResize = 0;
  bool doMyResize_ = false;
  // The sender of a refused re-layout; a destroyed one becomes null.
  QPointer<QObject> modalResizeObject;
  bool firstFormResizeProcessed = false;
  bool firstResizeDone_ = false;
  int myResizes = 0;
  // Re-layouts under way (a deferred resize holds its own around MyResize;
  // a page routine may start another).
  int relayouts = 0;
};
