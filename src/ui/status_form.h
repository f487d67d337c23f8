#pragma once
// The start-up status window: a black area with one progress bar (and its
// text) in the middle, shown over the main window while the program
// initialises.
//
// Use from the start code:
//   auto status = TStatusF::showOver(mainWindow);   // covers the window
//   status->reportStep(40, translation::get(..., "Load riders"));
//   ...
//   status.reset();                                  // gone, window usable
// reportStep shows "40% Load riders", logs "40 - 40% Load riders" and lets
// the window repaint while the main thread works.

#include <QPointer>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class TMyProgressHandler;

class TStatusF : public QWidget {
public:
  // Without parent: a borderless window "Spindora - Start" of 418 by 49.
  explicit TStatusF(QWidget* parent = nullptr);
  ~TStatusF() override;

  // A status covering host (following its size) with an opaque black
  // background, in front of host's other children, which are disabled until
  // the status is destroyed.
  static std::unique_ptr<TStatusF> showOver(QWidget* host);
  // The same cover, but host's other children stay usable: shown before
  // host's pages exist. takeOver() then covers host as showOver does: it
  // disables the children made meanwhile and comes to the front again.
  static std::unique_ptr<TStatusF> coverOnly(QWidget* host);
  void takeOver();

  // Background xwidth by xheight at (xPos, yPos); the bar a third of that
  // width and 30 high, centred in it; the label as wide as the bar.
  void MyResize(double xwidth, double xheight, double xPos, double yPos);
  // Sets value (percent) and text, then lets the application process its
  // pending events so the window repaints.
  void setProgress(int value, const QString& text);
  // setProgress(percent, "<percent>% <stepName>") with its log line.
  void reportStep(int percent, const QString& stepName);
  // Value and text alone: no log line, no events processed.
  void showStep(int value, const QString& text);
  // The background's fill (0xAARRGGBB).
  void setBackgroundColor(quint32 argb);

  QFrame* rBackground = nullptr;
  QFrame* pbStatus = nullptr;
  QFrame* pbStatusValue = nullptr;
  QLabel* lStatus = nullptr;
  std::unique_ptr<TMyProgressHandler> myProgressHandler;

protected:
  void resizeEvent(QResizeEvent* event) override;  // FormResize
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void cover(QWidget* host);
  void disableHost(QWidget* host);

  QPointer<QWidget> host_;
  QList<QPointer<QWidget>> disabled_;
};
