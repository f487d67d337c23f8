/*
 * Shows the session time in a small framed label that the tool timer reads and writes through two
 * hooks, which end in text() and setText(). A left click runs from the label's mouse release
 * through its clicked callback to lGroupSessionTimeClick, which shrinks the font and sets
 * displaySyncTime in the shared TGroupStartState.
 */
#include "app/group/group_session_clock.h"

#include "app/shell/tool_timer.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

class TClockLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> clicked;

protected:
  // Releasing outside the label cancels the click, as with a button.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
      clicked();
  }
};

void setPixelSize(QLabel* label, float size) {
  QFont font = label->font();
  font.setPixelSize(int(size));
  label->setFont(font);
}

}  // namespace

TGroupSessionClock::TGroupSessionClock(QWidget* parent, TGroupStartState& timerGs, TGroupSessionClockPorts ports)
    : frame_(new QFrame(parent)), timerGs(timerGs), ports(std::move(ports)) {
  frame_->setObjectName("rGroupSessionTime");
  frame_->hide();
  frame_->resize(int(kWidth), int(kHeight));
  auto* label = new TClockLabel(frame_);
  label->setObjectName("lGroupSessionTime");
  label->setAlignment(Qt::AlignCenter);
  label->setCursor(Qt::PointingHandCursor);
  label->setGeometry(frame_->rect());
  label->clicked = [this] { lGroupSessionTimeClick(); };
  label_ = label;
  setPixelSize(label_, kFontSize);
}

QString TGroupSessionClock::text() const { return label_->text(); }

// With a measured difference of 250 ms the hint reads "Sync-Time: 0.250s"; it is rebuilt with
// every write.
void TGroupSessionClock::setText(const QString& text) {
  label_->setText(text);
  // The label's hint carries the measured difference once there is one.
  if (ports.syncTimeMeasured && ports.syncTimeMeasured())
    label_->setToolTip("Sync-Time: " + QString::number(double(timerGs.syncTimeDiff) / 1000.0, 'f', 3) + "s");
}

void TGroupSessionClock::lGroupSessionTimeClick() {
  if (ports.setFontSize) ports.setFontSize(kSyncFontSize);
  else setPixelSize(label_, kSyncFontSize);
  timerGs.displaySyncTime = true;
}

// Both hooks capture this, so they must not be called once the clock is gone.
void TGroupSessionClock::fillToolTimer(TToolTimerGroupSession& hooks) {
  hooks.groupSessionTimeText = [this] { return text(); };
  hooks.setGroupSessionTimeText = [this](const QString& text) { setText(text); };
}
