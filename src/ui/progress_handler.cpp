/*
 * Shows a number as the width of one widget inside another, with an optional text. The setters
 * store the numbers in atomics and the text under a mutex, then go through requestRedraw, which
 * draws at once on the main thread and otherwise queues redraw on the event loop. redraw and
 * resizeInternal both take the width from valueWidth, so a new value and a new size give the same
 * bar.
 */
#include "ui/progress_handler.h"

#include "foundation/main_thread.h"

#include <QLabel>
#include <QWidget>

#include <cmath>

TMyProgressHandler::TMyProgressHandler(QWidget* pbBackground, QWidget* pbValue, QLabel* info)
    : pbConnections(pbBackground), pbConnectionsValue(pbValue), lInfo(info) {}

int TMyProgressHandler::valueWidth(int backgroundWidth, int value, int maxValue) {
  if (maxValue == 0) return 0;
  // Calculated in double, so the product cannot overflow an int: a background of 300 with value 40
  // of 100 gives 120.
  const double width = double(backgroundWidth) * value / maxValue;
  return width <= 0 ? 0 : int(std::lround(width));
}

void TMyProgressHandler::setValue(int value) {
  value_ = value;
  requestRedraw();
}

void TMyProgressHandler::setMaxValue(int max) {
  maxValue_ = max;
  requestRedraw();
}

void TMyProgressHandler::setMaxAndValue(int max, int value) {
  // Stored without a redraw of its own, since the one setValue requests draws both numbers.
  maxValue_ = max;
  setValue(value);
}

void TMyProgressHandler::setValueAndInfo(int value, const QString& info) {
  setValue(value);
  setInfo(info);
}

void TMyProgressHandler::setMaxAndValueAndInfo(int max, int value, const QString& info) {
  maxValue_ = max;
  setValue(value);
  setInfo(info);
}

void TMyProgressHandler::setToMaxValue() { setValue(maxValue_); }

void TMyProgressHandler::setToMaxValueMinus1() { setValue(maxValue_ - 1); }

void TMyProgressHandler::setInfo(const QString& info) {
  if (!lInfo) return;
  {
    // The lock must end before requestRedraw: on the main thread that runs redraw directly, which
    // locks the same non-recursive mutex.
    std::lock_guard guard(infoLock_);
    pendingInfo_ = info;
    infoPending_ = true;
  }
  requestRedraw();
}

void TMyProgressHandler::requestRedraw() {
  if (TMainThread::isMainThread()) {
    redraw();
    return;
  }
  // One redraw on its way is enough: it draws whatever is newest when it runs.
  if (redrawQueued_.exchange(true)) return;
  // With this object as the context, the call is dropped if the handler is destroyed before it
  // runs.
  QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

void TMyProgressHandler::redraw() {
  // Cleared before the numbers are read, so a value stored while drawing queues another redraw and
  // is not lost.
  redrawQueued_ = false;
  if (pbConnections && pbConnectionsValue) {
    pbConnectionsValue->resize(valueWidth(pbConnections->width(), value_, maxValue_),
                               pbConnectionsValue->height());
  }
  QString info;
  bool hasInfo = false;
  {
    std::lock_guard guard(infoLock_);
    // Takes the flag and resets it in one step, so a redraw for a number alone leaves the label's
    // text as it is.
    std::swap(hasInfo, infoPending_);
    info = pendingInfo_;
  }
  if (hasInfo && lInfo) lInfo->setText(info);
}

void TMyProgressHandler::setWidthAndHeight(double width, double height) {
  const QSize size(int(std::lround(width)), int(std::lround(height)));
  if (pbConnections) pbConnections->resize(size);
  if (lInfo) lInfo->resize(size);
  resizeInternal();
}

void TMyProgressHandler::setPosition(double x, double y) {
  if (pbConnections) pbConnections->move(int(std::lround(x)), int(std::lround(y)));
}

void TMyProgressHandler::resizeInternal() {
  if (!pbConnections) return;
  if (lInfo) lInfo->setGeometry(0, 0, pbConnections->width(), pbConnections->height());
  if (pbConnectionsValue) {
    pbConnectionsValue->setGeometry(0, 0, valueWidth(pbConnections->width(), value_, maxValue_),
                                    pbConnections->height());
  }
}
