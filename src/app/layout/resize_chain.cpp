#include "app/layout/resize_chain.h"

#include "app/layout/window_scale.h"
#include "app/shell/shell_state.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDateTime>
#include <QPoint>
#include <QSize>

#include <cmath>

namespace {

constexpr qint64 kFormResizeSpacingMs = 100;
constexpr qint64 kMyResizeSpacingMs = 1000;
constexpr qint64 kFullScreenMenuResetMs = 5000;


template <typename F, typename... A>
void call(const F& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}

}  // namespace

TResizeChain::TResizeChain(TWindowScale& scale, TShellFlags& shell, TLayoutFlags& view,
                           TClock clock)
    : scale(scale), shell(shell), view(view), clock(std::move(clock)) {}

void TResizeChain::setPageRoutine(TLayoutPage page, TPageRoutine routine) {
  pages[index(page)] = std::move(routine);
}

void TResizeChain::FormResize(QObject* sender) {
  if (shell.startClose) return;
  if (shell.finishedFormActivated && !view.maximized && shell.splitHeight > 0) {
    call(hooks.setWindowHeight, shell.splitHeight);
    return;
  }
  checkFormResize(sender, false);
}

void TResizeChain::checkFormResize(QObject* sender, bool force) {
  if (!shell.finishedFormActivated) {
    firstFormResizeProcessed = true;
    return;
  }
  if (view.skipFormResize) return;
  const QString info = hooks.displayInfo ? hooks.displayInfo() : QString();
  if (view.inFullscreenMode && !displayInfo.isEmpty() && displayInfo != info) {
    // The window moved to another display: the ride display timer enters
    // full screen again there.
    call(hooks.leaveFullScreen);
    view.doShowFullScreenInit = true;
    view.doShowFullScreen = true;
    return;
  }
  displayInfo = info;
  const float w = scale.unreducedWidth();
  const float h = scale.getLogicalHeight();
  // Like with like: the width fix narrows the new width as it did xwidth.
  const float reduced = scale.reducedWidth(w);
  if (!force && std::fabs(reduced - scale.getXWidth()) < 2 &&
      std::fabs(h - scale.getXHeight()) < 2) {
    mlog::info("Skip FormResize because of same size");
    return;
  }
  mlog::info("FormResize " + QString::number(scale.getXWidth()) + " " + QString::number(w) + " " +
             QString::number(scale.getXHeight()) + " " + QString::number(h) + " " +
             TStringUtils::BoolToStr(force));
  if (hooks.getFormCaption) call(hooks.setFormCaption, hooks.getFormCaption());
  // What the new logical size changes (the side menu's height) goes onto
  // the widgets with the re-layout, or on its own when that has to wait.
  ++relayouts;
  scale.InitDisplayValues();
  if (lastFormResize == 0) {
    doProcessFormResize(sender);
  } else if (now() - lastFormResize <= kFormResizeSpacingMs) {
    mlog::info("Wait for processFormResize");
    processFormResize_ = true;
  } else {
    doProcessFormResize(sender);
  }
  endRelayout();
}

void TResizeChain::doProcessFormResize(QObject* sender) {
  lastFormResize = now();
  processFormResize_ = false;
  mlog::info("doProcessFormResize");
  // The editor's opening after the re-layout goes onto the widgets with it.
  ++relayouts;
  MyResize(sender);
  if (hooks.editorVisible && hooks.editorVisible()) call(hooks.openEditor, sender);
  if (editorShown()) holdEditorLayout();
  endRelayout();
}

bool TResizeChain::holdEditorLayout() {
  if (relayouts == 0) return false;
  editorLayoutHeld = true;
  return true;
}

void TResizeChain::endRelayout() {
  // Every step of the re-layout has asked for what it needs: the editor
  // page is laid out once, for the size they all left (still inside the
  // re-layout, so its commit is this one).
  if (relayouts == 1 && editorLayoutHeld) {
    editorLayoutHeld = false;
    if (editorRoutine.layout) editorRoutine.layout();
  }
  // The pages (the editor's too) have taken the ride panel where they
  // show it: at a page's width the panel is framed again.
  if (relayouts == 1 && rideFramed) {
    rideFramed = false;
    call(hooks.refitRidePanel);
  }
  if (--relayouts == 0) call(hooks.commit);
}

QString TResizeChain::clientText() const {
  const QSize client = hooks.clientSize ? hooks.clientSize() : QSize();
  const QPoint position = hooks.windowPosition ? hooks.windowPosition() : QPoint();
  return QString::number(client.width()) + "*" + QString::number(client.height()) + " " +
         QString::number(scale.getXWidth()) + "#" + QString::number(scale.getXHeight()) + " " +
         QString::number(position.x()) + "*" + QString::number(position.y());
}

void TResizeChain::MyResize(QObject* sender) {
  if (now() - lastMyResize < kMyResizeSpacingMs) {
    mlog::info("wait for MyResize (" +
               QDateTime::fromMSecsSinceEpoch(lastMyResize).toString("yyyy-MM-dd hh:mm:ss.zzz") +
               ")");
    doMyResize_ = true;
    modalResizeObject = sender;
    return;
  }
  lastMyResize = now();
  if (scale.getXWidth() == 0) {
    mlog::info("MyResize xwidth not set -> exit");
    return;
  }
  ++myResizes;
  ++relayouts;
  rideFramed = true;
  mlog::info("MyResize (Client/x): " + clientText());
  // Step 5 (the side menu's full-screen item) arrives with the side menu.
  call(hooks.frameStep, 1);
  call(hooks.resizeQuestion);
  for (int step = 2; step <= 8; ++step) call(hooks.frameStep, step);
  call(hooks.bringRiderControlsToFront);
  call(hooks.frameStep, 9);
  mlog::info("Resize More");
  if (hooks.sideMenuExists && hooks.sideMenuExists()) {
    call(hooks.frameStep, 10);
    mlog::info("Resize Menu");
    call(hooks.layoutSideMenu);
  }
  mlog::info("Resize Timer");
  call(hooks.rearrangeExercisePanel);
  mlog::info("Font Resize");
  call(hooks.fontResize);
  call(hooks.frameStep, 11);
  call(hooks.rearrangeRideLabels);
  mlog::info("Resize Play");
  call(hooks.frameStep, 12);
  mlog::info("Resize Question");
  call(hooks.setQuestionMemoHeight);
  mlog::info("Resize Reconnect");
  call(hooks.frameStep, 13);
  call(hooks.frameStep, 14);
  call(hooks.rearrangeQuickButtons);
  call(hooks.rearrangeQuickPanel);
  call(hooks.frameStep, 15);
  call(hooks.rearrangeQuickButtons);
  call(hooks.setTabControlHeight, true);
  mlog::info("Resize SaveOpen");
  call(hooks.rearrangeSaveOpenPanel);
  call(hooks.myResizeTabs);
  myResizeTabControl();
  call(hooks.redrawExercise);
  // The split view hides every page: there is none to open again (the
  // menu's last page would take the ride panel off the low window).
  if (!view.inCompressedView && view.maximized) {
    call(hooks.reclickActivePanel, sender);
    if (editorShown()) holdEditorLayout();
  }
  call(hooks.bringQuestionToFront);
  endRelayout();
  mlog::info("Finished MyResize (Client/x): " + clientText());
}

void TResizeChain::relayoutAtOnce(QObject* sender) {
  doMyResize_ = false;
  modalResizeObject = nullptr;
  lastMyResize = 0;
  MyResize(sender);
}

void TResizeChain::myResizeTabControl() {
  if (!shell.finishedFormActivated || view.inCompressedView) return;
  firstResizeDone_ = true;
  for (int page = 0; page < kLayoutPageCount; ++page) runPageRoutine(TLayoutPage(page));
  mlog::info("finished myResizeTabControl");
}

void TResizeChain::runPageRoutine(TLayoutPage page) {
  const TPageRoutine& routine = pages[index(page)];
  if (!routine.layout) return;
  // A hidden page is only flagged; its opening lays it out once.
  if (!routine.visible || !routine.visible()) {
    needResize_[index(page)] = true;
    return;
  }
  routine.layout();
  needResize_[index(page)] = false;
}

void TResizeChain::openPage(TLayoutPage page) {
  if (!needResize_[index(page)]) return;
  const TPageRoutine& routine = pages[index(page)];
  if (routine.layout) routine.layout();
  needResize_[index(page)] = false;
}

void TResizeChain::activationFinished() {
  if (!firstFormResizeProcessed) return;
  mlog::info("firstFormResizeProcessedYet");
  checkFormResize(nullptr, true);
}

void TResizeChain::riderDisplayStep() {
  if (doMyResize_ && now() - lastMyResize > kMyResizeSpacingMs) {
    doMyResize_ = false;
    QObject* sender = modalResizeObject.data();
    modalResizeObject = nullptr;
    MyResize(sender);
  }
  if (processFormResize_) doProcessFormResize(nullptr);
}
