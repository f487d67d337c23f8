// The start-up benchmark's reference: an empty Qt Widgets window of the
// program's size, reporting its first paint exactly as the program does with
// SPINDORA_REPORT_FIRST_PAINT ("first paint <ns>" on the monotonic clock,
// once the paint and its flush are done).

#include "foundation/first_paint_report.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TFirstPaintReport report;
  app.installEventFilter(&report);
  QWidget window;
  window.resize(1600, 1000);
  window.show();
  return app.exec();
}
