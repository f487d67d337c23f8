/*
 * Draws one training at a time: displayTraining puts requests in order and run does the drawing
 * through the port. A call that arrives while run is active only leaves its request in pending_,
 * and the loop of the outer call picks it up. No lock protects this state, so calls have to come
 * from one thread.
 */
#include "app/history/training_view.h"

#include "foundation/mlog.h"
#include "model/training/training.h"

void TTrainingView::displayTraining(TTraining* training, bool forceFull, const QString& callerTag,
                                    bool afterSave, bool evenIfHidden) {
  TDisplayRequest request{training, forceFull, callerTag, afterSave, evenIfHidden};
  if (inDisplay_) {
    // Kept for when the running display ends; a forced or post-save request
    // keeps its force when a later plain one replaces it.
    if (pending_) {
      request.forceFull = request.forceFull || pending_->forceFull;
      request.afterSave = request.afterSave || pending_->afterSave;
      request.evenIfHidden = request.evenIfHidden || pending_->evenIfHidden;
    }
    // There is one slot: the newest request's training and callerTag replace the older ones.
    pending_ = request;
    return;
  }
  inDisplay_ = true;
  std::optional<TDisplayRequest> next = request;
  while (next) {
    // Cleared before the run, so what stands here afterwards was asked for during it.
    pending_.reset();
    // An exception that escaped would leave inDisplay_ set, and later requests would only be
    // stored.
    try {
      run(*next);
    } catch (const std::exception& e) {
      mlog::error("displayTraining-Error (" + next->callerTag + "): " + QString::fromUtf8(e.what()));
    }
    next = pending_;
  }
  inDisplay_ = false;
}

void TTrainingView::run(const TDisplayRequest& request) {
  if (formDestroyReached || skipDisplayTraining || request.training == nullptr) return;
  if (!port.isShown() && !request.evenIfHidden) return;
  TTraining& training = *request.training;
  {
    TTrainingGuard guard(training.mutex());
    if (port.inCompressedView() && training.started <= 0) return;
    currentTrainingFilename = training.filename;
  }
  if (!port.inCompressedView()) {
    const TRider* rider = port.riderOf(training);
    const TUploadMark upload = TTrainingHeader::uploadMark(training, rider);
    const bool full = table_.display(training, cache, port.contextFor(training), request.forceFull);
    if (full) header_ = TTrainingHeader::of(training, rider, port.deviceList());
    // The upload mark keeps the button's state when no platform mark applies.
    if (!upload.keep) header_.upload = upload;
    header_.dateLine = TTrainingHeader::dateLineOf(training);
    port.showHeader(header_, full);
    port.showTable(table_, full);
  }
  port.showCharts(training, request.afterSave);
}
