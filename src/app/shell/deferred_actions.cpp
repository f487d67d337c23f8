/*
 * Queues button presses from any thread and carries them out later on the thread that calls
 * process(). post() appends under the mutex and then signals through posted; process() takes the
 * whole queue at once and passes each entry to runDeferredButtonClick, which looks up the row,
 * enables the control and calls the handler. The mutex guards the queue alone, so handlers must be
 * set before posts are run.
 */
#include "app/shell/deferred_actions.h"

#include "foundation/mlog.h"

const std::array<TDeferredActions::TActionRow, TDeferredActions::kActionCount>&
TDeferredActions::actionRows() {
  // Row n must stand at index n - 1, because runDeferredButtonClick finds it by position and does
  // not read the number.
  static const std::array<TActionRow, kActionCount> rows{{
      {1, "", "processAnswerYes"},
      {2, "", "processAnswerOK"},
      {3, "", "processAnswerNo"},
      {4, "pPlay", "btStepBackwardClickX"},
      {5, "pPlay", "btBackwardClickX"},
      {6, "pPlay", "btPlayClickX"},
      {7, "pPlay", "btPauseClickX"},
      {8, "pPlay", "btForwardClickX"},
      {9, "pPlay", "btStepForwardClickX"},
      {10, "pPlay", "btStopClickX"},
      {11, "btRider1Play", "toggleRider1Pause"},
      {12, "btRider2Play", "toggleRider2Pause"},
      {13, "btPlayerStepBackward", "playerStepBackward"},
      {14, "btPlayerStepForward", "playerStepForward"},
      {15, "btPlayerPlay", "startPlayer"},
      {16, "btPlayerPause", "pausePlayer"},
  }};
  return rows;
}

void TDeferredActions::setHandler(int number, THandler handler) {
  // Handlers are stored under their own number; slot 0 stays unused.
  if (number >= 1 && number <= kActionCount) handlers[number] = std::move(handler);
}

void TDeferredActions::post(int doButtonClickIndex, const TControlId& doButtonClickSender) {
  {
    std::lock_guard lock(mutex);
    // Only the newest waiting post is compared: 6, 6 is one press, but 6, 7, 6 stays three.
    if (!posts.empty() && posts.back().index == doButtonClickIndex &&
        posts.back().sender == doButtonClickSender)
      return;
    posts.push_back({doButtonClickIndex, doButtonClickSender});
  }
  // Called after the lock is released, so the callback may use this object without a deadlock.
  if (posted) posted();
}

bool TDeferredActions::doButtonClickProcess() const {
  std::lock_guard lock(mutex);
  return !posts.empty();
}

void TDeferredActions::process() {
  std::deque<TPost> taken;
  {
    std::lock_guard lock(mutex);
    // Leaves an empty queue, so doButtonClickProcess() is false while the taken posts are still
    // running.
    taken.swap(posts);
  }
  // Handlers run outside the lock: they may post again (for the next run).
  for (const TPost& post : taken) {
    // One failing action must not swallow the presses after it.
    try {
      runDeferredButtonClick(post.index, post.sender);
    } catch (const std::exception& e) {
      mlog::exception("Error in deferred action " + QString::number(post.index), e);
    }
  }
}

void TDeferredActions::runDeferredButtonClick(int number, const TControlId& sender) {
  if (number < 1 || number > kActionCount) return;
  const TActionRow& row = actionRows()[number - 1];
  if (*row.controlEnabledFirst && enableControl) enableControl(row.controlEnabledFirst);
  if (handlers[number]) {
    handlers[number](sender);
  } else {
    mlog::info(QString("Deferred action without handler: ") + row.handler);
  }
}
