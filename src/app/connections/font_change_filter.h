#pragma once
// Tells of a watched widget's font change: a zoom reaches a grid's font
// after its columns took their texts' widths. Main thread only.

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

class TFontChangeFilter : public QObject {
public:
  TFontChangeFilter(QObject* parent, std::function<void()> changed)
      : QObject(parent), changed(std::move(changed)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FontChange) changed();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> changed;
};
