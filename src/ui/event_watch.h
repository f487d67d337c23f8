#pragma once
// Runs a handler after every event of one type (a resize, a font change) of
// the objects it watches (install it with installEventFilter); its parent
// owns it. Main thread only.

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

class TEventWatch : public QObject {
public:
  TEventWatch(QObject* parent, QEvent::Type type, std::function<void()> handler)
      : QObject(parent), type(type), handler(std::move(handler)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == type) handler();
    return QObject::eventFilter(watched, event);
  }

private:
  QEvent::Type type;
  std::function<void()> handler;
};
