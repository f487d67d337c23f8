// Progress bars: widths from value and maximum, setters from worker threads
// that never wait for the main thread, and the start-up status window.

#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "test_files.h"
#include "ui/progress_handler.h"
#include "ui/status_form.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A bar built from bare widgets, 300 pixels wide, so with a maximum of 100 each unit of value is 3
// pixels of width. The value frame and the label are children of the background, which deletes
// them; the background is declared first because the other two members need it while they are
// being initialised.
struct TBar {
  QFrame background;
  QFrame* value = new QFrame(&background);
  QLabel* label = new QLabel(&background);
  TBar() {
    background.resize(300, 26);
    value->resize(0, 26);
  }
};

// Each case gets a fresh bar and handler, applies its setter and compares the value frame's width
// with 300 * value / maximum: 40 of 100 gives 120, 50 of 200 gives 75, 99 of 100 gives 297. The
// result isn't clamped at the top, so 150 of 100 gives 450, while a negative value or a maximum of
// 0 gives 0.
TEST(MyProgressHandler, ValueWidthFollowsValueAndMaximum) {
  struct TCase {
    const char* name;
    std::function<void(TMyProgressHandler&)> set;
    int width;
  };
  const std::vector<TCase> cases = {
      {"a new handler draws nothing until a setter", [](TMyProgressHandler&) {}, 17},
      {"setValue", [](TMyProgressHandler& h) { h.setValue(40); }, 120},
      {"setMaxAndValue", [](TMyProgressHandler& h) { h.setMaxAndValue(200, 50); }, 75},
      {"setToMaxValueMinus1", [](TMyProgressHandler& h) { h.setToMaxValueMinus1(); }, 297},
      {"setToMaxValue", [](TMyProgressHandler& h) { h.setToMaxValue(); }, 300},
      {"past the maximum", [](TMyProgressHandler& h) { h.setValue(150); }, 450},
      {"setMaxValue redraws with the value",
       [](TMyProgressHandler& h) {
         // At the maximum of 100 this draws 150; the new maximum alone must then bring the width
         // to 75.
         h.setValue(50);
         h.setMaxValue(200);
       },
       75},
      {"maximum 0 draws nothing", [](TMyProgressHandler& h) { h.setMaxAndValue(0, 5); }, 0},
      {"negative value draws nothing", [](TMyProgressHandler& h) { h.setValue(-20); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBar bar;
    // No setter case ends at 17, so this start width tells an untouched frame from one drawn at 0.
    bar.value->resize(17, 26);
    TMyProgressHandler handler(&bar.background, bar.value, bar.label);
    c.set(handler);
    EXPECT_EQ(bar.value->width(), c.width);
  }
}

TEST(MyProgressHandler, InfoAndLayoutWithAndWithoutLabel) {
  TBar bar;
  TMyProgressHandler handler(&bar.background, bar.value, bar.label);
  handler.setMaxAndValueAndInfo(10, 5, "50% Load riders");
  EXPECT_EQ(bar.label->text(), "50% Load riders");
  // The value stays 5 of 10, so the new size alone must redraw the value frame to half of 400.
  handler.setWidthAndHeight(400, 30);
  EXPECT_EQ(bar.background.size(), QSize(400, 30));
  EXPECT_EQ(bar.label->geometry(), QRect(0, 0, 400, 30));
  EXPECT_EQ(bar.value->geometry(), QRect(0, 0, 200, 30));
  handler.setPosition(12, 7);
  EXPECT_EQ(bar.background.pos(), QPoint(12, 7));

  TBar noLabel;
  TMyProgressHandler quiet(&noLabel.background, noLabel.value, nullptr);
  quiet.setInfo("ignored");  // no label: nothing, and no failure
  quiet.setValueAndInfo(50, "ignored");
  EXPECT_EQ(noLabel.value->width(), 150);
}

TEST(MyProgressHandler, WorkerSettersNeverWaitForTheMainThread) {
  TBar bar;
  TMyProgressHandler handler(&bar.background, bar.value, bar.label);
  // The main thread blocks on the worker without serving anything: a setter
  // that waited for the main thread would hang here.
  std::thread worker([&] {
    for (int i = 1; i <= 1000; ++i) handler.setValueAndInfo(i % 101, QString::number(i));
    handler.setMaxAndValueAndInfo(200, 50, "done");
  });
  // Joining handles no events, so the redraws asked for by the worker are still pending at the
  // next two checks.
  worker.join();
  EXPECT_EQ(bar.value->width(), 0);  // nothing touched off the main thread
  EXPECT_EQ(bar.label->text(), "");
  QApplication::processEvents();
  // The newest numbers win, drawn once on the main thread.
  EXPECT_EQ(handler.value(), 50);
  EXPECT_EQ(handler.maxValue(), 200);
  EXPECT_EQ(bar.value->width(), 75);
  EXPECT_EQ(bar.label->text(), "done");
}

TEST(MyProgressHandler, QueuedRedrawAfterTheHandlerIsGoneDoesNothing) {
  TBar bar;
  auto handler = std::make_unique<TMyProgressHandler>(&bar.background, bar.value, bar.label);
  // The thread has ended before the handler is destroyed, so the two never overlap; only the
  // queued redraw is left over.
  std::thread([&] { handler->setValue(60); }).join();
  handler.reset();
  QApplication::processEvents();  // the pending redraw died with its handler
  // The widgets outlive the handler, so a redraw that still ran would show here as 180, which is
  // 60 of 100 on 300 pixels.
  EXPECT_EQ(bar.value->width(), 0);
}

TEST(StatusF, ResizeCentresABarOfAThirdOfTheWidth) {
  TStatusF status;
  EXPECT_EQ(status.windowTitle(), "Spindora - Start");
  EXPECT_TRUE(status.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(status.lStatus->text(), "...");
  EXPECT_EQ(status.myProgressHandler->maxValue(), 100);
  // A third of 900 is a bar 300 wide; centred, it starts at (900 - 300) / 2 = 300 and, being 30
  // high, at (600 - 30) / 2 = 285.
  status.MyResize(900, 600, 0, 0);
  EXPECT_EQ(status.rBackground->geometry(), QRect(0, 0, 900, 600));
  EXPECT_EQ(status.pbStatus->geometry(), QRect(300, 285, 300, 30));
  EXPECT_EQ(status.lStatus->geometry(), QRect(0, 0, 300, 30));
  status.setProgress(40, "40% Load riders");
  EXPECT_EQ(status.pbStatusValue->geometry(), QRect(0, 0, 120, 30));
  EXPECT_EQ(status.lStatus->text(), "40% Load riders");
}

TEST(StatusF, CoversTheWindowWhileItInitialisesAndShowsEachStep) {
  QTemporaryDir dir;
  const QString logFile = dir.filePath("status.log");
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  QMainWindow window;
  auto* central = new QWidget(&window);
  window.setCentralWidget(central);
  auto* button = new QLabel("page", central);
  window.resize(1200, 800);
  window.show();

  auto status = TStatusF::showOver(central);
  EXPECT_EQ(status->geometry(), central->rect());
  EXPECT_FALSE(button->isEnabled());
  status->reportStep(60, "Load riders");
  EXPECT_EQ(status->lStatus->text(), "60% Load riders");
  EXPECT_EQ(status->pbStatus->width(), central->width() / 3);
  // The third is an integer division made before the 0.6 is applied, so a central width of 1000
  // gives 333 and then 200.
  EXPECT_EQ(status->pbStatusValue->width(), std::lround(central->width() / 3 * 0.6));
  // Follows the window's size.
  window.resize(1500, 900);
  QApplication::processEvents();
  EXPECT_EQ(status->geometry(), central->rect());
  EXPECT_EQ(status->pbStatus->width(), central->width() / 3);

  // Destroying the status window is what enables the page's widgets again.
  status.reset();
  EXPECT_TRUE(button->isEnabled());
  // The log is closed before its file is read back, so that the step's line can be looked for in
  // it.
  mlog::prepareFree();
  const QString log = QString::fromUtf8(readBytes(logFile));
  EXPECT_TRUE(log.contains("-Info 60 - 60% Load riders\r\n"));
}

}  // namespace
