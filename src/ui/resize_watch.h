#pragma once
// Runs a handler after every resize of the widget it watches (install it
// with installEventFilter); its parent owns it.

#include <QEvent>
#include <QObject>

#include <functional>

class TResizeWatch : public QObject {
public:
  TResizeWatch(QObject* parent, std::function<void()> resized)
      : QObject(parent), resized(std::move(resized)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> resized;
};
