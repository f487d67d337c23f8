#pragma once
// The start-up benchmark's mark: once installed on the application, the
// moment the first widget has been painted and handed to the screen goes to
// stderr as "first paint <ns>" on the monotonic clock. It only reports. The
// program installs it with SPINDORA_REPORT_FIRST_PAINT set; the benchmark's
// empty reference window always does, so both are timed the same way.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <ctime>

class TFirstPaintReport : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QCoreApplication::instance()->removeEventFilter(this);
      // Runs once this paint and the flush that follows it are done.
      QTimer::singleShot(0, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "first paint %lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stderr);
      });
    }
    return false;
  }
};
