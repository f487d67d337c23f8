/*
 * Nests a label and a value rectangle in a bar, the bar in a background, and lays the whole over a
 * host widget. Texts and values go to the progress handler, and setProgress then runs the pending
 * events. An event filter on the host passes its resizes on: they change this widget's geometry,
 * and resizeEvent lays out the bar again through MyResize. The children that were disabled are
 * remembered, so that the destructor enables just those.
 */
#include "ui/status_form.h"

#include "foundation/mlog.h"
#include "ui/progress_handler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>

#include <cmath>

namespace {

QString fill(quint32 argb) {
  // Padded to eight digits, so a low alpha keeps its place: 0x00FF0000 becomes #00ff0000.
  return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0'));  // Qt reads #AARRGGBB
}

QFrame* rectangle(QWidget* parent, const char* name, quint32 argb, int radius) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QLatin1String(name));
  frame->setFrameShape(QFrame::NoFrame);
  // The selector names this one frame. A plain QFrame rule would also reach the nested frames and
  // the label, since a QLabel is a QFrame.
  frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: none; "
                                      "border-radius: %3px; }")
                           .arg(QLatin1String(name), fill(argb))
                           .arg(radius));
  return frame;
}

}  // namespace

TStatusF::TStatusF(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StatusF"));
  setWindowTitle(QStringLiteral("Spindora - Start"));
  if (!parent) setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // Qt holds back the resize event of a widget that is not shown yet, so resizeEvent does not run
  // before the children and the handler it uses exist.
  resize(418, 49);
  rBackground = rectangle(this, "rBackground", 0x00000000, 0);
  rBackground->setGeometry(0, 0, 418, 49);
  pbStatus = rectangle(rBackground, "pbStatus", 0xFF272727, 3);
  pbStatus->setGeometry(10, 23, 300, 26);
  pbStatusValue = rectangle(pbStatus, "pbStatusValue", 0xFFDF2D8E, 3);
  pbStatusValue->setGeometry(0, 0, 200, 26);
  lStatus = new QLabel(QStringLiteral("..."), pbStatus);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lStatus->setGeometry(0, 0, 106, 26);
  lStatus->setAlignment(Qt::AlignCenter);
  lStatus->setWordWrap(false);
  lStatus->setStyleSheet(QStringLiteral("color: white; font-size: 14px; background: transparent;"));
  myProgressHandler = std::make_unique<TMyProgressHandler>(pbStatus, pbStatusValue, lStatus);
}

TStatusF::~TStatusF() {
  if (host_) host_->removeEventFilter(this);
  // Children deleted in the meantime have left null pointers here and are skipped.
  for (const QPointer<QWidget>& widget : disabled_) {
    if (widget) widget->setEnabled(true);
  }
}

std::unique_ptr<TStatusF> TStatusF::showOver(QWidget* host) {
  // The status is host's child as well as the returned pointer's object, so the pointer has to be
  // released before host is destroyed.
  auto status = std::make_unique<TStatusF>(host);
  // The window behind is not usable while it initialises.
  status->disableHost(host);
  status->cover(host);
  return status;
}

std::unique_ptr<TStatusF> TStatusF::coverOnly(QWidget* host) {
  auto status = std::make_unique<TStatusF>(host);
  status->cover(host);
  return status;
}

void TStatusF::cover(QWidget* host) {
  if (host_ != host) {
    if (host_) host_->removeEventFilter(this);
    host_ = host;
    host->installEventFilter(this);
  }
  setGeometry(0, 0, host->width(), host->height());
  setBackgroundColor(0xFF000000);
  raise();
  show();
}

void TStatusF::disableHost(QWidget* host) {
  // Direct children are enough, because disabling a widget disables its descendants too.
  for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // A child that was disabled already is not recorded, so the destructor does not enable it.
    // This also lets takeOver call again and add only the new children.
    if (child != this && child->isEnabled()) {
      child->setEnabled(false);
      disabled_.append(child);
    }
  }
}

void TStatusF::takeOver() {
  if (!host_) return;
  // The host's children made since it was shown are covered as well.
  disableHost(host_);
  // Children created after the cover are stacked above it, so it has to be raised again.
  raise();
}

void TStatusF::showStep(int value, const QString& text) {
  myProgressHandler->setValueAndInfo(value, text);
}

void TStatusF::MyResize(double xwidth, double xheight, double xPos, double yPos) {
  rBackground->setGeometry(int(std::lround(xPos)), int(std::lround(yPos)), int(std::lround(xwidth)),
                           int(std::lround(xheight)));
  // A background of 900 by 600 gives a bar 300 wide, placed at x (900 - 300) / 2 = 300 and y (600
  // - 30) / 2 = 285.
  const double third = rBackground->width() / 3.0;
  lStatus->resize(int(std::lround(third)), lStatus->height());
  myProgressHandler->setWidthAndHeight(third, 30);
  // Comes after the resize, as centring reads the bar's new size.
  myProgressHandler->setPosition((rBackground->width() - pbStatus->width()) / 2.0,
                                 (rBackground->height() - pbStatus->height()) / 2.0);
}

void TStatusF::setProgress(int value, const QString& text) {
  myProgressHandler->setValueAndInfo(value, text);
  try {
    // Handlers of pending events run inside this call, so the caller's state must be consistent
    // before it reports progress.
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    mlog::info(QStringLiteral("ignore processMessages-Error: ") + QString::fromUtf8(e.what()));
  }
}

void TStatusF::reportStep(int percent, const QString& stepName) {
  const QString text = QString::number(percent) + QStringLiteral("% ") + stepName;
  mlog::info(QString::number(percent) + QStringLiteral(" - ") + text);
  setProgress(percent, text);
}

void TStatusF::setBackgroundColor(quint32 argb) {
  rBackground->setStyleSheet(
      QStringLiteral("QFrame#rBackground { background-color: %1; border: none; }").arg(fill(argb)));
}

void TStatusF::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  MyResize(width(), height(), 0, 0);
}

bool TStatusF::eventFilter(QObject* watched, QEvent* event) {
  // The host has its new size by the time this event arrives. The event is passed on, so the host
  // still handles it itself.
  if (watched == host_ && event->type() == QEvent::Resize)
    setGeometry(0, 0, host_->width(), host_->height());
  return QWidget::eventFilter(watched, event);
}
