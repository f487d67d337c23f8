// The start-up benchmark's reference: an empty Qt Widgets window of the
// program's size, reporting its first paint exactly as the program does with
// SPINDORA_REPORT_FIRST_PAINT ("first paint <ns>" on the monotonic clock,
// once the paint and its flush are done).

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class TFirstPaintReport : public QObject {
public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QCoreApplication::instance()->removeEventFilter(this);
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

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TFirstPaintReport report;
  app.installEventFilter(&report);
  QWidget window;
  window.resize(1600, 1000);
  window.show();
  return app.exec();
}
