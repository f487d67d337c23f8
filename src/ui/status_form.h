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

  // Background xwidth by xheight at (xPos, yPos); the bar a third of that
  // width and 30 high, centred in it; the label as wide as the bar.
  void MyResize(double xwidth, double xheight, double xPos, double yPos);
  // Sets value (percent) and text, then lets the application process its
  // pending events so the window repaints.
  void setProgress(int value, const QString& text);
  // setProgress(percent, "<percent>% <stepName>") with its log line.
  void reportStep(int percent, const QString& stepName);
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
  QPointer<QWidget> host_;
  QList<QPointer<QWidget>> disabled_;
};
