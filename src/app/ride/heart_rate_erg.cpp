#include "app/ride/heart_rate_erg.h"

#include "foundation/main_thread.h"
#include "foundation/mlog.h"

namespace {

// Beats per minute the rider may be off the target either way.
constexpr int kBelow = 6;
constexpr int kAbove = -5;
constexpr int kStep = 3;

}  // namespace

THeartRateErg::THeartRateErg(TPress press) : press(std::move(press)) {}

THeartRateErg::~THeartRateErg() { *alive = false; }

int THeartRateErg::decide(int target, int current) {
  const int diff = target - current;
  const QString figures = " (" + QString::number(target) + " vs " + QString::number(current) + ")";
  if (diff >= kBelow) {
    mlog::connectionsInfo("BPMERG: to low" + figures);
    return kStep;
  }
  if (diff < kAbove) {
    mlog::connectionsInfo("BPMERG: to high" + figures);
    return -kStep;
  }
  mlog::connectionsInfo("BPMERG: fine" + figures);
  return 0;
}

void THeartRateErg::checkBPMERG(int rider, int target, int current) {
  const int step = decide(target, current);
  if (step == 0) return;
  const QString caption = QString::number(step);
  // The owner and the press live on the main thread: it is asked there
  // whether the owner is still there.
  TMainThread::queue([this, weak = std::weak_ptr<bool>(alive), rider, caption] {
    const std::shared_ptr<bool> living = weak.lock();
    if (living && *living && press) press(rider, caption);
  });
}
