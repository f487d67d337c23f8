/*
 * Writes the caption only when it differs, and on the main thread whichever thread asks.
 */
#include "app/layout/form_caption.h"

#include "foundation/main_thread.h"

void TFormCaption::setFormCaptionSync(const QString& text) {
  if (TMainThread::isMainThread()) {
    setWhenChanged(text);
    return;
  }
  // This object must outlive the queued step.
  TMainThread::queue([this, text] { setWhenChanged(text); });
}

void TFormCaption::setWhenChanged(const QString& text) {
  if (get() != text) set(text);
}
