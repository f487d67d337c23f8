#pragma once
// A progress bar made of two rectangles, the background (full scale) and the
// value rectangle over its left part, and an optional label on top. The
// handler owns none of the widgets; it keeps the maximum and the value.
//
// The value setters may be called from any thread (downloads, uploads,
// connecting devices). They store the number at once and never wait: off the
// main thread they ask the main thread for one redraw, which draws the
// newest numbers when it runs (the latest value wins). Widgets are only ever
// touched on the main thread, the label's text included.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>

class QLabel;
class QWidget;

class TMyProgressHandler : public QObject {
public:
  // info may be null. maxValue starts at 100, value at 0.
  TMyProgressHandler(QWidget* pbBackground, QWidget* pbValue, QLabel* info);

  void setValue(int value);
  void setMaxValue(int max);
  void setMaxAndValue(int max, int value);
  void setValueAndInfo(int value, const QString& info);
  void setMaxAndValueAndInfo(int max, int value, const QString& info);
  void setToMaxValue();
  // A step shown as nearly done.
  void setToMaxValueMinus1();
  // Nothing when there is no label.
  void setInfo(const QString& info);

  // Main thread only: background and label size, then resizeInternal.
  void setWidthAndHeight(double width, double height);
  // Main thread only: moves the background within its parent.
  void setPosition(double x, double y);
  // Main thread only: the label covers the background; the value rectangle
  // gets the background's height and the width for the current value.
  void resizeInternal();

  int value() const { return value_; }
  int maxValue() const { return maxValue_; }

  // Width of the value rectangle: background width * value / maxValue, not
  // clamped above (a value past the maximum reaches past the end); 0 for a
  // maximum of 0 or a negative result.
  static int valueWidth(int backgroundWidth, int value, int maxValue);

private:
  void requestRedraw();
  void redraw();

  QPointer<QWidget> pbConnections;
  QPointer<QWidget> pbConnectionsValue;
  QPointer<QLabel> lInfo;
  std::atomic<int> maxValue_{100};
  std::atomic<int> value_{0};
  std::atomic<bool> redrawQueued_{false};
  std::mutex infoLock_;
  QString pendingInfo_;
  bool infoPending_ = false;
};
